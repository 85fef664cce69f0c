#include "PluginProcessor.h"
#include "PluginEditor.h"

#include "processor/HostParameters.h"
#include "processor/MidiActions.h"
#include "state/SavedState.h"

using namespace vellumet;

VellumetProcessor::VellumetProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "VELLUMET", createParameterLayout())
{
    for (int i = 0; i < kParamCount; ++i)
    {
        rawValues[(size_t) i] = apvts.getRawParameterValue (kParams[i].id);
        params[(size_t) i] = apvts.getParameter (kParams[i].id);
        apvts.addParameterListener (kParams[i].id, this);
    }

    startTimer (kTimerMs);
}

VellumetProcessor::~VellumetProcessor()
{
    stopTimer();

    for (const auto& row : kParams)
        apvts.removeParameterListener (row.id, this);
}

bool VellumetProcessor::hasEditor() const
{
    return true;
}

juce::AudioProcessorEditor* VellumetProcessor::createEditor()
{
    return new VellumetEditor (*this);
}

bool VellumetProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

void VellumetProcessor::prepareToPlay (double newRate, int maxBlock)
{
    sampleRate = newRate;

    // init puts every engine parameter back to its default, so the next block
    // must copy all host values in again.
    engine.init (newRate, maxBlock);
    mirror.forceAll();

    room.prepare (newRate, maxBlock);

    compressor.prepare ({ newRate, (juce::uint32) std::max (1, maxBlock), 2 });
    compressor.setThreshold (-6.0f);
    compressor.setRatio (8.0f);
    compressor.setAttack (2.0f);
    compressor.setRelease (200.0f);

    setLatencySamples (limiter.prepare (newRate));

    buildRoom();

    // An offline render starts with the whole room and owes nothing to what
    // the processor did before, so the same input always renders the same.
    if (isNonRealtime())
    {
        room.installNow();
        room.jumpGains (rawValues[pWet]->load());
    }
}

void VellumetProcessor::buildRoom()
{
    room.build (rawValues[pSize]->load());
}

void VellumetProcessor::timerCallback()
{
    const float m = pendingMute.exchange (-1.0f);

    if (m >= 0.0f && params[pMute] != nullptr)
    {
        auto* mute = params[pMute];
        const float normalised = mute->convertTo0to1 (m);

        // What the parameter will hold, so that the audio block knows the
        // push's echo when it comes back.
        lastPushedMute.store (mute->convertFrom0to1 (normalised));
        mute->setValueNotifyingHost (normalised);
    }

    // Offline, the audio block builds for itself (see processBlock).
    if (rawValues[pSize] != nullptr && ! isNonRealtime())
        room.rebuildIfMoved (rawValues[pSize]->load());
}

void VellumetProcessor::parameterChanged (const juce::String&, float)
{
    stateCounter.fetch_add (1);
}

void VellumetProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    writeState (apvts, destData);
}

void VellumetProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    readState (apvts, data, sizeInBytes);

    // Also for rejected data, so that an open page gets the state once more.
    stateCounter.fetch_add (1);
}

void VellumetProcessor::applyPageEvent (const PageEvent& e) noexcept
{
    switch (e.type)
    {
        case PageEvent::on:    engine.noteOn (e.note, e.value); break;
        case PageEvent::bend:  engine.bend (std::clamp (e.value, -1.0f, 1.0f)); break;
        case PageEvent::panic: engine.panic(); break;
        default: break;
    }
}

void VellumetProcessor::handleMidi (const juce::MidiMessageMetadata& meta) noexcept
{
    const auto action = decodeMidi (meta.data, meta.numBytes);

    switch (action.kind)
    {
        case MidiAction::noteOn: engine.noteOn (action.note, action.value); break;
        case MidiAction::bend:   engine.bend (action.value); break;
        case MidiAction::panic:  engine.panic(); break;

        case MidiAction::wheel:
            // The engine follows the wheel now; the timer tells the host later.
            engine.setParam (pMute, action.value);
            pendingMute.store ((float) action.value, std::memory_order_release);
            break;

        case MidiAction::none: break;
    }
}

void VellumetProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();

    // Offline, where the room changes must follow the audio, not thread
    // timing: wait here for a response still being built or loaded. In real
    // time nothing waits.
    if (isNonRealtime())
        room.settle (rawValues[pSize]->load (std::memory_order_relaxed));

    const auto start = juce::Time::getHighResolutionTicks();

    mirror.copy (engine, rawValues.data(), lastPushedMute.load (std::memory_order_relaxed));
    pageEvents.drain ([this] (const PageEvent& e) { applyPageEvent (e); });

    if (channels == 0)
    {
        midi.clear();
        return;
    }

    room.ensureCapacity (n);

    const bool stereo = channels > 1;
    float* const left = buffer.getWritePointer (0);
    float* const right = stereo ? buffer.getWritePointer (1) : room.spareChannel();

    // Each MIDI event acts at its own sample; the engine renders in between.
    int cur = 0;
    for (const auto meta : midi)
    {
        const int p = std::clamp (meta.samplePosition, 0, n);
        if (p > cur)
        {
            renderSpan (engine, left, right, cur, p);
            cur = p;
        }
        handleMidi (meta);
    }
    renderSpan (engine, left, right, cur, n);
    midi.clear();

    if (! stereo)
        for (int i = 0; i < n; ++i)
            left[i] = (left[i] + right[i]) * 0.5f;

    float* const outRight = stereo ? right : nullptr;

    captureWaveform (waveRing, waveWritePos, left, outRight, n);

    room.mix (left, outRight, n, rawValues[pWet]->load (std::memory_order_relaxed));

    auto block = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, stereo ? 2 : 1);
    compressor.process (juce::dsp::ProcessContextReplacing<float> (block));

    for (float* ch : { left, outRight })
        if (ch != nullptr)
            for (int i = 0; i < n; ++i)
                ch[i] = ch[i] * 1.44f * 0.70794576f;

    limiter.process (left, outRight, n);

    for (int ch = 2; ch < channels; ++ch)
        buffer.clear (ch, 0, n);

    raisePeak (outputPeak, left, outRight, n);

    double display[Engine::VIZ_SIZE];
    engine.getViz (display);
    for (int i = 0; i < kVizSize; ++i)
        viz[(size_t) i].store ((float) display[i], std::memory_order_relaxed);

    // A block of no samples has no duration to measure against.
    if (n > 0)
    {
        const auto ticks = juce::Time::getHighResolutionTicks() - start;
        updateLoad (audioLoad, juce::Time::highResolutionTicksToSeconds (ticks), n, sampleRate);
    }
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VellumetProcessor();
}
