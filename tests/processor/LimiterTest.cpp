#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "output/Limiter.h"

using namespace vellumet;

TEST (Limiter, LookaheadIsOnePointFiveMillisecondsAndAtLeastOneSample)
{
    struct Case { double rate; int lookahead; };
    const Case cases[] = { { 44100, 66 }, { 48000, 72 }, { 96000, 144 }, { 22050, 33 }, { 1000, 2 }, { 100, 1 }, { 1, 1 } };
    for (const auto& c : cases)
    {
        Limiter lim;
        EXPECT_EQ (lim.prepare (c.rate), c.lookahead) << c.rate;
        EXPECT_EQ (lim.lookahead(), c.lookahead);
    }

    Limiter lim;
    lim.prepare (48000);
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
    lim.process (outL.data(), outR.data(), 600);
    lim.process (outL.data() + 600, outR.data() + 600, 400);

    for (int i = 0; i < 1000; ++i)
    {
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
    const int len = d + 1;
    const float peak = 2.0f * Limiter::kCeiling;

    // A lone peak at sample 200 of a steady quiet tone.
    std::vector<float> l (30000, 0.1f);
    l[200] = peak;
    std::vector<float> gains;
    for (size_t i = 0; i < l.size(); ++i)
    {
        lim.process (&l[i], nullptr, 1);
        gains.push_back (lim.gain());
    }

    // The gain starts to fall as the peak enters the look-ahead, before it is heard.
    EXPECT_EQ (gains[199], 1.0f);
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
    EXPECT_EQ (l[1], -5.0f);
}
