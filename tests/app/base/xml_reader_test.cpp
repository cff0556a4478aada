// The XML reader on small fixtures: each one's status, message and events,
// checked against xmllint's view of whether the file is well-formed, and a
// document saved by LibreOffice whose cell texts xmllint finds too.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/file_layer.h"
#include "app/base/module_exit.h"
#include "app/base/xml_reader.h"
#include "common/storage_fixture.h"
#include "common/test_folder.h"
#include "platform/peer_process.h"

namespace {

const std::string kData = QV_TEST_DATA_DIR "/xml/";

// The defaulted comparison covers code, name and data, so whole event lists can be compared at
// once. Attributes are recorded separately and need not appear in the expected lists.
struct Event {
    uint32_t code;
    std::string name;
    std::string data;
    bool operator==(const Event&) const = default;
};

// Entry i of both vectors comes from the same callback, because Record appends to each of them
// once per call.
struct Recorder {
    std::vector<Event> events;
    std::vector<std::vector<XmlAttribute>> attributes;
    // The events before the callback answers false; -1 never.
    int stopAt = -1;
};
// The callback receives only a 32-bit user value, too small for a pointer on 64-bit systems, so
// Record finds its recorder here. SetUp must have pointed it at the fixture's recorder before
// anything is parsed.
Recorder* g_recorder = nullptr;

// Copies what the node holds, so the record does not depend on the node after the call. The event
// that reaches stopAt is recorded before false is returned: stopAt 3 leaves three events. The size
// never equals -1, so the default reads to the end.
bool Record(uint32_t userValue, uint32_t event, XmlNode* node)
{
    EXPECT_EQ(userValue, 77u);
    EXPECT_EQ(node->AttributeCount, node->Attributes.size());
    g_recorder->events.push_back({event, node->Name, node->Data});
    g_recorder->attributes.push_back(node->Attributes);
    return static_cast<int>(g_recorder->events.size()) != g_recorder->stopAt;
}

class XmlReaderTest : public qvtest::StorageFolderTest {
protected:
    void SetUp() override
    {
        StorageFolderTest::SetUp();
        g_recorder = &recorder_;
    }
    // Runs one file through open, callback, parse and close. The message is copied before the
    // reader is closed, and closing must set the caller's pointer to null. It returns -2 when the
    // file does not open. Earlier events are kept, so a test that parses twice clears recorder_ in
    // between.
    int32_t Parse(const std::string& path)
    {
        XmlReader* reader = OpenXmlFile(WideView(qvtest::Wide(path)));
        EXPECT_NE(reader, nullptr) << path;
        if (!reader) return -2;
        EXPECT_TRUE(SetXmlCallback(reader, 77, Record));
        const int32_t status = ParseXml(reader);
        message_ = GetXmlError(reader);
        CloseXmlFile(reader);
        EXPECT_EQ(reader, nullptr);
        return status;
    }
    // An exit status of 0 means well-formed. The start value -1 tells a run that gave no status
    // from a file that xmllint rejects.
    static bool WellFormed(const std::string& path)
    {
        int status = -1;
        qvtest::RunProgram({"xmllint", "--noout", path}, &status);
        EXPECT_NE(status, -1) << "xmllint runs";
        return status == 0;
    }

    Recorder recorder_;
    std::string message_;
};

TEST_F(XmlReaderTest, EachFixtureEndsWithItsStatusAndMessage)
{
    // The two verdicts are separate columns because they differ in both directions: the reader
    // accepts close_differs_in_case.xml, which xmllint rejects, and refuses document_type.xml,
    // which xmllint accepts. A change that makes them agree will fail here.
    const struct {
        const char* file;
        bool wellFormed; // what xmllint says
        int32_t status;
        const char* message;
    } cases[] = {
        {"declaration_and_root.xml", true, kXmlOk, ""},
        {"mixed_content.xml", true, kXmlOk, ""},
        {"close_differs_in_case.xml", false, kXmlOk, ""},
        {"close_with_slash.xml", false, kXmlOk, ""},
        {"entities_one_level.xml", true, kXmlOk, ""},
        {"cdata_with_brackets.xml", true, kXmlOk, ""},
        {"attributes.xml", true, kXmlOk, ""},
        // Two top-level elements: the text between them is dropped.
        {"text_between_elements.xml", false, kXmlOk, ""},
        {"second_open.xml", false, kXmlSecondOpen, "Found '<' but expected '>'."},
        {"comment_with_less_than.xml", true, kXmlSecondOpen, "Found '<' but expected '>'."},
        {"stray_close.xml", false, kXmlStrayClose, "Found '>' but expected '<'."},
        {"mismatched_close.xml", false, kXmlMismatchedClose, "Found </b> but expected </a>"},
        {"elements_left_open.xml", false, kXmlUnclosed, "The following tags were not closed: c b a"},
        {"trailing_text.xml", false, kXmlTrailing, "File contains trailing information."},
        {"instruction_without_question_mark.xml", false, kXmlBadInstruction, "Found '>' but expected '?>'"},
        {"document_type.xml", true, kXmlBadDeclaration, "Found '<!' but expected '<!--'."},
        {"comment_of_spaces.xml", true, kXmlBadComment, "Found '>' but expected '-->'"},
        {"comment_empty.xml", true, kXmlBadComment, "Found '>' but expected '-->'"},
        {"attribute_open_quote.xml", false, kXmlOpenQuote, "Expected closing \""},
        {"attribute_without_equals.xml", false, kXmlExpectedEquals, "Expected ="},
        {"attributes_past_count.xml", false, kXmlExpectedEquals, "Expected ="},
        {"close_without_open.xml", false, kXmlCloseWithoutOpen, "Found </a> but no element is open."},
        {"ends_inside_tag.xml", false, kXmlEndsInsideTag, "The file ends inside a tag."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        recorder_ = {};
        EXPECT_EQ(WellFormed(kData + c.file), c.wellFormed);
        EXPECT_EQ(Parse(kData + c.file), c.status);
        EXPECT_EQ(message_, c.message);
    }
}

TEST_F(XmlReaderTest, EventsCarryTheNodesAndTheirTrimmedDecodedData)
{
    // Without text events, an element's data comes with its end event and start events carry none.
    // Text on both sides of a child is joined, as in "xy" around the empty element b.
    const struct {
        const char* file;
        std::vector<Event> events;
    } cases[] = {
        {"declaration_and_root.xml",
         {{kXmlProcessingInstruction, "xml", ""}, {kXmlElementStart, "root", ""},
          {kXmlElementEnd, "root", "hello world"}}},
        {"mixed_content.xml",
         {{kXmlElementStart, "a", ""}, {kXmlEmptyElement, "b", ""}, {kXmlElementEnd, "a", "xy"}}},
        {"close_differs_in_case.xml", {{kXmlElementStart, "Item", ""}, {kXmlElementEnd, "Item", "v"}}},
        {"entities_one_level.xml",
         {{kXmlElementStart, "a", ""}, {kXmlElementEnd, "a", "&lt; &quot;q&quot; R&D"}}},
        {"cdata_with_brackets.xml", {{kXmlElementStart, "a", ""}, {kXmlElementEnd, "a", "x ] y ]"}}},
        {"text_between_elements.xml", {{kXmlEmptyElement, "a", ""}, {kXmlEmptyElement, "b", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        recorder_ = {};
        EXPECT_EQ(Parse(kData + c.file), kXmlOk);
        EXPECT_EQ(recorder_.events, c.events);
    }
}

TEST_F(XmlReaderTest, AttributesKeepWhatStandsBetweenTheirDelimiters)
{
    ASSERT_EQ(Parse(kData + "attributes.xml"), kXmlOk);
    // Fatal checks, because the lines below index into the vectors.
    ASSERT_EQ(recorder_.attributes.size(), 1u);
    const std::vector<XmlAttribute>& a = recorder_.attributes[0];
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0].Name, "x");
    EXPECT_EQ(a[0].Value, "1");
    // Spaces before the "=" stay in the name.
    EXPECT_EQ(a[1].Name, "y ");
    EXPECT_EQ(a[1].Value, "two words");
    EXPECT_EQ(a[2].Name, "z");
    EXPECT_EQ(a[2].Value, "");

    recorder_ = {};
    EXPECT_EQ(Parse(kData + "declaration_and_root.xml"), kXmlOk);
    // The declaration is the first event, so entry 0 holds what it gave as attributes.
    ASSERT_EQ(recorder_.attributes[0].size(), 1u);
    EXPECT_EQ(recorder_.attributes[0][0].Name, "version");
    EXPECT_EQ(recorder_.attributes[0][0].Value, "1.0");
}

TEST_F(XmlReaderTest, ACallbackThatAnswersFalseStopsAndListsWhatIsOpen)
{
    // The seven events are: a starts, b starts, c is empty, d starts, d ends, b ends, a ends.
    // Stopping at 3 therefore lists c b a, innermost first, and stopping at 5 lists d b a.
    const std::string file = qvtest::WriteFile(Path("nested.xml"), "<a><b><c/><d>text</d></b></a>");
    // The node just reported stays open: an empty element, and an element
    // whose end was being reported.
    const struct {
        int stopAt;
        const char* open;
    } cases[] = {{1, " a"}, {3, " c b a"}, {5, " d b a"}, {7, " a"}};
    for (const auto& c : cases) {
        recorder_ = {};
        recorder_.stopAt = c.stopAt;
        // A stop asked for by the callback gives the same status as a file that ends too early,
        // although this document is well-formed.
        EXPECT_EQ(Parse(file), kXmlUnclosed) << c.stopAt;
        EXPECT_EQ(static_cast<int>(recorder_.events.size()), c.stopAt);
        EXPECT_EQ(message_, std::string("The following tags were not closed:") + c.open);
    }
    // Reading on without a stop.
    recorder_ = {};
    EXPECT_EQ(Parse(file), kXmlOk);
    EXPECT_EQ(recorder_.events.size(), 7u);
}

TEST_F(XmlReaderTest, MessagesGrowAcrossParsesOfOneReader)
{
    const std::string file = qvtest::WriteFile(Path("twice.xml"), "<a>");
    XmlReader* reader = OpenXmlFile(WideView(qvtest::Wide(file)));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(ParseXml(reader), kXmlUnclosed);
    // Parsing starts at the file's current position, so the second pass needs the file rewound.
    // The reader itself is not reset: its open elements and its message carry over, and the new
    // message is joined on without a separator.
    SeekDiskFile(GetXmlReaderFile(reader), 0, 0);
    EXPECT_EQ(ParseXml(reader), kXmlUnclosed);
    // The first element stays open: the second reading adds another "a".
    EXPECT_EQ(std::string(GetXmlError(reader)),
              "The following tags were not closed: aThe following tags were not closed: a a");
    CloseXmlFile(reader);
    // The first close has set the pointer to null, so this one checks that closing a null reader
    // is accepted.
    CloseXmlFile(reader);
}

TEST_F(XmlReaderTest, NoReaderAnswersMinusOneAndTheFixedText)
{
    InitXmlModule();
    EXPECT_EQ(ParseXml(nullptr), kXmlNoReader);
    EXPECT_STREQ(GetXmlError(nullptr), "Invalid file handle.");
    EXPECT_FALSE(SetXmlCallback(nullptr, 0, Record));
    EXPECT_EQ(GetXmlReaderFile(nullptr), nullptr);
    EXPECT_EQ(OpenXmlFile(WideView(qvtest::Wide(Path("missing.xml")))), nullptr);
    // The fixed text is asked for again after the module exits have run, as it must not depend on
    // anything they release.
    RunModuleExits();
    EXPECT_STREQ(GetXmlError(nullptr), "Invalid file handle.");
}

TEST_F(XmlReaderTest, WindowBoundariesDoNotChangeTheReading)
{
    // Tags, entities and CDATA ends straddling every refill boundary.
    for (size_t pad = 500; pad < 530; ++pad) {
        // Each pass shifts the item tag by one byte: it starts at offset 503 for pad 500 and at
        // 532 for pad 529. With reads of 511 bytes, pads 500 to 507 split the 12-byte tag between
        // the first two reads.
        const std::string body = "<r>" + std::string(pad, ' ') + "<item k=\"v\">a&amp;b</item>" +
                                 std::string(pad, ' ') + "<![CDATA[x]]]><!--c--></r>";
        const std::string file = qvtest::WriteFile(Path("window.xml"), body);
        recorder_ = {};
        ASSERT_EQ(Parse(file), kXmlOk) << pad;
        // The long runs of spaces are trimmed away, leaving "x]" for r: the CDATA text ends in
        // three brackets, of which the last two belong to the closing mark. The data of item is
        // not part of its parent's.
        const std::vector<Event> expected = {{kXmlElementStart, "r", ""},
                                             {kXmlElementStart, "item", ""},
                                             {kXmlElementEnd, "item", "a&b"},
                                             {kXmlComment, "c", ""},
                                             {kXmlElementEnd, "r", "x]"}};
        ASSERT_EQ(recorder_.events, expected) << pad;
    }
}

TEST_F(XmlReaderTest, AZeroByteEndsWhatItsReadContributes)
{
    // The reads take 511 bytes each: the zero drops the rest of the first.
    std::string body = "<a>x</a>";
    // Appended as a character, since a string literal would end at its zero. The text takes 8
    // bytes and the zero 1, so 502 letters fill up the first read of 511; the two spaces then
    // arrive in the next read and are harmless white space.
    body += '\0';
    body += std::string(511 - body.size(), 'j');
    body += "  ";
    const std::string file = qvtest::WriteFile(Path("zero.xml"), body);
    EXPECT_EQ(Parse(file), kXmlOk);
    EXPECT_EQ(recorder_.events.size(), 2u);
}

TEST_F(XmlReaderTest, ADocumentSavedByLibreOfficeGivesTheCellTextsXmllintFinds)
{
    const std::string file = kData + "ods_content.xml";
    ASSERT_TRUE(WellFormed(file));
    ASSERT_EQ(Parse(file), kXmlOk) << message_;
    std::vector<std::string> texts;
    for (const Event& e : recorder_.events) {
        // End events follow the order in which elements close, while XPath numbers them by where
        // they open; the two agree as long as no paragraph lies inside another. Also, string()
        // takes in the text of children, whereas the event's data is the element's own.
        if (e.code == kXmlElementEnd && e.name == "text:p") texts.push_back(e.data);
    }
    // xmllint ends what it prints with a line feed.
    const auto xpath = [&](const std::string& expression) {
        // Matching on local-name() spares binding the namespace prefix for xmllint.
        std::string out = qvtest::RunProgram({"xmllint", "--xpath", expression, file});
        if (out.ends_with('\n')) out.pop_back();
        return out;
    };
    ASSERT_EQ(std::to_string(texts.size()), xpath("count(//*[local-name()='p'])"));
    for (size_t i = 0; i < texts.size(); ++i) {
        // XPath positions count from 1, hence i + 1.
        const std::string expression = "string((//*[local-name()='p'])[" + std::to_string(i + 1) + "])";
        EXPECT_EQ(texts[i], xpath(expression)) << i;
    }
    // A fixed number, so the test cannot pass with both sides finding nothing.
    EXPECT_EQ(texts.size(), 8u);
}

} // namespace

// With text events the character data comes between the children's events
// as it stands: untrimmed, every entity and character reference decoded.
TEST_F(XmlReaderTest, TextEventsComeInDocumentOrderUntrimmed)
{
    const std::string path = Path("text_events.xml");
    // Every child cuts the text into a new event, and each text event bears the name of the
    // element it stands in. With these events on, the end events carry no data. References come
    // out as UTF-8: &#233; gives the bytes C3 A9 and &#x3A3; gives CE A3.
    qvtest::WriteFile(path, "<p> a <s/>b&amp;&lt;&quot;&apos;&#233;&#x3A3;&#1;<i>x</i> \n</p>");
    XmlReader* reader = OpenXmlFile(WideView(qvtest::Wide(path)));
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(SetXmlCallback(reader, 77, Record));
    ASSERT_TRUE(SetXmlTextEvents(reader, true));
    EXPECT_EQ(ParseXml(reader), kXmlOk);
    CloseXmlFile(reader);
    const std::vector<Event> expected = {
        {kXmlElementStart, "p", ""},
        {kXmlText, "p", " a "},
        {kXmlEmptyElement, "s", ""},
        // &#1; is no character XML may hold: left out.
        {kXmlText, "p", "b&<\"'\xc3\xa9\xce\xa3"},
        {kXmlElementStart, "i", ""},
        {kXmlText, "i", "x"},
        {kXmlElementEnd, "i", ""},
        {kXmlText, "p", " \n"},
        {kXmlElementEnd, "p", ""},
    };
    EXPECT_EQ(recorder_.events, expected);
    EXPECT_FALSE(SetXmlTextEvents(nullptr, true));
}

TEST_F(XmlReaderTest, DecodingLeavesWhatIsNoReference)
{
    // Decoding is a single pass, so &amp;amp; yields &amp; and goes no further. Names it does not
    // know, malformed digits and numbers beyond the Unicode range stay exactly as written.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"&amp;amp;", "&amp;"}, {"a & b", "a & b"}, {"&#xZZ;", "&#xZZ;"}, {"&#99999999;", "&#99999999;"},
        {"&unknown;", "&unknown;"}, {"&#65;&#x42;", "AB"}, {"&", "&"},
    };
    for (const auto& c : cases) {
        std::string out;
        DecodeXmlText(c.in, out);
        EXPECT_EQ(out, c.out) << c.in;
    }
}
