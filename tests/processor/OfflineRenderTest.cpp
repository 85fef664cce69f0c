#include "ProcessorTestUtil.h"

#include <cstring>

using namespace vellumet;

namespace
{
constexpr int kBlock = 480;
constexpr int kBlocks = 150;
constexpr int kSizeMoveBlock = 60;

// One sequence, rendered offline: notes, wheel and bend from the host, and
// `size` moved by automation part-way through.
std::vector<float> render (VellumetProcessor& p, bool moveSize)
{
    p.setNonRealtime (true);
    p.prepareToPlay (48000.0, kBlock);

    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, kBlock);

    for (int b = 0; b < kBlocks; ++b)
    {
        if (moveSize && b == kSizeMoveBlock)
            vt::setParam (p, pSize, 0.8f);
        if (b % 4 == 0)
            p.timerCallback();  // a message thread running alongside changes nothing offline

        juce::MidiBuffer midi;
        if (b % 6 == 0)
            midi.addEvent (vt::noteOn (36 + (b * 7) % 41, 60 + b % 60), (b * 37) % kBlock);
        if (b == 30)
            midi.addEvent (vt::cc (1, 90), 5);
        if (b == 45)
            midi.addEvent (vt::bend (12000), 300);

        p.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            out.insert (out.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + kBlock);
    }
    return out;
}

bool identical (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}
} // namespace

TEST (OfflineRender, SameInputGivesTheSameOutputBitForBit)
{
    VellumetProcessor a, b;
    const auto first = render (a, true);
    const auto second = render (b, true);
    EXPECT_TRUE (identical (first, second));
    EXPECT_EQ (a.getRoom().builtSize(), (double) 0.8f);

    // Also from an instance that has rendered before with another room: the
    // state restores `size`, the prepare starts afresh.
    juce::MemoryBlock state;
    VellumetProcessor fresh;
    fresh.getStateInformation (state);
    a.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (identical (render (a, true), first));
}

TEST (OfflineRender, TheRoomChangesWhereSizeMoved)
{
    VellumetProcessor a, b;
    const auto moved = render (a, true);
    const auto still = render (b, false);

    const size_t perBlock = 2 * kBlock;
    const auto split = moved.begin() + (long) (kSizeMoveBlock * perBlock);
    EXPECT_TRUE (std::equal (moved.begin(), split, still.begin()));
    EXPECT_FALSE (std::equal (split, moved.end(), still.begin() + (long) (kSizeMoveBlock * perBlock)));
}

TEST (OfflineRender, TheRoomSoundsFromTheFirstSample)
{
    VellumetProcessor p;
    vt::setParam (p, pWet, 1.0f);
    p.setNonRealtime (true);
    p.prepareToPlay (48000.0, kBlock);
    EXPECT_EQ (p.getRoom().dryGainNow(), 0.6f);
    EXPECT_EQ (p.getRoom().wetGainNow(), 0.9f);

    // A real-time prepare of a new instance fades in from silence instead.
    VellumetProcessor q;
    q.prepareToPlay (48000.0, kBlock);
    EXPECT_EQ (q.getRoom().wetGainNow(), 0.0f);
}
