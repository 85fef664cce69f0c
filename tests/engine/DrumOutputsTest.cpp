// Each instrument on an output of its own: the engine's per-instrument mix.

#include <gtest/gtest.h>

#include "EngineTestUtil.h"
#include "MidiInput.h"

using namespace vellumet;
using namespace vellumet::test;

namespace
{
constexpr int kLength = 30000;

// Every instrument twice, some hits overlapping, with a bend and placed off
// centre, so that each voice part and both channels carry something.
void play (Engine& e, int at)
{
    if (at == 0)
    {
        e.setParam (pPan, 0.2);
        e.setParam (pDpan0 + 6, -0.9);
    }
    for (int d = 0; d < kDrumCount; ++d)
        for (int k = 0; k < 2; ++k)
            if (at == (d * 2 + k) * 1500)
                e.noteOn (kDrumLo[d] + k, 0.4 + 0.08 * d);
    if (at == 9000)
        e.bend (0.5);
}

struct Split
{
    Stereo main;
    Stereo own[kDrumCount];
};

// Renders in host blocks of `block` through renderSpan, instruments routed
// where `routed` says (their own buffers start full of garbage: the engine
// must overwrite them).
Split renderSplit (const bool routed[kDrumCount], bool mainToo, int block)
{
    auto e = makeEngine();
    Split s;
    s.main = { std::vector<float> (kLength), std::vector<float> (kLength) };
    DrumOutputs outputs;
    outputs.mainToo = mainToo;
    for (int d = 0; d < kDrumCount; ++d)
    {
        s.own[d] = { std::vector<float> (kLength, 7.0f), std::vector<float> (kLength, 7.0f) };
        if (routed[d])
        {
            outputs.left[d] = s.own[d].left.data();
            outputs.right[d] = s.own[d].right.data();
        }
    }
    // Events at their own sample, as the plug-in plays them.
    for (int at = 0; at < kLength; at += block)
    {
        const int end = std::min (kLength, at + block);
        int cur = at;
        for (int t = (at + 1499) / 1500 * 1500; t < end; t += 1500)
        {
            renderSpan (*e, s.main.left.data(), s.main.right.data(), outputs, cur, t);
            play (*e, t);
            cur = t;
        }
        renderSpan (*e, s.main.left.data(), s.main.right.data(), outputs, cur, end);
    }
    return s;
}

Stereo renderPlain (int block)
{
    const bool none[kDrumCount] {};
    return renderSplit (none, false, block).main;
}
} // namespace

TEST (DrumOutputs, NoOwnOutputsRenderBitForBitAsThePlainBlock)
{
    auto e = makeEngine();
    Stereo plain { std::vector<float> (kLength), std::vector<float> (kLength) };
    for (int at = 0; at < kLength; at += 512)
    {
        const int end = std::min (kLength, at + 512);
        int cur = at;
        for (int t = (at + 1499) / 1500 * 1500; t < end; t += 1500)
        {
            renderSpan (*e, plain.left.data(), plain.right.data(), cur, t);
            play (*e, t);
            cur = t;
        }
        renderSpan (*e, plain.left.data(), plain.right.data(), cur, end);
    }
    const auto split = renderPlain (512);
    EXPECT_EQ (split.left, plain.left);
    EXPECT_EQ (split.right, plain.right);
}

TEST (DrumOutputs, EachInstrumentPlaysOnlyWhereItIsSent)
{
    struct Case { const char* name; bool routed[kDrumCount]; int block; };
    const Case cases[] = {
        { "all seven, host blocks of 512", { true, true, true, true, true, true, true }, 512 },
        { "all seven, one span longer than the engine's piece", { true, true, true, true, true, true, true }, kLength },
        { "frame drum and cymbals, blocks of 100", { false, true, false, false, false, false, true }, 100 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto plain = renderPlain (c.block);
        const auto s = renderSplit (c.routed, false, c.block);

        // Main plus every own output gives the whole kit back, up to the
        // rounding of adding in another order.
        double worst = 0, ownEnergy[kDrumCount] {};
        for (size_t i = 0; i < kLength; ++i)
        {
            double l = s.main.left[i], r = s.main.right[i];
            for (int d = 0; d < kDrumCount; ++d)
            {
                if (! c.routed[d])
                {
                    // Untouched by the engine.
                    ASSERT_EQ (s.own[d].left[i], 7.0f);
                    continue;
                }
                l += s.own[d].left[i];
                r += s.own[d].right[i];
                ownEnergy[d] += double (s.own[d].left[i]) * s.own[d].left[i] + double (s.own[d].right[i]) * s.own[d].right[i];
            }
            worst = std::max ({ worst, std::abs (l - plain.left[i]), std::abs (r - plain.right[i]) });
        }
        EXPECT_LT (worst, 1e-6);
        for (int d = 0; d < kDrumCount; ++d)
        {
            if (c.routed[d])
            {
                EXPECT_GT (ownEnergy[d], 1e-3) << kDrums[d].name;
            }
        }
    }
}

TEST (DrumOutputs, AnInstrumentSentAwayLeavesTheMainMixUnlessItStays)
{
    // The cymbals alone in the main mix: every other instrument sent away.
    const bool allButCymbals[kDrumCount] { true, true, true, true, true, true, false };
    const auto away = renderSplit (allButCymbals, false, 512);

    // Before the cymbals' first hit (at 18000) the main mix is silent.
    for (size_t i = 0; i < 18000; ++i)
        ASSERT_EQ (away.main.left[i], 0.0f) << i;

    // Kept in the main mix as well: the main output is exactly the plain one,
    // and the own outputs are what they were.
    const auto both = renderSplit (allButCymbals, true, 512);
    const auto plain = renderPlain (512);
    EXPECT_EQ (both.main.left, plain.left);
    EXPECT_EQ (both.main.right, plain.right);
    for (int d = 0; d < kDrumCount - 1; ++d)
        EXPECT_EQ (both.own[d].left, away.own[d].left) << kDrums[d].name;
}
