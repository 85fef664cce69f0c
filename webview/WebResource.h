#pragma once

// One answer of a web view's resource provider. Kept apart from the web view
// component so that the code which builds answers needs only juce_core.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <vector>

namespace vellumet
{
struct WebResource
{
    std::vector<std::byte> data;
    juce::String mimeType;
};
} // namespace vellumet
