#include "Room.h"

#include "RoomResponse.h"

#include <thread>

namespace vellumet
{
Room::Room()
{
    dryGain.setCurrentAndTargetValue (0.0f);
    wetGain.setCurrentAndTargetValue (0.0f);
}

void Room::prepare (double newRate, int maxBlock)
{
    const std::lock_guard<std::mutex> lock (builders);

    sampleRate = newRate;
    spec = { newRate, (juce::uint32) std::max (1, maxBlock), 2 };
    roomConvolution.prepare (spec);

    if (roomBuffer.getNumChannels() != 2 || roomBuffer.getNumSamples() != (int) spec.maximumBlockSize)
        roomBuffer.setSize (2, (int) spec.maximumBlockSize);

    // The very first prepare leaves both at 0, so the output fades in.
    dryGain.reset (newRate, 0.05);
    wetGain.reset (newRate, 0.05);

    lastRoomSize = -1.0;
}

bool Room::build (float size)
{
    const std::lock_guard<std::mutex> lock (builders);
    return buildLocked (size);
}

bool Room::rebuildIfMoved (float size)
{
    const std::unique_lock<std::mutex> lock (builders, std::try_to_lock);

    if (! lock.owns_lock() || std::abs ((double) size - lastRoomSize) <= 1e-6)
        return false;

    return buildLocked (size);
}

bool Room::buildLocked (float size)
{
    const double s = size;

    if (std::abs (s - lastRoomSize) < 1e-6)
        return false;

    lastRoomSize = s;
    offer (makeRoomResponse (s, sampleRate));
    ++buildCount;
    return true;
}

void Room::offer (juce::AudioBuffer<float>&& response)
{
    // Wait only while the audio thread is moving the previous one out: a
    // handful of pointer copies.
    for (;;)
    {
        int state = handoverState.load (std::memory_order_acquire);
        if (state != taking && handoverState.compare_exchange_weak (state, writing, std::memory_order_acq_rel))
            break;
        std::this_thread::yield();
    }

    // A response the audio thread never took is replaced (and freed) here.
    handover = std::move (response);
    handoverRate = sampleRate;
    handoverState.store (ready, std::memory_order_release);
}

void Room::takeResponse() noexcept
{
    int expected = ready;
    if (! handoverState.compare_exchange_strong (expected, taking, std::memory_order_acq_rel))
        return;

    // Queues the load for the loader thread. Moving the buffer in hands over
    // its memory without copying, and the convolution's command slot is
    // then only ever touched from this thread.
    roomConvolution.loadImpulseResponse (std::move (handover), handoverRate,
                                         juce::dsp::Convolution::Stereo::yes,
                                         juce::dsp::Convolution::Trim::no,
                                         juce::dsp::Convolution::Normalise::no);
    loadQueued.store (true, std::memory_order_relaxed);
    handoverState.store (empty, std::memory_order_release);
}

void Room::settle (float size)
{
    const std::lock_guard<std::mutex> lock (builders);

    if (std::abs ((double) size - lastRoomSize) > 1e-6)
        buildLocked (size);

    takeResponse();

    if (loadQueued.exchange (false))
    {
        // Runs every queued command, the load included, before returning;
        // the new engine then waits for the convolution's next block.
        loaderProbe.prepare ({ sampleRate, 1, 1 });
    }
}

void Room::installNow()
{
    const std::lock_guard<std::mutex> lock (builders);
    takeResponse();  // no audio runs during a prepare
    roomConvolution.prepare (spec);
    loadQueued = false;
}

void Room::jumpGains (float wet) noexcept
{
    dryGain.setCurrentAndTargetValue (1.0f - 0.4f * wet);
    wetGain.setCurrentAndTargetValue (0.9f * wet);
}

void Room::ensureCapacity (int n)
{
    if (roomBuffer.getNumSamples() < n)
        roomBuffer.setSize (2, n, false, false, true);
}

double Room::builtSize()
{
    const std::lock_guard<std::mutex> lock (builders);
    return lastRoomSize;
}

void Room::mix (float* left, float* right, int n, float wet) noexcept
{
    takeResponse();

    dryGain.setTargetValue (1.0f - 0.4f * wet);
    wetGain.setTargetValue (0.9f * wet);

    float* const room0 = roomBuffer.getWritePointer (0);
    float* const room1 = roomBuffer.getWritePointer (1);
    std::copy (left, left + n, room0);
    std::copy (right != nullptr ? right : left, (right != nullptr ? right : left) + n, room1);

    // The cross-fade's scratch holds one prepared block: a longer host block
    // goes through in pieces.
    const int piece = (int) spec.maximumBlockSize;
    for (int a = 0; a < n; a += piece)
    {
        juce::dsp::AudioBlock<float> block (roomBuffer.getArrayOfWritePointers(), 2,
                                            (size_t) a, (size_t) std::min (piece, n - a));
        roomConvolution.process (juce::dsp::ProcessContextReplacing<float> (block));
    }

    for (int k = 0; k < n; ++k)
    {
        const float dry = dryGain.getNextValue();
        const float wetNow = wetGain.getNextValue();
        left[k] = dry * left[k] + wetNow * room0[k];
        if (right != nullptr)
            right[k] = dry * right[k] + wetNow * room1[k];
    }
}
} // namespace vellumet
