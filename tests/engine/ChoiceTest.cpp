#include "EngineTestUtil.h"

#include <gtest/gtest.h>

using namespace vellumet;

TEST (Choice, LoudestBarrelHitsAlternateAtNoVariation)
{
    auto e = test::makeEngine();
    e->setParam (pVary, 0);
    std::vector<int> chosen;
    for (int i = 0; i < 6; ++i)
    {
        e->noteOn (53, 1.0);
        chosen.push_back (e->voice (i).h[0]);
    }
    // Only hits 10 and 9 lie within 1 dB of the loudest; the last is never repeated.
    for (size_t i = 1; i < chosen.size(); ++i)
    {
        EXPECT_NE (chosen[i], chosen[i - 1]);
        EXPECT_TRUE (chosen[i] == 9 || chosen[i] == 10);
    }
}

TEST (Choice, OnlyTheLastHitWithinReachRepeatsWithoutADraw)
{
    // On the frame set at full velocity only hit 3 (first kind) and hit 9
    // (second kind) lie within 1 dB of the loudest.
    auto e = test::makeEngine();
    e->setParam (pVary, 0);
    e->noteOn (41, 1.0);
    EXPECT_EQ (e->lastChoice (frame, 0), 3);
    EXPECT_EQ (e->lastChoice (frame, 1), 9);
    const auto before = e->randomState();
    e->noteOn (41, 1.0);
    EXPECT_EQ (e->randomState(), before);
    EXPECT_EQ (e->lastChoice (frame, 0), 3);
    EXPECT_EQ (e->lastChoice (frame, 1), 9);
}

TEST (Choice, NotesOutsideTheKitChangeNothing)
{
    auto e = test::makeEngine();
    e->noteOn (53, 0.8);
    test::render (*e, 256);
    const auto vizBefore = test::viz (*e);
    const auto seedBefore = e->randomState();
    const int last0 = e->lastChoice (barrel, 0), last1 = e->lastChoice (barrel, 1);
    for (int note : { 35, 77, -1, 128 })
        e->noteOn (note, 1.0);
    EXPECT_EQ (test::viz (*e), vizBefore);
    EXPECT_EQ (e->randomState(), seedBefore);
    EXPECT_EQ (e->lastChoice (barrel, 0), last0);
    EXPECT_EQ (e->lastChoice (barrel, 1), last1);
    EXPECT_FALSE (e->voice (1).active);
}

TEST (Choice, KeyColourAndWheelWeighTheKinds)
{
    auto e = test::makeEngine();
    e->noteOn (54, 1.0);  // black key, mute 0: the second kind alone
    EXPECT_EQ (e->voice (0).w[0], 0.0);
    EXPECT_GT (e->voice (0).w[1], 0.0);
    EXPECT_EQ (test::viz (*e)[4], e->voice (0).h[1]);

    e->setParam (pMute, 0.5);
    e->noteOn (60, 1.0);  // white key on the tiny drum: both kinds at half weight
    const Voice& v = e->voice (1);
    EXPECT_GT (v.w[0], 0.0);
    EXPECT_GT (v.w[1], 0.0);
    const auto viz = test::viz (*e);
    EXPECT_EQ (viz[4], v.h[1]);  // m is not below 0.5
    EXPECT_EQ (viz[2], 60);
    EXPECT_EQ (viz[6], 4);
    EXPECT_EQ (viz[5], 0.5);
}

TEST (Choice, VelocityCurveSetsTheTarget)
{
    // A soft hit chooses among quieter fitted hits than a hard one.
    auto loud = test::makeEngine(), soft = test::makeEngine();
    loud->setParam (pVary, 0);
    soft->setParam (pVary, 0);
    loud->noteOn (53, 1.0);
    soft->noteOn (53, 0.1);
    const Hit* hits = table::sets[barrel].hits;
    EXPECT_LT (hits[soft->voice (0).h[0]].db, hits[loud->voice (0).h[0]].db - 10);
    // Velocity 0 and out-of-range velocities play, clamped.
    for (double vel : { 0.0, -3.0, 7.0 })
    {
        auto e = test::makeEngine();
        e->noteOn (53, vel);
        EXPECT_TRUE (e->voice (0).active) << vel;
    }
}
