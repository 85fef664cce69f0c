// Prints the compiled instrument table as JSON, every number with 17
// significant digits so that it reads back as the very same double.

#include "VellumetTable.h"

#include <cstdio>

namespace
{
using namespace vellumet;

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
    const double* arrays[] = { m.f, m.T, m.ar, m.ai };
    std::printf ("{\"count\":%d", m.count);
    for (int k = 0; k < 4; ++k)
    {
        std::printf (",\"%s\":", keys[k]);
        numbers (arrays[k], m.count);
    }
    std::printf ("}");
}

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
    std::printf ("{\"sr\":%.17g,\"TS\":%.17g,\"XF\":%.17g,\"NS\":%d,\"NB\":",
                 table::sr, table::TS, table::XF, table::NS);
    rows (table::NB);
    std::printf (",\"NBK\":");
    numbers (table::NBK, kBands);
    std::printf (",\"sets\":[");
    for (int s = 0; s < kSets; ++s)
    {
        const SetData& set = table::sets[s];
        std::printf ("%s{\"name\":\"%s\",\"hits\":[", s ? "," : "", set.name);
        for (int i = 0; i < set.count; ++i)
        {
            std::printf ("%s", i ? "," : "");
            hit (set.hits[i]);
        }
        std::printf ("]}");
    }
    std::printf ("]}\n");
    return 0;
}
