/*
 * Tests a stereo look-ahead peak limiter. prepare sets a delay of 1.5 ms in samples, rounded and
 * at least one, and a release with a 100 ms time constant. process delays the signal by that many
 * samples and scales it by a gain that falls before a peak arrives, so no output sample exceeds
 * kCeiling. A slower reference that finds the window minimum by a full scan runs beside it on the
 * same input, and the two must agree bit for bit at several block sizes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "output/Limiter.h"

using namespace vellumet;

TEST (Limiter, LookaheadIsOnePointFiveMillisecondsAndAtLeastOneSample)
{
    struct Case { double rate; int lookahead; };
    // At 44100 Hz, 1.5 ms is 66.15 samples and gives 66. At 1000 Hz it is exactly 1.5 and gives 2,
    // so halves round up. At 100 Hz and 1 Hz it falls below one and is raised to 1.
    const Case cases[] = { { 44100, 66 }, { 48000, 72 }, { 96000, 144 }, { 22050, 33 }, { 1000, 2 }, { 100, 1 }, { 1, 1 } };
    for (const auto& c : cases)
    {
        Limiter lim;
        EXPECT_EQ (lim.prepare (c.rate), c.lookahead) << c.rate;
        EXPECT_EQ (lim.lookahead(), c.lookahead);
    }

    Limiter lim;
    lim.prepare (48000);
    // Exact equality means the coefficient is computed in float by this same one-pole expression
    // for a 100 ms time constant.
    EXPECT_EQ (lim.releaseCoefficient(), 1.0f - std::exp (-1.0f / (0.1f * 48000.0f)));
}

TEST (Limiter, QuietSignalOnlyDelayed)
{
    Limiter lim;
    const int d = lim.prepare (48000);
    std::vector<float> l (1000), r (1000);
    for (int i = 0; i < 1000; ++i)
    {
        l[(size_t) i] = Limiter::kCeiling * std::sin (i * 0.05f);
        r[(size_t) i] = i == 500 ? Limiter::kCeiling : -0.3f;
    }
    auto outL = l, outR = r;
    // Splitting the 1000 samples into 600 and 400 checks that the delay line carries its contents
    // from one call to the next.
    lim.process (outL.data(), outR.data(), 600);
    lim.process (outL.data() + 600, outR.data() + 600, 400);

    for (int i = 0; i < 1000; ++i)
    {
        // Peaks exactly at kCeiling need no reduction, so the output is the input d samples late,
        // with zeros from the empty delay line for the first d samples.
        EXPECT_EQ (outL[(size_t) i], i < d ? 0.0f : l[(size_t) (i - d)]);
        EXPECT_EQ (outR[(size_t) i], i < d ? 0.0f : r[(size_t) (i - d)]);
    }
}

TEST (Limiter, NothingEverPassesTheCeiling)
{
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> loud (-40.0f, 40.0f);

    struct Case { const char* name; std::function<float (int)> signal; };
    const Case cases[] = {
        { "noise", [&] (int) { return loud (rng); } },
        { "square", [] (int i) { return (i / 30) % 2 ? 8.0f : -8.0f; } },
        { "single spikes", [] (int i) { return i % 997 == 0 ? 1000.0f : 0.01f; } },
        { "just over", [] (int) { return 0.9f; } },
        { "huge", [] (int i) { return i % 2 ? 3.0e38f : -3.0e38f; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // With mono the right pointer is null, so only the left channel is processed and checked.
        for (bool mono : { false, true })
        {
            Limiter lim;
            lim.prepare (44100);
            std::vector<float> l (5000), r (5000);
            for (int i = 0; i < 5000; ++i)
            {
                l[(size_t) i] = c.signal (i);
                r[(size_t) i] = -0.5f * l[(size_t) i];
            }
            // Blocks of 512 leave a last block of 392 samples, since 5000 = 9 × 512 + 392.
            for (int start = 0; start < 5000; start += 512)
                lim.process (l.data() + start, mono ? nullptr : r.data() + start, std::min (512, 5000 - start));

            for (int i = 0; i < 5000; ++i)
            {
                ASSERT_LE (std::abs (l[(size_t) i]), Limiter::kCeiling) << i;
                if (! mono)
                {
                    ASSERT_LE (std::abs (r[(size_t) i]), Limiter::kCeiling) << i;
                }
            }
        }
    }
}

TEST (Limiter, GainDropsAheadOfAPeakAndRecoversWithTheReleaseCoefficient)
{
    Limiter lim;
    const int d = lim.prepare (48000);
    // The window covers d + 1 samples: the look-ahead plus the sample being written.
    const int len = d + 1;
    const float peak = 2.0f * Limiter::kCeiling;

    // A lone peak at sample 200 of a steady quiet tone.
    std::vector<float> l (30000, 0.1f);
    l[200] = peak;
    std::vector<float> gains;
    for (size_t i = 0; i < l.size(); ++i)
    {
        // One sample per call, so gain() can be read after every sample.
        lim.process (&l[i], nullptr, 1);
        gains.push_back (lim.gain());
    }

    // The gain starts to fall as the peak enters the look-ahead, before it is heard.
    EXPECT_EQ (gains[199], 1.0f);
    // A peak of twice the ceiling needs gain 0.5. The averaged window minimum falls by 0.5/len per
    // sample from sample 200 and reaches 0.5 after len samples, just as the peak leaves the delay
    // at 200 + d, so it comes out at kCeiling.
    EXPECT_LT (gains[200], 1.0f);
    EXPECT_NEAR (l[(size_t) (200 + d)], Limiter::kCeiling, 1e-6);
    EXPECT_EQ (l[(size_t) (199 + d)], 0.1f * gains[199 + (size_t) d]);

    // Once the peak has left the window the target is 1 again and the gain
    // closes on it by the release coefficient per sample.
    const auto k = (size_t) (200 + 2 * len);
    for (size_t i = k; i < k + 100; ++i)
        EXPECT_NEAR (gains[i + 1], gains[i] + (1.0f - gains[i]) * lim.releaseCoefficient(), 1e-6);
    EXPECT_GT (gains.back(), 0.995f);
}

TEST (Limiter, DoesNothingBeforeItIsPrepared)
{
    Limiter lim;
    float l[3] = { 5.0f, -5.0f, 0.5f };
    lim.process (l, nullptr, 3);
    EXPECT_EQ (l[0], 5.0f);
    // Before prepare, process leaves even samples far above the ceiling as they were.
    EXPECT_EQ (l[1], -5.0f);
}

namespace
{
// The limiter as first written: the window minimum by a full scan of the
// needs at every sample while any is below 1.
struct ScanningLimiter
{
    // pos is the ring slot written next. below counts the needs under 1, so the full scan runs
    // only while a peak is in the window.
    int length, pos = 0, below = 0;
    float ceiling = Limiter::kCeiling, release, gain = 1.0f;
    // need holds ceiling/peak for each sample in the window, and mins holds the window minimum
    // found at each sample; the running sum of mins gives the averaged target.
    std::vector<float> delayL, delayR, need, mins;

    explicit ScanningLimiter (double rate)
        : length (Limiter::lookaheadFor (rate) + 1),
          release (1.0f - std::exp (-1.0f / (0.1f * (float) rate))),
          delayL ((size_t) length, 0.0f), delayR ((size_t) length, 0.0f),
          need ((size_t) length, 1.0f), mins ((size_t) length, 1.0f)
    {
    }

    void process (float* left, float* right, int n)
    {
        // The running sum is rebuilt from mins at each call, so rounding in it carries only within
        // one call.
        double sum = 0;
        for (float m : mins)
            sum += m;
        for (int i = 0; i < n; ++i)
        {
            const float l = left[i], r = right[i];
            const float peak = std::max (std::abs (l), std::abs (r));
            const float needed = peak > ceiling ? ceiling / peak : 1.0f;
            if (need[(size_t) pos] < 1.0f) --below;
            if (needed < 1.0f) ++below;
            need[(size_t) pos] = needed;
            delayL[(size_t) pos] = l;
            delayR[(size_t) pos] = r;
            float m = 1.0f;
            // When no need is below 1, the minimum is 1 and the scan is skipped.
            if (below >= 1)
                m = std::min (1.0f, *std::min_element (need.begin(), need.end()));
            sum += (double) (m - mins[(size_t) pos]);
            mins[(size_t) pos] = m;
            // Averaging the last length minima makes the target ramp down across the window
            // instead of jumping, reaching the full reduction as the peak reaches the output.
            const auto target = (float) std::min (1.0, sum / length);
            // The gain drops at once to a lower target and rises toward a higher one by the
            // release fraction per sample.
            gain = target < gain ? target : gain + (target - gain) * release;
            // After the increment, pos points at the oldest slot, written length − 1 = d samples
            // ago, which gives the delay.
            if (++pos == length) pos = 0;
            // The clamp keeps rounding from pushing a scaled sample past the ceiling.
            left[i] = std::clamp (delayL[(size_t) pos] * gain, -ceiling, ceiling);
            right[i] = std::clamp (delayR[(size_t) pos] * gain, -ceiling, ceiling);
        }
    }
};
} // namespace

TEST (Limiter, TheWindowMinimumWithoutAScanIsTheScansToTheBit)
{
    // Peaks that rise, fall slowly over more than a window (needs rising
    // sample after sample), repeat and stop, at several block sizes.
    for (int block : { 1, 37, 512 })
    {
        SCOPED_TRACE (block);
        Limiter lim;
        lim.prepare (48000);
        ScanningLimiter ref (48000);
        std::mt19937 rng (5);
        std::uniform_real_distribution<float> jitter (0.9f, 1.1f);

        const int n = 48000;
        std::vector<float> l ((size_t) n), r ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            const int phase = i % 4000;
            // Each 4000-sample phase ramps up over 10 samples, decays with a 300-sample time
            // constant until sample 1500, then is silent. From sample 200 the jitter makes the
            // needs rise and fall sample by sample.
            const float envelope = phase < 10 ? 0.3f * (float) phase : phase < 1500 ? 3.0f * std::exp (-(float) phase / 300.0f) : 0.0f;
            l[(size_t) i] = envelope * (i % 2 ? 1.0f : -1.0f) * (phase < 200 ? 1.0f : jitter (rng));
            r[(size_t) i] = 0.7f * l[(size_t) i];
        }
        auto l2 = l, r2 = r;

        for (int a = 0; a < n; a += block)
        {
            const int k = std::min (block, n - a);
            lim.process (l.data() + a, r.data() + a, k);
            ref.process (l2.data() + a, r2.data() + a, k);
        }
        // Exact equality: the minimum found without a scan must give the very same floats as the
        // scan.
        ASSERT_EQ (l, l2);
        ASSERT_EQ (r, r2);
        EXPECT_EQ (lim.gain(), ref.gain);
    }
}
