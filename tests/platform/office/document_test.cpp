// Word documents from report pages and notes, and the graph slide, checked
// through the light peers: Python's zipfile for the package, xmllint for
// every part and for what the document holds.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/test_folder.h"
#include "platform/core.h"
#include "platform/office.h"
#include "platform/testing.h"

namespace {

// Calls the office library through function pointers and checks the packages it writes with
// command-line tools, so python3 and xmllint must be on the path. A test writes to a scratch file,
// UnpackSound unpacks and validates it, and XPath then queries single parts of the unpacked
// folder, so unpacking has to come first and again after a change. The shell runner beneath both
// returns what a command printed, without its trailing newlines, and drops the exit status;
// commands therefore print their own verdict. A command that cannot be started gives an empty
// string.
std::string Run(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// Widens byte by byte without decoding, so the paths passed through it have to be ASCII.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }
std::string Data(const std::string& name) { return std::string(QV_TEST_DATA_DIR) + "/" + name; }

// Creates the common folder but no subfolder contained in the name; a test that wants one makes it
// itself. Files already there are left alone.
std::string Scratch(const std::string& name)
{
    const std::string folder = qvtest::ConfigFolder() + "/documents";
    std::filesystem::create_directories(folder);
    return folder + "/" + name;
}

// Unpacks a package (Python's zipfile checks every CRC first) and has
// xmllint read every XML part; answers the folder, or "" when unsound.
std::string UnpackSound(const std::string& package)
{
    const std::string folder = package + ".parts";
    // Parts left from an earlier unpacking could otherwise pass for parts of this package.
    qvtest::RemoveTree(folder);
    // Both paths travel as arguments in single quotes, so they must contain none. Error output is
    // merged in, so a traceback, or a failed assertion about a damaged entry, makes the result
    // differ from "sound".
    const std::string result =
        Run("python3 -c \"import sys,zipfile\nz=zipfile.ZipFile(sys.argv[1])\nassert z.testzip() is None\n"
            "z.extractall(sys.argv[2])\nprint('sound')\" '" + package + "' '" + folder + "' 2>&1");
    if (result != "sound") return "";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string path = entry.path().string();
        // Relationship files are XML under another ending. Pictures and other binary parts are
        // skipped.
        if (!path.ends_with(".xml") && !path.ends_with(".rels")) continue;
        // With --noout a well-formed file prints nothing, which leaves just the "0" of the exit
        // status. Any message makes the comparison fail.
        if (Run("xmllint --noout --nonet '" + path + "' 2>&1; echo $?") != "0") {
            // Reported here because the empty string returned does not tell the caller which part
            // was bad.
            ADD_FAILURE() << "not well formed: " << path;
            return "";
        }
    }
    return folder;
}

// The query stands in single quotes for the shell, so string literals inside it need double
// quotes, as L writes them. Errors are discarded: a bad query, a missing file and an absent node
// all answer "".
std::string XPath(const std::string& file, const std::string& query)
{
    return Run("xmllint --xpath '" + query + "' '" + file + "' 2>/dev/null");
}

// Local names only, so that queries need no namespace table.
std::string L(const std::string& name) { return "*[local-name()=\"" + name + "\"]"; }

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        module = LoadLibraryW(QV_OFFICE_LIBRARY_NAME);
        ASSERT_NE(module, nullptr);
        create = Bind<docxCreateFromHTMLProc>("docxCreateFromHTML");
        append = Bind<docxAppendHTMLProc>("docxAppendHTML");
        picture = Bind<docxInsertPictureProc>("docxInsertPicture");
        sectionBreak = Bind<docxInsertSectionBreakProc>("docxInsertSectionBreak");
        slide = Bind<pptxReplaceImageProc>("pptxReplaceImage");
    }
    // Unloading ends the life of the five pointers as well; SetUp fetches them anew for each test.
    void TearDown() override { FreeLibrary(module); }

    template <typename T>
    T Bind(const char* name)
    {
        // The detour through a plain void function pointer avoids the compiler warning about
        // casting between unlike function types.
        return reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    }

    HMODULE module = nullptr;
    // These calls answer 0 on failure and something else on success, so the tests compare with 0
    // and not with 1.
    docxCreateFromHTMLProc create = nullptr;
    docxAppendHTMLProc append = nullptr;
    docxInsertPictureProc picture = nullptr;
    docxInsertSectionBreakProc sectionBreak = nullptr;
    pptxReplaceImageProc slide = nullptr;
};

std::string ReportPage()
{
    // Apart from what should appear, the page carries text that must not: a title, a style rule, a
    // hidden block with untidy spacing in its style, and a script. The é is written as its two
    // UTF-8 bytes, and the "<" after them ends the hex escape.
    return "<!DOCTYPE html><html><head><title>no</title><style>h1 {color: red}</style></head><body>"
           "<h1>Descriptive statistics</h1><p>Mean of <b>weight</b> and <i>height</i>, r<sup>2</sup> and "
           "x<sub>i</sub> &lt;&amp;&gt; caf\xC3\xA9</p>"
           "<div style='display: none;  '>hidden block</div>"
           "<table border=1><tr><th>Variable</th><th>Mean</th></tr><tr><td>weight</td><td bgcolor='#FFEEDD'>70.5</td></tr>"
           "</table><p><img src='" + Data("picture.png") + "'></p><script>document.write('script text')</script>"
           "</body></html>";
}

TEST_F(DocumentTest, ReportPageBecomesHeadingsRunsTablesAndPictures)
{
    const std::string path = Scratch("report.docx");
    // The two strings become the first two paragraphs, so the page itself starts at the third. The
    // last argument, 0, asks for landscape; other tests pass 1 and get a page size without an
    // orientation.
    ASSERT_NE(create(Wide(path).c_str(), ReportPage().c_str(), u"/data/study.qv1", u"12/17/2026 10:00", 0), 0);
    const std::string folder = UnpackSound(path);
    ASSERT_FALSE(folder.empty());
    const std::string doc = folder + "/word/document.xml";
    // Direct children of the body only, so paragraphs inside table cells do not shift the
    // numbering.
    const std::string p = "//" + L("body") + "/" + L("p");
    EXPECT_EQ(XPath(doc, "string(" + p + "[1])"), "/data/study.qv1");
    EXPECT_EQ(XPath(doc, "string(" + p + "[2])"), "12/17/2026 10:00");
    EXPECT_EQ(XPath(doc, "string(" + p + "[3]//" + L("pStyle") + "/@*[local-name()=\"val\"])"), "Heading1");
    EXPECT_EQ(XPath(doc, "string(" + p + "[3])"), "Descriptive statistics");
    // string() joins the text of all runs in the paragraph, so the raised 2 and lowered i read as
    // plain "r2" and "xi", and the entities come back as characters.
    EXPECT_EQ(XPath(doc, "string(" + p + "[4])"), "Mean of weight and height, r2 and xi <&> caf\xC3\xA9");
    // Each predicate keeps the runs with one property; string() then takes the first of them. The
    // right word proves that the formatting covers that word and not its neighbours.
    const std::string runs = p + "[4]/" + L("r");
    EXPECT_EQ(XPath(doc, "string(" + runs + "[" + L("rPr") + "/" + L("b") + "])"), "weight");
    EXPECT_EQ(XPath(doc, "string(" + runs + "[" + L("rPr") + "/" + L("i") + "])"), "height");
    EXPECT_EQ(XPath(doc, "string(" + runs + "[" + L("rPr") + "/" + L("vertAlign") + "/@*=\"superscript\"])"), "2");
    EXPECT_EQ(XPath(doc, "string(" + runs + "[" + L("rPr") + "/" + L("vertAlign") + "/@*=\"subscript\"])"), "i");
    // The table: header cells bold on grey, a cell's own shading kept.
    EXPECT_EQ(XPath(doc, "count(//" + L("tbl") + "/" + L("tr") + ")"), "2");
    EXPECT_EQ(XPath(doc, "string(//" + L("tr") + "[1]/" + L("tc") + "[2])"), "Mean");
    EXPECT_EQ(XPath(doc, "string(//" + L("tr") + "[1]/" + L("tc") + "[1]//" + L("shd") + "/@*[local-name()=\"fill\"])"), "D9D9D9");
    EXPECT_EQ(XPath(doc, "string(//" + L("tr") + "[2]/" + L("tc") + "[2]//" + L("shd") + "/@*[local-name()=\"fill\"])"), "FFEEDD");
    // One bold mark for each of the two header cells.
    EXPECT_EQ(XPath(doc, "count(//" + L("tr") + "[1]//" + L("b") + ")"), "2");
    // Hidden blocks, scripts and the head stay out.
    const std::string text = XPath(doc, "string(//" + L("body") + ")");
    // "no" is the page's title and is searched for as a bare substring. Visible text added to
    // ReportPage must not contain these letters, not even inside a word such as "note".
    for (const char* absent : {"hidden block", "script text", "color", "no"}) {
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    }
    // The picture at its pixel size (40 x 30 at 9525 units a pixel), its
    // relation leading to the PNG's bytes.
    EXPECT_EQ(XPath(doc, "string(//" + L("extent") + "/@cx)"), "381000");
    EXPECT_EQ(XPath(doc, "string(//" + L("extent") + "/@cy)"), "285750");
    // Follows the picture as a reader does: the drawing names an id, the relations part maps the
    // id to a target, and the target is relative to the word folder.
    const std::string id = XPath(doc, "string(//" + L("blip") + "/@*[local-name()=\"embed\"])");
    const std::string target = XPath(folder + "/word/_rels/document.xml.rels",
                                     "string(//" + L("Relationship") + "[@Id=\"" + id + "\"]/@Target)");
    ASSERT_FALSE(target.empty());
    EXPECT_EQ(qvtest::ReadFile(folder + "/word/" + target), qvtest::ReadFile(Data("picture.png")));
    // Landscape, as asked.
    EXPECT_EQ(XPath(doc, "string(//" + L("body") + "/" + L("sectPr") + "/" + L("pgSz") + "/@*[local-name()=\"orient\"])"),
              "landscape");
}

TEST_F(DocumentTest, NotesRtfAndAppendedPagesFollowInOrder)
{
    const std::string path = Scratch("notes.docx");
    // The space after \b ends the control word and is no text, so the first paragraph reads "bold
    // plain". The two empty strings must not add empty paragraphs in front, or the numbering below
    // would be off.
    ASSERT_NE(create(Wide(path).c_str(), "{\\rtf1\\ansi {\\b bold} plain\\par second\\par}", u"", u"", 1), 0);
    ASSERT_NE(append(Wide(path).c_str(), ReportPage().c_str(), u"", u"later"), 0);
    // The same page a second time, now without a heading string, so that two identical pictures
    // have to live in one document.
    ASSERT_NE(append(Wide(path).c_str(), ReportPage().c_str(), u"", u""), 0);
    const std::string folder = UnpackSound(path);
    ASSERT_FALSE(folder.empty());
    const std::string doc = folder + "/word/document.xml";
    const std::string p = "//" + L("body") + "/" + L("p");
    EXPECT_EQ(XPath(doc, "string(" + p + "[1])"), "bold plain");
    EXPECT_EQ(XPath(doc, "string(" + p + "[1]/" + L("r") + "[" + L("rPr") + "/" + L("b") + "])"), "bold");
    EXPECT_EQ(XPath(doc, "string(" + p + "[2])"), "second");
    EXPECT_EQ(XPath(doc, "string(" + p + "[3])"), "later");
    // The body's section properties stay last; each page's picture has a
    // relation of its own.
    EXPECT_EQ(XPath(doc, "local-name(//" + L("body") + "/*[last()])"), "sectPr");
    EXPECT_EQ(XPath(doc, "count(//" + L("blip") + ")"), "2");
    const std::string first = XPath(doc, "string((//" + L("blip") + ")[1]/@*[local-name()=\"embed\"])");
    const std::string second = XPath(doc, "string((//" + L("blip") + ")[2]/@*[local-name()=\"embed\"])");
    // With a shared id both drawings would lead to the same relation; the count after it shows
    // that two image relations really exist.
    EXPECT_NE(first, second);
    EXPECT_EQ(XPath(folder + "/word/_rels/document.xml.rels", "count(//" + L("Relationship") + "[contains(@Type,\"/image\")])"), "2");
}

// data/writer.docx is a document LibreOffice Writer saved (soffice
// --convert-to 'docx:MS Word 2007 XML' of a two-line text): its own parts
// stay, the page goes after its text, the picture's kind is made known.
TEST_F(DocumentTest, PagesAppendToADocumentSavedElsewhere)
{
    const std::string path = Scratch("writer.docx");
    // Works on a copy, so the test data stays unchanged, and overwrites one left by an earlier
    // run.
    std::filesystem::copy_file(Data("writer.docx"), path, std::filesystem::copy_options::overwrite_existing);
    ASSERT_NE(append(Wide(path).c_str(), ReportPage().c_str(), u"", u""), 0);
    const std::string folder = UnpackSound(path);
    ASSERT_FALSE(folder.empty());
    const std::string doc = folder + "/word/document.xml";
    const std::string p = "//" + L("body") + "/" + L("p");
    EXPECT_EQ(XPath(doc, "string(" + p + "[1])"), "Written by Writer.");
    // The saved text fills paragraphs 1 and 2, so the heading of the appended page comes third.
    EXPECT_EQ(XPath(doc, "string(" + p + "[3])"), "Descriptive statistics");
    EXPECT_EQ(XPath(doc, "local-name(//" + L("body") + "/*[last()])"), "sectPr");
    EXPECT_TRUE(std::filesystem::exists(folder + "/word/fontTable.xml"));
    // The package has to declare a content type for the png ending before the picture added to it
    // counts as a known part.
    EXPECT_EQ(XPath(folder + "/[Content_Types].xml", "string(//" + L("Default") + "[@Extension=\"png\"]/@ContentType)"),
              "image/png");
    const std::string id = XPath(doc, "string(//" + L("blip") + "/@*[local-name()=\"embed\"])");
    const std::string target = XPath(folder + "/word/_rels/document.xml.rels",
                                     "string(//" + L("Relationship") + "[@Id=\"" + id + "\"]/@Target)");
    EXPECT_EQ(qvtest::ReadFile(folder + "/word/" + target), qvtest::ReadFile(Data("picture.png")));
}

TEST_F(DocumentTest, SectionBreakKeepsTheOldOrientationForWhatCameBefore)
{
    const std::string path = Scratch("sections.docx");
    ASSERT_NE(create(Wide(path).c_str(), "<p>first</p>", u"", u"", 1), 0);
    // Portrait up to here, landscape from here on. A section's properties stand at its end: those
    // of the first move into a paragraph, and the body's own then describe the last section.
    ASSERT_NE(sectionBreak(Wide(path).c_str(), 0), 0);
    ASSERT_NE(append(Wide(path).c_str(), "<p>second</p>", u"", u""), 0);
    const std::string folder = UnpackSound(path);
    ASSERT_FALSE(folder.empty());
    const std::string doc = folder + "/word/document.xml";
    // Exactly one paragraph holds section properties, and its page size names no orientation,
    // which is how the portrait part is written.
    EXPECT_EQ(XPath(doc, "count(//" + L("p") + "/" + L("pPr") + "/" + L("sectPr") + "/" + L("pgSz") + "[not(@*[local-name()=\"orient\"])])"), "1");
    EXPECT_EQ(XPath(doc, "string(//" + L("body") + "/" + L("sectPr") + "/" + L("pgSz") + "/@*[local-name()=\"orient\"])"), "landscape");
    // The appended text has to follow the paragraph that carries the break, or it would fall into
    // the first section.
    EXPECT_EQ(XPath(doc, "string((//" + L("body") + "/" + L("p") + ")[last()])"), "second");
}

TEST_F(DocumentTest, PictureGoesUnderItsCaptionAtTheSizeGiven)
{
    const std::string path = Scratch("picture.docx");
    const char caption[] = "<html><body><h1>Histogram of weight</h1></body></html>";
    // No create call comes first, so the picture call has to start the document itself when there
    // is none.
    ASSERT_NE(picture(Wide(path).c_str(), Wide(Data("picture.png")).c_str(), caption, 400, 300, u"", u""), 0);
    // A file that is not a picture is refused, and the checks below still find the document sound.
    EXPECT_EQ(picture(Wide(path).c_str(), Wide(Data("not_zip.xlsx")).c_str(), caption, 400, 300, u"", u""), 0);
    const std::string folder = UnpackSound(path);
    ASSERT_FALSE(folder.empty());
    const std::string doc = folder + "/word/document.xml";
    EXPECT_EQ(XPath(doc, "string(//" + L("body") + "/" + L("p") + "[1])"), "Histogram of weight");
    EXPECT_EQ(XPath(doc, "count(//" + L("body") + "/" + L("p") + "[2]//" + L("blip") + ")"), "1");
    // 400 pixels at 9525 units each give 3810000. The picture's own width of 40 pixels would give
    // 381000.
    EXPECT_EQ(XPath(doc, "string(//" + L("extent") + "/@cx)"), "3810000");
}

TEST_F(DocumentTest, AFailedAppendLeavesTheDocumentAsItWas)
{
    // A subfolder of its own, so that counting its entries can reveal a temporary file left
    // behind.
    const std::string path = Scratch("kept/kept.docx");
    std::filesystem::create_directories(Scratch("kept"));
    ASSERT_NE(create(Wide(path).c_str(), "<p>first</p>", u"", u"", 1), 0);
    const std::string before = qvtest::ReadFile(path);
    // Lets the first, second or fifth write fail, so the append breaks off at different points of
    // its output.
    for (UINT nth : {1u, 2u, 5u}) {
        QvFailFileCall(QV_FAULT_WRITEFILE, nth);
        EXPECT_EQ(append(Wide(path).c_str(), ReportPage().c_str(), u"", u""), 0) << nth;
        // 0 takes the fault away again before the file is read and the next round sets its own.
        QvFailFileCall(QV_FAULT_WRITEFILE, 0);
        EXPECT_EQ(qvtest::ReadFile(path), before) << nth;
        // One entry means the document alone, with nothing half-written beside it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Scratch("kept")), {}), 1) << nth;
    }
    // Not a package at all: nothing to append to.
    EXPECT_EQ(append(Wide(Data("not_zip.xlsx")).c_str(), "<p>x</p>", u"", u""), 0);
}

TEST_F(DocumentTest, SlidePictureBecomesTheGraphAndTheThumbnailTheJpeg)
{
    const std::string path = Scratch("graph.pptx");
    std::filesystem::copy_file(Data("slide.pptx"), path, std::filesystem::copy_options::overwrite_existing);
    ASSERT_NE(slide(Wide(path).c_str(), Wide(Data("graph.emf")).c_str(), Wide(Data("thumbnail.jpeg")).c_str()), 0);
    const std::string folder = UnpackSound(path);
    ASSERT_FALSE(folder.empty());
    const std::string target = XPath(folder + "/ppt/slides/_rels/slide1.xml.rels", "string(//" + L("Relationship") + "[@Id=\"rId2\"]/@Target)");
    // This target starts with a slash and counts from the package root, so the next line joins it
    // to the folder directly. The thumbnail's target below is relative and needs the slash added.
    EXPECT_EQ(target, "/ppt/media/image1.emf");
    EXPECT_EQ(qvtest::ReadFile(folder + target), qvtest::ReadFile(Data("graph.emf")));
    EXPECT_EQ(XPath(folder + "/[Content_Types].xml", "string(//" + L("Default") + "[@Extension=\"emf\"]/@ContentType)"), "image/x-emf");
    const std::string thumbnail = XPath(folder + "/_rels/.rels", "string(//" + L("Relationship") + "[contains(@Type,\"thumbnail\")]/@Target)");
    EXPECT_EQ(thumbnail, "docProps/thumbnail.jpeg");
    EXPECT_EQ(qvtest::ReadFile(folder + "/" + thumbnail), qvtest::ReadFile(Data("thumbnail.jpeg")));
    // A picture that is no metafile is refused, the presentation kept.
    const std::string before = qvtest::ReadFile(path);
    EXPECT_EQ(slide(Wide(path).c_str(), Wide(Data("picture.png")).c_str(), Wide(Data("thumbnail.jpeg")).c_str()), 0);
    EXPECT_EQ(qvtest::ReadFile(path), before);
}

} // namespace
