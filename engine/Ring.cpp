// The ring: the modes that take over from the strike and sound on, tuned
// by the bend, faded in over the hand-over, each off for good once quiet.
#include "VellumetEngine.h"

#include <algorithm>
#include <cmath>

namespace vellumet
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
} // namespace

void Engine::setUpRing (Voice& voice, const Hit* hits[2], const double w[2], const double ts[2], double r) noexcept
{
    const double cf = voice.cf;
    voice.ring.rbSpan[0] = voice.ring.rbSpan[1] = -1;
    for (int j = 0; j < 2; ++j)
    {
        const Hit* hit = hits[j];
        const int count = (hit != nullptr && w[j] >= 1e-6) ? hit->ring.count : 0;
        for (int i = 0; i < kMaxModes; ++i)
        {
            const int o = j * kMaxModes + i;
            voice.ring.env[o] = 0;
            if (i >= count)
                continue;
            const double wb = 2.0 * kPi * hit->ring.f[i] * r / sr;
            if (1.2 * wb >= 0.9 * kPi)
                continue;
            const double T = std::max (hit->ring.T[i] * ts[j], 0.01);
            const double rr = std::exp (-6.9 / (T * sr));
            const double a = hit->ring.ar[i] * w[j];
            const double b = hit->ring.ai[i] * w[j];
            const double wr = wb * cf;
            voice.ring.wB[o] = wb;
            voice.ring.rr[o] = rr;
            voice.ring.c[o] = 2.0 * rr * std::cos (wr);
            voice.ring.r2[o] = rr * rr;
            voice.ring.y1[o] = a;
            voice.ring.y2[o] = (a * std::cos (wr) + b * std::sin (wr)) / rr;
            voice.ring.env[o] = std::sqrt (a * a + b * b);
            voice.ring.rb[o] = std::pow (rr, 128.0);
        }
    }
}

void Engine::retune (Voice& voice, double cf) noexcept
{
    voice.cf = cf;
    for (int o = 0; o < Voice::kSlots; ++o)
    {
        if (voice.ring.env[o] != 0)
            voice.ring.c[o] = 2.0 * voice.ring.rr[o] * std::cos (voice.ring.wB[o] * cf);
        if (voice.strike.eOn[o])
            voice.strike.ec[o] = 2.0 * voice.strike.err[o] * std::cos (voice.strike.ewB[o] * cf);
    }
}

void Engine::prepareFade (const Voice& voice, int n) noexcept
{
    const double done = voice.n;
    const int ms = voice.mStart;
    const int mx = voice.mXf;
    fadeFrom = static_cast<int> (std::clamp<double> (ms - done, 0, n));
    fadeTo = static_cast<int> (std::clamp<double> (ms + mx - done, 0, n));
    for (int i = fadeFrom; i < fadeTo; ++i)
        fadeCos[i] = std::cos (kPi * (done + i - ms) / mx);
}

int Engine::ringBlock (Voice& voice, int n, const double* G) noexcept
{
    const double done = voice.n;
    const int ms = voice.mStart;
    const int first = static_cast<int> (std::max (0.0, ms - done));

    // The hand-over fade is the same for every mode: fold it into the gain
    // once. Past the fade (F = 1) the gain itself serves.
    const double* W = G;
    if (fadeTo > first)
    {
        double* faded = fadeBuf;
        for (int i = first; i < fadeTo; ++i)
            faded[i] = (0.5 - 0.5 * fadeCos[i]) * G[i];
        std::copy (G + fadeTo, G + n, faded + fadeTo);
        W = faded;
    }

    // Without a branch: which slots are off follows no pattern.
    int slots[Voice::kSlots];
    int count = 0;
    for (int o = 0; o < Voice::kSlots; ++o)
    {
        slots[count] = o;
        count += voice.ring.env[o] != 0 ? 1 : 0;
    }
    modeBank.run (slots, count, voice.ring.c, voice.ring.r2, voice.ring.y1, voice.ring.y2, W, buf, first, n);
    ringWork += std::uint64_t (count) * std::uint64_t (n - first);

    // The amplitude estimate moves once per block; a mode below 1e-6 is off for good.
    int live = 0;
    const double blocks = (n - first) / 128.0;
    int entry = blocks == voice.ring.rbSpan[0] ? 0 : (blocks == voice.ring.rbSpan[1] ? 1 : -1);
    if (entry < 0)
    {
        // A mode that is live now was live when the powers were last taken.
        entry = voice.ring.rbSpan[0] < voice.ring.rbSpan[1] ? 0 : 1;
        for (int k = 0; k < count; ++k)
            voice.ring.rbPow[entry][slots[k]] = std::pow (voice.ring.rb[slots[k]], blocks);
        voice.ring.rbSpan[entry] = blocks;
    }
    const double* power = voice.ring.rbPow[entry];
    for (int k = 0; k < count; ++k)
    {
        const int o = slots[k];
        const double env = voice.ring.env[o] * power[o];
        voice.ring.env[o] = env < 1e-6 ? 0.0 : env;
        live += env < 1e-6 ? 0 : 1;
    }
    return live;
}
} // namespace vellumet
