#pragma once

// The kit's 26 parameters: one order for the engine, the host parameters,
// the saved state and the page. The rows are generated from the kit's
// vocabulary (tools/tablegen/kit.js).

#include <string_view>

namespace vellumet
{
struct ParamRow
{
    const char* id;
    double min, max, def;
    const char* hostName;   // what a host shows
    const char* pageLabel;  // the page's slider label; empty where no slider shows it
    const char* group;      // the page's card ("hit", "drum", "out"), "wheel", "stage" or "none"
};
} // namespace vellumet

#include "generated/ParamRows.inc"

namespace vellumet
{
enum ParamIndex
{
    pMute = 0, pVelCurve, pTune, pBendRange, pRing, pChoke, pVary, pStrike, pPan,
    pDpan0, pDtune0 = pDpan0 + 7, pVol = pDtune0 + 7, pWet, pSize
};
static_assert (pSize == kParamCount - 1);
// The code names rows by these indices: the generated order must keep them.
static_assert (std::string_view (kParams[pMute].id) == "mute" && std::string_view (kParams[pStrike].id) == "strike"
               && std::string_view (kParams[pDpan0].id) == "dpan0" && std::string_view (kParams[pDtune0].id) == "dtune0"
               && std::string_view (kParams[pVol].id) == "vol" && std::string_view (kParams[pSize].id) == "size");

// Index of a parameter name, -1 when the name is not in the table.
int paramIndex (const char* name) noexcept;
} // namespace vellumet
