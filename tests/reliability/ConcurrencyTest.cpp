// The processor's two threads at once, as a host and an open editor drive
// them: an audio thread playing blocks with MIDI while the message thread
// does everything the editor and the host do meanwhile. Run under the
// thread sanitizer (scripts/checked.sh) this shows the exchange is race-free;
// in every build it shows nothing breaks or goes silent for good.

#include "PluginProcessor.h"
#include "editor/PageBridge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using namespace vellumet;

namespace
{
// The editor's side of the bridge over a processor, as the plug-in's editor
// wires it.
class ProcessorBridgeHost : public BridgeHost
{
public:
    explicit ProcessorBridgeHost (VellumetProcessor& p) : proc (p) {}

    int stateCounter() const override { return proc.stateCounter.load(); }
    float parameterValue (int index) const override
    {
        return proc.apvts.getRawParameterValue (kParams[index].id)->load();
    }
    void setParameter (int index, float value) override
    {
        auto* param = proc.params[(size_t) index];
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }
    void pushPageEvent (const PageEvent& e) override { proc.pushPageEvent (e); }
    void copyToClipboard (const juce::String&) override {}
    void readTick (TickReading& r) override
    {
        r.peak = takePeak (proc.outputPeak);
        r.sampleRate = proc.getSampleRate();
        for (int i = 0; i < kVizSize; ++i)
            r.viz[(size_t) i] = proc.viz[(size_t) i].load (std::memory_order_relaxed);
        r.audioLoad = proc.audioLoad.load();
        copyWaveform (proc.waveRing, proc.waveWritePos, r.wave.data());
    }

private:
    VellumetProcessor& proc;
};

juce::var message (const char* json) { return juce::JSON::parse (json); }
} // namespace

TEST (Concurrency, AudioAndMessageThreadsTogether)
{
    VellumetProcessor p;
    p.prepareToPlay (48000.0, 256);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, badSamples { 0 };
    std::atomic<float> loudest { 0.0f };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 1024);
        juce::MidiBuffer midi;
        for (int b = 0; ! stop.load(); ++b)
        {
            // Mostly the announced size, now and then one past it.
            const int n = b % 97 == 0 ? 1024 : 1 + (b * 37) % 256;
            buffer.setSize (2, n, false, false, true);
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, 36 + (b * 7) % 41, (juce::uint8) (1 + b % 127)), 0);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, (b * 5) % 128), n / 2);
            midi.addEvent (juce::MidiMessage::pitchWheel (1, (b * 331) % 16384), n - 1);
            if (b % 61 == 0)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), n / 3);
            p.processBlock (buffer, midi);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                {
                    const float s = buffer.getSample (c, i);
                    if (! std::isfinite (s) || std::abs (s) > 0.8912509f)
                        badSamples.fetch_add (1);
                    if (std::abs (s) > loudest.load (std::memory_order_relaxed))
                        loudest.store (std::abs (s), std::memory_order_relaxed);
                }
            blocks.fetch_add (1);
        }
    });

    ProcessorBridgeHost host (p);
    int sent = 0;
    PageBridge bridge (host, [&sent] (const juce::var&) { ++sent; });
    bridge.handlePageMessage (message (R"({"t":"ready"})"));

    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (3);
    for (int i = 0; std::chrono::steady_clock::now() < until; ++i)
    {
        // The page: plays, bends, moves sliders, now and then panics.
        bridge.handlePageMessage (juce::JSON::parse ("{\"t\":\"on\",\"n\":" + juce::String (40 + i % 30) + ",\"v\":0.9}"));
        bridge.handlePageMessage (juce::JSON::parse ("{\"t\":\"bend\",\"v\":" + juce::String ((i % 21 - 10) / 10.0) + "}"));
        bridge.handlePageMessage (juce::JSON::parse ("{\"t\":\"set\",\"k\":\"" + juce::String (kParams[i % kParamCount].id)
                                                     + "\",\"v\":" + juce::String (kParams[i % kParamCount].max * ((i / 26) % 2)) + "}"));
        if (i % 40 == 0)
            bridge.handlePageMessage (message (R"({"t":"panic"})"));

        // The editor's timer: state when it moved, then a tick.
        bridge.timerCallback();

        // The processor's timer: the wheel to `mute`, the room when `size` moved.
        if (i % 3 == 0)
        {
            auto* size = p.params[pSize];
            size->setValueNotifyingHost ((float) ((i / 3) % 5) / 4.0f);
            p.timerCallback();
        }

        // The host saves and restores the project.
        if (i % 25 == 0)
        {
            juce::MemoryBlock state;
            p.getStateInformation (state);
            p.setStateInformation (state.getData(), (int) state.getSize());
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    stop.store (true);
    audio.join();

    EXPECT_GT (blocks.load(), 100);
    EXPECT_GT (sent, 100);
    EXPECT_EQ (badSamples.load(), 0);
    EXPECT_GT (loudest.load(), 0.01f); // it played all the while
}
