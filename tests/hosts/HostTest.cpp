// Loads the built plug-in from disk through the framework's hosting classes,
// as a DAW would, and checks what a DAW relies on.

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <cmath>

#include "Kit.h"
#include "VellumetParams.h"

using namespace vellumet;

namespace paths
{
// Set by main from the command-line options before any test runs. For VST3, load scans vst3 as a
// bundle. For LV2, it scans lv2Dir and then looks up lv2Uri.
juce::String vst3, lv2Dir, lv2Uri;
}

namespace
{
// These are the host-facing names in kParams order, so entry i names row i. kitParameters matches
// host parameters against these exact strings, so a name that differs leaves that slot null.
const char* const kNames[kParamCount] = {
    "Second kind of hit", "Velocity curve", "Tuning", "Pitch bend range", "Ring time",
    "A new hit stops the last", "Hit to hit variation", "Strike level", "Pan",
    "Low drum place", "Frame drum place", "Middle drum place", "Barrel drum place",
    "Tiny drum place", "Very small drum place", "Finger cymbals place",
    "Low drum tuning", "Frame drum tuning", "Middle drum tuning", "Barrel drum tuning",
    "Tiny drum tuning", "Very small drum tuning", "Finger cymbals tuning",
    "Volume", "Room", "Room size",
};

// Upper bound on any output sample's magnitude in the everything-at-maximum test. AudioBlockTest
// checks the same number as a literal.
constexpr float kCeiling = 0.8912509f;

// Every TEST_P runs once for each value, with a fresh fixture each time.
enum class Format { vst3, lv2 };

std::string formatName (const testing::TestParamInfo<Format>& info)
{
    // Gives the suffix of each instantiated test's name, for example
    // Formats/Host.LoadsWithItsNameAndShape/VST3.
    return info.param == Format::vst3 ? "VST3" : "LV2";
}

class Host : public testing::TestWithParam<Format>
{
protected:
    // Returns null when the format finds no plug-in at the configured path. Otherwise it creates
    // the first description found, at the given rate and block size, and expects empty error text.
    std::unique_ptr<juce::AudioPluginInstance> load (double rate = 48000.0, int block = 512)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        std::unique_ptr<juce::AudioPluginFormat> format;

        if (GetParam() == Format::vst3)
        {
            format = std::make_unique<juce::VST3PluginFormat>();
            format->findAllTypesForFile (found, paths::vst3);
        }
        else
        {
            format = std::make_unique<juce::LV2PluginFormat>();
            // The LV2 bundle folder is scanned first, so that the URI given next can be looked up
            // among what the scan found.
            format->searchPathsForPlugins (juce::FileSearchPath (paths::lv2Dir), true, false);
            format->findAllTypesForFile (found, paths::lv2Uri);
        }

        if (found.isEmpty())
            return {};

        // Kept in the fixture so tests can check the name and instrument flag the format reported,
        // not only what the instance says.
        description = *found[0];
        juce::String error;
        auto instance = format->createInstanceFromDescription (description, rate, block, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        // The format object is moved into formats, so it lives as long as the fixture and not just
        // until load returns.
        formats.push_back (std::move (format));
        return instance;
    }

    // The kit's parameters as the host sees them, in table order.
    std::vector<juce::AudioProcessorParameter*> kitParameters (juce::AudioPluginInstance& p)
    {
        // Slots start null, and a kit parameter the host does not list stays null. If two host
        // parameters carry the same name, the later one in the host's list wins.
        std::vector<juce::AudioProcessorParameter*> result (kParamCount, nullptr);
        for (auto* param : p.getParameters())
            for (int i = 0; i < kParamCount; ++i)
                if (param->getName (100) == kNames[i])
                    result[(size_t) i] = param;
        return result;
    }

    // Maps a plain value onto the host's 0..1 scale using the row's range. For example, with min
    // -12 and max 12, a plain 0 becomes 0.5. The slot is used without a null check, so the
    // parameter must be listed.
    void setPlain (juce::AudioPluginInstance& p, int index, float plain)
    {
        const auto& row = kParams[index];
        kitParameters (p)[(size_t) index]->setValueNotifyingHost ((float) ((plain - row.min) / (row.max - row.min)));
    }

    // Blocks of `n` samples; `events` are (block, sample, message).
    struct Event { int block, sample; juce::MidiMessage message; };

    // Returns channel `channel` of the output.
    std::vector<float> play (juce::AudioPluginInstance& p, int blocks, const std::vector<Event>& events,
                             int n = 512, int channels = 2, int channel = 0)
    {
        // Only one channel is collected, so the result holds blocks × n samples, and sample i
        // belongs to block i / n. Events whose block is not below blocks never play.
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (channels, n);
        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer midi;
            for (const auto& e : events)
                if (e.block == b)
                    midi.addEvent (e.message, e.sample);
            // Cleared before every block, so each collected sample is what the plug-in wrote in
            // that block alone.
            buffer.clear();
            p.processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (channel), buffer.getReadPointer (channel) + n);
        }
        return out;
    }

    // A fresh instance, prepared, with the room out of the way so that the
    // output follows the engine exactly, and past the first block's fade-in.
    std::unique_ptr<juce::AudioPluginInstance> dryInstance (int block = 512, bool instrumentOutputs = false)
    {
        auto p = load (48000.0, block);
        if (p == nullptr)
            return {};
        if (instrumentOutputs)
        {
            // The layout is set before prepareToPlay, so the instance is prepared with all sixteen
            // channels enabled.
            EXPECT_TRUE (p->setBusesLayout (layoutWith (*p, juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
        }
        p->prepareToPlay (48000.0, block);
        pumpMessages();  // a latency change reaches a VST3 host through its message loop
        setPlain (*p, pWet, 0.0f);
        // Six silent blocks, 3072 samples at the default size, run before the caller's first
        // played sample.
        play (*p, 6, {}, block);
        return p;
    }

    // The plug-in's layout with the main output `main` and every instrument's output `own`.
    static juce::AudioProcessor::BusesLayout layoutWith (juce::AudioPluginInstance& p, juce::AudioChannelSet main,
                                                         juce::AudioChannelSet own)
    {
        // Starts from the current layout so the bus count stays the plug-in's own. Only the
        // channel sets are replaced: bus 0 gets main, every other bus gets own.
        auto layout = p.getBusesLayout();
        for (int bus = 0; bus < layout.outputBuses.size(); ++bus)
            layout.getChannelSet (false, bus) = bus == 0 ? main : own;
        return layout;
    }

    // Runs the message loop for 150 ms. Tests call it wherever a change reaches the host through
    // messages: latency, timer pushes and restored state.
    static void pumpMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil (150); }

    juce::PluginDescription description;
    std::vector<std::unique_ptr<juce::AudioPluginFormat>> formats;
};

// Returns the first index whose magnitude exceeds level, or -1 for none. A check of the form
// "greater than" therefore fails on silence as well as on early sound.
int firstAbove (const std::vector<float>& x, float level)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs (x[i]) > level)
            return (int) i;
    return -1;
}
} // namespace

// Zero inputs and two outputs: by default only the stereo main bus is enabled, although the
// plug-in declares eight output buses.
TEST_P (Host, LoadsWithItsNameAndShape)
{
    auto p = load();
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (p->getName(), "Vellumet");
    EXPECT_EQ (description.name, "Vellumet");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (p->getTotalNumInputChannels(), 0);
    EXPECT_EQ (p->getTotalNumOutputChannels(), 2);
    EXPECT_TRUE (p->acceptsMidi());
    EXPECT_FALSE (p->producesMidi());
}

// For every row, the host's default and current value must equal the normalised default, (def −
// min) / (max − min).
TEST_P (Host, TwentySixParametersWithNamesRangesAndDefaults)
{
    auto p = load();
    ASSERT_NE (p, nullptr);
    const auto kit = kitParameters (*p);

    for (int i = 0; i < kParamCount; ++i)
    {
        SCOPED_TRACE (kParams[i].id);
        auto* param = kit[(size_t) i];
        ASSERT_NE (param, nullptr);
        const auto& row = kParams[i];
        EXPECT_TRUE (param->isAutomatable());
        EXPECT_NEAR (param->getDefaultValue(), (row.def - row.min) / (row.max - row.min), 1e-6);
        EXPECT_NEAR (param->getValue(), param->getDefaultValue(), 1e-6);

        // The host-side parameter ID is what a DAW stores in a session, so it must exist for every
        // kit parameter.
        auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (param);
        ASSERT_NE (withId, nullptr);

        if (GetParam() == Format::vst3)
        {
            // The wrapper's numeric ID for the string ID, as the DAW stores it.
            EXPECT_EQ (withId->getParameterID(), juce::String ((juce::uint32) juce::String (row.id).hashCode() & 0x7fffffffu));
            // Text at normalised 0 and 1 must read back as the row's min and max, so the host's
            // display covers the table's range.
            EXPECT_NEAR (param->getText (0.0f, 100).getFloatValue(), row.min, 1e-6);
            EXPECT_NEAR (param->getText (1.0f, 100).getFloatValue(), row.max, 1e-6);
        }
        else
        {
            // Only the end of the LV2 ID is checked; whatever precedes the string ID is left to
            // the wrapper.
            EXPECT_TRUE (withId->getParameterID().endsWith (row.id)) << withId->getParameterID();
        }
    }

    // Anything else the host lists is the wrapper's own: a bypass switch and,
    // in VST3, the non-automatable stand-ins for MIDI controllers.
    int kitCount = 0, others = 0;
    for (auto* param : p->getParameters())
    {
        if (std::find (kit.begin(), kit.end(), param) != kit.end())
            ++kitCount;
        else if (param->isAutomatable())
            ++others;
    }
    EXPECT_EQ (kitCount, kParamCount);
    // At most one automatable parameter beyond the kit is allowed. Non-automatable extras are not
    // counted at all.
    EXPECT_LE (others, 1);
}

// The expected latency tracks the rate: 72 samples at 48000 doubles to 144 at 96000. Each rate
// gets a fresh instance, a message pump so a VST3 host hears the change, and one played block
// before the check.
TEST_P (Host, ReportsTheLimitersLookAheadAsLatency)
{
    struct Case { double rate; int latency; };
    for (const auto& c : { Case { 44100, 66 }, Case { 48000, 72 }, Case { 96000, 144 } })
    {
        SCOPED_TRACE (c.rate);
        auto p = load (c.rate, 256);
        ASSERT_NE (p, nullptr);
        p->prepareToPlay (c.rate, 256);
        pumpMessages();
        play (*p, 1, {}, 256);
        EXPECT_EQ (p->getLatencySamples(), c.latency);
        p->releaseResources();
    }
}

TEST_P (Host, OneProgramWithItsName)
{
    auto p = load();
    ASSERT_NE (p, nullptr);

    if (GetParam() == Format::lv2)
    {
        ASSERT_EQ (p->getNumPrograms(), 1);
        EXPECT_EQ (p->getProgramName (0), "Hand drums and finger cymbals");
        return;
    }

    // The framework's VST3 host lists programs only behind a program-change
    // parameter, which a single program does not have; a DAW reads the
    // program list, so read it as a DAW does.
    struct FindComponent : juce::ExtensionsVisitor
    {
        Steinberg::Vst::IComponent* component = nullptr;
        // Only a VST3 instance calls this visitor method, so component stays null for any other
        // wrapper and the ASSERT below stops the test.
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
    } find;
    p->getExtensions (find);
    auto* component = find.component;
    ASSERT_NE (component, nullptr);
    Steinberg::Vst::IUnitInfo* units = nullptr;
    // queryInterface hands back a reference, which units->release() returns at the end.
    ASSERT_EQ (component->queryInterface (Steinberg::Vst::IUnitInfo_iid, (void**) &units), Steinberg::kResultOk);
    ASSERT_EQ (units->getProgramListCount(), 1);
    Steinberg::Vst::ProgramListInfo list {};
    ASSERT_EQ (units->getProgramListInfo (0, list), Steinberg::kResultOk);
    EXPECT_EQ (list.programCount, 1);
    Steinberg::Vst::String128 name {};
    ASSERT_EQ (units->getProgramName (list.id, 0, name), Steinberg::kResultOk);
    // A String128 holds UTF-16 code units, so it is read through CharPointer_UTF16.
    EXPECT_EQ (juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) name)),
               "Hand drums and finger cymbals");
    units->release();
}

TEST_P (Host, StereoAcceptedSurroundRefused)
{
    auto p = load();
    ASSERT_NE (p, nullptr);

    // With every instrument bus disabled, only the main bus's channel set decides whether the
    // layout is supported.
    auto layoutOf = [&p] (juce::AudioChannelSet set) { return layoutWith (*p, set, juce::AudioChannelSet::disabled()); };

    EXPECT_TRUE (p->checkBusesLayoutSupported (layoutOf (juce::AudioChannelSet::stereo())));
    EXPECT_FALSE (p->checkBusesLayoutSupported (layoutOf (juce::AudioChannelSet::create5point1())));

    // An LV2 plug-in's ports are fixed: only VST3 can ask for a mono output.
    if (GetParam() == Format::vst3)
    {
        EXPECT_TRUE (p->setBusesLayout (layoutOf (juce::AudioChannelSet::mono())));
        EXPECT_EQ (p->getTotalNumOutputChannels(), 1);
        p->prepareToPlay (48000.0, 512);
        setPlain (*p, pWet, 0.0f);
        // The note is sent at block 6, sample 10, which is sample 3082 of the mono output.
        const auto out = play (*p, 8, { { 6, 10, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 120) } }, 512, 1);
        // The result must lie beyond the 3072 samples of the six silent blocks. Sound before the
        // note fails, and so does no sound at all, because -1 is not greater.
        EXPECT_GT (firstAbove (out, 1e-4f), 6 * 512);
    }
}

TEST_P (Host, NoteOnAtSample100IsHeardFrom100PlusTheLatency)
{
    auto p = dryInstance();
    ASSERT_NE (p, nullptr);
    const int latency = p->getLatencySamples();
    // The dry instance runs at 48000, where 72 samples of latency are expected.
    ASSERT_EQ (latency, 72);

    const auto out = play (*p, 2, { { 0, 100, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 110) } });
    // Every sample before 172 (100 + 72) must be exactly zero, and sample 172 must not be.
    for (int i = 0; i < 100 + latency; ++i)
        ASSERT_EQ (out[(size_t) i], 0.0f) << i;
    EXPECT_NE (out[(size_t) (100 + latency)], 0.0f);
}

TEST_P (Host, NothingAboveTheCeilingWithEverythingAtMaximum)
{
    auto p = load (44100.0, 1024);
    ASSERT_NE (p, nullptr);
    p->prepareToPlay (44100.0, 1024);
    for (auto* param : kitParameters (*p))
        param->setValueNotifyingHost (1.0f);

    std::vector<Event> events;
    // Twelve notes per block, 80 samples apart, from 0 to 880. The numbers run from 36 to 76; for
    // example, block 0 with k = 1 gives 36 + 7 = 43.
    for (int b = 0; b < 30; ++b)
        for (int k = 0; k < 12; ++k)
            events.push_back ({ b, k * 80, juce::MidiMessage::noteOn (1, 36 + (b * 5 + k * 7) % 41, (juce::uint8) 127) });
    // With every place at its maximum the kit stands hard right: both sides count.
    float peak = 0;
    for (int channel : { 0, 1 })
    {
        // Both passes play the same instance, so the right channel is measured over a second run
        // of 30 blocks. That run starts from whatever the first left behind.
        const auto out = play (*p, 30, events, 1024, 2, channel);
        for (float v : out)
            peak = std::max (peak, std::abs (v));
    }
    EXPECT_LE (peak, kCeiling);
    EXPECT_GT (peak, 0.5f);
}

TEST_P (Host, WheelBendAndAllOffReachTheEngine)
{
    // Two instances given the same MIDI sound the same; one control more
    // must change the sound.
    const std::vector<Event> hit = { { 0, 0, juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100) } };

    auto reference = dryInstance();
    ASSERT_NE (reference, nullptr);
    // Six blocks of one hit on an instance with nothing else sent, kept as the output every
    // control is compared against.
    const auto plain = play (*reference, 6, hit);

    struct Case { const char* name; juce::MidiMessage control; bool silences; };
    const Case cases[] = {
        { "modulation wheel", juce::MidiMessage::controllerEvent (1, 1, 127), false },
        { "pitch bend", juce::MidiMessage::pitchWheel (1, 16383), false },
        { "all sound off", juce::MidiMessage::controllerEvent (1, 120, 0), true },
        { "all notes off", juce::MidiMessage::controllerEvent (1, 123, 0), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto same = dryInstance();
        ASSERT_NE (same, nullptr);
        // Two fresh instances must give identical output. That way, a difference in the controlled
        // instance comes from the control alone.
        EXPECT_EQ (play (*same, 6, hit), plain);

        auto p = dryInstance();
        ASSERT_NE (p, nullptr);
        // Controls that shape a hit come first; the all-offs come after it has started.
        // At the same sample, events act in buffer order.
        std::vector<Event> events;
        // The all-offs go at block 2, sample 0 (output sample 1024), after the hit has sounded.
        // Wheel and bend are placed at sample 0 ahead of the hit.
        if (c.silences)
            events = { hit[0], { 2, 0, c.control } };
        else
            events = { { 0, 0, c.control }, hit[0] };
        const auto out = play (*p, 6, events);
        EXPECT_NE (out, plain);

        if (c.silences)
        {
            // Silent once the latency and the limiter's look-ahead have passed.
            for (size_t i = 3 * 512; i < out.size(); ++i)
                ASSERT_EQ (out[i], 0.0f) << i;
        }
    }
}

TEST_P (Host, TheWheelReachesTheHostParameterThroughTheTimer)
{
    auto p = dryInstance();
    ASSERT_NE (p, nullptr);
    auto* mute = kitParameters (*p)[pMute];
    // The mute parameter starts at its normalised 0 before the wheel moves.
    ASSERT_EQ (mute->getValue(), 0.0f);

    // CC 1 at 127 in an audio block; the host value can only change later, through the plug-in's
    // timer.
    play (*p, 1, { { 0, 3, juce::MidiMessage::controllerEvent (1, 1, 127) } });
    // Up to 40 rounds of a 150 ms pump plus one block each, ending as soon as the host reads 1.
    for (int i = 0; i < 40 && mute->getValue() != 1.0f; ++i)  // a loaded machine may run the timer late
    {
        pumpMessages();
        play (*p, 1, {});
    }
    EXPECT_EQ (mute->getValue(), 1.0f);
}

TEST_P (Host, StateSavedInOneInstanceRestoresInAnother)
{
    auto a = load();
    ASSERT_NE (a, nullptr);
    a->prepareToPlay (48000.0, 512);
    const auto kitA = kitParameters (*a);
    for (int i = 0; i < kParamCount; ++i)
        kitA[(size_t) i]->setValueNotifyingHost (0.05f + 0.035f * (float) i);
    play (*a, 1, {});

    juce::MemoryBlock state;
    a->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto b = load();
    ASSERT_NE (b, nullptr);
    b->prepareToPlay (48000.0, 512);
    // The state is restored into an instance that was prepared but has never had its parameters
    // set.
    b->setStateInformation (state.getData(), (int) state.getSize());
    play (*b, 1, {});  // an LV2 host sees restored values after the next block
    pumpMessages();

    const auto kitB = kitParameters (*b);
    for (int i = 0; i < kParamCount; ++i)
        EXPECT_NEAR (kitB[(size_t) i]->getValue(), kitA[(size_t) i]->getValue(), 1e-6) << kParams[i].id;
}

TEST_P (Host, EightOutputBusesTheInstrumentsOffUntilAsked)
{
    auto p = load();
    ASSERT_NE (p, nullptr);
    const char* const names[] = { "Output", "Low drum", "Frame drum", "Middle drum", "Barrel drum",
                                  "Tiny drum", "Very small drum", "Finger cymbals" };
    // Eight output buses: the main output and seven instrument outputs, in the order of names.
    ASSERT_EQ (p->getBusCount (false), 8);
    for (int bus = 0; bus < 8; ++bus)
    {
        SCOPED_TRACE (names[bus]);
        // The LV2 host names a bus after its port group (the plug-in's bus).
        EXPECT_EQ (p->getBus (false, bus)->getName(), names[bus]);
        EXPECT_EQ (p->getBus (false, bus)->isEnabled(), bus == 0);
    }
    EXPECT_EQ (p->getTotalNumOutputChannels(), 2);

    const auto stereo = juce::AudioChannelSet::stereo();
    EXPECT_TRUE (p->checkBusesLayoutSupported (layoutWith (*p, stereo, stereo)));
    EXPECT_FALSE (p->checkBusesLayoutSupported (layoutWith (*p, stereo, juce::AudioChannelSet::create5point1())));
    ASSERT_TRUE (p->setBusesLayout (layoutWith (*p, stereo, stereo)));
    // Eight stereo buses give 16 channels.
    EXPECT_EQ (p->getTotalNumOutputChannels(), 16);
}

TEST_P (Host, ANoteOnAnInstrumentSoundsOnItsOwnOutputOnly)
{
    // Every output enabled: sixteen channels, each instrument's own output
    // the pair at 2 + 2 d.
    for (int d : { 0, 3, 6 })
    {
        SCOPED_TRACE (d);
        auto q = dryInstance (512, true);
        ASSERT_NE (q, nullptr);
        std::vector<float> peaks (16, 0.0f);
        juce::AudioBuffer<float> buffer (16, 512);
        for (int b = 0; b < 6; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, kDrumLo[d], (juce::uint8) 110), 100);
            buffer.clear();
            q->processBlock (buffer, midi);
            for (int ch = 0; ch < 16; ++ch)
                peaks[(size_t) ch] = std::max (peaks[(size_t) ch], buffer.getMagnitude (ch, 0, 512));
        }
        for (int own = 0; own < kDrumCount; ++own)
        {
            for (int side : { 0, 1 })
            {
                const float peak = peaks[(size_t) (2 + 2 * own + side)];
                if (own == d)
                    EXPECT_GT (peak, 1e-3f) << own;
                else
                    EXPECT_EQ (peak, 0.0f) << own;
            }
        }
        // The LV2 wrapper cannot tell which ports a host listens to: there
        // the main output keeps the whole kit.
        if (GetParam() == Format::vst3)
        {
            // In VST3, with every instrument on its own output, the main pair stays below 1e-6.
            EXPECT_LT (std::max (peaks[0], peaks[1]), 1e-6f);
        }
        else
        {
            EXPECT_GT (std::max (peaks[0], peaks[1]), 1e-3f);
        }
    }
}

// Runs every TEST_P of Host twice, for VST3 and for LV2.
INSTANTIATE_TEST_SUITE_P (Formats, Host, testing::Values (Format::vst3, Format::lv2), formatName);
