#include "ProcessorTestUtil.h"
#include "state/SavedState.h"

using namespace vellumet;

namespace
{
juce::MemoryBlock save (VellumetProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// A block as the framework writes it, around any text.
juce::MemoryBlock wrap (const juce::String& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    out.flush();
    return block;
}

juce::String textOf (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

std::array<float, kParamCount> values (VellumetProcessor& p)
{
    std::array<float, kParamCount> v {};
    for (int i = 0; i < kParamCount; ++i)
        v[(size_t) i] = vt::hostValue (p, i);
    return v;
}

// Every parameter away from its default.
void moveAll (VellumetProcessor& p)
{
    for (int i = 0; i < kParamCount; ++i)
        vt::setParam (p, i, (float) (kParams[i].min + (kParams[i].max - kParams[i].min) * (0.1 + 0.03 * i)));
}
} // namespace

TEST (SavedState, RoundTripIntoAnotherInstanceGivesEqualParameters)
{
    VellumetProcessor a, b;
    moveAll (a);
    const auto block = save (a);
    b.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (values (b), values (a));

    // Saving changes nothing.
    EXPECT_EQ (save (a), block);
}

TEST (SavedState, BlockLayoutAndTextForm)
{
    VellumetProcessor p;
    const auto block = save (p);
    const auto* bytes = static_cast<const std::uint8_t*> (block.getData());

    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = textOf (block);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VELLUMET>"));
    EXPECT_FALSE (text.containsChar ('\n'));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    juce::StringArray ids;
    for (auto* e : xml->getChildIterator())
    {
        EXPECT_EQ (e->getTagName(), "PARAM");
        EXPECT_EQ (e->getNumAttributes(), 2);
        EXPECT_EQ (e->getAttributeName (0), "id");
        EXPECT_EQ (e->getAttributeName (1), "value");
        ids.add (e->getStringAttribute ("id"));
    }
    auto sorted = ids;
    sorted.sort (false);
    EXPECT_EQ (ids, sorted);
    EXPECT_EQ (ids.size(), kParamCount);
    EXPECT_EQ (ids[0], "bendRange");
    EXPECT_EQ (ids[kParamCount - 1], "wet");
    EXPECT_TRUE (text.contains ("<PARAM id=\"ring\" value=\"1.0\"/>"));
}

TEST (SavedState, RejectedDataChangesNothingButStillBumpsTheCounter)
{
    const juce::String good = "<?xml version=\"1.0\"?><VELLUMET><PARAM id=\"wet\" value=\"0.9\"/></VELLUMET>";

    auto withLength = [&] (int length)
    {
        auto block = wrap (good);
        static_cast<juce::int32*> (block.getData())[1] = juce::ByteOrder::swapIfBigEndian (length);
        return block;
    };
    auto withMagic = [&] (juce::uint32 magic)
    {
        auto block = wrap (good);
        static_cast<juce::uint32*> (block.getData())[0] = magic;
        return block;
    };

    struct Case { const char* name; juce::MemoryBlock block; };
    const Case cases[] = {
        { "empty", {} },
        { "eight bytes", juce::MemoryBlock (wrap (good).getData(), 8) },
        { "other magic", withMagic (0x21324357) },
        { "zero length", withLength (0) },
        { "negative length", withLength (-5) },
        { "not xml", wrap ("this is not xml at all") },
        { "truncated xml", wrap (good.substring (0, 40)) },
        { "other root", wrap ("<OTHER><PARAM id=\"wet\" value=\"0.9\"/></OTHER>") },
        { "random bytes", [] { juce::MemoryBlock b (300); juce::Random r (3); r.fillBitsRandomly (b.getData(), b.getSize()); return b; }() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VellumetProcessor p;
        moveAll (p);
        const auto before = values (p);
        const auto counter = p.stateCounter.load();
        p.setStateInformation (c.block.getData(), (int) c.block.getSize());
        EXPECT_EQ (values (p), before);
        EXPECT_EQ (p.stateCounter.load(), counter + 1);
    }
}

TEST (SavedState, TolerantRestore)
{
    struct Case
    {
        const char* name;
        const char* xml;
        std::vector<std::pair<int, float>> expected;  // everything else keeps its moved value
    };

    const Case cases[] = {
        { "lower-case root", "<vellumet><PARAM id=\"wet\" value=\"0.9\"/></vellumet>", { { pWet, 0.9f } } },
        { "clamped into range", "<VELLUMET><PARAM id=\"ring\" value=\"9\"/><PARAM id=\"vol\" value=\"-3\"/></VELLUMET>",
          { { pRing, 2.0f }, { pVol, 0.0f } } },
        { "not a number reads as 0, then clamps", "<VELLUMET><PARAM id=\"tune\" value=\"abc\"/><PARAM id=\"ring\" value=\"x\"/></VELLUMET>",
          { { pTune, 0.0f }, { pRing, 0.25f } } },
        { "no value sets the default", "<VELLUMET><PARAM id=\"pan\"/></VELLUMET>", { { pPan, 0.0f } } },
        { "the later of two wins", "<VELLUMET><PARAM id=\"size\" value=\"0.2\"/><PARAM id=\"size\" value=\"0.7\"/></VELLUMET>",
          { { pSize, 0.7f } } },
        { "unknown elements are ignored", "<VELLUMET><PARAM id=\"nope\" value=\"1\"/><EXTRA a=\"b\"/><PARAM id=\"choke\" value=\"0.5\" colour=\"red\"/></VELLUMET>",
          { { pChoke, 0.5f } } },
        { "empty root", "<VELLUMET/>", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VellumetProcessor p;
        moveAll (p);
        auto expected = values (p);
        for (const auto& [index, v] : c.expected)
            expected[(size_t) index] = v;

        const auto block = wrap (c.xml);
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (values (p), expected);
    }
}

TEST (SavedState, PartialStateKeepsTheRestAndTheNextSaveHasAllPlusWhatWasUnknown)
{
    VellumetProcessor p;
    moveAll (p);
    const auto moved = values (p);

    const auto block = wrap ("<VELLUMET><PARAM id=\"wet\" value=\"0.125\" note=\"kept\"/><MEMO text=\"a&amp;b\"/>"
                             "<PARAM id=\"nope\" value=\"3\"/></VELLUMET>");
    p.setStateInformation (block.getData(), (int) block.getSize());

    auto expected = moved;
    expected[pWet] = 0.125f;
    EXPECT_EQ (values (p), expected);

    const auto xml = juce::parseXML (textOf (save (p)));
    ASSERT_NE (xml, nullptr);
    ASSERT_EQ (xml->getNumChildElements(), kParamCount + 2);

    // The restored document's order first, then the 25 it did not name in byte order.
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("id"), "wet");
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("note"), "kept");
    EXPECT_EQ (xml->getChildElement (1)->getTagName(), "MEMO");
    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("text"), "a&b");
    EXPECT_EQ (xml->getChildElement (2)->getStringAttribute ("id"), "nope");
    EXPECT_EQ (xml->getChildElement (3)->getStringAttribute ("id"), "bendRange");
    EXPECT_EQ (xml->getChildElement (kParamCount + 1)->getStringAttribute ("id"), "vol");

    // And it restores into a fresh instance as the same parameters.
    VellumetProcessor q;
    const auto again = save (p);
    q.setStateInformation (again.getData(), (int) again.getSize());
    EXPECT_EQ (values (q), values (p));
}

TEST (SavedState, LengthFieldLongerThanTheDataIsCut)
{
    auto block = wrap ("<VELLUMET><PARAM id=\"vary\" value=\"0.75\"/></VELLUMET>");
    static_cast<juce::int32*> (block.getData())[1] = 100000;
    VellumetProcessor p;
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (vt::hostValue (p, pVary), 0.75f);
}
