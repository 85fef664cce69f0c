#pragma once

// Renders MIDI through the engine alone, fed exactly as the plug-in's audio
// block feeds it: host blocks, events at their sample, pieces of at most
// 4096 samples, the mod wheel driving `mute`.

#include "VellumetEngine.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace vellumet
{
struct TimedMessage
{
    std::int64_t sample = 0;
    std::uint8_t bytes[3] {};
    int size = 0;

    // A three-byte channel message.
    static TimedMessage of (std::int64_t sample, std::uint8_t status, std::uint8_t a, std::uint8_t b) noexcept
    {
        TimedMessage m;
        m.sample = sample;
        m.bytes[0] = status;
        m.bytes[1] = a;
        m.bytes[2] = b;
        m.size = 3;
        return m;
    }
};

struct RenderJob
{
    int rate = 48000;
    int block = 512;
    std::vector<std::pair<int, double>> params;  // index, value; applied after init
    std::vector<TimedMessage> messages;          // sorted by sample, playing order kept
    std::int64_t length = 0;                     // samples to render
};

// Interleaved stereo.
std::vector<float> renderDry (const RenderJob& job);
} // namespace vellumet
