#pragma once

// The processes this test started, directly or through others: the web-view
// helper and WebKit's processes, which must all be gone after a close.

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <sys/types.h>

namespace vellumet::testing
{
inline std::set<pid_t> descendantsOf (pid_t root)
{
    std::map<pid_t, pid_t> parents;
    if (auto* dir = opendir ("/proc"))
    {
        while (auto* e = readdir (dir))
        {
            // Only the numbered entries are processes.
            if (e->d_name[0] < '1' || e->d_name[0] > '9')
                continue;
            std::ifstream f (std::string ("/proc/") + e->d_name + "/stat");
            const std::string text ((std::istreambuf_iterator<char> (f)), {});
            // The name in parentheses may hold spaces; state and parent follow it.
            const auto close = text.rfind (')');
            if (close == std::string::npos)
                continue;
            char state = 0;
            int ppid = 0;
            if (std::sscanf (text.c_str() + close + 1, " %c %d", &state, &ppid) == 2)
                parents[(pid_t) std::atoi (text.c_str())] = (pid_t) ppid;
        }
        closedir (dir);
    }

    std::set<pid_t> found;
    for (bool grew = true; grew;)
    {
        grew = false;
        for (auto [pid, ppid] : parents)
            if ((ppid == root || found.count (ppid) != 0) && found.insert (pid).second)
                grew = true;
    }
    return found;
}
} // namespace vellumet::testing
