/*
 * Looks up instruments by MIDI note and parameters by id, scanning generated tables and answering
 * -1 on no match.
 */
#include "Kit.h"

namespace vellumet
{
int drumFor (int note) noexcept
{
    if (note < kDrumLo[0] || note > kTopNote)
        return -1;
    // Counting down, the highest row starting at or below the note wins.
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
    if (name == nullptr)
        return -1;
    for (int i = 0; i < kParamCount; ++i)
        if (std::strcmp (kParams[i].id, name) == 0)
            return i;
    return -1;
}
} // namespace vellumet
