#pragma once

// The benchmark's scenarios as MIDI at exact samples, for a given rate.

#include "DryRender.h"

#include <string>
#include <utility>
#include <vector>

namespace vellumet::bench
{
struct Scenario
{
    std::string name;
    std::vector<std::pair<int, double>> params;  // set before playing
    std::vector<TimedMessage> messages;
    std::int64_t length = 0;
};

// idle, groove (the demo MIDI), dense, big room, idle room (size 1, no notes).
std::vector<Scenario> makeScenarios (int rate, double seconds, const std::string& demoMidi);

// Ring modes only: sixteen long-ringing hits held past their strikes.
Scenario makeRingScenario (int rate, double seconds);
} // namespace vellumet::bench
