#pragma once

// Renders MIDI through the whole plug-in processor, as a host exporting
// offline would: room, compressor, output gain and limiter included.

#include "DryRender.h"

#include <string>
#include <vector>

namespace vellumet
{
struct ProcessorJob
{
    RenderJob base;
    bool mono = false;
    bool keepLatency = false;  // keep the limiter's look-ahead at the start
    std::vector<char> stateIn;  // a saved state to restore first, if any
};

struct ProcessorResult
{
    std::vector<float> audio;  // interleaved, one or two channels
    int channels = 2;
    std::vector<char> stateOut;
    std::string error;
};

ProcessorResult renderThroughProcessor (const ProcessorJob& job);
} // namespace vellumet
