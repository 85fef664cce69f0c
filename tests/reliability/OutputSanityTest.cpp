// Whatever the rate, the block sizes and the settings, every output sample
// is finite and within the limiter's ceiling, and a kit left alone falls to
// exact digital silence: no denormal hiss, no offset.

#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace vellumet;

namespace
{
constexpr float kCeiling = 0.8912509f;

void setParam (VellumetProcessor& p, int index, float value)
{
    auto* param = p.params[(size_t) index];
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// Offline, so that each room change is in place before the block that needs it.
std::unique_ptr<VellumetProcessor> prepared (double rate, int block)
{
    auto p = std::make_unique<VellumetProcessor>();
    p->setNonRealtime (true);
    p->prepareToPlay (rate, block);
    return p;
}

// Everything that makes the kit louder, at its top.
void loudest (VellumetProcessor& p)
{
    for (int i : { pVol, pWet, pSize, pRing, pStrike })
        setParam (p, i, (float) kParams[i].max);
    setParam (p, pChoke, 0.0f);
}

struct Rendered
{
    int bad = 0;      // samples not finite or over the ceiling
    float peak = 0.0f;
};

// One block of n samples with a loud hit on every instrument at its start.
void block (VellumetProcessor& p, int n, int channels, Rendered& out, bool play = true)
{
    juce::AudioBuffer<float> buffer (channels, n);
    juce::MidiBuffer midi;
    if (play)
        for (int note = 36; note <= 76; note += 6)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), 0);
    p.processBlock (buffer, midi);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
        {
            const float s = buffer.getSample (c, i);
            if (! std::isfinite (s) || std::abs (s) > kCeiling)
                ++out.bad;
            else
                out.peak = std::max (out.peak, std::abs (s));
        }
}
} // namespace

TEST (OutputSanity, EveryRateAndBlockSize)
{
    struct Sizes { const char* name; std::vector<int> sizes; int channels; };
    // How many of each size: enough blocks to cover a few thousand samples.
    const Sizes runs[] = {
        { "1", std::vector<int> (600, 1), 2 },
        { "7", std::vector<int> (200, 7), 2 },
        { "64", std::vector<int> (40, 64), 2 },
        { "4095", { 4095, 4095 }, 2 },
        { "4096", { 4096, 4096 }, 2 },
        { "4097", { 4097, 4097 }, 2 },
        { "10000", { 10000, 10000 }, 2 },
        { "changing", { 0, 1, 4097, 0, 13, 10000, 2, 0, 511, 4096, 0, 3, 16384, 1, 64 }, 2 },
        { "changing, mono", { 0, 1, 4097, 0, 13, 10000, 2, 0, 511, 4096, 0, 3, 16384, 1, 64 }, 1 },
    };

    for (const double rate : { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 })
    {
        auto p = prepared (rate, 512);
        loudest (*p);
        for (const auto& run : runs)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, blocks of " + run.name);
            Rendered r;
            for (size_t b = 0; b < run.sizes.size(); ++b)
                block (*p, run.sizes[b], run.channels, r, b % 50 == 0 || run.sizes[b] > 64);
            EXPECT_EQ (r.bad, 0);
            EXPECT_GT (r.peak, 0.01f) << "the kit played";
        }
    }
}

TEST (OutputSanity, EveryParameterAtItsEnds)
{
    auto p = prepared (48000.0, 512);
    for (int i = 0; i < kParamCount; ++i)
        for (const double v : { kParams[i].min, kParams[i].max })
        {
            SCOPED_TRACE (juce::String (kParams[i].id) + " = " + juce::String (v));
            setParam (*p, i, (float) v);
            Rendered r;
            for (int b = 0; b < 8; ++b)
                block (*p, 512, 2, r, b == 0);
            EXPECT_EQ (r.bad, 0);
            setParam (*p, i, (float) kParams[i].def);
        }

    for (const bool top : { false, true })
    {
        SCOPED_TRACE (top ? "all at their maximum" : "all at their minimum");
        for (int i = 0; i < kParamCount; ++i)
            setParam (*p, i, (float) (top ? kParams[i].max : kParams[i].min));
        Rendered r;
        for (int b = 0; b < 40; ++b)
            block (*p, 512, 2, r, b % 10 == 0);
        EXPECT_EQ (r.bad, 0);
    }
}

TEST (OutputSanity, ParametersSweptFast)
{
    // Every parameter end to end and back every 64 blocks of 32 samples,
    // each on its own phase, while the kit plays. In real time, as a host
    // automates: the room follows `size` through the timer, in the background.
    for (const double rate : { 8000.0, 48000.0, 384000.0 })
    {
        SCOPED_TRACE (juce::String (rate) + " Hz");
        auto p = std::make_unique<VellumetProcessor>();
        p->prepareToPlay (rate, 32);
        Rendered r;
        for (int b = 0; b < 1500; ++b)
        {
            for (int i = 0; i < kParamCount; ++i)
            {
                const double phase = std::fmod ((b + 5 * i) / 64.0, 1.0);
                const double x = phase < 0.5 ? 2 * phase : 2 - 2 * phase;
                setParam (*p, i, (float) (kParams[i].min + x * (kParams[i].max - kParams[i].min)));
            }
            if (b % 16 == 0)
                p->timerCallback();
            block (*p, 32, 2, r, b % 40 == 0);
        }
        EXPECT_EQ (r.bad, 0);
    }
}

TEST (OutputSanity, AStoppedKitFallsToExactSilence)
{
    // The longest tail there is: the room at its largest, rings at their
    // longest, no choke. Once nothing is played the output must reach exact
    // zeros, not hover at a denormal or an offset, and stay there.
    for (const double rate : { 8000.0, 96000.0 })
    {
        SCOPED_TRACE (juce::String (rate) + " Hz");
        auto p = prepared (rate, 4096);
        loudest (*p);

        Rendered r;
        for (int b = 0; b < 4; ++b)
            block (*p, 4096, 2, r, true);
        ASSERT_GT (r.peak, 0.1f);

        juce::AudioBuffer<float> buffer (2, 4096);
        juce::MidiBuffer none;
        const int second = (int) rate;
        int silentRun = 0, rendered = 0;
        float lastLevel = 0.0f;
        while (silentRun < second && rendered < 60 * second)
        {
            p->processBlock (buffer, none);
            rendered += 4096;
            lastLevel = std::max (buffer.getMagnitude (0, 0, 4096), buffer.getMagnitude (1, 0, 4096));
            silentRun = lastLevel == 0.0f ? silentRun + 4096 : 0;
        }
        EXPECT_GE (silentRun, second) << "still at " << lastLevel << " after " << rendered / rate << " s";

        // And it stays silent: nothing creeps back.
        for (int b = 0; b < 8; ++b)
        {
            p->processBlock (buffer, none);
            EXPECT_EQ (buffer.getMagnitude (0, 4096), 0.0f);
        }
    }
}
