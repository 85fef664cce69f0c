#pragma once

// The two messages the editor sends the page under "fromPlugin": the whole
// parameter state, and the tick of display data about 30 times a second.

#include "VellumetParams.h"
#include "exchange/Snapshots.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace vellumet
{
// One tick's worth of what the processor publishes, read by the editor.
struct TickReading
{
    float peak = 0.0f;       // taken (and reset) from the output peak
    double sampleRate = 0.0; // as the host set it; 0 or less before it has
    std::array<float, kVizSize> viz {};
    float audioLoad = 0.0f;
    std::array<float, kWaveLength> wave {}; // oldest sample first
};

// {t: "state", p: {mute: .., velCurve: .., ...}}: every parameter, in the
// host list's order, in its own range.
juce::var makeStateMessage (const std::array<float, kParamCount>& values);

// {t: "tick", level, rate, viz, wave}. `viz` carries the load in slot 3;
// `rate` falls back to 48000 until the host has set one.
juce::var makeTickMessage (const TickReading& reading);

// A list of numbers that writes itself as a JSON array with five significant
// digits. A tick holds 2048 of them, 30 times a second; full-precision
// doubles would more than double the text and the time to write it.
class CompactNumberList : public juce::DynamicObject
{
public:
    explicit CompactNumberList (std::vector<float> values);

    void writeAsJSON (juce::OutputStream&, int indentLevel, bool allOnOneLine, int maximumDecimalPlaces) override;
    Ptr clone() override { return new CompactNumberList (values); }

    const std::vector<float>& getValues() const noexcept { return values; }

private:
    std::vector<float> values;
};
} // namespace vellumet
