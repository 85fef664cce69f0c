/*
 * Holds the kit table and two lookups. The table has seven rows, each with a number, a name, a
 * shape, three numeric columns and a metal flag. drumFor maps a note to a row through kDrumLo, and
 * paramIndex maps a parameter id to its index in kParams.
 */
#include "VellumetTable.h"

namespace vellumet
{
const DrumRow kDrums[kDrumCount] = {
    { 1, "Low drum",        frame,  -7.0, -2.0, -26.0, false },
    { 2, "Frame drum",      frame,   0.0,  0.0, -19.0, false },
    { 3, "Middle drum",     barrel, -6.0, -1.5,  -6.0, false },
    { 4, "Barrel drum",     barrel,  0.0,  0.0,   0.0, false },
    { 5, "Tiny drum",       tiny,    0.0,  0.0,   7.4, false },
    { 6, "Very small drum", tiny,    5.0, -2.0,  12.4, false },
    { 7, "Finger cymbals",  cymbal,  0.0,  0.0,  24.0, true  },
};

int drumFor (int note) noexcept
{
    // Notes below the first drum's lowest note or above kTopNote map to -1.
    if (note < kDrumLo[0] || note > kTopNote)
        return -1;
    // Searches from the top down, so a note gets the highest drum whose lowest note it reaches;
    // this relies on kDrumLo rising.
    for (int i = kDrumCount - 1; i >= 1; --i)
        if (kDrumLo[i] <= note)
            return i;
    return 0;
}
} // namespace vellumet

#include "VellumetParams.h"
#include <cstring>

namespace vellumet
{
int paramIndex (const char* name) noexcept
{
    // A null name finds nothing and never reaches strcmp.
    if (name == nullptr)
        return -1;
    for (int i = 0; i < kParamCount; ++i)
        if (std::strcmp (kParams[i].id, name) == 0)
            return i;
    return -1;
}
} // namespace vellumet
