/*
 * Describes the options file as data: a row ties a numbered record, or a run of numbers, to its
 * form, its byte length and, where it has one, the live variable behind it. Small constexpr
 * builders make the rows of two compile-time tables, one of current records and one of older
 * forms. FindOptionRecord leads from a tag to its row, whose form tells the caller how to treat
 * the bytes; no option value is converted here. Records can also be kept as raw bytes under their
 * tag and fetched again until ForgetHeldOptionRecords empties that store.
 */
#include "app/shell/options_catalogue.h"

#include "app/base/date_time.h"
#include "app/base/dialog_runner.h"
#include "app/base/environment.h"
#include "app/base/fonts.h"
#include "app/base/number_format.h"
#include "app/base/office_loader.h"
#include "app/document/notes.h"
#include "app/graphs/colour_schemes.h"
#include "app/graphs/format_dialog.h"
#include "app/framework/option_dialogs.h"
#include "app/shell/application_record.h"
#include "app/shell/old_style_table.h"
#include "app/shell/options_area.h"
#include "app/shell/page_setup.h"
#include "app/worksheet/data_window.h"

#include <map>
#include <new>
#include <type_traits>
#include <vector>

namespace {

// Derives the record form from the C++ type of a variable. Signedness is not recorded: int16_t and
// uint16_t both give Int16, int32_t and uint32_t both give Int32.
template <typename T>
constexpr OptionForm FormOf()
{
    // The named types must be tested before the sizes: bool has one byte and WCHAR two, so the
    // size tests would turn them into Byte and Int16.
    if constexpr (std::is_same_v<T, bool>)
        return OptionForm::Bool;
    else if constexpr (std::is_same_v<T, WCHAR>)
        return OptionForm::Char16;
    else if constexpr (std::is_same_v<T, double>)
        return OptionForm::Real;
    else if constexpr (sizeof(T) == 1)
        return OptionForm::Byte;
    else if constexpr (sizeof(T) == 2)
        return OptionForm::Int16;
    else {
        // Stops the build for a type with no plain form. A float has four bytes but is not
        // integral, and a struct or a whole array has the wrong size, so neither can slip in as
        // Int32.
        static_assert(sizeof(T) == 4 && std::is_integral_v<T>);
        return OptionForm::Int32;
    }
}

// The base of every other builder: one tag, any value allowed, no second field and no accessor
// functions. The field becomes a void pointer here, so form, length and count are all that still
// describe the variable. Prefer a typed builder, which works these out from the variable itself.
constexpr OptionRecord Row(uint16_t tag, OptionForm form, uint16_t length, uint16_t count,
                           void* field)
{
    // The tag is given twice because a row covers the range from its first to its last tag; a row
    // for a single record has both equal. Special is the builder that widens the range.
    return OptionRecord{tag, tag, form,    length, count, field, nullptr, 0, OptionRange::Any,
                        0,   0,   nullptr, nullptr};
}

// Count elements from `first` on; the form follows the element type, so a
// row cannot give a variable a width it does not have.
template <typename T>
constexpr OptionRecord Values(uint16_t tag, T* first, uint16_t count)
{
    // The length is in bytes, the count in elements. Three int32 values from CumulativeYAxisValues
    // give form Int32, count 3 and length 12. Both numbers are 16 bits wide, so a record's data
    // has to stay below 65536 bytes.
    return Row(tag, FormOf<T>(), static_cast<uint16_t>(sizeof(T) * count), count, first);
}
// A row for one variable. Since form and length come from its type, changing the declaration of a
// listed variable also changes what its record looks like in the file, with no edit in the table.
template <typename T>
constexpr OptionRecord Value(uint16_t tag, T& field)
{
    return Values(tag, &field, 1);
}
// A row for a whole array, chosen over the overload above because it is the more specialised one.
// A row of CiSampleSizeInputs, five doubles, becomes form Real, count 5 and length 40. Its
// elements must stay contiguous, since only the address of the first is kept.
template <typename T, size_t N>
constexpr OptionRecord Value(uint16_t tag, T (&field)[N])
{
    return Values(tag, &field[0], static_cast<uint16_t>(N));
}
// COLORREF is a plain 32-bit integer type, so FormOf could only answer Int32. Colours therefore
// name their form explicitly, which lets code that handles the row tell a colour from a number.
constexpr OptionRecord Colours(uint16_t tag, COLORREF* first, uint16_t count)
{
    return Row(tag, OptionForm::Colour, static_cast<uint16_t>(4 * count), count, first);
}
constexpr OptionRecord Colour(uint16_t tag, COLORREF& field)
{
    return Colours(tag, &field, 1);
}
// A 32-bit variable whose record holds only 16 bits. The separate form is needed because the
// length of 2 would otherwise suggest a two-byte variable, and writing through the pointer as such
// would leave the upper half of the variable unchanged.
template <typename T>
constexpr OptionRecord Short(uint16_t tag, T& field)
{
    static_assert(sizeof(T) == 4 && std::is_integral_v<T>);
    return Row(tag, OptionForm::ShortInt32, 2, 1, &field);
}
// A 32-bit value marked as depending on the screen's scale, used for the navigator's two sizes.
// The row only carries the mark; whoever moves the value between file and variable has to act on
// the form.
constexpr OptionRecord Scaled(uint16_t tag, uint32_t& field)
{
    return Row(tag, OptionForm::ScaledInt32, 4, 1, &field);
}
// Adds limits to a finished row. The row is taken by value and a changed copy returned, so
// builders can be nested inside the table: Ranged around Short(620, ...) keeps length 2 and form
// ShortInt32 and adds Clamp with -1 to 14. The limits are only recorded here, not applied.
constexpr OptionRecord Ranged(OptionRecord row, OptionRange range, int32_t min, int32_t max)
{
    row.Range = range;
    row.Min = min;
    row.Max = max;
    return row;
}
// A text in a fixed WCHAR array, whose capacity N is deduced from the declaration.
template <size_t N>
constexpr OptionRecord Text(uint16_t tag, WCHAR (&field)[N])
{
    // The length leaves out the terminating zero, while the count is the full capacity with it. An
    // array of 10 characters gives length 18 and count 10. The length is therefore the longest
    // text the field can hold, in bytes.
    return Row(tag, OptionForm::Text, static_cast<uint16_t>(2 * (N - 1)), static_cast<uint16_t>(N),
               field);
}
// A default folder together with the current folder that goes with it, as DefaultDataFolder with
// DocumentFolder. Both arrays must have the same capacity N or the call does not compile, so the
// single count in the row is right for either of them.
template <size_t N>
constexpr OptionRecord FixedFolder(uint16_t tag, WCHAR (&field)[N], WCHAR (&current)[N])
{
    // Starting from Text keeps length and count the same as for an ordinary text; only the form
    // and the second pointer differ.
    OptionRecord row = Text(tag, field);
    row.Form = OptionForm::FixedFolderText;
    row.Second = current;
    return row;
}
// The length is that of the font as stored in the file, a constant of its own and not
// sizeof(StoredFont), so it does not follow the layout of the structure in memory.
constexpr OptionRecord Font(uint16_t tag, StoredFont& font)
{
    return Row(tag, OptionForm::StoredFont, kStoredFontSize, 1, &font);
}
// Has the same stored length as Font, but the variable is a LOGFONTW. The form is the only thing
// that tells the two apart, and treating one as the other would write the wrong structure through
// the void pointer.
constexpr OptionRecord ScreenFont(uint16_t tag, LOGFONTW& font)
{
    return Row(tag, OptionForm::LogFont, kStoredFontSize, 1, &font);
}
// As with fonts, the length is a constant for the stored record and is not taken from
// sizeof(WINDOWPLACEMENT).
constexpr OptionRecord Placement(uint16_t tag, WINDOWPLACEMENT& placement)
{
    return Row(tag, OptionForm::Placement, kPlacementLength, 1, &placement);
}
// Length in bytes of a page setup in the file, stated apart from the size of PageSetup in memory.
// A change to that structure does not change this number.
constexpr uint16_t kPageSetupRecordLength = 25;
// The four page setups share one form and one length, so the row also carries in Value which of
// them it is.
constexpr OptionRecord Page(uint16_t tag, PageSetup& setup, uint8_t kind)
{
    OptionRecord row = Row(tag, OptionForm::PageSetup, kPageSetupRecordLength, 1, &setup);
    row.Value = kind;
    return row;
}
// For a setting that is reached through a pair of functions instead of an address, as the Office
// library version is. Field is null in such a row, so the form has to be checked before the
// pointer is used.
constexpr OptionRecord Accessor(uint16_t tag, uint32_t (*get)(), void (*set)(uint32_t))
{
    OptionRecord row = Row(tag, OptionForm::Int32Accessor, 4, 1, nullptr);
    row.GetValue = get;
    row.SetValue = set;
    return row;
}
// A record no module reads yet: kept as it was read.
constexpr OptionRecord Held(uint16_t tag, uint16_t length)
{
    // Count 0 and a null field mark that there is no variable to fill. The length is still given,
    // so the expected size of the record is known.
    return Row(tag, OptionForm::Held, length, 0, nullptr);
}
// A row whose form needs handling of its own and has no field here. It may cover a run of tags:
// 7000 to 7299 are all the colour schemes' row. A length of 0, as for the history lists, gives no
// fixed size.
constexpr OptionRecord Special(uint16_t tag, OptionForm form, uint16_t length = 0,
                               uint16_t lastTag = 0)
{
    OptionRecord row = Row(tag, form, length, 0, nullptr);
    // Leaving out the last tag, or passing 0, means a single tag. Without this the range would end
    // at 0, below its start, and FindOptionRecord could never match the row.
    row.LastTag = lastTag ? lastTag : tag;
    return row;
}

// Older forms.
template <size_t N>
constexpr OptionRecord OldText(uint16_t tag, WCHAR (&field)[N])
{
    // The length is the same for every older text, whatever the capacity of the field it goes to;
    // the count carries that capacity N. The two are independent here, unlike in Text, so a copy
    // has to be bounded by the count and not by the length.
    return Row(tag, OptionForm::OldText, kPathCapacity + 1, static_cast<uint16_t>(N), field);
}
template <size_t N>
constexpr OptionRecord OldFixedFolder(uint16_t tag, WCHAR (&field)[N], WCHAR (&current)[N])
{
    // Mirrors FixedFolder: the length and count of the older text are kept, and the current folder
    // is added as the second field.
    OptionRecord row = OldText(tag, field);
    row.Form = OptionForm::OldFixedFolderText;
    row.Second = current;
    return row;
}
// The target is the same StoredFont that the current record uses, but the record has the length of
// a font with an ANSI face name. It cannot be copied straight into the variable.
constexpr OptionRecord OldFont(uint16_t tag, StoredFont& font)
{
    return Row(tag, OptionForm::OldStoredFont, kAnsiStoredFontSize, 1, &font);
}
// The LOGFONTW counterpart of OldFont, with the same record length and another structure behind
// the pointer.
constexpr OptionRecord OldScreenFont(uint16_t tag, LOGFONTW& font)
{
    return Row(tag, OptionForm::OldLogFont, kAnsiStoredFontSize, 1, &font);
}
// An older style table that has no variable. Value names the current tag it belongs under: 642
// points to 644 and 643 to 645, both of them held records in the catalogue.
constexpr OptionRecord OldStyleBlock(uint16_t tag, uint16_t heldAs)
{
    OptionRecord row = Row(tag, OptionForm::OldBlock, kOldStyleTableSize, 0, nullptr);
    row.Value = heldAs;
    return row;
}
// One byte in the file for a two-byte WCHAR in memory, so the character has to be widened and not
// copied as raw bytes.
constexpr OptionRecord OldChar(uint16_t tag, WCHAR& field)
{
    return Row(tag, OptionForm::OldChar8, 1, 1, &field);
}
// Two bytes in the file for a 32-bit variable, as in Short, but with a form of its own that marks
// the row as an older record. The filter index under 1210 is an example; its current record 1211
// has all four bytes.
template <typename T>
constexpr OptionRecord OldShort(uint16_t tag, T& field)
{
    static_assert(sizeof(T) == 4 && std::is_integral_v<T>);
    return Row(tag, OptionForm::OldInt16, 2, 1, &field);
}
// The record has two bytes while a COLORREF has four, so what is stored is not the colour value
// itself and needs translating before it reaches the field.
constexpr OptionRecord OldColour(uint16_t tag, COLORREF& field)
{
    return Row(tag, OptionForm::OldStandardColour, 2, 1, &field);
}
// An older one-byte flag that concerns a second, 32-bit option. The flag's own variable is the
// field, the other option is the second pointer and the number meant for it is Value. The flag may
// be null when no variable for it remains, as for tag 2050; the element type must then be written
// out, since nullptr gives nothing to deduce it from.
template <typename T>
constexpr OptionRecord OldFlag(uint16_t tag, T* flag, uint32_t& target, int32_t value)
{
    // The length of 1 below is fixed, so a wider flag variable must not compile.
    static_assert(sizeof(T) == 1);
    OptionRecord row = Row(tag, OptionForm::OldFlagSets, 1, 1, flag);
    row.Second = &target;
    row.Value = value;
    return row;
}

// The data of the dialog position table is its pairs, x before y, one
// after the other: the rows read it as 2 x kDialogSlots int32 values.
static_assert(sizeof(DialogPosition) == 2 * sizeof(int32_t) &&
              offsetof(DialogPosition, y) == sizeof(int32_t));

// These three are constant references to variables with static storage, so the addresses of their
// members are constant expressions. That is what allows both tables to be constexpr: the
// variables' contents are not read when the rows are built, and the tables do not depend on the
// order in which modules are initialised.
constexpr OptionsArea& O = Options;
constexpr DisplayColourScheme& S0 = DisplayColourSchemes[0];
constexpr DisplayColourScheme& S1 = DisplayColourSchemes[1];

// The current records, in ascending order of tag. The order helps the reader only, as the lookup
// scans every row. A tag is the identity of a record in files already saved, so an existing one
// must keep its meaning, and a new one has to avoid the runs 4301 to 4310 and 7000 to 7299 as well
// as the tags of kOlder. Many arrays are split into one record per element, so their elements have
// tags of their own, not always in index order: 3214, 3215 and 3217 are one array.
constexpr OptionRecord kCatalogue[] = {
    Special(100, OptionForm::Version, 4),
    // Folders and files of the application record.
    Text(330, AppRecord.DocumentFolder),
    Text(331, AppRecord.CurrentResultsFolder),
    Text(332, AppRecord.CurrentGraphFolder),
    Text(333, AppRecord.SpareFolder),
    FixedFolder(334, AppRecord.DefaultDataFolder, AppRecord.DocumentFolder),
    FixedFolder(335, AppRecord.DefaultGraphFolder, AppRecord.CurrentGraphFolder),
    FixedFolder(336, AppRecord.DefaultResultsFolder, AppRecord.CurrentResultsFolder),
    // The scripts folder of the script window (empty: the documents
    // folder's Quorvel\Scripts, made when the window opens).
    Text(337, AppRecord.CurrentScriptFolder),
    Text(350, AppRecord.WordExportFile),
    Text(360, AppRecord.BackgroundPicture),
    // Fonts; the data window keeps its own at the screen's resolution.
    ScreenFont(450, DataWindowSettings.font),
    Font(452, O.GraphFont),
    Font(453, O.SpareFont1),
    Font(454, O.SpareFont2),
    Font(455, O.ScriptFont),
    Font(456, O.ReportFont),
    Value(504, O.GraphStyleWord),
    // New worksheet columns.
    Ranged(Short(610, DefaultColumnWidth), OptionRange::Clamp, kMinColumnWidth, kMaxColumnWidth),
    Ranged(Short(620, DefaultGlobalPrecision), OptionRange::Clamp, -1, 14),
    // The colour dialog's custom colours; the graph style blocks belong to
    // the graph framework.
    Colours(630, CustomColours, kCustomColourCount),
    Held(644, kElementStyleTableSize),
    Held(645, kElementStyleTableSize),
    // The Format graph dialog's preview switch.
    Value(650, FormatPreviewOn),
    // Automatic recovery.
    Value(660, AutoRecoveryOn),
    Ranged(Value(662, AutoRecoveryMinutes), OptionRange::Clamp, kMinRecoveryMinutes,
           kMaxRecoveryMinutes),
    // The graph palettes of the two display profiles, kept by the graph
    // formatting module.
    Colours(700, GraphPalettes[0], kGraphPaletteColours),
    Colours(702, GraphPalettes[1], kGraphPaletteColours),
    // Regional settings of the program.
    Value(800, UseSystemNumberSymbols),
    Value(810, CustomDecimalSymbol),
    Value(811, CustomListSeparator),
    Value(812, O.CustomDateSeparator),
    Value(813, O.CustomTimeSeparator),
    Value(814, CustomThousandsSeparator),
    Ranged(Value(815, UserDateOrder), OptionRange::ToMin, 0, 2),
    Held(900, 1),
    Held(902, 1),
    // The script window.
    Value(910, O.ScriptWindowFlag),
    Placement(911, O.ScriptWindowPlacement),
    Values(912, &O.ScriptWindowLayout[0], 1),
    Values(913, &O.ScriptWindowLayout[1], 1),
    Values(914, &O.ScriptWindowLayout[2], 1),
    Values(1002, &O.GraphWindowSizes[2], 1),
    Values(1003, &O.GraphWindowSizes[3], 1),
    // The data window.
    Value(1010, DataWindowSettings.x),
    Value(1011, DataWindowSettings.y),
    Value(1022, DataWindowSettings.width),
    Value(1023, DataWindowSettings.height),
    Value(1024, DataWindowSettings.maximized),
    Value(1030, S0.GridColour),
    Value(1032, S1.GridColour),
    Values(1050, &O.RegressionPlotFlags[0], 1),
    Values(1052, &O.RegressionPlotFlags[1], 1),
    Values(1054, &O.RegressionPlotFlags[2], 1),
    Values(1056, &O.RegressionPlotFlags[3], 1),
    Value(1057, O.RegressionPlotValue),
    Ranged(Value(1070, FullScreenMode), OptionRange::ToMin, 0, 1),
    Value(1080, O.SkipColumnNameList),
    Value(1085, O.NameCompletionOn),
    Held(1200, 1),
    Value(1205, O.GraphExportSizeRule),
    Value(1211, O.OpenFilterIndex),
    Values(1220, &O.FindFlags[0], 1),
    Values(1230, &O.FindFlags[1], 1),
    Values(1235, &O.FindFlags[2], 1),
    Value(1240, DataWindowSettings.gridLines),
    Value(1245, DataWindowSettings.showEntryBar),
    Value(1250, DataWindowSettings.enterMovesDown),
    Value(1270, O.ShowDataWindowOnOpen),
    Value(1280, O.ScientificSmallPValues),
    // The frame's bars and panels, per screen mode.
    Values(1300, &O.ShowStatusBar[0], 1),
    Values(1302, &O.ShowStatusBar[1], 1),
    Value(1310, O.FrameFlag),
    Ranged(Short(1315, RecentFilesShown), OptionRange::Clamp, 0, kMaxRecentFilesShown),
    Value(1320, AppRecord.Maximized),
    Placement(1350, AppRecord.WindowPlacement),
    Values(1400, &O.ShowNavigatorPanel[0], 1),
    Values(1402, &O.ShowNavigatorPanel[1], 1),
    Scaled(1411, O.NavigatorWidth),
    Scaled(1412, O.NavigatorValue),
    Value(1420, O.NavigatorFlag),
    Values(1500, &O.ShowStandardToolbar[0], 1),
    Values(1510, &O.ShowFormatToolbar[0], 1),
    Values(1512, &O.ShowStandardToolbar[1], 1),
    Values(1514, &O.ShowFormatToolbar[1], 1),
    Values(1520, &S0.SingleRowToolbars[0], 1),
    Values(1522, &S0.SingleRowToolbars[1], 1),
    Values(1534, &S1.SingleRowToolbars[0], 1),
    Values(1536, &S1.SingleRowToolbars[1], 1),
    // Report colours of the two display schemes.
    Colour(1820, S0.ReportColours[0]),
    Colour(1822, S0.ReportColours[1]),
    Colour(1824, S0.ReportColours[2]),
    Colour(1826, S0.ReportColours[3]),
    Colour(1828, S0.ReportColours[4]),
    Colour(1850, S1.ReportColours[0]),
    Colour(1852, S1.ReportColours[1]),
    Colour(1854, S1.ReportColours[2]),
    Colour(1856, S1.ReportColours[3]),
    Colour(1858, S1.ReportColours[4]),
    // Exported graph pictures.
    Value(1900, O.ExportSizeMode),
    Values(1901, &O.ExportGraphPixels[0], 1),
    Values(1902, &O.ExportGraphPixels[1], 1),
    Value(1910, O.ExportResolution),
    Held(1920, 1),
    Held(1940, 1),
    Value(2000, O.CellValueListOn),
    Held(2010, 1),
    // Cell colours of the two display schemes.
    Value(2020, S0.NumberColour),
    Value(2021, S0.TextColour),
    Value(2022, S0.ExcludedColour),
    Value(2030, S1.NumberColour),
    Value(2031, S1.TextColour),
    Value(2032, S1.ExcludedColour),
    Value(2033, S0.FormulaColour),
    Value(2034, S1.FormulaColour),
    Value(2036, S0.DateColour),
    Value(2037, S1.DateColour),
    Accessor(2060, GetOfficeLibraryVersion, SetOfficeLibraryVersion),
    // The file dialogs.
    Value(2202, O.WindowCaptureFilterIndex),
    Value(2211, O.OpenTypeFlag),
    // The file keeps the 32-bit index of the two save dialogs first.
    Value(2221, O.ReportSaveFilterIndex),
    Value(2226, O.RichTextSaveFilterIndex),
    // Page setups.
    Page(2300, NotesPageSetup, kPageSetupNotes),
    Page(2301, ResultsPageSetup, kPageSetupResults),
    Page(2302, ScriptsPageSetup, kPageSetupScripts),
    Page(2303, SpreadsheetPageSetup, kPageSetupSpreadsheet),
    // The paste dialog's options have no variable yet.
    Held(2400, 1),
    Held(2410, 1),
    Value(2420, O.VariableEditorFlag),
    Value(2450, O.StackNumbersFromNames),
    // Remembered settings of the procedures and tools.
    Value(2500, O.MountainPlotFlag),
    Value(2510, O.RankCorrelationFlag),
    Value(2520, O.RegressionSelection),
    Values(2521, &O.StepwiseThresholds[0], 1),
    Values(2522, &O.StepwiseThresholds[1], 1),
    Values(2523, &O.MultipleRegressionFlags[0], 1),
    Values(2524, &O.MultipleRegressionFlags[1], 1),
    Value(2550, O.PercentileSet),
    Value(2555, O.SummaryStatisticsValue),
    Values(2560, &O.SummaryStatisticsFlags[0], 1),
    Values(2564, &O.SummaryStatisticsFlags[1], 1),
    Value(2566, O.SummaryStatisticsFlag2),
    Value(2580, O.CalculatorHelpFlag),
    Value(2600, O.KappaFlag),
    Value(2601, O.KappaValue),
    Values(2620, &O.RiskSettings[0], 1),
    Value(2700, O.YoudenPlotStyle),
    Values(2701, &O.YoudenPlotValues[0], 1),
    Values(2702, &O.YoudenPlotValues[1], 1),
    Values(2703, &O.YoudenPlotFlags[0], 1),
    Values(2704, &O.YoudenPlotFlags[1], 1),
    Values(2705, &O.YoudenPlotFlags[2], 1),
    Held(2706, 1),
    Values(2750, &O.SerialMeasurementValues[0], 1),
    Values(2751, &O.SerialMeasurementValues[1], 1),
    Values(2752, &O.SerialMeasurementValues[2], 1),
    Value(2753, O.SerialMeasurementValue),
    Value(2754, O.SerialMeasurementFlag),
    Value(2780, O.MultiVariableTableFlag),
    Value(2782, O.MultiVariableTableValue),
    Values(2800, &O.MetaAnalysisFlags[0], 1),
    Values(2801, &O.MetaAnalysisFlags[1], 1),
    Values(2802, &O.MetaAnalysisFlags[2], 1),
    Value(2803, O.MetaAnalysisValue),
    Values(2804, &O.MetaAnalysisFlags2[0], 1),
    Values(2805, &O.MetaAnalysisFlags2[1], 1),
    Value(2810, O.FrequencyChartStyle),
    Values(2812, &O.FrequencyChartFlags[0], 1),
    Values(2813, &O.FrequencyChartFlags[1], 1),
    Values(2814, &O.FrequencyChartFlags[2], 1),
    Value(2900, O.HistogramFlag),
    Value(2904, O.HistogramFlag2),
    Values(2910, &O.CumulativeDistributionFlags[0], 1),
    Values(2920, &O.CumulativeDistributionFlags[1], 1),
    Values(2930, &O.CumulativeDistributionFlags[2], 1),
    Value(2932, O.CumulativeYAxisStep),
    Values(2934, &O.CumulativeYAxisValues[0], 3),
    Values(2940, &O.BoxPlotFlags[0], 1),
    Values(2945, &O.BoxPlotFlags[1], 1),
    Value(2950, O.MultipleComparisonFlag),
    Values(2980, &O.ProbitSettings[0], 1),
    Values(2982, &O.ProbitSettings[1], 1),
    Values(2984, &O.ProbitSettings[2], 1),
    Values(2990, &O.LogisticSettings[0], 1),
    Values(2992, &O.LogisticSettings[1], 1),
    Value(3000, O.BlandAltmanStyle),
    Values(3010, &O.BlandAltmanFlags[0], 1),
    Values(3016, &O.BlandAltmanFlags[1], 1),
    Values(3018, &O.BlandAltmanFlags[2], 1),
    Values(3024, &O.BlandAltmanFlags[3], 1),
    Values(3030, &O.BlandAltmanFlags[4], 1),
    Value(3032, O.BlandAltmanValue),
    Value(3034, O.BlandAltmanMultipleFlag),
    Value(3036, O.BlandAltmanMultipleValue),
    Value(3040, O.MethodComparisonValue),
    Values(3050, &O.SurvivalFlags[0], 1),
    Values(3060, &O.SurvivalFlags[1], 1),
    Values(3066, &O.SurvivalFlags[2], 1),
    Values(3068, &O.SurvivalFlags[3], 1),
    Value(3080, O.CvDuplicatesFlag),
    Values(3101, &O.GraphWindowSizes[0], 1),
    Values(3111, &O.GraphWindowSizes[1], 1),
    Values(3120, &ControlChartRuleSettings.RuleFlags[0], 1),
    Values(3121, &ControlChartRuleSettings.RuleFlags[1], 1),
    Values(3122, &ControlChartRuleSettings.RuleFlags[2], 1),
    Values(3123, &ControlChartRuleSettings.RuleFlags[3], 1),
    Values(3124, &ControlChartRuleSettings.RuleFlags[4], 1),
    Value(3125, ControlChartRuleSettings.RunLength),
    Value(3126, O.ControlChartFlag),
    Values(3200, &O.ReferenceIntervalChoices[0], 1),
    Values(3201, &O.ReferenceIntervalChoices[1], 1),
    Values(3202, &O.ReferenceIntervalChoices[2], 1),
    Values(3204, &O.ReferenceIntervalFlags[0], 1),
    Values(3206, &O.ReferenceIntervalFlags[1], 1),
    Value(3208, O.ReferenceIntervalSharedFlag),
    Value(3210, O.ReferenceIntervalSharedValue),
    Value(3212, O.ReferenceIntervalValue),
    Values(3214, &O.CovariateIntervalValues[0], 1),
    Values(3215, &O.CovariateIntervalValues[1], 1),
    Held(3216, 1),
    Values(3217, &O.CovariateIntervalValues[2], 1),
    Values(3218, &O.ReferenceIntervalBootstrap[0], 1),
    Values(3219, &O.ReferenceIntervalBootstrap[1], 1),
    Values(3223, &O.CovariateIntervalBootstrap[0], 1),
    Values(3224, &O.CovariateIntervalBootstrap[1], 1),
    Values(3225, &O.CovariateIntervalBootstrap[2], 1),
    Values(3230, &O.RankCorrelationBootstrap[0], 1),
    Values(3231, &O.RankCorrelationBootstrap[1], 1),
    Values(3236, &O.ResponsivenessBootstrap[0], 1),
    Values(3237, &O.ResponsivenessBootstrap[1], 1),
    Value(3238, O.ResponsivenessBootstrapFlag),
    Values(3300, &O.RocSettings[0], 1),
    Values(3302, &O.RocSettings[1], 1),
    Values(3310, &O.RocSettings2[0], 1),
    Values(3312, &O.RocSettings2[1], 1),
    Values(3314, &O.RocSettings2[2], 1),
    Values(3316, &O.RocSettings2[3], 1),
    Values(3321, &O.RocSettings2[4], 1),
    Value(3330, O.RocComparisonFlag),
    Value(3340, O.DotDiagramFlag),
    Values(3350, &O.CriterionPlotValues[0], 1),
    Values(3352, &O.RocSharedValues[0], 1),
    Values(3354, &O.RocSharedValues[1], 1),
    Value(3360, AdvancedRocOptions.Replications),
    Value(3361, AdvancedRocOptions.Seed),
    Values(3362, &AdvancedRocOptions.Flags[0], 1),
    Values(3366, &AdvancedRocOptions.Flags[1], 1),
    Value(3368, O.RocFlag),
    Values(3380, &O.CriterionPlotValues[1], 1),
    Values(3382, &O.CriterionPlotFlags[0], 1),
    Values(3384, &O.CriterionPlotFlags[1], 1),
    Values(3400, &O.PassingBablokFlags[0], 1),
    Values(3410, &O.PassingBablokFlags[1], 1),
    Values(3411, &O.PassingBablokFlags[2], 1),
    Values(3412, &O.PassingBablokFlags[3], 1),
    Values(3414, &O.PassingBablokChoices[0], 1),
    Values(3415, &O.PassingBablokChoices[1], 1),
    Values(3416, &O.PassingBablokChoices[2], 1),
    Values(3417, &O.PassingBablokBootstrap[0], 1),
    Values(3418, &O.PassingBablokBootstrap[1], 1),
    Value(3421, O.NormalityTest),
    Value(3422, O.NormalPlotValue),
    Value(3430, O.DataComparisonStyle),
    Values(3500, &O.DemingFlags[0], 1),
    Values(3510, &O.DemingFlags[1], 1),
    Value(3520, O.NormalPlotFlag),
    Value(3530, O.PolarPlotValue),
    Value(3531, O.PolarPlotFlag),
    Value(3532, O.PolarPlotValue2),
    Value(3533, O.PolarPlotFlag2),
    Values(3550, &O.OutlierSettings[0], 1),
    Values(3552, &O.OutlierSettings[1], 1),
    Values(3554, &O.OutlierSettings[2], 1),
    Value(3580, O.ResponsivenessFlag),
    Values(3601, &O.TestSampleSizeLevels[0], 1),
    Values(3602, &O.TestSampleSizeLevels[1], 1),
    Values(3620, &O.NonlinearSettings[0], 1),
    Values(3621, &O.NonlinearSettings[1], 1),
    Text(3622, O.NonlinearModel),
    Value(3623, O.NonlinearTolerance),
    Value(3624, O.NonlinearIterations),
    Value(3650, O.PowerBoxCoxForm),
    Value(3680, O.CalculatorValue),
    Value(3700, O.TTestFlag),
    Values(3750, &O.ForestPlotFlags[0], 1),
    Values(3752, &O.ForestPlotFlags[1], 1),
    Value(3800, O.MultipleGraphsStyle),
    Values(3810, &O.MultipleGraphsFlags[0], 1),
    Values(3820, &O.MultipleGraphsFlags[1], 1),
    Values(3830, &O.MultipleVariablesFlags[0], 1),
    Values(3840, &O.MultipleVariablesFlags[1], 1),
    Value(3850, O.MultipleLineValue),
    Values(3855, &O.MultipleLineFlags[0], 1),
    Values(3860, &O.LineScatterSizes[0], 1),
    Values(3865, &O.LineScatterSizes[1], 1),
    Values(3867, &O.MultipleLineFlags[1], 1),
    Value(3868, O.MultipleLineValue2),
    Value(3878, O.ScatterFlag),
    Value(3880, O.ScatterValue),
    Values(3901, &DialogPositionTable[0].x, 2 * kDialogSlots),
    // The data tools.
    Value(4000, O.ToolEmptyColumnsOnly),
    Value(4010, O.RandomValuesKind),
    Value(4020, O.ToolClearColumnFirst),
    Held(4100, 1),
    Special(4301, OptionForm::HistoryLists, 0, 4310),
    // Graph markers of histograms, scatter diagrams and ROC plots.
    Value(5000, O.MarkerSettings[0].Size),
    Values(5002, &O.MarkerSettings[0].Values[0], 1),
    Values(5004, &O.MarkerSettings[0].Values[1], 1),
    Values(5006, &O.MarkerSettings[0].Values[2], 1),
    Value(5020, O.MarkerSettings[1].Size),
    Values(5022, &O.MarkerSettings[1].Values[0], 1),
    Values(5024, &O.MarkerSettings[1].Values[1], 1),
    Values(5026, &O.MarkerSettings[1].Values[2], 1),
    Value(5040, O.MarkerSettings[2].Size),
    Values(5042, &O.MarkerSettings[2].Values[0], 1),
    Values(5044, &O.MarkerSettings[2].Values[1], 1),
    Values(5046, &O.MarkerSettings[2].Values[2], 1),
    Value(5060, O.RocSharedFlag),
    Values(5100, &O.IccSettings[0], 1),
    Values(5102, &O.IccSettings[1], 1),
    Value(5110, O.CronbachFlag),
    Value(5200, O.RegressionFlag),
    Value(5300, O.KruskalWallisAlpha),
    Value(5301, O.KruskalWallisValue),
    Value(5302, O.FriedmanAlpha),
    Value(5304, O.CochranAlpha),
    Value(5306, O.AnovaAlpha),
    Value(5308, O.AnovaValue),
    Values(5400, &O.FunctionPlotRange[0], 1),
    Values(5401, &O.FunctionPlotRange[1], 1),
    Values(5402, &O.FunctionPlotRange[2], 1),
    Values(5403, &O.FunctionPlotRange[3], 1),
    Value(5404, O.FunctionPlotFlag),
    Value(5450, O.CiSampleSizeChoice),
    Special(5500, OptionForm::RecentCommands, 8),
    // The calculators' inputs, one record per row of their tables.
    Value(6000, O.CiSampleSizeValue),
    Value(6010, O.CiSampleSizeInputs.Values[0]),
    Value(6011, O.CiSampleSizeInputs.Values[1]),
    Value(6012, O.CiSampleSizeInputs.Values[2]),
    Value(6013, O.CiSampleSizeInputs.Values[3]),
    Value(6014, O.CiSampleSizeInputs.Values[4]),
    Value(6015, O.CiSampleSizeInputs.Values[5]),
    Value(6016, O.CiSampleSizeInputs.Values[6]),
    Value(6017, O.CiSampleSizeInputs.Values[7]),
    Value(6018, O.CiSampleSizeInputs.Values[8]),
    Value(6050, O.TestSampleSizeInputs.Values[0]),
    Value(6051, O.TestSampleSizeInputs.Values[1]),
    Value(6052, O.TestSampleSizeInputs.Values[2]),
    Value(6053, O.TestSampleSizeInputs.Values[3]),
    Value(6054, O.TestSampleSizeInputs.Values[4]),
    Value(6055, O.TestSampleSizeInputs.Values[5]),
    Value(6056, O.TestSampleSizeInputs.Values[6]),
    Value(6057, O.TestSampleSizeInputs.Values[7]),
    Value(6058, O.TestSampleSizeInputs.Values[8]),
    Value(6059, O.TestSampleSizeInputs.Values[9]),
    Value(6060, O.TestSampleSizeInputs.Values[10]),
    Value(6061, O.TestSampleSizeInputs.Values[11]),
    Value(6062, O.TestSampleSizeInputs.Values[12]),
    Value(6063, O.TestSampleSizeInputs.Values[13]),
    Special(7000, OptionForm::ColourSchemes, 2, 7299),
};

// Older records, most of which lead to the same variables as a current row under another tag: 200
// and 330 both fill DocumentFolder, 2220 and 2221 the report filter index. No tag here occurs in
// kCatalogue; if one did, FindOptionRecord would return the current row and the older form would
// never be reached. The last row is built with Row directly because its field is the whole table
// of recent files and its count the number of slots.
constexpr OptionRecord kOlder[] = {
    OldText(200, AppRecord.DocumentFolder),
    OldText(201, AppRecord.CurrentResultsFolder),
    OldText(202, AppRecord.CurrentGraphFolder),
    OldText(203, AppRecord.SpareFolder),
    OldFixedFolder(300, AppRecord.DefaultDataFolder, AppRecord.DocumentFolder),
    OldFixedFolder(301, AppRecord.DefaultGraphFolder, AppRecord.CurrentGraphFolder),
    OldFixedFolder(302, AppRecord.DefaultResultsFolder, AppRecord.CurrentResultsFolder),
    OldScreenFont(420, DataWindowSettings.font),
    OldFont(422, O.GraphFont),
    OldFont(423, O.SpareFont1),
    OldFont(424, O.SpareFont2),
    OldFont(425, O.ScriptFont),
    OldFont(426, O.ReportFont),
    OldStyleBlock(642, 644),
    OldStyleBlock(643, 645),
    Special(802, OptionForm::OldDecimalSeparator, 1),
    OldChar(804, CustomListSeparator),
    OldChar(806, O.CustomDateSeparator),
    OldChar(808, O.CustomTimeSeparator),
    OldShort(1210, O.OpenFilterIndex),
    OldColour(1800, S0.ReportColours[0]),
    OldColour(1801, S0.ReportColours[1]),
    OldColour(1802, S0.ReportColours[2]),
    OldColour(1810, S1.ReportColours[0]),
    OldColour(1811, S1.ReportColours[1]),
    OldColour(1812, S1.ReportColours[2]),
    OldFlag<uint8_t>(2050, nullptr, O.GraphExportSizeRule, 2),
    OldShort(2220, O.ReportSaveFilterIndex),
    OldFlag(3857, &O.MultipleLineFlags[1], O.MultipleLineValue2, 1),
    Special(4200, OptionForm::OldHistoryText, 0, 4210),
    Special(8000, OptionForm::OldRecentFilesClear, 2),
    Row(8010, OptionForm::OldRecentFile, kPathCapacity + 1, kRecentFileSlots,
        AppRecord.RecentFiles),
};

// Raw bytes of held records by tag, at most one entry for each. The map owns the bytes. Its nodes
// stay in place, so adding another tag does not disturb a view of an entry already handed out.
std::map<uint16_t, std::vector<uint8_t>> HeldRecords;

} // namespace

// The view is valid for the whole run because the table is static. The rows are constant, but
// their pointers lead to the live, changeable options.
std::span<const OptionRecord> OptionRecordCatalogue()
{
    return kCatalogue;
}

// Kept apart from the current catalogue so that code going through the current records does not
// meet the older forms.
std::span<const OptionRecord> OlderOptionRecords()
{
    return kOlder;
}

// Finds the row for a tag, with both ends of a row's range included. Tag 7150 gives the row that
// starts at 7000, so for such a row the caller must keep the tag itself to know which record of
// the run it has. The pointer leads into a static table and stays valid.
const OptionRecord* FindOptionRecord(uint16_t tag)
{
    // Current rows are tried first, then the older ones: 1211 is found in the first table, 1210
    // only in the second. The spans in this list are temporary, but the rows they view are not, so
    // returning the address of a row is sound.
    for (std::span<const OptionRecord> table : {OptionRecordCatalogue(), OlderOptionRecords()})
        for (const OptionRecord& row : table)
            if (tag >= row.Tag && tag <= row.LastTag) return &row;
    // An unknown tag is an ordinary result, not an error; callers must test for null before they
    // use the row.
    return nullptr;
}

// Keeps a copy of a record's bytes, so the caller's buffer may be reused afterwards. A second
// record with the same tag replaces the first. The tag is not compared with the catalogue. False
// means nothing was stored, either because the record is longer than the capacity or because
// memory ran out; what was held before under the tag then remains.
bool HoldOptionRecord(uint16_t tag, const uint8_t* data, uint32_t length)
{
    if (length > kHeldRecordCapacity) return false;
    try {
        // The copy is made before the map is touched. If it fails, no empty entry is left behind
        // and an earlier record under this tag is still whole.
        std::vector<uint8_t> copy(data, data + length);
        // The lookup creates the entry if the tag is new. The swap itself cannot fail, and the
        // earlier bytes, now in the local vector, are freed at the end of the block.
        HeldRecords[tag].swap(copy);
    } catch (const std::bad_alloc&) {
        // Running out of memory is reported like a record that is too long, so no exception for it
        // reaches the caller.
        return false;
    }
    return true;
}

// Gives a view of the stored bytes, not a copy. It ends when the same tag is held again or when
// ForgetHeldOptionRecords is called. A record of length 0 is found too: the result is then true
// with an empty view, so the return value and not the size tells whether a record exists.
bool FindHeldOptionRecord(uint16_t tag, std::span<const uint8_t>& data)
{
    // Uses find because the index operator would insert an empty record for a missing tag, which a
    // later call would report as held.
    auto found = HeldRecords.find(tag);
    if (found == HeldRecords.end()) {
        // Clears the caller's view so that it cannot still show the bytes of an earlier lookup.
        data = {};
        return false;
    }
    data = found->second;
    return true;
}

// Ends every view that FindHeldOptionRecord has given out. Until this is called, records held
// earlier stay and are found alongside later ones with other tags.
void ForgetHeldOptionRecords()
{
    HeldRecords.clear();
}

// Bytes of one element for the forms whose values lie in the file with the same width as in
// memory. Times the row's count it gives the row's length: tag 2934 is Int32 with count 3, so 4
// times 3 is 12.
uint32_t OptionValueWidth(OptionForm form)
{
    switch (form) {
    case OptionForm::Byte:
    case OptionForm::Bool: return 1;
    case OptionForm::Int16:
    case OptionForm::Char16: return 2;
    case OptionForm::Int32:
    case OptionForm::Colour: return 4;
    case OptionForm::Real: return 8;
    // Zero means the record cannot be handled as a plain row of elements. That includes
    // ShortInt32, with two bytes in the file and four in memory, as well as texts, fonts and the
    // older forms. A caller must test for it before dividing by the width or stepping through the
    // data with it.
    default: return 0;
    }
}
