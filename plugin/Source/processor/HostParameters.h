#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "VellumetParams.h"

namespace vellumet
{
// The names a host shows for the kit's parameters, in table order.
extern const char* const kDisplayNames[kParamCount];

// Saved sessions and automation lanes are keyed by these IDs and this version hint.
constexpr int kParameterVersion = 1;

// One continuous, linear float parameter per table row, in table order, no groups.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
} // namespace vellumet
