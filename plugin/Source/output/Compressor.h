#pragma once

#include <array>
#include <cstddef>

namespace vellumet
{
// The output compressor: threshold -6 dB, ratio 8, attack 2 ms, release
// 200 ms, a peak envelope per channel. The same arithmetic, operation for
// operation, as the framework's compressor with those settings, so that the
// output is unchanged; ours exposes the envelope, so that silence can be
// recognised and skipped.
class Compressor
{
public:
    // Allocates nothing; resets the envelopes.
    void prepare (double sampleRate) noexcept;

    // In place over up to two channels. A silent channel whose envelope has
    // fallen to zero is left as it is: processing it would change nothing.
    void process (float* const* channels, int numChannels, int n) noexcept;

    // Both envelopes at zero.
    bool atRest() const noexcept { return envelope[0] == 0.0f && envelope[1] == 0.0f; }

    float envelopeOf (int channel) const noexcept { return envelope[(std::size_t) channel]; }

private:
    float threshold = 1.0f, thresholdInverse = 1.0f, ratioInverse = 1.0f;
    float attack = 0.0f, release = 0.0f;
    std::array<float, 2> envelope {};
};
} // namespace vellumet
