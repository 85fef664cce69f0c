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

RunResult run (const std::string& args)
{
    const std::string errFile = ::testing::TempDir() + "render_err.txt";
    const std::string cmd = std::string (VELLUMET_RENDER_EXE) + " " + args + " 2>" + errFile + " >/dev/null";
    const int status = std::system (cmd.c_str());
    std::ifstream in (errFile);
    std::string err ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    return { WIFEXITED (status) ? WEXITSTATUS (status) : -1, err };
}

std::string tempPath (const char* name) { return ::testing::TempDir() + name; }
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
    };
    for (const auto& c : cases)
    {
        const RunResult r = run (c.args);
        EXPECT_NE (r.status, 0) << c.args;
        EXPECT_NE (r.err.find (c.expected), std::string::npos) << c.args << " -> " << r.err;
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
    EXPECT_EQ (dataBytes, wav.size() - 58);
    // Eight bars at 96 bpm end 20 s in; the last message is the wheel's at bar 6
    // or a note near 20 s: the file lasts that plus the half-second tail.
    const double seconds = dataBytes / 8.0 / 8000.0;
    EXPECT_GT (seconds, 19.0);
    EXPECT_LT (seconds, 21.0);
    float peak = 0;
    for (size_t i = 58; i + 4 <= wav.size(); i += 4)
    {
        float s;
        std::memcpy (&s, &wav[i], 4);
        ASSERT_TRUE (std::isfinite (s));
        peak = std::max (peak, std::abs (s));
    }
    EXPECT_GT (peak, 0.01f);
}
