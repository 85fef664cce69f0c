#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vellumet
{
// The saved state: the parameter tree as one line of XML in the framework's
// binary wrapper (magic "VC2!", text length, text, a zero byte).
void writeState (juce::AudioProcessorValueTreeState& apvts, juce::MemoryBlock& dest);

// Tolerant: anything that is not such a block with the tree's root tag (in any
// letter case) is ignored and every parameter keeps its value. Parameters the
// block does not name keep theirs too; unknown elements and attributes are
// kept and written again by the next save. Returns whether the data was taken.
bool readState (juce::AudioProcessorValueTreeState& apvts, const void* data, int size);
} // namespace vellumet
