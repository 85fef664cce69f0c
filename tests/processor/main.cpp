#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The processor's parameters and timers need the framework's message
// machinery; the tests' own thread is the message thread. No loop runs, so
// timers fire only when a test calls them.
int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
