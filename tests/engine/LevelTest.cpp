#include "EngineTestUtil.h"

#include <gtest/gtest.h>

using namespace vellumet;

// Every fitted hit's db is its true level: the hit alone at natural size,
// unity gain, centred, RMS of one channel over its first 50 ms at 48 kHz.
TEST (Levels, EveryHitSoundsAtItsTableLevel)
{
    const int naturalDrum[kSets] = { 3, 4, 1, 6 };  // st 0 and trim 0 for each set
    int checked = 0;
    for (int s = 0; s < kSets; ++s)
    {
        const int drum = naturalDrum[s];
        ASSERT_EQ (kDrums[drum].set, s);
        ASSERT_EQ (kDrums[drum].st, 0.0);
        ASSERT_EQ (kDrums[drum].trim, 0.0);
        for (int h = 0; h < table::sets[s].count; ++h)
        {
            auto e = test::makeEngine (48000);
            e->setParam (pVol, std::sqrt (0.5));
            e->setParam (pDpan0 + drum, 0);
            e->noteOn (kDrumLo[drum], 1.0, h);
            const auto out = test::render (*e, 2400, 2400);
            const double level = 20 * std::log10 (test::rms (out.left, 0, 2400));
            EXPECT_NEAR (level, table::sets[s].hits[h].db, 0.5) << table::sets[s].name << " hit " << h;
            ++checked;
        }
    }
    EXPECT_EQ (checked, 68);
}

TEST (Levels, ForcedHitSoundsOnlyItsOwnKind)
{
    auto e = test::makeEngine();
    e->noteOn (53, 1.0, 11);  // a damped hit forced on a white key at mute 0
    const Voice& v = e->voice (0);
    EXPECT_EQ (v.h[1], 11);
    EXPECT_EQ (v.w[0], 0.0);
    EXPECT_EQ (v.w[1], 1.0);
    EXPECT_EQ (test::viz (*e)[4], 11);
}
