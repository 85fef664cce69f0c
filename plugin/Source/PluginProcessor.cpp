#include "PluginProcessor.h"

#include "processor/HostParameters.h"
#include "MidiInput.h"
#include "state/SavedState.h"

using namespace vellumet;

VellumetProcessor::VellumetProcessor (EditorMaker editorMaker)
    : AudioProcessor (outputBuses()),
      apvts (*this, nullptr, "VELLUMET", createParameterLayout()),
      makeEditor (editorMaker)
{
    for (int i = 0; i < kParamCount; ++i)
    {
        rawValues[(size_t) i] = apvts.getRawParameterValue (kParams[i].id);
        params[(size_t) i] = apvts.getParameter (kParams[i].id);
        apvts.addParameterListener (kParams[i].id, this);
    }

    startTimer (kTimerMs);
}

juce::AudioProcessor::BusesProperties VellumetProcessor::outputBuses()
{
    auto buses = BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true);
    for (const auto& drum : kDrums)
        buses = buses.withOutput (drum.name, juce::AudioChannelSet::stereo(), false);
    return buses;
}

VellumetProcessor::~VellumetProcessor()
{
    stopTimer();
    // Some hosts (LV2) run the framework's timers on a thread of their own and
    // destroy the plug-in from another: a callback already running (a room
    // build takes tens of milliseconds) must end before anything it touches
    // goes. Once the timer is stopped the framework starts no new one.
    const std::lock_guard<std::mutex> waitForTimer (timerRunning);

    for (const auto& row : kParams)
        apvts.removeParameterListener (row.id, this);
}

bool VellumetProcessor::hasEditor() const
{
    return makeEditor != nullptr;
}

juce::AudioProcessorEditor* VellumetProcessor::createEditor()
{
    return makeEditor != nullptr ? makeEditor (*this) : nullptr;
}

bool VellumetProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return InstrumentOutputs::supports (layouts);
}

void VellumetProcessor::prepareToPlay (double newRate, int maxBlock)
{
    sampleRate = newRate;

    // init puts every engine parameter back to its default, so the next block
    // must copy all host values in again.
    engine.init (newRate, maxBlock);
    mirror.forceAll();

    const int latency = output.prepare (newRate, maxBlock);
    setLatencySamples (latency);
    instrumentOutputs.prepare (latency);

    buildRoom();

    // An offline render starts with the whole room and owes nothing to what
    // the processor did before, so the same input always renders the same.
    if (isNonRealtime())
    {
        output.room().installNow();
        output.room().jumpGains (rawValues[pWet]->load());
    }
}

void VellumetProcessor::buildRoom()
{
    output.room().build (rawValues[pSize]->load());
}

void VellumetProcessor::timerCallback()
{
    const std::lock_guard<std::mutex> running (timerRunning);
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
        output.room().rebuildIfMoved (rawValues[pSize]->load());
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
    const auto action = playMidi (engine, meta.data, meta.numBytes);

    // The engine follows the wheel now; the timer tells the host later.
    if (action.kind == MidiAction::wheel)
        pendingMute.store ((float) action.value, std::memory_order_release);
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
        output.room().settle (rawValues[pSize]->load (std::memory_order_relaxed));

    const auto start = juce::Time::getHighResolutionTicks();

    mirror.copy (engine, rawValues.data(), lastPushedMute.load (std::memory_order_relaxed));
    pageEvents.drain ([this] (const PageEvent& e) { applyPageEvent (e); });

    if (channels == 0)
    {
        midi.clear();
        return;
    }

    output.room().ensureCapacity (n);

    // Channels past the main output's belong to the instruments' outputs:
    // those enabled the engine writes, the rest stay silent.
    const int mainChannels = std::min (channels, getMainBusNumOutputChannels());
    for (int ch = std::max (1, mainChannels); ch < channels; ++ch)
        buffer.clear (ch, 0, n);
    DrumOutputs own;
    const bool split = instrumentOutputs.route (*this, buffer, own);

    const bool stereo = mainChannels > 1;
    float* const left = buffer.getWritePointer (0);
    float* const right = stereo ? buffer.getWritePointer (1) : output.room().spareChannel();
    auto render = [&] (int from, int to)
    {
        if (split)
            renderSpan (engine, left, right, own, from, to);
        else
            renderSpan (engine, left, right, from, to);
    };

    // Each MIDI event acts at its own sample; the engine renders in between.
    int cur = 0;
    for (const auto meta : midi)
    {
        const int p = std::clamp (meta.samplePosition, 0, n);
        if (p > cur)
        {
            render (cur, p);
            cur = p;
        }
        handleMidi (meta);
    }
    render (cur, n);
    midi.clear();
    if (split)
        instrumentOutputs.delay (own, n);

    if (! stereo)
        for (int i = 0; i < n; ++i)
            left[i] = (left[i] + right[i]) * 0.5f;

    float* const outRight = stereo ? right : nullptr;

    captureWaveform (waveRing, waveWritePos, left, outRight, n);

    output.process (left, outRight, n, rawValues[pWet]->load (std::memory_order_relaxed));

    raisePeak (outputPeak, left, outRight, n);

    const auto display = engine.display().values();
    for (int i = 0; i < kVizSize; ++i)
        viz[(size_t) i].store ((float) display[(size_t) i], std::memory_order_relaxed);

    // A block of no samples has no duration to measure against.
    if (n > 0)
    {
        const auto ticks = juce::Time::getHighResolutionTicks() - start;
        updateLoad (audioLoad, juce::Time::highResolutionTicksToSeconds (ticks), n, sampleRate);
    }
}
