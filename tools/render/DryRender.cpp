#include "DryRender.h"

#include <algorithm>
#include <memory>

namespace vellumet
{
bool applyMidi (Engine& engine, const std::uint8_t* bytes, int size, float& wheel) noexcept
{
    if (size < 1)
        return false;
    const int type = bytes[0] & 0xf0;
    const int d1 = size > 1 ? bytes[1] : 0;
    const int d2 = size > 2 ? bytes[2] : 0;
    switch (type)
    {
        case 0x90:
            if (d2 > 0)
                engine.noteOn (d1, static_cast<double> (static_cast<float> (d2) * (1.0f / 127.0f)));
            return false;
        case 0xe0:
        {
            const double v = (d2 * 128 + d1 - 8192) / 8192.0;
            engine.bend (std::clamp (v, -1.0, 1.0));
            return false;
        }
        case 0xb0:
            if (d1 == 1)
            {
                wheel = static_cast<float> (d2) / 127.0f;
                engine.setParam (pMute, wheel);
                return true;
            }
            if (d1 == 120 || d1 == 123)
                engine.panic();
            return false;
        default:
            return false;
    }
}

std::vector<float> renderDry (const RenderJob& job)
{
    auto engine = std::make_unique<Engine>();
    engine->init (job.rate, job.block);
    for (const auto& [index, value] : job.params)
        engine->setParam (index, value);

    std::vector<float> out (std::size_t (job.length) * 2);
    std::vector<float> left (std::size_t (job.block)), right (std::size_t (job.block));
    std::size_t next = 0;

    auto renderSpan = [&] (int a, int b) {
        while (b - a > 0)
        {
            const int k = std::min (b - a, Engine::kMaxBlock);
            engine->process (left.data() + a, right.data() + a, k);
            a += k;
        }
    };

    for (std::int64_t start = 0; start < job.length; start += job.block)
    {
        const int n = static_cast<int> (std::min<std::int64_t> (job.block, job.length - start));
        int cur = 0;
        while (next < job.messages.size() && job.messages[next].sample < start + n)
        {
            const auto& msg = job.messages[next++];
            const int pos = static_cast<int> (std::clamp<std::int64_t> (msg.sample - start, 0, n));
            if (pos > cur)
            {
                renderSpan (cur, pos);
                cur = pos;
            }
            float wheel = 0;
            applyMidi (*engine, msg.bytes, msg.size, wheel);
        }
        renderSpan (cur, n);
        for (int i = 0; i < n; ++i)
        {
            out[std::size_t (start + i) * 2] = left[std::size_t (i)];
            out[std::size_t (start + i) * 2 + 1] = right[std::size_t (i)];
        }
    }
    return out;
}
} // namespace vellumet
