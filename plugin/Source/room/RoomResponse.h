#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace vellumet
{
// The room's own random source: a 32-bit linear congruential generator. A
// build always starts from the same seed, so a response is a pure function
// of the room size and the sample rate.
struct RoomRandom
{
    std::uint32_t state = 99;

    double next() noexcept
    {
        state = state * 1664525u + 1013904223u;
        return state / 4294967296.0;
    }
};

// Decay time in seconds: 0.4 s at size 0 to 3 s at size 1.
double roomDecayTime (double size) noexcept;

// 1.2 times the decay time plus 50 ms, in samples.
int roomLength (double size, double sampleRate) noexcept;

// Two channels of decaying, darkening noise with twelve early reflections,
// each channel scaled to unit energy. Allocates: never on the audio thread.
juce::AudioBuffer<float> makeRoomResponse (double size, double sampleRate);
} // namespace vellumet
