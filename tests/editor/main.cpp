#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

// The editor tests run as the LV2 build step would: no display, and the
// framework's message machinery on the test's own thread without a loop.
int main (int argc, char** argv)
{
    unsetenv ("DISPLAY");
    const juce::ScopedJuceInitialiser_GUI framework;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
