#pragma once

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <mutex>

namespace vellumet
{
// The room: a convolution with a response the processor synthesises itself,
// mixed under the dry signal with two ramped gains.
//
// Responses are built off the audio thread (the timer, a prepare, or an
// offline block) and left in a one-slot hand-over; the audio thread queues
// each for the convolution's loader thread, which swaps it in with a 50 ms
// cross-fade; in real time the audio thread never waits for it. Every builder goes through one lock, since a host may prepare
// on a thread other than the timer's.
class Room
{
public:
    Room();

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

private:
    bool buildLocked (float size);

    std::mutex builders;

    // Shared by the convolution and the probe; the probe's prepare is the one
    // way to run the loader's queue to the end on the calling thread.
    juce::dsp::ConvolutionMessageQueue loaderQueue;
    // Non-uniformly partitioned, still with no latency: the response's head
    // runs in partitions of the host block, the rest in partitions of
    // kHeadSize. A uniform partition of the host block would cost more the
    // smaller the block (a 3.65 s response at 32 samples is some ten thousand
    // partitions); this way a small block adds little beyond the head.
    static constexpr int kHeadSize = 1024;
    juce::dsp::Convolution roomConvolution { juce::dsp::Convolution::NonUniform { kHeadSize }, loaderQueue };
    juce::dsp::Convolution loaderProbe { juce::dsp::Convolution::Latency { 0 }, loaderQueue };

    juce::AudioBuffer<float> roomBuffer;
    juce::dsp::ProcessSpec spec { 48000.0, 1, 2 };
    double sampleRate = 48000.0;
    double lastRoomSize = -1.0;
    std::atomic<bool> loadQueued { false };

    // A built response waits here for the audio thread, which alone hands
    // it to the convolution: the convolution's own hand-over slot is not
    // safe to touch from two threads.
    enum { empty, writing, ready, taking };
    void offer (juce::AudioBuffer<float>&& response);
    void takeResponse() noexcept;
    juce::AudioBuffer<float> handover;
    double handoverRate = 48000.0;
    std::atomic<int> handoverState { empty };
    int buildCount = 0;

    juce::SmoothedValue<float> dryGain, wetGain;
};
} // namespace vellumet
