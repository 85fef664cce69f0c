// vellumet-render: renders a Standard MIDI File to a 32-bit float WAV file.

#include "DryRender.h"
#include "MidiFile.h"
#include "WavFile.h"
#if VELLUMET_RENDER_PROCESSOR
 #include "ProcessorRender.h"
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// The processor-only forms and options appear only in builds with VELLUMET_RENDER_PROCESSOR.
const char* kUsage =
    "usage: vellumet-render [options] INPUT.mid OUTPUT.wav\n"
#if VELLUMET_RENDER_PROCESSOR
    "       vellumet-render [options] --stems DIR INPUT.mid\n"
#endif
    "  --rate HZ          sample rate, 8000 to 384000 (default 48000)\n"
    "  --block N          host block size in samples (default 512)\n"
    "  --set NAME=VALUE   set a parameter by ID before rendering (repeatable)\n"
    "  --tail SECONDS     time rendered after the last event (default 3)\n"
#if VELLUMET_RENDER_PROCESSOR
    "  --dry              the engine alone: no room, compressor, gain or limiter\n"
    "  --raw              keep the limiter's look-ahead delay at the start\n"
    "  --mono             render through a mono output bus (a mono file)\n"
    "  --state FILE       restore a saved state before rendering\n"
    "  --save-state FILE  write the saved state after rendering\n"
    "  --stems DIR        every instrument on its own output, dry: one stereo WAV each,\n"
    "                     DIR/1-low-drum.wav ... DIR/7-finger-cymbals.wav\n"
#endif
    ;

// Prints the message with the tool's name and returns exit status 1, so callers can write return
// fail(...).
int fail (const std::string& message)
{
    std::fprintf (stderr, "vellumet-render: %s\n", message.c_str());
    return 1;
}

// Succeeds only when the whole text is a finite number: empty text, a trailing suffix such as
// "3s", inf and nan all fail.
bool parseNumber (const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod (text, &end);
    return end != text && *end == '\0' && std::isfinite (value);
}

// Appends the file to out in 64 KiB pieces; a read error after a partial read still returns false.
bool readFile (const std::string& path, std::vector<char>& out)
{
    std::FILE* f = std::fopen (path.c_str(), "rb");
    if (f == nullptr)
        return false;
    char chunk[65536];
    for (std::size_t got; (got = std::fread (chunk, 1, sizeof (chunk), f)) > 0;)
        out.insert (out.end(), chunk, chunk + got);
    const bool ok = std::ferror (f) == 0;
    std::fclose (f);
    return ok;
}

// A short write or a failed close both count as failure, since closing can flush data still held
// in the buffer.
bool writeFile (const std::string& path, const std::vector<char>& data)
{
    std::FILE* f = std::fopen (path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite (data.data(), 1, data.size(), f) == data.size();
    return std::fclose (f) == 0 && ok;
}

// The whole text must be consumed; values that saturate in strtol are then caught by the callers'
// range checks.
bool parseInt (const char* text, long& value)
{
    char* end = nullptr;
    value = std::strtol (text, &end, 10);
    return end != text && *end == '\0';
}
} // namespace

int main (int argc, char** argv)
{
    vellumet::RenderJob job;
    double tail = 3.0;
    std::vector<std::string> files;
    bool dry = false, raw = false, mono = false;
    std::string stateIn, stateOut, stemsDir;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // Consumes the next argument by advancing i, or returns nullptr when none is left.
        auto value = [&] () -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--help" || arg == "-h")
        {
            std::fputs (kUsage, stdout);
            return 0;
        }
#if VELLUMET_RENDER_PROCESSOR
        if (arg == "--dry" || arg == "--raw" || arg == "--mono")
        {
            (arg == "--dry" ? dry : arg == "--raw" ? raw : mono) = true;
            continue;
        }
        if (arg == "--state" || arg == "--save-state")
        {
            const char* v = value();
            if (v == nullptr)
                return fail (arg + " needs a file");
            (arg == "--state" ? stateIn : stateOut) = v;
            continue;
        }
        if (arg == "--stems")
        {
            const char* v = value();
            if (v == nullptr || *v == '\0')
                return fail ("--stems needs a folder");
            stemsDir = v;
            continue;
        }
#endif
        if (arg == "--rate" || arg == "--block" || arg == "--tail" || arg == "--set")
        {
            const char* v = value();
            if (v == nullptr)
                return fail (arg + " needs a value");
            if (arg == "--rate")
            {
                long rate;
                if (! parseInt (v, rate) || rate < 8000 || rate > 384000)
                    return fail ("rate must be a whole number from 8000 to 384000, not '" + std::string (v) + "'");
                job.rate = int (rate);
            }
            else if (arg == "--block")
            {
                long block;
                // 1 << 20 is 1048576, the upper limit named in the message.
                if (! parseInt (v, block) || block < 1 || block > 1 << 20)
                    return fail ("block must be a whole number from 1 to 1048576, not '" + std::string (v) + "'");
                job.block = int (block);
            }
            else if (arg == "--tail")
            {
                if (! parseNumber (v, tail) || tail < 0 || tail > 3600)
                    return fail ("tail must be from 0 to 3600 seconds, not '" + std::string (v) + "'");
            }
            else
            {
                const char* eq = std::strchr (v, '=');
                if (eq == nullptr)
                    return fail ("--set takes NAME=VALUE, not '" + std::string (v) + "'");
                const std::string name (v, eq);
                const int index = vellumet::paramIndex (name.c_str());
                double number;
                if (index < 0)
                    return fail ("unknown parameter '" + name + "'");
                if (! parseNumber (eq + 1, number))
                    return fail ("parameter '" + name + "' needs a number, not '" + std::string (eq + 1) + "'");
                // Parameters keep their command-line order, so the last of several --set lines for
                // one name is applied last.
                job.params.emplace_back (index, number);
            }
            continue;
        }
        if (arg.size() > 1 && arg[0] == '-')
            return fail ("unknown option '" + arg + "' (try --help)");
        files.push_back (arg);
    }
    const bool stems = ! stemsDir.empty();
    // Stems are always stereo and go through the full processor, so these flags conflict with
    // them.
    if (stems && (mono || dry))
        return fail ("--stems writes every instrument in stereo, dry: it takes neither --mono nor --dry");
    // With stems only the MIDI input is given; otherwise the input and the output file are given.
    if (files.size() != (stems ? 1u : 2u))
    {
        std::fputs (kUsage, stderr);
        return 2;
    }

    vellumet::midi::File midi;
    std::string error;
    if (! midi.load (files[0], error))
        return fail (error);

    // -1 means no counted message was found, so the length is the tail alone.
    std::int64_t lastChannelMessage = -1;
    for (const auto& e : midi.events())
    {
        vellumet::TimedMessage m;
        // Events are placed at the chosen rate, so a different --rate moves each event to its
        // matching sample.
        m.sample = midi.sampleOf (e.tick, job.rate);
        std::memcpy (m.bytes, e.bytes, sizeof (m.bytes));
        m.size = e.size;
        job.messages.push_back (m);
        const int type = e.bytes[0] & 0xf0;
        // Only note off, note on, controller and pitch bend mark the end; a trailing program
        // change or pressure message does not lengthen the render.
        if (type == 0x80 || type == 0x90 || type == 0xb0 || type == 0xe0)
            lastChannelMessage = m.sample;
    }
    // Example: last counted message at sample 96000 with a 3 s tail at 48000 Hz gives 96000 +
    // 144000 = 240000 samples.
    job.length = std::max<std::int64_t> (0, lastChannelMessage) + static_cast<std::int64_t> (std::floor (tail * job.rate + 0.5));

    // In builds without the processor, every render takes this dry path.
    if (dry || (! VELLUMET_RENDER_PROCESSOR))
    {
        if (mono || raw || ! stateIn.empty() || ! stateOut.empty())
            return fail ("--dry renders the engine alone: --mono, --raw and states need the full path");
        const std::vector<float> audio = vellumet::renderDry (job);
        if (! vellumet::writeFloatWav (files[1], audio, 2, job.rate))
            return fail ("cannot write '" + files[1] + "'");
        return 0;
    }
#if VELLUMET_RENDER_PROCESSOR
    vellumet::ProcessorJob full;
    full.base = job;
    full.mono = mono;
    full.keepLatency = raw;
    full.stems = stems;
    if (! stateIn.empty() && ! readFile (stateIn, full.stateIn))
        return fail ("cannot read the state file '" + stateIn + "'");
    const auto result = vellumet::renderThroughProcessor (full);
    if (! result.error.empty())
        return fail (result.error);
    // With stems the main mix is not written; each stem goes to its own stereo file.
    if (stems)
    {
        std::error_code made;
        // An existing folder is fine; if it cannot be made, the first stem write fails and reports
        // the path.
        std::filesystem::create_directories (stemsDir, made);
        for (size_t d = 0; d < result.stems.size(); ++d)
        {
            const std::string path = stemsDir + "/" + vellumet::stemFileName (int (d));
            if (! vellumet::writeFloatWav (path, result.stems[d], 2, job.rate))
                return fail ("cannot write '" + path + "'");
        }
    }
    else if (! vellumet::writeFloatWav (files[1], result.audio, result.channels, job.rate))
    {
        return fail ("cannot write '" + files[1] + "'");
    }
    // The state file is written only after all audio files are written.
    if (! stateOut.empty() && ! writeFile (stateOut, result.stateOut))
        return fail ("cannot write the state file '" + stateOut + "'");
#endif
    return 0;
}
