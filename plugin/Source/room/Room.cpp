#include "Room.h"

#include "RoomResponse.h"
#include "output/Silence.h"

namespace vellumet
{
Room::Room()
{
    dryGain.setCurrentAndTargetValue (0.0f);
    wetGain.setCurrentAndTargetValue (0.0f);
    fade.setCurrentAndTargetValue (0.0f);
}

Room::~Room()
{
    delete pending.exchange (nullptr);
    delete retired.exchange (nullptr);
}

void Room::prepare (double newRate, int maxBlock)
{
    const std::lock_guard<std::mutex> lock (builders);

    sampleRate = newRate;
    const int block = std::max (1, maxBlock);

    installWaiting();
    fade.reset (newRate, 0.05);
    fade.setCurrentAndTargetValue (0.0f);

    if (roomBuffer.getNumChannels() != 2 || roomBuffer.getNumSamples() != block)
        roomBuffer.setSize (2, block);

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

    if (! lock.owns_lock())
        return false;

    collect();

    if (std::abs ((double) size - lastRoomSize) <= 1e-6)
        return false;

    return buildLocked (size);
}

bool Room::buildLocked (float size)
{
    const double s = size;

    if (std::abs (s - lastRoomSize) < 1e-6)
        return false;

    lastRoomSize = s;

    const auto response = makeRoomResponse (s, sampleRate);
    auto engine = std::make_unique<PartitionedConvolution> (response.getArrayOfReadPointers(), response.getNumSamples());

    // One the audio thread never took is replaced (and freed) here.
    delete pending.exchange (engine.release(), std::memory_order_acq_rel);
    collect();
    ++buildCount;
    return true;
}

void Room::collect() noexcept
{
    delete retired.exchange (nullptr, std::memory_order_acq_rel);
}

void Room::takeEngine() noexcept
{
    // A cross-fade ends by retiring the old response; it leaves only when
    // the slot is free, and until then no new one comes in.
    if (! fade.isSmoothing() && previous != nullptr && retired.load (std::memory_order_acquire) == nullptr)
        retired.store (previous.release(), std::memory_order_release);

    if (fade.isSmoothing() || previous != nullptr || pending.load (std::memory_order_relaxed) == nullptr)
        return;

    if (auto* next = pending.exchange (nullptr, std::memory_order_acq_rel))
    {
        previous = std::move (current);
        current.reset (next);
        fade.setCurrentAndTargetValue (1.0f);
        fade.setTargetValue (0.0f);
    }
}

void Room::settle (float size)
{
    const std::lock_guard<std::mutex> lock (builders);

    collect();

    // The response is transformed as it is built: the next block takes it.
    if (std::abs ((double) size - lastRoomSize) > 1e-6)
        buildLocked (size);
}

void Room::installNow()
{
    const std::lock_guard<std::mutex> lock (builders);

    installWaiting();
    fade.setCurrentAndTargetValue (0.0f);
}

void Room::installWaiting()
{
    // No audio runs (a prepare): a response still waiting is taken at once,
    // and the convolution starts from silence.
    if (auto* waiting = pending.exchange (nullptr))
        current.reset (waiting);
    previous.reset();
    delete retired.exchange (nullptr);
    if (current != nullptr)
        current->reset();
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

bool Room::convolutionAtRest() const noexcept
{
    const bool currentRests = current == nullptr || current->atRest();
    const bool previousRests = ! fade.isSmoothing() || previous == nullptr || previous->atRest();
    return currentRests && previousRests;
}

bool Room::skipSilence (float* left, float* right, int n) noexcept
{
    if (! skippingSilence() || ! isSilent (left, n) || (right != nullptr && ! isSilent (right, n)) || ! convolutionAtRest())
        return false;

    // The room's output is zero, and so is the mix of zeros: only the
    // positions, the cross-fade and the gain ramps move on, as they would.
    if (current != nullptr)
        current->skipSilence (n);
    if (fade.isSmoothing() && previous != nullptr)
        previous->skipSilence (n);

    for (auto* ramp : { &fade, &dryGain, &wetGain })
        for (int k = 0; k < n && ramp->isSmoothing(); ++k)
            ramp->getNextValue();

    return true;
}

void Room::convolve (const float* left, const float* right, int n) noexcept
{
    float* const room0 = roomBuffer.getWritePointer (0);
    float* const room1 = roomBuffer.getWritePointer (1);

    const auto run = [] (PartitionedConvolution* engine, const float* in0, const float* in1,
                         float* out0, float* out1, int count) noexcept
    {
        if (engine != nullptr)
        {
            engine->process (in0, in1, out0, out1, count);
        }
        else
        {
            std::copy (in0, in0 + count, out0);
            std::copy (in1, in1 + count, out1);
        }
    };

    int a = 0;

    // During a cross-fade both responses run, piece by piece through a small
    // scratch: previous x w + new x (1 - w), w falling linearly to 0.
    const int piece = PartitionedConvolution::kHead;
    for (; a < n && fade.isSmoothing(); a += piece)
    {
        const int k = std::min (piece, n - a);
        float* old0 = fadeScratch[0].data();
        float* old1 = fadeScratch[1].data();
        run (previous.get(), left + a, right + a, old0, old1, k);
        run (current.get(), left + a, right + a, room0 + a, room1 + a, k);

        for (int i = 0; i < k; ++i)
        {
            const float w = fade.getNextValue();
            room0[a + i] = room0[a + i] * (1.0f - w) + old0[i] * w;
            room1[a + i] = room1[a + i] * (1.0f - w) + old1[i] * w;
        }
    }

    if (a < n)
        run (current.get(), left + a, right + a, room0 + a, room1 + a, n - a);
}

void Room::mix (float* left, float* right, int n, float wet) noexcept
{
    takeEngine();

    dryGain.setTargetValue (1.0f - 0.4f * wet);
    wetGain.setTargetValue (0.9f * wet);

    if (skipSilence (left, right, n))
        return;

    convolve (left, right != nullptr ? right : left, n);

    const float* const room0 = roomBuffer.getReadPointer (0);
    const float* const room1 = roomBuffer.getReadPointer (1);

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
