/*
 * Writes a report as an HTML page with a separate style sheet, and can later merge the two into a
 * single saved page. WriteReportPageHead settles the pair of names, writes the sheet, opens the
 * page and leaves it inside the body; the WritePage functions then append through one shared
 * buffer until WritePageTail closes it. The offsets of the style link and the footer are noted in
 * the shared state on the way, in the form CopySavedPage takes to cut those ranges out. All state
 * is file-level, so one page can be open at a time.
 */
#include "app/framework/page_files.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "app/base/code_page.h"
#include "app/base/file_error.h"
#include "app/base/fonts.h"
#include "app/base/module_exit.h"
#include "app/base/path_names.h"
#include "app/base/service_record.h"
#include "app/base/sorting.h"
#include "app/base/temp_paths.h"
#include "app/base/ui_strings.h"
#include "lang/framework_ids.h"
#include "platform/files.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The current pair: a null PageFile means no page is open, and an empty path means there is no
// file of that kind to delete or rewrite.
PageWriterState g_state;

// Until the frame lends its entries: black text, white windows, 10-point
// Arial, left to right and a Latin script.
COLORREF BlackReportColour(int32_t) { return RGB(0, 0, 0); }
COLORREF WhiteWindow() { return RGB(255, 255, 255); }
void DefaultResultsFont(LOGFONTW& font)
{
    HDC screen = GetDC(nullptr);
    int32_t dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    // Without a screen DC, or with a useless answer from it, 96 dpi is assumed, so the height
    // cannot become zero.
    if (dpi <= 0) dpi = 96;
    // A negative height asks for the character height rather than the cell height. At 96 dpi, 10
    // points give 13.33, rounded to -13; FontHeightToPoints turns -13 back into 10.
    font.lfHeight = -MulDiv(10, dpi, 72);
    font.lfWeight = FW_NORMAL;
    CopyString(WideSpan(font.lfFaceName), WideView(u"Arial"));
}
// The service asks whether the report runs right to left, so false is the left-to-right answer;
// likewise false below means the script is not CJK.
bool LeftToRight() { return false; }
bool LatinScript() { return false; }
// Fills each null entry with its default, so that a completed record can be called without a null
// test at every use.
void CompletePageFileServices(PageFileServices& services)
{
    if (!services.ReportColour) services.ReportColour = BlackReportColour;
    if (!services.WindowColour) services.WindowColour = WhiteWindow;
    if (!services.ResultsFont) services.ResultsFont = DefaultResultsFont;
    if (!services.ReportRightToLeft) services.ReportRightToLeft = LeftToRight;
    if (!services.ReportIsCjk) services.ReportIsCjk = LatinScript;
}
// constinit rules out initialisation at run time, so the defaults are in place before any static
// constructor could ask for them.
constinit ServiceRecord<PageFileServices> gServicesRecord(
    {BlackReportColour, WhiteWindow, DefaultResultsFont, LeftToRight, LatinScript}, CompletePageFileServices);
constinit const PageFileServices& g_services = gServicesRecord.Get();
// When set, it supplies the base names in NextBaseName in place of the temporary-file reservation.
void (*g_nameSource)(WideSpan) = nullptr;
bool g_exitRegistered = false;

// The page is written through a buffer of its own: the writers hand it a
// few bytes at a time, and a system call for each would make a long report
// slow. g_flushed counts the bytes already handed to the file, so the
// position is g_flushed + the buffer's fill.
constexpr uint32_t kPageBufferSize = 65536;
char g_buffer[kPageBufferSize];
// Stays between 0 and kPageBufferSize. A full buffer is legal: it is flushed when the next byte
// needs room, so whoever stores into it has to test for full first.
uint32_t g_fill = 0;
uint32_t g_flushed = 0;
// The writers return nothing, so a failure is remembered here until ResetWriter, and WritePageTail
// reports it.
bool g_writeFailed = false;
// A high surrogate waiting for its partner: the pair is one character.
WCHAR g_pendingHigh = 0;

constexpr uint32_t kCopyBlock = 2048;
// Bounds the retries when a generated name is already taken, so that a name source that repeats
// itself cannot loop forever.
constexpr uint32_t kNameAttempts = 64;
constexpr uint32_t kReplacementCharacter = 0xFFFD;

bool IsHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void FlushBuffer()
{
    if (g_fill == 0) return;
    if (WriteFileBytes(g_state.PageFile, reinterpret_cast<const uint8_t*>(g_buffer), g_fill) != g_fill)
        g_writeFailed = true;
    // The count advances by the whole fill even after a short write. Positions therefore describe
    // the bytes put out, and the failure is carried by g_writeFailed alone.
    g_flushed += g_fill;
    g_fill = 0;
}

void PutByte(char byte)
{
    if (g_fill == kPageBufferSize) FlushBuffer();
    g_buffer[g_fill++] = byte;
}

void PutBytes(std::string_view bytes)
{
    for (char c : bytes) PutByte(c);
}

void PutDecimal(uint32_t value)
{
    // The digits come out lowest first and are written backwards. Twelve places hold the ten
    // digits of 4294967295, and the do loop makes zero give one digit.
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0) PutByte(digits[--n]);
}

// A decimal character reference keeps the output ASCII whatever the character: unit 0xE9 becomes
// "&#233;".
void PutReference(uint32_t codePoint)
{
    PutByte('&');
    PutByte('#');
    PutDecimal(codePoint);
    PutByte(';');
}

// A high surrogate left without its partner before anything else is
// written.
void SettlePendingSurrogate()
{
    if (g_pendingHigh == 0) return;
    g_pendingHigh = 0;
    PutReference(kReplacementCharacter);
}

// Writes one UTF-16 unit, holding back a high surrogate until the next unit shows whether it has a
// partner. '<' and '&' go out as they are, so the text counts as markup and its source has to do
// any escaping.
void PutUnit(WCHAR unit)
{
    const uint32_t u = unit;
    if (g_pendingHigh != 0) {
        if (IsLowSurrogate(u)) {
            // Example: D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as
            // "&#128512;".
            const uint32_t codePoint = 0x10000 + ((static_cast<uint32_t>(g_pendingHigh) - 0xD800) << 10) + (u - 0xDC00);
            g_pendingHigh = 0;
            PutReference(codePoint);
            return;
        }
        // The waiting half becomes a replacement character, and the present unit is then handled
        // afresh below; a second high surrogate starts waiting in its turn.
        SettlePendingSurrogate();
    }
    // 126 is the last unit written as a byte; 127 and above become references. The run loops in
    // PutText use the same limit and must change together with this one.
    if (u <= 126) {
        PutByte(static_cast<char>(u));
    } else if (IsHighSurrogate(u)) {
        g_pendingHigh = unit;
    } else if (IsLowSurrogate(u)) {
        PutReference(kReplacementCharacter);
    } else {
        PutReference(u);
    }
}

// Drops whatever the buffer still holds, so an open page has to be closed first; both callers do
// that.
void ResetWriter()
{
    g_fill = 0;
    g_flushed = 0;
    g_writeFailed = false;
    g_pendingHigh = 0;
}

void ClosePageFile()
{
    if (g_state.PageFile == nullptr) return;
    // The order matters: the settled surrogate still goes into the buffer, the buffer into the
    // file, and then the file is closed. A failing close counts as a failed write, since data may
    // be lost there too.
    SettlePendingSurrogate();
    FlushBuffer();
    if (!CloseDiskFile(g_state.PageFile)) g_writeFailed = true;
    g_state.PageFile = nullptr;
}

COLORREF ReportColour(int32_t index) { return g_services.ReportColour(index); }

COLORREF WindowColour() { return g_services.WindowColour(); }

bool ReportIsCjk() { return g_services.ReportIsCjk(); }

std::string CssColour(COLORREF colour)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string text = "#";
    // A COLORREF keeps red in its lowest byte, so going up from shift 0 gives the CSS order.
    // RGB(255, 128, 0) is 0x0080FF and becomes "#FF8000". The result has seven characters for any
    // colour, which FormatHexDigits relies on.
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t byte = (colour >> shift) & 0xFF;
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
    }
    return text;
}

// The face stands between double quotes in a CSS string: a quote or a
// backslash would end it or escape what follows, a line break is not
// allowed in it, and "<" could close the style element of a saved page
// that inlines the sheet. Each becomes a CSS escape.
std::string CssFaceString(WideView face)
{
    // A UTF-16 unit needs at most three bytes in UTF-8, so four per unit and the spare eight leave
    // room for the terminator.
    char utf8[kFaceUnits * 4 + 8] = {};
    WCHAR units[kFaceUnits + 1] = {};
    // The view is cut to kFaceUnits and units has one element more, so the longest name still ends
    // in a zero.
    CopyString(WideSpan(units), WideView(face.data(), face.capacity() < kFaceUnits ? face.capacity() : kFaceUnits));
    WideToUtf8(WideView(units), AnsiSpan(utf8));
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (const char* p = utf8; *p != 0; ++p) {
        // Unsigned, so that the bytes of a non-ASCII character, 0x80 and up, are not taken for
        // control characters and pass through unchanged.
        const auto byte = static_cast<unsigned char>(*p);
        if (byte == '"' || byte == '\\') {
            text += '\\';
            text += static_cast<char>(byte);
        } else if (byte < 0x20 || byte == 0x7F || byte == '<') {
            text += '\\';
            if (byte >= 16) text += kHex[byte >> 4];
            text += kHex[byte & 15];
            // The space ends the escape; without it a following hex digit would be read as part of
            // it. "<b" becomes "\3C b", and a tab is the single digit "\9 ".
            text += ' ';
        } else {
            text += static_cast<char>(byte);
        }
    }
    return text;
}

// The face must already be escaped by CssFaceString, as it goes between the quotes unchanged. The
// declaration ends in a semicolon, so callers append further ones directly.
std::string FontDeclaration(const std::string& face, int32_t points)
{
    return "font-family: \"" + face + "\", Helvetica, sans-serif; font-size: " + std::to_string(points) + "pt;";
}

// Builds the whole sheet in memory, so that the file and the buffer of BuildStyleSheetText get
// their text from one place. The order of the lines matters: between selectors of equal weight the
// later rule wins.
std::string StyleSheetText(bool tableRules, WideView face, int32_t height, int32_t margin)
{
    const std::string quotedFace = CssFaceString(face);
    const int32_t points = FontHeightToPoints(height);
    const std::string f = FontDeclaration(quotedFace, points);
    const std::string b = CssColour(ReportColour(kReportColourBorder));
    const bool rtl = ReportIsRightToLeft();
    std::string s;
    auto line = [&s](const std::string& text) {
        s += text;
        s += "\r\n";
    };
    std::string body = "body { ";
    // A margin of -1 or less leaves the declaration out and the browser's own margin stands; 0 is
    // a real margin.
    if (margin > -1) body += " margin: " + std::to_string(margin) + "px;";
    line(body + " background-color: " + CssColour(WindowColour()) + "; " + f + " }");
    line("p { " + f + " margin-top: 0px; margin-bottom: 0px; padding-top: 0px; padding-bottom: 0px;}");
    line(" .bordered { border: 1px solid " + b + "; border-collapse: collapse; margin-top:0.5em; }");
    line(" .normal { " + f + " margin-top: 0px; margin-bottom: 0px; }");
    line(" .small { font-size: 92%; }");
    line(" .italic { font-family: Times, serif; font-style: italic; }");
    line(" .nobreak { white-space: nowrap; }");
    line(" .hidden { display:none; }");
    line(" .indent { margin-left: 8px; }");
    line(" .middle { vertical-align: middle; }");
    line(" .vbottom { vertical-align: bottom; }");
    line(" .blue { color: blue; }");
    line(" .red { color: red; }");
    line(" .green { color: green; }");
    line("a.showhide { text-decoration: none; font-weight: normal; }");
    line(".underline { cursor: default; display: inline-block; position: relative; }");
    line(".underline::after { content: \"\"; position: absolute; left: 0; display: inline-block; height: 1em; "
         "width: 100%; border-bottom: 1px dotted green; margin-top: 0px; }");
    line(".nounderline { cursor: default; text-decoration: none; }");
    line(".rotate { -ms-transform: rotate(-90deg); -webkit-transform: rotate(-90deg); transform: rotate(-90deg); "
         "display:block; white-space: nowrap;}");
    // One point larger than the body text. For a plain h1 the percentage size further down
    // replaces it, while .header keeps it.
    line("h1, .header { font-weight: normal; margin: 12px 0px 12px 0px; " + FontDeclaration(quotedFace, points + 1) +
         " }");
    line("h2 { font-weight: normal; margin-left: 8px; margin-top: 1em; margin-bottom: 0.6em; }");
    line("h3 { font-weight: normal; margin-left: 8px; margin-top: 1em; margin-bottom: 0.6em; }");
    // These rules must stay behind the general heading rules to override them. CJK headings keep
    // the normal weight and stand out by size, and h2 and h3 also by colour.
    if (!ReportIsCjk()) {
        line(" .header, h1, h2 { font-weight: bold; }");
        line("h1 { font-size: 110%; }");
        line("h2 { font-size: 100%; }");
        line("h3 { font-size: 100%; }");
    } else {
        line("h1 { font-size: 120%; }");
        line("h2 { font-size: 110%; color: #000066; }");
        line("h3 { font-size: 110%; color: #000066; }");
    }
    // The panel floats to the side where reading starts, with its padding towards the text beside
    // it.
    line(rtl ? ".leftpanel { float: right; padding-left: 24px; }" : ".leftpanel { float: left; padding-right: 24px; }");
    line(".rightpanel { display: inline-block; }");
    line("span.normal { color: " + CssColour(ReportColour(kReportColourNormal)) + "}");
    line("span.result { color: " + CssColour(ReportColour(kReportColourResult)) + "}");
    line("span.warning { color: " + CssColour(ReportColour(kReportColourWarning)) + "}");
    line("td.footer { " + f + " vertical-align:top; padding-left: 0px; padding-right: 0px; }");
    // With table rules each cell gets a dotted line below it. The cell classes further down, such
    // as .l and .thtl, still win over this, because a class outweighs an element name.
    if (tableRules)
        line("td, th { " + f +
             " vertical-align:top; padding-left: 8px; padding-right: 8px; border-bottom: 1px dotted #A3A3A3;}");
    else
        line("td, th { " + f + " vertical-align:top; padding:2px 8px 1px 8px; }");
    line("th { background-color: " + CssColour(ReportColour(kReportColourHeading)) + "; " + f +
         " font-weight: normal; }");
    line(" .light { background-color: #FAFAFA; }");
    line(" .thll { border-right: 1px solid " + b + "; border-bottom: 1px dotted " + b + "; }");
    line(" .thtl { border: 1px solid " + b + "; }");
    line(" .thtc { border: 1px solid " + b + "; }");
    line(" .thtr { border: 1px solid " + b + "; }");
    line(" .l { border-bottom: 1px dotted " + b + "; border-right: 1px dotted " + b + "; }");
    line(" .r { border-bottom: 1px dotted " + b + "; border-right: 1px dotted " + b + "; }");
    line(" .rc { border-bottom: 1px dotted " + b + " }");
    line(" .c { border-bottom: 1px dotted " + b + "; border-right: 1px dotted " + b + "; }");
    line(" .topsolidline { border-top: 1px solid " + b + "; border-bottom: 1px dotted " + b +
         "; border-right: 1px dotted " + b + "; }");
    line(" .rightsolidline { border-right: 1px solid " + b + "; }");
    if (rtl) {
        line(" .thll { text-align: Right;  }");
        line(" .thtl { text-align: Right;  }");
        line(" .thtc { text-align: Right;}");
        line(" .thtr { text-align: Right; }");
        line(" .l { text-align: Right; }");
        line(" .r { text-align: Right; }");
        line(" .rc { text-align: Right; }");
        line(" .c { text-align: Right; }");
    } else {
        line(" .thll { text-align: Left;  }");
        line(" .thtl { text-align: Left;  }");
        line(" .thtc { text-align: Center;}");
        line(" .thtr { text-align: Right; }");
        line(" .l { text-align: Left; }");
        line(" .r { text-align: Right; }");
        line(" .rc { text-align: Right; }");
        line(" .c { text-align: Center; }");
    }
    line(".vertical-text { display: inline-block; width: 1.5em; }");
    line(".vertical-text__inner { display: inline-block; white-space: nowrap;  line-height: 1.5; "
         "transform: translate(0,100%) rotate(-90deg); transform-origin: 0% 0%; }");
    line(".vertical-text__inner:after { content: ''; display: block; margin: -1.5em 1em 100%;}");
    line("@media screen { table.ftests { margin: 0 } } ");
    line("@media print { table.ftests { border: 1px solid " + b + "; border-collapse: collapse; } }");
    // Hides the title block of WriteReportPageHead on screen but leaves it in print. CopySavedPage
    // appends the opposite rule for a dialog, which wins by coming later.
    line("@media screen { .screenhidden { display: none; } }");
    line("@media print { .noprint { display: none; } }");
    return s;
}

// Writes straight to the file, past the page buffer, so it must not be used on the page while that
// is open: the bytes would land ahead of those still buffered. A short write gives false.
bool WriteWhole(FileRecord* file, std::string_view bytes)
{
    return WriteFileBytes(file, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size())) ==
           bytes.size();
}

// A base name for a new pair: the path of a new unique work file, which is
// only a reservation and goes again at once.
bool NextBaseName(WideSpan base)
{
    // Emptied first, so that a source which writes nothing leaves length 0, the sign of failure.
    base.terminate(0);
    if (g_nameSource != nullptr) {
        g_nameSource(base);
        return base.length() > 0;
    }
    GetTempFileNameInFolder(base);
    if (base.length() == 0) return false;
    DeleteDiskFile(WideView(base.data(), base.capacity()));
    return true;
}

// Leaves an empty file behind to hold the name. When the creation fails, the caller tells a taken
// name from other errors by LastFileError, so it has to look there before the next file call.
bool CreateEmptyPrivateFile(WideView path)
{
    FileRecord* file = CreateNewPrivateFile(path, false);
    if (file == nullptr) return false;
    return CloseDiskFile(file);
}

} // namespace

void SetPageFileServices(const PageFileServices& services) { gServicesRecord.Set(services); }

bool IsPageFileServicesFilled() { return gServicesRecord.IsFilled(); }

void GetResultsFont(LOGFONTW& font)
{
    // Cleared first, so a service needs to set just the fields it cares about, as
    // DefaultResultsFont does.
    font = LOGFONTW{};
    g_services.ResultsFont(font);
}

bool ReportIsRightToLeft() { return g_services.ReportRightToLeft(); }

void InitPageFiles()
{
    // Has to come before the state is cleared, or the handle of an open page would be lost. The
    // files of the old pair stay on disk; their names are merely forgotten.
    ClosePageFile();
    g_state = PageWriterState{};
    ResetWriter();
    // Initialisation may run again, but the exit handler is registered once.
    if (!g_exitRegistered) {
        g_exitRegistered = true;
        RegisterModuleExit(FinishResultsModule);
    }
}

void FinishResultsModule()
{
    // The files go first, because the deletion needs the names. Clearing these afterwards keeps a
    // later discard from deleting whatever then has those paths.
    DiscardPageFiles();
    g_state.PagePath[0] = 0;
    g_state.StylePath[0] = 0;
}

const PageWriterState& CurrentPageFiles() { return g_state; }

// Hands the pair over: the files stay on disk, and with the names gone neither DiscardPageFiles
// nor the exit handler deletes them. Read the names through CurrentPageFiles beforehand.
void TakePageFiles()
{
    g_state.PagePath[0] = 0;
    g_state.StylePath[0] = 0;
}

// Makes an existing pair the current one, for WriteReportPageHead without new names. The files of
// the names replaced here are not deleted, and from now on a discard deletes the new pair.
void UsePageFileNames(WideView pagePath, WideView stylePath)
{
    CopyString(WideSpan(g_state.PagePath), pagePath);
    CopyString(WideSpan(g_state.StylePath), stylePath);
}

// Finds a base name for which both files can be created. The state takes the names when both
// exist, so after a failure both paths are empty.
bool MakePageFileNames()
{
    g_state.PagePath[0] = 0;
    g_state.StylePath[0] = 0;
    for (uint32_t attempt = 0; attempt < kNameAttempts; ++attempt) {
        WCHAR base[kPathCapacity + 1] = {};
        if (!NextBaseName(WideSpan(base))) return false;
        WCHAR page[kPathCapacity + 1] = {};
        WCHAR style[kPathCapacity + 1] = {};
        ConcatStrings(WideSpan(page), WideView(base), WideView(u".html"));
        ConcatStrings(WideSpan(style), WideView(base), WideView(u".css"));
        // A cut path would name some other file.
        if (StringLength(WideView(style)) >= kPathCapacity || StringLength(WideView(page)) >= kPathCapacity)
            return false;
        if (!CreateEmptyPrivateFile(WideView(page))) {
            // A taken name is worth another try with a new base; any other error, such as a
            // missing folder, would come back each time.
            if (LastFileError.Code == ERROR_FILE_EXISTS) continue;
            return false;
        }
        if (!CreateEmptyPrivateFile(WideView(style))) {
            // Read before the deletion, which may set LastFileError itself. The page file just
            // made has to go, since the next attempt uses another base.
            const bool taken = LastFileError.Code == ERROR_FILE_EXISTS;
            DeleteDiskFile(WideView(page));
            if (taken) continue;
            return false;
        }
        CopyString(WideSpan(g_state.PagePath), WideView(page));
        CopyString(WideSpan(g_state.StylePath), WideView(style));
        return true;
    }
    return false;
}

void DiscardPageFiles()
{
    // Closed first, since Windows may refuse to delete a file that is still open. The names stay
    // in the state; MakePageFileNames and FinishResultsModule clear them.
    ClosePageFile();
    if (g_state.PagePath[0] != 0) DeleteDiskFile(WideView(g_state.PagePath));
    if (g_state.StylePath[0] != 0) DeleteDiskFile(WideView(g_state.StylePath));
}

bool WriteReportPageHead(bool tableRules, bool newNames, uint32_t titleId, WideView face, int32_t height,
                         int32_t margin)
{
    // New names delete the previous pair unless TakePageFiles has released it. Without new names
    // the pair set earlier is reused, and a missing path is a failure.
    if (newNames) {
        DiscardPageFiles();
        if (!MakePageFileNames()) return false;
    } else {
        // The view's own pair is written again in place: the files stay
        // where they are, so nobody can put anything at their names.
        ClosePageFile();
        if (g_state.PagePath[0] == 0 || g_state.StylePath[0] == 0) return false;
    }
    // After the old page is closed, so that nothing buffered is lost, and before the first byte,
    // so that the offsets count from 0.
    ResetWriter();
    g_state.LinkStart = g_state.LinkEnd = g_state.FooterStart = g_state.FooterEnd = 0;
    if (!WriteReportStyleSheet(tableRules, WideView(g_state.StylePath), face, height, margin)) {
        // This removes the files even when they are the view's own pair and not newly made.
        DiscardPageFiles();
        return false;
    }
    g_state.PageFile = OpenPrivateFile(WideView(g_state.PagePath), true, false);
    if (g_state.PageFile == nullptr) {
        DiscardPageFiles();
        return false;
    }
    PutBytes("<!DOCTYPE html>\r\n");
    PutBytes(ReportIsRightToLeft() ? "<html dir='rtl'>" : "<html>");
    PutBytes("<head><meta http-equiv='X-UA-Compatible' content='IE=Edge'>"
             "<meta http-equiv='content-type' content='text/html; charset=utf-8'>\r\n");
    // From here to LinkEnd stands the link element alone. CopySavedPage replaces exactly this
    // range with the sheet's text, so nothing else may be written between the two marks.
    g_state.LinkStart = PageFilePosition();
    PutBytes("<link id='MyStyles' rel='stylesheet' type='text/css' href='");
    WCHAR styleName[kPathCapacity + 1] = {};
    // The link names the sheet without its folder, so page and sheet must lie in the same one; the
    // pairs of MakePageFileNames do, as they share a base.
    GetFileNameFromPath(WideView(g_state.StylePath), false, WideSpan(styleName));
    WritePageText(WideView(styleName));
    PutBytes("'>");
    g_state.LinkEnd = PageFilePosition();
    // Zeroed, so that a title id of 0 gives an empty title element. The text is UTF-8 and goes out
    // as raw bytes, which fits the charset declared above.
    char title[2048] = {};
    if (titleId > 0) LoadUiStringUtf8(titleId, AnsiSpan(title));
    PutBytes("<title>");
    PutBytes(title);
    PutBytes("</title>\r\n");
    for (uint32_t id : {uint32_t{IDS_PAGE_SCRIPT_SHOWDIV}, uint32_t{IDS_PAGE_SCRIPT_HIDEDIV},
                        uint32_t{IDS_PAGE_SCRIPT_DRAWBAR}}) {
        char script[4096] = {};
        LoadStringFromLibraryUtf8(SharedResourceLibrary, id, AnsiSpan(script));
        PutBytes(script);
        PutBytes("\r\n");
    }
    PutBytes("</head>\r\n<!--Quorvel--><body><p id='measureheight' style='font-size:12px'></p>\r\n");
    if (titleId > 0) {
        PutBytes("<div class='screenhidden'><h1>");
        PutBytes(title);
        PutBytes("</h1>");
        PutBytes(std::string(81, ' '));
        PutBytes("</div>\r\n");
    }
    g_state.FooterStart = g_state.FooterEnd = 0;
    return true;
}

bool WritePageTail()
{
    if (g_state.PageFile == nullptr) return false;
    SettlePendingSurrogate();
    PutBytes("</body></html>");
    ClosePageFile();
    // Covers each flush since ResetWriter and the close itself, since closing leaves the flag
    // alone.
    return !g_writeFailed;
}

void MarkPageFooterStart()
{
    if (g_state.PageFile == nullptr) return;
    // A waiting surrogate belongs to the text before the mark, so its replacement is written
    // before the position is taken. The end mark does the same.
    SettlePendingSurrogate();
    g_state.FooterStart = PageFilePosition();
}

void MarkPageFooterEnd()
{
    if (g_state.PageFile == nullptr) return;
    SettlePendingSurrogate();
    g_state.FooterEnd = PageFilePosition();
}

bool IsPageFileOpen() { return g_state.PageFile != nullptr; }

// Counts buffered bytes too, so a mark needs no flush. It is 0 without an open page, so positions
// have to be taken before the page is closed.
uint32_t PageFilePosition() { return g_state.PageFile ? g_flushed + g_fill : 0; }

namespace {

// Through unsigned char, since a plain char may be signed: byte 0xE9 has to count as 233, not as a
// huge value.
uint32_t UnitValue(char unit) { return static_cast<unsigned char>(unit); }
uint32_t UnitValue(WCHAR unit) { return unit; }

// The lanes of a 64-bit word of units, for the run test below.
template <typename Unit>
struct Lanes {
    static constexpr uint64_t kOnes = sizeof(Unit) == 1 ? 0x0101010101010101ull : 0x0001000100010001ull;
    // The top bit of each lane: 0x80 in each of eight bytes, or 0x8000 in each of four wide units.
    static constexpr uint64_t kHigh = kOnes << (8 * sizeof(Unit) - 1);
    static constexpr size_t kPerWord = sizeof(uint64_t) / sizeof(Unit);
};

// Every unit of the word is 1 to 126, a byte of its own on the page: no
// lane is zero, and none reaches 127 (adding the distance from 127 to the
// lane's top bit sets that bit, with no carry into the next lane).
template <typename Unit>
bool IsPlainWord(uint64_t word)
{
    constexpr uint64_t kOnes = Lanes<Unit>::kOnes;
    constexpr uint64_t kHigh = Lanes<Unit>::kHigh;
    // Nonzero exactly when some lane is zero. A borrow may also mark the lane above a zero one,
    // which does no harm because just the whole word is judged.
    const uint64_t zero = (word - kOnes) & ~word & kHigh;
    constexpr uint64_t kTop = uint64_t{1} << (8 * sizeof(Unit) - 1);
    // For bytes the distance is 1: 126 + 1 = 0x7F leaves the top bit clear, 127 + 1 = 0x80 sets
    // it. For wide units it is 0x7F81. The top bits are masked off before adding, to prevent
    // carries, and brought back by the final OR.
    const uint64_t high = (((word & ~kHigh) + kOnes * (kTop - 127)) | word) & kHigh;
    return (zero | high) == 0;
}

// Copies a word of plain units as bytes.
template <typename Unit>
void StoreWord(char* out, uint64_t word)
{
    if constexpr (sizeof(Unit) == 1) {
        std::memcpy(out, &word, sizeof word);
    } else {
        // The lanes' high bytes are zero: folding the word onto itself puts
        // units 0 and 1 in bytes 0 and 1, units 2 and 3 in bytes 4 and 5.
        const uint64_t folded = word | (word >> 8);
        // Example: "ABCD" is 0x0044004300420041, folds to 0x0044444343424241 and gives 0x44434241,
        // which little-endian memory holds as A, B, C, D.
        const uint32_t bytes = static_cast<uint32_t>((folded & 0xFFFF) | ((folded >> 16) & 0xFFFF0000));
        std::memcpy(out, &bytes, sizeof bytes);
    }
}

// Copies whole sixteen-byte blocks of plain units (1 to 126) as bytes, up
// to the first block holding another unit; the units copied. Taken as
// signed lanes, a unit is plain when it is above 0 and below 127.
template <typename Unit>
uint32_t CopyPlainBlocks(const Unit* from, uint32_t room, char* out)
{
    // Without SSE2 this stays 0, and the word loop in PutText starts from the beginning of the
    // run.
    uint32_t k = 0;
#if defined(__SSE2__)
    constexpr uint32_t kPerBlock = 16 / sizeof(Unit);
    const __m128i zero = _mm_setzero_si128();
    while (room - k >= kPerBlock) {
        // The load may reach past a terminator but not past room, so the caller's whole count has
        // to be readable memory, not just the text up to its zero.
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k));
        __m128i plain;
        if constexpr (sizeof(Unit) == 1) {
            plain = _mm_and_si128(_mm_cmpgt_epi8(block, zero), _mm_cmplt_epi8(block, _mm_set1_epi8(127)));
        } else {
            plain = _mm_and_si128(_mm_cmpgt_epi16(block, zero), _mm_cmplt_epi16(block, _mm_set1_epi16(127)));
        }
        // The mask has one bit per byte, so a single other unit rejects the whole block and leaves
        // it to the finer loops of PutText.
        if (_mm_movemask_epi8(plain) != 0xFFFF) break;
        if constexpr (sizeof(Unit) == 1) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), block);
        } else {
            // Packs eight wide units into eight bytes and stores just that half, so the write
            // stays within room, as one unit takes one byte.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(block, block));
        }
        k += kPerBlock;
    }
#else
    (void)from;
    (void)room;
    (void)out;
#endif
    return k;
}

// The text's units up to its terminator or the count, whichever comes
// first; the loops stop at the terminator themselves, so the text is read
// once. A narrow unit is the character of its value, as a wide one.
template <typename Unit>
void PutText(const Unit* units, uint32_t n)
{
    uint32_t i = 0;
    while (i < n) {
        const uint32_t first = UnitValue(units[i]);
        if (first == 0) return;
        // A run of characters written as they are goes into the buffer in
        // one loop; any other character, and the partner of a waiting high
        // surrogate, takes the way of a single unit.
        if (g_pendingHigh == 0 && first <= 126) {
            // After this there is room for at least one byte, and the first unit is known to be
            // plain, so each pass copies something and the outer loop moves on.
            if (g_fill == kPageBufferSize) FlushBuffer();
            char* out = g_buffer + g_fill;
            // One bound serves both sides, since each unit of the run becomes one byte.
            const uint32_t room = std::min<uint32_t>(kPageBufferSize - g_fill, n - i);
            const Unit* from = units + i;
            // Units 1 to 126: the terminator ends the run as well. Most
            // of a page is such runs, so they go sixteen bytes at a time
            // where the processor has the vector unit, then a word at a time.
            uint32_t k = CopyPlainBlocks(from, room, out);
            constexpr uint32_t kPerWord = Lanes<Unit>::kPerWord;
            while (room - k >= kPerWord) {
                uint64_t word;
                std::memcpy(&word, from + k, sizeof word);
                if (!IsPlainWord<Unit>(word)) break;
                StoreWord<Unit>(out + k, word);
                k += kPerWord;
            }
            // Subtracting 1 makes a zero wrap to the largest value, so one comparison accepts 1 to
            // 126 and stops at the terminator too.
            while (k < room && UnitValue(from[k]) - 1 < 126) {
                out[k] = static_cast<char>(from[k]);
                ++k;
            }
            g_fill += k;
            i += k;
            // The unit that ended the run is looked at again: a terminator returns, a plain unit
            // continues after the flush, and anything else goes to PutUnit.
            continue;
        }
        PutUnit(static_cast<WCHAR>(first));
        ++i;
    }
}

} // namespace

// A high surrogate at the end of the text keeps waiting after the return, so a pair split over two
// calls is still joined into one character.
void WritePageText(WideView text)
{
    if (g_state.PageFile == nullptr) return;
    PutText(text.data(), text.capacity());
}

void WritePageUnits(const WCHAR* units, uint32_t count)
{
    if (g_state.PageFile == nullptr || units == nullptr) return;
    PutText(units, count);
}

// Each byte is taken as the character of its value, so 0xE9 gives "&#233;". Text that is already
// UTF-8 belongs in WritePageBytes; here its bytes would become separate characters.
void WritePageUnits(const char* units, uint32_t count)
{
    if (g_state.PageFile == nullptr || units == nullptr) return;
    PutText(units, count);
}

// A zero is no terminator here: it is written as a byte like any unit up to 126.
void WritePageChar(WCHAR unit)
{
    if (g_state.PageFile == nullptr) return;
    PutUnit(unit);
}

void WritePageInteger(int32_t value)
{
    if (g_state.PageFile == nullptr) return;
    SettlePendingSurrogate();
    if (value < 0) PutByte('-');
    // Negated as unsigned, so the smallest value, -2147483648, gives its digits without signed
    // overflow.
    PutDecimal(value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value));
}

void WritePageLineEnd()
{
    if (g_state.PageFile == nullptr) return;
    SettlePendingSurrogate();
    PutByte('\r');
    PutByte('\n');
}

// Copies the bytes unchanged up to the view's length, for text already encoded for the page;
// nothing is turned into references.
void WritePageBytes(AnsiView bytes)
{
    if (g_state.PageFile == nullptr) return;
    SettlePendingSurrogate();
    const uint32_t n = bytes.length();
    const char* data = bytes.data();
    for (uint32_t i = 0; i < n; ++i) PutByte(data[i]);
}

bool WriteReportStyleSheet(bool tableRules, WideView path, WideView face, int32_t height, int32_t margin)
{
    // Made owner-only, never through a link or into another's file.
    FileRecord* file = OpenPrivateFile(path, true, false);
    if (file == nullptr) return false;
    const std::string text = StyleSheetText(tableRules, face, height, margin);
    const bool written = WriteWhole(file, text);
    // Closed whether or not the write succeeded. Joining the two calls in one && expression would
    // leave the file open after a failed write.
    const bool closed = CloseDiskFile(file);
    return written && closed;
}

uint32_t BuildStyleSheetText(char* buffer, uint32_t capacity)
{
    if (buffer == nullptr || capacity == 0) return 0;
    buffer[0] = 0;
    // The text is built as the file would be and never needs the file:
    // the sheet of a title page is the same bytes.
    LOGFONTW font{};
    GetResultsFont(font);
    const std::string text = StyleSheetText(false, WideView(font.lfFaceName), font.lfHeight, -1);
    // Cut to leave room for the terminator. The result does not count the terminator, so a value
    // of capacity - 1 can mean that the text was cut.
    const uint32_t n = text.size() < capacity - 1 ? static_cast<uint32_t>(text.size()) : capacity - 1;
    text.copy(buffer, n);
    buffer[n] = 0;
    return n;
}

void WriteCssColour(FileRecord* file, COLORREF colour) { WriteWhole(file, CssColour(colour)); }

void FormatHexDigits(COLORREF colour, WideSpan destination)
{
    const std::string text = CssColour(colour);
    // Seven characters of "#RRGGBB" and the terminator left by the zero fill.
    WCHAR units[8] = {};
    for (uint32_t i = 0; i < 7; ++i) units[i] = static_cast<WCHAR>(text[i]);
    CopyString(destination, WideView(units));
}

int32_t FontHeightToPoints(int32_t height, HDC dc)
{
    HDC screen = nullptr;
    // A DC passed in stays the caller's; just the one fetched here is released.
    if (dc == nullptr) dc = screen = GetDC(nullptr);
    int32_t dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    if (dpi <= 0) dpi = 96;
    // The sign of a font height tells cell from character height and is dropped here. At 96 dpi a
    // height of -13 gives 9.75, rounded to 10 points.
    return std::abs(MulDiv(height, 72, dpi));
}

namespace {

// Copies from the page's position up to stop (or its end), in blocks.
bool CopyUntil(FileRecord* page, FileRecord* output, uint32_t& position, uint32_t stop)
{
    uint8_t block[kCopyBlock];
    while (position < stop) {
        const uint32_t want = stop - position < kCopyBlock ? stop - position : kCopyBlock;
        const uint32_t got = ReadFileBytes(page, block, want);
        // A read of nothing counts as the end of the file and as success, which lets callers pass
        // 0xFFFFFFFF to copy all that is left.
        if (got == 0) return true;
        if (WriteFileBytes(output, block, got) != got) return false;
        // Advances by what was really read, so that a short read does not shift the stop.
        position += got;
    }
    return true;
}

} // namespace

bool CopyPageBody(FileRecord* page, FileRecord* output, uint32_t footerStart, uint32_t footerEnd)
{
    if (page == nullptr || output == nullptr) return false;
    // A seek by 0 from the current place, to learn where the caller left the page; copying starts
    // there, not at the beginning.
    uint32_t position = SeekDiskFile(page, 0, 1);
    // A start of 0 means no footer, as the page head comes before any real one. If the marks are
    // reversed or the position is already past the start, the page is copied without a cut.
    if (footerStart != 0 && footerEnd >= footerStart && position <= footerStart) {
        if (!CopyUntil(page, output, position, footerStart)) return false;
        position = SeekDiskFile(page, static_cast<int32_t>(footerEnd), 0);
    }
    return CopyUntil(page, output, position, 0xFFFFFFFFu);
}

bool CopySavedPage(WideView pagePath, WideView stylePath, uint32_t linkStart, uint32_t linkEnd,
                   uint32_t footerStart, uint32_t footerEnd, FileRecord* output, bool word, bool dialog)
{
    if (output == nullptr) return false;
    FileRecord* page = OpenDiskFile(pagePath, 0, false);
    if (page == nullptr) return false;
    uint32_t position = 0;
    // From here failures are gathered in ok instead of returning, so that the files opened here
    // are closed on the way out.
    bool ok = CopyUntil(page, output, position, linkStart);
    std::string middle;
    if (word) middle += "<meta name=ProgId content=Word.Document>\r\n";
    middle += "<STYLE>\r\n";
    ok = ok && WriteWhole(output, middle);
    FileRecord* style = OpenDiskFile(stylePath, 0, false);
    // A sheet that cannot be opened does not fail the copy: the style element then holds just the
    // dialog's rules, if any.
    if (style != nullptr) {
        uint32_t stylePosition = 0;
        ok = ok && CopyUntil(style, output, stylePosition, 0xFFFFFFFFu);
        CloseDiskFile(style);
    }
    std::string tail;
    if (dialog) {
        const std::string b = CssColour(ReportColour(kReportColourBorder));
        // Placed after the sheet, so that these rules win over the sheet's equal selectors; this
        // one brings the hidden title back on screen.
        tail += "@media screen { .screenhidden { display: block; } } \r\n";
        tail += "body { margin:8px; font-size: 10pt;  }\r\n";
        tail += "p, td, th, .normal { font-size: 10pt; }\r\n";
        tail += " .bordered, .ftests { border: 1px solid " + b + "; border-collapse: collapse; margin-top:0.5em; }\r\n";
    }
    tail += "</STYLE>\r\n";
    ok = ok && WriteWhole(output, tail);
    // Skips the link element. CopyPageBody goes on from this position, so the seek has to come
    // right before it.
    SeekDiskFile(page, static_cast<int32_t>(linkEnd), 0);
    ok = ok && CopyPageBody(page, output, footerStart, footerEnd);
    CloseDiskFile(page);
    return ok;
}

// Null brings back the temporary-file names.
void SetPageNameSourceForTesting(void (*source)(WideSpan destination)) { g_nameSource = source; }
