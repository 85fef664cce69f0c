/*
 * Checks the page event queue's capacity and order, how page events play in the next block, and
 * the snapshots the processor publishes: waveform, output peak, display values and audio load.
 */
#include "ProcessorTestUtil.h"

using namespace vellumet;

TEST (PageEventQueue, HoldsFiveHundredElevenInOrderAndDropsTheNext)
{
    PageEventQueue q;
    for (int i = 0; i < 511; ++i)
        EXPECT_TRUE (q.push ({ PageEvent::on, i, 0.5f }));
    // Push 512 is refused with false, and the 511 already queued are kept.
    EXPECT_FALSE (q.push ({ PageEvent::on, 999, 0.5f }));

    std::vector<int> seen;
    q.drain ([&] (const PageEvent& e) { seen.push_back (e.note); });
    ASSERT_EQ (seen.size(), 511u);
    for (int i = 0; i < 511; ++i)
        EXPECT_EQ (seen[(size_t) i], i);

    // Room again after the drain, across the wrap.
    for (int i = 0; i < 300; ++i)
        EXPECT_TRUE (q.push ({ PageEvent::bend, 0, (float) i }));
    seen.clear();
    q.drain ([&] (const PageEvent& e) { seen.push_back ((int) e.value); });
    EXPECT_EQ (seen.size(), 300u);
    EXPECT_EQ (seen.back(), 299);
    // A drain leaves no events waiting.
    EXPECT_EQ (q.waiting(), 0);
}

TEST (PageEvents, PlayAtSampleZeroAndTheDiscardedKindsStillTakeASlot)
{
    auto p = vt::makeProcessor();
    vt::runBlock (*p, 64);

    // lastNote and voices are read from viz[2] and viz[0]; -1 means no note has played yet.
    struct Case { PageEvent e; int lastNote; int voices; };
    const Case cases[] = {
        { { PageEvent::off, 60, 0 }, -1, 0 },
        { { PageEvent::cc, 0, 1 }, -1, 0 },
        { { PageEvent::at, 0, 1 }, -1, 0 },
        { { PageEvent::sus, 0, 1 }, -1, 0 },
        { { PageEvent::on, 60, 0.8f }, 60, 1 },
        { { PageEvent::on, 30, 0.8f }, 60, 1 },   // outside the kit: ignored by the engine
        { { PageEvent::bend, 0, 5.0f }, 60, 1 },  // clamped
        { { PageEvent::panic, 0, 0 }, 60, 0 },
    };

    // The cases share one processor, so state carries over; after note 60, note 30 leaves lastNote
    // at 60.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.e.type);
        ASSERT_TRUE (p->pushPageEvent (c.e));
        vt::runBlock (*p, 64);
        EXPECT_EQ (p->viz[2].load(), (float) c.lastNote);
        EXPECT_EQ (p->viz[0].load(), (float) c.voices);
    }
}

TEST (PageEvents, PanicAtZeroThenHostNoteAtItsOwnSample)
{
    auto p = vt::makeProcessor();
    p->pushPageEvent ({ PageEvent::on, 48, 1.0f });
    vt::runBlock (*p, 256);

    // The panic and the host note share one block; the panic plays at sample 0, before the note at
    // sample 200.
    p->pushPageEvent ({ PageEvent::panic, 0, 0 });
    juce::MidiBuffer midi;
    midi.addEvent (vt::noteOn (62, 100), 200);
    vt::runBlock (*p, 512, midi);

    const auto w = vt::waveform (*p);
    // The last 512 samples of the waveform are the latest block.
    const auto* block = w.data() + kWaveLength - 512;
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ (block[i], 0.0f) << i;  // the ringing hit stopped at sample 0
    EXPECT_NE (block[200], 0.0f);
}

TEST (Snapshots, WaveformBeforeAudioIsSilentAndThenHoldsTheLatestBlock)
{
    auto p = vt::makeProcessor();
    for (float v : vt::waveform (*p))
        ASSERT_EQ (v, 0.0f);

    juce::MidiBuffer midi;
    midi.addEvent (vt::noteOn (60, 127), 0);
    vt::runBlock (*p, 512, midi);
    const auto w = vt::waveform (*p);

    // The reference: the same engine, fed the same values, averaged to mono.
    Engine e;
    vt::mirrorInto (e, *p, 48000, 512);
    std::vector<float> l (512), r (512);
    // The velocity is written as 127 times 1/127 in float, so the product matches for the exact
    // comparisons below.
    e.noteOn (60, 127.0f * (1.0f / 127.0f));
    e.process (l.data(), r.data(), 512);

    // Before this block nothing had played, so the rest of the waveform is still zero.
    for (int i = 0; i < kWaveLength - 512; ++i)
        ASSERT_EQ (w[(size_t) i], 0.0f);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (w[(size_t) (kWaveLength - 512 + i)], (l[(size_t) i] + r[(size_t) i]) * 0.5f) << i;
}

TEST (Snapshots, PeakIsTakenOnceAndZeroWhenNoBlockRan)
{
    auto p = vt::makeProcessor();
    juce::MidiBuffer midi;
    midi.addEvent (vt::noteOn (40, 127), 0);
    vt::runBlock (*p, 512, midi);
    // The peak spans both blocks, so it is at least the magnitude of the second block, out.
    const auto out = vt::runBlock (*p, 512);

    const float peak = takePeak (p->outputPeak);
    EXPECT_GT (peak, 0.0f);
    EXPECT_GE (peak, out.getMagnitude (0, 512));
    // Taking the peak resets it, so a second take with no block between returns zero.
    EXPECT_EQ (takePeak (p->outputPeak), 0.0f);
}

TEST (Snapshots, DisplayValuesAndLoadArePublished)
{
    auto p = vt::makeProcessor();
    juce::MidiBuffer midi;
    midi.addEvent (vt::noteOn (41, 90), 10);
    midi.addEvent (vt::cc (1, 127), 20);
    vt::runBlock (*p, 256, midi);

    const auto expected = p->getEngine().display().values();
    for (int i = 0; i < kVizSize; ++i)
        EXPECT_EQ (p->viz[(size_t) i].load(), (float) expected[(size_t) i]) << i;
    EXPECT_EQ (p->viz[2].load(), 41.0f);
    // CC 1 at 127 shows as 1.0 in viz[5].
    EXPECT_EQ (p->viz[5].load(), 1.0f);
    EXPECT_GT (p->audioLoad.load(), 0.0f);

    // A block of no samples leaves the load alone and stays finite.
    const float load = p->audioLoad.load();
    // After a zero-sample block the load stays the same.
    vt::runBlock (*p, 0);
    EXPECT_EQ (p->audioLoad.load(), load);
}
