#pragma once

// The engine's inner loops (Kernels.cpp) work on eight lanes at a time. Each
// is written once and compiled three times, with the machine's own vector
// width: baseline x86-64 (two doubles), AVX2 (four) and AVX-512 (eight); the
// widest path this processor supports is chosen once at start-up. Every lane
// does the same operations in the same order on every path, and sums across
// lanes always take the same tree, so the AVX2 and AVX-512 paths give the
// same render bit for bit; they fuse multiplies and adds where the baseline
// cannot, which moves the output in its last bits only (some 1e-8 of full
// scale). On one machine a render is always the same.

namespace vellumet::simd
{
enum class Path { base, avx2, avx512 };

// The path the kernels take on this machine (decided once, at load time;
// the environment variable VELLUMET_SIMD=base or avx2 narrows it, so that
// tests can check the narrower paths anywhere).
Path path() noexcept;

// Narrows the path (never widens it past what the processor has); for the
// benchmark, never while the engine runs on another thread.
void forcePath (Path p) noexcept;

// The lanes' sum, always as this tree (the kernels sum eight rows at once
// with the same additions), so that every path rounds alike.
inline double laneSum (const double* a) noexcept
{
    return ((a[0] + a[1]) + (a[2] + a[3])) + ((a[4] + a[5]) + (a[6] + a[7]));
}
} // namespace vellumet::simd
