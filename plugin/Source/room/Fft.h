#pragma once

#include <cstddef>

namespace vellumet
{
// Real transforms on the system's FFTW, single precision. Plans are made
// once per size for the whole process (never on the audio thread) and only
// executed afterwards, which FFTW allows from any thread at once.
//
// Plans are made with the planner's estimate, never by timing: a timed plan
// may pick another algorithm from run to run and round differently, and
// renders must be reproducible.
class Fft
{
public:
    // Message thread (or any thread that may allocate). `size` a power of two.
    static const Fft& forSize (int size);

    // `time` holds size floats; `bins` size/2 + 1 interleaved complex values.
    // Both must come from alignedFloats (the plans were made for that alignment).
    void forward (const float* time, float* bins) const noexcept;

    // Unnormalised (the result is size times the signal) and destroys `bins`.
    void inverse (float* bins, float* time) const noexcept;

    int size() const noexcept { return n; }

    // When the process (or the plug-in's library) goes: nothing plays then.
    ~Fft();

private:
    Fft() = default;
    int n = 0;
    void* forwardPlan = nullptr;
    void* inversePlan = nullptr;
};

// acc += x * g over `count` complex values in split form (real parts and
// imaginary parts in separate arrays), with the widest vectors the processor
// has.
void complexMultiplyAdd (float* accRe, float* accIm, const float* xRe, const float* xIm,
                         const float* gRe, const float* gIm, int count) noexcept;

// The convolution's other inner loops, likewise with the widest vectors.
// sum[i] = sum over k < taps of tap[k] * x[i - k] (x reaches taps - 1 back).
void directConvolve (const float* tap, int taps, const float* x, float* sum, int n) noexcept;
void addTo (float* sum, const float* y, int n) noexcept;
void splitComplex (const float* interleaved, float* re, float* im, int count) noexcept;
void interleaveComplex (const float* re, const float* im, float* interleaved, int count) noexcept;

// Memory aligned as the FFT's plans expect, zeroed. Allocates.
float* alignedFloats (std::size_t count);
void freeAligned (float* p) noexcept;

// A fixed array of aligned floats, owned.
class AlignedBuffer
{
public:
    AlignedBuffer() = default;
    explicit AlignedBuffer (std::size_t count) : data_ (alignedFloats (count)), size_ (count) {}
    ~AlignedBuffer() { freeAligned (data_); }
    AlignedBuffer (AlignedBuffer&& o) noexcept : data_ (o.data_), size_ (o.size_) { o.data_ = nullptr; o.size_ = 0; }
    AlignedBuffer& operator= (AlignedBuffer&& o) noexcept
    {
        if (this != &o)
        {
            freeAligned (data_);
            data_ = o.data_; size_ = o.size_;
            o.data_ = nullptr; o.size_ = 0;
        }
        return *this;
    }
    AlignedBuffer (const AlignedBuffer&) = delete;
    AlignedBuffer& operator= (const AlignedBuffer&) = delete;

    float* data() noexcept { return data_; }
    const float* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }

private:
    float* data_ = nullptr;
    std::size_t size_ = 0;
};
} // namespace vellumet
