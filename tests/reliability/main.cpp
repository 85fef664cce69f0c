#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The tests' own thread is the message thread; no loop runs, so timers fire
// only when a test calls them.
int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
