#include "Roofline.h"

#include "Simd.h"

#include <cmath>
#include <ctime>

namespace vellumet::bench
{
namespace
{
typedef double v2d __attribute__ ((vector_size (16)));
typedef double v4d __attribute__ ((vector_size (32)));
typedef double v8d __attribute__ ((vector_size (64)));

double threadSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return double (ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// K vectors T of L recurrences each: enough independent chains to hide the
// multiply and subtract latency, few enough to stay in registers. Built for
// the same instruction sets as the engine's kernels (fused multiply-adds on
// the wider ones) and run on the same one, so the ratio compares like with like.
template <typename T, int L, int K>
inline __attribute__ ((always_inline)) double kernel (long samples)
{
    T y1[K], y2[K], acc {};
    // Undamped, so that no value ever decays into the slow denormal range.
    const double w = 0.01;
    const T c = T {} + 2 * std::cos (w), r2 = T {} + 1.0;
    for (int k = 0; k < K; ++k)
        for (int l = 0; l < L; ++l)
        {
            y1[k][l] = std::cos (w * (k * L + l + 1));
            y2[k][l] = std::cos (w * (k * L + l));
        }
    for (long i = 0; i < samples; ++i)
    {
        for (int k = 0; k < K; ++k)
        {
            const T y = c * y1[k] - r2 * y2[k];
            y2[k] = y1[k];
            y1[k] = y;
        }
        // Every chain's last value reaches the result, so none can be dropped.
        acc += y1[0];
    }
    T total = acc;
    for (int k = 0; k < K; ++k)
        total += y1[k];
    double sum = 0;
    for (int l = 0; l < L; ++l)
        sum += total[l];
    return sum;
}

constexpr int kBase = 2 * 6, kAvx2 = 4 * 6, kAvx512 = 8 * 8;  // recurrences per step
__attribute__ ((noinline)) double kernelBase (long samples) { return kernel<v2d, 2, 6> (samples); }
__attribute__ ((noinline, target ("avx2,fma"))) double kernelAvx2 (long samples)
{
    return kernel<v4d, 4, 6> (samples);
}
__attribute__ ((noinline, target ("avx512f"))) double kernelAvx512 (long samples)
{
    return kernel<v8d, 8, 8> (samples);
}

// Runs the kernel for the engine's path; returns the mode-samples it made.
double run (long samples, volatile double& sink)
{
    switch (simd::path())
    {
        case simd::Path::avx512: sink = sink + kernelAvx512 (samples); return double (samples) * kAvx512;
        case simd::Path::avx2: sink = sink + kernelAvx2 (samples); return double (samples) * kAvx2;
        default: sink = sink + kernelBase (samples); return double (samples) * kBase;
    }
}
} // namespace

double rooflineModeSamplesPerSecond (double minSeconds)
{
    long samples = 1 << 16;
    volatile double sink = 0;
    for (;;)
    {
        const double start = threadSeconds();
        const double work = run (samples, sink);
        const double used = threadSeconds() - start;
        if (used >= minSeconds)
            return work / used;
        samples *= 2;
    }
}
} // namespace vellumet::bench
