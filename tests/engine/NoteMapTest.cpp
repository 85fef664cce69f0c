/*
 * Checks the fixed lookups behind the engine: which key reaches which of the seven drums, how each
 * set's hits are split into open and damped lists with their level ranges, and how parameters set
 * by name or index are clamped or ignored.
 */
#include "EngineTestUtil.h"

#include <gtest/gtest.h>

using namespace vellumet;

TEST (NoteMap, EveryKeyOfTheKitAndItsEdges)
{
    // The ranges alternate five and seven keys: 36–40, 41–47, 48–52, 53–59, 60–64, 65–71, 72–76.
    // Every note outside them, negatives included, gives -1.
    const struct { int note, drum; } cases[] = {
        { 35, -1 }, { 36, 0 }, { 40, 0 }, { 41, 1 }, { 47, 1 }, { 48, 2 }, { 52, 2 }, { 53, 3 },
        { 59, 3 }, { 60, 4 }, { 64, 4 }, { 65, 5 }, { 71, 5 }, { 72, 6 }, { 76, 6 }, { 77, -1 },
        { 0, -1 }, { 127, -1 }, { -5, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (drumFor (c.note), c.drum) << "note " << c.note;
}

TEST (NoteMap, SetRecordsFollowTheTableOrder)
{
    auto e = test::makeEngine();
    const SetRecord& b = e->setRecord (barrel);
    std::vector<int> open (b.open, b.open + b.nOpen);
    EXPECT_EQ (open, (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15 }));
    const SetRecord& t = e->setRecord (tiny);
    std::vector<int> damp (t.damp, t.damp + t.nDamp);
    EXPECT_EQ (damp, (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8 }));

    const struct { int set; double ro0, ro1, rd0, rd1; } ranges[] = {
        { barrel, -26.76, -8.47, -28.62, -7.74 },
        { tiny, -27.74, -10.96, -37.52, -20.99 },
        { frame, -25.29, -8.48, -29.63, -13.57 },
        { cymbal, -28.3, -12.95, -34.29, -18.17 },
    };
    for (const auto& r : ranges)
    {
        const SetRecord& s = e->setRecord (r.set);
        EXPECT_EQ (s.ro[0], r.ro0);
        EXPECT_EQ (s.ro[1], r.ro1);
        EXPECT_EQ (s.rd[0], r.rd0);
        EXPECT_EQ (s.rd[1], r.rd1);
        // The open and damped lists together account for every hit of the set.
        EXPECT_EQ (s.nOpen + s.nDamp, s.count);
    }
}

TEST (NoteMap, ParameterKeysByNameAndIndexClamp)
{
    auto e = test::makeEngine();
    e->setParam ("tune", 40);
    EXPECT_EQ (e->getParam (pTune), 12);
    e->setParam (pRing, 0.0);
    EXPECT_EQ (e->getParam (pRing), 0.25);
    e->setParam ("nonsense", 1);
    // Index 26, index -1 and the unknown name are dropped without effect. The NaN is refused too,
    // so pVol still reads 0.7 afterwards.
    e->setParam (26, 1);
    e->setParam (-1, 1);
    e->setParam (pVol, std::nan (""));
    EXPECT_EQ (e->getParam (pVol), 0.7);
    e->setParam ("dtune6", -3.5);
    EXPECT_EQ (e->getParam (pDtune0 + 6), -3.5);
}
