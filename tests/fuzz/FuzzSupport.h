#pragma once

// What every fuzz target shares: the framework started once for the whole
// run, and a failure that libFuzzer records as a crash with its input.

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace vfuzz
{
// The processor's parameters and timers need the message machinery; the
// fuzzing thread plays the message thread, and no loop runs. Never shut
// down: at exit the framework's own statics may already be gone.
inline void startFramework()
{
    [[maybe_unused]] static const auto* framework = new juce::ScopedJuceInitialiser_GUI();
}

[[noreturn]] inline void fail (const char* what)
{
    std::fprintf (stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline void check (bool ok, const char* what)
{
    if (! ok)
        fail (what);
}

// What a web view hands over is well-formed UTF-8 without zero bytes: no
// overlong forms, no surrogates, nothing past U+10FFFF. The framework's own
// check lets overlong forms through, which then decode to other characters.
inline bool isWebText (const std::uint8_t* p, size_t n)
{
    for (size_t i = 0; i < n;)
    {
        const std::uint32_t c = p[i];
        if (c == 0)
            return false;
        if (c < 0x80) { ++i; continue; }

        const int extra = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : -1;
        if (extra < 0 || c > 0xf4 || i + (size_t) extra >= n)
            return false;

        std::uint32_t cp = c & (0x3fu >> extra);
        for (int k = 1; k <= extra; ++k)
        {
            if ((p[i + (size_t) k] & 0xc0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + (size_t) k] & 0x3fu);
        }

        static constexpr std::uint32_t smallest[] = { 0, 0x80, 0x800, 0x10000 };
        if (cp < smallest[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
            return false;
        i += (size_t) extra + 1;
    }
    return true;
}
} // namespace vfuzz
