/*
 * Serves the page's embedded files to the web view. embeddedPageFiles lists the six compiled-in
 * files with their MIME types in a function-local static table. findPageResource reduces a request
 * path to its last segment, then copies the exactly matching file's bytes into a new WebResource.
 */
#include "PageResources.h"

#include "BinaryData.h"

#include <array>
#include <cstring>

namespace vellumet
{
std::span<const PageFile> embeddedPageFiles()
{
    static const std::array<PageFile, 6> files { {
        { "index.html", BinaryData::index_html, BinaryData::index_htmlSize, "text/html" },
        { "style.css", BinaryData::style_css, BinaryData::style_cssSize, "text/css" },
        { "bridge.js", BinaryData::bridge_js, BinaryData::bridge_jsSize, "text/javascript" },
        { "table.js", BinaryData::table_js, BinaryData::table_jsSize, "text/javascript" },
        { "core.js", BinaryData::core_js, BinaryData::core_jsSize, "text/javascript" },
        { "ui.js", BinaryData::ui_js, BinaryData::ui_jsSize, "text/javascript" },
    } };
    return files;
}

std::optional<WebResource> findPageResource (const juce::String& path, std::span<const PageFile> files)
{
    // The query goes first, so that a slash inside it can't pick the name.
    auto name = path.upToFirstOccurrenceOf ("?", false, false)
                    .fromLastOccurrenceOf ("/", false, false);
    // For example "/assets/?v=1" cuts to "/assets/", whose last segment is empty, so it serves
    // index.html.
    if (name.isEmpty())
        name = "index.html";

    for (auto& f : files)
    {
        if (name == f.name)
        {
            // A fresh copy per request; the embedded bytes have no terminator, so the stored size
            // alone bounds the copy.
            WebResource r { std::vector<std::byte> ((size_t) f.size), f.mimeType };
            std::memcpy (r.data.data(), f.data, (size_t) f.size);
            return r;
        }
    }
    return std::nullopt;
}
} // namespace vellumet
