#include "app/shell/resource_inventory.h"

#include "lang/base_ids.h"
#include "lang/worksheet_ids.h"
#include "lang/document_ids.h"
#include "lang/framework_ids.h"
#include "lang/shell_ids.h"

namespace {

using enum ResourceKind;
constexpr ResourceLibrary kInterface = ResourceLibrary::Interface;
constexpr ResourceLibrary kShared = ResourceLibrary::Shared;

constexpr ResourceInventoryEntry kInventory[] = {
    // The names of the languages in the lists of the Options dialog.
    {String, IDS_LANGUAGE_ENGLISH, kInterface},
    {String, IDS_LANGUAGE_CHINESE_SIMPLIFIED, kInterface},
    {String, IDS_LANGUAGE_CHINESE_TRADITIONAL, kInterface},
    {String, IDS_LANGUAGE_DUTCH, kInterface},
    {String, IDS_LANGUAGE_FRENCH, kInterface},
    {String, IDS_LANGUAGE_GERMAN, kInterface},
    {String, IDS_LANGUAGE_ITALIAN, kInterface},
    {String, IDS_LANGUAGE_JAPANESE, kInterface},
    {String, IDS_LANGUAGE_KOREAN, kInterface},
    {String, IDS_LANGUAGE_POLISH, kInterface},
    {String, IDS_LANGUAGE_PORTUGUESE_BRAZIL, kInterface},
    {String, IDS_LANGUAGE_RUSSIAN, kInterface},
    {String, IDS_LANGUAGE_SPANISH, kInterface},
    {String, IDS_LANGUAGE_ARABIC, kInterface},
    // The program's title and the status bar's idle text.
    {String, IDS_APP_TITLE, kInterface},
    {String, IDS_STATUS_IDLE, kInterface},
    // The dialogs built so far.
    {Dialog, IDD_INSERT_SYMBOL, kInterface},
    {Dialog, IDD_RECOVERY, kInterface},
    // The frame's menu bar and the popup menus the program opens.
    {Menu, IDM_FRAME_MENU, kInterface},
    {Menu, IDM_EDIT_POPUP, kInterface},
    {Menu, IDM_SHARED_POPUP, kInterface},
    {Menu, IDM_MDI_CLIENT_POPUP, kInterface},
    {Menu, IDM_NOTES_POPUP, kInterface},
    // The frame's keys, the grid's and the program's cursors, the windows'
    // icons.
    {Accelerators, IDA_FRAME, kShared},
    {Cursor, IDCUR_CROSS_CELLS, kShared},
    {Cursor, IDCUR_GRID_CELL, kShared},
    {Cursor, IDCUR_GRID_COLUMN_SIZE, kShared},
    {Cursor, IDCUR_GRID_COLUMN_SELECT, kShared},
    {Cursor, IDCUR_GRID_ROW_SELECT, kShared},
    {Cursor, IDCUR_CROSSHAIR_INSERT, kShared},
    {Cursor, IDCUR_ARROW_PLUS, kShared},
    {Icon, IDI_PROGRAM, kShared},
    {Icon, IDI_DATA_WINDOW, kShared},
    {Icon, IDI_DATA_FILE, kShared},
    {Icon, IDI_PRINT_CANCEL, kShared},
    {Menu, IDM_NAVIGATOR_FIXED_POPUP, kInterface},
    {Menu, IDM_NAVIGATOR_NOTES_POPUP, kInterface},
    {Menu, IDM_NAVIGATOR_ANALYSIS_POPUP, kInterface},
    {Icon, IDI_NAVIGATOR, kShared},
    {Icon, IDI_NAVIGATOR_FIRST_OTHER, kShared},
    {Icon, IDI_NAVIGATOR_FIRST_WHITE, kShared},
};

} // namespace

std::span<const ResourceInventoryEntry> ResourceInventory() { return kInventory; }
