#pragma once

#include "output/Compressor.h"
#include "output/Limiter.h"
#include "room/Room.h"

namespace vellumet
{
// Everything after the engine, in order: the room, the compressor, the fixed
// output gain and the look-ahead limiter. The processor renders the engine
// into the block and hands it here.
class OutputStage
{
public:
    // The fixed output gain between the compressor and the limiter: x 1.44,
    // then -3 dB, as two float multiplies in that order (the order rounds,
    // and renders are compared bit for bit).
    static constexpr float kOutputGain = 1.44f;
    static constexpr float kMinus3dB = 0.70794576f;

    // Audio stopped. Sizes the room, compressor and limiter for the rate and
    // returns the latency to report (the limiter's look-ahead). Builds no
    // room response: that is the processor's call.
    int prepare (double sampleRate, int maxBlock);

    // Audio thread: the whole chain over n samples in place; `right` null
    // for a mono bus.
    void process (float* left, float* right, int n, float wet) noexcept;

    Room& room() noexcept { return roomStage; }
    const Limiter& limiter() const noexcept { return limiterStage; }
    const Compressor& compressorStage() const noexcept { return compressor; }

private:
    Room roomStage;
    Compressor compressor;
    Limiter limiterStage;
};
} // namespace vellumet
