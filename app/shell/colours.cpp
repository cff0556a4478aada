/*
 * Turns the system's colours and the current display scheme into the brushes and colour tables
 * used for painting. RefreshSystemColours picks the profile from the high-contrast setting, then
 * reloads the tables from that profile's scheme and remakes the solid face brush. InitColourModule
 * has to run before the first refresh, because it clears FaceSolidBrush without deleting it.
 */
#include "app/shell/colours.h"

#include "app/base/module_exit.h"
#include "app/graphs/colour_schemes.h"
#include "app/shell/application_record.h"
#include "app/shell/pending.h"
#include "app/shell/toolbars.h"
#include "app/worksheet/grid_paint.h"
#include "platform/gdi.h"
#include "platform/user.h"

namespace {

constexpr COLORREF kStandardColours[kStandardColourCount] = {
    RGB(0, 0, 0),       RGB(0, 0, 128),   RGB(0, 128, 0),   RGB(0, 128, 128),
    RGB(128, 0, 0),     RGB(128, 0, 128), RGB(128, 128, 0), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(0, 0, 255),   RGB(0, 255, 0),   RGB(0, 255, 255),
    RGB(255, 0, 0),     RGB(255, 0, 255), RGB(255, 255, 0), RGB(255, 255, 255),
};

constexpr COLORREF kRichTextClassColour = RGB(252, 210, 9);
constexpr COLORREF kRichTextBackColour = RGB(255, 249, 202);

// Only the first three colours of either set are text drawn on the
// window's background; the rest are backgrounds and rules of their own.
constexpr int32_t kTextColourCount = 3;

// Replaces a text colour that equals the window background, such as white on white, by the
// system's text colour. Only an exact match counts.
void KeepTextVisible(COLORREF* colours)
{
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    for (int32_t i = 0; i < kTextColourCount; ++i) {
        if (colours[i] == window) colours[i] = text;
    }
}

void DeleteFaceSolidBrush()
{
    if (FaceSolidBrush) DeleteObject(FaceSolidBrush);
    FaceSolidBrush = nullptr;
}

// Deletes just the two brushes created here; the others come from GetSysColorBrush, belong to the
// system and must not be deleted.
void ExitColourModule()
{
    DeleteFaceSolidBrush();
    if (RichTextClassBrush) DeleteObject(RichTextClassBrush);
    RichTextClassBrush = nullptr;
}

} // namespace

HBRUSH FaceBrush = nullptr;
HBRUSH InfoBrush = nullptr;
HBRUSH WindowBrush = nullptr;
HBRUSH DialogBrush = nullptr;
COLORREF FaceColour = 0;
HBRUSH FaceSolidBrush = nullptr;
HBRUSH RichTextClassBrush = nullptr;
COLORREF RichTextBackColour = 0;
COLORREF CellColours[kCellColourCount] = {};
COLORREF ReportColours[kReportColourCount] = {};

// An index outside the table, -1 included, gives black.
COLORREF GetStandardColor(int32_t index)
{
    return index >= 0 && index < kStandardColourCount ? kStandardColours[index] : RGB(0, 0, 0);
}

// Sets windowColour even when the query fails and the result is false.
bool IsHighContrast(COLORREF& windowColour)
{
    windowColour = GetSysColor(COLOR_WINDOW);
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof contrast;
    if (!SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0)) return false;
    return (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

void RefreshSystemColours(bool reloadProfileColours, bool rebuildToolbars)
{
    COLORREF window = 0;
    // Must come before the colours are loaded, since CurrentDisplayScheme chooses by this index.
    DisplayProfileIndex = IsHighContrast(window) ? 1 : 0;
    // Graphs pick their palette and default table by the same profile.
    ContrastMode = DisplayProfileIndex;
    FaceBrush = GetSysColorBrush(COLOR_BTNFACE);
    InfoBrush = GetSysColorBrush(COLOR_INFOBK);
    WindowBrush = GetSysColorBrush(COLOR_WINDOW);
    DialogBrush = GetSysColorBrush(COLOR_BTNFACE);
    if (reloadProfileColours) {
        LoadProfileCellColours();
        LoadProfileReportColours();
    }
    FaceColour = GetSysColor(COLOR_BTNFACE);
    // Each refresh makes a new brush, so the previous one is deleted first or it would leak.
    DeleteFaceSolidBrush();
    FaceSolidBrush = CreateSolidBrush(FaceColour);
    // Comes last, when the new colours and brushes are in place.
    if (rebuildToolbars) RebuildToolbars();
}

void LoadProfileCellColours()
{
    const DisplayColourScheme& scheme = CurrentDisplayScheme();
    // The order fixes the positions in CellColours: the first three, numbers, text and excluded
    // cells, are those KeepTextVisible corrects.
    const int16_t indices[kCellColourCount] = {scheme.NumberColour, scheme.TextColour, scheme.ExcludedColour,
                                               scheme.FormulaColour, scheme.DateColour};
    for (int32_t i = 0; i < kCellColourCount; ++i) CellColours[i] = GetStandardColor(indices[i]);
    // Runs before the grid receives the colours, so it gets the corrected ones. A negative grid
    // colour looks up as black, and the flag passed last marks that case.
    KeepTextVisible(CellColours);
    // The grid paints with these at once, so a change of display follows
    // without the window being opened again.
    SetGridColours({CellColours[0], CellColours[1], CellColours[2], CellColours[3], CellColours[4],
                    GetStandardColor(scheme.GridColour), scheme.GridColour < 0});
}

void LoadProfileReportColours()
{
    const DisplayColourScheme& scheme = CurrentDisplayScheme();
    for (int32_t i = 0; i < kReportColourCount; ++i) ReportColours[i] = scheme.ReportColours[i];
    KeepTextVisible(ReportColours);
}

void InitColourModule()
{
    RegisterModuleExit(ExitColourModule);
    FaceSolidBrush = nullptr;
    RichTextBackColour = kRichTextBackColour;
    // Created only when absent, so a repeated call keeps the existing brush.
    if (!RichTextClassBrush) RichTextClassBrush = CreateSolidBrush(kRichTextClassColour);
}
