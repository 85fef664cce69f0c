#include "Kernels.h"
#include "Simd.h"

#include <cstdlib>
#include <cstring>

namespace vellumet
{
namespace simd
{
namespace
{
Path widest() noexcept
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("avx512f"))
        return Path::avx512;
    if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
        return Path::avx2;
    return Path::base;
}

Path narrowed (Path p) noexcept
{
    const Path w = widest();
    return p < w ? p : w;
}

// VELLUMET_SIMD=base|avx2 narrows the choice, so that tests can check the
// narrower paths on any machine.
Path detect() noexcept
{
    const char* wanted = std::getenv ("VELLUMET_SIMD");
    if (wanted != nullptr && std::strcmp (wanted, "base") == 0)
        return Path::base;
    if (wanted != nullptr && std::strcmp (wanted, "avx2") == 0)
        return narrowed (Path::avx2);
    return widest();
}

// Read before its initialisation it is zero, the baseline path: always safe.
Path chosen = detect();
} // namespace

Path path() noexcept { return chosen; }
void forcePath (Path p) noexcept { chosen = narrowed (p); }
} // namespace simd

namespace kernels
{
namespace
{
#define VELLUMET_INLINE inline __attribute__ ((always_inline))

// W doubles to a native vector: 8 with AVX-512, 4 with AVX2, 2 on the
// baseline. Eight lanes are N = 8 / W such vectors, kept in arrays that the
// compiler holds in registers; wider generic vectors than the machine's own
// would go through memory.
template <int W>
struct Vec;

// Spelt out per width: an attribute on a dependent type would be dropped.
#define VELLUMET_VEC(w)                                                                 \
    template <>                                                                         \
    struct Vec<w>                                                                       \
    {                                                                                   \
        static constexpr int N = 8 / w;                                                 \
        typedef double V __attribute__ ((vector_size (8 * w)));                         \
        typedef long long L __attribute__ ((vector_size (8 * w)));                      \
        typedef std::uint32_t U __attribute__ ((vector_size (8 * w))); /* 2w lanes */   \
        typedef std::int32_t H __attribute__ ((vector_size (4 * w)));  /* w lanes */    \
    };
VELLUMET_VEC (2)
VELLUMET_VEC (4)
VELLUMET_VEC (8)

template <int W>
VELLUMET_INLINE typename Vec<W>::V ld (const double* p) noexcept
{
    typename Vec<W>::V v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

template <int W>
VELLUMET_INLINE void st (double* p, typename Vec<W>::V v) noexcept
{
    std::memcpy (p, &v, sizeof (v));
}

template <int W>
VELLUMET_INLINE typename Vec<W>::V splat (double x) noexcept
{
    return typename Vec<W>::V {} + x;
}

// ---- sums across lanes ------------------------------------------------------

typedef double v8d __attribute__ ((vector_size (64)));

VELLUMET_INLINE v8d load8 (const double* p) noexcept
{
    v8d v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

VELLUMET_INLINE void store8 (double* p, v8d v) noexcept { std::memcpy (p, &v, sizeof (v)); }

// Sums each row across its lanes as simd::laneSum's tree; with eight-wide
// vectors eight rows at a time by shuffles, which give the same additions.
template <int W>
VELLUMET_INLINE void laneSumsImpl (const double (*a)[8], int n, double* out) noexcept
{
    int i = 0;
    if constexpr (W == 8)
        for (; i + 8 <= n; i += 8)
        {
            v8d p[4], q[2];
            for (int r = 0; r < 4; ++r)
            {
                const v8d x = load8 (a[i + 2 * r]), y = load8 (a[i + 2 * r + 1]);
                p[r] = __builtin_shufflevector (x, y, 0, 8, 2, 10, 4, 12, 6, 14) + __builtin_shufflevector (x, y, 1, 9, 3, 11, 5, 13, 7, 15);
            }
            for (int r = 0; r < 2; ++r)
                q[r] = __builtin_shufflevector (p[2 * r], p[2 * r + 1], 0, 1, 8, 9, 4, 5, 12, 13)
                       + __builtin_shufflevector (p[2 * r], p[2 * r + 1], 2, 3, 10, 11, 6, 7, 14, 15);
            store8 (out + i, __builtin_shufflevector (q[0], q[1], 0, 1, 2, 3, 8, 9, 10, 11)
                                 + __builtin_shufflevector (q[0], q[1], 4, 5, 6, 7, 12, 13, 14, 15));
        }
    if constexpr (W == 4)
        for (; i + 4 <= n; i += 4)
        {
            typedef double v4d __attribute__ ((vector_size (32)));
            v4d p[4], q[2];
            for (int r = 0; r < 4; ++r)
            {
                v4d lo, hi;
                std::memcpy (&lo, a[i + r], sizeof (lo));
                std::memcpy (&hi, a[i + r] + 4, sizeof (hi));
                p[r] = __builtin_shufflevector (lo, hi, 0, 2, 4, 6) + __builtin_shufflevector (lo, hi, 1, 3, 5, 7);
            }
            for (int r = 0; r < 2; ++r)
                q[r] = __builtin_shufflevector (p[2 * r], p[2 * r + 1], 0, 2, 4, 6)
                       + __builtin_shufflevector (p[2 * r], p[2 * r + 1], 1, 3, 5, 7);
            const v4d sum = __builtin_shufflevector (q[0], q[1], 0, 2, 4, 6) + __builtin_shufflevector (q[0], q[1], 1, 3, 5, 7);
            std::memcpy (out + i, &sum, sizeof (sum));
        }
    for (; i < n; ++i)
        out[i] = simd::laneSum (a[i]);
}

// Writes the columns of the 8 x 8 block r (row a, column b) as rows:
// out[b * stride + a] = r[a][b].
VELLUMET_INLINE void transpose8 (const v8d* r, double* out, int stride) noexcept
{
    v8d t[8], u[8];
    for (int a = 0; a < 8; a += 2)
    {
        t[a] = __builtin_shufflevector (r[a], r[a + 1], 0, 8, 2, 10, 4, 12, 6, 14);
        t[a + 1] = __builtin_shufflevector (r[a], r[a + 1], 1, 9, 3, 11, 5, 13, 7, 15);
    }
    for (int a = 0; a < 8; a += 4)
        for (int h = 0; h < 2; ++h)
        {
            u[a + h] = __builtin_shufflevector (t[a + h], t[a + h + 2], 0, 1, 8, 9, 4, 5, 12, 13);
            u[a + h + 2] = __builtin_shufflevector (t[a + h], t[a + h + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        }
    for (int b = 0; b < 4; ++b)
    {
        store8 (out + b * stride, __builtin_shufflevector (u[b], u[b + 4], 0, 1, 2, 3, 8, 9, 10, 11));
        store8 (out + (b + 4) * stride, __builtin_shufflevector (u[b], u[b + 4], 4, 5, 6, 7, 12, 13, 14, 15));
    }
}

// ---- modes ------------------------------------------------------------------

// G groups of eight oscillators held in registers for the whole run.
template <int W, int G, bool start>
VELLUMET_INLINE void modesGroup (const double* c, const double* r2, double* y1, double* y2, double (*acc)[8], int n) noexcept
{
    using V = typename Vec<W>::V;
    constexpr int M = G * Vec<W>::N;
    V C[M], R[M], Y1[M], Y2[M];
    for (int v = 0; v < M; ++v)
    {
        C[v] = ld<W> (c + W * v);
        R[v] = ld<W> (r2 + W * v);
        Y1[v] = ld<W> (y1 + W * v);
        Y2[v] = ld<W> (y2 + W * v);
    }
    for (int i = 0; i < n; ++i)
    {
        for (int j = 0; j < Vec<W>::N; ++j)
        {
            V s = start ? Y1[j] : ld<W> (acc[i] + W * j) + Y1[j];
            for (int g = 1; g < G; ++g)
                s = s + Y1[g * Vec<W>::N + j];
            st<W> (acc[i] + W * j, s);
        }
        for (int v = 0; v < M; ++v)
        {
            const V y = C[v] * Y1[v] - R[v] * Y2[v];
            Y2[v] = Y1[v];
            Y1[v] = y;
        }
    }
    for (int v = 0; v < M; ++v)
    {
        st<W> (y1 + W * v, Y1[v]);
        st<W> (y2 + W * v, Y2[v]);
    }
}

// Runs a group of g (1 to G) eights.
template <int W, int G>
VELLUMET_INLINE void modesGroupOf (int g, bool start, const double* c, const double* r2, double* y1, double* y2,
                                   double (*acc)[8], int n) noexcept
{
    if constexpr (G > 1)
    {
        if (g < G)
            return modesGroupOf<W, G - 1> (g, start, c, r2, y1, y2, acc, n);
    }
    if (start)
        modesGroup<W, G, true> (c, r2, y1, y2, acc, n);
    else
        modesGroup<W, G, false> (c, r2, y1, y2, acc, n);
}

// The eights in groups of at most G, as even as can be: a lone vector's
// recurrence would wait on its own latency. The additions into acc run
// eight by eight in order however they are grouped.
template <int W, int G>
VELLUMET_INLINE void modesImpl (const double* c, const double* r2, double* y1, double* y2, int lanes, double (*acc)[8], int n) noexcept
{
    const int eights = lanes / 8;
    for (int v = 0; v < eights;)
    {
        const int rest = eights - v;
        const int groups = (rest + G - 1) / G;
        const int g = (rest + groups - 1) / groups;
        modesGroupOf<W, G> (g, v == 0, c + 8 * v, r2 + 8 * v, y1 + 8 * v, y2 + 8 * v, acc, n);
        v += g;
    }
}

template <int W>
VELLUMET_INLINE void addLaneSumsImpl (const double (*a)[8], const double* w, int n, double* buf) noexcept
{
    alignas (64) double sums[64];
    for (int i = 0; i < n; i += 64)
    {
        const int len = n - i < 64 ? n - i : 64;
        laneSumsImpl<W> (a + i, len, sums);
        for (int k = 0; k < len; ++k)
            buf[i + k] += sums[k] * w[i + k];
    }
}

VELLUMET_INLINE void mixImpl (const double* buf, int n, double gl, double gr, float* left, float* right) noexcept
{
    for (int i = 0; i < n; ++i)
        left[i] += static_cast<float> (buf[i] * gl);
    if (right != nullptr)
        for (int i = 0; i < n; ++i)
            right[i] += static_cast<float> (buf[i] * gr);
}

// ---- noise bands --------------------------------------------------------------

// Each section is a transposed direct form II band-pass, u = c0 x + z0,
// z0' = z1 - c3 u, z1' = c2 x - c4 u, run here with z1 folded into the next
// step: z0'' = (k4 x - k3 x') - c4 z0 - c3 z0' (k3 = c3 c0, k4 = c2 - c4 c0).
// The same filter, but each state now waits on one multiply-add per
// sample rather than two, so the loop runs at the arithmetic's pace.
template <int W>
VELLUMET_INLINE void bandsImpl (const Bands& f, const double (*X)[8], const double (*E)[8], int len, double (*z)[8],
                                double (*yOut)[8], double* out) noexcept
{
    if (len <= 0)
        return;
    using V = typename Vec<W>::V;
    constexpr int N = Vec<W>::N;
    V c0[N], c3[N], c4[N], k3[N], k4[N], g[N], z0[N], z2[N], z0Next[N], z2Next[N], x[N], u[N];
    for (int j = 0; j < N; ++j)
    {
        c0[j] = ld<W> (f.c0 + W * j);
        c3[j] = ld<W> (f.c3 + W * j);
        c4[j] = ld<W> (f.c4 + W * j);
        g[j] = ld<W> (f.gain + W * j);
        k3[j] = c3[j] * c0[j];
        k4[j] = ld<W> (f.c2 + W * j) - c4[j] * c0[j];
        z0[j] = ld<W> (z[0] + W * j);
        z2[j] = ld<W> (z[2] + W * j);
        // The first sample from the stored states.
        x[j] = ld<W> (X[0] + W * j);
        u[j] = c0[j] * x[j] + z0[j];
        const V u2 = c0[j] * u[j] + z2[j];
        z0Next[j] = (ld<W> (z[1] + W * j) - k3[j] * x[j]) - c3[j] * z0[j];
        z2Next[j] = (ld<W> (z[3] + W * j) - k3[j] * u[j]) - c3[j] * z2[j];
        st<W> (yOut[0] + W * j, u2 * g[j] * ld<W> (E[0] + W * j));
    }
    for (int k = 1; k < len; ++k)
        for (int j = 0; j < N; ++j)
        {
            const V xPrev = x[j], uPrev = u[j], z0Prev = z0[j], z2Prev = z2[j];
            z0[j] = z0Next[j];
            z2[j] = z2Next[j];
            x[j] = ld<W> (X[k] + W * j);
            u[j] = c0[j] * x[j] + z0[j];
            const V u2 = c0[j] * u[j] + z2[j];
            z0Next[j] = (k4[j] * xPrev - k3[j] * x[j]) - c4[j] * z0Prev - c3[j] * z0[j];
            z2Next[j] = (k4[j] * uPrev - k3[j] * u[j]) - c4[j] * z2Prev - c3[j] * z2[j];
            st<W> (yOut[k] + W * j, u2 * g[j] * ld<W> (E[k] + W * j));
        }
    laneSumsImpl<W> (yOut, len, out);
    for (int j = 0; j < N; ++j)
    {
        st<W> (z[0] + W * j, z0Next[j]);
        st<W> (z[1] + W * j, k4[j] * x[j] - c4[j] * z0[j]);
        st<W> (z[2] + W * j, z2Next[j]);
        st<W> (z[3] + W * j, k4[j] * u[j] - c4[j] * z2[j]);
    }
}

// ---- draws ----------------------------------------------------------------------

// The generator is linear over the bits, so a number of steps at once is a
// fixed 32 x 32 bit matrix, applied here a byte at a time through tables.
struct Jump
{
    std::uint32_t t[4][256] {};
};

constexpr Jump makeJump (int steps) noexcept
{
    std::uint32_t column[32] {};
    for (int c = 0; c < 32; ++c)
    {
        std::uint32_t x = std::uint32_t (1) << c;
        for (int s = 0; s < steps; ++s)
            x = xorshift (x);
        column[c] = x;
    }
    Jump j;
    for (int k = 0; k < 4; ++k)
        for (int byte = 0; byte < 256; ++byte)
            for (int bit = 0; bit < 8; ++bit)
                if ((byte >> bit) & 1)
                    j.t[k][byte] ^= column[8 * k + bit];
    return j;
}

// One lane's steps for 16, 8 and 4 lanes, and half a batch.
constexpr Jump kJump32 = makeJump (32);
constexpr Jump kJump64 = makeJump (64);
constexpr Jump kJump128 = makeJump (128);
constexpr Jump kJumpHalf = makeJump (kDrawBatch / 2);

inline std::uint32_t jump (const Jump& j, std::uint32_t x) noexcept
{
    return j.t[0][x & 255] ^ j.t[1][(x >> 8) & 255] ^ j.t[2][(x >> 16) & 255] ^ j.t[3][x >> 24];
}

// Lane j (of 2W) starts kSteps x j draws on and steps kSteps times: together
// the lanes make the next kDrawBatch draws, which are then put in order.
template <int W>
VELLUMET_INLINE void drawsImpl (std::uint32_t state, double* values) noexcept
{
    constexpr int kLanes = 2 * W;
    constexpr int kSteps = kDrawBatch / kLanes;
    const Jump& step = kSteps == 32 ? kJump32 : (kSteps == 64 ? kJump64 : kJump128);
    using U = typename Vec<W>::U;
    alignas (64) std::uint32_t lane[kLanes];
    lane[0] = state;
    for (int j = 1; j < kLanes / 2; ++j)
        lane[j] = jump (step, lane[j - 1]);
    for (int j = kLanes / 2; j < kLanes; ++j)
        lane[j] = jump (kJumpHalf, lane[j - kLanes / 2]);
    U x;
    std::memcpy (&x, lane, sizeof (x));
    if constexpr (W == 8)
    {
        typedef std::int32_t v8i __attribute__ ((vector_size (32)));
        typedef std::int32_t v16i __attribute__ ((vector_size (64)));
        const v8d scale = v8d {} + 0x1p-31;
        for (int i0 = 0; i0 < kSteps; i0 += 8)
        {
            v8d lo[8], hi[8];
            for (int a = 0; a < 8; ++a)
            {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                // 2 (x / 2^32) - 1 = (x - 2^31) / 2^31, exactly; x - 2^31 is x
                // with its top bit flipped, read as signed.
                const v16i m = (v16i) (x ^ 0x80000000u);
                const v8i l = __builtin_shufflevector (m, m, 0, 1, 2, 3, 4, 5, 6, 7);
                const v8i h = __builtin_shufflevector (m, m, 8, 9, 10, 11, 12, 13, 14, 15);
                lo[a] = __builtin_convertvector (l, v8d) * scale;
                hi[a] = __builtin_convertvector (h, v8d) * scale;
            }
            transpose8 (lo, values + i0, kSteps);
            transpose8 (hi, values + 8 * kSteps + i0, kSteps);
        }
    }
    else
    {
        using V = typename Vec<W>::V;
        using H = typename Vec<W>::H;
        const V scale = splat<W> (0x1p-31);
        for (int i = 0; i < kSteps; ++i)
        {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            // As above: the top bit flipped, read as signed, over 2^31.
            const U m = x ^ 0x80000000u;
            H half[2];
            std::memcpy (half, &m, sizeof (m));
            alignas (64) double d[kLanes];
            st<W> (d, __builtin_convertvector (half[0], V) * scale);
            st<W> (d + W, __builtin_convertvector (half[1], V) * scale);
            for (int j = 0; j < kLanes; ++j)
                values[j * kSteps + i] = d[j];
        }
    }
}

// ---- levels, glides, spreading ---------------------------------------------------

// A glide is one long dependency chain; eight of them run side by side and
// are then turned into rows.
template <int W>
VELLUMET_INLINE void glidesImpl (const double* g0, const double* gT, const double* gk, int lanes, int n, double* out, int stride) noexcept
{
    using V = typename Vec<W>::V;
    constexpr int N = Vec<W>::N;
    alignas (64) double s[8] {}, t[8] {}, k[8] {};
    for (int l = 0; l < lanes; ++l)
    {
        s[l] = g0[l];
        t[l] = gT[l];
        k[l] = gk[l];
    }
    V g[N], target[N], step[N];
    for (int j = 0; j < N; ++j)
    {
        g[j] = ld<W> (s + W * j);
        target[j] = ld<W> (t + W * j);
        step[j] = ld<W> (k + W * j);
    }
    int i = 0;
    if constexpr (W == 8)
        if (lanes == 8)
            for (; i + 8 <= n; i += 8)
            {
                v8d r[8];
                for (int a = 0; a < 8; ++a)
                {
                    g[0] = g[0] + (target[0] - g[0]) * step[0];
                    r[a] = g[0];
                }
                transpose8 (r, out + i, stride);
            }
    for (; i < n; ++i)
    {
        for (int j = 0; j < N; ++j)
        {
            g[j] = g[j] + (target[j] - g[j]) * step[j];
            st<W> (s + W * j, g[j]);
        }
        for (int l = 0; l < lanes; ++l)
            out[l * stride + i] = s[l];
    }
}

VELLUMET_INLINE void spreadImpl (const double* draw, const std::int64_t* place, int m, int n, double (*X)[8]) noexcept
{
    for (int k = 0; k < n; ++k)
        for (int b = 0; b < 8; ++b)
            X[k][b] = draw[m * k + place[b]];
}

VELLUMET_INLINE void spreadImpl8 (const double* draw, const std::int64_t* place, int m, int n, double (*X)[8]) noexcept
{
#if defined(__clang__)
    // Clang has no run-time vector permute builtin; this is the same gather.
    for (int k = 0; k < n; ++k)
        for (int b = 0; b < 8; ++b)
            X[k][b] = draw[m * k + place[b]];
#else
    typedef std::int64_t v8l __attribute__ ((vector_size (64)));
    v8l p;
    std::memcpy (&p, place, sizeof (p));
    for (int k = 0; k < n; ++k)
        store8 (X[k], __builtin_shuffle (load8 (draw + m * k), p));
#endif
}

template <int W>
VELLUMET_INLINE void strikeLevelsImpl (StrikeLevels& s, double ds, int len, const double* draw, double (*X)[8], double (*E)[8]) noexcept
{
    using V = typename Vec<W>::V;
    using L = typename Vec<W>::L;
    constexpr int N = Vec<W>::N;
    V ne0[N], ne1[N], te0[N], te1[N], d0[N], d1[N];
    L on0[N], on1[N];
    const V dt = splat<W> (ds);
    for (int j = 0; j < N; ++j)
    {
        ne0[j] = ld<W> (s.ne[0] + W * j);
        ne1[j] = ld<W> (s.ne[1] + W * j);
        te0[j] = ld<W> (s.te[0] + W * j);
        te1[j] = ld<W> (s.te[1] + W * j);
        d0[j] = ld<W> (s.d[0] + W * j);
        d1[j] = ld<W> (s.d[1] + W * j);
        on0[j] = ld<W> (s.on[0] + W * j) != 0;
        on1[j] = ld<W> (s.on[1] + W * j) != 0;
    }
    for (int k = 0; k < len; ++k)
    {
        for (int j = 0; j < N; ++j)
        {
            ne0[j] = ne0[j] * d0[j];
            te0[j] = te0[j] * dt;
            ne1[j] = ne1[j] * d1[j];
            te1[j] = te1[j] * dt;
            const V a = (V) ((L) (ne0[j] + te0[j]) & on0[j]), b = (V) ((L) (ne1[j] + te1[j]) & on1[j]);
            st<W> (E[k] + W * j, (V {} + a) + b);
        }
        std::memcpy (X[k], draw + 6 * k, sizeof (X[k]));
    }
    for (int j = 0; j < N; ++j)
    {
        st<W> (s.ne[0] + W * j, ne0[j]);
        st<W> (s.ne[1] + W * j, ne1[j]);
        st<W> (s.te[0] + W * j, te0[j]);
        st<W> (s.te[1] + W * j, te1[j]);
    }
}

template <int W>
VELLUMET_INLINE void lateLevelsImpl (double* E0, double* E1, const double* D0, const double* D1, int len, int decayFrom,
                                     double (*E)[8], int* sounding) noexcept
{
    using V = typename Vec<W>::V;
    using L = typename Vec<W>::L;
    constexpr int N = Vec<W>::N;
    V e0[N], e1[N], d0[N], d1[N];
    L count[N];
    const V floor = splat<W> (1e-7);
    for (int j = 0; j < N; ++j)
    {
        e0[j] = ld<W> (E0 + W * j);
        e1[j] = ld<W> (E1 + W * j);
        d0[j] = ld<W> (D0 + W * j);
        d1[j] = ld<W> (D1 + W * j);
        count[j] = L {};
    }
    const int hold = decayFrom < len ? decayFrom : len;
    for (int k = 0; k < len; ++k)
        for (int j = 0; j < N; ++j)
        {
            const V e = e0[j] + e1[j];
            if (k >= hold)
            {
                e0[j] = e0[j] * d0[j];
                e1[j] = e1[j] * d1[j];
            }
            const L on = e >= floor;
            st<W> (E[k] + W * j, (V) ((L) e & on));
            count[j] -= on;
        }
    for (int j = 0; j < N; ++j)
    {
        st<W> (E0 + W * j, e0[j]);
        st<W> (E1 + W * j, e1[j]);
        for (int l = 0; l < W; ++l)
            sounding[W * j + l] = int (count[j][l]);
    }
}

// ---- the three builds of each -------------------------------------------------------

// This file is built with contraction allowed (plugin/engine.cmake): the
// wider builds fuse a multiply and an add where they can, one rounding fewer,
// so they differ from the baseline build, which has no such instruction, in
// the last bits only.
#define VELLUMET_AVX2 __attribute__ ((target ("avx2,fma")))
#define VELLUMET_AVX512 __attribute__ ((target ("avx512f")))

// Defines name##Base, name##Avx2 and name##Avx512 over an Impl taking the
// vector width, and the entry point `name` that picks one.
#define VELLUMET_KERNEL(name, params, args, forBase, forAvx2, forAvx512)             \
    void name##Base params noexcept { forBase args; }                                   \
    VELLUMET_AVX2 void name##Avx2 params noexcept { forAvx2 args; }                     \
    VELLUMET_AVX512 void name##Avx512 params noexcept { forAvx512 args; }               \
    } /* namespace */                                                                   \
    void name params noexcept                                                           \
    {                                                                                   \
        switch (simd::path())                                                           \
        {                                                                               \
            case simd::Path::avx512: name##Avx512 args; break;                          \
            case simd::Path::avx2: name##Avx2 args; break;                              \
            default: name##Base args; break;                                            \
        }                                                                               \
    }                                                                                   \
    namespace                                                                           \
    {

VELLUMET_KERNEL (modes, (const double* c, const double* r2, double* y1, double* y2, int lanes, double (*acc)[8], int n),
                 (c, r2, y1, y2, lanes, acc, n), (modesImpl<2, 1>), (modesImpl<4, 2>), (modesImpl<8, 7>))
VELLUMET_KERNEL (bands, (const Bands& f, const double (*X)[8], const double (*E)[8], int len, double (*z)[8], double (*y)[8], double* out),
                 (f, X, E, len, z, y, out), bandsImpl<2>, bandsImpl<4>, bandsImpl<8>)
VELLUMET_KERNEL (addLaneSums, (const double (*a)[8], const double* w, int n, double* buf), (a, w, n, buf),
                 addLaneSumsImpl<2>, addLaneSumsImpl<4>, addLaneSumsImpl<8>)
VELLUMET_KERNEL (mix, (const double* buf, int n, double gl, double gr, float* left, float* right), (buf, n, gl, gr, left, right),
                 mixImpl, mixImpl, mixImpl)
VELLUMET_KERNEL (draws, (std::uint32_t state, double* values), (state, values), drawsImpl<2>, drawsImpl<4>, drawsImpl<8>)
VELLUMET_KERNEL (glides, (const double* g0, const double* gT, const double* gk, int lanes, int n, double* out, int stride),
                 (g0, gT, gk, lanes, n, out, stride), glidesImpl<2>, glidesImpl<4>, glidesImpl<8>)
VELLUMET_KERNEL (spread, (const double* draw, const std::int64_t* place, int m, int n, double (*X)[8]), (draw, place, m, n, X),
                 spreadImpl, spreadImpl, spreadImpl8)
VELLUMET_KERNEL (strikeLevels, (StrikeLevels& s, double ds, int len, const double* draw, double (*X)[8], double (*E)[8]),
                 (s, ds, len, draw, X, E), strikeLevelsImpl<2>, strikeLevelsImpl<4>, strikeLevelsImpl<8>)
VELLUMET_KERNEL (lateLevels, (double* E0, double* E1, const double* D0, const double* D1, int len, int decayFrom, double (*E)[8], int* sounding),
                 (E0, E1, D0, D1, len, decayFrom, E, sounding), lateLevelsImpl<2>, lateLevelsImpl<4>, lateLevelsImpl<8>)
} // namespace
} // namespace kernels
} // namespace vellumet
