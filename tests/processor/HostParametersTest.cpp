/*
 * Checks the host-facing side of VellumetProcessor: one float parameter per kParams row with its
 * id, name, range and default; the state counter bumping on each change; fixed answers for name,
 * programs, tail and MIDI; and the bus layout, with a stereo or mono main output and disabled
 * instrument outputs.
 */
#include "ProcessorTestUtil.h"
#include "processor/HostParameters.h"

using namespace vellumet;

TEST (HostParameters, OnePerTableRowInOrderWithItsNameRangeAndDefault)
{
    VellumetProcessor p;
    const auto& all = p.getParameters();
    ASSERT_EQ (all.size(), kParamCount);
    // The parameters form one flat list with no groups.
    EXPECT_TRUE (p.getParameterTree().getSubgroups (false).isEmpty());

    for (int i = 0; i < kParamCount; ++i)
    {
        SCOPED_TRACE (kParams[i].id);
        // A null from dynamic_cast means the row is not a float parameter, and the ASSERT ends the
        // check there.
        auto* f = dynamic_cast<juce::AudioParameterFloat*> (all[i]);
        ASSERT_NE (f, nullptr);
        EXPECT_EQ (f->getParameterID(), kParams[i].id);
        EXPECT_EQ (f->getVersionHint(), 1);
        EXPECT_EQ (f->getName (100), kParams[i].hostName);
        EXPECT_EQ (f->range.start, (float) kParams[i].min);
        EXPECT_EQ (f->range.end, (float) kParams[i].max);
        // An interval of 0 and a skew of 1 make the range continuous and linear.
        EXPECT_EQ (f->range.interval, 0.0f);
        EXPECT_EQ (f->range.skew, 1.0f);
        // The default is held normalised to 0..1; mapping it back should give the table's default,
        // with EXPECT_FLOAT_EQ allowing rounding in the round trip.
        EXPECT_FLOAT_EQ (f->convertFrom0to1 (static_cast<juce::AudioProcessorParameter*> (f)->getDefaultValue()), (float) kParams[i].def);
        EXPECT_EQ (f->get(), (float) kParams[i].def);
        EXPECT_TRUE (f->isAutomatable());
        EXPECT_FALSE (f->isMetaParameter());
        EXPECT_EQ (f->getLabel(), "");
        // p.params holds the same pointers, in table order.
        EXPECT_EQ (p.params[(size_t) i], f);
    }

    EXPECT_EQ (juce::String (kParams[pMute].hostName), "Second kind of hit");
    EXPECT_EQ (juce::String (kParams[pSize].hostName), "Room size");
}

TEST (HostParameters, AnyChangeFromAnySourceBumpsTheStateCounter)
{
    VellumetProcessor p;
    const auto before = p.stateCounter.load();
    // The counter starts at 1 before any change.
    EXPECT_EQ (before, 1);

    vt::setParam (p, pWet, 0.5f);
    vt::setParam (p, pDtune0 + 6, 3.0f);
    // Each setParam bumps the counter once, so two changes give before + 2.
    EXPECT_EQ (p.stateCounter.load(), before + 2);
}

TEST (FixedAnswers, NameProgramsTailAndMidi)
{
    VellumetProcessor p;
    EXPECT_EQ (p.getName(), "Vellumet");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_EQ (p.getTailLengthSeconds(), 10.0);
    EXPECT_EQ (p.getNumPrograms(), 1);

    // Any index, even 7, which is past the single program, returns the same name.
    for (int index : { 0, 7 })
        EXPECT_EQ (p.getProgramName (index), "Hand drums and finger cymbals");

    // Program changes and renames are ignored: the current program stays 0 and the name is
    // unchanged.
    p.setCurrentProgram (3);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    p.changeProgramName (0, "other");
    EXPECT_EQ (p.getProgramName (0), "Hand drums and finger cymbals");
}

TEST (FixedAnswers, MainOutputStereoOrMonoSevenInstrumentOutputsAndNoInput)
{
    VellumetProcessor p;
    EXPECT_EQ (p.getBusCount (true), 0);
    // There is one output bus for the main mix and one more per drum.
    ASSERT_EQ (p.getBusCount (false), 1 + kDrumCount);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getMainBusNumOutputChannels(), 2);
    for (int d = 0; d < kDrumCount; ++d)
    {
        const auto* bus = p.getBus (false, 1 + d);
        EXPECT_EQ (bus->getName(), kDrums[d].name);
        // The instrument outputs start disabled, so only the main output's two channels count.
        EXPECT_FALSE (bus->isEnabled());
        EXPECT_EQ (bus->getDefaultLayout(), juce::AudioChannelSet::stereo());
    }
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);

    struct Case { juce::AudioChannelSet set; bool accepted; };
    const Case cases[] = {
        { juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::mono(), true },
        { juce::AudioChannelSet::create5point1(), false },
        { juce::AudioChannelSet::quadraphonic(), false },
        { juce::AudioChannelSet::disabled(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.set.getDescription());
        auto layout = p.getBusesLayout();
        // Only the main output's set changes; the cases expect stereo and mono to be accepted and
        // 5.1, quadraphonic and disabled to be refused.
        layout.getChannelSet (false, 0) = c.set;
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted);
    }
}
