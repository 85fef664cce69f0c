/*
 * Checks the framing layer end to end. Frames built with encodeFrame are fed to FrameReader in
 * several chunk sizes, and each must come back with the same type and body. A length above
 * maxFrameBody must leave the reader corrupt and silent, even when a valid frame follows it.
 * FieldWriter output must read back through FieldReader unchanged, and every truncated body must
 * set failed.
 */
#include "WebViewProtocol.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vellumet::webview;

namespace
{
std::vector<Frame> sampleFrames()
{
    // The explicit length keeps the embedded zero bytes, which the C-string constructor would stop
    // at.
    std::string binary ("a\0b\xff\x00z", 6);
    // At 200000 bytes this body spans many 4096-byte chunks, so it can only be rebuilt across many
    // appends.
    std::string large (200000, 'x');
    large[12345] = '\0';
    return { { FrameType::quit, "" },
             { FrameType::pageMessage, R"({"eventId":"toPlugin","payload":{"t":"ready"}})" },
             { FrameType::resourceResponse, binary },
             { FrameType::emit, large } };
}
} // namespace

// The stream arrives in whatever pieces the kernel hands over.
TEST (FrameReader, ReassemblesFramesFromAnySplitOfTheStream)
{
    const auto frames = sampleFrames();
    std::string stream;
    for (auto& f : frames)
        stream += encodeFrame (f.type, f.body);

    // A chunk of 1 splits every header byte apart, while stream.size() delivers everything in a
    // single append.
    for (std::size_t chunk : { std::size_t (1), std::size_t (3), std::size_t (4096), stream.size() })
    {
        FrameReader reader;
        std::vector<Frame> got;
        for (std::size_t at = 0; at < stream.size(); at += chunk)
        {
            reader.append (stream.data() + at, std::min (chunk, stream.size() - at));
            // Drain after each append, because one chunk may complete no frame, one frame or
            // several.
            while (auto f = reader.next())
                got.push_back (std::move (*f));
        }

        ASSERT_EQ (got.size(), frames.size()) << "chunk " << chunk;
        for (std::size_t i = 0; i < frames.size(); ++i)
        {
            EXPECT_EQ (got[i].type, frames[i].type);
            EXPECT_EQ (got[i].body, frames[i].body) << "frame " << i << ", chunk " << chunk;
        }
        EXPECT_FALSE (reader.corrupt());
    }
}

TEST (FrameReader, RefusesAnImpossibleLengthForGood)
{
    FieldWriter w;
    // A header that claims maxFrameBody + 1 body bytes, followed by a type byte and no body at
    // all.
    w.u32 (maxFrameBody + 1).u8 (static_cast<std::uint8_t> (FrameType::emit));
    const auto good = encodeFrame (FrameType::quit, "");

    FrameReader reader;
    reader.append (w.out.data(), w.out.size());
    reader.append (good.data(), good.size());
    // The valid quit frame appended after the bad header must not be returned, and a second call
    // still yields nothing.
    EXPECT_FALSE (reader.next().has_value());
    EXPECT_TRUE (reader.corrupt());
    EXPECT_FALSE (reader.next().has_value());
}

TEST (FieldReader, ReadsBackWhatWasWritten)
{
    FieldWriter w;
    w.u8 (7).u32 (0xdeadbeefu).u64 (0x0123456789abcdefull).bytes ("path?q=1").bytes ("");

    FieldReader r (w.out);
    EXPECT_EQ (r.u8(), 7);
    EXPECT_EQ (r.u32(), 0xdeadbeefu);
    EXPECT_EQ (r.u64(), 0x0123456789abcdefull);
    EXPECT_EQ (r.bytes(), "path?q=1");
    EXPECT_EQ (r.bytes(), "");
    EXPECT_FALSE (r.failed());
}

// A short body must fail rather than yield a field built from missing bytes.
TEST (FieldReader, EveryTruncationOfABodyFails)
{
    FieldWriter w;
    w.u32 (42).u32 (200).bytes ("text/css").bytes ("body{}");

    // n covers every strict prefix, from empty up to one byte short of the full body.
    for (std::size_t n = 0; n < w.out.size(); ++n)
    {
        FieldReader r (std::string_view (w.out).substr (0, n));
        auto id = r.u32();
        auto status = r.u32();
        auto mime = r.bytes();
        auto data = r.bytes();
        EXPECT_TRUE (r.failed()) << "length " << n;
        // The reads are tested as booleans, so at least one of the four must come back empty.
        EXPECT_FALSE (id && status && mime && data) << "length " << n;
    }
}
