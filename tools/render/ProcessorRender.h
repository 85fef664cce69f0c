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
    bool stems = false;        // every instrument on its own output
    std::vector<char> stateIn;  // a saved state to restore first, if any
};

struct ProcessorResult
{
    std::vector<float> audio;  // interleaved, one or two channels
    int channels = 2;
    std::vector<std::vector<float>> stems;  // with `stems`: per instrument, interleaved stereo
    std::vector<char> stateOut;
    std::string error;
};

ProcessorResult renderThroughProcessor (const ProcessorJob& job);

// The file of instrument d's stem: its number from 1 and its name, e.g.
// "1-low-drum.wav".
inline std::string stemFileName (int d)
{
    std::string name = std::to_string (d + 1) + "-";
    for (const char* c = kDrums[d].name; *c != '\0'; ++c)
        name += *c == ' ' ? '-' : char (*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
    return name + ".wav";
}
} // namespace vellumet
