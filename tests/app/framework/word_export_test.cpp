// Pages and notes into Word documents through the real Office library, each
// document read back through the library's own part extraction.
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "app/base/module_exit.h"
#include "app/base/office_loader.h"
#include "app/base/temp_paths.h"
#include "app/base/ui_strings.h"
#include "app/framework/page_files.h"
#include "app/framework/word_export.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/files.h"
#include "platform/office.h"
#include "platform/user.h"
#include "tests/common/english_bundle.h"

namespace {

// Each test writes small HTML pages into a temp folder, exports them to a .docx and checks the XML
// text pulled back out of the package; the last test checks generated page text alone, without a
// document. SetUp and TearDown give each test its own English string library, an empty queue of
// dialog answers and an empty g_boxes. Message boxes are answered from that queue, so AnswerBox
// has to run before the export that raises the box, and LookAtBox then records the box's text in
// g_boxes.
std::vector<std::u16string> g_boxes;
void LookAtBox(HWND box, void*)
{
    WCHAR buffer[1024] = {};
    // 0xFFFF is the control id of a message box's text. Anything past 1023 characters is cut.
    GetDlgItemTextW(box, 0xFFFF, buffer, 1024);
    g_boxes.push_back(buffer);
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void WriteBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
// Widens byte by byte, so the result is right for ASCII text only.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    // The search resumes one character after each hit, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class WordExport : public testing::Test {
protected:
    void SetUp() override
    {
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        SetUiStringLibrarySource(&english_);
        QvClearDialogAnswers();
        g_boxes.clear();
        folder_ = testing::TempDir() + "word_export_" + std::to_string(GetCurrentProcessId()) + "/";
        const std::u16string folder = Wide(folder_);
        // Tests in one process share this folder, so from the second test on the call fails
        // harmlessly because the folder exists.
        CreateDirectoryW(folder.c_str(), nullptr);
        // The remembered orientation outlives a test, and a landscape export leaves it false.
        SetRememberedWordOrientation(true);
    }
    void TearDown() override
    {
        // An answer still queued means an expected box never appeared.
        EXPECT_EQ(QvPendingDialogAnswers(), 0u);
        QvClearDialogAnswers();
        FreeOfficeLibrary();
        // The source points at the english_ member, so it is cleared before the library is freed
        // and the fixture goes away.
        SetUiStringLibrarySource(nullptr);
        if (english_) FreeLibrary(english_);
    }
    std::string Page(const std::string& name, const std::string& body)
    {
        const std::string path = folder_ + name;
        WriteBytes(path, "<html><head><title>t</title></head><body>" + body + "</body></html>");
        return path;
    }
    bool Export(bool append, const std::string& docx, const std::string& page, bool portrait)
    {
        std::u16string target = Wide(docx);
        // The span handed over is always 261 units, zero-padded; a path of 261 or more would lose
        // its terminator.
        target.resize(261, 0);
        const std::u16string file = Wide(page);
        return ExportPageToWordDocument(nullptr, append, false, false, WideSpan(target.data(), 261),
                                        WideView(file.c_str(), static_cast<uint32_t>(file.size())), portrait);
    }
    std::string DocumentXml(const std::string& docx)
    {
        const std::u16string package = Wide(docx);
        const std::string out = folder_ + "document.xml";
        const std::u16string target = Wide(out);
        const auto extract = GetOfficeEntryPoints().extractFileFromPackage;
        // A missing entry point or a failed extraction gives an empty string, which fails the
        // callers' searches for page text.
        if (!extract || !extract(package.c_str(), u"word/document.xml", target.c_str())) return {};
        return ReadBytes(out);
    }
    void AnswerBox()
    {
        QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
        // The look comes before the press, while the box is still open to be read.
        QvAnswerCall(LookAtBox, nullptr);
        QvAnswerPress(IDOK);
    }

    HMODULE english_ = nullptr;
    std::string folder_;
};

TEST_F(WordExport, PagesGoInInOrderWithOneBreakForTheChangeOfOrientation)
{
    const std::string docx = folder_ + "three.docx";
    ASSERT_TRUE(Export(false, docx, Page("1.html", "<p>Alpha page</p>"), true));
    ASSERT_TRUE(Export(true, docx, Page("2.html", "<p>Bravo page</p>"), true));
    const std::string before = DocumentXml(docx);
    ASSERT_TRUE(Export(true, docx, Page("3.html", "<p>Charlie page</p>"), false));
    EXPECT_FALSE(RememberedWordOrientation());
    const std::string after = DocumentXml(docx);
    ASSERT_TRUE(Export(true, docx, Page("4.html", "<p>Delta page</p>"), false));
    const std::string last = DocumentXml(docx);
    const size_t a = last.find("Alpha page");
    const size_t b = last.find("Bravo page");
    const size_t c = last.find("Charlie page");
    const size_t d = last.find("Delta page");
    ASSERT_NE(a, std::string::npos);
    // Checking a and d is enough: npos is the largest size_t, so a missing b or c fails its own
    // less-than below, while a missing d would pass it.
    ASSERT_NE(d, std::string::npos);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_LT(c, d);
    // The landscape page starts one new section; a further one adds none.
    EXPECT_EQ(Count(after, "<w:sectPr"), Count(before, "<w:sectPr") + 1);
    EXPECT_EQ(Count(last, "<w:sectPr"), Count(after, "<w:sectPr"));
}

TEST_F(WordExport, HiddenBlocksAreShownAndThePageFileStaysAsItWas)
{
    const std::string docx = folder_ + "hidden.docx";
    const std::string page = Page("hidden.html", "<p>Seen</p><div style='display: none;  '>Folded text</div>");
    // Taken before the export, so an edit made in place would show up.
    const std::string bytes = ReadBytes(page);
    ASSERT_TRUE(Export(false, docx, page, true));
    EXPECT_EQ(ReadBytes(page), bytes);
    EXPECT_NE(DocumentXml(docx).find("Folded text"), std::string::npos);
}

TEST_F(WordExport, AppendingToADocumentThatCannotBeWrittenSaysSoAndChangesNothing)
{
    const std::string docx = folder_ + "locked.docx";
    ASSERT_TRUE(Export(false, docx, Page("a.html", "<p>Only page</p>"), true));
    const std::string bytes = ReadBytes(docx);
    // Another program holds the document open, alone.
    const std::u16string name = Wide(docx);
    // Share mode 0 refuses every other open until the handle is closed.
    HANDLE held = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    AnswerBox();
    EXPECT_FALSE(Export(true, docx, Page("b.html", "<p>More</p>"), true));
    // Closed before the comparison, since ReadBytes could not open the file while it is held.
    CloseHandle(held);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(ReadBytes(docx), bytes);
}

TEST_F(WordExport, APictureTitleIsEscapedAndTheStyleSheetIsWhole)
{
    std::string page;
    BuildPictureTitlePage(WideView(u"Mean < 5 & \"odd\""), page);
    EXPECT_NE(page.find("<h1>Mean &lt; 5 &amp; &quot;odd&quot;</h1>"), std::string::npos) << page;
    // The zero fill keeps the sheet terminated as long as it is shorter than the buffer.
    std::vector<char> sheet(64 * 1024, 0);
    BuildStyleSheetText(sheet.data(), static_cast<uint32_t>(sheet.size()));
    // The closing tag must directly follow the sheet's last character, so a sheet cut short in the
    // page fails here.
    EXPECT_NE(page.find(std::string(sheet.data()) + "</style>"), std::string::npos);
    // The closing tags are 14 characters long, so nothing may follow them.
    EXPECT_EQ(page.rfind("</body></html>"), page.size() - 14);
}

} // namespace
