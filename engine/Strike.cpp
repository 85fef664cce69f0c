// The strike: its tonal modes (faded out while the ring fades in) and its
// noise in six bands, the hand on the skin.
#include "VellumetEngine.h"

#include <algorithm>
#include <iterator>
#include <cmath>

namespace vellumet
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
// The noise runs only while the voice is younger than this: 3840 samples at 48 kHz.
constexpr double kNoiseSeconds = 0.08;
} // namespace

void Engine::prepareBands() noexcept
{
    // Per-sample decay with a 25 ms time constant, shared by every tail envelope (nTe).
    nDs = std::exp (-1.0 / (0.025 * sr));
    for (int b = 0; b < kBands; ++b)
    {
        const double fb = table::NB[b][0];
        const double q = table::NB[b][1];
        // The centre is held below 0.42 of the rate, 20160 Hz at 48 kHz, so w stays well under pi.
        const double fc = std::min (fb, 0.42 * sr);
        const double w = 2.0 * kPi * fc / sr;
        const double alpha = std::sin (w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        // A constant-peak band-pass biquad normalised by a0; its middle numerator term is zero,
        // which is why the lanes below carry no c1.
        nbC[b][0] = alpha / a0;
        nbC[b][1] = 0.0;
        nbC[b][2] = -alpha / a0;
        nbC[b][3] = -2.0 * std::cos (w) / a0;
        nbC[b][4] = (1.0 - alpha) / a0;
        // A band whose centre lies near Nyquist is silenced; its filter still runs.
        nbG[b] = fb > 0.45 * sr ? 0.0 : table::NBK[b] * std::sqrt (sr / 48000.0);
    }
    // Reset first so any lanes past kBands stay zero.
    bandLanes = kernels::Bands {};
    for (int b = 0; b < kBands; ++b)
    {
        bandLanes.c0[b] = nbC[b][0];
        bandLanes.c2[b] = nbC[b][2];
        bandLanes.c3[b] = nbC[b][3];
        bandLanes.c4[b] = nbC[b][4];
        bandLanes.gain[b] = nbG[b];
    }
}

// Sets up both hits' strike modes and noise bands; a hit that is null or weighs under 1e-6 gets no
// modes and a zero noise peak.
void Engine::setUpStrike (Voice& voice, const Hit* hits[2], const double w[2], double r) noexcept
{
    const double cf = voice.cf;
    for (int j = 0; j < 2; ++j)
    {
        const Hit* hit = hits[j];
        const bool sounds = hit != nullptr && w[j] >= 1e-6;
        const int count = sounds ? hit->strike.count : 0;
        for (int i = 0; i < kMaxModes; ++i)
        {
            const int q = j * kMaxModes + i;
            voice.strike.eOn[q] = false;
            if (i >= count)
                continue;
            const double wb = 2.0 * kPi * hit->strike.f[i] * r / sr;
            if (wb >= 0.95 * kPi)
                continue;
            // The pole radius makes the mode fall by e^-6.9, about 60 dB, over T/r seconds, so
            // tuning up shortens it; T/r is floored at 1 ms.
            const double rr = std::exp (-6.9 / (std::max (hit->strike.T[i] / r, 0.001) * sr));
            const double a = hit->strike.ar[i] * w[j];
            const double b = hit->strike.ai[i] * w[j];
            const double wr = wb * cf;
            voice.strike.ewB[q] = wb;
            voice.strike.err[q] = rr;
            voice.strike.ec[q] = 2.0 * rr * std::cos (wr);
            voice.strike.er2[q] = rr * rr;
            voice.strike.ey1[q] = a;
            // This previous state makes the first output rr(a cos wr - b sin wr): the mode starts
            // at complex amplitude a + ib.
            voice.strike.ey2[q] = (a * std::cos (wr) + b * std::sin (wr)) / rr;
            voice.strike.eOn[q] = true;
        }

        for (int b = 0; b < kBands; ++b)
        {
            const int q = j * kBands + b;
            const double* row = hit != nullptr ? hit->nb[b] : nullptr;
            // Row is only read when sounds, which implies a hit; a present hit too light to sound
            // keeps a zero peak.
            voice.noise.nPk[q] = sounds ? w[j] * std::pow (10.0, row[0] / 20.0) : 0.0;
            if (row == nullptr)
                continue;
            // The rise lasts at least one sample and starts that long before row[1] seconds, so
            // the raised cosine peaks at row[1].
            voice.noise.nRise[q] = std::max (1.0, row[2] * sr);
            voice.noise.nT0[q] = row[1] * sr - voice.noise.nRise[q];
            voice.noise.nD[q] = std::exp (-1.0 / (row[3] * sr));
            // The tail starts row[4] dB relative to the peak.
            voice.noise.nTl[q] = voice.noise.nPk[q] * std::pow (10.0, row[4] / 20.0);
            voice.noise.ne[q] = 0;
            voice.noise.nTe[q] = 0;
        }
    }
    std::fill (&voice.noise.nz[0][0], &voice.noise.nz[0][0] + 4 * 8, 0.0);
}

// Adds this block's strike modes and noise into buf and reports whether either still runs, which
// keeps the voice alive.
bool Engine::strikeBlock (Voice& voice, int n, const double* G, double sp) noexcept
{
    const double done = voice.n;
    const int ms = voice.mStart;
    const int mx = voice.mXf;
    const bool modesRun = done < ms + mx;
    const bool noiseRuns = done < kNoiseSeconds * sr;

    if (modesRun)
    {
        // Whole before the hand-over, fading out through it, silent after.
        double* W = fadeBuf;
        // This fade is the complement of the ring's, 0.5 + 0.5 cos against 0.5 - 0.5 cos, so the
        // two weights sum to one across the hand-over.
        for (int i = 0; i < fadeFrom; ++i)
            W[i] = G[i] * sp;
        for (int i = fadeFrom; i < fadeTo; ++i)
            W[i] = (0.5 + 0.5 * fadeCos[i]) * G[i] * sp;
        // The modes are still stepped after the fade but weigh zero, until modesRun turns false.
        std::fill (W + fadeTo, W + n, 0.0);
        int slots[Voice::kSlots];
        int count = 0;
        // Branch-free compaction: each slot is written at position count, which only advances when
        // the slot is on.
        for (int q = 0; q < Voice::kSlots; ++q)
        {
            slots[count] = q;
            count += voice.strike.eOn[q] ? 1 : 0;
        }
        modeBank.run (slots, count, voice.strike.ec, voice.strike.er2, voice.strike.ey1, voice.strike.ey2, W, buf, 0, n);
    }

    if (noiseRuns)
    {
        for (int start = 0; start < n; start += kNoiseChunk)
        {
            const int len = std::min (kNoiseChunk, n - start);

            // Draws and envelopes: one draw per band per sample, sounding or
            // not, so that overlapping bands do not add up in phase.
            const double* draw = takeDraws (len * kBands);

            // Sample by sample while some slot still rises (the first few
            // milliseconds), then all bands and both hits side by side.
            double risen = 0;
            for (int q = 0; q < Voice::kNoise; ++q)
                if (voice.noise.nPk[q] != 0)
                    risen = std::max (risen, voice.noise.nT0[q] + voice.noise.nRise[q]);
            const double t0 = done + start;
            // E.g. risen 100, t0 64, len 64 gives split 36: samples 0 to 35 go one by one, the
            // other 28 through the kernel.
            const int split = risen <= t0 ? 0 : static_cast<int> (std::min<double> (len, std::ceil (risen - t0)));
            for (int k = 0; k < split; ++k)
            {
                const double t = t0 + k;
                for (int b = 0; b < kBands; ++b)
                {
                    noiseX[k][b] = draw[k * kBands + b];
                    double e = 0;
                    for (int h = 0; h < 2; ++h)
                    {
                        const int q = h * kBands + b;
                        if (voice.noise.nPk[q] == 0 || t < voice.noise.nT0[q])
                            continue;
                        if (t < voice.noise.nT0[q] + voice.noise.nRise[q])
                        {
                            // A raised cosine from zero to the peak over nRise samples, scaling
                            // body and tail together.
                            const double a = 0.5 - 0.5 * std::cos (kPi * (t - voice.noise.nT0[q]) / voice.noise.nRise[q]);
                            voice.noise.ne[q] = voice.noise.nPk[q] * a;
                            voice.noise.nTe[q] = voice.noise.nTl[q] * a;
                        }
                        else
                        {
                            // Past the rise the body decays at its band's rate and the tail at the
                            // shared 25 ms rate.
                            voice.noise.ne[q] *= voice.noise.nD[q];
                            voice.noise.nTe[q] *= nDs;
                        }
                        e += voice.noise.ne[q] + voice.noise.nTe[q];
                    }
                    noiseE[k][b] = e;
                }
            }
            if (split < len)
            {
                kernels::StrikeLevels s {};
                for (int h = 0; h < 2; ++h)
                    for (int b = 0; b < kBands; ++b)
                    {
                        const int q = h * kBands + b;
                        s.ne[h][b] = voice.noise.ne[q];
                        s.te[h][b] = voice.noise.nTe[q];
                        s.d[h][b] = voice.noise.nD[q];
                        s.on[h][b] = voice.noise.nPk[q] != 0 ? 1.0 : 0.0;
                    }
                kernels::strikeLevels (s, nDs, len - split, draw + split * kBands, noiseX + split, noiseE + split);
                for (int h = 0; h < 2; ++h)
                    for (int b = 0; b < kBands; ++b)
                    {
                        voice.noise.ne[h * kBands + b] = s.ne[h][b];
                        voice.noise.nTe[h * kBands + b] = s.te[h][b];
                    }
            }

            // Runs the chunk through the band filters into noiseSum, one value per sample, then
            // weights it by the gain and the strike level.
            kernels::bands (bandLanes, noiseX, noiseE, len, voice.noise.nz, noiseY, noiseSum);
            for (int k = 0; k < len; ++k)
                buf[start + k] += noiseSum[k] * G[start + k] * sp;
        }
    }

    return modesRun || noiseRuns;
}
} // namespace vellumet
