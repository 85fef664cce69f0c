#include "editor/PageBridge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace vellumet;

namespace
{
// Stands in for the processor: parameter changes bump the counter as the
// processor's listener does.
struct FakeHost : BridgeHost
{
    int counter = 1;
    std::array<float, kParamCount> values {};
    std::vector<std::pair<int, float>> sets;
    std::vector<PageEvent> events;
    std::vector<juce::String> clipboard;
    TickReading next;

    int stateCounter() const override { return counter; }
    float parameterValue (int i) const override { return values[(size_t) i]; }
    void setParameter (int i, float v) override
    {
        sets.emplace_back (i, v);
        values[(size_t) i] = v;
        ++counter;
    }
    void pushPageEvent (const PageEvent& e) override { events.push_back (e); }
    void copyToClipboard (const juce::String& t) override { clipboard.push_back (t); }
    void readTick (TickReading& r) override { r = next; }
};

// What the page receives: the message as it crosses the wire.
struct Page
{
    std::vector<juce::var> received;
    bool visible = true; // a hidden page receives nothing

    PageBridge::Emit emit()
    {
        return [this] (const juce::var& m)
        {
            if (visible)
                received.push_back (juce::JSON::parse (juce::JSON::toString (m, true)));
            return visible;
        };
    }

    juce::String types() const
    {
        juce::StringArray t;
        for (auto& m : received)
            t.add (m["t"].toString());
        return t.joinIntoString (" ");
    }
};

juce::var message (const char* json) { return juce::JSON::parse (json); }
} // namespace

TEST (PageBridge, SendsNothingBeforeReadyButActsOnMessages)
{
    FakeHost host;
    Page page;
    PageBridge bridge (host, page.emit());

    bridge.handlePageMessage (message (R"({"t":"set","k":"vol","v":0.5})"));
    bridge.handlePageMessage (message (R"({"t":"on","n":60,"v":0.8})"));
    bridge.handlePageMessage (message (R"({"t":"bend","v":0.25})"));
    bridge.handlePageMessage (message (R"({"t":"panic"})"));
    bridge.handlePageMessage (message (R"({"t":"copy","text":"x"})"));
    bridge.timerCallback();
    bridge.timerCallback();

    EXPECT_EQ (page.types(), "");
    ASSERT_EQ (host.sets.size(), 1u);
    EXPECT_EQ (host.sets[0], std::make_pair ((int) pVol, 0.5f));
    ASSERT_EQ (host.events.size(), 3u);
    EXPECT_EQ (host.events[0].type, PageEvent::on);
    EXPECT_EQ (host.events[1].type, PageEvent::bend);
    EXPECT_EQ (host.events[2].type, PageEvent::panic);
    EXPECT_EQ (host.clipboard, std::vector<juce::String> { "x" });
}

TEST (PageBridge, StateGoesOutOnReadyAndWheneverTheHostMovedAParameter)
{
    FakeHost host;
    Page page;
    PageBridge bridge (host, page.emit());

    bridge.handlePageMessage (message (R"({"t":"ready"})"));
    bridge.timerCallback();
    bridge.handlePageMessage (message (R"({"t":"ready"})")); // the page reloaded
    bridge.timerCallback();
    EXPECT_EQ (page.types(), "state tick state tick");

    // The page's own change does not come back to it...
    page.received.clear();
    bridge.handlePageMessage (message (R"({"t":"set","k":"vol","v":0.5})"));
    bridge.timerCallback();
    EXPECT_EQ (page.types(), "tick");

    // ...but the host's does, before that timer call's tick.
    page.received.clear();
    host.values[pVol] = 0.9f;
    ++host.counter;
    bridge.timerCallback();
    bridge.timerCallback();
    EXPECT_EQ (page.types(), "state tick tick");
    EXPECT_EQ ((float) (double) page.received[0]["p"]["vol"], 0.9f);

    // A set naming no parameter still takes the counter as seen.
    page.received.clear();
    ++host.counter;
    bridge.handlePageMessage (message (R"({"t":"set","k":"Vol","v":0.1})"));
    bridge.timerCallback();
    EXPECT_EQ (page.types(), "tick");
    EXPECT_EQ (host.sets.size(), 1u);
}

// A host change made while the page is hidden must still reach it once it
// shows again, even though the state went out (and was dropped) meanwhile.
TEST (PageBridge, AStateDroppedWhileHiddenIsSentWhenThePageShowsAgain)
{
    FakeHost host;
    Page page;
    PageBridge bridge (host, page.emit());
    bridge.handlePageMessage (message (R"({"t":"ready"})"));
    page.received.clear();

    page.visible = false;
    host.values[pVol] = 0.2f;
    ++host.counter;
    bridge.timerCallback();
    bridge.timerCallback();

    page.visible = true;
    bridge.timerCallback();
    bridge.timerCallback();
    ASSERT_EQ (page.types(), "state tick tick");
    EXPECT_EQ ((float) (double) page.received[0]["p"]["vol"], 0.2f);
}

TEST (PageBridge, StateHoldsEveryParameterInListOrder)
{
    FakeHost host;
    for (int i = 0; i < kParamCount; ++i)
        host.values[(size_t) i] = (float) kParams[i].min + 0.1f * (float) i;
    Page page;
    PageBridge bridge (host, page.emit());

    bridge.sendState();

    ASSERT_EQ (page.types(), "state");
    auto* p = page.received[0]["p"].getDynamicObject();
    ASSERT_NE (p, nullptr);
    auto& props = p->getProperties();
    ASSERT_EQ (props.size(), kParamCount);
    for (int i = 0; i < kParamCount; ++i)
    {
        EXPECT_EQ (props.getName (i).toString(), kParams[i].id);
        // The writer's 15 digits bring each float back exactly.
        EXPECT_EQ ((float) (double) props.getValueAt (i), host.values[(size_t) i]) << kParams[i].id;
    }
}

TEST (PageBridge, TickCarriesLevelRateVizAndTheWholeWave)
{
    FakeHost host;
    host.next.peak = 0.75f;
    host.next.sampleRate = 0.0; // not prepared yet
    host.next.viz = { 3, 40, 62, 0, 5, 0.25f, 2, 0 };
    host.next.audioLoad = 0.125f;
    for (int i = 0; i < kWaveLength; ++i)
        host.next.wave[(size_t) i] = std::sin ((float) i * 0.01f) * 0.5f;
    Page page;
    PageBridge bridge (host, page.emit());

    bridge.sendTick();
    host.next.sampleRate = 44100.0;
    bridge.sendTick();

    ASSERT_EQ (page.types(), "tick tick");
    const auto& tick = page.received[0];
    auto& props = tick.getDynamicObject()->getProperties();
    ASSERT_EQ (props.size(), 5);
    const char* order[] = { "t", "level", "rate", "viz", "wave" };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (props.getName (i).toString(), order[i]);

    EXPECT_EQ ((double) tick["level"], 0.75);
    EXPECT_EQ ((double) tick["rate"], 48000.0);
    EXPECT_EQ ((double) page.received[1]["rate"], 44100.0);
    EXPECT_EQ (juce::JSON::toString (tick["viz"], true), "[3.0, 40.0, 62.0, 0.125, 5.0, 0.25, 2.0, 0.0]");

    const auto* wave = tick["wave"].getArray();
    ASSERT_NE (wave, nullptr);
    ASSERT_EQ (wave->size(), kWaveLength);
    for (int i = 0; i < kWaveLength; ++i)
        EXPECT_NEAR ((double) (*wave)[i], host.next.wave[(size_t) i], 1e-5 * 0.5) << i;
}

// The wave is written with five significant digits, not the writer's full
// precision, and never as something JSON can't hold.
TEST (CompactNumberList, WritesFiveSignificantDigits)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const juce::var list (new CompactNumberList ({ 0.0f, -0.5f, 0.123456789f, -1.0e-7f, 12345.678f, 1.0f, nan, inf }));

    EXPECT_EQ (juce::JSON::toString (list, true), "[0,-0.5,0.12346,-1e-07,12346,1,0,0]");
    EXPECT_EQ (juce::JSON::toString (juce::var (new CompactNumberList ({}))), "[]");
}

TEST (PageBridge, TicksThatSayNothingNewThinOutToOneASecondOnceThePageHasSettled)
{
    FakeHost host;
    host.next.sampleRate = 48000.0;
    Page page;
    PageBridge bridge (host, page.emit());
    bridge.handlePageMessage (message (R"({"t":"ready"})"));
    page.received.clear();

    const auto ticksOver = [&] (int calls)
    {
        const auto before = page.received.size();
        for (int i = 0; i < calls; ++i)
            bridge.timerCallback();
        return (int) (page.received.size() - before);
    };

    // Silence: every tick until the page's spectrum has settled, then a
    // heartbeat a second. A load that moves within the shown percent is no news.
    for (int i = 0; i < kVizSize; ++i)
        host.next.viz[(size_t) i] = 0.0f;
    host.next.audioLoad = 0.010f;
    EXPECT_EQ (ticksOver (1), 1);
    host.next.audioLoad = 0.012f;
    EXPECT_EQ (ticksOver (PageBridge::kSettleTicks - 1), PageBridge::kSettleTicks - 1);
    EXPECT_EQ (ticksOver (3 * PageBridge::kHeartbeatTicks), 3);

    // Anything the page shows brings every tick back at once.
    struct Change { const char* what; std::function<void()> apply; };
    const Change changes[] = {
        { "a sample of the wave", [&] { host.next.wave[2047] = 0.001f; } },
        { "the peak", [&] { host.next.peak = 0.5f; } },
        { "a display value", [&] { host.next.viz[0] = 1.0f; } },
        { "the load by a percent", [&] { host.next.audioLoad += 0.01f; } },
        { "the rate", [&] { host.next.sampleRate = 96000.0; } },
    };
    for (const auto& c : changes)
    {
        SCOPED_TRACE (c.what);
        ticksOver (PageBridge::kSettleTicks + 1);
        c.apply();
        EXPECT_EQ (ticksOver (PageBridge::kSettleTicks), PageBridge::kSettleTicks);
    }

    // A state owed to the page goes out with its tick, quiet or not.
    ++host.counter;
    EXPECT_EQ (ticksOver (1), 2);
    EXPECT_EQ (page.types().fromLastOccurrenceOf (" ", false, false), "tick");
}
