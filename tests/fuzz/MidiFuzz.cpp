// Any MIDI as a host would hand it over: any bytes, at any positions (past
// the block or before it), in blocks of 0 to 16384 samples on a mono or
// stereo bus. The output stays finite and under the limiter's ceiling.
//
// Input layout: two bytes of block size, one byte of flags (bit 0: stereo;
// bit 1: any size up to 16384, else up to 512, the usual host sizes, which
// run fast), then events of [position: 2 bytes, signed][length: 1 byte][bytes].

#include "FuzzSupport.h"
#include "PluginProcessor.h"

#include <cmath>
#include <cstdint>
#include <memory>

namespace
{
VellumetProcessor& processor()
{
    // Kept for the whole run and never destroyed, like the framework.
    static auto* const p = []
    {
        vfuzz::startFramework();
        auto* proc = new VellumetProcessor();
        proc->prepareToPlay (48000.0, 512);
        return proc;
    }();
    return *p;
}

constexpr float kCeiling = 0.8912509f;
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    auto& p = processor();
    if (size < 3)
        return 0;

    const int raw = data[0] | (data[1] << 8);
    const int n = raw % ((data[2] & 2) != 0 ? 16385 : 513);
    const int channels = 1 + (data[2] & 1);
    size_t at = 3;

    juce::MidiBuffer midi;
    while (at + 3 <= size)
    {
        const auto pos = (std::int16_t) (data[at] | (data[at + 1] << 8));
        const int len = std::min<int> (data[at + 2], (int) (size - at - 3));
        at += 3;
        if (len > 0)
            midi.addEvent (data + at, len, pos);
        at += (size_t) len;
    }

    juce::AudioBuffer<float> buffer (channels, n);
    // The host's buffer may hold anything; the block must overwrite it.
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0e30f, n);

    p.processBlock (buffer, midi);

    vfuzz::check (midi.isEmpty(), "the block left MIDI in the buffer");
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
        {
            const float s = buffer.getSample (c, i);
            vfuzz::check (std::isfinite (s), "output sample not finite");
            vfuzz::check (std::abs (s) <= kCeiling, "output sample above the ceiling");
        }
    return 0;
}
