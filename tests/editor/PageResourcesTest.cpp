/*
 * Checks findPageResource, which maps a request path to one entry of a list of PageFile records
 * and returns its bytes and MIME type, or nothing. Only the path's last segment counts, with any
 * query dropped first, and an empty last segment serves index.html. The first two tests use a
 * small fixture list; the last checks the embedded list against the page's files on disk under
 * VELLUMET_WEB_DIR.
 */
#include "editor/PageResources.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

using vellumet::findPageResource;
using vellumet::PageFile;

namespace
{
// Each fixture file's bytes name it; one holds a zero byte to show that
// nothing stops at it.
const char uiBytes[] = { 'u', 'i', '\0', 'j', 's' };

const std::array<PageFile, 6> fixture { {
    { "index.html", "index", 5, "text/html" },
    { "style.css", "style", 5, "text/css" },
    { "bridge.js", "bridge", 6, "text/javascript" },
    { "table.js", "table", 5, "text/javascript" },
    { "core.js", "core", 4, "text/javascript" },
    { "ui.js", uiBytes, 5, "text/javascript" },
} };

// Built with an explicit length so an embedded zero byte is compared rather than ending the
// string.
std::string bytesOf (const vellumet::WebResource& r)
{
    return std::string (reinterpret_cast<const char*> (r.data.data()), r.data.size());
}
} // namespace

TEST (PageResources, PathsResolveByTheirLastSegmentOnly)
{
    const std::string ui (uiBytes, sizeof uiBytes);
    struct Case { const char* path; std::string served; const char* mime; };
    // "/?next=/style.css" serves index because removing the query first leaves "/", whose last
    // segment is empty; searching for the slash first would have found "style.css". A path ending
    // in a slash, or no path at all, likewise gives the empty segment.
    const Case cases[] = {
        { "/", "index", "text/html" },
        { "", "index", "text/html" },
        { "/js/", "index", "text/html" },
        { "/?next=/style.css", "index", "text/html" },   // the query goes before the last slash is sought
        { "/js/ui.js", ui, "text/javascript" },
        { "js/ui.js", ui, "text/javascript" },
        { "/ui.js", ui, "text/javascript" },
        { "/any/folder/ui.js", ui, "text/javascript" },
        { "/js/core.js?v=2", "core", "text/javascript" },
        { "style.css", "style", "text/css" },
        { "js/table.js", "table", "text/javascript" },
        { "bridge.js", "bridge", "text/javascript" },
    };

    for (auto& c : cases)
    {
        auto r = findPageResource (c.path, fixture);
        ASSERT_TRUE (r.has_value()) << c.path;
        EXPECT_EQ (bytesOf (*r), c.served) << c.path;
        EXPECT_EQ (r->mimeType, c.mime) << c.path;
    }
}

TEST (PageResources, UnknownNamesAndOtherCasesAreNotServed)
{
    // Matching is exact and case-sensitive: no extension is added or trimmed, so "ui.jsx" and "ui"
    // both miss.
    for (auto* path : { "/Index.html", "/UI.js", "/favicon.ico", "/js/audio.js", "/ui.jsx", "/js/ui" })
        EXPECT_FALSE (findPageResource (path, fixture).has_value()) << path;
}

// The six embedded files are the page's files byte for byte, without the
// generator's trailing zero, under their own names and types.
TEST (PageResources, EmbeddedFilesAreThePagesFiles)
{
    // Their order must match the expected table, which compares entries by position.
    const auto files = vellumet::embeddedPageFiles();
    const juce::File web (VELLUMET_WEB_DIR);

    struct Expected { const char* name; const char* relativePath; const char* mime; };
    const Expected expected[] = {
        { "index.html", "index.html", "text/html" },
        { "style.css", "style.css", "text/css" },
        { "bridge.js", "bridge.js", "text/javascript" },
        { "table.js", "js/table.js", "text/javascript" },
        { "core.js", "js/core.js", "text/javascript" },
        { "ui.js", "js/ui.js", "text/javascript" },
    };
    ASSERT_EQ (files.size(), std::size (expected));

    for (size_t i = 0; i < files.size(); ++i)
    {
        EXPECT_STREQ (files[i].name, expected[i].name);

        juce::MemoryBlock onDisk;
        ASSERT_TRUE (web.getChildFile (expected[i].relativePath).loadFileAsData (onDisk)) << expected[i].relativePath;

        // Called without a list, so the embedded files are searched; the "/js/" prefix works even
        // for index.html because only the last segment is matched.
        auto r = findPageResource (juce::String ("/js/") + expected[i].name);
        ASSERT_TRUE (r.has_value()) << expected[i].name;
        EXPECT_EQ (r->mimeType, expected[i].mime);
        // Equal sizes show that no trailing zero byte is served with the file.
        ASSERT_EQ (r->data.size(), onDisk.getSize()) << expected[i].name;
        EXPECT_EQ (std::memcmp (r->data.data(), onDisk.getData(), onDisk.getSize()), 0) << expected[i].name;
    }
}
