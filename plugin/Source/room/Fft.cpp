#include "Fft.h"

#include <fftw3.h>

#include <map>
#include <memory>
#include <mutex>
#include <new>

namespace vellumet
{
namespace
{
std::mutex& planLock()
{
    static std::mutex m;
    return m;
}
} // namespace

const Fft& Fft::forSize (int size)
{
    // Plans live as long as the process: instances share them, and a plan in
    // use on an audio thread is never destroyed under it.
    static std::map<int, std::unique_ptr<Fft>> plans;

    const std::lock_guard<std::mutex> lock (planLock());

    static const bool plannerShared = []
    {
        // Another plug-in in the same host may plan at the same moment.
        fftwf_make_planner_thread_safe();
        return true;
    }();
    (void) plannerShared;

    auto& slot = plans[size];
    if (slot == nullptr)
    {
        auto fft = std::unique_ptr<Fft> (new Fft());
        fft->n = size;
        float* time = alignedFloats ((std::size_t) size);
        float* bins = alignedFloats ((std::size_t) size + 2);
        fft->forwardPlan = fftwf_plan_dft_r2c_1d (size, time, reinterpret_cast<fftwf_complex*> (bins), FFTW_ESTIMATE);
        fft->inversePlan = fftwf_plan_dft_c2r_1d (size, reinterpret_cast<fftwf_complex*> (bins), time, FFTW_ESTIMATE);
        freeAligned (time);
        freeAligned (bins);
        if (fft->forwardPlan == nullptr || fft->inversePlan == nullptr)
            throw std::bad_alloc();
        slot = std::move (fft);
    }
    return *slot;
}

Fft::~Fft()
{
    if (forwardPlan != nullptr)
        fftwf_destroy_plan (static_cast<fftwf_plan> (forwardPlan));
    if (inversePlan != nullptr)
        fftwf_destroy_plan (static_cast<fftwf_plan> (inversePlan));
}

void Fft::forward (const float* time, float* bins) const noexcept
{
    fftwf_execute_dft_r2c (static_cast<fftwf_plan> (forwardPlan), const_cast<float*> (time),
                           reinterpret_cast<fftwf_complex*> (bins));
}

void Fft::inverse (float* bins, float* time) const noexcept
{
    fftwf_execute_dft_c2r (static_cast<fftwf_plan> (inversePlan), reinterpret_cast<fftwf_complex*> (bins), time);
}

// Each of these is built for AVX-512, AVX2 with FMA and baseline x86-64, and
// the widest the processor has is chosen when the library loads. A machine
// always takes the same one, so its renders stay reproducible.
#define VELLUMET_WIDEST __attribute__ ((target_clones ("arch=x86-64-v4", "arch=x86-64-v3", "default")))

VELLUMET_WIDEST
void complexMultiplyAdd (float* __restrict accRe, float* __restrict accIm,
                         const float* __restrict xRe, const float* __restrict xIm,
                         const float* __restrict gRe, const float* __restrict gIm, int count) noexcept
{
    for (int k = 0; k < count; ++k)
    {
        accRe[k] += xRe[k] * gRe[k] - xIm[k] * gIm[k];
        accIm[k] += xRe[k] * gIm[k] + xIm[k] * gRe[k];
    }
}

VELLUMET_WIDEST
void directConvolve (const float* tap, int taps, const float* x, float* __restrict sum, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        sum[i] = 0.0f;
    for (int k = 0; k < taps; ++k)
    {
        const float t = tap[k];
        const float* xk = x - k;
        for (int i = 0; i < n; ++i)
            sum[i] += t * xk[i];
    }
}

VELLUMET_WIDEST
void addTo (float* __restrict sum, const float* __restrict y, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        sum[i] += y[i];
}

VELLUMET_WIDEST
void splitComplex (const float* __restrict interleaved, float* __restrict re, float* __restrict im, int count) noexcept
{
    for (int k = 0; k < count; ++k)
    {
        re[k] = interleaved[2 * k];
        im[k] = interleaved[2 * k + 1];
    }
}

VELLUMET_WIDEST
void interleaveComplex (const float* __restrict re, const float* __restrict im, float* __restrict interleaved, int count) noexcept
{
    for (int k = 0; k < count; ++k)
    {
        interleaved[2 * k] = re[k];
        interleaved[2 * k + 1] = im[k];
    }
}

float* alignedFloats (std::size_t count)
{
    auto* p = static_cast<float*> (fftwf_malloc (sizeof (float) * std::max<std::size_t> (count, 1)));
    if (p == nullptr)
        throw std::bad_alloc();
    std::fill (p, p + count, 0.0f);
    return p;
}

void freeAligned (float* p) noexcept
{
    if (p != nullptr)
        fftwf_free (p);
}
} // namespace vellumet
