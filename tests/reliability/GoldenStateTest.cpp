// Saved states written by earlier builds must restore, value for value, in
// every later one: projects and presets in the wild hold these bytes.
// golden/ holds a new processor's state, one with every parameter moved,
// and a hand-edited one with unknown elements, odd values and gaps.

#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

using namespace vellumet;

namespace
{
using Values = std::array<double, kParamCount>;

const juce::File goldenDir { VELLUMET_GOLDEN_DIR };

// Every parameter away from its default, on values a float holds exactly.
constexpr Values kChanged = {
    0.25,  0.75, -5.0,  7.0,  1.5,  0.125, 0.875, 1.75, -0.5,       // mute .. pan
    -0.75, -0.5, -0.25, 0.25, 0.5,  0.75,  1.0,                      // dpan0..6
    -12.0, -6.0, -3.0,  3.0,  6.0,  9.0,   12.0,                     // dtune0..6
    0.375, 0.625, 0.9375,                                            // vol wet size
};

Values defaults()
{
    Values v {};
    for (int i = 0; i < kParamCount; ++i)
        v[(size_t) i] = kParams[i].def;
    return v;
}

void setAll (VellumetProcessor& p, const Values& v)
{
    for (int i = 0; i < kParamCount; ++i)
    {
        auto* param = p.params[(size_t) i];
        param->setValueNotifyingHost (param->convertTo0to1 ((float) v[(size_t) i]));
    }
}

void expectValues (VellumetProcessor& p, const Values& expected)
{
    for (int i = 0; i < kParamCount; ++i)
        EXPECT_NEAR (p.apvts.getRawParameterValue (kParams[i].id)->load(), expected[(size_t) i],
                     1.0e-6 * (kParams[i].max - kParams[i].min))
            << kParams[i].id;
}

juce::MemoryBlock golden (const char* name)
{
    juce::MemoryBlock b;
    EXPECT_TRUE (goldenDir.getChildFile (name).loadFileAsData (b)) << name;
    return b;
}

juce::MemoryBlock save (VellumetProcessor& p)
{
    juce::MemoryBlock b;
    p.getStateInformation (b);
    return b;
}

void restore (VellumetProcessor& p, const juce::MemoryBlock& b)
{
    p.setStateInformation (b.getData(), (int) b.getSize());
}
} // namespace

TEST (GoldenStates, EachRestoresEveryValue)
{
    // The hand-edited file: `ring` over its top, `vol` below its bottom,
    // `tune` as text that is no number, `pan` without a value, `size`
    // twice (the later wins), `velCurve` with an extra attribute; `dtune3`
    // and `wet` not named at all, so they keep what they held before.
    auto edited = kChanged;
    edited[pRing] = 2.0;
    edited[pVol] = 0.0;
    edited[pTune] = 0.0;
    edited[pPan] = kParams[pPan].def;
    edited[pSize] = 0.5;
    edited[pVelCurve] = 0.0625;
    edited[pMute] = 1.0;

    struct Case { const char* file; Values before; Values expected; };
    const Case cases[] = {
        { "defaults.state", kChanged, defaults() },
        { "changed.state", defaults(), kChanged },
        { "hand-edited.state", kChanged, edited },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        VellumetProcessor p;
        setAll (p, c.before);
        restore (p, golden (c.file));
        expectValues (p, c.expected);

        // The audio thread takes them too.
        p.prepareToPlay (48000.0, 64);
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        for (int i = 0; i < kParamCount; ++i)
            EXPECT_NEAR (p.getEngine().getParam (i), c.expected[(size_t) i], 1.0e-6 * (kParams[i].max - kParams[i].min))
                << kParams[i].id;
    }
}

TEST (GoldenStates, UnknownPartsSurviveTheNextSave)
{
    VellumetProcessor p;
    restore (p, golden ("hand-edited.state"));
    const auto text = juce::String::fromUTF8 ((const char*) save (p).getData() + 8);

    EXPECT_TRUE (text.contains ("<LAYOUT width=\"1280\" height=\"700\"/>"));
    EXPECT_TRUE (text.contains ("<PARAM id=\"retired\" value=\"3.5\"/>"));
    EXPECT_TRUE (text.contains ("note=\"kept\""));
    for (const auto& row : kParams)
        EXPECT_TRUE (text.contains (juce::String ("id=\"") + row.id + "\"")) << row.id;
}

TEST (GoldenStates, ANewProcessorWritesTheGoldenDefaults)
{
    // The format itself: a change here means older builds may no longer read
    // what this one writes.
    VellumetProcessor p;
    EXPECT_EQ (save (p), golden ("defaults.state"));
}

// Wrote golden/defaults.state and golden/changed.state; hand-edited.state
// was made from changed.state by hand. Kept to show where they came from,
// never to be run again casually: old files are the point.
TEST (GoldenStates, DISABLED_WriteGoldenFiles)
{
    VellumetProcessor fresh;
    ASSERT_TRUE (goldenDir.getChildFile ("defaults.state").replaceWithData (save (fresh).getData(), save (fresh).getSize()));

    VellumetProcessor changed;
    setAll (changed, kChanged);
    const auto b = save (changed);
    ASSERT_TRUE (goldenDir.getChildFile ("changed.state").replaceWithData (b.getData(), b.getSize()));
}

TEST (GoldenStates, ValuesNoRangeCanHoldAreClampedLikeAnyText)
{
    // The framework's number reader knows "nan" and "inf". Infinities clamp
    // to the ends of the range; a NaN is text that is no number and reads
    // as 0, which then clamps as any other value does.
    struct Case { const char* text; float ring; float tune; };
    const Case cases[] = {
        { "nan", 0.25f, 0.0f },
        { "-NaN", 0.25f, 0.0f },
        { "inf", 2.0f, 12.0f },
        { "-inf", 0.25f, -12.0f },
        { "1e400", 2.0f, 12.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        VellumetProcessor p;
        const juce::String xml = juce::String ("<VELLUMET><PARAM id=\"ring\" value=\"") + c.text
                                 + "\"/><PARAM id=\"tune\" value=\"" + c.text + "\"/></VELLUMET>";
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), block);
        restore (p, block);

        EXPECT_EQ (p.apvts.getRawParameterValue ("ring")->load(), c.ring);
        EXPECT_EQ (p.apvts.getRawParameterValue ("tune")->load(), c.tune);

        // And what it saves next reads back the same.
        const auto text = juce::String::fromUTF8 ((const char*) save (p).getData() + 8);
        EXPECT_FALSE (text.containsIgnoreCase ("nan") || text.containsIgnoreCase ("inf")) << text;
    }
}

TEST (GoldenStates, TextThatIsNotUtf8IsIgnored)
{
    // Damaged bytes in a project: the framework's parser reads past the end
    // of such text, or keeps pieces of it that the next save cannot write
    // back. The whole block is refused and every parameter keeps its value.
    const char* cases[] = {
        "<VELLUMET><PARAM id=\"wet\" val\xfe\xfe\xfeue=\"0.9\"/></\xff\xffVELLUMET>",
        "<VELLUMET><PAR\xc1\xb2 id=\"wet\" value=\"0.9\"/></VELLUMET>",           // overlong form
        "<VELLUMET><PARAM id=\"wet\" value=\"0.9\" x=\"\xed\xa0\x80\"/></VELLUMET>", // a surrogate
        "<VELLUMET><PARAM id=\"wet\" value=\"0.9\" x=\"\xe2\x82\"/></VELLUMET>",    // cut short
    };

    for (const char* text : cases)
    {
        VellumetProcessor p;
        setAll (p, kChanged);
        juce::MemoryBlock block;
        const auto n = std::strlen (text);
        const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) n);
        block.append ("VC2!", 4);
        block.append (&length, 4);
        block.append (text, n);
        block.append ("", 1);
        restore (p, block);
        expectValues (p, kChanged);
    }
}
