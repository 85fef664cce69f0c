/*
 * Replaces the global operator new and delete for the whole test program with versions that count
 * every allocation. One engine is then driven through parameter changes, bends, note-ons, blocks
 * of many lengths, a left-only block, a panic, display reads and a re-init, and the count must not
 * move.
 */
#include "EngineTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
// Relaxed ordering suffices: only the running total is read, once before the loop and once after.
std::atomic<long> allocations { 0 };
}

// Counts every allocation in this test program; the engine must make none.
void* operator new (std::size_t size)
{
    allocations.fetch_add (1, std::memory_order_relaxed);
    // A zero-size request asks malloc for one byte, so new still returns a usable pointer rather
    // than a possible null.
    if (void* p = std::malloc (size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size) { return operator new (size); }
void operator delete[] (void* p) noexcept { operator delete (p); }
void operator delete[] (void* p, std::size_t) noexcept { operator delete (p); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }

using namespace vellumet;

TEST (Allocation, NoteOnProcessAndEveryCallAllocateNothing)
{
    auto e = test::makeEngine();
    std::vector<float> left (4096), right (4096);
    // The baseline is taken after the engine and buffers exist, so only calls made during the loop
    // count.
    const long before = allocations.load();
    for (int round = 0; round < 40; ++round)
    {
        e->setParam (round % kParamCount, 0.3);
        e->setParam ("mute", (round % 5) / 4.0);
        e->bend ((round % 7) / 3.5 - 1);
        for (int k = 0; k < 3; ++k)
            e->noteOn (36 + (round * 7 + k * 5) % 41, 0.3 + 0.1 * k);
        e->process (left.data(), right.data(), 1 + (round * 997) % 4096);
        e->process (left.data(), nullptr, 64);
        if (round == 20)
            e->panic();
        [[maybe_unused]] const auto display = e->display();
    }
    // Re-initialising at another rate and block size must allocate nothing either.
    e->init (44100, 256);
    EXPECT_EQ (allocations.load() - before, 0);
}
