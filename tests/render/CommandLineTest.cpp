/*
 * Runs the vellumet-render executable as a child process through the shell and checks its exit
 * status, its standard error and the WAV files it writes. run() captures stderr in a temp file and
 * throws stdout away; readBytes and readWav read the outputs back, and fnv1a hashes a whole file
 * so it can be compared bit for bit with recorded sums. The tests cover rejected input, the header
 * and length of a normal render, recorded checksums that must not change, and seven stems that
 * must add up to the dry render.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace
{
struct RunResult
{
    int status;
    std::string err;
};

// Builds a shell command from the compile-time executable path, sends stderr to a fixed file under
// the gtest temp directory and stdout to /dev/null, then reads that file back. Every call
// overwrites the same file, so err holds only the latest run's messages.
RunResult run (const std::string& args)
{
    const std::string errFile = ::testing::TempDir() + "render_err.txt";
    const std::string cmd = std::string (VELLUMET_RENDER_EXE) + " " + args + " 2>" + errFile + " >/dev/null";
    const int status = std::system (cmd.c_str());
    std::ifstream in (errFile);
    std::string err ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    // A renderer ended by a signal rather than by exit reports -1, which still counts as a failing
    // status.
    return { WIFEXITED (status) ? WEXITSTATUS (status) : -1, err };
}

std::string tempPath (const char* name) { return ::testing::TempDir() + name; }

std::vector<unsigned char> readBytes (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

// The samples of a WAV the renderer wrote (a 58-byte header), and its channels.
std::vector<float> readWav (const std::string& path, int& channels)
{
    const auto wav = readBytes (path);
    // A shorter file returns no samples and leaves channels as it was, which is why callers reset
    // it before each read.
    if (wav.size() < 58)
        return {};
    // Only the low byte of the little-endian channel count is read, enough for the one or two
    // channels these tests expect.
    channels = wav[22];
    // Samples are 32-bit floats copied straight from the file, so the host must be little-endian;
    // the division drops a trailing partial sample.
    std::vector<float> samples ((wav.size() - 58) / 4);
    std::memcpy (samples.data(), wav.data() + 58, samples.size() * 4);
    return samples;
}

std::uint64_t fnv1a (const std::vector<unsigned char>& bytes)
{
    // 64-bit FNV-1a: XOR each byte in, then multiply by the prime, wrapping modulo 2^64.
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char b : bytes)
        h = (h ^ b) * 0x100000001b3ull;
    return h;
}
} // namespace

TEST (CommandLine, BadInputGivesOneLineAndAFailingExit)
{
    const std::string text = tempPath ("not_midi.mid");
    std::ofstream (text) << "hello, this is not MIDI";
    const std::string format2 = tempPath ("format2.mid");
    {
        const unsigned char bytes[] = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 2, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xff, 0x2f, 0 };
        std::ofstream (format2, std::ios::binary).write (reinterpret_cast<const char*> (bytes), sizeof (bytes));
    }
    const std::string demo = VELLUMET_DEMO_MID;
    const std::string out = tempPath ("x.wav");
    // Each case pairs arguments with a fragment its error line must contain; the stems cases
    // combine --stems with --mono or --dry, or aim it at a path under /dev/null that cannot become
    // a directory.
    const struct { std::string args; const char* expected; } cases[] = {
        { "/nonexistent/file.mid " + out, "cannot open" },
        { text + " " + out, "not a standard MIDI file" },
        { format2 + " " + out, "format 2" },
        { "--set loudness=3 " + demo + " " + out, "unknown parameter 'loudness'" },
        { "--set vol=abc " + demo + " " + out, "needs a number" },
        { "--rate 7999 " + demo + " " + out, "8000 to 384000" },
        { "--rate 384001 " + demo + " " + out, "8000 to 384000" },
        { "--block 0 " + demo + " " + out, "block" },
        { "--tail -1 " + demo + " " + out, "tail" },
        { demo + " /nonexistent/dir/out.wav", "cannot write" },
        { "--stems " + tempPath ("stems-mono") + " --mono " + demo, "--stems" },
        { "--dry --stems " + tempPath ("stems-dry") + " " + demo, "--stems" },
        { "--stems /dev/null/stems " + demo, "cannot write" },
    };
    for (const auto& c : cases)
    {
        const RunResult r = run (c.args);
        EXPECT_NE (r.status, 0) << c.args;
        EXPECT_NE (r.err.find (c.expected), std::string::npos) << c.args << " -> " << r.err;
        // The error must be exactly one line: a single newline in all of stderr.
        EXPECT_EQ (std::count (r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST (CommandLine, RendersTheDemoToAFloatWav)
{
    const std::string out = tempPath ("demo.wav");
    const RunResult r = run ("--rate 8000 --block 100 --tail 0.5 --set vol=0.5 " + std::string (VELLUMET_DEMO_MID) + " " + out);
    ASSERT_EQ (r.status, 0) << r.err;
    std::ifstream in (out, std::ios::binary);
    std::vector<unsigned char> wav ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    ASSERT_GT (wav.size(), 58u);
    EXPECT_EQ (std::memcmp (wav.data(), "RIFF", 4), 0);
    EXPECT_EQ (wav[20], 3);  // IEEE float
    EXPECT_EQ (wav[22], 2);  // stereo
    EXPECT_EQ (wav[34], 32);
    std::uint32_t rate, dataBytes;
    std::memcpy (&rate, &wav[24], 4);
    std::memcpy (&dataBytes, &wav[54], 4);
    EXPECT_EQ (rate, 8000u);
    // The data chunk's size, stored in the last four header bytes, must cover the rest of the file
    // exactly.
    EXPECT_EQ (dataBytes, wav.size() - 58);
    // Eight bars at 96 bpm end 20 s in; the last message is the wheel's at bar 6
    // or a note near 20 s: the file lasts that plus the half-second tail.
    const double seconds = dataBytes / 8.0 / 8000.0;
    // Eight bytes per stereo float frame: a 20.5 s render at 8000 Hz holds 20.5 × 8000 × 8 =
    // 1,312,000 bytes.
    EXPECT_GT (seconds, 19.0);
    EXPECT_LT (seconds, 21.0);
    float peak = 0;
    for (size_t i = 58; i + 4 <= wav.size(); i += 4)
    {
        float s;
        std::memcpy (&s, &wav[i], 4);
        // ASSERT stops at the first NaN or infinity instead of reporting every sample.
        ASSERT_TRUE (std::isfinite (s));
        peak = std::max (peak, std::abs (s));
    }
    EXPECT_GT (peak, 0.01f);
}

TEST (CommandLine, TheDemoRendersAsItDidWithOneOutput)
{
    // FNV-1a checksums of `vellumet-render [option] data/demo.mid` as rendered
    // with one output bus (re-recorded when the room's convolution changed;
    // the dry render's is the original). The default layout leaves the seven
    // instrument outputs disabled and must not move a bit. The wide paths
    // fuse multiplies and adds, the baseline cannot: each has its own sums.
#ifndef VELLUMET_RECORDED_RENDERS
    GTEST_SKIP() << "the checksums were recorded from the GCC Release build";
#endif
    // Read from the running CPU, so the same binary checks the AVX2 sums only where that path can
    // run.
    const bool wide = __builtin_cpu_supports ("avx2");
    const struct { const char* simd; const char* option; std::uint64_t sum; } cases[] = {
        { "base", "", 0xdde3e22f5f09101eull },
        { "avx2", "", 0x49bfbcc581ea091dull },
        { "avx2", "--mono", 0x3a3d18c325cbbdd7ull },
        { "avx2", "--dry", 0xdc58536fa92b0416ull },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.simd) + " " + c.option);
        // The base case runs on every machine; AVX2 cases are skipped without failing where the
        // CPU lacks it.
        if (std::string (c.simd) == "avx2" && ! wide)
            continue;
        const std::string out = tempPath ("as-before.wav");
        // env sets VELLUMET_SIMD in the child's environment only, choosing the code path whose sum
        // is checked.
        const std::string cmd = std::string ("env VELLUMET_SIMD=") + c.simd + " " + VELLUMET_RENDER_EXE + " " + c.option + " "
                                + VELLUMET_DEMO_MID + " " + out;
        ASSERT_EQ (std::system (cmd.c_str()), 0);
        EXPECT_EQ (fnv1a (readBytes (out)), c.sum);
    }
}

TEST (CommandLine, StemsAddUpToTheDryRender)
{
    const std::string demo = VELLUMET_DEMO_MID;
    const std::string settings = "--rate 32000 --block 300 --tail 1 --set pan=0.3 ";
    const std::string dir = tempPath ("stems");
    // Clears stems left by an earlier run, so every file checked below comes from this render.
    std::system (("rm -rf " + dir).c_str());
    ASSERT_EQ (run (settings + "--stems " + dir + " " + demo).status, 0);
    ASSERT_EQ (run (settings + "--dry " + demo + " " + tempPath ("stems-dry.wav")).status, 0);
    // All three renders share the same settings, so their lengths match sample for sample.
    ASSERT_EQ (run (settings + demo + " " + tempPath ("stems-plain.wav")).status, 0);

    int channels = 0;
    const auto dry = readWav (tempPath ("stems-dry.wav"), channels);
    const auto plain = readWav (tempPath ("stems-plain.wav"), channels);
    ASSERT_EQ (channels, 2);
    ASSERT_EQ (dry.size(), plain.size());
    // At least 19 s of stereo at 32000 Hz: 32000 × 2 × 19 = 1,216,000 interleaved samples.
    ASSERT_GT (dry.size(), 32000u * 2 * 19);

    const char* const files[] = { "1-low-drum.wav", "2-frame-drum.wav", "3-middle-drum.wav", "4-barrel-drum.wav",
                                  "5-tiny-drum.wav", "6-very-small-drum.wav", "7-finger-cymbals.wav" };
    // Summed in double so that adding the seven stems brings in almost no rounding of its own.
    std::vector<double> sum (dry.size(), 0.0);
    for (const char* name : files)
    {
        SCOPED_TRACE (name);
        // Reset so that a stem too short to read cannot pass on an earlier file's channel count.
        channels = 0;
        const auto stem = readWav (dir + "/" + name, channels);
        EXPECT_EQ (channels, 2);
        ASSERT_EQ (stem.size(), plain.size());
        float peak = 0;
        for (size_t i = 0; i < stem.size(); ++i)
        {
            sum[i] += stem[i];
            peak = std::max (peak, std::abs (stem[i]));
        }
        EXPECT_GT (peak, 1e-3f);  // the demo plays every instrument
    }
    // The same float samples added in another order: apart in the last bits
    // (the demo's dry render peaks near 4).
    double worst = 0;
    for (size_t i = 0; i < dry.size(); ++i)
        worst = std::max (worst, std::abs (sum[i] - dry[i]));
    EXPECT_LE (worst, 1e-6);
}
