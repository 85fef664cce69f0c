// vellumet-bench: how fast the engine and the whole audio block run, as
// realtime factors (seconds of audio per second of one thread's CPU time,
// median of several runs), with ratios against baselines measured in the
// same run. Nothing here is a pass/fail test.

#include "Roofline.h"
#include "MidiInput.h"
#include "Scenarios.h"
#include "Simd.h"

#if VELLUMET_BENCH_PROCESSOR
 #include "PluginProcessor.h"
 #include "room/Fft.h"
 #include "room/PartitionedConvolution.h"
 #include "room/RoomResponse.h"
 #include <juce_events/juce_events.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <pmmintrin.h>
#include <xmmintrin.h>

using namespace vellumet;
using namespace vellumet::bench;

namespace
{
double threadSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return double (ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// Takes the vector by value so sorting leaves the caller's copy alone, and for an even count
// returns the upper middle: {3, 1, 2, 4} sorts to {1, 2, 3, 4} and index 2 gives 3. It needs at
// least one element, which parse guarantees by keeping runs at 1 or more.
double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v[v.size() / 2];
}

// The engine fed as the audio block feeds it. Returns CPU seconds.
double runEngine (const Scenario& s, int rate, int block, std::uint64_t* modeSamples = nullptr, double skipSeconds = 0)
{
    auto engine = std::make_unique<Engine>();
    engine->init (rate, block);
    // Parameters are applied before any audio, so the first processed block already uses them.
    for (const auto& [index, value] : s.params)
        engine->setParam (index, value);
    std::vector<float> left (static_cast<size_t> (block)), right (static_cast<size_t> (block));
    size_t next = 0;
    double used = 0;
    // Holds the counter plus one, so zero can mean "not yet captured" even when the engine's
    // counter really is zero; the subtraction after the loop takes the one back off.
    std::uint64_t workAtStart = 0;
    // Blocks that start before this sample run but are not timed, so warm-up stays out of the
    // figure. With 0.2 s at 48000 Hz, skip is 9600, and with block 512 the first timed block
    // starts at 9728.
    const std::int64_t skip = std::int64_t (skipSeconds * rate);
    for (std::int64_t start = 0; start < s.length; start += block)
    {
        const bool timed = start >= skip;
        // Runs at the first timed block only, so the mode count reported covers the same blocks as
        // the time.
        if (timed && workAtStart == 0)
            workAtStart = engine->ringModeSamples() + 1;
        const double t0 = timed ? threadSeconds() : 0;
        // The last block can be short: a 240000-sample scenario at block 512 ends with a block
        // starting at 239616 of length 384.
        const int n = int (std::min<std::int64_t> (block, s.length - start));
        int cur = 0;
        // Messages must be sorted by sample. Each message splits the block at its own offset, so
        // it takes effect at its exact sample, as the audio block does.
        while (next < s.messages.size() && s.messages[next].sample < start + n)
        {
            const auto& m = s.messages[next++];
            // The clamp keeps the offset inside the block. Several messages at one sample leave
            // pos equal to cur, so nothing is rendered between them.
            const int pos = int (std::clamp<std::int64_t> (m.sample - start, 0, n));
            for (; cur < pos;)
            {
                // The engine is never asked for more than Engine::kMaxBlock samples at once, so a
                // host block larger than that is rendered in pieces.
                const int k = std::min (pos - cur, Engine::kMaxBlock);
                engine->process (left.data() + cur, right.data() + cur, k);
                cur += k;
            }
            // Handled only after rendering up to pos, so the event starts exactly at its own
            // sample and not at the block's start.
            playMidi (*engine, m.bytes, m.size);
        }
        for (; cur < n;)
        {
            const int k = std::min (n - cur, Engine::kMaxBlock);
            engine->process (left.data() + cur, right.data() + cur, k);
            cur += k;
        }
        // The timed span covers the MIDI handling as well as the rendering, as in a real block.
        if (timed)
            used += threadSeconds() - t0;
    }
    // Mode-samples made from the first timed block to the end.
    if (modeSamples != nullptr)
        *modeSamples = engine->ringModeSamples() - (workAtStart - 1);
    return used;
}

#if VELLUMET_BENCH_PROCESSOR
double runProcessor (const Scenario& s, int rate, int block)
{
    auto p = std::make_unique<VellumetProcessor>();
    // Offline for the first block only, so that the room is loaded before timing starts.
    p->setNonRealtime (true);
    for (const auto& [index, value] : s.params)
        p->params[size_t (index)]->setValueNotifyingHost (p->params[size_t (index)]->convertTo0to1 (float (value)));
    // No inputs and two outputs, matching the two-channel buffer below.
    p->setPlayConfigDetails (0, 2, rate, block);
    p->prepareToPlay (rate, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    // This warm-up block, with empty MIDI, is the one run offline and is not timed.
    p->processBlock (buffer, midi);
    p->setNonRealtime (false);

    size_t next = 0;
    double used = 0;
    for (std::int64_t start = 0; start < s.length; start += block)
    {
        const int n = int (std::min<std::int64_t> (block, s.length - start));
        // Event positions are relative to the current block, so the buffer is refilled for each
        // block.
        midi.clear();
        while (next < s.messages.size() && s.messages[next].sample < start + n)
        {
            const auto& m = s.messages[next++];
            midi.addEvent (m.bytes, m.size, int (m.sample - start));
        }
        // With reallocation avoided, the short last block shrinks the buffer without allocating.
        // Only processBlock itself is inside the timed span.
        buffer.setSize (2, n, false, false, true);
        const double t0 = threadSeconds();
        p->processBlock (buffer, midi);
        used += threadSeconds() - t0;
    }
    return used;
}

// Noise in [-1, 1) for the room's input, the same in every run.
std::vector<float> roomInput (std::size_t n)
{
    std::vector<float> x (n);
    // A fixed seed of 1, so every call yields the same sequence. The first step gives a =
    // 1015568748, which maps to about -0.527.
    std::uint32_t a = 1;
    for (auto& v : x)
    {
        a = a * 1664525u + 1013904223u;
        // Divides by 2^31 and subtracts one, mapping the 32-bit state from [0, 2^32) onto [-1, 1).
        v = float (a / 2147483648.0 - 1.0);
    }
    return x;
}

// CPU seconds per second of audio: the room's convolution alone, fed noise
// in host blocks.
double roomCost (const juce::AudioBuffer<float>& ir, int rate, int block, double seconds, int largest = PartitionedConvolution::kDefaultLargest, int growth = PartitionedConvolution::kDefaultGrowth)
{
    // The convolution is built before the clock starts, so only processing is timed.
    PartitionedConvolution conv (ir.getArrayOfReadPointers(), ir.getNumSamples(), largest, growth);
    // One second of noise, reused in a loop.
    const auto in = roomInput (std::size_t (rate));
    std::vector<float> out0 (static_cast<std::size_t> (block)), out1 (static_cast<std::size_t> (block));
    const std::int64_t total = std::int64_t (seconds * rate);
    const double t0 = threadSeconds();
    for (std::int64_t done = 0; done < total; done += block)
    {
        // Offsets wrap over the first rate - block samples, so reading block samples never runs
        // past the end: at 48000 Hz with block 512 they stay within 0 to 47487. Both channels get
        // the same input.
        const float* x = in.data() + done % (rate - block);
        conv.process (x, x, out0.data(), out1.data(), block);
    }
    // Seconds per second of audio. For example, 0.01 means 10 ms per second, or 100x realtime.
    return (threadSeconds() - t0) / (double (total) / rate);
}

// The floor: the same response convolved by the plainest FFT method, uniform
// partitions of `size` with their latency allowed, the same transforms and
// multiply-adds. CPU seconds per second of audio.
double floorCost (const juce::AudioBuffer<float>& ir, int rate, int size, double seconds)
{
    const int length = ir.getNumSamples();
    // Rounds up: a response of 100000 samples at size 4096 needs 25 partitions, the last one
    // zero-padded.
    const int parts = (length + size - 1) / size;
    const auto& fft = Fft::forSize (2 * size);
    // Each spectrum is stored planar, with size + 1 real parts followed by as many imaginary
    // parts, each half padded to a multiple of 16. For size 1024, 1025 rounds up to 1040, giving
    // 2080 floats per spectrum.
    const int stride = (size + 1 + 15) / 16 * 16;
    const std::size_t spectrum = std::size_t (2 * stride);
    // time holds one 2 * size transform frame. bins holds interleaved real and imaginary pairs for
    // size + 1 bins, which needs 2 * size + 2 floats, so the extra 16 cover it.
    AlignedBuffer time (std::size_t (2 * size)), bins (std::size_t (2 * size + 16));
    std::array<AlignedBuffer, 2> spectra, history, acc;
    for (int ch = 0; ch < 2; ++ch)
    {
        spectra[size_t (ch)] = AlignedBuffer (spectrum * std::size_t (parts));
        history[size_t (ch)] = AlignedBuffer (spectrum * std::size_t (parts));
        acc[size_t (ch)] = AlignedBuffer (spectrum);
        for (int p = 0; p < parts; ++p)
        {
            // Each partition is zero-padded to twice its length before the transform, so that the
            // circular product holds the linear convolution.
            std::fill (time.data(), time.data() + 2 * size, 0.0f);
            for (int j = p * size; j < std::min (length, (p + 1) * size); ++j)
                time.data()[j - p * size] = ir.getSample (ch, j);
            fft.forward (time.data(), bins.data());
            float* g = spectra[size_t (ch)].data() + spectrum * std::size_t (p);
            // Moves the transform's interleaved pairs into the planar layout that the multiply-add
            // reads.
            for (int k = 0; k <= size; ++k)
            {
                g[k] = bins.data()[2 * k];
                g[stride + k] = bins.data()[2 * k + 1];
            }
        }
    }
    // 2 * size extra samples, so a full 2 * size frame read from any offset below rate stays
    // inside the buffer.
    const auto in = roomInput (std::size_t (rate) + std::size_t (2 * size));
    std::vector<float> out (static_cast<std::size_t> (size));
    const std::int64_t total = std::int64_t (seconds * rate);
    int newest = 0;
    const double t0 = threadSeconds();
    for (std::int64_t done = 0; done < total; done += size)
    {
        // history is a ring of input spectra: slot newest holds the latest frame, and slot (newest
        // - p) holds the frame from p steps back, which is paired with response partition p.
        newest = (newest + 1) % parts;
        for (int ch = 0; ch < 2; ++ch)
        {
            // Each step transforms 2 * size samples starting at the new offset, so consecutive
            // frames overlap by size. Both channels get the same input.
            const float* x = in.data() + done % rate;
            fft.forward (x, bins.data());
            float* h = history[size_t (ch)].data() + spectrum * std::size_t (newest);
            for (int k = 0; k <= size; ++k)
            {
                h[k] = bins.data()[2 * k];
                h[stride + k] = bins.data()[2 * k + 1];
            }
            float* a = acc[size_t (ch)].data();
            // The accumulator is cleared each step, since it sums over every partition afresh.
            std::fill (a, a + spectrum, 0.0f);
            for (int p = 0; p < parts; ++p)
            {
                const float* xs = history[size_t (ch)].data() + spectrum * std::size_t ((newest - p + parts) % parts);
                const float* g = spectra[size_t (ch)].data() + spectrum * std::size_t (p);
                complexMultiplyAdd (a, a + stride, xs, xs + stride, g, g + stride, stride);
            }
            for (int k = 0; k <= size; ++k)
            {
                bins.data()[2 * k] = a[k];
                bins.data()[2 * k + 1] = a[stride + k];
            }
            fft.inverse (bins.data(), time.data());
            // Only the second half of the inverse is kept, because the first half carries the
            // circular wrap-around of the overlapping frame.
            std::copy (time.data() + size, time.data() + 2 * size, out.data());
        }
    }
    return (threadSeconds() - t0) / (double (total) / rate);
}

// The room at size 1 against its floor, at both rates.
void reportRoom (int runs, double seconds)
{
    std::printf ("\nThe room alone, size 1, CPU ms per second of audio (median of %d runs of %.0f s), against the floor:\n"
                 "one uniformly partitioned FFT convolution of the same response, same FFT, best partition size, latency allowed\n",
                 runs, seconds);
    for (int rate : { 48000, 96000 })
    {
        // Built once per rate and shared by all runs and block sizes.
        const auto ir = makeRoomResponse (1.0, rate);
        std::printf ("%6d Hz:", rate);
        for (int block : { 32, 512 })
        {
            std::vector<double> v;
            for (int r = 0; r < runs; ++r)
                v.push_back (roomCost (ir, rate, block, seconds));
            std::printf (" block %d %.2f ms (%.0fx realtime);", block, 1e3 * median (v), 1.0 / median (v));
        }
        double best = 1e9;
        int bestSize = 0;
        // Tries six sizes, 1024 to 32768, and keeps the cheapest. With the strict comparison, a
        // tie goes to the smaller size.
        for (int size = 1024; size <= 32768; size *= 2)
        {
            std::vector<double> v;
            for (int r = 0; r < runs; ++r)
                v.push_back (floorCost (ir, rate, size, seconds));
            if (median (v) < best)
            {
                best = median (v);
                bestSize = size;
            }
        }
        std::printf (" floor %.2f ms (%.0fx, partitions of %d)\n", 1e3 * best, 1.0 / best, bestSize);
    }
}

// Peak resident memory of a child process holding one processor at 96 kHz
// with the largest room, against the same child before it made one.
void reportMemory()
{
    int fds[2];
    if (pipe (fds) != 0)
        return;
    // Measured in a child process, so the parent's own allocations don't raise the peak, and the
    // child's memory is returned when it exits.
    const pid_t pid = fork();
    if (pid == 0)
    {
        rusage before {};
        getrusage (RUSAGE_SELF, &before);
        {
            auto p = std::make_unique<VellumetProcessor>();
            p->setNonRealtime (true);
            // 1.0 here is normalised, the top of the parameter's range.
            auto* size = p->params[pSize];
            size->setValueNotifyingHost (1.0f);
            p->setPlayConfigDetails (0, 2, 96000, 512);
            p->prepareToPlay (96000, 512);
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            // 200 blocks of 512 at 96000 Hz, about 1.07 s of audio with no MIDI, so the room's
            // buffers are exercised before the peak is read.
            for (int i = 0; i < 200; ++i)
                p->processBlock (buffer, midi);
        }
        rusage after {};
        getrusage (RUSAGE_SELF, &after);
        // ru_maxrss is the peak, in kilobytes on Linux, which is why the parent divides by 1024 to
        // print MiB.
        long values[2] = { before.ru_maxrss, after.ru_maxrss };
        [[maybe_unused]] auto written = write (fds[1], values, sizeof (values));
        _exit (0);
    }
    // The parent closes its write end so that read sees end-of-file rather than blocking if the
    // child dies first. In that case values stay at zero.
    close (fds[1]);
    long values[2] = { 0, 0 };
    [[maybe_unused]] auto got = read (fds[0], values, sizeof (values));
    close (fds[0]);
    // Reaps the child before printing.
    waitpid (pid, nullptr, 0);
    std::printf ("\nPeak resident memory, one processor, size 1 at 96000 Hz: %.1f MiB (%.1f MiB before it was made)\n",
                 values[1] / 1024.0, values[0] / 1024.0);
}
#endif

struct Options
{
    // Seconds of audio per run of each scenario, and also the length of each room measurement.
    double seconds = 5;
    // Passed through to the script comparison as its length.
    double scriptSeconds = 20;
    int runs = 3;
    const char* path = nullptr;  // narrows the engine's kernels: base, avx2 or avx512
    bool script = true;
    bool engineOnly = false;
    std::string only;  // one scenario by name, empty for all
    bool roomOnly = false;
};

Options parse (int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i)
    {
        // A flag that needs a value but comes last, or any unknown argument, falls through to the
        // usage message and exit code 2. --runs 0 is raised to 1, so median always has data.
        if (! std::strcmp (argv[i], "--seconds") && i + 1 < argc)
            o.seconds = std::atof (argv[++i]);
        else if (! std::strcmp (argv[i], "--script-seconds") && i + 1 < argc)
            o.scriptSeconds = std::atof (argv[++i]);
        else if (! std::strcmp (argv[i], "--runs") && i + 1 < argc)
            o.runs = std::max (1, std::atoi (argv[++i]));
        else if (! std::strcmp (argv[i], "--path") && i + 1 < argc)
            o.path = argv[++i];
        else if (! std::strcmp (argv[i], "--no-script"))
            o.script = false;
        else if (! std::strcmp (argv[i], "--engine-only"))
            o.engineOnly = true;
        else if (! std::strcmp (argv[i], "--room-only"))
            o.roomOnly = true;
        else if (! std::strcmp (argv[i], "--scenario") && i + 1 < argc)
            o.only = argv[++i];
        else
        {
            std::fprintf (stderr, "usage: vellumet-bench [--seconds S] [--runs N] [--script-seconds S] [--path base|avx2|avx512]\n"
                                  "                      [--no-script] [--engine-only] [--scenario NAME] [--room-only]\n");
            std::exit (2);
        }
    }
    return o;
}
} // namespace

int main (int argc, char** argv)
{
    const Options opt = parse (argc, argv);
    // Any value other than base or avx2 selects AVX-512.
    if (opt.path != nullptr)
        simd::forcePath (! std::strcmp (opt.path, "base") ? simd::Path::base
                         : ! std::strcmp (opt.path, "avx2") ? simd::Path::avx2 : simd::Path::avx512);
    // Indexed by the integer value of simd::path(), in this order.
    static const char* const paths[] = { "x86-64 baseline", "AVX2", "AVX-512" };
    // The engine always runs with denormals flushed, as the audio block sets it up.
    _MM_SET_FLUSH_ZERO_MODE (_MM_FLUSH_ZERO_ON);
    _MM_SET_DENORMALS_ZERO_MODE (_MM_DENORMALS_ZERO_ON);
#if VELLUMET_BENCH_PROCESSOR
    // The processor code needs the framework initialised for the whole run, so this object lives
    // until main returns.
    const juce::ScopedJuceInitialiser_GUI framework;
#endif
#if VELLUMET_BENCH_PROCESSOR
    // --room-only prints only the room report and skips the table.
    if (opt.roomOnly)
    {
        reportRoom (opt.runs, opt.seconds);
        return 0;
    }
#endif
    std::printf ("Realtime factors (audio seconds per CPU second, median of %d runs of %.0f s)\n", opt.runs, opt.seconds);
    std::printf ("%-10s %6s %6s %12s %14s\n", "scenario", "rate", "block", "engine", "processBlock");
    // processBlock's realtime factor with the room idle at size 1, per rate and block.
    std::vector<std::pair<int, double>> idleRoom32, idleRoom512;
    // For each rate, scenario and block size, each run times the engine and then the processor.
    // The medians become realtime factors.
    for (int rate : { 48000, 96000 })
    {
        const auto scenarios = makeScenarios (rate, opt.seconds, VELLUMET_DEMO_MID);
        for (const auto& s : scenarios)
        {
            // --scenario keeps one row set and skips the summaries that follow.
            if (! opt.only.empty() && s.name != opt.only)
                continue;
            for (int block : { 32, 128, 512 })
            {
                std::vector<double> eng, proc;
                for (int r = 0; r < opt.runs; ++r)
                {
                    eng.push_back (runEngine (s, rate, block));
#if VELLUMET_BENCH_PROCESSOR
                    if (! opt.engineOnly)
                        proc.push_back (runProcessor (s, rate, block));
#endif
                }
                // The factor is audio seconds over median CPU seconds: 5 s of audio in 0.05 s
                // gives 100.0x.
                const double audio = double (s.length) / rate;
                std::printf ("%-10s %6d %6d %11.1fx", s.name.c_str(), rate, block, audio / median (eng));
                if (! proc.empty())
                {
                    std::printf (" %13.1fx", audio / median (proc));
                    // Filled in rate order, 48000 then 96000, so entries at the same index pair up
                    // across the two vectors.
                    if (s.name == "idle room" && block == 32)
                        idleRoom32.push_back ({ rate, audio / median (proc) });
                    if (s.name == "idle room" && block == 512)
                        idleRoom512.push_back ({ rate, audio / median (proc) });
                }
                std::printf ("\n");
                std::fflush (stdout);
            }
        }
    }

    // The ratio printed next divides the block-512 factor by the block-32 one, which equals the
    // cost at 32 over the cost at 512: 400x against 100x prints 4.00x.
    if (! opt.only.empty())
        return 0;

    // The room at small host blocks: the cost of a block-32 second against a block-512 one.
    for (size_t i = 0; i < idleRoom32.size() && i < idleRoom512.size(); ++i)
        std::printf ("%sIdle, size 1, %d Hz: processBlock at block 32 costs %.2fx what it costs at block 512\n",
                     i == 0 ? "\n" : "", idleRoom32[i].first, idleRoom512[i].second / idleRoom32[i].second);

    // (a) Ring-mode throughput against the machine's roofline.
    {
        // The scenario is 0.2 s longer than a run and the first 0.2 s is skipped, so the timed
        // part lasts opt.seconds.
        const Scenario ring = makeRingScenario (48000, 0.2 + opt.seconds);
        std::vector<double> rates;
        for (int r = 0; r < opt.runs; ++r)
        {
            std::uint64_t work = 0;
            const double used = runEngine (ring, 48000, 512, &work, 0.2);
            // Mode-samples per CPU second, in the same units as the roofline.
            rates.push_back (double (work) / used);
        }
        // The roofline doubles its work until at least 0.5 s of thread CPU time has been used.
        const double roof = rooflineModeSamplesPerSecond (0.5);
        const double engineRate = median (rates);
        std::printf ("\nRing modes: engine %.3g mode-samples/s, roofline kernel %.3g: %.0f%% of the roofline (%s kernels)\n",
                     engineRate, roof, 100.0 * engineRate / roof, paths[int (simd::path())]);
    }

    // (b) The page's script engine against this one, on the dense sequence.
    if (opt.script)
    {
        // Flushed so this process's buffered output appears before anything the child process
        // writes.
        std::fflush (stdout);
        // The C++ side runs in vellumet-script, which takes the path from the environment.
        if (opt.path != nullptr)
            setenv ("VELLUMET_SIMD", opt.path, 1);
        // Arguments are passed as runs and then seconds, with the script and executable paths
        // single-quoted for the shell.
        const std::string cmd = std::string ("node '") + VELLUMET_SOURCE_DIR + "/tools/bench/script-speed.js' '"
                                + VELLUMET_SCRIPT_EXE + "' " + std::to_string (opt.runs) + " "
                                + std::to_string (opt.scriptSeconds);
        std::printf ("\n");
        std::fflush (stdout);
        // Any nonzero status from the shell prints this note.
        if (std::system (cmd.c_str()) != 0)
            std::printf ("(the script engine comparison needs node)\n");
    }

#if VELLUMET_BENCH_PROCESSOR
    // --engine-only also skips the room and memory reports.
    if (! opt.engineOnly)
    {
        reportRoom (opt.runs, opt.seconds);
        reportMemory();
    }
#endif
    return 0;
}
