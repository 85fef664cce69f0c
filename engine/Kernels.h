#pragma once

// The engine's inner loops, each compiled for several instruction sets (see
// Simd.h) and called through one entry point.

#include <cstdint>

namespace vellumet::kernels
{
// Runs packed two-pole oscillators (lanes a multiple of 8; unused lanes hold
// zeros and stay silent) for n samples: acc[i] = the lane-wise sum, vector by
// vector in order, of their outputs at sample i; then each steps
// y = c y1 - r2 y2. Nothing is written when lanes is 0.
void modes (const double* c, const double* r2, double* y1, double* y2, int lanes,
            double (*acc)[8], int n) noexcept;

// buf[i] += simd::laneSum (a[i]) x w[i] for n rows, eight rows at a time.
void addLaneSums (const double (*a)[8], const double* w, int n, double* buf) noexcept;

// left[i] += float (buf[i] x gl) and, when right is given, right[i] += float (buf[i] x gr).
void mix (const double* buf, int n, double gl, double gr, float* left, float* right) noexcept;

// The six noise bands side by side, one per lane (lanes 6 and 7 unused):
// per lane the band-pass twice in series, each in transposed direct form II,
// states z[0..3][lane]; the coefficients' rows are c0, c2, c3, c4 and the
// band's gain. out[k] = the lanes' sum, in band order, of u2 x gain x E[k]
// (simd::laneSum; the unused lanes add zeros). y is scratch of len rows.
struct Bands
{
    alignas (64) double c0[8], c2[8], c3[8], c4[8], gain[8];
};
void bands (const Bands& f, const double (*X)[8], const double (*E)[8], int len, double (*z)[8],
            double (*y)[8], double* out) noexcept;

// The late noise's levels for len samples, one band per lane: e = E0 + E1,
// taken before the sample's decay; from sample decayFrom on, E0 and E1 are
// then multiplied by D0 and D1. E[k] = e where e >= 1e-7, else 0. A band's
// level only falls, so its sounding samples come first: sounding[b] counts them.
void lateLevels (double* E0, double* E1, const double* D0, const double* D1, int len, int decayFrom,
                 double (*E)[8], int* sounding) noexcept;

// Spreads runs of draws over the band lanes: for n samples, X[k][b] =
// draw[m k + place[b]] (place[b] < 8). Reads up to 8 draws past m (n - 1).
void spread (const double* draw, const std::int64_t* place, int m, int n, double (*X)[8]) noexcept;

// The strike noise's levels once every sounding slot is past its rise, one
// band per lane and hit h = 0, 1: each sample Ne[h] *= D[h] and Te[h] *= Ds,
// then E[k] = (0 + (Ne[0] + Te[0])) + (Ne[1] + Te[1]), a hit adding only in
// the lanes where On[h] is set. Also copies the sample's eight draws from
// draw + 6 k into X[k] (the two extra lanes meet zero coefficients).
struct StrikeLevels
{
    alignas (64) double ne[2][8], te[2][8], d[2][8], on[2][8];
};
void strikeLevels (StrikeLevels& s, double ds, int len, const double* draw, double (*X)[8], double (*E)[8]) noexcept;

// The choke's glides of up to eight voices side by side: lane l steps
// g = g + (gT - g) x gk from g0[l] and writes its gain after step i + 1 to
// out[l * stride + i], for n samples; lanes at or beyond `lanes` write nothing.
void glides (const double* g0, const double* gT, const double* gk, int lanes, int n, double* out, int stride) noexcept;

// The 512 xorshift draws that follow `state`, in order, as 2u - 1 with
// u = the draw's state / 2^32. The mapping is exact both ways (drawState).
constexpr int kDrawBatch = 512;
void draws (std::uint32_t state, double* values) noexcept;
inline std::uint32_t drawState (double value) noexcept
{
    return std::uint32_t ((value + 1.0) * 2147483648.0);
}

// The one step of the engine's 32-bit xorshift.
constexpr std::uint32_t xorshift (std::uint32_t x) noexcept
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}
} // namespace vellumet::kernels
