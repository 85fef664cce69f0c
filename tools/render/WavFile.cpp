/*
 * Builds a header for 32-bit IEEE float WAVE data in a byte vector using little-endian helpers,
 * then writes the header and the raw samples with two writes. The header holds an 18-byte fmt
 * chunk, a fact chunk carrying the frame count and the data chunk's header.
 */
#include "WavFile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace vellumet
{
namespace
{
void put16 (std::vector<unsigned char>& out, std::uint16_t v)
{
    out.push_back (v & 0xff);
    out.push_back (v >> 8);
}

void put32 (std::vector<unsigned char>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back ((v >> (8 * i)) & 0xff);
}

void putTag (std::vector<unsigned char>& out, const char* tag)
{
    out.insert (out.end(), tag, tag + 4);
}
} // namespace

bool writeFloatWav (const std::string& path, const std::vector<float>& interleaved, int channels, int sampleRate)
{
    const std::uint32_t frames = static_cast<std::uint32_t> (interleaved.size() / std::size_t (channels));
    const std::uint32_t dataBytes = static_cast<std::uint32_t> (interleaved.size() * 4);

    // Float data needs the extended fmt chunk and a fact chunk.
    std::vector<unsigned char> head;
    putTag (head, "RIFF");
    // The RIFF size counts everything after this field: the WAVE tag, then each chunk's 8-byte
    // header plus its body (fmt 18, fact 4, data).
    put32 (head, 4 + (8 + 18) + (8 + 4) + (8 + dataBytes));
    putTag (head, "WAVE");
    putTag (head, "fmt ");
    put32 (head, 18);
    put16 (head, 3);  // IEEE float
    put16 (head, std::uint16_t (channels));
    put32 (head, std::uint32_t (sampleRate));
    // Byte rate: 48000 Hz stereo gives 48000 * 2 * 4 = 384000.
    put32 (head, std::uint32_t (sampleRate) * std::uint32_t (channels) * 4);
    put16 (head, std::uint16_t (channels * 4));
    put16 (head, 32);
    // A cbSize of zero: no extension bytes follow the 18-byte fmt body.
    put16 (head, 0);
    putTag (head, "fact");
    put32 (head, 4);
    put32 (head, frames);
    putTag (head, "data");
    put32 (head, dataBytes);

    std::unique_ptr<FILE, int (*) (FILE*)> f (std::fopen (path.c_str(), "wb"), &std::fclose);
    if (! f)
        return false;
    if (std::fwrite (head.data(), 1, head.size(), f.get()) != head.size())
        return false;
    // Samples are little-endian floats; this machine's own layout.
    if (! interleaved.empty() && std::fwrite (interleaved.data(), 4, interleaved.size(), f.get()) != interleaved.size())
        return false;
    // fflush reports errors still held in the buffer; the file is closed when f goes out of scope.
    return std::fflush (f.get()) == 0;
}
} // namespace vellumet
