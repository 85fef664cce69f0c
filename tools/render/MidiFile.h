#pragma once

// Reads Standard MIDI Files (format 0 and 1) into channel messages placed
// at exact sample positions. Times are kept as rationals until the last
// step, so an event's sample never depends on floating-point rounding.

#include <cstdint>
#include <string>
#include <vector>

namespace vellumet::midi
{
struct Event
{
    std::uint64_t tick = 0;
    int track = 0;
    std::uint8_t bytes[3] {};
    int size = 0;  // 1 to 3 bytes of a channel message
};

// The time of a tick as a fraction of seconds: num / den.
struct Seconds
{
    __int128 num = 0;
    __int128 den = 1;
};

class File
{
public:
    // Returns false and sets error to a one-line message when the file cannot be used.
    bool load (const std::string& path, std::string& error);
    bool parse (const std::vector<std::uint8_t>& data, std::string& error);

    // Channel messages in playing order: by tick, then track, then file order.
    const std::vector<Event>& events() const noexcept { return channelEvents; }

    Seconds timeOf (std::uint64_t tick) const noexcept;

    // floor(t * rate + 0.5), exactly; a time on half a sample rounds up.
    std::int64_t sampleOf (std::uint64_t tick, std::int64_t rate) const noexcept;

private:
    struct TempoChange
    {
        std::uint64_t tick;
        std::uint32_t usPerQuarter;
    };

    bool parseTrack (const std::uint8_t* p, std::size_t size, int track, std::string& error);

    int format = 0;
    int ticksPerQuarter = 0;       // metrical division
    std::int64_t smpteFpsNum = 0;  // SMPTE division: frames per second as num / den
    std::int64_t smpteFpsDen = 1;
    int ticksPerFrame = 0;
    std::vector<TempoChange> tempos;
    std::vector<Event> channelEvents;
};
} // namespace vellumet::midi
