#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "VellumetEngine.h"
#include "exchange/PageEventQueue.h"
#include "exchange/Snapshots.h"
#include "output/InstrumentOutputs.h"
#include "output/OutputStage.h"
#include "processor/ParameterMirror.h"

// The object a host creates: host parameters, fixed answers, the audio block
// and the members the editor reads. The work is in the plain classes it owns.
// It knows no editor: the plug-in's entry (PluginEntry.cpp) hands in the
// maker of one, so tools and tests link the processor without any GUI code
// of ours.
class VellumetProcessor : public juce::AudioProcessor,
                          public juce::AudioProcessorValueTreeState::Listener,
                          public juce::Timer
{
public:
    static constexpr int kTimerMs = 33;

    using EditorMaker = juce::AudioProcessorEditor* (*) (VellumetProcessor&);

    explicit VellumetProcessor (EditorMaker makeEditor = nullptr);
    ~VellumetProcessor() override;

    const juce::String getName() const override { return "Vellumet"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 10.0; }

    bool hasEditor() const override;
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Hand drums and finger cymbals"; }
    void changeProgramName (int, const juce::String&) override {}

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Message thread, every 33 ms: hands the modulation wheel to the host
    // parameter `mute` and rebuilds the room when `size` has moved. Public so
    // that a caller without a running message loop can drive it.
    void timerCallback() override;

    // The editor's side of the page-event queue (message thread). A full
    // queue drops the event.
    bool pushPageEvent (const vellumet::PageEvent& e) noexcept { return pageEvents.push (e); }

    // Shared with the editor (see exchange/Snapshots.h for how to read them).
    std::atomic<std::int32_t> stateCounter { 1 };
    std::atomic<float> outputPeak { 0.0f };
    std::atomic<float> audioLoad { 0.0f };
    std::array<std::atomic<float>, vellumet::kVizSize> viz {};
    vellumet::WaveRing waveRing {};
    std::atomic<std::int32_t> waveWritePos { 0 };

    juce::AudioProcessorValueTreeState apvts;

    // In the engine's table order.
    std::array<juce::RangedAudioParameter*, vellumet::kParamCount> params {};

    // Read-only views for tests and tools.
    const vellumet::Engine& getEngine() const noexcept { return engine; }
    vellumet::Room& getRoom() noexcept { return output.room(); }
    const vellumet::Limiter& getLimiter() const noexcept { return output.limiter(); }
    const vellumet::ParameterMirror& getMirror() const noexcept { return mirror; }
    float getLastPushedMute() const noexcept { return lastPushedMute.load(); }
    float getPendingMute() const noexcept { return pendingMute.load(); }

private:
    // The main "Output" (stereo, enabled) and one stereo output per
    // instrument, named as the instrument, disabled (see InstrumentOutputs).
    static BusesProperties outputBuses();

    void buildRoom();
    void handleMidi (const juce::MidiMessageMetadata&) noexcept;
    void applyPageEvent (const vellumet::PageEvent&) noexcept;

    vellumet::Engine engine;
    vellumet::ParameterMirror mirror;
    std::array<std::atomic<float>*, vellumet::kParamCount> rawValues {};
    vellumet::PageEventQueue pageEvents;

    // Held by a timer callback while it runs; the destructor waits on it.
    std::mutex timerRunning;

    // The wheel's hand-over to the host parameter; -1 means none.
    std::atomic<float> pendingMute { -1.0f };
    std::atomic<float> lastPushedMute { -1.0f };

    vellumet::OutputStage output;
    vellumet::InstrumentOutputs instrumentOutputs;
    const EditorMaker makeEditor;
    double sampleRate = 48000.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VellumetProcessor)
};
