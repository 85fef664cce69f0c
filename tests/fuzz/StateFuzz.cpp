// Any bytes as a saved state. Whatever the host hands back, the processor
// keeps every parameter finite and in range, and its next save is a valid
// block that names all 26 and restores to exactly the same values.

#include "FuzzSupport.h"
#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

using namespace vellumet;

namespace
{
VellumetProcessor& processor()
{
    // Kept for the whole run and never destroyed, like the framework.
    static auto* const p = [] { vfuzz::startFramework(); return new VellumetProcessor(); }();
    return *p;
}

std::array<float, kParamCount> liveValues (VellumetProcessor& p)
{
    std::array<float, kParamCount> v {};
    for (int i = 0; i < kParamCount; ++i)
        v[(size_t) i] = p.apvts.getRawParameterValue (kParams[i].id)->load();
    return v;
}

void checkInRange (const std::array<float, kParamCount>& v)
{
    for (int i = 0; i < kParamCount; ++i)
    {
        vfuzz::check (std::isfinite (v[(size_t) i]), "parameter not finite");
        vfuzz::check (v[(size_t) i] >= (float) kParams[i].min && v[(size_t) i] <= (float) kParams[i].max,
                      "parameter out of range");
    }
}

juce::MemoryBlock save (VellumetProcessor& p)
{
    juce::MemoryBlock b;
    p.getStateInformation (b);
    return b;
}

void checkBlock (const juce::MemoryBlock& block, const std::array<float, kParamCount>& live)
{
    const auto* bytes = static_cast<const std::uint8_t*> (block.getData());
    vfuzz::check (block.getSize() > 9, "saved block too short");
    vfuzz::check (juce::ByteOrder::littleEndianInt (bytes) == 0x21324356u, "saved block magic");
    vfuzz::check (juce::ByteOrder::littleEndianInt (bytes + 4) == (juce::uint32) block.getSize() - 9, "saved block length");
    vfuzz::check (bytes[block.getSize() - 1] == 0, "saved block terminator");

    const auto text = juce::String::fromUTF8 ((const char*) bytes + 8, (int) block.getSize() - 9);
    const auto xml = juce::parseXML (text);
    if (xml == nullptr)
    {
        std::fprintf (stderr, "saved: %s\n", text.toRawUTF8());
        vfuzz::fail ("saved text is not XML");
    }
    vfuzz::check (xml->getTagName().equalsIgnoreCase ("VELLUMET"), "saved root tag");

    // Read back as the processor reads it: for each parameter the last
    // element naming it, whatever its tag; no value gives the default, text
    // that is no number gives 0, and the range clamps. (A value the restore
    // did not change is not written again, so the text may be the restored
    // document's own.) It must give the live value.
    for (int i = 0; i < kParamCount; ++i)
    {
        const juce::XmlElement* named = nullptr;
        for (auto* e : xml->getChildIterator())
            if (e->getStringAttribute ("id") == kParams[i].id)
                named = e;
        vfuzz::check (named != nullptr, "saved block lacks a parameter");

        double v = kParams[i].def;
        if (named->hasAttribute ("value"))
        {
            v = (double) (float) named->getStringAttribute ("value").getDoubleValue();
            if (std::isnan (v))
                v = 0.0;
        }
        v = std::clamp (v, kParams[i].min, kParams[i].max);
        if (std::abs (v - live[(size_t) i]) > 1.0e-6 * (kParams[i].max - kParams[i].min))
        {
            std::fprintf (stderr, "%s: live %g, saved %s\n", kParams[i].id, (double) live[(size_t) i],
                          xml->toString (juce::XmlElement::TextFormat().singleLine()).toRawUTF8());
            vfuzz::fail ("saved block reads back as another value");
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    auto& p = processor();
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    p.setStateInformation (data, (int) size);
    const auto restored = liveValues (p);
    checkInRange (restored);

    const auto first = save (p);
    checkBlock (first, restored);

    // The save is a fixed point: restoring it changes nothing, and saving
    // again writes the same bytes.
    p.setStateInformation (first.getData(), (int) first.getSize());
    vfuzz::check (liveValues (p) == restored, "restoring a save changed a parameter");
    vfuzz::check (save (p) == first, "a second save differs");
    return 0;
}
