// Prints the compiled instrument table and the kit's vocabulary (parameter
// rows, instruments, the note map as drumFor answers it) as JSON, every
// number with 17 significant digits so that it reads back as the very same
// double.

#include "Kit.h"
#include "VellumetParams.h"
#include "VellumetTable.h"

#include <cstdio>

namespace
{
using namespace vellumet;

// Prints n doubles as a JSON array, with a comma before every element but the first.
void numbers (const double* xs, int n)
{
    std::printf ("[");
    for (int i = 0; i < n; ++i)
        std::printf ("%s%.17g", i ? "," : "", xs[i]);
    std::printf ("]");
}

void modes (const Modes& m)
{
    const char* keys[] = { "f", "T", "ar", "ai" };
    // All four arrays print m.count entries, in the same order as keys.
    const double* arrays[] = { m.f, m.T, m.ar, m.ai };
    std::printf ("{\"count\":%d", m.count);
    for (int k = 0; k < 4; ++k)
    {
        std::printf (",\"%s\":", keys[k]);
        numbers (arrays[k], m.count);
    }
    std::printf ("}");
}

// Columns is deduced from the array's type, so each table prints its own row width; the row count
// is always kBands.
template <int Columns>
void rows (const double (&r)[kBands][Columns])
{
    std::printf ("[");
    for (int b = 0; b < kBands; ++b)
    {
        std::printf ("%s", b ? "," : "");
        numbers (r[b], Columns);
    }
    std::printf ("]");
}

void hit (const Hit& h)
{
    // Booleans print as JSON literals; nb and lt print in full, whatever open and hasLate hold.
    std::printf ("{\"open\":%s,\"db\":%.17g,\"ring\":", h.open ? "true" : "false", h.db);
    modes (h.ring);
    std::printf (",\"strike\":");
    modes (h.strike);
    std::printf (",\"nb\":");
    rows (h.nb);
    std::printf (",\"hasLate\":%s,\"lt\":", h.hasLate ? "true" : "false");
    rows (h.lt);
    std::printf ("}");
}
} // namespace

int main()
{
    // One JSON object on standard output: the table's scalars and band tables, then sets, params,
    // drums and the note map, in that order.
    std::printf ("{\"sr\":%.17g,\"TS\":%.17g,\"XF\":%.17g,\"NS\":%d,\"NB\":",
                 table::sr, table::TS, table::XF, table::NS);
    rows (table::NB);
    std::printf (",\"NBK\":");
    numbers (table::NBK, kBands);
    std::printf (",\"sets\":[");
    for (int s = 0; s < kSets; ++s)
    {
        // Each set prints only its first set.count hits.
        const SetData& set = table::sets[s];
        std::printf ("%s{\"name\":\"%s\",\"hits\":[", s ? "," : "", set.name);
        for (int i = 0; i < set.count; ++i)
        {
            std::printf ("%s", i ? "," : "");
            hit (set.hits[i]);
        }
        std::printf ("]}");
    }
    std::printf ("],\"params\":[");
    for (int i = 0; i < kParamCount; ++i)
    {
        const ParamRow& r = kParams[i];
        // index comes from paramIndex looked up by id, so the dump shows where each row's id
        // resolves.
        std::printf ("%s{\"id\":\"%s\",\"min\":%.17g,\"max\":%.17g,\"def\":%.17g,\"hostName\":\"%s\","
                     "\"pageLabel\":\"%s\",\"group\":\"%s\",\"index\":%d}",
                     i ? "," : "", r.id, r.min, r.max, r.def, r.hostName, r.pageLabel, r.group, paramIndex (r.id));
    }
    std::printf ("],\"drums\":[");
    for (int d = 0; d < kDrumCount; ++d)
    {
        const DrumRow& r = kDrums[d];
        // The set prints by name through table::sets rather than as an index; lo comes from
        // kDrumLo at the same position.
        std::printf ("%s{\"oct\":%d,\"name\":\"%s\",\"set\":\"%s\",\"st\":%.17g,\"trim\":%.17g,\"pitch\":%.17g,"
                     "\"metal\":%s,\"lo\":%d}",
                     d ? "," : "", r.oct, r.name, table::sets[r.set].name, r.st, r.trim, r.pitch,
                     r.metal ? "true" : "false", kDrumLo[d]);
    }
    std::printf ("],\"drumFor\":[");
    // drumFor is asked for all 128 MIDI note numbers, 0 to 127.
    for (int note = 0; note < 128; ++note)
        std::printf ("%s%d", note ? "," : "", drumFor (note));
    std::printf ("]}\n");
    return 0;
}
