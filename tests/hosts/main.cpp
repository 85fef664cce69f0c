#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

namespace paths
{
extern juce::String vst3, lv2Dir, lv2Uri;
}

// Usage: vellumet_host_tests --vst3-binary=FILE --lv2-bundle=FOLDER --lv2-uri=URI [gtest options]
// Both paths are where the build puts the plug-in's binaries.
int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    ::testing::InitGoogleTest (&argc, argv);

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const auto value = arg.fromFirstOccurrenceOf ("=", false, false);

        // The binary sits in Vellumet.vst3/Contents/<arch>-linux; hosts load the bundle.
        if (arg.startsWith ("--vst3-binary="))
            paths::vst3 = juce::File (value).getParentDirectory().getParentDirectory().getParentDirectory().getFullPathName();
        if (arg.startsWith ("--lv2-bundle="))
            paths::lv2Dir = juce::File (value).getParentDirectory().getFullPathName();
        if (arg.startsWith ("--lv2-uri="))
            paths::lv2Uri = value;
    }

    return RUN_ALL_TESTS();
}
