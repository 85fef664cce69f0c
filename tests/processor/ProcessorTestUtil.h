#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "PluginProcessor.h"

namespace vt
{
// Plain values, as the host sets them through the parameter objects.
inline void setParam (VellumetProcessor& p, int index, float value)
{
    auto* param = p.params[(size_t) index];
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

inline float hostValue (VellumetProcessor& p, int index)
{
    return p.apvts.getRawParameterValue (vellumet::kParams[index].id)->load();
}

inline std::unique_ptr<VellumetProcessor> makeProcessor (double rate = 48000.0, int block = 512, bool offline = true)
{
    auto p = std::make_unique<VellumetProcessor>();
    p->setNonRealtime (offline);
    p->prepareToPlay (rate, block);
    return p;
}

// Offline, with the room silent from the first sample, so that the output is
// the engine's alone: the room's FFT leaves traces near -170 dB everywhere.
inline std::unique_ptr<VellumetProcessor> makeDryProcessor (double rate = 48000.0, int block = 512)
{
    auto p = std::make_unique<VellumetProcessor>();
    setParam (*p, vellumet::pWet, 0.0f);
    p->setNonRealtime (true);
    p->prepareToPlay (rate, block);
    return p;
}

// One block in, the buffer back.
inline juce::AudioBuffer<float> runBlock (VellumetProcessor& p, int n, juce::MidiBuffer midi = {}, int channels = 2)
{
    juce::AudioBuffer<float> buffer (channels, n);
    buffer.clear();
    p.processBlock (buffer, midi);
    return buffer;
}

inline std::vector<float> waveform (const VellumetProcessor& p)
{
    std::vector<float> out (vellumet::kWaveLength);
    vellumet::copyWaveform (p.waveRing, p.waveWritePos, out.data());
    return out;
}

inline juce::MidiMessage noteOn (int note, int velocity) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity); }
inline juce::MidiMessage cc (int number, int value) { return juce::MidiMessage::controllerEvent (1, number, value); }
inline juce::MidiMessage bend (int value14) { return juce::MidiMessage::pitchWheel (1, value14); }

// The engine the processor should be driving: prepared the same way and
// given the host's values, as floats, exactly as the audio block copies them.
inline void mirrorInto (vellumet::Engine& e, VellumetProcessor& p, double rate, int block)
{
    e.init (rate, block);
    for (int i = 0; i < vellumet::kParamCount; ++i)
        e.setParam (i, (double) hostValue (p, i));
}
} // namespace vt
