#include "SavedState.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace vellumet
{
void writeState (juce::AudioProcessorValueTreeState& apvts, juce::MemoryBlock& dest)
{
    if (const auto xml = apvts.copyState().createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, dest);
}

namespace
{
const juce::Identifier idAttribute ("id");
const juce::Identifier valueAttribute ("value");
const juce::Identifier paramTag ("PARAM");

bool namesParameter (const juce::ValueTree& tree, const juce::String& id)
{
    for (const auto& child : tree)
        if (child.getProperty (idAttribute).toString() == id)
            return true;

    return false;
}

// XML that is not well formed may repeat an attribute. The tree keeps every
// copy and reads the first, but a save writes the last, so the block would
// no longer say what the parameters hold. Keep the first copy alone.
void dropRepeatedAttributes (juce::ValueTree node)
{
    std::vector<juce::Identifier> names;
    for (int i = 0; i < node.getNumProperties(); ++i)
        if (const auto name = node.getPropertyName (i); std::find (names.begin(), names.end(), name) == names.end())
            names.push_back (name);

    if ((int) names.size() < node.getNumProperties())
    {
        std::vector<juce::var> firsts;
        for (const auto& name : names)
            firsts.push_back (node.getProperty (name));
        node.removeAllProperties (nullptr);
        for (size_t k = 0; k < names.size(); ++k)
            node.setProperty (names[k], firsts[k], nullptr);
    }

    for (const auto& child : node)
        dropRepeatedAttributes (child);
}

// Well-formed UTF-8 only: no overlong forms, surrogates or code points past
// U+10FFFF. The framework's own check lets overlong forms through, and its
// strings then cut them apart, so that a save would write text that no
// longer reads back.
bool isWellFormedUtf8 (const char* text, int n)
{
    const auto* p = reinterpret_cast<const unsigned char*> (text);
    for (int i = 0; i < n;)
    {
        const unsigned c = p[i];
        if (c < 0x80) { ++i; continue; }

        const int extra = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : -1;
        if (extra < 0 || c > 0xf4 || i + extra >= n)
            return false;

        unsigned cp = c & (0x3fu >> extra);
        for (int k = 1; k <= extra; ++k)
        {
            if ((p[i + k] & 0xc0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3fu);
        }

        constexpr unsigned smallest[] = { 0, 0x80, 0x800, 0x10000 };
        if (cp < smallest[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return true;
}

// The framework's reader of the block, but refusing text that is not UTF-8:
// the framework's XML parser, given a broken multi-byte sequence, reads past
// the end of the text. A host may hand back any bytes at all.
std::unique_ptr<juce::XmlElement> xmlFromBlock (const void* data, int size)
{
    const auto* bytes = static_cast<const char*> (data);
    if (data == nullptr || size <= 8 || juce::ByteOrder::littleEndianInt (bytes) != 0x21324356u)
        return {};

    const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length <= 0)
        return {};

    // A length past the data is cut to it; a zero byte ends the text early.
    const int available = std::min (size - 8, (int) length);
    const auto* text = bytes + 8;
    const int n = (int) (std::find (text, text + available, '\0') - text);
    if (! isWellFormedUtf8 (text, n))
        return {};

    return juce::parseXML (juce::String::fromUTF8 (text, n));
}
} // namespace

bool readState (juce::AudioProcessorValueTreeState& apvts, const void* data, int size)
{
    const auto xml = xmlFromBlock (data, size);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return false;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return false;

    dropRepeatedAttributes (tree);

    // The framework's number reader turns "nan" into a NaN, which no range
    // can clamp: read it as the text that is no number it is, that is as 0.
    for (auto child : tree)
        if (child.hasProperty (valueAttribute) && apvts.getParameter (child.getProperty (idAttribute).toString()) != nullptr
            && std::isnan ((double) child.getProperty (valueAttribute)))
            child.setProperty (valueAttribute, 0.0, nullptr);

    // The framework gives a parameter that the new tree does not name its
    // default; a partial state must leave it where it is. So each missing one
    // gets an element holding its present value, in byte order of the IDs.
    juce::StringArray missing;
    for (auto* p : apvts.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (! namesParameter (tree, ranged->paramID))
                missing.add (ranged->paramID);

    missing.sort (false);

    for (const auto& id : missing)
    {
        auto* param = apvts.getParameter (id);
        juce::ValueTree child (paramTag);
        child.setProperty (idAttribute, id, nullptr);
        child.setProperty (valueAttribute, (double) param->convertFrom0to1 (param->getValue()), nullptr);
        tree.appendChild (child, nullptr);
    }

    apvts.replaceState (tree);
    return true;
}
} // namespace vellumet
