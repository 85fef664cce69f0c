#pragma once

#include <functional>

// Counts heap operations and mutex locks made by the calling thread while it
// is armed. The test executable defines the allocator and lock entry points
// itself, forwarding to the C library, so the framework's calls are seen too.
namespace probe
{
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
