/*
 * These tests drive the processor directly, without a host, through the vt helpers: they build
 * instances, feed them single blocks with MIDI at given samples, and set or read host parameter
 * values. Many tests compare the processor's waveform capture with a bare Engine configured by
 * mirrorInto and driven with the same events, requiring bit-equal samples. Timing is checked
 * against 72 samples of latency at 48000. The mod wheel is followed from the audio block into a
 * pending value and on to the host parameter when timerCallback runs.
 */
#include "ProcessorTestUtil.h"

#include <cmath>

using namespace vellumet;

namespace
{
// The dry engine output of one block, as the waveform capture saw it.
std::vector<float> lastBlockOfWaveform (const VellumetProcessor& p, int n)
{
    // Takes the last n entries, so it must be called right after the block of n samples it is
    // meant to cover.
    const auto w = vt::waveform (p);
    return { w.end() - n, w.end() };
}

// Returns -1 when every sample is zero; the silent cases expect exactly that.
int firstNonZero (const std::vector<float>& x)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f)
            return (int) i;
    return -1;
}
} // namespace

TEST (AudioBlock, MidiActsAtItsOwnSample)
{
    struct Case { const char* name; std::vector<std::pair<int, juce::MidiMessage>> events; int firstSound; };
    // A position of -40 acts at sample 0, and 700 lies beyond a 512-sample block. A note-on with
    // velocity 0 sounds nothing. Notes 35 and 77 fall outside the kit. At one sample, events act
    // in buffer order: a panic before the note lets it sound, a panic after it leaves the block
    // silent.
    const Case cases[] = {
        { "note at 100", { { 100, vt::noteOn (60, 100) } }, 100 },
        { "note at 0", { { 0, vt::noteOn (60, 100) } }, 0 },
        { "negative position acts at 0", { { -40, vt::noteOn (60, 100) } }, 0 },
        { "past the end acts after the block", { { 700, vt::noteOn (60, 100) } }, -1 },
        { "velocity 0 plays nothing", { { 10, vt::noteOn (60, 0) } }, -1 },
        { "note-off plays nothing", { { 10, juce::MidiMessage::noteOff (1, 60) } }, -1 },
        { "outside the kit", { { 10, vt::noteOn (35, 100) }, { 11, vt::noteOn (77, 100) } }, -1 },
        { "panic then note at the same sample", { { 300, vt::cc (123, 0) }, { 300, vt::noteOn (45, 100) } }, 300 },
        { "note then panic at the same sample", { { 300, vt::noteOn (45, 100) }, { 300, vt::cc (120, 0) } }, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh processor for each case, so no sound carries over from the case before.
        auto p = vt::makeProcessor();
        juce::MidiBuffer midi;
        for (const auto& [pos, m] : c.events)
            midi.addEvent (m, pos);
        vt::runBlock (*p, 512, midi);
        EXPECT_EQ (firstNonZero (lastBlockOfWaveform (*p, 512)), c.firstSound);
    }
}

TEST (AudioBlock, NoteAt100IsHeardAt100PlusTheLatencyAndMatchesTheEngine)
{
    auto p = vt::makeDryProcessor();
    EXPECT_EQ (p->getLatencySamples(), 72);

    juce::MidiBuffer midi;
    midi.addEvent (vt::noteOn (64, 110), 100);
    const auto out = vt::runBlock (*p, 512, midi);

    for (int ch = 0; ch < 2; ++ch)
    {
        // 172 is the note's sample, 100, plus the 72-sample latency, on both channels.
        for (int i = 0; i < 172; ++i)
            ASSERT_EQ (out.getSample (ch, i), 0.0f) << i;
        EXPECT_NE (out.getSample (ch, 172), 0.0f);
    }

    Engine e;
    vt::mirrorInto (e, *p, 48000, 512);
    std::vector<float> l (512), r (512);
    // The engine runs 100 samples, takes the note, then runs 412 more, 512 in all: the note lands
    // on the same sample as in the processor.
    e.process (l.data(), r.data(), 100);
    // The samples must be bit-equal, so the velocity is formed by the same float multiplication by
    // 1/127.
    e.noteOn (64, 110.0f * (1.0f / 127.0f));
    e.process (l.data() + 100, r.data() + 100, 412);
    const auto w = lastBlockOfWaveform (*p, 512);
    // The capture is compared from index 0 without any offset, so it holds the engine's output
    // before the 72-sample delay seen in the processor's output.
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (w[(size_t) i], (l[(size_t) i] + r[(size_t) i]) * 0.5f) << i;
}

TEST (AudioBlock, LatencyFollowsTheRate)
{
    VellumetProcessor p;
    struct Case { double rate; int latency; };
    // The last case returns to 48000 after 96000, and its latency must be 72 again.
    for (const auto& c : { Case { 44100, 66 }, Case { 48000, 72 }, Case { 96000, 144 }, Case { 48000, 72 } })
    {
        const int before = p.getRoom().builds();
        p.prepareToPlay (c.rate, 256);
        EXPECT_EQ (p.getLatencySamples(), c.latency);
        EXPECT_EQ (p.getRoom().builds(), before + 1);  // every prepare rebuilds, even at the same size
    }
}

TEST (AudioBlock, FirstBlockAfterConstructionOrPrepareCopiesEveryHostValue)
{
    VellumetProcessor p;
    p.setNonRealtime (true);
    for (int i = 0; i < kParamCount; ++i)
        vt::setParam (p, i, (float) kParams[i].max);

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        p.prepareToPlay (48000, 128);
        // Preparing resets the engine to its own defaults; the host values arrive only with the
        // next block.
        EXPECT_EQ (p.getEngine().getParam (pVol), kParams[pVol].def);  // init reset the engine
        vt::runBlock (p, 16);
        for (int i = 0; i < kParamCount; ++i)
            EXPECT_EQ (p.getEngine().getParam (i), kParams[i].max) << kParams[i].id;
    }

    // Host values equal to the engine's defaults are copied too: the engine
    // then holds the host's float, not its own double default.
    for (int i = 0; i < kParamCount; ++i)
        vt::setParam (p, i, (float) kParams[i].def);
    p.prepareToPlay (48000, 128);
    // -0.17 is a double default. Once the engine takes the host's float, the value becomes
    // (double)(float)-0.17, which differs, so the last check tells a copy apart from a kept
    // default.
    EXPECT_EQ (p.getEngine().getParam (pDpan0 + 1), -0.17);
    vt::runBlock (p, 16);
    for (int i = 0; i < kParamCount; ++i)
        EXPECT_EQ (p.getEngine().getParam (i), (double) vt::hostValue (p, i)) << kParams[i].id;
    EXPECT_NE (p.getEngine().getParam (pDpan0 + 1), -0.17);
}

TEST (AudioBlock, HostAutomationReachesTheEngineAtTheNextBlock)
{
    auto p = vt::makeProcessor();
    vt::runBlock (*p, 64);
    vt::setParam (*p, pMute, 0.4f);
    vt::setParam (*p, pTune, -7.0f);
    // Before the next block the engine still holds the earlier 0.
    EXPECT_EQ (p->getEngine().getParam (pTune), 0.0);
    vt::runBlock (*p, 64);
    // The engine holds the host's float widened to double, not the decimal 0.4.
    EXPECT_EQ (p->getEngine().getParam (pMute), (double) 0.4f);
    EXPECT_EQ (p->getEngine().getParam (pTune), -7.0);
}

TEST (AudioBlock, PitchBendAndWheelReachTheEngineFromTheirSample)
{
    auto p = vt::makeProcessor();
    vt::setParam (*p, pBendRange, 12.0f);
    juce::MidiBuffer midi;
    // Bend 16383 is (16383 − 8192) / 8192 = 0.9998779296875 of the range. With a range of 12
    // semitones that is 0.9998779296875 octaves, hence the expected power of 2.
    midi.addEvent (vt::bend (16383), 5);
    midi.addEvent (vt::cc (1, 127), 6);
    vt::runBlock (*p, 64, midi);
    EXPECT_EQ (p->getEngine().getParam (pMute), 1.0);
    EXPECT_NEAR (p->getEngine().bendFactor(), std::pow (2.0, 0.9998779296875), 1e-12);

    midi.clear();
    midi.addEvent (vt::bend (0), 0);
    midi.addEvent (vt::cc (64, 127), 1);
    midi.addEvent (juce::MidiMessage::channelPressureChange (1, 90), 2);
    juce::AudioBuffer<float> buffer (2, 64);
    p->processBlock (buffer, midi);
    // Bend 0 is −8192 / 8192 = −1 of the range, one octave down, a factor of exactly 0.5.
    EXPECT_EQ (p->getEngine().bendFactor(), 0.5);
    // Sustain (CC 64) and channel pressure leave the mute value from the earlier wheel move
    // untouched.
    EXPECT_EQ (p->getEngine().getParam (pMute), 1.0);
    // The processor leaves the MIDI buffer empty after the block.
    EXPECT_TRUE (midi.isEmpty());
}

TEST (WheelHandOver, ManyMovesBetweenTicksLeadToOnePushOfTheLast)
{
    auto p = vt::makeProcessor();
    vt::runBlock (*p, 64);
    const auto counter = p->stateCounter.load();

    juce::MidiBuffer midi;
    midi.addEvent (vt::cc (1, 0), 0);
    midi.addEvent (vt::cc (1, 64), 10);
    midi.addEvent (vt::cc (1, 127), 20);
    vt::runBlock (*p, 64, midi);
    // Three moves in one block leave only the last, 127, giving 1.0 pending.
    EXPECT_EQ (p->getPendingMute(), 1.0f);
    EXPECT_EQ (vt::hostValue (*p, pMute), 0.0f);  // the host hears of it only at the tick

    p->timerCallback();
    EXPECT_EQ (vt::hostValue (*p, pMute), 1.0f);
    EXPECT_EQ (p->getLastPushedMute(), 1.0f);
    // A pending value of -1 means nothing is waiting to be pushed.
    EXPECT_EQ (p->getPendingMute(), -1.0f);
    // Each push raises stateCounter by one.
    EXPECT_EQ (p->stateCounter.load(), counter + 1);

    p->timerCallback();  // nothing pending: nothing pushed
    EXPECT_EQ (p->stateCounter.load(), counter + 1);
}

TEST (WheelHandOver, TheEngineFollowsTheWheelNotTheStaleOrEchoedHostValue)
{
    auto p = vt::makeProcessor();
    vt::runBlock (*p, 64);

    juce::MidiBuffer midi;
    midi.addEvent (vt::cc (1, 127), 0);
    vt::runBlock (*p, 64, midi);
    // The host still reads 0, but the engine keeps the wheel's 1 rather than taking the stale host
    // value.
    vt::runBlock (*p, 64);  // host still 0: the engine keeps the wheel's 1
    EXPECT_EQ (p->getEngine().getParam (pMute), 1.0);

    p->timerCallback();  // pushes 1
    midi.clear();
    midi.addEvent (vt::cc (1, 32), 0);
    vt::runBlock (*p, 64, midi);  // sees the push's echo, then the wheel moves on
    vt::runBlock (*p, 64);
    // The engine holds the float 32/127, widened to double: the wheel's later move wins over the
    // echo of the push.
    EXPECT_EQ (p->getEngine().getParam (pMute), (double) (32.0f / 127.0f));

    vt::setParam (*p, pMute, 0.75f);  // a genuine host move
    vt::runBlock (*p, 64);
    EXPECT_EQ (p->getEngine().getParam (pMute), (double) 0.75f);
}

TEST (AudioBlock, LongBlockIsRenderedInFull)
{
    // The processor is prepared for 512-sample blocks, and the block played is 10000 samples long.
    auto p = vt::makeDryProcessor (48000, 512);
    juce::MidiBuffer midi;
    midi.addEvent (vt::noteOn (60, 127), 9000);
    const auto out = vt::runBlock (*p, 10000, midi);
    // The note at 9000 is heard from 9072 (9000 + 72); 928 is what remains of the 10000 samples.
    EXPECT_GT (out.getMagnitude (0, 9000 + 72, 928), 0.0f);
    for (int i = 0; i < 9072; ++i)
        ASSERT_EQ (out.getSample (0, i), 0.0f) << i;
    // Equal to the float-widened default, so the host values were copied during this long first
    // block as well.
    EXPECT_EQ (p->getEngine().getParam (pVol), (double) (float) kParams[pVol].def);
}

TEST (AudioBlock, MonoBusIsTheAverageOfTheEnginesTwoChannels)
{
    auto p = vt::makeProcessor();
    // With the pan fully left, the right channel is silent and the mono average is half the left
    // channel.
    vt::setParam (*p, pPan, -1.0f);  // all left: the average is half the left channel
    juce::MidiBuffer midi;
    midi.addEvent (vt::noteOn (50, 120), 0);
    const auto out = vt::runBlock (*p, 512, midi, 1);

    Engine e;
    vt::mirrorInto (e, *p, 48000, 512);
    std::vector<float> l (512), r (512);
    e.noteOn (50, 120.0f * (1.0f / 127.0f));
    e.process (l.data(), r.data(), 512);

    const auto w = lastBlockOfWaveform (*p, 512);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (w[(size_t) i], (l[(size_t) i] + r[(size_t) i]) * 0.5f) << i;
    // The mono output must carry sound from sample 72 to the end of the block; 72 + 440 = 512.
    EXPECT_GT (out.getMagnitude (0, 72, 440), 0.0f);
}

TEST (AudioBlock, NothingAboveTheCeilingWithEverythingAtMaximum)
{
    for (int channels : { 2, 1 })
    {
        SCOPED_TRACE (channels);
        // Each channel count gets a fresh processor at 44100 with 1024-sample blocks.
        auto p = vt::makeProcessor (44100, 1024);
        for (int i = 0; i < kParamCount; ++i)
            vt::setParam (*p, i, (float) kParams[i].max);

        float peak = 0;
        for (int b = 0; b < 40; ++b)
        {
            juce::MidiBuffer midi;
            for (int k = 0; k < 16; ++k)
                midi.addEvent (vt::noteOn (36 + (b * 7 + k * 3) % 41, 127), k * 60);
            const auto out = vt::runBlock (*p, 1024, midi, channels);
            for (int ch = 0; ch < channels; ++ch)
                peak = std::max (peak, out.getMagnitude (ch, 0, 1024));
        }
        // The same bound as kCeiling in the host tests, held for both stereo and mono output.
        EXPECT_LE (peak, 0.8912509f);
        EXPECT_GT (peak, 0.5f);  // and it was loud enough to need the limiter
    }
}
