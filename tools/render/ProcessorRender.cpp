/*
 * Drives the whole plug-in processor offline over a RenderJob, as a host would, and collects its
 * main output, optional per-instrument stems and its saved state. Setup runs in this order: output
 * buses, then rate and block size, then restored state, then parameters, then prepareToPlay.
 * Rendering then goes block by block, with the job's messages at their offsets and the processor's
 * timer called at fixed sample intervals. The reported latency is rendered past the job's end and
 * trimmed from the front unless keepLatency is set.
 */
#include "ProcessorRender.h"

#include "PluginProcessor.h"

#include <algorithm>
#include <memory>

namespace vellumet
{
ProcessorResult renderThroughProcessor (const ProcessorJob& job)
{
    ProcessorResult result;
    // The framework is declared before p, so p is destroyed while the framework is still up.
    const juce::ScopedJuceInitialiser_GUI framework;
    auto p = std::make_unique<VellumetProcessor>();
    p->setNonRealtime (true);

    const auto channelSet = job.mono ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    auto layout = p->getBusesLayout();
    layout.getChannelSet (false, 0) = channelSet;
    // Bus 0 carries the main mix; each further output bus is stereo for stems or disabled.
    for (int bus = 1; bus < layout.outputBuses.size(); ++bus)
        layout.getChannelSet (false, bus) = job.stems ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled();
    if (! p->setBusesLayout (layout))
    {
        result.error = "the processor refused the output layout";
        return result;
    }
    result.channels = channelSet.size();
    const int stems = job.stems ? layout.outputBuses.size() - 1 : 0;
    result.stems.resize ((size_t) stems);

    const int rate = job.base.rate;
    const int block = job.base.block;
    p->setRateAndBufferSizeDetails (rate, block);

    // The state is restored before the parameters, so --set values win over the state's values.
    if (! job.stateIn.empty())
        p->setStateInformation (job.stateIn.data(), int (job.stateIn.size()));
    for (const auto& [index, value] : job.base.params)
    {
        auto* param = p->params[size_t (index)];
        param->setValueNotifyingHost (param->convertTo0to1 (float (value)));
    }
    p->prepareToPlay (rate, block);

    // Rendering latency extra samples and dropping the first latency of them keeps the output
    // aligned with the MIDI and exactly length frames long: length 48000 with latency 64 processes
    // 48064 samples and keeps the last 48000.
    const int latency = job.keepLatency ? 0 : p->getLatencySamples();
    const std::int64_t total = job.base.length + latency;
    result.audio.reserve (size_t (job.base.length) * size_t (result.channels));
    for (auto& stem : result.stems)
        stem.reserve (size_t (job.base.length) * 2);

    // The message thread's 33 ms timer, kept in step with the audio so that
    // the wheel's hand-over to the host lands at the same place every time.
    const std::int64_t timerPeriod = std::max<std::int64_t> (1, std::int64_t (rate) * VellumetProcessor::kTimerMs / 1000);
    std::int64_t nextTimer = timerPeriod;

    const int bufferChannels = p->getTotalNumOutputChannels();
    juce::AudioBuffer<float> buffer (bufferChannels, block);
    juce::MidiBuffer midi;
    size_t next = 0;
    for (std::int64_t start = 0; start < total; start += block)
    {
        const int n = int (std::min<std::int64_t> (block, total - start));
        midi.clear();
        while (next < job.base.messages.size() && job.base.messages[next].sample < start + n)
        {
            const auto& m = job.base.messages[next++];
            // A message timed before start is placed at offset 0 of this block.
            midi.addEvent (m.bytes, m.size, int (std::max<std::int64_t> (0, m.sample - start)));
        }
        // The final block may be shorter; avoidReallocating keeps the block-sized storage and only
        // changes the sample count.
        buffer.setSize (bufferChannels, n, false, false, true);
        p->processBlock (buffer, midi);

        for (int i = 0; i < n; ++i)
        {
            if (start + i < latency)
                continue;
            for (int ch = 0; ch < result.channels; ++ch)
                result.audio.push_back (buffer.getSample (ch, i));
            for (int s = 0; s < stems; ++s)
            {
                // Index of the first channel of stem bus s + 1 in the shared buffer; its second
                // channel follows it.
                const int first = p->getChannelIndexInProcessBlockBuffer (false, s + 1, 0);
                result.stems[(size_t) s].push_back (buffer.getSample (first, i));
                result.stems[(size_t) s].push_back (buffer.getSample (first + 1, i));
            }
        }
        // Fires every timer tick that has passed by the end of this block, so one long block may
        // run several ticks and a short one none.
        while (start + n >= nextTimer)
        {
            p->timerCallback();
            nextTimer += timerPeriod;
        }
    }

    // The state is captured after rendering, so it reflects any changes made during playback.
    juce::MemoryBlock state;
    p->getStateInformation (state);
    result.stateOut.assign (static_cast<const char*> (state.getData()), static_cast<const char*> (state.getData()) + state.getSize());
    return result;
}
} // namespace vellumet
