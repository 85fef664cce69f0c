#pragma once

#include <functional>

// Counts heap operations and mutex locks made by the calling thread while it
// is armed. The test executable defines the allocator and lock entry points
// itself, forwarding to the C library, so the framework's calls are seen too.
// A sanitizer's runtime owns the allocator and lock entry points itself, so
// under one the probe defines none of them and cannot count.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELLUMET_PROBE_COUNTS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VELLUMET_PROBE_COUNTS 0
#endif
#endif
#ifndef VELLUMET_PROBE_COUNTS
#define VELLUMET_PROBE_COUNTS 1
#endif

namespace probe
{
inline constexpr bool counts = VELLUMET_PROBE_COUNTS != 0;

struct Counts
{
    long allocations = 0;
    long locks = 0;
};

void arm();
Counts disarm();

enum class SyscallVerdict { none, made, unavailable };

// Runs `fn` in a forked child under a seccomp filter that kills it on any
// system call but read, write and exit. Returns what `fn` returned in `result`.
SyscallVerdict runWithoutSystemCalls (const std::function<long()>& fn, long& result);
} // namespace probe
