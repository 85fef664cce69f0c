// Plays a sequence script through the C++ engine and writes the output as
// raw interleaved 32-bit floats, so another implementation can be compared
// with it sample by sample.
//
// Script lines: rate HZ | param NAME VALUE | note NOTE VELOCITY | bend VALUE
//               | panic | process N

#include "VellumetEngine.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: parity_render SCRIPT OUTPUT\n");
        return 2;
    }
    std::ifstream in (argv[1]);
    if (! in)
    {
        std::fprintf (stderr, "parity_render: cannot open %s\n", argv[1]);
        return 1;
    }
    auto engine = std::make_unique<vellumet::Engine>();
    std::vector<float> out, left (4096), right (4096);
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
            engine->process (left.data(), right.data(), n);
            for (int i = 0; i < n; ++i)
            {
                out.push_back (left[size_t (i)]);
                out.push_back (right[size_t (i)]);
            }
        }
        else if (! op.empty())
        {
            std::fprintf (stderr, "parity_render: unknown line '%s'\n", line.c_str());
            return 1;
        }
    }
    FILE* f = std::fopen (argv[2], "wb");
    if (f == nullptr || std::fwrite (out.data(), sizeof (float), out.size(), f) != out.size())
        return 1;
    std::fclose (f);
    return 0;
}
