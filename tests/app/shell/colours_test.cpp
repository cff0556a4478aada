// The kept colours and brushes of a started program: the standard colours,
// the display profile that follows the system's high-contrast mode, the
// text colours kept visible on the window's background, and the one
// button-face brush that colour changes make again.
#include <gtest/gtest.h>

#include "app/graphs/colour_schemes.h"
#include "app/base/dialog_keyboard.h"
#include "app/base/module_exit.h"
#include "app/shell/application_record.h"
#include "app/shell/colours.h"
#include "app/worksheet/grid_paint.h"
#include "platform/gdi.h"
#include "shell_fixture.h"

namespace {

TEST(StandardColours, NumbersOutsideTheTableAreBlack)
{
    const struct {
        int32_t index;
        COLORREF colour;
    } cases[] = {{-1, RGB(0, 0, 0)},       {0, RGB(0, 0, 0)},      {1, RGB(0, 0, 128)},
                 {7, RGB(192, 192, 192)}, {12, RGB(255, 0, 0)},   {14, RGB(255, 255, 0)},
                 {15, RGB(255, 255, 255)}, {16, RGB(0, 0, 0)},    {-32768, RGB(0, 0, 0)}};
    for (const auto& c : cases) EXPECT_EQ(GetStandardColor(c.index), c.colour) << c.index;
}

// The exit step gives back the brushes the module made.
TEST(ColourModule, TheExitStepDeletesTheBrushesItMade)
{
    InitColourModule();
    RefreshSystemColours(false, false);
    const HBRUSH face = FaceSolidBrush;
    const HBRUSH richText = RichTextClassBrush;
    ASSERT_EQ(GetObjectType(face), static_cast<DWORD>(OBJ_BRUSH));
    ASSERT_EQ(GetObjectType(richText), static_cast<DWORD>(OBJ_BRUSH));
    EXPECT_EQ(RichTextBackColour, RGB(255, 249, 202));
    RunModuleExits();
    EXPECT_EQ(FaceSolidBrush, nullptr);
    EXPECT_EQ(GetObjectType(face), 0u);
    EXPECT_EQ(GetObjectType(richText), 0u);
}

class SystemColours : public qvtest::StartedProgram {
protected:
    void TearDown() override
    {
        QvHostSetHighContrast(FALSE);
        QvHostRunPending();
        StartedProgram::TearDown();
    }
    static void SetProfile(DisplayColourScheme& scheme, const int16_t (&cells)[5], const COLORREF (&report)[5])
    {
        scheme.NumberColour = cells[0];
        scheme.TextColour = cells[1];
        scheme.ExcludedColour = cells[2];
        scheme.FormulaColour = cells[3];
        scheme.DateColour = cells[4];
        for (int i = 0; i < 5; ++i) scheme.ReportColours[i] = report[i];
    }
};

TEST_F(SystemColours, HighContrastSwitchesTheProfileAtTheColourChange)
{
    SetProfile(DisplayColourSchemes[0], {1, 2, 3, 4, 5}, {RGB(1, 1, 1), RGB(2, 2, 2), RGB(3, 3, 3), RGB(4, 4, 4), RGB(5, 5, 5)});
    SetProfile(DisplayColourSchemes[1], {14, 11, 10, 13, 12},
               {RGB(11, 11, 11), RGB(12, 12, 12), RGB(13, 13, 13), RGB(14, 14, 14), RGB(15, 15, 15)});
    SendMessageW(MainWindow, WM_SYSCOLORCHANGE, 0, 0);
    EXPECT_EQ(DisplayProfileIndex, 0);
    EXPECT_EQ(CellColours[0], GetStandardColor(1));
    EXPECT_EQ(ReportColours[4], RGB(5, 5, 5));

    QvHostSetHighContrast(TRUE);
    QvHostRunPending();
    COLORREF window = 0;
    EXPECT_TRUE(IsHighContrast(window));
    EXPECT_EQ(window, GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(DisplayProfileIndex, 1);
    const COLORREF cells[5] = {GetStandardColor(14), GetStandardColor(11), GetStandardColor(10), GetStandardColor(13),
                               GetStandardColor(12)};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(CellColours[i], cells[i]) << "cell colour " << i + 1;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ReportColours[i], RGB(11 + i, 11 + i, 11 + i)) << "report colour " << i + 1;
    // The data window's grid paints with them at once.
    EXPECT_EQ(GetGridColours().number, GetStandardColor(14));
    EXPECT_EQ(GetGridColours().date, GetStandardColor(12));

    QvHostSetHighContrast(FALSE);
    QvHostRunPending();
    EXPECT_EQ(DisplayProfileIndex, 0);
    EXPECT_EQ(CellColours[0], GetStandardColor(1));
}

// Graphs read their palette and default table by the same profile: the
// high-contrast palette while the system's high contrast is on.
TEST_F(SystemColours, GraphsTakeThePaletteOfTheProfileInUse)
{
    const COLORREF saved[2] = {GraphPalettes[0][5], GraphPalettes[1][5]};
    GraphPalettes[0][5] = RGB(1, 2, 3);
    GraphPalettes[1][5] = RGB(4, 5, 6);
    SendMessageW(MainWindow, WM_SYSCOLORCHANGE, 0, 0);
    EXPECT_EQ(ContrastMode, 0);
    EXPECT_EQ(GetPaletteColour(5), RGB(1, 2, 3));
    QvHostSetHighContrast(TRUE);
    QvHostRunPending();
    EXPECT_EQ(ContrastMode, 1);
    EXPECT_EQ(GetPaletteColour(5), RGB(4, 5, 6));
    QvHostSetHighContrast(FALSE);
    QvHostRunPending();
    EXPECT_EQ(ContrastMode, 0);
    GraphPalettes[0][5] = saved[0];
    GraphPalettes[1][5] = saved[1];
}

// Each colour in turn is white on a white window: the three text colours
// of either set are drawn in the window-text colour, the others kept.
TEST_F(SystemColours, TextColoursThatMatchTheWindowAreDrawnInWindowText)
{
    ASSERT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    ASSERT_NE(text, RGB(255, 255, 255));
    for (int white = 0; white < 5; ++white) {
        SCOPED_TRACE(white + 1);
        int16_t cells[5] = {1, 2, 3, 4, 5};
        COLORREF report[5] = {RGB(1, 1, 1), RGB(2, 2, 2), RGB(3, 3, 3), RGB(4, 4, 4), RGB(5, 5, 5)};
        cells[white] = 15;
        report[white] = RGB(255, 255, 255);
        SetProfile(DisplayColourSchemes[0], cells, report);
        LoadProfileCellColours();
        LoadProfileReportColours();
        const COLORREF expected = white < 3 ? text : RGB(255, 255, 255);
        EXPECT_EQ(CellColours[white], expected);
        EXPECT_EQ(ReportColours[white], expected);
    }
}

// Ten changes of the face colour: the brush follows each, and the count
// of live objects stays where one brush leaves it.
TEST_F(SystemColours, TenColourChangesLeaveOneFaceBrush)
{
    const COLORREF before = GetSysColor(COLOR_BTNFACE);
    SendMessageW(MainWindow, WM_SYSCOLORCHANGE, 0, 0);
    const DWORD live = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    HBRUSH previous = FaceSolidBrush;
    const int face = COLOR_BTNFACE;
    for (int i = 1; i <= 10; ++i) {
        const COLORREF colour = RGB(200 + i, 190, 180);
        SetSysColors(1, &face, &colour);
        QvHostRunPending();
        EXPECT_EQ(FaceColour, colour);
        EXPECT_EQ(GetObjectType(previous), 0u) << "the brush of change " << i - 1 << " is deleted";
        previous = FaceSolidBrush;
        LOGBRUSH described{};
        ASSERT_EQ(GetObjectW(FaceSolidBrush, sizeof described, &described), static_cast<int>(sizeof described));
        EXPECT_EQ(described.lbColor, colour);
    }
    EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), live);
    // The dialogs paint with the same brush and colour.
    const DialogShellServices& dialogs = GetDialogShellServices();
    ASSERT_NE(dialogs.FaceSolidBrush, nullptr);
    EXPECT_EQ(dialogs.FaceSolidBrush(), FaceSolidBrush);
    EXPECT_EQ(dialogs.FaceColour(), FaceColour);
    ASSERT_NE(dialogs.DialogBrush, nullptr);
    EXPECT_EQ(dialogs.DialogBrush(), GetSysColorBrush(COLOR_BTNFACE));
    SetSysColors(1, &face, &before);
    QvHostRunPending();
}

} // namespace
