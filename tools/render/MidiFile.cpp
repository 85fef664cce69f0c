/*
 * Parses Standard MIDI File bytes into a tempo map and a list of channel messages, then converts
 * ticks to exact sample positions. load reads the whole file and hands it to parse. parse checks
 * the header, decodes the division as metrical or SMPTE, walks each MTrk chunk through parseTrack,
 * then stable-sorts both lists. timeOf and sampleOf read the division fields and the sorted tempo
 * list that parse leaves, so they depend on a successful parse. Times stay as 128-bit fractions
 * until sampleOf rounds once.
 */
#include "MidiFile.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace vellumet::midi
{
namespace
{
// Every header and length field in the format is big-endian.
std::uint32_t be32 (const std::uint8_t* p) { return (std::uint32_t (p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }
std::uint16_t be16 (const std::uint8_t* p) { return std::uint16_t ((p[0] << 8) | p[1]); }

// A variable-length quantity; false if it runs past the end or beyond 4 bytes.
bool readVarLen (const std::uint8_t*& p, const std::uint8_t* end, std::uint64_t& value)
{
    value = 0;
    for (int i = 0; i < 4; ++i)
    {
        if (p >= end)
            return false;
        const std::uint8_t b = *p++;
        // Seven bits per byte, most significant first; a set top bit means another byte follows.
        // Bytes 0x81 0x00 give 1, then 128.
        value = (value << 7) | (b & 0x7f);
        if ((b & 0x80) == 0)
            return true;
    }
    // A fourth byte that still has its top bit set makes the quantity longer than allowed.
    return false;
}

// Program change and channel pressure carry one data byte; every other channel status carries two.
int dataBytesFor (std::uint8_t status)
{
    switch (status & 0xf0)
    {
        case 0xc0: case 0xd0: return 1;
        default: return 2;
    }
}

// Tempo used for ticks before the first tempo change.
constexpr std::uint32_t kDefaultTempo = 500000;  // 120 beats per minute
} // namespace

bool File::load (const std::string& path, std::string& error)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
    {
        error = "cannot open '" + path + "'";
        return false;
    }
    std::vector<std::uint8_t> data ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    if (! parse (data, error))
    {
        error = "'" + path + "': " + error;
        return false;
    }
    return true;
}

bool File::parse (const std::vector<std::uint8_t>& data, std::string& error)
{
    // Drops results from an earlier parse.
    tempos.clear();
    channelEvents.clear();

    // Fourteen bytes cover the tag, the header length and the three 16-bit header fields.
    if (data.size() < 14 || std::equal (data.begin(), data.begin() + 4, "MThd") == false)
    {
        error = "not a standard MIDI file";
        return false;
    }
    const std::uint32_t headerLength = be32 (&data[4]);
    // The header must hold the six bytes read below; longer headers are accepted, and their extra
    // bytes are skipped because the tracks start at 8 + headerLength.
    if (headerLength < 6 || 8 + std::size_t (headerLength) > data.size())
    {
        error = "not a standard MIDI file (bad header)";
        return false;
    }
    format = be16 (&data[8]);
    const int trackCount = be16 (&data[10]);
    const std::uint16_t division = be16 (&data[12]);

    if (format == 2)
    {
        error = "MIDI file format 2 (independent sequences) is not supported; use format 0 or 1";
        return false;
    }
    if (format > 2)
    {
        error = "unknown MIDI file format " + std::to_string (format);
        return false;
    }

    // With the top bit set, the high byte is the negated frame rate and the low byte is ticks per
    // frame: 0xE728 gives a high byte of -25, so 25 fps at 40 ticks per frame.
    if (division & 0x8000)
    {
        const int fps = -static_cast<int> (static_cast<std::int8_t> (division >> 8));
        ticksPerFrame = division & 0xff;
        // 29 stands for drop-frame 30 fps, kept as the exact fraction 30000/1001.
        if (fps == 29)
        {
            smpteFpsNum = 30000;
            smpteFpsDen = 1001;
        }
        else if (fps == 24 || fps == 25 || fps == 30)
        {
            smpteFpsNum = fps;
            smpteFpsDen = 1;
        }
        else
        {
            error = "unknown SMPTE frame rate " + std::to_string (fps);
            return false;
        }
        if (ticksPerFrame == 0)
        {
            error = "SMPTE division with zero ticks per frame";
            return false;
        }
    }
    else
    {
        ticksPerQuarter = division;
        if (ticksPerQuarter == 0)
        {
            error = "division of zero ticks per quarter note";
            return false;
        }
    }

    std::size_t pos = 8 + headerLength;
    int track = 0;
    // Stops when the declared number of tracks is found or fewer than 8 bytes remain for a chunk
    // header; bytes after the last track are ignored.
    while (track < trackCount && pos + 8 <= data.size())
    {
        const std::uint32_t length = be32 (&data[pos + 4]);
        const bool isTrack = std::equal (data.begin() + long (pos), data.begin() + long (pos) + 4, "MTrk");
        pos += 8;
        if (pos + length > data.size())
        {
            error = "track " + std::to_string (track) + " runs past the end of the file";
            return false;
        }
        if (isTrack)  // unknown chunks are skipped, as the format asks
        {
            if (! parseTrack (&data[pos], length, track, error))
                return false;
            ++track;
        }
        pos += length;
    }
    if (track < trackCount)
    {
        error = "file ends after " + std::to_string (track) + " of " + std::to_string (trackCount) + " tracks";
        return false;
    }

    // Stable sorts keep file order for equal keys, so events on one tick in one track stay as
    // written, and the track number orders events from different tracks on the same tick.
    std::stable_sort (tempos.begin(), tempos.end(), [] (const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    std::stable_sort (channelEvents.begin(), channelEvents.end(), [] (const Event& a, const Event& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.track < b.track;
    });
    return true;
}

bool File::parseTrack (const std::uint8_t* p, std::size_t size, int track, std::string& error)
{
    const std::uint8_t* end = p + size;
    std::uint64_t tick = 0;
    // Running status starts at zero in each track and is set by each channel status byte.
    std::uint8_t running = 0;

    auto fail = [&] (const char* what) {
        error = std::string (what) + " in track " + std::to_string (track);
        return false;
    };

    while (p < end)
    {
        std::uint64_t delta;
        if (! readVarLen (p, end, delta))
            return fail ("bad delta time");
        // Deltas accumulate into an absolute tick within this track.
        tick += delta;
        if (p >= end)
            return fail ("event missing after delta time");

        const std::uint8_t first = *p;
        if (first == 0xff)
        {
            // Meta event; running status carries across it, as real files expect.
            if (end - p < 2)
                return fail ("truncated meta event");
            const std::uint8_t type = p[1];
            p += 2;
            std::uint64_t length;
            if (! readVarLen (p, end, length) || length > std::uint64_t (end - p))
                return fail ("truncated meta event");
            // Set Tempo holds microseconds per quarter note in three big-endian bytes; a zero
            // tempo is not stored.
            if (type == 0x51 && length == 3)
            {
                const std::uint32_t us = (std::uint32_t (p[0]) << 16) | (p[1] << 8) | p[2];
                if (us > 0)
                    tempos.push_back ({ tick, us });
            }
            p += length;
            // End of Track ends parsing even if bytes remain in the chunk.
            if (type == 0x2f)
                break;
            continue;
        }
        // System exclusive data is skipped by its length, and running status is left unchanged.
        if (first == 0xf0 || first == 0xf7)
        {
            ++p;
            std::uint64_t length;
            if (! readVarLen (p, end, length) || length > std::uint64_t (end - p))
                return fail ("truncated system exclusive event");
            p += length;
            continue;
        }

        std::uint8_t status;
        if (first & 0x80)
        {
            // Only 0xF1 to 0xFE reach this point, because 0xF0, 0xF7 and 0xFF were handled above.
            if (first >= 0xf0)
                return fail ("unexpected system message");
            status = first;
            ++p;
        }
        else
        {
            if (running == 0)
                return fail ("data byte without a status byte");
            status = running;
        }
        running = status;

        const int n = dataBytesFor (status);
        if (end - p < n)
            return fail ("truncated channel message");
        Event e;
        e.tick = tick;
        e.track = track;
        e.bytes[0] = status;
        for (int i = 0; i < n; ++i)
            e.bytes[1 + i] = p[i] & 0x7f;
        e.size = 1 + n;
        p += n;
        channelEvents.push_back (e);
    }
    return true;
}

Seconds File::timeOf (std::uint64_t tick) const noexcept
{
    Seconds s;
    // A zero ticksPerQuarter means SMPTE division, because parse rejects a zero metrical division.
    // At 25 fps and 40 ticks per frame, tick 1000 is 1000 / 1000 = 1 second.
    if (ticksPerQuarter == 0)
    {
        // SMPTE: seconds = ticks / (fps * ticks per frame), fps = num / den.
        s.num = __int128 (tick) * smpteFpsDen;
        s.den = __int128 (smpteFpsNum) * ticksPerFrame;
        return s;
    }
    // Metrical: sum of ticks * microseconds per quarter over the tempo map.
    __int128 tickMicros = 0;
    std::uint64_t at = 0;
    std::uint32_t tempo = kDefaultTempo;
    // Example: 480 ticks per quarter, 500000 us until a change at tick 960, then 250000; tick 1440
    // gives (960 * 500000 + 480 * 250000) / (480 * 1000000) = 1.25 s.
    for (const auto& change : tempos)
    {
        // A change at or after this tick only governs later ticks, so the sum stops here.
        if (change.tick >= tick)
            break;
        tickMicros += __int128 (change.tick - at) * tempo;
        at = change.tick;
        tempo = change.usPerQuarter;
    }
    tickMicros += __int128 (tick - at) * tempo;
    s.num = tickMicros;
    s.den = __int128 (ticksPerQuarter) * 1000000;
    return s;
}

std::int64_t File::sampleOf (std::uint64_t tick, std::int64_t rate) const noexcept
{
    const Seconds t = timeOf (tick);
    // floor(num * rate / den + 1/2) = floor((2 * num * rate + den) / (2 * den)); all non-negative.
    const __int128 n = 2 * t.num * rate + t.den;
    return static_cast<std::int64_t> (n / (2 * t.den));
}
} // namespace vellumet::midi
