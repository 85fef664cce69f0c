// Any request path from the web view. The provider answers with exactly one
// of the six files, named by the path's last segment before any query, or
// with nothing; it never reads past its data.

#include "FuzzSupport.h"
#include "editor/PageResources.h"

#include <cstdint>
#include <cstring>
#include <string>

using namespace vellumet;

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (! vfuzz::isWebText (data, size))
        return 0;

    const auto path = juce::String::fromUTF8 ((const char*) data, (int) size);
    const auto answer = findPageResource (path);

    // The same rule, on the bytes.
    std::string s (path.toStdString());
    s = s.substr (0, s.find ('?'));
    if (const auto slash = s.rfind ('/'); slash != std::string::npos)
        s = s.substr (slash + 1);
    if (s.empty())
        s = "index.html";

    const PageFile* expected = nullptr;
    for (const auto& f : embeddedPageFiles())
        if (s == f.name)
            expected = &f;

    vfuzz::check (answer.has_value() == (expected != nullptr), "answered a path it should not, or refused one it should");
    if (expected != nullptr)
    {
        vfuzz::check (answer->mimeType == expected->mimeType, "wrong MIME type");
        vfuzz::check (answer->data.size() == (size_t) expected->size
                          && std::memcmp (answer->data.data(), expected->data, answer->data.size()) == 0,
                      "served bytes differ from the embedded file");
    }
    return 0;
}
