#include "SavedState.h"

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
} // namespace

bool readState (juce::AudioProcessorValueTreeState& apvts, const void* data, int size)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, size);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return false;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return false;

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
