/*
 * Packs the listed slots' coefficients and states into lanes padded to a multiple of eight, runs
 * them through the kernels in chunks of at most kChunk samples, adding each chunk's weighted lane
 * sums into buf, then writes the stepped states back to their slots.
 */
#include "ModeBank.h"
#include "Kernels.h"

namespace vellumet
{
void ModeBank::run (const int* slots, int count, const double* c, const double* r2, double* y1, double* y2,
                    const double* W, double* buf, int first, int n) noexcept
{
    if (count <= 0 || first >= n)
        return;
    // Slots beyond the cap are neither run nor written back.
    if (count > kMaxSlots)
        count = kMaxSlots;
    // Unused lanes run as silent oscillators: 0 stays 0 and adds nothing.
    const int lanes = (count + 7) / 8 * 8;
    for (int k = 0; k < lanes; ++k)
    {
        const bool used = k < count;
        const int s = used ? slots[k] : 0;
        pc[k] = used ? c[s] : 0.0;
        pr[k] = used ? r2[s] : 0.0;
        py1[k] = used ? y1[s] : 0.0;
        py2[k] = used ? y2[s] : 0.0;
    }
    for (int start = first; start < n; start += kChunk)
    {
        const int len = n - start < kChunk ? n - start : kChunk;
        kernels::modes (pc, pr, py1, py2, lanes, acc, len);
        kernels::addLaneSums (acc, W + start, len, buf + start);
    }
    for (int k = 0; k < count; ++k)
    {
        y1[slots[k]] = py1[k];
        y2[slots[k]] = py2[k];
    }
}
} // namespace vellumet
