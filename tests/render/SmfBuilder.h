#pragma once

// Builds small Standard MIDI Files byte by byte, in the shapes real files have.

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace vellumet::test
{
using Bytes = std::vector<std::uint8_t>;

// Byte-wise appends: vector::insert here trips a false array-bounds warning in GCC 12.
inline void append (Bytes& out, const Bytes& more)
{
    for (auto b : more)
        out.push_back (b);
}

inline void appendVarLen (Bytes& out, std::uint32_t v)
{
    std::uint8_t tmp[5];
    int n = 0;
    tmp[n++] = v & 0x7f;
    while ((v >>= 7) > 0)
        tmp[n++] = std::uint8_t ((v & 0x7f) | 0x80);
    while (n > 0)
        out.push_back (tmp[--n]);
}

// A track from (delta, raw event bytes) pairs; the end-of-track is added.
inline Bytes track (std::initializer_list<std::pair<std::uint32_t, Bytes>> events)
{
    Bytes body;
    for (const auto& [delta, bytes] : events)
    {
        appendVarLen (body, delta);
        append (body, bytes);
    }
    append (body, { 0x00, 0xff, 0x2f, 0x00 });
    Bytes out { 'M', 'T', 'r', 'k' };
    const auto n = std::uint32_t (body.size());
    append (out, { std::uint8_t (n >> 24), std::uint8_t (n >> 16), std::uint8_t (n >> 8), std::uint8_t (n) });
    append (out, body);
    return out;
}

inline Bytes smf (int format, std::uint16_t division, std::initializer_list<Bytes> tracks)
{
    Bytes out { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, std::uint8_t (format), 0, std::uint8_t (tracks.size()),
                std::uint8_t (division >> 8), std::uint8_t (division & 0xff) };
    for (const auto& t : tracks)
        append (out, t);
    return out;
}

inline Bytes tempo (std::uint32_t usPerQuarter)
{
    return { 0xff, 0x51, 0x03, std::uint8_t (usPerQuarter >> 16), std::uint8_t (usPerQuarter >> 8), std::uint8_t (usPerQuarter) };
}
} // namespace vellumet::test
