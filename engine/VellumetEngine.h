#pragma once

#include "VellumetParams.h"
#include "VellumetTable.h"
#include "Kit.h"
#include "Voice.h"
#include "Display.h"
#include "Kernels.h"
#include "ModeBank.h"

#include <cstdint>

namespace vellumet
{
// Per-set lists built once from the table.
struct SetRecord
{
    const Hit* hits = nullptr;
    int count = 0;
    int open[32] {};
    int nOpen = 0;
    int damp[32] {};
    int nDamp = 0;
    double ro[2] { 1e9, -1e9 };  // lowest, highest db of the first kind
    double rd[2] { 1e9, -1e9 };  // the same for the second kind
};

// Where each instrument's voices go in a block. An instrument with a left
// buffer of its own plays there (and on its right buffer, if given), after
// its place and level gains; the engine overwrites those buffers as it does
// the main ones. The others stay in the main mix.
struct DrumOutputs
{
    float* left[kDrumCount] {};
    float* right[kDrumCount] {};
    // The instruments with outputs of their own play in the main mix as well:
    // for hosts that cannot say which of the plug-in's outputs they listen to.
    bool mainToo = false;
};

class Engine
{
public:
    static constexpr int NV = 16;
    static constexpr int kMaxBlock = 4096;

    Engine();

    // Prepares for a sample rate and resets everything, parameters included.
    void init (double sampleRate, int maxBlock = kMaxBlock) noexcept;

    // Clamped into the row's range; an unknown key is ignored.
    void setParam (int index, double value) noexcept;
    void setParam (const char* name, double value) noexcept;
    double getParam (int index) const noexcept { return p[index]; }

    void bend (double value) noexcept;
    double bendFactor() const noexcept;

    // forcedHit >= 0 plays that hit of the instrument's set as fitted (gain 1,
    // its own kind only, time scales 1); used to measure the table's levels.
    void noteOn (int note, double velocity, int forcedHit = -1) noexcept;

    // Overwrites n (1 to 4096) samples; without a right buffer only left is written.
    void process (float* left, float* right, int n) noexcept;
    // The same, each instrument sent where `outputs` says.
    void process (float* left, float* right, int n, const DrumOutputs& outputs) noexcept;

    void panic() noexcept;
    Display display() const noexcept;

    // Read-only views for tests and tools.
    double sampleRate() const noexcept { return sr; }
    std::uint32_t randomState() const noexcept { return seed; }
    const Voice& voice (int i) const noexcept { return v[i]; }
    const SetRecord& setRecord (int s) const noexcept { return sets[s]; }
    int lastChoice (int set, int kind) const noexcept { return last[set][kind]; }
    double bandGain (int b) const noexcept { return nbG[b]; }
    // Ring-mode samples rendered since construction: the benchmark's work count.
    std::uint64_t ringModeSamples() const noexcept { return ringWork; }
    const double* bandCoefficients (int b) const noexcept { return nbC[b]; }

private:
    // 32-bit xorshift: the one random source, drawn in a fixed order.
    double rnd() noexcept
    {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed / 4294967296.0;
    }
    int choose (int set, const int* list, int count, double target, int kind) noexcept;
    Voice& pickVoice() noexcept;

    void chokeDrum (int drum, double m) noexcept;
    void ringTimeScales (int set, double m, double s, double ts[2]) const noexcept;
    void setUpRing (Voice&, const Hit* hits[2], const double w[2], const double ts[2], double r) noexcept;
    void setUpLateNoise (Voice&, const Hit* hits[2], const double w[2], double r, double m, bool hand) noexcept;
    void setUpStrike (Voice&, const Hit* hits[2], const double w[2], double r) noexcept;
    void prepareBands() noexcept;

    // Each adds its part to buf and returns whether it is still sounding.
    bool strikeBlock (Voice&, int n, const double* G, double sp) noexcept;
    int ringBlock (Voice&, int n, const double* G) noexcept;  // live modes, or 1 before the ring starts
    bool lateNoise (Voice&, int n, const double* G) noexcept;
    void retune (Voice&, double cf) noexcept;
    void render (float* left, float* right, int n, const DrumOutputs* outputs) noexcept;

    double p[kParamCount];
    double load = 0;
    int nAct = 0, nOsc = 0;
    int lastNote = -1, lastHit = -1, lastDrum = 3;
    double sr = 48000;
    std::uint32_t seed = 7;
    Voice v[NV];
    SetRecord sets[kSets];
    int last[kSets][2];
    double bendV = 0;
    double nDs = 0;
    double nbC[kBands][5] {};
    double nbG[kBands] {};
    kernels::Bands bandLanes {};  // nbC and nbG laid out one band per lane
    alignas (64) double buf[kMaxBlock] {};
    alignas (64) double gainBuf[kMaxBlock] {};  // the voice's gain per sample
    alignas (64) double glideBuf[NV][kMaxBlock] {};  // the same for gliding voices, made together
    alignas (64) double fadeBuf[kMaxBlock] {};  // gain times a fade, per sample
    // The hand-over's cos (pi t / mXf) over [fadeFrom, fadeTo) of the voice's
    // block: the strike's fade-out, the ring's and the late noise's fade-in
    // all take it from here, one cos per sample.
    alignas (64) double fadeCos[kMaxBlock] {};
    int fadeFrom = 0, fadeTo = 0;
    void prepareFade (const Voice&, int n) noexcept;
    ModeBank modeBank;
    // Noise is drawn for a chunk of samples first, then filtered with the six
    // bands side by side (lanes 6 and 7 stay 0).
    static constexpr int kNoiseChunk = 256;
    alignas (64) double noiseX[kNoiseChunk][8] {};
    alignas (64) double noiseE[kNoiseChunk][8] {};
    alignas (64) double noiseY[kNoiseChunk][8] {};
    alignas (64) double noiseSum[kNoiseChunk] {};

    // Draws made in bulk during a block (kernels::draws), taken in the order
    // rnd() would have made them; `seed` always follows the last one taken.
    static constexpr int kMaxTake = kNoiseChunk * kBands;
    const double* takeDraws (int count) noexcept;
    int drawPos = 0, drawEnd = 0;
    std::uint32_t drawHead = 7;  // the state of the last draw made
    // Spare entries: the kernels that spread draws over the band lanes read
    // up to eight at a time, a few past the last one taken.
    alignas (64) double drawValue[kMaxTake + kernels::kDrawBatch + 8] {};
    double GL[kDrumCount] {}, GR[kDrumCount] {};
    std::uint64_t ringWork = 0;
};
} // namespace vellumet
