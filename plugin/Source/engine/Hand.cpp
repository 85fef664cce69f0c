// The hand: how a new hit stops the last, how the hand left on the skin
// shortens the ring, and the late noise of damped hits.
#include "VellumetEngine.h"
#include "engine/BandFilter.h"

#include <algorithm>
#include <iterator>
#include <cmath>

namespace vellumet
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
}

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
    voice.lOn = false;
    for (int j = 0; j < 2; ++j)
    {
        const Hit* hit = hits[j];
        const bool sounds = hit != nullptr && hit->hasLate && w[j] >= 1e-6;
        for (int b = 0; b < kBands; ++b)
        {
            const int q = j * kBands + b;
            voice.lE[q] = 0;
            if (! sounds || hit->lt[b][0] < -150.0)
                continue;
            voice.lE[q] = std::pow (10.0, hit->lt[b][0] / 20.0) * w[j];
            const double K = (j == 0 && hand) ? std::pow (0.2, m * m) : 1.0;
            voice.lD[q] = std::exp (-1.0 / (std::max (hit->lt[b][1] / r * K, 0.002) * sr));
            voice.lOn = true;
        }
    }
    std::fill (std::begin (voice.lz), std::end (voice.lz), 0.0);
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

        // Levels and draws, sample by sample, band by band: the order of the draws.
        for (int k = 0; k < len; ++k)
        {
            const double t = done + start + k - ms;
            for (int b = 0; b < kBands; ++b)
            {
                double& e0 = voice.lE[b];
                double& e1 = voice.lE[kBands + b];
                const double e = e0 + e1;
                if (t >= mx)
                {
                    // The level holds during the fade-in, then each band decays.
                    if (e0 != 0) e0 *= voice.lD[b];
                    if (e1 != 0) e1 *= voice.lD[kBands + b];
                }
                // A band this quiet draws nothing and runs no filter step.
                const bool sounds = e >= 1e-7;
                noiseE[k][b] = sounds ? e : 0.0;
                noiseX[k][b] = sounds ? 2.0 * rnd() - 1.0 : 0.0;
                audible = audible || sounds;
            }
        }

        // The filters, with the six bands' chains side by side and their
        // states in locals, which the compiler can keep out of memory.
        double z[4 * kBands];
        std::copy (std::begin (voice.lz), std::end (voice.lz), z);
        for (int k = 0; k < len; ++k)
        {
            const double t = done + start + k - ms;
            const double F = t < mx ? 0.5 - 0.5 * std::cos (kPi * t / mx) : 1.0;
            double sum = 0;
            for (int b = 0; b < kBands; ++b)
                if (noiseE[k][b] != 0)
                    sum += bandStep (nbC[b], noiseX[k][b], z + 4 * b) * nbG[b] * noiseE[k][b];
            buf[start + k] += sum * F * G[start + k];
        }
        std::copy (std::begin (z), std::end (z), voice.lz);
    }
    if (! audible)
        voice.lOn = false;
    return audible;
}
} // namespace vellumet
