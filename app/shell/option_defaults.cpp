#include "app/shell/option_defaults.h"

#include "app/base/date_time.h"
#include "app/base/environment.h"
#include "app/base/fonts.h"
#include "app/base/module_exit.h"
#include "app/base/number_format.h"
#include "app/base/shell_folders.h"
#include "app/base/small_utilities.h"
#include "app/document/recovery_file.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/gdiplus_output.h"
#include "app/framework/option_dialogs.h"
#include "app/shell/application_record.h"
#include "app/shell/options_area.h"
#include "app/shell/colours.h"
#include "platform/gdi.h"
#include "platform/shell.h"
#include "platform/user.h"

#include <algorithm>

OptionsArea Options = {};

namespace {

constexpr int32_t kBaseDpi = 96;
constexpr uint32_t kNavigatorBaseWidth = 224;

void SetFont(StoredFont& font, int32_t points, int32_t face)
{
    LOGFONTW logFont{};
    BuildLogFont(points, face, logFont);
    LogFontToStoredFont(logFont, font);
}

void SetFonts()
{
    SetFont(Options.DataWindowFont, 10, kFaceArial);
    SetFont(Options.SpareFont1, 10, kFaceConsolas);
    SetFont(Options.ReportFont, 10, kFaceArial);
    SetFont(Options.ScriptFont, 10, kFaceConsolas);
    SetFont(Options.RichTextFont, 10, kFaceArial);
    SetFont(Options.GraphFont, 9, kFaceArial);
    SetFont(Options.SpareFont2, 10, kFaceConsolas);
}

// Everything of a scheme but its palette, which the options file or the
// graph colours fill.
void SetSchemeTails()
{
    struct Tail
    {
        int16_t text, date;
        COLORREF report[kReportColours];
    };
    const Tail tails[2] = {
        {9,
         9,
         {GetStandardColor(0), GetStandardColor(1), GetStandardColor(12),
          GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DSHADOW)}},
        {14,
         14,
         {GetStandardColor(0), GetStandardColor(14), GetStandardColor(12), GetStandardColor(0),
          GetStandardColor(15)}},
    };
    for (int s = 0; s < 2; ++s) {
        DisplayColourScheme& scheme = DisplayColourSchemes[s];
        scheme.SingleRowToolbars[0] = scheme.SingleRowToolbars[1] = 0;
        scheme.GridColour = -1;
        scheme.NumberColour = 0;
        scheme.TextColour = tails[s].text;
        scheme.ExcludedColour = 12;
        scheme.FormulaColour = 2;
        scheme.DateColour = tails[s].date;
        for (uint32_t c = 0; c < kReportColours; ++c)
            scheme.ReportColours[c] = tails[s].report[c];
    }
}

// Every option with a default; the few without one keep what they hold.
void SetOptions()
{
    const OptionsArea before = Options;
    Options = OptionsArea{};
    Options.Spare1 = before.Spare1;
    Options.FillFlags[0] = before.FillFlags[0];
    Options.FillFlags[1] = before.FillFlags[1];
    Options.CiSampleSizeValue = before.CiSampleSizeValue;
    Options.CalculatorValue = before.CalculatorValue;
    Options.GraphClipboardFlag = before.GraphClipboardFlag;
    // Save to Word's choice to add to the existing document takes its
    // default once, when the program starts (the area's own initialiser),
    // and then holds for the run: the options file never carries it and
    // a return to the defaults leaves it.
    Options.WordDocumentChoices[0] = before.WordDocumentChoices[0];
    // The options that modules below the frame keep.
    EnterMovesDown = true;
    RecentFilesShown = 9;
    DataWindowWasOpen = false;
    DefaultColumnAlignment = 0;
    DefaultColumnWidth = 10;
    DefaultGlobalPrecision = -1;
    AutoRecoveryOn = false;
    AutoRecoveryMinutes = 10;
    SetOptionDialogDefaults();
}

// The program follows the system's number and date symbols until the user
// chooses others.
void SetRegionalSettings()
{
    UseSystemNumberSymbols = 1;
    CustomDecimalSymbol = 0;
    CustomListSeparator = 0;
    CustomThousandsSeparator = 0;
    UserDateOrder = 0;
}

void CopyDocumentsFolder(WCHAR (&field)[kPathField], WideView documents)
{
    CopyString(WideSpan(field), documents);
}

} // namespace

void InitOptionDefaultsModule()
{
    RegisterModuleExit(FreeApplicationRecord);
    InitOptionDefaults();
}

void InitOptionDefaults()
{
    const int32_t dpi = GetScreenDeviceCaps(LOGPIXELSX);
    ScreenScalePercent = dpi > 0 ? MulDiv(100, dpi, kBaseDpi) : 100;
    SetRecoveryFileName();
    FullScreenMode = 0;
    // A missing documents folder leaves the folders empty.
    WCHAR documents[kPathField] = {};
    if (!GetSpecialFolderPath(CSIDL_PERSONAL, WideSpan(documents))) documents[0] = 0;
    CopyDocumentsFolder(AppRecord.DocumentFolder, WideView(documents));
    CopyDocumentsFolder(AppRecord.CurrentGraphFolder, WideView(documents));
    CopyDocumentsFolder(AppRecord.CurrentResultsFolder, WideView(documents));
    CopyDocumentsFolder(AppRecord.SpareFolder, WideView(documents));
    AppRecord.BackgroundPicture[0] = 0;
    AppRecord.WordExportFile[0] = 0;
    AppRecord.Maximized = false;
    SetOptions();
    SetFonts();
    SetSchemeTails();
    Options.NavigatorWidth = static_cast<uint32_t>(
        MulDiv(static_cast<int>(kNavigatorBaseWidth), ScreenScalePercent, 100));
    SetRegionalSettings();
    PassGraphOptions();
}

void PassGraphOptions()
{
    LOGFONTW font{};
    StoredFontToLogFont(Options.GraphFont, font);
    SetDefaultGraphFont(font);
    SetImageResolution(static_cast<int32_t>(std::min<uint32_t>(Options.ExportResolution, INT32_MAX)));
}

void FreeApplicationRecord()
{
    AppRecord = {};
}

void SetRecoveryFileName()
{
    if (!MakeRecoveryFileName(WideSpan(AppRecord.RecoveryPath))) AppRecord.RecoveryPath[0] = 0;
}
