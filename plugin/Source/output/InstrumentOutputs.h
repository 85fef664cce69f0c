#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "VellumetEngine.h"

#include <vector>

namespace vellumet
{
// The seven optional stereo outputs after the main one, one per instrument,
// named as the instruments are. An enabled output carries its instrument
// dry (after its place and level gains) and takes it out of the main mix;
// everything else stays in the main mix and its output stage. With all
// seven disabled the plug-in is what it was with one output.
class InstrumentOutputs
{
public:
    // The main output mono or stereo; each instrument's stereo or disabled.
    static bool supports (const juce::AudioProcessor::BusesLayout&);

    // Audio stopped. The outputs are delayed by the main output's look-ahead,
    // so that after a host's delay compensation every output lines up.
    void prepare (int lookahead);

    // Audio thread: where each instrument plays in this block's buffer, from
    // the processor's layout. False when no instrument has an output of its
    // own (the plain block then runs, as with one output).
    bool route (const juce::AudioProcessor&, juce::AudioBuffer<float>&, DrumOutputs&) noexcept;

    // Audio thread, after the engine has rendered the block: the delay.
    void delay (const DrumOutputs&, int n) noexcept;

private:
    struct Line
    {
        std::vector<float> ring;
        int pos = 0;
        void run (float* x, int n) noexcept;
    };
    Line lines[kDrumCount][2];
};
} // namespace vellumet
