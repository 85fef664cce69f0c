// The engine: a note's way in (the choice of a fitted hit, the choke, a voice
// set up from its parts) and the block that renders every sounding voice.
#include "VellumetEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vellumet
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

double clampd (double x, double lo, double hi) noexcept
{
    return x < lo ? lo : (x > hi ? hi : x);
}

// Black keys always play fully damped (see noteOn).
bool isBlackKey (int note) noexcept
{
    switch (note % 12)
    {
        case 1: case 3: case 6: case 8: case 10: return true;
        default: return false;
    }
}

// Splits a set's hits into open and damped index lists, at most 32 each, and widens each group's
// dB range with every hit, listed or not.
void buildSetRecord (SetRecord& s, const SetData& data) noexcept
{
    s = SetRecord {};
    s.hits = data.hits;
    s.count = data.count;
    for (int i = 0; i < data.count; ++i)
    {
        const Hit& hit = data.hits[i];
        double* range = hit.open ? s.ro : s.rd;
        if (hit.open && s.nOpen < 32)
            s.open[s.nOpen++] = i;
        else if (! hit.open && s.nDamp < 32)
            s.damp[s.nDamp++] = i;
        range[0] = std::min (range[0], hit.db);
        range[1] = std::max (range[1], hit.db);
    }
}
} // namespace

Engine::Engine()
{
    for (int i = 0; i < kParamCount; ++i)
        p[i] = kParams[i].def;
    for (int s = 0; s < kSets; ++s)
        buildSetRecord (sets[s], table::sets[s]);
    init (48000.0, kMaxBlock);
}

// The block size is ignored; every parameter and voice returns to its default.
void Engine::init (double sampleRate, int) noexcept
{
    // A rate that is not a positive number would poison every coefficient.
    sr = (sampleRate > 0.0 && std::isfinite (sampleRate)) ? sampleRate : 48000.0;
    for (int i = 0; i < kParamCount; ++i)
        p[i] = kParams[i].def;
    for (auto& voice : v)
        voice.reset();
    for (auto& l : last)
        l[0] = l[1] = -1;
    bendV = 0;
    lastNote = -1;
    lastHit = -1;
    lastDrum = 3;
    load = 0;
    nAct = nOsc = 0;
    // A fixed seed, so every render after init draws the same noise sequence.
    seed = 7;
    prepareBands();
}

void Engine::setParam (int index, double value) noexcept
{
    // NaN cannot be clamped into a range; keeping the old value is the safe reading.
    if (index < 0 || index >= kParamCount || std::isnan (value))
        return;
    p[index] = clampd (value, kParams[index].min, kParams[index].max);
}

void Engine::setParam (const char* name, double value) noexcept
{
    setParam (paramIndex (name), value);
}

void Engine::bend (double value) noexcept
{
    if (! std::isnan (value))
        bendV = clampd (value, -1.0, 1.0);
}

double Engine::bendFactor() const noexcept
{
    // E.g. the bend at its top with a range of 2 gives 2^(2/12), about 1.122.
    return std::pow (2.0, bendV * p[pBendRange] / 12.0);
}

// Finds the hit nearest the target dB, then picks at random among all within reach of that
// distance, skipping the last pick of this set and kind unless it is the only hit; reach is 1 + 4
// pVary dB, 3 dB at 0.5.
int Engine::choose (int set, const int* list, int count, double target, int kind) noexcept
{
    if (count <= 0)
        return last[set][kind] = -1;

    const Hit* hits = sets[set].hits;
    const double reach = 1.0 + 4.0 * p[pVary];

    int nearest = list[0];
    double nearestDist = std::abs (hits[list[0]].db - target);
    for (int i = 1; i < count; ++i)
    {
        const double d = std::abs (hits[list[i]].db - target);
        if (d < nearestDist)
        {
            nearestDist = d;
            nearest = list[i];
        }
    }

    // Lists hold at most 32 entries, so candidates cannot overflow.
    int candidates[32];
    int nCand = 0;
    for (int i = 0; i < count; ++i)
    {
        const int h = list[i];
        if (std::abs (hits[h].db - target) <= nearestDist + reach && (h != last[set][kind] || count == 1))
            candidates[nCand++] = h;
    }

    // If every candidate was excluded the nearest hit is taken, even if it repeats.
    int chosen = nearest;
    if (nCand > 0)
    {
        const double u = rnd();
        // The modulo keeps the index in range should u * nCand round up to nCand.
        chosen = candidates[static_cast<int> (std::floor (u * nCand)) % nCand];
    }
    return last[set][kind] = chosen;
}

// A free voice first; otherwise the one with the lowest gain x peak x e^(-age/sr) score is stolen,
// where age counts samples, so one second cuts the score by e.
Voice& Engine::pickVoice() noexcept
{
    for (auto& voice : v)
        if (! voice.active)
            return voice;

    int best = 0;
    double bestScore = 0;
    for (int i = 0; i < NV; ++i)
    {
        const double score = v[i].g * v[i].peak * std::exp (-v[i].age / sr);
        if (i == 0 || score < bestScore)
        {
            best = i;
            bestScore = score;
        }
    }
    return v[best];
}

void Engine::noteOn (int note, double velocity, int forcedHit) noexcept
{
    if (note < kDrumLo[0] || note > kTopNote)
        return;

    // m mixes the damped hit against the open one: 0 is all open, 1 all damped.
    double m = isBlackKey (note) ? 1.0 : p[pMute];
    const int d = drumFor (note);
    const DrumRow& D = kDrums[d];
    const int S = D.set;
    const SetRecord& set = sets[S];

    chokeDrum (d, m);
    Voice& voice = pickVoice();

    // Velocity 0 (or anything unusable) plays as the softest hit.
    const double vel = velocity >= 0.01 ? std::min (velocity, 1.0) : 0.01;
    // The curve's exponent is 2^((0.5 - pVelCurve) x 2); at 0.5 it is 1, and velocity 0.5 then
    // sits 1.5 x 6.02 = 9.03 dB below the loudest hit.
    const double vc = std::pow (vel, std::pow (2.0, (0.5 - p[pVelCurve]) * 2.0));
    const double down = 20.0 * std::log10 (vc) * 1.5;

    // Each side aims at its loudest hit lowered by down.
    int hO = choose (S, set.open, set.nOpen, set.ro[1] + down, 0);
    int hD = choose (S, set.damp, set.nDamp, set.rd[1] + down, 1);
    // The gain makes up the gap between target and chosen hit, limited to -40..+3 dB.
    double gO = hO < 0 ? 0.0 : std::pow (10.0, clampd (set.ro[1] + down - set.hits[hO].db, -40.0, 3.0) / 20.0);
    double gD = hD < 0 ? 0.0 : std::pow (10.0, clampd (set.rd[1] + down - set.hits[hD].db, -40.0, 3.0) / 20.0);

    const bool forced = forcedHit >= 0 && forcedHit < set.count;
    // A forced hit sounds alone at unity gain, with unscaled ring times.
    if (forced)
    {
        if (set.hits[forcedHit].open)
        {
            hO = forcedHit;
            gO = 1.0;
            m = 0.0;
        }
        else
        {
            hD = forcedHit;
            gD = 1.0;
            m = 1.0;
        }
    }

    // st -12 gives s = 2; with no tuning r = 0.5, so the mode frequencies halve and strike decays
    // double.
    const double s = std::pow (2.0, -D.st / 12.0);
    const double r = std::pow (2.0, (p[pTune] + p[pDtune0 + d]) / 12.0) / s;
    const double level = std::pow (10.0, D.trim / 20.0);

    const double w[2] = { (1.0 - m) * gO * level, m * gD * level };
    const Hit* hits[2] = { hO < 0 ? nullptr : &set.hits[hO], hD < 0 ? nullptr : &set.hits[hD] };

    voice.h[0] = hO;
    voice.h[1] = hD;
    voice.w[0] = w[0];
    voice.w[1] = w[1];
    voice.drum = d;
    voice.H = set.hits;

    // The hand-over scales inversely with r; mXf is at least one because the fades divide by it.
    voice.mStart = static_cast<int> (std::floor (table::TS * sr / r + 0.5));
    voice.mXf = std::max (1, static_cast<int> (std::floor (table::XF * sr / r + 0.5)));
    voice.n = 0;
    voice.cf = bendFactor();

    double ts[2];
    ringTimeScales (S, m, s, ts);
    if (forced)
        ts[0] = ts[1] = 1.0;

    setUpRing (voice, hits, w, ts, r);
    setUpLateNoise (voice, hits, w, r, m, kHand[S]);
    setUpStrike (voice, hits, w, r);

    // peak, the starting ring envelopes plus both weights, feeds the stealing score.
    double peak = 0;
    for (int o = 0; o < Voice::kSlots; ++o)
        peak += voice.ring.env[o];
    voice.peak = peak + w[0] + w[1];
    voice.g = 1;
    voice.gT = 1;
    // gk 0 means no choke glide is running.
    voice.gk = 0;
    voice.age = 0;
    voice.active = true;

    lastNote = note;
    // lastHit reports whichever side dominates the mix.
    lastHit = m < 0.5 ? hO : hD;
    lastDrum = d;
}

void Engine::process (float* left, float* right, int n) noexcept
{
    render (left, right, n, nullptr);
}

void Engine::process (float* left, float* right, int n, const DrumOutputs& outputs) noexcept
{
    render (left, right, n, &outputs);
}

void Engine::render (float* left, float* right, int n, const DrumOutputs* outputs) noexcept
{
    // At most kMaxBlock samples are written; longer spans must come in pieces.
    if (left == nullptr || n <= 0)
        return;
    n = std::min (n, kMaxBlock);

    const double sp = p[pStrike];
    const double cf = bendFactor();
    const double out = 2.0 * p[pVol] * p[pVol];
    for (int d = 0; d < kDrumCount; ++d)
    {
        // Pan maps -1..1 to 0..pi/2; times sqrt 2 the centre gets unity per channel, scaled by 2
        // vol^2.
        const double theta = (clampd (p[pPan] + p[pDpan0 + d], -1.0, 1.0) + 1.0) * kPi / 4.0;
        GL[d] = std::cos (theta) * std::sqrt (2.0) * out;
        GR[d] = std::sin (theta) * std::sqrt (2.0) * out;
    }

    std::fill (left, left + n, 0.0f);
    if (right != nullptr)
        std::fill (right, right + n, 0.0f);
    if (outputs != nullptr)
        for (int d = 0; d < kDrumCount; ++d)
            if (outputs->left[d] != nullptr)
            {
                std::fill (outputs->left[d], outputs->left[d] + n, 0.0f);
                if (outputs->right[d] != nullptr)
                    std::fill (outputs->right[d], outputs->right[d] + n, 0.0f);
            }

    // The block's noise draws are made in bulk from here on.
    drawPos = drawEnd = 0;
    // Generation restarts from seed each block; buffered draws from the last block are discarded.
    drawHead = seed;

    // The choke's glides, eight voices at a time: each alone is one long chain.
    int glideRow[NV];
    {
        int rows = 0;
        double g0[NV], gT[NV], gk[NV];
        for (int i = 0; i < NV; ++i)
        {
            glideRow[i] = -1;
            if (v[i].active && v[i].gk != 0)
            {
                g0[rows] = v[i].g;
                gT[rows] = v[i].gT;
                gk[rows] = v[i].gk;
                glideRow[i] = rows++;
            }
        }
        for (int r = 0; r < rows; r += 8)
            kernels::glides (g0 + r, gT + r, gk + r, std::min (8, rows - r), n, glideBuf[r], kMaxBlock);
    }

    int act = 0, osc = 0;
    for (auto& voice : v)
    {
        if (! voice.active)
            continue;
        ++act;
        std::fill (buf, buf + n, 0.0);

        const double* G = gainBuf;
        if (voice.gk != 0)
            G = glideBuf[glideRow[&voice - v]];
        else
            std::fill (gainBuf, gainBuf + n, voice.g);

        // Coefficients are recomputed only when the bend moved since this voice last ran.
        if (voice.cf != cf)
            retune (voice, cf);
        prepareFade (voice, n);

        int live = strikeBlock (voice, n, G, sp) ? 1 : 0;

        // The ring runs once the block reaches mStart; before that the voice counts as live
        // regardless.
        if (voice.n + n > voice.mStart)
        {
            const int modes = ringBlock (voice, n, G);
            live += modes;
            osc += modes;
        }
        else
        {
            ++live;
        }

        if (voice.late.lOn && lateNoise (voice, n, G))
            ++live;

        if (voice.gk != 0)
        {
            // The gain carries on from the glide's last sample and snaps to the target once within
            // 1e-4, ending the glide.
            voice.g = G[n - 1];
            if (std::abs (voice.g - voice.gT) < 1e-4)
            {
                voice.g = voice.gT;
                voice.gk = 0;
            }
        }
        // A voice whose gain fell below 1e-3 ends after this block.
        if (voice.g < 1e-3)
            live = 0;

        voice.n += n;
        voice.age += n;
        if (live == 0)
            voice.active = false;

        const int d = voice.drum;
        // A voice whose instrument has its own output goes there, and also to the main pair when
        // mainToo is set.
        if (outputs != nullptr && outputs->left[d] != nullptr)
        {
            kernels::mix (buf, n, GL[d], GR[d], outputs->left[d], outputs->right[d]);
            if (outputs->mainToo)
                kernels::mix (buf, n, GL[d], GR[d], left, right);
        }
        else
        {
            kernels::mix (buf, n, GL[d], GR[d], left, right);
        }
    }
    nAct = act;
    nOsc = osc;
}

// Hands out count consecutive draws: unread ones are moved to the front and whole batches are
// generated behind them until count are there.
const double* Engine::takeDraws (int count) noexcept
{
    if (drawEnd - drawPos < count)
    {
        const int keep = drawEnd - drawPos;
        std::memmove (drawValue, drawValue + drawPos, sizeof (double) * size_t (keep));
        drawPos = 0;
        drawEnd = keep;
        while (drawEnd < count)
        {
            kernels::draws (drawHead, drawValue + drawEnd);
            drawEnd += kernels::kDrawBatch;
            // Each batch seeds the next from its last value.
            drawHead = kernels::drawState (drawValue[drawEnd - 1]);
        }
    }
    const double* taken = drawValue + drawPos;
    drawPos += count;
    if (count > 0)
        seed = kernels::drawState (drawValue[drawPos - 1]);
    return taken;
}

void Engine::panic() noexcept
{
    // Silences at once, with no fade.
    for (auto& voice : v)
        voice.active = false;
}

// A snapshot of the counts and last note from the latest render and noteOn.
Display Engine::display() const noexcept
{
    Display d;
    d.hitsSounding = nAct;
    d.ringModesLive = nOsc;
    d.lastNote = lastNote;
    d.audioLoad = load;
    d.lastHit = lastHit;
    d.mute = p[pMute];
    d.lastInstrument = lastDrum;
    return d;
}
} // namespace vellumet
