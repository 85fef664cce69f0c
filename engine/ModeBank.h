#pragma once

namespace vellumet
{
// Runs the two-pole oscillators of the listed slots over samples [first, n):
// buf[i] += W[i] x (the sum of their outputs at sample i), then each steps
// y = c y1 - r2 y2. The slots are packed side by side into vectors held in
// registers, and their outputs are summed lane-wise per sample; one sum
// across lanes per sample remains, whatever the number of modes.
class ModeBank
{
public:
    static constexpr int kMaxSlots = 128;

    void run (const int* slots, int count, const double* c, const double* r2, double* y1, double* y2,
              const double* W, double* buf, int first, int n) noexcept;

private:
    static constexpr int kChunk = 256;  // keeps the lane sums in the first-level cache
    alignas (64) double pc[kMaxSlots] {};
    alignas (64) double pr[kMaxSlots] {};
    alignas (64) double py1[kMaxSlots] {};
    alignas (64) double py2[kMaxSlots] {};
    alignas (64) double acc[kChunk][8] {};
};
} // namespace vellumet
