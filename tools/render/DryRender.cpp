/*
 * Renders a RenderJob through a bare Engine into interleaved stereo, walking the job's length in
 * host-sized blocks. Within each block, every message due before the block's end is played in
 * order, and the engine first renders only up to that message's offset, so each event takes effect
 * at its own sample.
 */
#include "DryRender.h"

#include "MidiInput.h"

#include <algorithm>
#include <memory>

namespace vellumet
{
std::vector<float> renderDry (const RenderJob& job)
{
    auto engine = std::make_unique<Engine>();
    engine->init (job.rate, job.block);
    for (const auto& [index, value] : job.params)
        engine->setParam (index, value);

    std::vector<float> out (std::size_t (job.length) * 2);
    std::vector<float> left (std::size_t (job.block)), right (std::size_t (job.block));
    std::size_t next = 0;


    for (std::int64_t start = 0; start < job.length; start += job.block)
    {
        // The final block may be short: a length of 1000 with a block of 512 gives n = 512, then
        // 488.
        const int n = static_cast<int> (std::min<std::int64_t> (job.block, job.length - start));
        int cur = 0;
        while (next < job.messages.size() && job.messages[next].sample < start + n)
        {
            const auto& msg = job.messages[next++];
            // A message timed before this block is clamped to offset 0, so it plays at the block's
            // head.
            const int pos = static_cast<int> (std::clamp<std::int64_t> (msg.sample - start, 0, n));
            if (pos > cur)
            {
                renderSpan (*engine, left.data(), right.data(), cur, pos);
                cur = pos;
            }
            playMidi (*engine, msg.bytes, msg.size);
        }
        // Finishes the block from the last event's offset to n.
        renderSpan (*engine, left.data(), right.data(), cur, n);
        for (int i = 0; i < n; ++i)
        {
            out[std::size_t (start + i) * 2] = left[std::size_t (i)];
            out[std::size_t (start + i) * 2 + 1] = right[std::size_t (i)];
        }
    }
    return out;
}
} // namespace vellumet
