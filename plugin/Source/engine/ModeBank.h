#pragma once

namespace vellumet
{
// Runs the two-pole oscillators of the listed slots over samples [first, n):
// buf[i] += W[i] x (the sum of their outputs at sample i), then each steps
// y = c y1 - r2 y2. Slots run side by side in vector registers, so the cost
// is the arithmetic, not each recurrence's latency.
void runModes (const int* slots, int count, const double* c, const double* r2, double* y1, double* y2,
               const double* W, double* buf, int first, int n) noexcept;
} // namespace vellumet
