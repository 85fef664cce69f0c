/*
 * Implements BridgeHost over the real processor. The constructor caches each parameter's raw
 * atomic value by id, in host-list order, so parameterValue reads by index without a lookup;
 * setting goes through processor.params instead. readTick gathers one tick from the processor's
 * exchange members: the peak, the sample rate, the viz slots, the load and the waveform ring.
 */
#include "ProcessorLink.h"

#include "PluginProcessor.h"

namespace vellumet
{
ProcessorLink::ProcessorLink (VellumetProcessor& p) : processor (p)
{
    for (int i = 0; i < kParamCount; ++i)
        liveValues[(size_t) i] = p.apvts.getRawParameterValue (kParams[i].id);
}

int ProcessorLink::stateCounter() const
{
    return processor.stateCounter.load();
}

namespace
{
float valueOrZero (const std::atomic<float>* v)
{
    // An id the state tree lacks leaves a null pointer, which reads as 0.
    return v != nullptr ? v->load() : 0.0f;
}
} // namespace

float ProcessorLink::parameterValue (int index) const
{
    // index must lie in [0, kParamCount); it is not checked here.
    return valueOrZero (liveValues[(size_t) index]);
}

void ProcessorLink::setParameter (int index, float value)
{
    // The range limits the value; no gesture: the page sends single values.
    if (auto* param = processor.params[(size_t) index])
        param->setValueNotifyingHost (param->convertTo0to1 (value));
}

void ProcessorLink::pushPageEvent (const PageEvent& event)
{
    processor.pushPageEvent (event);
}

void ProcessorLink::copyToClipboard (const juce::String& text)
{
    juce::SystemClipboard::copyTextToClipboard (text);
}

void ProcessorLink::readTick (TickReading& r)
{
    r.peak = takePeak (processor.outputPeak);
    r.sampleRate = processor.getSampleRate();
    for (int i = 0; i < kVizSize; ++i)
        r.viz[(size_t) i] = processor.viz[(size_t) i].load (std::memory_order_relaxed);
    // The load is read with acquire ordering, the viz slots above with relaxed ordering.
    r.audioLoad = processor.audioLoad.load (std::memory_order_acquire);
    copyWaveform (processor.waveRing, processor.waveWritePos, r.wave.data());
}
} // namespace vellumet
