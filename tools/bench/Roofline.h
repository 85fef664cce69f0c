#pragma once

#include <cstdint>

namespace vellumet::bench
{
// The machine's ceiling for the ring's work: independent two-pole
// recurrences kept in registers, no memory traffic, double precision, built
// with the same compiler settings as the engine and run with the same vector
// width as its kernels. Returns recurrence-samples per second of thread CPU
// time.
double rooflineModeSamplesPerSecond (double minSeconds);
} // namespace vellumet::bench
