/*
 * Tests how voices start, fade and stop. It covers the choke target gT that a new hit sets on
 * older voices of its own instrument, and the end of ringing hits when a damped stroke lands. It
 * also covers which voice a note takes when all are busy, what init and panic reset, which modes
 * are dropped near Nyquist, and how late noise scales with instrument size. Each test builds a
 * fresh engine at 48 kHz unless it passes another rate.
 */
#include "EngineTestUtil.h"

#include <gtest/gtest.h>

using namespace vellumet;

TEST (Choke, KeepDependsOnInstrumentChokeAndMix)
{
    // keep is the gT left on voice 0 after the second note. With choke 1 the cases fit keep = 0.6
    // × (1 − m), where m is the mute on a white key and 1 on a black key. With choke 0, drum 3
    // keeps 1, while drum 6 still gives 1 − m (mute 0.5 gives 0.5).
    const struct { int firstNote; int drumNote; double choke, mute; double keep; } cases[] = {
        { 53, 53, 1, 0, 0.6 }, { 53, 53, 1, 0.5, 0.3 }, { 53, 54, 1, 0, 0.0 },  // black key: m = 1
        { 53, 53, 0, 0, 1 }, { 53, 53, 0, 0.5, 1 }, { 53, 54, 0, 0, 1 },
        { 72, 72, 1, 0, 0.6 }, { 72, 72, 1, 0.5, 0.3 }, { 72, 73, 1, 0, 0 },
        { 72, 72, 0, 0, 1 }, { 72, 72, 0, 0.5, 0.5 }, { 72, 73, 0, 0, 0 },
    };
    for (const auto& c : cases)
    {
        auto e = test::makeEngine();
        e->noteOn (c.firstNote, 1.0);
        e->setParam (pChoke, c.choke);
        e->setParam (pMute, c.mute);
        e->noteOn (c.drumNote, 1.0);
        EXPECT_NEAR (e->voice (0).gT, c.keep, 1e-12) << c.drumNote << " choke " << c.choke << " mute " << c.mute;
        if (c.keep < 1)
        {
            // A faded voice also has a nonzero gk alongside its lowered target.
            EXPECT_GT (e->voice (0).gk, 0.0);
        }
    }
}

TEST (Choke, CompoundsAndNeverTouchesOtherInstruments)
{
    auto e = test::makeEngine();
    e->noteOn (53, 1.0);
    e->noteOn (48, 1.0);  // middle drum: same set, other instrument
    e->noteOn (53, 1.0);
    e->noteOn (53, 1.0);
    // Voice 0 is choked by both later hits on note 53 (0.6 × 0.6 = 0.36), voice 2 by one and voice
    // 3 by none. The note-48 voice keeps 1.0, because choke acts only within an instrument.
    EXPECT_NEAR (e->voice (0).gT, 0.36, 1e-12);
    EXPECT_EQ (e->voice (1).gT, 1.0);
    EXPECT_NEAR (e->voice (2).gT, 0.6, 1e-12);
    EXPECT_EQ (e->voice (3).gT, 1.0);
}

TEST (Choke, ADampedStrokeEndsTheRingingHitsOfItsDrum)
{
    auto e = test::makeEngine();
    e->noteOn (53, 1.0);
    test::render (*e, 4800);
    e->noteOn (54, 1.0);
    // Time constant 10 ms: the gain passes 1e-3 after about 69 ms.
    test::render (*e, int (0.06 * 48000), 64);
    // After 60 ms the faded voice is still active. By 80 ms it has been freed, past the roughly 69
    // ms from 10 ms × ln(1000), while the damped stroke in voice 1 plays on.
    EXPECT_TRUE (e->voice (0).active);
    test::render (*e, int (0.02 * 48000), 64);
    EXPECT_FALSE (e->voice (0).active);
    EXPECT_TRUE (e->voice (1).active);
}

TEST (Voices, SeventeenthNoteStealsTheQuietestOldest)
{
    auto e = test::makeEngine();
    // Choke is off so that no repeat on a drum fades an earlier voice; the scores then come only
    // from level and age.
    e->setParam (pChoke, 0);
    const int notes[] = { 36, 41, 48, 53, 60, 65, 72 };
    for (int i = 0; i < Engine::NV; ++i)
    {
        // Voice 5 is struck at velocity 0.05, and the 64 samples rendered between notes give each
        // voice a different age.
        e->noteOn (notes[i % 7], i == 5 ? 0.05 : 1.0);
        test::render (*e, 64);
    }
    double lowest = 1e300;
    int expected = -1;
    for (int i = 0; i < Engine::NV; ++i)
    {
        const Voice& v = e->voice (i);
        ASSERT_TRUE (v.active) << i;
        // Mirrors the stealing score: level g × peak weighted by exp(−age/48000), so a quiet or
        // older voice scores lowest.
        const double score = v.g * v.peak * std::exp (-v.age / 48000.0);
        if (score < lowest)
        {
            lowest = score;
            expected = i;
        }
    }
    e->noteOn (60, 1.0);
    // The new note lands in that slot, restarted on drum 4 with age 0.
    EXPECT_EQ (e->voice (expected).drum, 4);
    EXPECT_EQ (e->voice (expected).age, 0.0);
}

TEST (Voices, InitResetsDisplayAndRandomStateAndIsRepeatable)
{
    auto e = test::makeEngine();
    auto play = [&] {
        e->noteOn (53, 0.9);
        e->noteOn (72, 0.5);
        auto a = test::render (*e, 2000, 300);
        e->noteOn (61, 0.7);
        auto b = test::render (*e, 3000, 300);
        a.left.insert (a.left.end(), b.left.begin(), b.left.end());
        return a.left;
    };
    const auto first = play();
    e->setParam (pTune, 5);
    e->bend (0.5);
    // init must also reset the parameters and the bend, not only the voices, since tune 5 and bend
    // 0.5 were set between the two plays.
    e->init (48000, 512);
    EXPECT_EQ (test::viz (*e), (std::vector<double> { 0, 0, -1, 0, -1, 0, 3, 0 }));
    // The random state returns to 7, so the same notes draw the same hits and the replay matches
    // sample for sample.
    EXPECT_EQ (e->randomState(), 7u);
    EXPECT_EQ (e->getParam (pTune), 0.0);
    EXPECT_EQ (e->bendFactor(), 1.0);
    for (int i = 0; i < Engine::NV; ++i)
        EXPECT_FALSE (e->voice (i).active);
    EXPECT_EQ (play(), first);
}

TEST (Voices, PanicSilencesAndKeepsEverythingElse)
{
    auto e = test::makeEngine();
    e->setParam (pTune, 3);
    e->bend (0.25);
    e->noteOn (53, 1.0);
    e->noteOn (60, 1.0);
    test::render (*e, 512);
    const auto vizBefore = test::viz (*e);
    const auto seed = e->randomState();
    // panic only stops the voices; the display, random state, parameters and last hit chosen per
    // set stay as they were.
    e->panic();
    EXPECT_FALSE (e->voice (0).active);
    EXPECT_FALSE (e->voice (1).active);
    EXPECT_EQ (test::viz (*e), vizBefore);
    EXPECT_EQ (e->randomState(), seed);
    EXPECT_EQ (e->getParam (pTune), 3.0);
    EXPECT_EQ (e->lastChoice (barrel, 0), e->voice (0).h[0]);
    auto out = test::render (*e, 512);
    // The RMS is exactly zero: nothing is left sounding after panic.
    EXPECT_EQ (test::rms (out.left, 0, 512), 0.0);
    e->noteOn (65, 1.0);
    // Freed slots are reused from voice 0 again.
    EXPECT_TRUE (e->voice (0).active);
}

TEST (Voices, ModesNearNyquistAreLeftOut)
{
    // At 8000 Hz, ring modes at or above 3000 Hz and strike modes at or
    // above 3800 Hz (after tuning) are not sounded.
    auto e = test::makeEngine (8000);
    e->noteOn (72, 1.0);  // finger cymbals: high ring and strike modes
    const Voice& v = e->voice (0);
    const Hit& hit = table::sets[cymbal].hits[v.h[0]];
    int ringOn = 0, strikeOn = 0;
    for (int i = 0; i < hit.ring.count; ++i)
    {
        // Worked: at 8000 Hz the ring limit is 0.45 × 8000 = 3600 Hz after the 1.2 factor. So a
        // 2900 Hz mode (3480) sounds and a 3100 Hz mode (3720) does not. Strike modes are held to
        // 0.475 × 8000 = 3800 Hz with no factor.
        const bool expectOn = hit.ring.f[i] * 1.2 < 0.45 * 8000;
        EXPECT_EQ (v.ring.env[i] != 0, expectOn) << "ring mode " << i << " at " << hit.ring.f[i];
        ringOn += expectOn;
    }
    for (int i = 0; i < hit.strike.count; ++i)
    {
        const bool expectOn = hit.strike.f[i] < 0.475 * 8000;
        EXPECT_EQ (v.strike.eOn[i], expectOn) << "strike mode " << i;
        strikeOn += expectOn;
    }
    // The check only means something if the hit has ring modes on both sides of the limit.
    EXPECT_GT (ringOn, 0);
    EXPECT_LT (ringOn, hit.ring.count);
    EXPECT_GT (strikeOn, 0);
}

TEST (Hand, LateNoiseStretchesWithTheInstrumentsSize)
{
    auto barrelDrum = test::makeEngine(), middle = test::makeEngine();
    barrelDrum->noteOn (54, 1.0);
    middle->noteOn (49, 1.0);
    const Voice& b = barrelDrum->voice (0);
    const Voice& m = middle->voice (0);
    // Both notes are black keys, so both voices play the second kind. The same hit is required so
    // that only the instrument size differs.
    ASSERT_EQ (b.h[1], m.h[1]);
    ASSERT_TRUE (b.late.lOn);
    // Middle drum: r = 2^-0.5, so decays and the ring's start are sqrt(2) longer.
    EXPECT_EQ (m.mStart, int (std::floor (0.05 * 48000 * std::sqrt (2.0) + 0.5)));
    // Worked: 0.05 × 48000 = 2400 samples for the barrel drum, and 2400 × √2 ≈ 3394.1, rounded to
    // 3394, for the middle drum.
    EXPECT_EQ (b.mStart, 2400);
    for (int q = 6; q < 12; ++q)
    {
        if (b.late.lE[q] == 0)
            continue;
        // −1/ln(lD) turns the decay factor into a time constant in samples. Bands with zero energy
        // are skipped, since there is no decay to compare.
        const double tb = -1.0 / std::log (b.late.lD[q]), tm = -1.0 / std::log (m.late.lD[q]);
        EXPECT_NEAR (tm / tb, std::sqrt (2.0), 1e-6) << q;
    }
    // The frame drum has no late noise.
    auto frameDrum = test::makeEngine();
    frameDrum->noteOn (42, 1.0);
    // Note 42 falls on drum 1, the frame drum, whose voice never switches late noise on.
    EXPECT_FALSE (frameDrum->voice (0).late.lOn);
}
