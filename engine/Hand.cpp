// The hand: how a new hit stops the last, how the hand left on the skin
// shortens the ring, and the late noise of damped hits.
#include "VellumetEngine.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstring>

namespace vellumet
{
void Engine::chokeDrum (int drum, double m) noexcept
{
    double keep = 1.0 - p[pChoke] * (0.4 + 0.6 * m);
    double kt = 0.01;
    if (kDrums[drum].metal)
    {
        // A crunch stops ringing cymbals whatever the choke setting.
        keep = std::min (keep, 1.0 - m);
        kt = 0.004;
    }
    const double gk = 1.0 - std::exp (-1.0 / (kt * sr));
    for (auto& voice : v)
    {
        if (voice.active && voice.drum == drum)
        {
            voice.gT *= keep;
            voice.gk = gk;
        }
    }
}

void Engine::ringTimeScales (int set, double m, double s, double ts[2]) const noexcept
{
    const double ring = p[pRing];
    if (kHand[set])
    {
        ts[0] = ring * std::pow (0.2, m * m) * std::pow (s, 0.7);
        ts[1] = std::pow (s, 0.5);  // the hand itself: ring does not stretch it
    }
    else
    {
        ts[0] = ring * std::pow (s, 0.7);
        ts[1] = ring * std::pow (s, 0.5);
    }
}

void Engine::setUpLateNoise (Voice& voice, const Hit* hits[2], const double w[2], double r, double m, bool hand) noexcept
{
    voice.late.lOn = false;
    for (int j = 0; j < 2; ++j)
    {
        const Hit* hit = hits[j];
        const bool sounds = hit != nullptr && hit->hasLate && w[j] >= 1e-6;
        for (int b = 0; b < kBands; ++b)
        {
            const int q = j * kBands + b;
            voice.late.lE[q] = 0;
            if (! sounds || hit->lt[b][0] < -150.0)
                continue;
            voice.late.lE[q] = std::pow (10.0, hit->lt[b][0] / 20.0) * w[j];
            const double K = (j == 0 && hand) ? std::pow (0.2, m * m) : 1.0;
            voice.late.lD[q] = std::exp (-1.0 / (std::max (hit->lt[b][1] / r * K, 0.002) * sr));
            voice.late.lOn = true;
        }
    }
    std::fill (&voice.late.lz[0][0], &voice.late.lz[0][0] + 4 * 8, 0.0);
}

bool Engine::lateNoise (Voice& voice, int n, const double* G) noexcept
{
    const double done = voice.n;
    const int ms = voice.mStart;
    const int mx = voice.mXf;
    if (done + n <= ms)
        return true;

    bool audible = false;
    const int first = static_cast<int> (std::max (0.0, ms - done));
    for (int start = first; start < n; start += kNoiseChunk)
    {
        const int len = std::min (kNoiseChunk, n - start);

        // Levels first: they decide which bands draw. The level holds during
        // the fade-in, then each band decays. A band's level only falls, so a
        // band that has gone quiet never sounds again and its lane may run on
        // with whatever input it is given.
        alignas (64) double e0[8] {}, e1[8] {}, d0[8] {}, d1[8] {};
        for (int b = 0; b < kBands; ++b)
        {
            e0[b] = voice.late.lE[b];
            e1[b] = voice.late.lE[kBands + b];
            d0[b] = voice.late.lD[b];
            d1[b] = voice.late.lD[kBands + b];
        }
        const double t0 = done + start - ms;
        const int decayFrom = t0 >= mx ? 0 : static_cast<int> (std::min<double> (len, mx - t0));
        int sounding[8];
        kernels::lateLevels (e0, e1, d0, d1, len, decayFrom, noiseE, sounding);
        int count = 0;
        for (int b = 0; b < kBands; ++b)
        {
            voice.late.lE[b] = e0[b];
            voice.late.lE[kBands + b] = e1[b];
            count += sounding[b];
        }
        if (count > 0)
            audible = true;

        // The draws, in the order rnd() would make them: sample, then band.
        // While every band sounds, a sample's six draws lie side by side; the
        // two spare lanes meet zero coefficients, so eight are copied at once.
        const double* draw = takeDraws (count);
        const int all = *std::min_element (sounding, sounding + kBands);
        for (int k = 0; k < all; ++k)
            std::memcpy (noiseX[k], draw + kBands * k, sizeof (noiseX[k]));
        // Then runs of samples in which the same m bands sound: each band
        // takes its place among them; a quiet band takes any draw, unheard.
        for (int k = all, at = kBands * all; k < len;)
        {
            std::int64_t place[8] {};
            int m = 0, end = len;
            for (int b = 0; b < kBands; ++b)
            {
                place[b] = k < sounding[b] ? m++ : 0;
                if (k < sounding[b])
                    end = std::min (end, sounding[b]);
            }
            if (m == 0)
                break;
            kernels::spread (draw + at, place, m, end - k, noiseX + k);
            at += m * (end - k);
            k = end;
        }

        kernels::bands (bandLanes, noiseX, noiseE, len, voice.late.lz, noiseY, noiseSum);
        // The fade-in, then (F = 1) the plain sum.
        const int faded = std::clamp (fadeTo - start, 0, len);
        for (int k = 0; k < faded; ++k)
            buf[start + k] += noiseSum[k] * (0.5 - 0.5 * fadeCos[start + k]) * G[start + k];
        for (int k = faded; k < len; ++k)
            buf[start + k] += noiseSum[k] * G[start + k];
    }
    if (! audible)
        voice.late.lOn = false;
    return audible;
}
} // namespace vellumet
