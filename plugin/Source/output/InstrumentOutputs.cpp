#include "output/InstrumentOutputs.h"

namespace vellumet
{
bool InstrumentOutputs::supports (const juce::AudioProcessor::BusesLayout& layouts)
{
    const auto main = layouts.getMainOutputChannelSet();
    if (main != juce::AudioChannelSet::mono() && main != juce::AudioChannelSet::stereo())
        return false;

    for (int bus = 1; bus < layouts.outputBuses.size(); ++bus)
    {
        const auto& set = layouts.outputBuses.getReference (bus);
        if (! set.isDisabled() && set != juce::AudioChannelSet::stereo())
            return false;
    }
    return true;
}

void InstrumentOutputs::prepare (int lookahead)
{
    for (auto& pair : lines)
        for (auto& line : pair)
        {
            line.ring.assign ((size_t) std::max (0, lookahead), 0.0f);
            line.pos = 0;
        }
}

bool InstrumentOutputs::route (const juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer,
                               DrumOutputs& outputs) noexcept
{
    bool any = false;
    const int buses = std::min (processor.getBusCount (false), 1 + kDrumCount);
    for (int bus = 1; bus < buses; ++bus)
    {
        const auto* b = processor.getBus (false, bus);
        if (b == nullptr || ! b->isEnabled() || b->getNumberOfChannels() != 2)
            continue;
        const int first = processor.getChannelIndexInProcessBlockBuffer (false, bus, 0);
        if (first < 0 || first + 1 >= buffer.getNumChannels())
            continue;
        outputs.left[bus - 1] = buffer.getWritePointer (first);
        outputs.right[bus - 1] = buffer.getWritePointer (first + 1);
        any = true;
    }

    // The framework's LV2 wrapper enables every output and never says which
    // ports the host connected: a host listening to the main pair alone would
    // hear nothing of the instruments sent away. There the main mix keeps the
    // whole kit and the instruments' ports carry copies.
    outputs.mainToo = processor.wrapperType == juce::AudioProcessor::wrapperType_LV2;
    return any;
}

void InstrumentOutputs::delay (const DrumOutputs& outputs, int n) noexcept
{
    for (int d = 0; d < kDrumCount; ++d)
    {
        if (outputs.left[d] != nullptr)
            lines[d][0].run (outputs.left[d], n);
        if (outputs.right[d] != nullptr)
            lines[d][1].run (outputs.right[d], n);
    }
}

void InstrumentOutputs::Line::run (float* x, int n) noexcept
{
    const int length = (int) ring.size();
    if (length == 0)
        return;
    for (int i = 0; i < n; ++i)
    {
        std::swap (x[i], ring[(size_t) pos]);
        if (++pos == length)
            pos = 0;
    }
}
} // namespace vellumet
