#pragma once

#include "Fft.h"

#include <array>
#include <vector>

namespace vellumet
{
// One stereo response, transformed, with the running state of its
// convolution: channel c of the input with channel c of the response, no
// latency, any block size.
//
// The response is cut into partitions that grow along it: its first 64
// samples are applied directly, the next 192 in partitions of 64, then each
// doubling size covers two partitions ([2N, 4N) in partitions of N) up to the
// largest size, which covers the rest. A partition of N samples needs one
// transform of 2N per N samples, so the long tail costs little per sample,
// while the head keeps the answer immediate. Each partition size's work for
// an output period is done in the period before, and the multiply-adds of the
// largest (many partitions) are spread over it, so no host block carries all
// of it at once.
//
// Made (allocating, transforming) off the audio thread; process, skip and
// reset never allocate.
class PartitionedConvolution
{
public:
    static constexpr int kHead = 64;        // samples applied directly
    static constexpr int kDefaultLargest = 16384;
    static constexpr int kDefaultGrowth = 4;

    // `response` two channels of `length` samples each.
    PartitionedConvolution (const float* const* response, int length, int largestPartition = kDefaultLargest,
                            int growth = kDefaultGrowth);
    ~PartitionedConvolution();

    PartitionedConvolution (const PartitionedConvolution&) = delete;
    PartitionedConvolution& operator= (const PartitionedConvolution&) = delete;

    // Forgets all input: as if silent forever.
    void reset() noexcept;

    // in and out may be the same arrays.
    void process (const float* in0, const float* in1, float* out0, float* out1, int n) noexcept;

    // True when every input for longer than the response has been zero, so
    // the output is zero and processing zeros changes nothing but the
    // position in the partitions.
    bool atRest() const noexcept { return quiet >= restAfter; }

    // For a zero block while at rest: moves the position on as processing
    // the zeros would, without the work.
    void skipSilence (int n) noexcept;

    int length() const noexcept { return responseLength; }

    // The partition sizes in order, after the direct head (for tests and the bench).
    std::vector<int> partitionSizes() const;

private:
    struct Level
    {
        int size = 0;        // N: partition length; transforms of 2N
        int offset = 0;      // where in the response the level starts: N or 2N
        int parts = 0;       // P partitions
        bool immediate = false;  // offset N: computed at the end of each block
        int stride = 0;      // floats per spectrum in split form, padded for alignment
        const Fft* fft = nullptr;

        // Per channel.
        std::array<AlignedBuffer, 2> spectra;  // P spectra of the response, split re | im, scaled by 1/2N
        std::array<AlignedBuffer, 2> history;  // P spectra of the input, split re | im
        std::array<AlignedBuffer, 2> window;   // 2N input samples: last block | block filling
        std::array<AlignedBuffer, 2> acc;      // split re | im
        std::array<AlignedBuffer, 2> outNow, outNext;  // N samples each
        int newest = 0;      // history slot of the newest spectrum
        int macsDone = 0;
        bool inverted = false;
    };

    void runChunk (const float* in0, const float* in1, float* out0, float* out1, int len) noexcept;
    void completeBlock (Level&) noexcept;
    void advanceLevel (Level&) noexcept;
    void multiplyAdd (Level&, int upTo) noexcept;
    void inverseInto (Level&, int channel, float* dest) noexcept;
    int macTarget (const Level&, int phase) const noexcept;
    void stepPositions (int len) noexcept;

    int responseLength = 0;
    std::array<std::array<float, kHead>, 2> headTaps {};
    std::array<std::array<float, 2 * kHead>, 2> headInput {};  // last kHead inputs, then the chunk
    std::vector<Level> levels;

    AlignedBuffer bins;     // interleaved spectrum for the transforms
    AlignedBuffer scratch;  // 2N time samples

    long long now = 0;      // samples since reset
    long long quiet = 0;    // consecutive zero input samples, saturating
    long long restAfter = 0;
};
} // namespace vellumet
