/*
 * Builds the two outgoing messages as juce::var objects. makeStateMessage nests every parameter
 * under `p` by id. makeTickMessage copies the viz slots, with the audio load in slot 3, and wraps
 * the waveform in a CompactNumberList. When the message is written as JSON, that list's own
 * writeAsJSON prints its samples as short text instead of full doubles.
 */
#include "PluginMessages.h"

#include <charconv>
#include <cmath>

namespace vellumet
{
juce::var makeStateMessage (const std::array<float, kParamCount>& values)
{
    auto* p = new juce::DynamicObject();
    for (int i = 0; i < kParamCount; ++i)
        p->setProperty (kParams[i].id, (double) values[(size_t) i]);

    auto* m = new juce::DynamicObject();
    m->setProperty ("t", "state");
    m->setProperty ("p", juce::var (p));
    return juce::var (m);
}

juce::var makeTickMessage (const TickReading& r)
{
    juce::Array<juce::var> viz;
    // The value in r.viz slot 3 is never sent; audioLoad takes its place.
    for (int i = 0; i < kVizSize; ++i)
        viz.add ((double) (i == 3 ? r.audioLoad : r.viz[(size_t) i]));

    auto* m = new juce::DynamicObject();
    m->setProperty ("t", "tick");
    m->setProperty ("level", (double) r.peak);
    m->setProperty ("rate", r.sampleRate > 0.0 ? r.sampleRate : 48000.0);
    m->setProperty ("viz", viz);
    m->setProperty ("wave", juce::var (new CompactNumberList ({ r.wave.begin(), r.wave.end() })));
    return juce::var (m);
}

CompactNumberList::CompactNumberList (std::vector<float> v) : values (std::move (v)) {}

void CompactNumberList::writeAsJSON (juce::OutputStream& out, int, bool, int)
{
    // ",-1.2345e-05" is the longest a value gets.
    std::vector<char> text (values.size() * 13 + 2);
    char* p = text.data();
    char* const end = text.data() + text.size();

    *p++ = '[';
    for (size_t i = 0; i < values.size(); ++i)
    {
        if (i > 0)
            *p++ = ',';
        // JSON has no NaN or infinity; a broken sample shows as silence.
        const float v = std::isfinite (values[i]) ? values[i] : 0.0f;
        // General format with five significant digits: 0.000012345 becomes 1.2345e-05, and 0.5
        // stays 0.5.
        p = std::to_chars (p, end, v, std::chars_format::general, 5).ptr;
    }
    *p++ = ']';
    // Only the bytes written are sent, not the unused rest of the buffer.
    out.write (text.data(), (size_t) (p - text.data()));
}
} // namespace vellumet
