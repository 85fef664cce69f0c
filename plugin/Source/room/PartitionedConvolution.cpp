/*
 * Runs a zero-latency stereo convolution: the first kHead taps are applied directly, and the rest
 * of the response is split into levels of equal-size partitions whose spectra are multiplied with
 * a ring of past input spectra. process cuts each host block into chunks that never cross a kHead
 * boundary. runChunk feeds each level's window, then sums the direct result with each level's
 * current output period. advanceLevel then either completes a block (forward transform, output
 * swap) or does part of the next period's multiply-adds. The bins and scratch buffers are sized
 * for the largest level and shared by every transform in turn; the silent paths move only
 * positions, with the same block bookkeeping.
 */
#include "PartitionedConvolution.h"

#include "output/Silence.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vellumet
{
PartitionedConvolution::PartitionedConvolution (const float* const* response, int length, int largest, int growth)
    : responseLength (std::max (0, length))
{
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < kHead && k < responseLength; ++k)
            headTaps[(size_t) ch][(size_t) k] = response[ch][k];

    // Each size after the first starts at twice its length, so its work for
    // a period can be spread over the period before; the first is computed
    // as each of its blocks ends.
    int largestSize = kHead;
    // With the defaults and a long response the levels are 64 x 7 over [64, 512), 256 x 6 over
    // [512, 2048), 1024 x 6 to 8192, 4096 x 6 to 32768, and 16384 for the rest; a short response
    // ends sooner as remaining caps parts. The phase masks below need every size to be a power of
    // two, so largest and growth must keep it one.
    for (int offset = kHead, size = kHead; offset < responseLength;)
    {
        Level level;
        level.size = size;
        level.offset = offset;
        level.immediate = offset == size;
        const int next = std::min (size * growth, largest);
        const int remaining = (responseLength - offset + size - 1) / size;
        // Parts run up to twice the next size, where the next level starts: for size 256 at offset
        // 512, (2048 - 512) / 256 = 6.
        level.parts = size >= largest ? remaining : std::min ((2 * next - offset) / size, remaining);
        levels.push_back (std::move (level));
        offset += levels.back().parts * size;
        largestSize = size;
        size = next;
    }

    // Holds the n + 1 interleaved bins of the largest transform (2N + 2 floats) with slack;
    // scratch holds its 2N time samples.
    bins = AlignedBuffer ((size_t) (2 * largestSize + 16));
    scratch = AlignedBuffer ((size_t) (2 * largestSize));

    long long rest = kHead;
    for (auto& level : levels)
    {
        const int n = level.size;
        level.fft = &Fft::forSize (2 * n);
        // The n + 1 bins rounded up to a multiple of 16 floats: n = 64 gives 65, then 80, so a
        // spectrum is 160 floats with re at 0 and im at 80.
        level.stride = (n + 1 + 15) / 16 * 16;
        const size_t spectrumFloats = (size_t) (2 * level.stride);

        for (int ch = 0; ch < 2; ++ch)
        {
            level.spectra[(size_t) ch] = AlignedBuffer (spectrumFloats * (size_t) level.parts);
            level.history[(size_t) ch] = AlignedBuffer (spectrumFloats * (size_t) level.parts);
            level.window[(size_t) ch] = AlignedBuffer ((size_t) (2 * n));
            level.acc[(size_t) ch] = AlignedBuffer (spectrumFloats);
            level.outNow[(size_t) ch] = AlignedBuffer ((size_t) n);
            level.outNext[(size_t) ch] = AlignedBuffer ((size_t) n);

            // The transform is unnormalised: the response carries the 1/2N.
            const float scale = 1.0f / (float) (2 * n);
            for (int p = 0; p < level.parts; ++p)
            {
                float* time = scratch.data();
                std::fill (time, time + 2 * n, 0.0f);
                // Partition p covers response samples [offset + p n, offset + (p + 1) n),
                // zero-padded to 2n; the last one stops at the response's end.
                const int from = level.offset + p * n;
                const int to = std::min (from + n, responseLength);
                for (int j = from; j < to; ++j)
                    time[j - from] = response[ch][j] * scale;
                level.fft->forward (time, bins.data());
                float* g = level.spectra[(size_t) ch].data() + spectrumFloats * (size_t) p;
                splitComplex (bins.data(), g, g + level.stride, n + 1);
            }
        }

        // After this long without input every buffer of the level holds zeros:
        // two blocks fill the window, the history turns over, and the two
        // output periods after it are computed from nothing.
        rest = std::max (rest, (long long) level.offset + (long long) (level.parts + 4) * n + kHead);
    }
    // For the first default level (size 64, offset 64, 7 parts) this is 64 + 11 x 64 + 64 = 832
    // samples; with no levels it stays kHead, enough to clear the head's input.
    restAfter = rest;
    reset();
}

PartitionedConvolution::~PartitionedConvolution() = default;

std::vector<int> PartitionedConvolution::partitionSizes() const
{
    std::vector<int> sizes;
    for (const auto& level : levels)
        sizes.insert (sizes.end(), (size_t) level.parts, level.size);
    return sizes;
}

void PartitionedConvolution::reset() noexcept
{
    for (auto& h : headInput)
        h.fill (0.0f);

    for (auto& level : levels)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (auto* buffer : { &level.history[(size_t) ch], &level.window[(size_t) ch], &level.acc[(size_t) ch],
                                  &level.outNow[(size_t) ch], &level.outNext[(size_t) ch] })
                std::fill (buffer->data(), buffer->data() + buffer->size(), 0.0f);
        level.newest = 0;
        // An immediate level counts as finished between blocks, since completeBlock does all its
        // work at once; the others start a period with nothing done.
        level.macsDone = level.immediate ? level.parts : 0;
        level.inverted = level.immediate;
    }

    now = 0;
    // Forgotten input is silence, so the engine starts at rest.
    quiet = restAfter;
}

// Spreads a period's multiply-adds over its first half by ceiling division, so all are done by
// mid-period: 6 parts at size 256 (half 128) and phase 64 gives (384 + 127) / 128 = 3.
int PartitionedConvolution::macTarget (const Level& level, int phase) const noexcept
{
    const int half = level.size / 2;
    if (phase >= half)
        return level.parts;
    return (int) (((long long) level.parts * phase + half - 1) / half);
}

void PartitionedConvolution::process (const float* in0, const float* in1, float* out0, float* out1, int n) noexcept
{
    // Chunks never cross a multiple of the head's length, so every block
    // boundary of every partition size falls between two chunks.
    for (int done = 0; done < n;)
    {
        // For now = 100 and n = 200 the chunks are 28, 64, 64 and 44.
        const int len = std::min (n - done, kHead - (int) (now & (kHead - 1)));
        runChunk (in0 + done, in1 + done, out0 + done, out1 + done, len);
        done += len;
    }
}

void PartitionedConvolution::skipSilence (int n) noexcept
{
    for (int done = 0; done < n;)
    {
        // Chunked the same way so that stepPositions sees every block boundary as phase 0.
        const int len = std::min (n - done, kHead - (int) (now & (kHead - 1)));
        stepPositions (len);
        done += len;
    }
}

void PartitionedConvolution::runChunk (const float* in0, const float* in1, float* out0, float* out1, int len) noexcept
{
    const bool zero = isSilent (in0, len) && isSilent (in1, len);

    if (zero && atRest() && skippingSilence())
    {
        std::fill (out0, out0 + len, 0.0f);
        std::fill (out1, out1 + len, 0.0f);
        stepPositions (len);
        return;
    }

    // A nonzero chunk restarts the count; the count saturates at restAfter, so it cannot overflow.
    quiet = zero ? std::min (quiet + len, restAfter) : 0;

    // All input is taken in before any output is written: in and out may alias.
    const float* in[2] = { in0, in1 };
    for (int ch = 0; ch < 2; ++ch)
    {
        // The chunk goes after the last kHead inputs so the direct taps can reach back across the
        // chunk's start.
        std::copy (in[ch], in[ch] + len, headInput[(size_t) ch].data() + kHead);
        for (auto& level : levels)
        {
            const int phase = (int) (now & (level.size - 1));
            // The phase is taken before now moves, so the chunk fills the window at the same place
            // its output is read from outNow.
            std::copy (in[ch], in[ch] + len, level.window[(size_t) ch].data() + level.size + phase);
        }
    }

    float* out[2] = { out0, out1 };
    for (int ch = 0; ch < 2; ++ch)
    {
        alignas (64) float sum[kHead];
        directConvolve (headTaps[(size_t) ch].data(), kHead, headInput[(size_t) ch].data() + kHead, sum, len);

        for (auto& level : levels)
            addTo (sum, level.outNow[(size_t) ch].data() + (now & (level.size - 1)), len);

        std::copy (sum, sum + len, out[ch]);

        float* h = headInput[(size_t) ch].data();
        // Shifts the buffer by len so its first kHead floats are again the latest inputs: for len
        // = 28, [28, 92) moves to [0, 64).
        std::memmove (h, h + len, sizeof (float) * kHead);
    }

    // Positions move before advanceLevel, so a chunk ending on a block boundary reads phase 0
    // there.
    now += len;

    for (auto& level : levels)
        advanceLevel (level);
}

void PartitionedConvolution::advanceLevel (Level& level) noexcept
{
    const int phase = (int) (now & (level.size - 1));

    if (phase == 0)
    {
        completeBlock (level);
        return;
    }

    // An immediate level works only at block ends, and an inverted one already holds the next
    // period.
    if (level.immediate || level.inverted)
        return;

    multiplyAdd (level, macTarget (level, phase));

    // Once every partition is summed, the next period is inverted at once and the level idles
    // until its block ends.
    if (level.macsDone == level.parts)
    {
        for (int ch = 0; ch < 2; ++ch)
            inverseInto (level, ch, level.outNext[(size_t) ch].data());
        level.inverted = true;
    }
}

void PartitionedConvolution::completeBlock (Level& level) noexcept
{
    const int n = level.size;
    const size_t spectrumFloats = (size_t) (2 * level.stride);
    // Overwrites the oldest slot, so the ring holds the spectra of the last parts blocks.
    const int slot = (level.newest + 1) % level.parts;

    for (int ch = 0; ch < 2; ++ch)
    {
        float* window = level.window[(size_t) ch].data();
        // The window holds the previous block then the one just ended, as overlap-save needs;
        // moving the second half down makes the ended block the next window's first half.
        level.fft->forward (window, bins.data());
        float* x = level.history[(size_t) ch].data() + spectrumFloats * (size_t) slot;
        splitComplex (bins.data(), x, x + level.stride, n + 1);
        std::copy (window + n, window + 2 * n, window);

        float* acc = level.acc[(size_t) ch].data();
        std::fill (acc, acc + spectrumFloats, 0.0f);
    }

    level.newest = slot;
    level.macsDone = 0;

    if (level.immediate)
    {
        // The output of the block just ended is due now.
        multiplyAdd (level, level.parts);
        for (int ch = 0; ch < 2; ++ch)
            inverseInto (level, ch, level.outNow[(size_t) ch].data());
        level.inverted = true;
    }
    else
    {
        // What was computed over the last period plays now; the period
        // starting computes the next.
        for (int ch = 0; ch < 2; ++ch)
            std::swap (level.outNow[(size_t) ch], level.outNext[(size_t) ch]);
        level.inverted = false;
    }
}

void PartitionedConvolution::multiplyAdd (Level& level, int upTo) noexcept
{
    const size_t spectrumFloats = (size_t) (2 * level.stride);
    const int s = level.stride;

    // Resumes at macsDone, so repeated calls in a period never add a partition twice and an upTo
    // below it adds nothing.
    for (int p = level.macsDone; p < upTo; ++p)
    {
        // Partition p meets the input from p blocks ago: with 7 parts and newest 2, p = 3 reads
        // slot 6.
        const int slot = (level.newest - p + level.parts) % level.parts;
        for (int ch = 0; ch < 2; ++ch)
        {
            float* acc = level.acc[(size_t) ch].data();
            const float* x = level.history[(size_t) ch].data() + spectrumFloats * (size_t) slot;
            const float* g = level.spectra[(size_t) ch].data() + spectrumFloats * (size_t) p;
            complexMultiplyAdd (acc, acc + s, x, x + s, g, g + s, s);
        }
    }
    level.macsDone = std::max (level.macsDone, upTo);
}

void PartitionedConvolution::inverseInto (Level& level, int channel, float* dest) noexcept
{
    const int n = level.size;
    const float* acc = level.acc[(size_t) channel].data();
    // bins and scratch are shared, so each channel's inverse is copied out before the next one
    // reuses them.
    interleaveComplex (acc, acc + level.stride, bins.data(), n + 1);
    level.fft->inverse (bins.data(), scratch.data());
    // Overlap-save: the second half is the block's linear convolution.
    std::copy (scratch.data() + n, scratch.data() + 2 * n, dest);
}

void PartitionedConvolution::stepPositions (int len) noexcept
{
    // At rest every buffer is zero, so only the positions move.
    now += len;
    for (auto& level : levels)
    {
        const int phase = (int) (now & (level.size - 1));
        if (phase == 0)
        {
            // Keeps completeBlock's bookkeeping: the ring turns and later levels swap their zero
            // outputs, so the phases match real processing.
            level.newest = (level.newest + 1) % level.parts;
            if (! level.immediate)
            {
                for (int ch = 0; ch < 2; ++ch)
                    std::swap (level.outNow[(size_t) ch], level.outNext[(size_t) ch]);
                level.macsDone = 0;
                level.inverted = false;
            }
            continue;
        }
        if (! level.immediate && ! level.inverted)
        {
            // As if the multiply-adds had run; acc stays zero, which is all they would produce
            // from zero input.
            level.macsDone = macTarget (level, phase);
            level.inverted = level.macsDone == level.parts;
        }
    }
}
} // namespace vellumet
