#include "HostParameters.h"

namespace vellumet
{
const char* const kDisplayNames[kParamCount] = {
    "Second kind of hit",
    "Velocity curve",
    "Tuning",
    "Pitch bend range",
    "Ring time",
    "A new hit stops the last",
    "Hit to hit variation",
    "Strike level",
    "Pan",
    "Low drum place",
    "Frame drum place",
    "Middle drum place",
    "Barrel drum place",
    "Tiny drum place",
    "Very small drum place",
    "Finger cymbals place",
    "Low drum tuning",
    "Frame drum tuning",
    "Middle drum tuning",
    "Barrel drum tuning",
    "Tiny drum tuning",
    "Very small drum tuning",
    "Finger cymbals tuning",
    "Volume",
    "Room",
    "Room size",
};

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (int i = 0; i < kParamCount; ++i)
    {
        const auto& row = kParams[i];
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { row.id, kParameterVersion },
            kDisplayNames[i],
            juce::NormalisableRange<float> ((float) row.min, (float) row.max),
            (float) row.def));
    }

    return layout;
}
} // namespace vellumet
