// The editor's conversation with a real processor, and the editor built with
// no display at all (as the LV2 build step and some hosts do).

#include "editor/PluginEditor.h"
#include "PluginProcessor.h"
#include "editor/PageBridge.h"
#include "editor/ProcessorLink.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <vector>

using namespace vellumet;

namespace
{
float hostValue (VellumetProcessor& p, int index)
{
    return p.apvts.getRawParameterValue (kParams[index].id)->load();
}

int childProcesses()
{
    int count = 0;
    for (auto& dir : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        const auto stat = dir.getChildFile ("stat").loadFileAsString();
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), false);
        if (fields.size() > 2 && fields[2].getIntValue() == (int) getpid())
            ++count;
    }
    return count;
}

void playBlock (VellumetProcessor& p)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}

struct Fixture
{
    Fixture()
    {
        // Prepared as a host would, except that no host rate was set: the
        // tick then says 48000.
        processor.setNonRealtime (true);
        processor.prepareToPlay (48000.0, 512);
    }

    VellumetProcessor processor { &VellumetEditor::make };
    ProcessorLink link { processor };
    std::vector<juce::var> sent;
    PageBridge bridge { link, [this] (const juce::var& m)
    {
        sent.push_back (juce::JSON::parse (juce::JSON::toString (m, true)));
        return true;
    } };

    void page (const char* json) { bridge.handlePageMessage (juce::JSON::parse (json)); }

    juce::String sentTypes() const
    {
        juce::StringArray t;
        for (auto& m : sent)
            t.add (m["t"].toString());
        return t.joinIntoString (" ");
    }
};
} // namespace

TEST (EditorWithProcessor, SetGoesThroughTheHostParameterAndItsRange)
{
    Fixture f;
    struct Case { const char* json; int index; float expected; };
    const Case cases[] = {
        { R"({"t":"set","k":"vol","v":0.5})", pVol, 0.5f },
        { R"({"t":"set","k":"ring","v":5})", pRing, 2.0f },
        { R"({"t":"set","k":"tune","v":-20})", pTune, -12.0f },
        { R"({"t":"set","k":"ring"})", pRing, 0.25f },        // missing value: 0, limited to the minimum
        { R"({"t":"set","k":"dpan3","v":0.3})", pDpan0 + 3, 0.3f },
    };
    for (auto& c : cases)
    {
        f.page (c.json);
        EXPECT_NEAR (hostValue (f.processor, c.index), c.expected, 1e-6) << c.json;
    }

    // Unknown or differently cased names change nothing.
    std::vector<float> before;
    for (int i = 0; i < kParamCount; ++i)
        before.push_back (hostValue (f.processor, i));
    f.page (R"({"t":"set","k":"Vol","v":0.1})");
    f.page (R"({"t":"set","k":"volume","v":0.1})");
    for (int i = 0; i < kParamCount; ++i)
        EXPECT_EQ (hostValue (f.processor, i), before[(size_t) i]) << kParams[i].id;
}

TEST (EditorWithProcessor, PagesOwnChangesDoNotEchoButTheHostsDo)
{
    Fixture f;
    f.page (R"({"t":"ready"})");
    f.page (R"({"t":"set","k":"vol","v":0.5})");
    f.bridge.timerCallback();
    EXPECT_EQ (f.sentTypes(), "state tick");

    f.sent.clear();
    f.processor.params[pVol]->setValueNotifyingHost (f.processor.params[pVol]->convertTo0to1 (0.9f));
    f.bridge.timerCallback();
    ASSERT_EQ (f.sentTypes(), "state tick");
    EXPECT_NEAR ((double) f.sent[0]["p"]["vol"], 0.9, 1e-6);
    EXPECT_NEAR ((double) f.sent[0]["p"]["ring"], 1.0, 1e-6);
}

TEST (EditorWithProcessor, PlayingReachesTheEngineAndTicksReportIt)
{
    Fixture f;
    f.page (R"({"t":"ready"})");
    f.sent.clear();

    f.page (R"({"t":"on","n":60.9,"v":0.9})");
    playBlock (f.processor);
    EXPECT_EQ (f.processor.viz[2].load(), 60.0f); // the last note played

    f.bridge.sendTick();
    f.bridge.sendTick();
    ASSERT_EQ (f.sentTypes(), "tick tick");
    const auto& first = f.sent[0];
    EXPECT_EQ ((double) first["rate"], 48000.0);
    EXPECT_GT ((double) first["level"], 0.0);
    EXPECT_EQ ((double) f.sent[1]["level"], 0.0); // only the peak since the previous tick
    EXPECT_EQ ((double) first["viz"][2], 60.0);
    EXPECT_EQ (first["viz"].size(), kVizSize);
    ASSERT_EQ (first["wave"].size(), kWaveLength);

    // The newest samples hold the hit, the oldest the silence before it.
    double newest = 0.0;
    for (int i = kWaveLength - 512; i < kWaveLength; ++i)
        newest = std::max (newest, std::abs ((double) first["wave"][i]));
    EXPECT_GT (newest, 0.0);
    EXPECT_EQ ((double) first["wave"][0], 0.0);
}

TEST (EditorWithProcessor, AFullQueueDropsEventsAndPlayingResumesAfterABlock)
{
    Fixture f;
    for (int i = 0; i < 600; ++i)
        f.page (R"({"t":"off","n":40})");
    f.page (R"({"t":"on","n":45,"v":1})"); // dropped: the queue is full
    playBlock (f.processor);
    EXPECT_EQ (f.processor.viz[2].load(), -1.0f);

    f.page (R"({"t":"on","n":45,"v":1})");
    playBlock (f.processor);
    EXPECT_EQ (f.processor.viz[2].load(), 45.0f);
}

// With no display the editor must still be built, sized and destroyed, and
// start nothing: that is how the LV2 build step writes its ui.ttl.
TEST (Editor, IsBuiltWithoutADisplay)
{
    VellumetProcessor processor { &VellumetEditor::make };
    ASSERT_TRUE (processor.hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (dynamic_cast<VellumetEditor*> (editor.get()), nullptr);

    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1280, 700));
    EXPECT_TRUE (editor->isResizable());
    auto* limits = editor->getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 900);
    EXPECT_EQ (limits->getMaximumWidth(), 2800);
    EXPECT_EQ (limits->getMinimumHeight(), 640);
    EXPECT_EQ (limits->getMaximumHeight(), 1900);

    // The web view fills the editor and follows its size.
    ASSERT_EQ (editor->getNumChildComponents() >= 1, true);
    auto* view = dynamic_cast<WebBrowserComponent*> (editor->getChildComponent (0));
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (view->getBounds(), editor->getLocalBounds());
    editor->setSize (900, 640);
    EXPECT_EQ (view->getBounds(), juce::Rectangle<int> (0, 0, 900, 640));

    EXPECT_EQ (childProcesses(), 0);
    editor.reset();
    EXPECT_EQ (processor.getActiveEditor(), nullptr);
}
