#pragma once

// The kit's 26 parameters: one order for the engine, the host parameters,
// the saved state and the page.

namespace vellumet
{
struct ParamRow
{
    const char* id;
    double min, max, def;
};

constexpr int kParamCount = 26;

constexpr ParamRow kParams[kParamCount] = {
    { "mute", 0.0, 1.0, 0.0 },
    { "velCurve", 0.0, 1.0, 0.5 },
    { "tune", -12.0, 12.0, 0.0 },
    { "bendRange", 0.0, 12.0, 2.0 },
    { "ring", 0.25, 2.0, 1.0 },
    { "choke", 0.0, 1.0, 1.0 },
    { "vary", 0.0, 1.0, 0.5 },
    { "strike", 0.0, 2.0, 1.0 },
    { "pan", -1.0, 1.0, 0.0 },
    { "dpan0", -1.0, 1.0, 0.0 },
    { "dpan1", -1.0, 1.0, -0.17 },
    { "dpan2", -1.0, 1.0, -0.45 },
    { "dpan3", -1.0, 1.0, 0.46 },
    { "dpan4", -1.0, 1.0, 0.1 },
    { "dpan5", -1.0, 1.0, 0.17 },
    { "dpan6", -1.0, 1.0, -0.13 },
    { "dtune0", -12.0, 12.0, 0.0 },
    { "dtune1", -12.0, 12.0, 0.0 },
    { "dtune2", -12.0, 12.0, 0.0 },
    { "dtune3", -12.0, 12.0, 0.0 },
    { "dtune4", -12.0, 12.0, 0.0 },
    { "dtune5", -12.0, 12.0, 0.0 },
    { "dtune6", -12.0, 12.0, 0.0 },
    { "vol", 0.0, 1.0, 0.7 },
    { "wet", 0.0, 1.0, 0.25 },
    { "size", 0.0, 1.0, 0.3 },
};

enum ParamIndex
{
    pMute = 0, pVelCurve, pTune, pBendRange, pRing, pChoke, pVary, pStrike, pPan,
    pDpan0, pDtune0 = pDpan0 + 7, pVol = pDtune0 + 7, pWet, pSize
};
static_assert (pSize == kParamCount - 1);

// Index of a parameter name, -1 when the name is not in the table.
int paramIndex (const char* name) noexcept;
} // namespace vellumet
