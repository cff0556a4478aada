/*
 * Two menus are emptied and refilled in place on request, so neither keeps state of its own
 * between calls. The File menu is cut back to a fixed position and grows again from the slots of
 * AppRecord.RecentFiles, each path being shortened first and its "&" marks doubled after. The
 * popup menu is cleared whole and filled from the rows of kPopups that match the asking window's
 * kind, then tracked at once.
 */
#include "app/shell/shared_menus.h"

#include "app/base/bounded_strings.h"
#include "app/base/path_names.h"
#include "app/base/ui_strings.h"
#include "app/base/window_kinds.h"
#include "app/shell/application_record.h"
#include "app/shell/frame_window.h"
#include "app/shell/menus.h"
#include "lang/base_ids.h"
#include "lang/worksheet_ids.h"
#include "lang/shell_ids.h"
#include "platform/menu.h"
#include "platform/user.h"

namespace {

// The recent files numbered below this carry their digit as access key.
constexpr uint32_t kFilesWithAccessKey = 9;

// One item of the shared popup menu: a text and a command, or a separator
// (text 0).
struct PopupItem
{
    uint32_t text;
    uint32_t command;
};

struct PopupContents
{
    int32_t kind;
    PopupItem items[5];
    int count;
};

constexpr PopupItem kSeparator = {0, 0};
// The calculator's Save to Word item is this text followed by an ellipsis.
constexpr uint32_t kSaveToWordWithEllipsis = 0xFFFFFFFFu;

// The count of a row must match its items by hand: the unused places of items are zero, and a zero
// text is drawn as a separator, while a count too small drops the last commands.
const PopupContents kPopups[] = {
    {kDataWindowKind,
     {{IDS_POPUP_SAVE, ID_FILE_SAVE}, {IDS_POPUP_SAVE_AS, ID_FILE_SAVE_AS}, kSeparator,
      {IDS_MENU_PRINT_DATA, ID_FILE_PRINT}},
     4},
    {kGraphWindowKind,
     {{IDS_MENU_EXPORT_GRAPH, ID_FILE_EXPORT}, kSeparator, {IDS_MENU_PRINT_GRAPH, ID_FILE_PRINT}, kSeparator,
      {IDS_POPUP_RUN_AS_NEW, ID_TOOLS_RUN_AS_NEW_ANALYSIS}},
     5},
    {kResultsWindowKind,
     {{IDS_MENU_EXPORT_RESULTS, ID_FILE_EXPORT}, kSeparator, {IDS_MENU_PRINT_RESULTS, ID_FILE_PRINT}, kSeparator,
      {IDS_POPUP_RUN_AS_NEW, ID_TOOLS_RUN_AS_NEW_ANALYSIS}},
     5},
    {kRichTextWindowKind,
     {{IDS_MENU_EXPORT_NOTES, ID_FILE_EXPORT}, kSeparator, {IDS_MENU_PRINT_NOTES, ID_FILE_PRINT}},
     3},
    {kCalculatorWindowKind,
     {{IDS_POPUP_EXPORT_CALCULATION, ID_FILE_EXPORT}, {kSaveToWordWithEllipsis, ID_FILE_SAVE_TO_WORD}, kSeparator,
      {IDS_POPUP_PRINT_CALCULATION, ID_FILE_PRINT}},
     4},
};

// The shown text of a path: every "&" doubled, so that the menu shows the
// character instead of taking the next one as the access key.
void AppendShownPath(WideSpan text, WideView path)
{
    const uint32_t n = path.length();
    uint32_t out = text.length();
    // One unit stays free for the terminator, and a doubled mark needs two: "R&D.dat" becomes
    // "R&&D.dat", and a path that does not fit is cut.
    for (uint32_t i = 0; i < n && out + 1 < text.capacity(); ++i) {
        const WCHAR c = path.at(i);
        if (c == u'&') {
            if (out + 2 >= text.capacity()) break; // never half of a doubled mark
            text.put(out++, c);
        }
        text.put(out++, c);
    }
    text.terminate(out);
}

void AppendNumber(WideSpan text, uint32_t number)
{
    WCHAR digits[12] = {};
    int n = 0;
    // The digits come out lowest first and are turned round below: 12 gives '2', '1', then "12".
    // The body runs before the test, so that 0 still gives one digit.
    do {
        digits[n++] = static_cast<WCHAR>(u'0' + number % 10);
        number /= 10;
    } while (number > 0 && n < 11);
    WCHAR ordered[12] = {};
    for (int i = 0; i < n; ++i) ordered[i] = digits[n - 1 - i];
    AppendString(text, WideView(ordered));
}

} // namespace

void BuildRecentFilesMenu()
{
    HMENU file = FileMenu;
    if (!file) return;
    while (GetMenuItemCount(file) > kRecentFilesPosition) {
        // Deleting moves the later items up, so the same position is deleted each time; a refused
        // delete would otherwise repeat for ever.
        if (!DeleteMenu(file, kRecentFilesPosition, MF_BYPOSITION)) break;
    }
    const int32_t shown = RecentFilesShown < 0 ? 0 : RecentFilesShown;
    int32_t added = 0;
    for (uint32_t slot = 0; slot < kRecentFileSlots && added < shown; ++slot) {
        WideView path(AppRecord.RecentFiles[slot]);
        // An empty slot is skipped but keeps its number: with the second slot empty the list reads
        // 1, 3. Text and command both come from the slot, so they stay in step.
        if (path.length() == 0) continue;
        WCHAR shortPath[kPathCapacity + 1] = {};
        ShortenPathForDisplay(kRecentFileShownLength, path, false, WideSpan(shortPath));
        // Room for a path made up wholly of "&", doubled, and for the access mark, number, blank
        // and terminator before and after it.
        WCHAR text[kPathCapacity * 2 + 16] = {};
        WideSpan item(text);
        // From the tenth slot on there is no mark, since "&10" would claim the key 1 a second
        // time.
        if (slot < kFilesWithAccessKey) AppendString(item, u"&");
        AppendNumber(item, slot + 1);
        AppendString(item, u" ");
        AppendShownPath(item, WideView(shortPath));
        AppendMenuW(file, MF_STRING, ID_FILE_RECENT_FIRST + slot, text);
        ++added;
    }
    if (added > 0) AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
    WCHAR exitText[kNameCapacity] = {};
    LoadUiString(IDS_MENU_EXIT, WideSpan(exitText));
    // Exit lies behind the cut position and was deleted above, so it has to be put back on every
    // rebuild, even with no file listed.
    AppendMenuW(file, MF_STRING, ID_FILE_EXIT, exitText);
}

BOOL TrackSharedPopupMenu(HWND window, int32_t kind, LPARAM position, bool greyRunAsNew)
{
    HMENU menu = SharedPopupMenu();
    if (!menu) return FALSE;
    while (GetMenuItemCount(menu) > 0) {
        if (!DeleteMenu(menu, 0, MF_BYPOSITION)) break;
    }
    for (const PopupContents& popup : kPopups) {
        if (popup.kind != kind) continue;
        for (int i = 0; i < popup.count; ++i) {
            const PopupItem& item = popup.items[i];
            if (item.text == 0) {
                AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
                continue;
            }
            WCHAR text[kNameCapacity] = {};
            if (item.text == kSaveToWordWithEllipsis) {
                LoadUiString(IDS_SAVE_TO_WORD_WORDS, WideSpan(text));
                AppendString(WideSpan(text), u"...");
            } else {
                LoadUiString(item.text, WideSpan(text));
            }
            // The graph window has the same command, but its item stays enabled whatever the flag
            // says.
            const bool grey = greyRunAsNew && kind == kResultsWindowKind && item.command == ID_TOOLS_RUN_AS_NEW_ANALYSIS;
            AppendMenuW(menu, MF_STRING | (grey ? MF_GRAYED : MF_ENABLED), item.command, text);
        }
    }
    // The halves are signed: a screen left of the main one gives negative positions, and 0xFFF6
    // must become -10, not 65526.
    const int x = static_cast<int16_t>(LOWORD(position));
    const int y = static_cast<int16_t>(HIWORD(position));
    HWND owner = kind == kCalculatorWindowKind ? window : MainWindow;
    return TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_LEFTBUTTON, x, y, 0, owner, nullptr);
}
