#include "app/framework/report_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "app/base/file_layer.h"
#include "app/base/fonts.h"
#include "app/base/memory_fill.h"
#include "app/base/messages.h"
#include "app/base/long_operation.h"
#include "app/base/program_folders.h"
#include "app/base/service_record.h"
#include "app/base/temp_paths.h"
#include "app/base/ui_strings.h"
#include "app/document/document_windows.h"
#include "app/framework/page_files.h"
#include "lang/framework_ids.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "support/memory.h"

namespace {

constexpr int32_t kLastColumn = kReportColumns - 1;
constexpr int32_t kUnlimited = 2147483647;
// The message for a text that could not be written.

HWND NoResultsWindow(HWND, ReportState*&, int32_t, ReportFiles&, bool, bool) { return nullptr; }
HWND NoDialogReportView(HWND, int32_t, ReportState*&) { return nullptr; }
void NoDialogReportViewToFree(HWND) {}
bool NoNavigator(const SavedAnalysis&) { return false; }

constinit ServiceRecord<ReportWriterServices> g_servicesRecord{};
constinit const ReportWriterServices& g_services = g_servicesRecord.Get();

// Until the window modules lend theirs, no page can be shown: each entry
// answers none and takes nothing over.
constexpr ReportWindowSeams kNoWindows{NoResultsWindow, NoDialogReportView, NoDialogReportViewToFree,
                                       NoNavigator};
void CompleteSeams(ReportWindowSeams& seams)
{
    if (!seams.CreateResultsWindow) seams.CreateResultsWindow = NoResultsWindow;
    if (!seams.CreateDialogReportView) seams.CreateDialogReportView = NoDialogReportView;
    if (!seams.FreeDialogReportView) seams.FreeDialogReportView = NoDialogReportViewToFree;
    if (!seams.AddSavedAnalysis) seams.AddSavedAnalysis = NoNavigator;
}
constinit ServiceRecord<ReportWindowSeams> g_seamsRecord(kNoWindows, CompleteSeams);
constinit const ReportWindowSeams& g_seams = g_seamsRecord.Get();

// The page being written; nil between pages. Every writer tests it first,
// so that nothing is counted or written for a page that does not exist.
ReportState* g_current = nullptr;

// The line model: the counts of the line being written and, per column,
// the largest count of any line of the page.
int32_t g_lineCounts[kReportColumns] = {};
int32_t g_columnMaxima[kReportColumns] = {};
int32_t g_column = 0;
// The highest column the line being written has reached, and the sum of
// the per-column maxima (the width estimate).
int32_t g_highestColumn = 0;
int64_t g_maximaSum = 0;

int32_t g_headingLevel = 2;
bool g_afterTable = false;
bool g_panelOpen = false;
ReportTextFlags g_textFlags{true, false, {}};
// Never reset between pages: the ids of collapsible headings stay unique
// over the run, as the pages of one window may be combined when saved.
int32_t g_sectionCounter = 0;
WCHAR g_iconsFolder[kReportPathCapacity] = {};

HWND FrameWindow() { return g_services.FrameWindow ? g_services.FrameWindow() : nullptr; }

void UseReportLanguage()
{
    if (g_services.UseReportLanguage) g_services.UseReportLanguage(false);
}

void AppendAscii(std::u16string& out, std::string_view text)
{
    for (char c : text) out.push_back(WCHAR(static_cast<unsigned char>(c)));
}

// The fragment writers take wide texts (the procedures' own) and narrow
// literals, each narrow unit the character of its value; both go through
// the same templates, so that a literal is never widened before it is
// written.
uint32_t UnitValue(char unit) { return static_cast<unsigned char>(unit); }
uint32_t UnitValue(WCHAR unit) { return unit; }

uint32_t Lower(uint32_t c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// The ASCII tag (lower case) stands at position i of the units, in any
// case. No letter of a tag is zero, so a match never reaches past the
// terminator.
template <typename Unit>
bool TagAt(const Unit* p, size_t n, size_t i, std::string_view tag)
{
    if (n - i < tag.size()) return false;
    for (size_t k = 0; k < tag.size(); ++k) {
        if (Lower(UnitValue(p[i + k])) != static_cast<unsigned char>(tag[k])) return false;
    }
    return true;
}

// "<td" or "<th" opening a cell: followed by ">", a blank or the end, so
// that "<thead>" is not taken for a cell.
template <typename Unit>
bool CellOpenAt(const Unit* p, size_t n, size_t i)
{
    if (!TagAt(p, n, i, "<td") && !TagAt(p, n, i, "<th")) return false;
    if (i + 3 >= n) return true;
    const uint32_t next = UnitValue(p[i + 3]);
    return next == '>' || next == ' ' || next == '\t' || next == '\r' || next == '\n' || next == 0;
}

// The word-at-a-time test of the search below: a lane of the word is zero.
// Exact as a yes or no, which is all the search asks of it.
template <typename Unit>
struct Lanes;
template <>
struct Lanes<char> {
    static constexpr uint64_t kOnes = 0x0101010101010101ull;
    static constexpr uint64_t kHigh = 0x8080808080808080ull;
};
template <>
struct Lanes<WCHAR> {
    static constexpr uint64_t kOnes = 0x0001000100010001ull;
    static constexpr uint64_t kHigh = 0x8000800080008000ull;
};

template <typename Unit>
bool HasZeroLane(uint64_t word)
{
    return ((word - Lanes<Unit>::kOnes) & ~word & Lanes<Unit>::kHigh) != 0;
}

// The first unit from i on that is '<' or the terminator, or n. Most
// fragments are cell texts without a tag, so the search goes a word at a
// time and the tag work starts only where a '<' is.
template <typename Unit>
size_t FindTagOrEnd(const Unit* p, size_t i, size_t n)
{
    constexpr size_t kPerWord = sizeof(uint64_t) / sizeof(Unit);
    constexpr uint64_t kOpens = Lanes<Unit>::kOnes * '<';
    while (n - i >= kPerWord) {
        uint64_t word;
        std::memcpy(&word, p + i, sizeof word);
        if (HasZeroLane<Unit>(word) || HasZeroLane<Unit>(word ^ kOpens)) break;
        i += kPerWord;
    }
    while (i < n && UnitValue(p[i]) != '<' && UnitValue(p[i]) != 0) ++i;
    return i;
}

// The first '>' from i on before the terminator, or n.
template <typename Unit>
size_t FindClose(const Unit* p, size_t i, size_t n)
{
    while (i < n && UnitValue(p[i]) != '>' && UnitValue(p[i]) != 0) ++i;
    return i < n && UnitValue(p[i]) == '>' ? i : n;
}

void MoveColumnRight()
{
    g_column = std::min(g_column + 1, kLastColumn);
    g_highestColumn = std::max(g_highestColumn, g_column);
}

// The tags of a fragment that the line model and the cell paragraphs look
// for, each noted once however often it occurs.
struct FragmentTags {
    bool cellClose = false, headClose = false, rowClose = false, lineBreak = false;
    bool h2Open = false, h2Close = false, h1Close = false, tableClose = false;
    bool cellOpen = false, headOpen = false;
    // A cell boundary that the cell paragraphs change.
    bool wraps = false;
};

// Notes the tag at p[i], a '<', among the fragment's tags.
template <typename Unit>
void NoteTagAt(const Unit* p, size_t n, size_t i, FragmentTags& tags)
{
    const uint32_t a = i + 1 < n ? Lower(UnitValue(p[i + 1])) : 0;
    if (a == '/') {
        // The letter after "</" tells which of the tags it can be.
        const uint32_t b = i + 2 < n ? Lower(UnitValue(p[i + 2])) : 0;
        if (b == 't') {
            if (TagAt(p, n, i, "</td>")) {
                tags.cellClose = tags.wraps = true;
            } else if (TagAt(p, n, i, "</th>")) {
                tags.headClose = tags.wraps = true;
            } else if (TagAt(p, n, i, "</tr>")) {
                tags.rowClose = true;
            } else if (TagAt(p, n, i, "</table>")) {
                tags.tableClose = true;
            }
        } else if (b == 'h') {
            if (TagAt(p, n, i, "</h2>")) {
                tags.h2Close = true;
            } else if (TagAt(p, n, i, "</h1>")) {
                tags.h1Close = true;
            }
        }
    } else if (a == 't') {
        if (CellOpenAt(p, n, i)) {
            (Lower(UnitValue(p[i + 2])) == 'd' ? tags.cellOpen : tags.headOpen) = true;
            tags.wraps = tags.wraps || FindClose(p, i, n) < n;
        }
    } else if (a == 'b') {
        tags.lineBreak = tags.lineBreak || TagAt(p, n, i, "<br>");
    } else if (a == 'h') {
        tags.h2Open = tags.h2Open || TagAt(p, n, i, "<h2>");
    }
}

// One pass over the fragment's "<"s from the first, at i, to its
// terminator or n; the length of the fragment. The paragraphs added are
// neither cells nor rows, so the written text has the same tags.
template <typename Unit>
size_t ScanFragment(const Unit* p, size_t i, size_t n, FragmentTags& tags)
{
    while (i < n && UnitValue(p[i]) != 0) {
        NoteTagAt(p, n, i, tags);
        i = FindTagOrEnd(p, i + 1, n);
    }
    return i;
}

// The line model follows the tags of the written fragment, in this order.
void CountFragment(const FragmentTags& tags)
{
    if (tags.cellClose) MoveColumnRight();
    if (tags.headClose) MoveColumnRight();
    if (tags.rowClose) {
        EndReportLine();
        g_column = 0;
    }
    if (tags.lineBreak) EndReportLine();
    if (tags.h2Open) g_afterTable = false;
    if (tags.h2Close) EndReportLine();
    if (tags.h1Close) EndReportLine();
    if (tags.tableClose) EndReportLine();
    if (tags.cellOpen) ++g_lineCounts[g_column];
    if (tags.headOpen) ++g_lineCounts[g_column];
    ++g_lineCounts[g_column];
}

// Cell contents become paragraphs, written straight to the page a stretch
// of the fragment at a time: "</p>" before every "</td>" and "</th>", "<p>"
// after the ">" closing every "<td" and "<th". The fragment's n units hold
// no terminator.
template <typename Unit>
void WriteWrappedCells(const Unit* p, size_t n)
{
    size_t written = 0;
    const auto writeUpTo = [&](size_t end) {
        if (end > written) WritePageUnits(p + written, static_cast<uint32_t>(end - written));
        written = end;
    };
    for (size_t i = FindTagOrEnd(p, 0, n); i < n; i = FindTagOrEnd(p, i + 1, n)) {
        if (TagAt(p, n, i, "</td>") || TagAt(p, n, i, "</th>")) {
            writeUpTo(i);
            WritePageText(u"</p>");
            i += 4;
        } else if (CellOpenAt(p, n, i)) {
            const size_t close = FindClose(p, i, n);
            if (close == n) break;
            writeUpTo(close + 1);
            WritePageText(u"<p>");
            i = close;
        }
    }
    writeUpTo(n);
}

// A fragment of tags as the procedures write them: short, every unit a
// byte of its own on the page (1 to 126). Such a one is scanned, wrapped
// and copied in one pass into a buffer of its own and written at once.
constexpr size_t kShortFragment = 256;
// Each '<' adds "</p>" or "<p>" at most.
constexpr size_t kShortFragmentBytes = kShortFragment * 5;

// Copies count units as bytes; false when one of them is not 1 to 126.
// The test is kept aside of the copy, so that the loop has no branch.
template <typename Unit>
bool CopyPlainUnits(const Unit* from, size_t count, char* to)
{
    uint32_t outside = 0;
    for (size_t k = 0; k < count; ++k) {
        const uint32_t c = UnitValue(from[k]);
        outside |= static_cast<uint32_t>(c - 1 >= 126);
        to[k] = static_cast<char>(c);
    }
    return outside == 0;
}

// A short fragment made into its page bytes, with its tags and its length
// in units up to the terminator or the capacity.
struct ShortFragment {
    char bytes[kShortFragmentBytes];
    size_t count = 0;
    size_t units = 0;
    FragmentTags tags;
};

// The page bytes and tags of the fragment; false, with nothing made, for a
// fragment that is not short and plain. The stretches between the '<'s are
// copied whole.
template <typename Unit>
bool MakeShortFragment(const Unit* p, size_t capacity, ShortFragment& made)
{
    char* out = made.bytes;
    FragmentTags noted;
    size_t o = 0;
    // As WriteWrappedCells: no cell boundary inside a cell's opening tag
    // changes, and an opening without its '>' ends the wrapping.
    bool wrapping = true;
    size_t wrapFrom = 0;
    size_t paragraphAfter = capacity;
    size_t i = 0;
    for (;;) {
        const size_t j = FindTagOrEnd(p, i, capacity);
        if (j > kShortFragment) return false;
        // The '>' of a cell's opening lies inside a stretch, never on a '<'.
        if (paragraphAfter >= i && paragraphAfter < j) {
            const size_t upTo = paragraphAfter + 1;
            if (!CopyPlainUnits(p + i, upTo - i, out + o)) return false;
            o += upTo - i;
            std::memcpy(out + o, "<p>", 3);
            o += 3;
            i = upTo;
            paragraphAfter = capacity;
        }
        if (!CopyPlainUnits(p + i, j - i, out + o)) return false;
        o += j - i;
        if (j == capacity || UnitValue(p[j]) == 0) {
            made.units = j;
            break;
        }
        NoteTagAt(p, capacity, j, noted);
        if (wrapping && j >= wrapFrom) {
            if (TagAt(p, capacity, j, "</td>") || TagAt(p, capacity, j, "</th>")) {
                std::memcpy(out + o, "</p>", 4);
                o += 4;
            } else if (CellOpenAt(p, capacity, j)) {
                const size_t close = FindClose(p, j, capacity);
                if (close == capacity) {
                    wrapping = false;
                } else {
                    paragraphAfter = close;
                    wrapFrom = close + 1;
                }
            }
        }
        out[o++] = '<';
        i = j + 1;
    }
    made.count = o;
    made.tags = noted;
    return true;
}

// The procedures write the same literal tags row after row ("</td><td
// class='r'>"), so the last short fragments written are kept by their
// address: when the units found there are still those of the kept one,
// its bytes and tags are used as they are. What a fragment makes depends
// on its units alone, so a kept one never goes stale; the units are always
// compared, as a buffer at the same address may hold another text.
constexpr size_t kKeptUnits = 48;
constexpr size_t kKeptFragments = 64;

struct KeptFragment {
    const void* at = nullptr;
    size_t unitSize = 0;
    size_t units = 0;
    // Units 1 to 126, none of them the terminator.
    char text[kKeptUnits];
    size_t count = 0;
    char bytes[kKeptUnits * 5];
    FragmentTags tags;
};
KeptFragment g_kept[kKeptFragments];

KeptFragment& KeptSlot(const void* at)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(at);
    return g_kept[((address >> 1) ^ (address >> 7)) % kKeptFragments];
}

// The kept fragment at p when it is still the text there. The units are
// compared one by one up to the first that differs: the kept ones hold no
// terminator, so a shorter text is never read past its own, and a narrow
// literal needs no measuring first.
template <typename Unit>
const KeptFragment* FindKept(const Unit* p, size_t capacity)
{
    const KeptFragment& kept = KeptSlot(p);
    if (kept.at != p || kept.unitSize != sizeof(Unit) || kept.units > capacity) return nullptr;
    for (size_t k = 0; k < kept.units; ++k) {
        if (UnitValue(p[k]) != static_cast<unsigned char>(kept.text[k])) return nullptr;
    }
    if (kept.units < capacity && UnitValue(p[kept.units]) != 0) return nullptr;
    return &kept;
}

// A fragment of tags written from its kept bytes; false when none is kept
// for it.
template <typename Unit>
bool WriteKeptFragment(const Unit* p, size_t capacity)
{
    if (capacity == 0 || UnitValue(p[0]) != '<') return false;
    const KeptFragment* kept = FindKept(p, capacity);
    if (kept == nullptr) return false;
    WritePageUnits(kept->bytes, static_cast<uint32_t>(kept->count));
    CountFragment(kept->tags);
    return true;
}

template <typename Unit>
void Keep(const Unit* p, const ShortFragment& made)
{
    if (made.units > kKeptUnits) return;
    KeptFragment& kept = KeptSlot(p);
    kept.at = p;
    kept.unitSize = sizeof(Unit);
    kept.units = made.units;
    // Plain units, as the fragment was made: each fits its byte.
    for (size_t k = 0; k < made.units; ++k) kept.text[k] = static_cast<char>(UnitValue(p[k]));
    kept.count = made.count;
    std::memcpy(kept.bytes, made.bytes, made.count);
    kept.tags = made.tags;
}

// A short fragment made, written and kept; false, with nothing written or
// noted, for one that is not short and plain.
template <typename Unit>
bool WriteShortFragment(const Unit* p, size_t capacity, FragmentTags& tags)
{
    ShortFragment made;
    if (!MakeShortFragment(p, capacity, made)) return false;
    WritePageUnits(made.bytes, static_cast<uint32_t>(made.count));
    tags = made.tags;
    Keep(p, made);
    return true;
}

// One fragment: its units up to the terminator or the capacity. A fragment
// without a '<' (a cell's text, the common case) needs no tag work at all.
template <typename Unit>
void WriteFragmentUnits(const Unit* p, size_t capacity)
{
    if (!g_current || WriteKeptFragment(p, capacity)) return;
    const size_t first = FindTagOrEnd(p, 0, capacity);
    if (first == capacity || UnitValue(p[first]) == 0) {
        WritePageUnits(p, static_cast<uint32_t>(first));
        ++g_lineCounts[g_column];
        return;
    }
    FragmentTags tags;
    if (!WriteShortFragment(p, capacity, tags)) {
        const size_t n = ScanFragment(p, first, capacity, tags);
        if (tags.wraps) WriteWrappedCells(p, n);
        else WritePageUnits(p, static_cast<uint32_t>(n));
    }
    CountFragment(tags);
}

void WriteFragment(std::u16string_view text) { WriteFragmentUnits(text.data(), text.size()); }

// A fragment of structure written as it stands, without the cell
// paragraphs: the footer's cells hold blocks (a div, paragraphs), and a
// paragraph around them would be closed by the first block and leave its
// "</p>" without an opening.
void WriteStructure(std::u16string_view text)
{
    if (!g_current) return;
    FragmentTags tags;
    const size_t n = ScanFragment(text.data(), FindTagOrEnd(text.data(), 0, text.size()), text.size(), tags);
    WritePageUnits(text.data(), static_cast<uint32_t>(n));
    CountFragment(tags);
}

// The text made safe inside a quoted attribute value.
void AppendAttributeText(std::u16string& out, std::u16string_view text)
{
    for (WCHAR c : text) {
        switch (c) {
        case u'&': AppendAscii(out, "&amp;"); break;
        case u'<': AppendAscii(out, "&lt;"); break;
        case u'>': AppendAscii(out, "&gt;"); break;
        case u'"': AppendAscii(out, "&quot;"); break;
        case u'\'': AppendAscii(out, "&#39;"); break;
        default: out.push_back(c);
        }
    }
}

std::u16string UiString(uint32_t id)
{
    WCHAR text[kNameCapacity] = {};
    LoadUiString(id, WideSpan(text));
    return std::u16string(WideView(text).view());
}

std::u16string Decimal(int32_t value)
{
    std::u16string out;
    AppendAscii(out, std::to_string(value));
    return out;
}

// Frees the state and everything that a window has not taken over of the
// report's files and pages.
void DiscardReport(ReportState*& state, ReportFiles* files)
{
    if (files) {
        for (auto& path : files->Path) {
            if (path[0] != 0) DeleteDiskFile(WideView(path));
            path[0] = 0;
        }
    }
    DiscardPageFiles();
    FreeReportState(state);
}

// The page the writer holds is handed on: from here the window (or the
// failure path) owns it, and the writers fall silent until the next begin.
// The current page's record is a dialog report view's, lent to it.
bool g_lent = false;

ReportState* TakeCurrentReport()
{
    ReportState* state = g_lent ? nullptr : g_current;
    g_current = nullptr;
    g_lent = false;
    return state;
}

// A begin whose page files could not be made fails as one whose state
// could not be allocated: nothing more is written.
bool FailBegin()
{
    ReportState* state = TakeCurrentReport();
    DiscardPageFiles();
    FreeReportState(state);
    ShowErrorMessage(FrameWindow(), kNotWrittenMessage);
    return false;
}

// A page begun while another was never ended: the old one is abandoned.
void AbandonCurrentReport()
{
    ReportState* state = TakeCurrentReport();
    FreeReportState(state);
}

void MeasureFont(HDC dc, const LOGFONTW& font, TEXTMETRICW& metrics)
{
    metrics = TEXTMETRICW{};
    HFONT handle = CreateFontIndirectW(&font);
    HGDIOBJ old = handle ? SelectObject(dc, handle) : nullptr;
    GetTextMetricsW(dc, &metrics);
    if (handle) {
        SelectObject(dc, old);
        DeleteObject(handle);
    }
}

void MeasureOnWindow(HWND window, const LOGFONTW& font, TEXTMETRICW& metrics)
{
    HDC dc = GetDC(window);
    MeasureFont(dc, font, metrics);
    ReleaseDC(window, dc);
}

bool IsUnreservedUrlByte(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/' || c == ':';
}

void WriteIconLink(std::string_view command, std::string_view icon, std::string_view size,
                   uint32_t labelId)
{
    std::u16string piece;
    AppendAscii(piece, "<a href='cmd:");
    AppendAscii(piece, command);
    AppendAscii(piece, "'><img src='");
    WriteFragment(piece);
    WCHAR url[4 * kReportPathCapacity * 3] = {};
    FormatFileUrl(WideView(g_iconsFolder), WideSpan(url));
    WriteFragment(WideView(url).view());
    piece.clear();
    AppendAscii(piece, icon);
    AppendAscii(piece, size);
    AppendAscii(piece, ".png' border=0 alt='");
    WriteFragment(piece);
    const std::u16string label = UiString(labelId);
    piece.clear();
    AppendAttributeText(piece, label);
    WriteFragment(piece);
    WriteFragment(u"' title='");
    WriteFragment(piece);
    WriteFragment(u"'></a>");
}

} // namespace

void SetReportWriterServices(const ReportWriterServices& services) { g_servicesRecord.Set(services); }
ReportWriterServices GetReportWriterServices() { return g_services; }
bool IsReportWriterServicesFilled() { return g_servicesRecord.IsFilled(); }

void SetReportWindowSeams(const ReportWindowSeams& seams) { g_seamsRecord.Set(seams); }
ReportWindowSeams GetReportWindowSeams() { return g_seams; }
bool IsReportWindowSeamsFilled() { return g_seamsRecord.IsFilled(); }

void InitReportWriter()
{
    g_sectionCounter = 0;
    g_current = nullptr;
    g_afterTable = false;
    g_panelOpen = false;
    g_textFlags = ReportTextFlags{true, false, {}};
    ResetReportTagStack();
}

ReportState* CurrentReportState() { return g_current; }
ReportTextFlags& ReportTextState() { return g_textFlags; }

bool CreateReportState(ReportState*& state, int32_t reportId, int32_t helpId, int32_t titleStringId,
                       SavedAnalysis* analysis)
{
    state = nullptr;
    if (!Allocate(state, static_cast<int32_t>(sizeof(ReportState)))) {
        ShowOutOfMemoryError(FrameWindow());
        return false;
    }
    *state = ReportState{};
    if (g_services.DocumentPath) g_services.DocumentPath(WideSpan(state->DocumentPath));
    state->ReportId = reportId;
    state->HelpId = helpId;
    state->TitleStringId = titleStringId;
    state->Analysis = analysis;
    LOGFONTW font{};
    GetResultsFont(font);
    TEXTMETRICW metrics{};
    MeasureOnWindow(FrameWindow(), font, metrics);
    state->AverageCharWidth = metrics.tmAveCharWidth;
    state->LineHeight = metrics.tmHeight + metrics.tmExternalLeading;
    return true;
}

void FreeReportState(ReportState*& state)
{
    if (!state) return;
    if (state == g_current) {
        g_current = nullptr;
        g_lent = false;
    }
    if (state->Analysis) FreeSavedAnalysis(state->Analysis);
    Deallocate(state);
}

void GetReportIconsFolder(WideSpan destination)
{
    WCHAR folder[kReportPathCapacity] = {};
    GetTempFolder(WideSpan(folder));
    AppendString(WideSpan(folder), u"icons\\");
    CopyString(destination, WideView(folder));
}

void PrepareReportIcons()
{
    GetReportIconsFolder(WideSpan(g_iconsFolder));
    WCHAR marker[kReportPathCapacity] = {};
    // The marker names the set: a folder copied from an earlier set (without
    // the keep image) is copied again.
    ConcatStrings(WideSpan(marker), WideView(g_iconsFolder), u"v4.txt");
    if (DiskFileExists(WideView(marker))) return;
    WCHAR source[kReportPathCapacity] = {};
    GetProgramFolder(WideSpan(source));
    AppendString(WideSpan(source), u"icons\\");
    CopyFolderFiles(WideView(source), WideView(g_iconsFolder), u"*.*", false, true);
    // The browser may look for the images as soon as the page is shown;
    // give a slow disk time to finish the copy. Without a set to copy (the
    // marker still missing) there is nothing to wait for, and waiting would
    // cost every report half a second.
    if (DiskFileExists(WideView(marker))) BusyWait(500);
}

void FormatFileUrl(WideView path, WideSpan destination)
{
    std::u16string text(path.view());
    std::replace(text.begin(), text.end(), u'\\', u'/');
    std::string bytes;
    bytes.reserve(text.size() * 3);
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            bytes.push_back(char(c));
        } else if (c < 0x800) {
            bytes.push_back(char(0xC0 | (c >> 6)));
            bytes.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            bytes.push_back(char(0xE0 | (c >> 12)));
            bytes.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            bytes.push_back(char(0x80 | (c & 0x3F)));
        } else {
            bytes.push_back(char(0xF0 | (c >> 18)));
            bytes.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            bytes.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            bytes.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    std::u16string url;
    AppendAscii(url, bytes.starts_with('/') ? "file://" : "file:///");
    static const char kHex[] = "0123456789ABCDEF";
    for (unsigned char b : bytes) {
        if (IsUnreservedUrlByte(b)) {
            url.push_back(WCHAR(b));
        } else {
            url.push_back(u'%');
            url.push_back(WCHAR(kHex[b >> 4]));
            url.push_back(WCHAR(kHex[b & 15]));
        }
    }
    // A URL that would not fit is left empty rather than cut to another
    // file's name.
    if (url.size() >= destination.capacity()) url.clear();
    CopyString(destination, WideView(std::u16string_view(url)));
}

bool BeginReport(int32_t reportId, int32_t helpId, int32_t titleStringId, SavedAnalysis*& analysis)
{
    UseReportLanguage();
    PrepareReportIcons();
    if (analysis && analysis->kind != kSavedAnalysisOtherKind) analysis->kind = 0;
    AbandonCurrentReport();
    ReportState* state = nullptr;
    if (!CreateReportState(state, reportId, helpId, titleStringId, analysis)) {
        FreeSavedAnalysis(analysis);
        return false;
    }
    // The state owns the saved analysis from here, also when the begin fails.
    analysis = nullptr;
    g_current = state;
    LOGFONTW font{};
    GetResultsFont(font);
    if (!WriteReportPageHead(false, true, static_cast<uint32_t>(std::max(titleStringId, 0)),
                             WideView(font.lfFaceName), font.lfHeight, -1)) {
        return FailBegin();
    }
    g_textFlags.TooltipPending = false;
    g_textFlags.Tooltip[0] = 0;
    g_afterTable = false;
    g_panelOpen = false;
    g_textFlags.SpansEnabled = true;
    ResetReportTagStack();
    return true;
}

HWND EndReport(int32_t width, ReportFiles& files)
{
    ReportState* state = g_current;
    if (!state) return nullptr;
    if (LongOperation.CancelRequested) {
        TakeCurrentReport();
        DiscardReport(state, &files);
        return nullptr;
    }
    if (g_panelOpen) {
        WriteFragment(u"</div>");
        g_panelOpen = false;
    }
    ++state->LineCount;
    TakeCurrentReport();
    HWND window = g_seams.CreateResultsWindow(nullptr, state, width, files, false, false);
    if (!window) DiscardReport(state, &files);
    return window;
}

HWND EndShortReport(int32_t width)
{
    ReportState* state = TakeCurrentReport();
    if (!state) return nullptr;
    ReportFiles none{};
    HWND window = g_seams.CreateResultsWindow(nullptr, state, width, none, true, false);
    if (!window) DiscardReport(state, &none);
    return window;
}

bool BeginDialogReport()
{
    AbandonCurrentReport();
    ReportState* state = nullptr;
    if (!CreateReportState(state, 0, 0, 0, nullptr)) return false;
    g_current = state;
    UseReportLanguage();
    BuildLogFont(8, kFaceArial, state->PageFont);
    if (!WriteReportPageHead(false, true, 0, WideView(state->PageFont.lfFaceName),
                             state->PageFont.lfHeight, 0)) {
        return FailBegin();
    }
    g_textFlags.SpansEnabled = true;
    ResetReportTagStack();
    return true;
}

HWND ShowDialogReport(HWND host, int32_t titleStringId)
{
    ReportState* state = TakeCurrentReport();
    if (!state) return nullptr;
    HWND view = g_seams.CreateDialogReportView(host, titleStringId, state);
    if (!view) DiscardReport(state, nullptr);
    return view;
}

void LendReportState(ReportState* state)
{
    AbandonCurrentReport();
    if (!state) return;
    g_current = state;
    g_lent = true;
    UseReportLanguage();
    g_textFlags.SpansEnabled = true;
    ResetReportTagStack();
}

void TakeBackReportState(const ReportState* state)
{
    if (g_lent && g_current == state) {
        g_current = nullptr;
        g_lent = false;
    }
}

void DestroyDialogReportView(HWND& view)
{
    if (!view) return;
    g_seams.FreeDialogReportView(view);
    view = nullptr;
}

bool BeginGraphReport(int32_t titleStringId)
{
    AbandonCurrentReport();
    ReportState* state = nullptr;
    if (!CreateReportState(state, 0, 0, titleStringId, nullptr)) return false;
    g_current = state;
    UseReportLanguage();
    g_textFlags.TooltipPending = false;
    g_textFlags.Tooltip[0] = 0;
    g_afterTable = false;
    ResetReportTagStack();
    BuildLogFont(9, kFaceArial, state->PageFont);
    if (!WriteReportPageHead(true, true, static_cast<uint32_t>(std::max(titleStringId, 0)),
                             WideView(state->PageFont.lfFaceName), state->PageFont.lfHeight, 0)) {
        return FailBegin();
    }
    BeginGraphInfoTable();
    return true;
}

HWND EndGraphReport(HWND parent)
{
    ReportState* state = g_current;
    if (!state) return nullptr;
    WriteFragment(u"</table>");
    WritePageLineEnd();
    state->Width += 10;
    state->LineCount += 2;
    TakeCurrentReport();
    ReportFiles none{};
    HWND view = g_seams.CreateResultsWindow(parent, state, -1, none, false, true);
    if (!view) DiscardReport(state, &none);
    return view;
}

void BeginGraphInfoTable()
{
    WriteFragment(u"<table style='margin-top: 6px; border-spacing: cellspacing=0px; border-collapse: collapse;'>");
}

void EndGraphInfoTable()
{
    WriteFragment(u"</table>");
    BeginGraphInfoTable();
}

void AddReportToNavigator(const ReportState* state)
{
    if (state && state->Analysis) g_seams.AddSavedAnalysis(*state->Analysis);
}

void ComputeReportWindowSize(bool childView, const ReportState* state, const LOGFONTW& font,
                             bool singleMargin, int32_t& x, int32_t& y, int32_t& width,
                             int32_t& height)
{
    if (!state) {
        width = kUnlimited;
        height = kUnlimited;
        return;
    }
    RECT client{};
    HWND mdiClient = g_services.MdiClient ? g_services.MdiClient() : nullptr;
    if (mdiClient) GetClientRect(mdiClient, &client);
    GetNewChildPosition(kResultsChildKind, x, y);

    HWND frame = FrameWindow();
    HDC dc = GetDC(frame);
    TEXTMETRICW metrics{};
    MeasureFont(dc, font, metrics);
    const int64_t lineHeight = metrics.tmHeight + metrics.tmExternalLeading;
    const int64_t charWidth = metrics.tmAveCharWidth;
    int64_t h = lineHeight * state->LineCount > kUnlimited
                    ? kUnlimited
                    : (int64_t(state->LineCount) - 1) * lineHeight + lineHeight / 2;
    int64_t w = charWidth * state->Width > kUnlimited ? kUnlimited
                                                       : (int64_t(state->Width) + 3) * charWidth;
    h = std::min<int64_t>(h, 1000);
    w = std::min<int64_t>(w, 800);
    POINT size{static_cast<LONG>(w), static_cast<LONG>(h)};
    LPtoDP(dc, &size, 1);
    ReleaseDC(frame, dc);
    h = size.y;
    if (!childView) w = size.x;

    w += charWidth;
    if (!singleMargin) w += charWidth;
    w += 2 * GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXDLGFRAME);
    h += GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYHSCROLL) + GetSystemMetrics(SM_CYFRAME) +
         GetSystemMetrics(SM_CYDLGFRAME);

    const int64_t clientWidth = client.right - client.left;
    const int64_t clientHeight = client.bottom - client.top;
    // The window stays inside the client area from its cascade place on;
    // a page cut by it scrolls.
    if (x + w > clientWidth) w = std::max<int64_t>(clientWidth - x - 16, 300);
    if (y + h > clientHeight) {
        h = std::max<int64_t>(clientHeight - y - 16, 100);
        w += GetSystemMetrics(SM_CXVSCROLL);
    }
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
}

void WriteHtml(WideView text) { WriteFragmentUnits(text.data(), text.capacity()); }

void WriteHtml(const char* text)
{
    if (!g_current || !text) return;
    // A literal of tags written before is found without measuring it.
    if (WriteKeptFragment(text, SIZE_MAX)) return;
    WriteFragmentUnits(text, std::strlen(text));
}

void WriteHtmlChoice(bool condition, WideView first, WideView second)
{
    WriteHtml(condition ? first : second);
}

void WriteUiStringHtml(uint32_t id)
{
    if (!g_current) return;
    WriteFragment(UiString(id));
}

void WriteReportInteger(int32_t value)
{
    if (!g_current) return;
    WritePageInteger(value);
}

void ResetReportTagStack()
{
    std::fill(std::begin(g_lineCounts), std::end(g_lineCounts), 0);
    std::fill(std::begin(g_columnMaxima), std::end(g_columnMaxima), 0);
    g_column = 0;
    g_highestColumn = 0;
    g_maximaSum = 0;
}

void EndReportLine()
{
    if (!g_current) return;
    // Only the columns a line reached can raise a maximum; the sum of the
    // maxima is kept as they grow.
    for (int32_t i = 0; i <= g_highestColumn; ++i) {
        if (g_lineCounts[i] > g_columnMaxima[i]) {
            g_maximaSum += int64_t(g_lineCounts[i]) - g_columnMaxima[i];
            g_columnMaxima[i] = g_lineCounts[i];
        }
        g_lineCounts[i] = 0;
    }
    g_highestColumn = 0;
    g_current->Width = static_cast<int32_t>(std::max<int64_t>(g_current->Width, std::min<int64_t>(g_maximaSum, kUnlimited)));
    g_column = 0;
    WritePageLineEnd();
    ++g_current->LineCount;
}

void AddTableRowCount(int32_t count)
{
    if (!g_current) return;
    g_lineCounts[g_column] += count;
}

void AddReportLineCount(int32_t count)
{
    if (!g_current) return;
    g_current->LineCount += count;
}

void BeginBorderedTable(int32_t width, WideView elementId, bool visible)
{
    if (!g_current) return;
    if (g_afterTable) WriteFragment(u"<p style='font-size:0.2em;'>&nbsp;</p>");
    WriteFragment(u"<table class='bordered'");
    std::u16string style;
    AppendAscii(style, " style='");
    if (width > 0) {
        AppendAscii(style, "width: ");
        style += Decimal(width / 13);
        AppendAscii(style, "em; ");
    }
    if (!visible) AppendAscii(style, "display:none; ");
    AppendAscii(style, "'");
    WriteFragment(style);
    if (elementId.length() > 0) {
        std::u16string id;
        AppendAscii(id, " id='");
        AppendAttributeText(id, elementId.view());
        AppendAscii(id, "'");
        WriteFragment(id);
    }
    WriteFragment(u">");
}

void BeginReportTable(int32_t width) { BeginBorderedTable(width, WideView(), true); }

void EndReportTable()
{
    if (!g_current) return;
    WriteFragment(u"</table>");
    WritePageLineEnd();
    g_afterTable = true;
}

void BeginHeading(int32_t level)
{
    if (!g_current) return;
    g_headingLevel = level;
    WriteFragment(level == 1 ? u"<h1>" : level == 3 ? u"<h3>" : u"<h2>");
}

void EndHeading()
{
    if (!g_current) return;
    WriteFragment(g_headingLevel == 1 ? u"</h1>" : g_headingLevel == 3 ? u"</h3>" : u"</h2>");
    g_afterTable = false;
}

void WriteCollapsibleHeading(uint32_t titleStringId, WideView blockId, bool expanded)
{
    if (!g_current) return;
    const std::u16string title = UiString(titleStringId);
    std::u16string a = u"d" + Decimal(g_sectionCounter++);
    std::u16string b = u"d" + Decimal(g_sectionCounter++);
    std::u16string block;
    AppendAttributeText(block, blockId.view());
    // The link's label is at most 32 characters, as its template allows.
    const auto link = [&](std::string_view script, uint32_t labelId) {
        std::u16string label = UiString(labelId).substr(0, 32);
        std::u16string text;
        AppendAscii(text, " <a href=\"javascript:");
        AppendAscii(text, script);
        AppendAscii(text, "('");
        text += a + u"','" + b + u"','" + block;
        AppendAscii(text, "');\" class='showhide'>[");
        text += label;
        AppendAscii(text, "]</a>");
        WriteFragment(text.substr(0, 512));
    };
    WriteFragment(u"<h2");
    WriteFragment(u" id='");
    WriteFragment(a);
    WriteFragment(expanded ? u"' style='display:none'>" : u"' style='display:block'>");
    WriteFragment(title);
    link("showdiv", IDS_REPORT_SHOW_SECTION);
    WriteFragment(u"</h2>");
    WriteFragment(u"<h2");
    WriteFragment(u" id='");
    WriteFragment(b);
    WriteFragment(expanded ? u"' style='display:block'>" : u"' style='display:none'>");
    WriteFragment(title);
    link("hidediv", IDS_REPORT_HIDE_SECTION);
    WriteFragment(u"</h2>");
    g_afterTable = false;
}

void BeginLeftPanel()
{
    if (!g_current) return;
    WritePageLineEnd();
    if (g_panelOpen) WriteFragment(u"</div><div style='clear:both'></div>");
    WriteFragment(u"<div class='leftpanel'>");
    g_panelOpen = true;
    WritePageLineEnd();
}

void BeginRightPanel()
{
    if (!g_current) return;
    WritePageLineEnd();
    if (g_panelOpen) WriteFragment(u"</div>");
    WriteFragment(u"<div class='rightpanel'>");
    WritePageLineEnd();
}

const char* ReportIconSize(int32_t pixelHeight)
{
    if (pixelHeight < 20) return "16";
    if (pixelHeight < 24) return "20";
    if (pixelHeight < 32) return "24";
    if (pixelHeight < 40) return "32";
    if (pixelHeight < 48) return "40";
    if (pixelHeight < 64) return "48";
    return "64";
}

void BeginReportFooter(int32_t width)
{
    if (!g_current) return;
    if (g_panelOpen) {
        WriteFragment(u"</div>");
        g_panelOpen = false;
    }
    WriteFragment(u"<div style='clear:both'></div>");
    WritePageLineEnd();
    MarkPageFooterStart();
    const int32_t em = width / 13;
    EndReportLine();
    WriteFragment(u"<!--FOOTER-->");
    EndReportLine();
    WriteFragment(u"<span style='font-size: 40%'>&nbsp;</span>");
    const bool rightToLeft = ReportIsRightToLeft();
    std::u16string table;
    AppendAscii(table, "<table cellpadding=0 cellspacing=0  style='width: ");
    table += Decimal(em);
    AppendAscii(table, "em'><tr><td class='footer' ");
    AppendAscii(table, rightToLeft ? " align='right'" : " align='left'");
    AppendAscii(table, ">");
    WriteStructure(table);
    WriteFragment(u"<div class='noprint'>");
    LOGFONTW font{};
    GetResultsFont(font);
    TEXTMETRICW metrics{};
    MeasureOnWindow(nullptr, font, metrics);
    const char* size = ReportIconSize(metrics.tmHeight);
    WriteFragment(rightToLeft ? u"<p align='right'>" : u"<p align='left'>");
    WriteIconLink("HELP", "help", size, IDS_REPORT_HELP_LINK);
    WriteFragment(u"&nbsp;");
    WriteIconLink("PRINT", "print", size, IDS_REPORT_PRINT_LINK);
    // A page that keeps an analysis offers to add it to the saved analyses.
    if (g_current->Analysis) {
        WriteFragment(u"&nbsp;");
        WriteIconLink("ADDTONAMED", "keep", size, IDS_REPORT_KEEP_LINK);
    }
    WriteFragment(u"</p>");
    WriteFragment(u"</div>");
    WriteStructure(u"</td>");
    WriteStructure(u"<td class='footer' align='right'>");
    WriteFragment(u"<div class='noprint'>");
}

void EndReportFooter(int32_t)
{
    if (!g_current) return;
    WriteFragment(u"</div>");
    WriteStructure(u"</td></tr>");
    WriteFragment(u"</table>");
    WritePageLineEnd();
    WriteFragment(u"<!--/FOOTER-->");
    MarkPageFooterEnd();
}
