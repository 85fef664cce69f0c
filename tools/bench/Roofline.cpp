#include "Roofline.h"

#include <cmath>
#include <ctime>

namespace vellumet::bench
{
namespace
{
typedef double v2d __attribute__ ((vector_size (16)));

double threadSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return double (ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// 16 recurrences as eight two-lane vectors: enough independent chains to
// hide the multiply-add latency, few enough to stay in registers.
__attribute__ ((noinline)) double kernel (long samples)
{
    v2d c[8], r2[8], y1[8], y2[8], acc {};
    for (int k = 0; k < 8; ++k)
    {
        // Undamped, so that no value ever decays into the slow denormal range.
        const double w = 0.01 + 0.02 * k;
        c[k] = v2d { 2 * std::cos (w), 2 * std::cos (w * 1.01) };
        r2[k] = v2d { 1.0, 1.0 };
        y1[k] = v2d { 1.0, 0.5 };
        y2[k] = v2d { 0.9, 0.4 };
    }
    for (long i = 0; i < samples; ++i)
    {
        for (int k = 0; k < 8; ++k)
        {
            const v2d y = c[k] * y1[k] - r2[k] * y2[k];
            y2[k] = y1[k];
            y1[k] = y;
        }
        acc += y1[0];
        // Keep the chains alive without touching memory.
        __asm__ volatile ("" : "+x"(acc));
    }
    v2d total = acc;
    for (int k = 0; k < 8; ++k)
        total += y1[k];
    return total[0] + total[1];
}
} // namespace

double rooflineModeSamplesPerSecond (double minSeconds)
{
    long samples = 1 << 16;
    volatile double sink = 0;
    for (;;)
    {
        const double start = threadSeconds();
        sink = sink + kernel (samples);
        const double used = threadSeconds() - start;
        if (used >= minSeconds)
            return double (samples) * 16.0 / used;
        samples *= 2;
    }
}
} // namespace vellumet::bench
