#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "VellumetParams.h"

namespace vellumet
{
// Saved sessions and automation lanes are keyed by these IDs and this version hint.
constexpr int kParameterVersion = 1;

// One continuous, linear float parameter per table row, in table order, no
// groups, named as the row's host name.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
} // namespace vellumet
