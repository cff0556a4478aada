// A note printed through the layer's "PDF File" printer, the page loop as
// the notes window runs it, read back by poppler's pdfinfo and pdftotext;
// and the picture of a formatted note.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "common/command_output.h"
#include "common/test_folder.h"
#include "common/window_picture.h"
#include "platform/richedit.h"
#include "platform/testing.h"
#include "platform/text.h"

namespace {

using qvtest::CommandOutput;

// Makes a multiline control of 320 by 160 pixels and loads the RTF into it. With a parent it is a
// visible child, which a picture of the parent then shows; without one it is a popup that is never
// shown, enough for printing. The caller destroys the returned window, or its parent.
HWND MakeNote(HWND parent, const char* rtf)
{
    HWND edit = CreateWindowExW(0, MSFTEDIT_CLASS, u"", (parent ? WS_CHILD | WS_VISIBLE : WS_POPUP) | ES_MULTILINE, 0, 0, 320, 160, parent,
                                nullptr, nullptr, nullptr);
    // With no flags the text replaces the whole content, and CP_ACP marks it as 8-bit text, the
    // form RTF comes in.
    SETTEXTEX how{0, CP_ACP};
    SendMessageW(edit, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&how), reinterpret_cast<LPARAM>(rtf));
    return edit;
}

// Pages of one inch of text each on A4: one 48-point paragraph fits a page,
// so three paragraphs make three pages.
TEST(RichEditPrinting, AThreePageNoteComesOutInOrder)
{
    // \fs counts half points, so \fs96 is 48 points.
    HWND edit = MakeNote(nullptr, "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs96 First page\\par Second page\\par "
                                  "\\b Third page\\par}");
    ASSERT_NE(edit, nullptr);
    HDC dc = CreateDCW(u"WINSPOOL", u"PDF File", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    const std::string path = qvtest::ConfigFolder() + "/note.pdf";
    // Widens byte by byte, which gives the right name as long as the path is plain ASCII.
    const std::u16string output(path.begin(), path.end());
    DOCINFOW doc{sizeof(DOCINFOW), u"Note", output.c_str(), nullptr, 0};
    ASSERT_GT(StartDocW(dc, &doc), 0);
    const int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    FORMATRANGE range{};
    range.hdc = range.hdcTarget = dc;
    // A cpMax of -1 means up to the end of the text.
    range.chrg = {0, -1};
    // Turns device pixels into twips, 1440 to the inch: a width of 2480 pixels at 300 dpi gives
    // 2480 * 1440 / 300 = 11904.
    range.rcPage = {0, 0, MulDiv(GetDeviceCaps(dc, PHYSICALWIDTH), 1440, dpiX),
                    MulDiv(GetDeviceCaps(dc, PHYSICALHEIGHT), 1440, dpiY)};
    const LONG length = static_cast<LONG>(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0));
    LONG previous = -1;
    int pages = 0;
    for (;;) {
        // Set afresh for each page, so nothing written into the rectangle by the last pass carries
        // over. The band is one inch high, room for one 48-point line (960 twips) but not for two.
        range.rc = {1440, 1440, range.rcPage.right - 1440, 1440 + 1440};
        ASSERT_GT(StartPage(dc), 0);
        // FALSE only measures and returns where the next page starts; EM_DISPLAYBAND then draws
        // what was measured.
        const LONG next = static_cast<LONG>(SendMessageW(edit, EM_FORMATRANGE, FALSE, reinterpret_cast<LPARAM>(&range)));
        EXPECT_TRUE(SendMessageW(edit, EM_DISPLAYBAND, 0, reinterpret_cast<LPARAM>(&range.rc)));
        ASSERT_GT(EndPage(dc), 0);
        ++pages;
        // The text has 33 characters, so the pages start at 0, 11 and 23, and the third pass
        // returns 33 and ends the loop. The other two conditions keep a control that stops
        // advancing from printing forever.
        if (!(next < length && next > previous) || pages > 5) break;
        previous = range.chrg.cpMin;
        range.chrg.cpMin = next;
        range.chrg.cpMax = -1;
    }
    // A null range frees what the control cached for the printer, which must happen while the
    // device context still exists.
    SendMessageW(edit, EM_FORMATRANGE, FALSE, 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    DestroyWindow(edit);
    EXPECT_EQ(pages, 3);
    const std::string info = CommandOutput("pdfinfo '" + path + "'");
    EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
    const std::string text = CommandOutput("pdftotext '" + path + "' -");
    // pdftotext ends each page with a form feed.
    const size_t first = text.find("First page"), second = text.find("Second page"), third = text.find("Third page");
    // The other two need no check of their own: npos is the largest size_t, so a missing first or
    // second page fails one of the comparisons below.
    ASSERT_NE(third, std::string::npos) << text;
    EXPECT_LT(first, text.find('\f'));
    EXPECT_LT(text.find('\f'), second);
    EXPECT_LT(text.find('\f', second), third);
    std::remove(path.c_str());
}

// The picture of a note with formats, reviewed once and held.
TEST(RichEditPicture, AFormattedNote)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"QvRichEditPictureParent";
    RegisterClassW(&wc);
    HWND parent = CreateWindowExW(0, u"QvRichEditPictureParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 320, 160, nullptr,
                                  nullptr, nullptr, nullptr);
    HWND edit = MakeNote(parent, "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}"
                                 "{\\colortbl ;\\red200\\green0\\blue0;\\red0\\green0\\blue255;}"
                                 "\\pard\\qc\\f0\\fs28\\b Notes\\b0\\par"
                                 "\\pard\\fs20 Plain, \\b bold\\b0 , \\i italic\\i0 , \\ul under\\ulnone , "
                                 "\\strike struck\\strike0 , \\cf1 red\\cf0 , x\\up6 2\\up0  H\\dn4 2\\up0 O\\par"
                                 "\\pard\\li360\\fi-240{\\*\\pn\\pnlvlblt}\\f1\\fs24\\cf2 A bulleted line in Times\\par"
                                 "\\pard\\qr\\f0\\fs16 right {\\pict\\pngblip 00} aligned\\par}");
    ASSERT_NE(edit, nullptr);
    qvtest::ExpectWindowMatchesReference(parent, std::string(QV_TEST_DATA_DIR) + "/formatted_note.png");
    // Takes the child control down with it.
    DestroyWindow(parent);
}

} // namespace

namespace {

// A preview drawn on the screen breaks its lines and pages as the printer
// does: the layout is measured on the target device.
TEST(RichEditPrinting, TheTargetDeviceDecidesThePage)
{
    // 40 times 46 characters make 1840, so the upper bound of 1800 below proves that the page cut
    // the text.
    std::string rtf = "{\\rtf1{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs22 ";
    for (int i = 0; i < 40; ++i) rtf += "words of a long paragraph that fills the page ";
    rtf += "\\par}";
    HWND edit = MakeNote(nullptr, rtf.c_str());
    HDC printer = CreateDCW(u"WINSPOOL", u"PDF File", nullptr, nullptr);
    ASSERT_NE(printer, nullptr);
    HDC screen = GetDC(nullptr);
    HDC preview = CreateCompatibleDC(screen);
    HBITMAP canvas = CreateCompatibleBitmap(screen, 400, 400);
    HGDIOBJ old = SelectObject(preview, canvas);
    // With equal resolutions both layouts would agree anyway and the test would prove nothing.
    ASSERT_NE(GetDeviceCaps(preview, LOGPIXELSX), GetDeviceCaps(printer, LOGPIXELSX));
    // Lays out and draws one page from the first character and returns where the next would start.
    // The cache is freed after each call, so the preview cannot pass by reusing the printer's
    // layout.
    auto next = [&](HDC render, HDC target) {
        FORMATRANGE range{};
        range.hdc = render;
        range.hdcTarget = target;
        range.rc = {0, 0, 2880, 2880}; // two inches square
        range.rcPage = range.rc;
        range.chrg = {0, -1};
        const LRESULT at = SendMessageW(edit, EM_FORMATRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
        SendMessageW(edit, EM_FORMATRANGE, FALSE, 0);
        return at;
    };
    const LRESULT onPaper = next(printer, printer);
    EXPECT_GT(onPaper, 100);
    EXPECT_LT(onPaper, 1800);
    EXPECT_EQ(next(preview, printer), onPaper);
    // A bitmap still selected into a device context cannot be deleted, so the old one goes back
    // first.
    SelectObject(preview, old);
    DeleteObject(canvas);
    DeleteDC(preview);
    ReleaseDC(nullptr, screen);
    DeleteDC(printer);
    DestroyWindow(edit);
}

} // namespace
