/*
 * Builds the host's parameter layout from the shared parameter table.
 */
#include "HostParameters.h"

namespace vellumet
{
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (int i = 0; i < kParamCount; ++i)
    {
        const auto& row = kParams[i];
        // Each row's min, max and default are cast to float. The range has no step or skew, so it
        // stays linear.
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { row.id, kParameterVersion },
            row.hostName,
            juce::NormalisableRange<float> ((float) row.min, (float) row.max),
            (float) row.def));
    }

    return layout;
}
} // namespace vellumet
