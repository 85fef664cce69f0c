// The seven instrument outputs after the main one: layouts, routing, timing.

#include "AudioThreadProbe.h"
#include "ProcessorTestUtil.h"

using namespace vellumet;

namespace
{
// The processor's layout with the main output `main` and the instruments
// listed in `own` on outputs of their own.
bool useOutputs (VellumetProcessor& p, std::initializer_list<int> own, juce::AudioChannelSet main = juce::AudioChannelSet::stereo())
{
    auto layout = p.getBusesLayout();
    layout.getChannelSet (false, 0) = main;
    for (int d = 0; d < kDrumCount; ++d)
        layout.getChannelSet (false, 1 + d) = juce::AudioChannelSet::disabled();
    for (int d : own)
        layout.getChannelSet (false, 1 + d) = juce::AudioChannelSet::stereo();
    return p.setBusesLayout (layout);
}

// `blocks` blocks of 512 with one note at sample 100 of the first; returns
// every channel of the buffer, each the whole run long.
std::vector<std::vector<float>> playOne (VellumetProcessor& p, int note, int blocks = 4)
{
    const int channels = p.getTotalNumOutputChannels();
    std::vector<std::vector<float>> out ((size_t) channels);
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent (vt::noteOn (note, 110), 100);
        const auto buffer = vt::runBlock (p, 512, midi, channels);
        for (int ch = 0; ch < channels; ++ch)
            out[(size_t) ch].insert (out[(size_t) ch].end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + 512);
    }
    return out;
}

bool silent (const std::vector<float>& x)
{
    return std::all_of (x.begin(), x.end(), [] (float v) { return v == 0.0f; });
}
} // namespace

TEST (InstrumentOutputs, LayoutsAcceptedAndRefused)
{
    VellumetProcessor p;
    const auto stereo = juce::AudioChannelSet::stereo(), mono = juce::AudioChannelSet::mono(),
               off = juce::AudioChannelSet::disabled(), surround = juce::AudioChannelSet::create5point1();
    struct Case { const char* name; juce::AudioChannelSet main, own; bool accepted; };
    const Case cases[] = {
        { "stereo main, instrument stereo", stereo, stereo, true },
        { "mono main, instrument stereo", mono, stereo, true },
        { "stereo main, instrument disabled", stereo, off, true },
        { "instrument mono", stereo, mono, false },
        { "instrument 5.1", stereo, surround, false },
        { "main 5.1", surround, off, false },
        { "main disabled", off, stereo, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto layout = p.getBusesLayout();
        layout.getChannelSet (false, 0) = c.main;
        layout.getChannelSet (false, 4) = c.own;
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted);
    }
}

TEST (InstrumentOutputs, ANoteSoundsOnlyOnItsInstrumentsOutputDryAndInTimeWithTheMain)
{
    // The middle drum (instrument 2, note 48) on its own output, the cymbals
    // on theirs: the middle drum's note reaches neither the main output nor
    // the cymbals'.
    auto p = vt::makeDryProcessor();
    vt::setParam (*p, pDpan0 + 2, -0.6f);
    vt::setParam (*p, pVol, 0.9f);
    ASSERT_TRUE (useOutputs (*p, { 2, 6 }));
    p->prepareToPlay (48000, 512);
    ASSERT_EQ (p->getTotalNumOutputChannels(), 6);
    const int middle = p->getChannelIndexInProcessBlockBuffer (false, 1 + 2, 0);
    const int cymbals = p->getChannelIndexInProcessBlockBuffer (false, 1 + 6, 0);

    const auto out = playOne (*p, 48);
    EXPECT_TRUE (silent (out[0]) && silent (out[1]));
    EXPECT_TRUE (silent (out[(size_t) cymbals]) && silent (out[(size_t) cymbals + 1]));

    // Its output: the engine's own, with its place and level, no room,
    // compressor or limiter, delayed by the latency as the main output is.
    Engine e;
    vt::mirrorInto (e, *p, 48000, 512);
    const int latency = p->getLatencySamples();
    ASSERT_EQ (latency, 72);
    std::vector<float> l (2048 + (size_t) latency), r (l.size());
    const int at = 100 + latency;
    e.noteOn (48, 110.0f * (1.0f / 127.0f));
    for (int i = at; i < (int) l.size(); i += 512)
        e.process (l.data() + i, r.data() + i, std::min (512, (int) l.size() - i));
    for (int i = 0; i < 2048; ++i)
    {
        ASSERT_EQ (out[(size_t) middle][(size_t) i], l[(size_t) i]) << i;
        ASSERT_EQ (out[(size_t) middle + 1][(size_t) i], r[(size_t) i]) << i;
    }
    EXPECT_GT (*std::max_element (l.begin(), l.end()), 0.05f);
}

TEST (InstrumentOutputs, TheRestStaysInTheMainMixOnAMonoMainOutputToo)
{
    for (const auto& main : { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() })
    {
        SCOPED_TRACE (main.getDescription());
        // The same note on the barrel drum, whose output is disabled, sounds
        // on the main output exactly as with no instrument outputs at all.
        auto plain = vt::makeDryProcessor();
        ASSERT_TRUE (useOutputs (*plain, {}, main));
        plain->prepareToPlay (48000, 512);
        const auto reference = playOne (*plain, 53);

        auto p = vt::makeDryProcessor();
        ASSERT_TRUE (useOutputs (*p, { 0, 2, 6 }, main));
        p->prepareToPlay (48000, 512);
        const auto out = playOne (*p, 53);
        ASSERT_EQ (out.size(), (size_t) main.size() + 6);
        for (int ch = 0; ch < main.size(); ++ch)
            EXPECT_EQ (out[(size_t) ch], reference[(size_t) ch]);
        for (size_t ch = (size_t) main.size(); ch < out.size(); ++ch)
            EXPECT_TRUE (silent (out[ch])) << ch;
        EXPECT_FALSE (silent (out[0]));

        // And the page's waveform shows the main mix.
        EXPECT_EQ (vt::waveform (*p), vt::waveform (*plain));
    }
}

TEST (InstrumentOutputs, SteadyStateBlocksAllocateNothingWithOutputsEnabled)
{
    if (! probe::counts)
        GTEST_SKIP() << "a sanitizer's runtime owns the allocator and the locks";
    auto p = std::make_unique<VellumetProcessor>();
    ASSERT_TRUE (useOutputs (*p, { 0, 1, 2, 3, 4, 5, 6 }));
    p->prepareToPlay (48000, 512);
    juce::AudioBuffer<float> buffer (p->getTotalNumOutputChannels(), 512);
    juce::MidiBuffer none;
    p->processBlock (buffer, none);

    probe::Counts total;
    for (int b = 0; b < 100; ++b)
    {
        juce::MidiBuffer midi;
        midi.addEvent (vt::noteOn (36 + (b * 7) % 41, 100), b % 512);
        probe::arm();
        p->processBlock (buffer, midi);
        const auto c = probe::disarm();
        total.allocations += c.allocations;
        total.locks += c.locks;
    }
    EXPECT_EQ (total.allocations, 0);
    EXPECT_EQ (total.locks, 0);
}
