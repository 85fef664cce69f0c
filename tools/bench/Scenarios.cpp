#include "Scenarios.h"

#include "MidiFile.h"

#include <cstring>

namespace vellumet::bench
{
namespace
{
TimedMessage message (std::int64_t sample, std::uint8_t a, std::uint8_t b, std::uint8_t c)
{
    return TimedMessage::of (sample, a, b, c);
}

// A new hit every 30 ms cycling through all seven instruments at mute 0.5:
// both kinds sound, the strike noise never rests and voices get stolen.
Scenario dense (int rate, double seconds, const char* name)
{
    static const int lows[] = { 36, 41, 48, 53, 60, 65, 72 };
    Scenario s;
    s.name = name;
    s.params = { { pMute, 0.5 } };
    s.length = std::int64_t (seconds * rate);
    const std::int64_t step = std::int64_t (0.03 * rate + 0.5);
    for (std::int64_t at = 0, i = 0; at < s.length; at += step, ++i)
        s.messages.push_back (message (at, 0x90, std::uint8_t (lows[i % 7] + 2 * (i % 2)), std::uint8_t (70 + (i * 37) % 57)));
    return s;
}
} // namespace

std::vector<Scenario> makeScenarios (int rate, double seconds, const std::string& demoMidi)
{
    std::vector<Scenario> out;

    Scenario idle;
    idle.name = "idle";
    idle.length = std::int64_t (seconds * rate);
    out.push_back (idle);

    Scenario groove;
    groove.name = "groove";
    midi::File file;
    std::string error;
    if (file.load (demoMidi, error))
    {
        for (const auto& e : file.events())
        {
            TimedMessage m;
            m.sample = file.sampleOf (e.tick, rate);
            std::memcpy (m.bytes, e.bytes, sizeof (m.bytes));
            m.size = e.size;
            if (m.sample < std::int64_t (seconds * rate))
                groove.messages.push_back (m);
        }
        groove.length = std::int64_t (seconds * rate);
        out.push_back (groove);
    }

    out.push_back (dense (rate, seconds, "dense"));

    Scenario big = dense (rate, seconds, "big room");
    big.params.push_back ({ pSize, 1.0 });
    big.params.push_back ({ pWet, 1.0 });
    out.push_back (big);

    // The room's own cost: nothing plays, the longest response.
    Scenario idleRoom = idle;
    idleRoom.name = "idle room";
    idleRoom.params = { { pSize, 1.0 } };
    out.push_back (idleRoom);
    return out;
}

Scenario makeRingScenario (int rate, double seconds)
{
    // Frame drum and cymbal hits: 64 ring modes each, no late noise.
    Scenario s;
    s.name = "ring";
    s.params = { { pChoke, 0.0 }, { pRing, 2.0 } };
    s.length = std::int64_t (seconds * rate);
    for (int i = 0; i < 16; ++i)
        s.messages.push_back (message (i, 0x90, std::uint8_t (i % 2 ? 41 + (i % 6) * 2 % 7 : 72 + (i % 3) * 2), 127));
    return s;
}
} // namespace vellumet::bench
