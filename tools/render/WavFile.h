#pragma once

#include <string>
#include <vector>

namespace vellumet
{
// Writes interleaved 32-bit float samples as a WAVE file; false on I/O failure.
bool writeFloatWav (const std::string& path, const std::vector<float>& interleaved, int channels, int sampleRate);
} // namespace vellumet
