// Silence costs nothing: the stages skip what can only produce silence, and
// what they skip changes nothing in what is heard afterwards.

#include "ProcessorTestUtil.h"

#include "output/Compressor.h"
#include "output/Silence.h"

#include <juce_dsp/juce_dsp.h>

#include <cstring>

using namespace vellumet;

namespace
{
struct Skipping
{
    explicit Skipping (bool on) : was (silenceSkipping.exchange (on)) {}
    ~Skipping() { silenceSkipping = was; }
    bool was;
};

// Hits with gaps long enough for the room to die away between them; `size`
// and `wet` moved while everything is silent, so that a new response and
// the gain ramps are taken over in silence.
std::vector<float> render (int block, bool mono, bool skip)
{
    const Skipping skipping (skip);
    VellumetProcessor p;
    vt::setParam (p, pSize, 0.0f);
    vt::setParam (p, pMute, 1.0f);  // damped hits: short, so that the gaps are long
    p.setNonRealtime (true);
    if (mono)
        p.setPlayConfigDetails (0, 1, 48000.0, block);
    p.prepareToPlay (48000.0, block);

    const int channels = mono ? 1 : 2;
    // The second gap is long enough for the compressor's envelope to reach zero.
    const int total = 48000 * 7;
    const int hits[] = { 100, 48000 * 2 + 7, 48000 * 6 };
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (channels, block);

    for (int a = 0; a < total; a += block)
    {
        if (a >= 48000 * 9 / 2 && a < 48000 * 9 / 2 + block)
        {
            vt::setParam (p, pSize, 0.2f);
            vt::setParam (p, pWet, 0.7f);
        }
        juce::MidiBuffer midi;
        for (int at : hits)
            if (at >= a && at < a + block)
                midi.addEvent (vt::noteOn (65, 120), at - a);
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < channels; ++ch)
            out.insert (out.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + block);
    }
    return out;
}
} // namespace

TEST (Silence, SkippingItChangesNoSample)
{
    struct Case { int block; bool mono; };
    for (const auto& c : { Case { 512, false }, Case { 37, false }, Case { 480, true } })
    {
        SCOPED_TRACE (testing::Message() << "block " << c.block << (c.mono ? ", mono" : ""));
        const auto full = render (c.block, c.mono, false);
        const auto skipped = render (c.block, c.mono, true);
        ASSERT_EQ (full.size(), skipped.size());
        EXPECT_GT (*std::max_element (full.end() - (long) full.size() / 7, full.end()), 0.01f);  // the last hit sounds
        int differing = 0;
        for (size_t i = 0; i < full.size(); ++i)
            differing += full[i] != skipped[i] && std::abs (full[i] - skipped[i]) > 0.0f;
        EXPECT_EQ (differing, 0);
    }
}

TEST (Silence, AnIdleProcessorComesToRestAndStaysSilent)
{
    auto p = vt::makeProcessor (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (vt::noteOn (60, 127), 0);
    p->processBlock (buffer, midi);

    auto& room = p->getRoom();
    EXPECT_FALSE (room.convolutionAtRest());

    // The default room's response is under a second; the compressor's
    // envelope falls below the smallest float within three.
    for (int b = 0; b < 48000 * 4 / 512; ++b)
        p->processBlock (buffer, midi);

    EXPECT_TRUE (room.convolutionAtRest());
    EXPECT_TRUE (p->getLimiter().atRest());
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), 0.0f);
}

TEST (Silence, OurCompressorIsTheFrameworksToTheBit)
{
    // As in the audio block: the envelope's fall ends at zero, not in denormals.
    const juce::ScopedNoDenormals noDenormals;

    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        juce::dsp::Compressor<float> theirs;
        theirs.prepare ({ rate, 256, 2 });
        theirs.setThreshold (-6.0f);
        theirs.setRatio (8.0f);
        theirs.setAttack (2.0f);
        theirs.setRelease (200.0f);
        Compressor ours;
        ours.prepare (rate);

        // Loud, quiet and silent stretches, so that attack, release and the
        // fall to zero all happen.
        std::uint32_t seed = 11;
        const int blocks = 3000 + (int) (4 * rate / 256);
        for (int b = 0; b < blocks; ++b)
        {
            std::vector<float> l (256), r (256);
            const float level = b >= 3000 ? 0.0f : b % 300 < 40 ? 3.0f : b % 300 < 80 ? 0.2f : 0.0f;
            for (int i = 0; i < 256; ++i)
            {
                seed = seed * 1664525u + 1013904223u;
                l[(size_t) i] = level * (float) (seed / 2147483648.0 - 1.0);
                r[(size_t) i] = 0.5f * l[(size_t) i];
            }
            auto l2 = l, r2 = r;
            float* theirChannels[] = { l.data(), r.data() };
            juce::dsp::AudioBlock<float> block (theirChannels, 2, 256);
            theirs.process (juce::dsp::ProcessContextReplacing<float> (block));
            float* ourChannels[] = { l2.data(), r2.data() };
            ours.process (ourChannels, 2, 256);
            ASSERT_EQ (0, std::memcmp (l.data(), l2.data(), 256 * sizeof (float))) << b;
            ASSERT_EQ (0, std::memcmp (r.data(), r2.data(), 256 * sizeof (float))) << b;
        }
        EXPECT_TRUE (ours.atRest());
    }
}
