// vellumet-script: plays an engine script through the C++ engine and writes
// the output as raw interleaved 32-bit floats, so that the page's script
// engine can be compared with it sample by sample and timed against it.
//
// Script lines: rate HZ | param NAME VALUE | note NOTE VELOCITY | bend VALUE
//               | panic | process N
// With --cpu-time it also prints the CPU seconds spent inside the engine.

#include "VellumetEngine.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

int main (int argc, char** argv)
{
    const bool timed = argc == 4 && std::strcmp (argv[1], "--cpu-time") == 0;
    if (timed)
        ++argv;
    else if (argc != 3)
    {
        std::fprintf (stderr, "usage: vellumet-script [--cpu-time] SCRIPT OUTPUT\n");
        return 2;
    }
    std::ifstream in (argv[1]);
    if (! in)
    {
        std::fprintf (stderr, "vellumet-script: cannot open %s\n", argv[1]);
        return 1;
    }
    auto engine = std::make_unique<vellumet::Engine>();
    std::vector<float> out, left (4096), right (4096);
    double engineSeconds = 0;
    auto cpuNow = [] {
        timespec ts {};
        clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &ts);
        return double (ts.tv_sec) + ts.tv_nsec * 1e-9;
    };
    std::string line;
    while (std::getline (in, line))
    {
        std::istringstream words (line);
        std::string op;
        words >> op;
        if (op == "rate")
        {
            double rate;
            words >> rate;
            engine->init (rate, 4096);
        }
        else if (op == "param")
        {
            std::string name;
            double value;
            words >> name >> value;
            engine->setParam (name.c_str(), value);
        }
        else if (op == "note")
        {
            int note;
            double velocity;
            words >> note >> velocity;
            engine->noteOn (note, velocity);
        }
        else if (op == "bend")
        {
            double value;
            words >> value;
            engine->bend (value);
        }
        else if (op == "panic")
        {
            engine->panic();
        }
        else if (op == "process")
        {
            int n;
            words >> n;
            const double start = timed ? cpuNow() : 0.0;
            engine->process (left.data(), right.data(), n);
            if (timed)
                engineSeconds += cpuNow() - start;
            for (int i = 0; i < n; ++i)
            {
                out.push_back (left[size_t (i)]);
                out.push_back (right[size_t (i)]);
            }
        }
        else if (! op.empty())
        {
            std::fprintf (stderr, "vellumet-script: unknown line '%s'\n", line.c_str());
            return 1;
        }
    }
    FILE* f = std::fopen (argv[2], "wb");
    if (f == nullptr || std::fwrite (out.data(), sizeof (float), out.size(), f) != out.size())
        return 1;
    std::fclose (f);
    if (timed)
        std::printf ("%.6f\n", engineSeconds);
    return 0;
}
