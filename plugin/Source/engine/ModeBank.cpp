/*
 * Runs batches of two-pole resonators with GCC vector extensions. runModes splits the slot list
 * into groups of eight. runGroup gathers each group's coefficients and states into four two-lane
 * vectors, steps them together over the samples, then scatters the states back. For each sample it
 * sums the current outputs, weights the sum by W, adds it to buf, and then advances every lane.
 */
#include "engine/ModeBank.h"

namespace vellumet
{
namespace
{
typedef double v2d __attribute__ ((vector_size (16)));
constexpr int kVectors = 4;            // eight oscillators per pass
constexpr int kLanes = 2 * kVectors;

void runGroup (const int* slots, int count, const double* c, const double* r2, double* y1, double* y2,
               const double* W, double* buf, int first, int n) noexcept
{
    // Unused lanes run as silent oscillators: 0 stays 0 and adds nothing.
    v2d C[kVectors] {}, R[kVectors] {}, Y1[kVectors] {}, Y2[kVectors] {};
    for (int l = 0; l < count; ++l)
    {
        const int s = slots[l];
        C[l / 2][l % 2] = c[s];
        R[l / 2][l % 2] = r2[s];
        Y1[l / 2][l % 2] = y1[s];
        Y2[l / 2][l % 2] = y2[s];
    }
    for (int i = first; i < n; ++i)
    {
        // The sum is taken before the step, so sample i gets each y1 as it stood on entering
        // sample i.
        const v2d sum = (Y1[0] + Y1[1]) + (Y1[2] + Y1[3]);
        buf[i] += (sum[0] + sum[1]) * W[i];
        for (int k = 0; k < kVectors; ++k)
        {
            const v2d y = C[k] * Y1[k] - R[k] * Y2[k];
            Y2[k] = Y1[k];
            Y1[k] = y;
        }
    }
    for (int l = 0; l < count; ++l)
    {
        // Only the listed lanes are written back; the spare lanes leave no trace.
        y1[slots[l]] = Y1[l / 2][l % 2];
        y2[slots[l]] = Y2[l / 2][l % 2];
    }
}
} // namespace

void runModes (const int* slots, int count, const double* c, const double* r2, double* y1, double* y2,
               const double* W, double* buf, int first, int n) noexcept
{
    // For example, 19 slots run as groups of 8, 8 and 3, and the last group's five spare lanes
    // stay at zero.
    for (int g = 0; g < count; g += kLanes)
        runGroup (slots + g, count - g < kLanes ? count - g : kLanes, c, r2, y1, y2, W, buf, first, n);
}
} // namespace vellumet
