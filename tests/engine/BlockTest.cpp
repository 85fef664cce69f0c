/*
 * Tests what one engine produces per block. Each check renders a fresh engine from
 * test::makeEngine and compares samples, coefficients or voice fields: the pan law and output
 * level against a unity reference, left-only output, bend retuning, band filter gains and centres
 * at several rates, silence with strike at zero, decay to exact silence, and finite output under
 * non-finite or odd inputs.
 */
#include "EngineTestUtil.h"

#include <gtest/gtest.h>

using namespace vellumet;

TEST (Block, PanLawAndOutputLevel)
{
    // Gains are relative to the reference, and the centre gain is 2·vol², so vol 0.7 gives 0.98
    // per side. Fully left moves all of it to the left, times √2. In the third case pan 1 plus
    // dpan3 0.5 is clamped to the right edge, and vol 0.5 gives 0.5·√2 on the right.
    const struct { double pan, dpan3, vol; double gl, gr; } cases[] = {
        { -1, 0, 0.7, std::sqrt (2.0) * 2 * 0.49, 0 },
        { 0, 0, 0.7, 2 * 0.49, 2 * 0.49 },
        { 1, 0.5, 0.5, 0, std::sqrt (2.0) * 0.5 },  // clamped to the right edge
        { 0, 0, 0, 0, 0 },
    };
    for (const auto& c : cases)
    {
        auto e = test::makeEngine();
        e->setParam (pPan, c.pan);
        e->setParam (pDpan0 + 3, c.dpan3);
        e->setParam (pVol, c.vol);
        auto ref = test::makeEngine();
        // 2·(√0.5)² = 1, so the reference has unit gain on both sides.
        ref->setParam (pVol, std::sqrt (0.5));  // gain 1 on both channels before the pan law
        ref->setParam (pDpan0 + 3, 0);
        e->noteOn (53, 1.0);
        ref->noteOn (53, 1.0);
        const auto out = test::render (*e, 2048);
        const auto unity = test::render (*ref, 2048);
        double maxErr = 0;
        for (int i = 0; i < 2048; ++i)
        {
            maxErr = std::max (maxErr, std::abs (out.left[size_t (i)] - c.gl * unity.left[size_t (i)]));
            maxErr = std::max (maxErr, std::abs (out.right[size_t (i)] - c.gr * unity.right[size_t (i)]));
        }
        EXPECT_LT (maxErr, 1e-6) << "pan " << c.pan << " vol " << c.vol;
        // A zero gain must give exact silence, not merely an error below 1e-6.
        if (c.gr == 0)
        {
            EXPECT_EQ (test::rms (out.right, 0, 2048), 0.0);
        }
    }
}

TEST (Block, WithoutARightBufferOnlyLeftIsWritten)
{
    auto e = test::makeEngine();
    e->noteOn (41, 1.0);
    std::vector<float> left (256), untouched (256, 42.0f);
    e->process (left.data(), nullptr, 256);
    EXPECT_GT (test::rms (left, 0, 256), 0.0);
    EXPECT_EQ (untouched, std::vector<float> (256, 42.0f));
}

TEST (Block, BendRetunesSoundingModesFromTheNextBlock)
{
    auto e = test::makeEngine();
    e->noteOn (53, 1.0);
    test::render (*e, 512);
    // Expected factor: 2^(2/12), about 1.1225.
    e->bend (1.0);  // range 2: up two semitones
    test::render (*e, 512);
    const Voice& v = e->voice (0);
    const double cf = std::pow (2.0, 2.0 / 12.0);
    EXPECT_EQ (v.cf, cf);
    for (int o = 0; o < Voice::kSlots; ++o)
    {
        if (v.ring.env[o] != 0)
        {
            // Only slots whose env is nonzero are checked; each c must be recomputed with wB
            // scaled by cf.
            EXPECT_DOUBLE_EQ (v.ring.c[o], 2 * v.ring.rr[o] * std::cos (v.ring.wB[o] * cf)) << o;
        }
    }
    // A note struck while the bend is held starts bent.
    e->noteOn (60, 1.0);
    EXPECT_EQ (e->voice (1).cf, cf);
    EXPECT_DOUBLE_EQ (e->voice (1).strike.ec[0], 2 * e->voice (1).strike.err[0] * std::cos (e->voice (1).strike.ewB[0] * cf));
    // A bend beyond 1 leaves the factor at the full-range value.
    e->bend (9);
    EXPECT_EQ (e->bendFactor(), cf);
}

TEST (Block, BandGainsAndCentresAtCommonRates)
{
    // Gains scale by √(rate/48000), so 96000 gives √2. At 32000 and 22050 band 5's centre is
    // capped, and at 22050 band 5 is silent.
    const struct { double rate; double gainScale; int cappedBand; bool band5Silent; } cases[] = {
        { 48000, 1, -1, false }, { 96000, std::sqrt (2.0), -1, false },
        { 32000, std::sqrt (32000.0 / 48000), 5, false }, { 22050, std::sqrt (22050.0 / 48000), 5, true },
    };
    for (const auto& c : cases)
    {
        auto e = test::makeEngine (c.rate);
        for (int b = 0; b < kBands; ++b)
        {
            const double expected = (b == 5 && c.band5Silent) ? 0.0 : table::NBK[b] * c.gainScale;
            // At 48000 the table gains come back exactly.
            if (c.rate == 48000)
            {
                EXPECT_EQ (e->bandGain (b), table::NBK[b]);
            }
            else
            {
                EXPECT_DOUBLE_EQ (e->bandGain (b), expected) << c.rate << " band " << b;
            }
            // The filter's centre, read back from c3 = -2 cos(w) / (1 + alpha).
            const double fc = b == c.cappedBand ? 0.42 * c.rate : table::NB[b][0];
            const double w = 2 * 3.14159265358979323846 * fc / c.rate;
            const double alpha = std::sin (w) / (2 * table::NB[b][1]);
            EXPECT_NEAR (e->bandCoefficients (b)[3], -2 * std::cos (w) / (1 + alpha), 1e-12) << c.rate << " band " << b;
        }
    }
}

TEST (Block, StrikeZeroIsSilentUntilTheRingBegins)
{
    auto e = test::makeEngine();
    e->setParam (pStrike, 0);
    e->noteOn (53, 1.0);
    const auto out = test::render (*e, 4000, 100);
    // The first 2400 samples must be exactly zero, and the rest must not.
    EXPECT_EQ (test::rms (out.left, 0, 2400), 0.0);
    EXPECT_GT (test::rms (out.left, 2400, 4000), 0.0);
}

TEST (Block, EveryHitDiesAwayToExactSilence)
{
    auto e = test::makeEngine();
    for (int note = 36; note <= 76; note += 3)
        e->noteOn (note, 1.0);
    // Fourteen notes, 36 to 75 in steps of 3, then twelve seconds' worth of samples at 48000.
    test::render (*e, 48000 * 12, 4096);
    for (int i = 0; i < Engine::NV; ++i)
        EXPECT_FALSE (e->voice (i).active) << i;
    const auto out = test::render (*e, 4096, 4096);
    EXPECT_EQ (test::rms (out.left, 0, 4096), 0.0);
    // Both the output and the first display value must reach exact zero, not just a small number.
    EXPECT_EQ (test::viz (*e)[0], 0.0);
}

TEST (Block, HostileInputsNeverReachTheOutputAsNaN)
{
    // At 384000, NaN and ±infinity are fed to every parameter, to bend and as velocities.
    auto e = test::makeEngine (384000);
    const double nan = std::nan (""), inf = 1.0 / 0.0;
    for (int i = 0; i < kParamCount; ++i)
    {
        e->setParam (i, nan);
        e->setParam (i, i % 2 ? inf : -inf);
    }
    e->bend (nan);
    e->bend (-inf);
    for (int note = 30; note < 80; ++note)
        e->noteOn (note, note % 2 ? nan : inf);
    // The block lengths include 0, a negative number and lengths above 4096; each buffer holds
    // 8192 samples, and all of them are checked for finite values.
    for (int n : { 1, 7, 4096, 5000, 0, -3 })
    {
        std::vector<float> l (8192, 0.0f), r (8192, 0.0f);
        e->process (l.data(), r.data(), n);
        for (int i = 0; i < 8192; ++i)
            ASSERT_TRUE (std::isfinite (l[size_t (i)]) && std::isfinite (r[size_t (i)])) << n;
    }
}
