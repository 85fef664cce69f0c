// The strike: its tonal modes (faded out while the ring fades in) and its
// noise in six bands, the hand on the skin.
#include "VellumetEngine.h"
#include "engine/BandFilter.h"
#include "engine/ModeBank.h"

#include <algorithm>
#include <iterator>
#include <cmath>

namespace vellumet
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kNoiseSeconds = 0.08;
} // namespace

void Engine::prepareBands() noexcept
{
    // Per-sample decay of the noise's second envelope, with a 25 ms time constant: at 48 kHz,
    // exp(-1/1200).
    nDs = std::exp (-1.0 / (0.025 * sr));
    for (int b = 0; b < kBands; ++b)
    {
        const double fb = table::NB[b][0];
        const double q = table::NB[b][1];
        // Centres above 0.42 of the rate are pulled down so that w stays below pi. At 44100 Hz a
        // 20 kHz band is tuned to 18522 Hz, and since 20000 also exceeds 0.45 x 44100 = 19845, its
        // gain below is zero.
        const double fc = std::min (fb, 0.42 * sr);
        const double w = 2.0 * kPi * fc / sr;
        const double alpha = std::sin (w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        // Band-pass coefficients with unit peak gain, divided through by a0; the middle
        // feed-forward term is zero, which is why c1 is unused.
        nbC[b][0] = alpha / a0;
        nbC[b][1] = 0.0;
        nbC[b][2] = -alpha / a0;
        nbC[b][3] = -2.0 * std::cos (w) / a0;
        nbC[b][4] = (1.0 - alpha) / a0;
        // A band whose centre lies near Nyquist is silenced; its filter still runs.
        nbG[b] = fb > 0.45 * sr ? 0.0 : table::NBK[b] * std::sqrt (sr / 48000.0);
    }
}

void Engine::setUpStrike (Voice& voice, const Hit* hits[2], const double w[2], double r) noexcept
{
    const double cf = voice.cf;
    for (int j = 0; j < 2; ++j)
    {
        const Hit* hit = hits[j];
        const bool sounds = hit != nullptr && w[j] >= 1e-6;
        // A missing hit, or one weighted under 1e-6, keeps all its mode slots off.
        const int count = sounds ? hit->strike.count : 0;
        for (int i = 0; i < kMaxModes; ++i)
        {
            // Hit j's slots start at j x kMaxModes, so the two hits' modes never share a slot.
            const int q = j * kMaxModes + i;
            voice.eOn[q] = false;
            if (i >= count)
                continue;
            const double wb = 2.0 * kPi * hit->strike.f[i] * r / sr;
            // Modes at or above 0.95 pi radians per sample, near Nyquist, stay off.
            if (wb >= 0.95 * kPi)
                continue;
            // -6.9 is about ln(0.001), so a mode falls 60 dB over T/r seconds, with T/r floored at
            // 1 ms.
            const double rr = std::exp (-6.9 / (std::max (hit->strike.T[i] / r, 0.001) * sr));
            const double a = hit->strike.ar[i] * w[j];
            const double b = hit->strike.ai[i] * w[j];
            const double wr = wb * cf;
            voice.ewB[q] = wb;
            voice.err[q] = rr;
            // These seeds make the oscillator follow rr^n (a cos(wr n) - b sin(wr n)) from sample
            // 0, with wr scaled by cf and ewB keeping the unscaled wb.
            voice.ec[q] = 2.0 * rr * std::cos (wr);
            voice.er2[q] = rr * rr;
            voice.ey1[q] = a;
            voice.ey2[q] = (a * std::cos (wr) + b * std::sin (wr)) / rr;
            voice.eOn[q] = true;
        }

        for (int b = 0; b < kBands; ++b)
        {
            const int q = j * kBands + b;
            const double* row = hit != nullptr ? hit->nb[b] : nullptr;
            // row[0] is read only when sounds is true, which implies a hit; a present but silent
            // hit still gets its band times, with a peak of 0.
            voice.nPk[q] = sounds ? w[j] * std::pow (10.0, row[0] / 20.0) : 0.0;
            if (row == nullptr)
                continue;
            // The rise lasts at least one sample, and nT0 is where it starts, so the peak lands at
            // row[1] seconds.
            voice.nRise[q] = std::max (1.0, row[2] * sr);
            voice.nT0[q] = row[1] * sr - voice.nRise[q];
            voice.nD[q] = std::exp (-1.0 / (row[3] * sr));
            voice.nTl[q] = voice.nPk[q] * std::pow (10.0, row[4] / 20.0);
            voice.ne[q] = 0;
            voice.nTe[q] = 0;
        }
    }
    std::fill (std::begin (voice.nz), std::end (voice.nz), 0.0);
}

bool Engine::strikeBlock (Voice& voice, int n, const double* G, double sp) noexcept
{
    const double done = voice.n;
    const int ms = voice.mStart;
    const int mx = voice.mXf;
    // Modes keep running until their fade-out ends, mx samples after ms.
    const bool modesRun = done < ms + mx;
    // Checked at the block start only, so a block that starts inside the first 80 ms runs its
    // noise in full.
    const bool noiseRuns = done < kNoiseSeconds * sr;

    if (modesRun)
    {
        double* W = fadeBuf;
        for (int i = 0; i < n; ++i)
        {
            const double t = done + i;
            // F holds at 1 until ms, then falls as a half cosine to 0 over mx samples, e.g. 0.5 at
            // ms + mx/2.
            const double F = t < ms ? 1.0 : (t < ms + mx ? 0.5 + 0.5 * std::cos (kPi * (t - ms) / mx) : 0.0);
            W[i] = F * G[i] * sp;
        }
        int slots[Voice::kSlots];
        int count = 0;
        // Only live slots from both hits are passed, so modes that are off cost nothing.
        for (int q = 0; q < Voice::kSlots; ++q)
            if (voice.eOn[q])
                slots[count++] = q;
        runModes (slots, count, voice.ec, voice.er2, voice.ey1, voice.ey2, W, buf, 0, n);
    }

    if (noiseRuns)
    {
        for (int start = 0; start < n; start += kNoiseChunk)
        {
            const int len = std::min (kNoiseChunk, n - start);

            // Draws and envelopes: one draw per band per sample, sounding or
            // not, so that overlapping bands do not add up in phase.
            for (int k = 0; k < len; ++k)
            {
                const double t = done + start + k;
                for (int b = 0; b < kBands; ++b)
                {
                    noiseX[k][b] = 2.0 * rnd() - 1.0;
                    double e = 0;
                    for (int h = 0; h < 2; ++h)
                    {
                        const int q = h * kBands + b;
                        // A band waits until its rise starts; a peak of 0 skips it entirely.
                        if (voice.nPk[q] == 0 || t < voice.nT0[q])
                            continue;
                        if (t < voice.nT0[q] + voice.nRise[q])
                        {
                            const double a = 0.5 - 0.5 * std::cos (kPi * (t - voice.nT0[q]) / voice.nRise[q]);
                            voice.ne[q] = voice.nPk[q] * a;
                            voice.nTe[q] = voice.nTl[q] * a;
                        }
                        else
                        {
                            // After the rise, the main level decays by its own nD and the second
                            // level by the shared nDs, once per sample.
                            voice.ne[q] *= voice.nD[q];
                            voice.nTe[q] *= nDs;
                        }
                        e += voice.ne[q] + voice.nTe[q];
                    }
                    noiseE[k][b] = e;
                }
            }

            // The filters, with the six bands' chains side by side and their
            // states in locals, which the compiler can keep out of memory.
            double z[4 * kBands];
            std::copy (std::begin (voice.nz), std::end (voice.nz), z);
            for (int k = 0; k < len; ++k)
            {
                double sum = 0;
                for (int b = 0; b < kBands; ++b)
                    sum += bandStep (nbC[b], noiseX[k][b], z + 4 * b) * nbG[b] * noiseE[k][b];
                buf[start + k] += sum * G[start + k] * sp;
            }
            std::copy (std::begin (z), std::end (z), voice.nz);
        }
    }

    // Reports whether either part ran in this block.
    return modesRun || noiseRuns;
}
} // namespace vellumet
