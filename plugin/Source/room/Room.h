#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "PartitionedConvolution.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

namespace vellumet
{
// The room: a convolution with a response the processor synthesises itself,
// mixed under the dry signal with two ramped gains.
//
// Responses are built and transformed off the audio thread (the timer, a
// prepare, or an offline block) and left in a one-slot hand-over that the
// audio thread takes without waiting; a new response sounds after a 50 ms
// linear cross-fade from the old one, and the one a cross-fade retires goes
// back through a second slot to be freed by the next builder. Every builder
// goes through one lock, since a host may prepare on a thread other than the
// timer's.
class Room
{
public:
    Room();
    ~Room();

    Room (const Room&) = delete;
    Room& operator= (const Room&) = delete;

    // Audio stopped. Sizes everything for the rate; builds nothing.
    void prepare (double sampleRate, int maxBlock);

    // Builds the response for `size` unless it is the one last built.
    // Returns whether a new response was queued.
    bool build (float size);

    // The timer's check: rebuilds when `size` has moved. Never waits for
    // another builder; the next tick tries again.
    bool rebuildIfMoved (float size);

    // Offline only. Brings the response for `size` up to date and returns once
    // the convolution can take it at its next block, so that where the room
    // changes depends on the audio alone, never on thread timing.
    void settle (float size);

    // Offline prepare: the queued response sounds from the first sample, with
    // no cross-fade from whatever the convolution held before.
    void installNow();
    void jumpGains (float wet) noexcept;

    // Audio thread. Grows the scratch (allocating) only for a block longer
    // than any before.
    void ensureCapacity (int n);

    // The scratch's second channel: where the engine renders its right
    // channel on a mono bus.
    float* spareChannel() noexcept { return roomBuffer.getWritePointer (1); }

    // `right` null for a mono bus: the room is fed the one channel on both
    // sides and only its first channel is heard.
    void mix (float* left, float* right, int n, float wet) noexcept;

    double builtSize();
    int builds() const noexcept { return buildCount; }
    float dryGainNow() const noexcept { return dryGain.getCurrentValue(); }
    float wetGainNow() const noexcept { return wetGain.getCurrentValue(); }

    // True while nothing the room holds can sound: the next silent block
    // may skip the convolution (for tests).
    bool convolutionAtRest() const noexcept;

private:
    bool buildLocked (float size);
    void installWaiting();  // with `builders` held
    void collect() noexcept;
    void takeEngine() noexcept;
    bool skipSilence (float* left, float* right, int n) noexcept;
    void convolve (const float* left, const float* right, int n) noexcept;

    std::mutex builders;

    double sampleRate = 48000.0;
    double lastRoomSize = -1.0;
    int buildCount = 0;

    // Built, waiting for the audio thread; and retired by it, waiting to be freed.
    std::atomic<PartitionedConvolution*> pending { nullptr };
    std::atomic<PartitionedConvolution*> retired { nullptr };

    // The audio thread's. No convolution yet passes the input through, as a
    // response of one sample of 1 would.
    std::unique_ptr<PartitionedConvolution> current, previous;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> fade;  // the previous response's weight, 1 to 0
    std::array<std::array<float, PartitionedConvolution::kHead>, 2> fadeScratch {};

    juce::AudioBuffer<float> roomBuffer;

    juce::SmoothedValue<float> dryGain, wetGain;
};
} // namespace vellumet
