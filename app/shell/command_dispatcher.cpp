#include "app/shell/command_dispatcher.h"

#include "app/base/bounded_strings.h"
#include "app/base/dialog_keyboard.h"
#include "app/base/long_operation.h"
#include "app/base/pending.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "app/document/mdi_children.h"
#include "app/document/pending.h"
#include "app/document/recent_commands.h"
#include "app/framework/pending.h"
#include "app/script/pending.h"
#include "app/shell/application_record.h"
#include "app/shell/frame_window.h"
#include "app/shell/language.h"
#include "app/shell/menus.h"
#include "app/shell/pending.h"
#include "app/shell/status_text.h"
#include "app/worksheet/pending.h"
#include "app/worksheet/worksheet_store.h"
#include "platform/menu.h"
#include "platform/user.h"

#ifndef TPM_VERNEGANIMATION
#define TPM_VERNEGANIMATION 0x2000L
#endif

bool CommandCompleted = false;
bool RepeatingRecentCommand = false;

const ProcedureCommand ProcedureCommands[kProcedureCommandCount] = {
    {1799, "RunSummaryDataCalculator", ArgumentKind::CalculatorKind, 15, 0, 10066, false},
    {1817, "RunSampleSizeCalculator", ArgumentKind::CalculatorKind, 8, 0, 10118, false},
    {1819, "RunSummaryStatistics", ArgumentKind::FromScript, 0, 0, 10000, false},
    {1820, "RunHistogram", ArgumentKind::FromScript, 0, 0, 10001, false},
    {1821, "RunCumulativeFrequencyDistribution", ArgumentKind::FromScript, 0, 0, 10002, false},
    {1822, "RunBoxAndWhiskerPlot", ArgumentKind::FromScriptVariant, 0, 0, 10004, false},
    {1823, "RunCorrelation", ArgumentKind::FromScript, 0, 0, 10005, false},
    {1824, "RunRankCorrelation", ArgumentKind::FromScript, 0, 0, 10006, false},
    {1825, "RunScatterDiagram", ArgumentKind::FromScriptVariant, 0, 0, 10007, false},
    {1826, "RunTTest", ArgumentKind::FromScriptVariant, 0, 0, 10016, false},
    {1827, "RunMannWhitneyWilcoxonTest", ArgumentKind::FromScriptVariant, 1, 0, 10019, false},
    {1828, "RunBlandAltmanPlot", ArgumentKind::FromScript, 0, 0, 10032, false},
    {1829, "RunControlChart", ArgumentKind::FromScript, 0, 0, 10033, false},
    {1830, "RunRegression", ArgumentKind::FromScript, 0, 0, 10008, false},
    {1831, "RunRegressionPlot", ArgumentKind::FromScriptVariant, 0, 0, 10014, false},
    {1832, "RunMultipleRegression", ArgumentKind::FromScript, 0, 0, 10009, false},
    {1833, "RunOneWayAnova", ArgumentKind::FromScript, 0, 0, 10022, false},
    {1834, "RunTwoWayAnova", ArgumentKind::FromScript, 0, 0, 10023, false},
    {1835, "RunKruskalWallisTest", ArgumentKind::FromScript, 0, 0, 10024, false},
    {1836, "RunChiSquaredTest", ArgumentKind::FromScript, 0, 0, 10025, false},
    {1837, "RunRocCurveAnalysis", ArgumentKind::FromScript, 0, 0, 10027, false},
    {1838, "RunRocCurveComparison", ArgumentKind::FromScript, 0, 0, 10030, false},
    {1839, "RunSummaryDataCalculator", ArgumentKind::CalculatorKind, 7, 0, 10031, false},
    {1840, "RunSummaryDataCalculator", ArgumentKind::CalculatorKind, 0, 0, 10041, false},
    {1841, "RunSummaryDataCalculator", ArgumentKind::CalculatorKind, 8, 0, 10042, false},
    {1842, "RunSummaryDataCalculator", ArgumentKind::CalculatorKind, 1, 0, 10043, false},
    {1843, "RunSummaryDataCalculator", ArgumentKind::CalculatorKind, 4, 0, 10044, false},
    {1844, "RunSummaryDataCalculator", ArgumentKind::CalculatorKind, 3, 0, 10045, false},
    {1845, "RunSummaryDataCalculator", ArgumentKind::CalculatorKind, 2, 0, 10046, false},
    {1846, "RunSummaryDataCalculator", ArgumentKind::CalculatorKind, 5, 0, 10047, false},
    {1847, "RunSummaryDataCalculator", ArgumentKind::CalculatorKind, 6, 0, 10048, false},
    {1848, "RunSummaryDataCalculator", ArgumentKind::CalculatorKind, 9, 0, 10049, false},
    {1849, "RunDataComparisonGraph", ArgumentKind::FromScript, 0, 0, 10034, false},
    {1850, "RunMultipleComparisonGraph", ArgumentKind::FromScriptVariant, 0, 0, 10035, false},
    {1851, "RunMultipleVariablesGraph", ArgumentKind::FromScriptTwoVariants, 0, 0, 10037, false},
    {1852, "RunKaplanMeierSurvival", ArgumentKind::FromScript, 0, 0, 10039, false},
    {1853, "RunSampleSizeCalculator", ArgumentKind::CalculatorKind, 1, 0, 10111, false},
    {1854, "RunSampleSizeCalculator", ArgumentKind::CalculatorKind, 2, 0, 10112, false},
    {1855, "RunSampleSizeCalculator", ArgumentKind::CalculatorKind, 3, 0, 10113, false},
    {1856, "RunSampleSizeCalculator", ArgumentKind::CalculatorKind, 4, 0, 10114, false},
    {1874, "RunIntervalLikelihoodRatios", ArgumentKind::None, 0, 0, 10067, false},
    {1877, "RunSummaryDataCalculator", ArgumentKind::CalculatorKind, 12, 0, 10052, false},
    {1878, "RunSummaryDataCalculator", ArgumentKind::CalculatorKind, 13, 0, 10053, false},
    {1879, "RunRepeatedMeasuresAnova", ArgumentKind::FromScript, 0, 0, 10069, false},
    {1882, "RunFTest", ArgumentKind::FromScript, 0, 0, 10021, false},
    {1884, "RunPassingBablokRegression", ArgumentKind::FromScript, 0, 0, 10011, false},
    {1887, "RunSummaryDataCalculator", ArgumentKind::CalculatorKind, 10, 0, 10050, false},
    {1888, "RunOptionsCommand", ArgumentKind::MainWindow, 0, 0, 10119, true},
    {1889, "RunAncova", ArgumentKind::FromScript, 0, 0, 10070, false},
    {1890, "RunIntraclassCorrelation", ArgumentKind::FromScript, 0, 0, 10071, false},
    {1896, "RunSerialMeasurements", ArgumentKind::None, 0, 0, 10040, false},
    {1897, "RunNormalPlot", ArgumentKind::FromScript, 0, 0, 10003, false},
    {1898, "RunKappa", ArgumentKind::FromScript, 0, 0, 10012, false},
    {1905, "RunFrequencyChart", ArgumentKind::FromScriptVariant, 0, 0, 10026, false},
    {1915, "RunLogisticRegression", ArgumentKind::FromScript, 0, 0, 10010, false},
    {1917, "RunFisherExactTest", ArgumentKind::FromScript, 0, 0, 10054, false},
    {1918, "RunMcNemarTest", ArgumentKind::FromScript, 0, 0, 10055, false},
    {1919, "RunSampleSizeCalculator", ArgumentKind::CalculatorKind, 5, 0, 10115, false},
    {1920, "RunMountainPlot", ArgumentKind::FromScript, 0, 0, 10056, false},
    {1928, "RunReferenceInterval", ArgumentKind::FromScript, 0, 0, 10057, false},
    {1929, "RunClusteredMultipleComparisonGraph", ArgumentKind::FromScriptVariant, 0, 0, 10036, false},
    {1930, "RunClusteredMultipleVariablesGraph", ArgumentKind::FromScriptVariant, 0, 0, 10038, false},
    {1935, "CreateRandomColumn", ArgumentKind::None, 0, 0, 10102, false},
    {1936, "RankCases", ArgumentKind::None, 0, 0, 10106, false},
    {1937, "CreateZScores", ArgumentKind::None, 0, 0, 10108, false},
    {1938, "CreatePercentileRanks", ArgumentKind::None, 0, 0, 10107, false},
    {1939, "RunSummaryDataCalculator", ArgumentKind::CalculatorKind, 14, 0, 10065, false},
    {1944, "RunFriedmanTest", ArgumentKind::FromScript, 0, 0, 10072, false},
    {1945, "CreatePowerTransformation", ArgumentKind::None, 0, 0, 10109, false},
    {1946, "RunSummaryDataCalculator", ArgumentKind::CalculatorKind, 16, 0, 10073, false},
    {1947, "RunSummaryDataCalculator", ArgumentKind::CalculatorKind, 17, 0, 10074, false},
    {1966, "CreateGroupsFromQuantiles", ArgumentKind::None, 0, 0, 10103, false},
    {1967, "CreateRandomGroups", ArgumentKind::None, 0, 0, 10104, false},
    {1968, "CreateUserDefinedGroups", ArgumentKind::None, 0, 0, 10105, false},
    {1970, "RunYoudenPlot", ArgumentKind::FromScript, 0, 0, 10058, false},
    {1971, "RunMetaAnalysis", ArgumentKind::FromScriptVariant, 1, 0, 10059, false},
    {1972, "RunMetaAnalysis", ArgumentKind::FromScriptVariant, 2, 0, 10060, false},
    {1973, "RunCoxRegression", ArgumentKind::FromScript, 0, 0, 10061, false},
    {1974, "RunDemingRegression", ArgumentKind::None, 0, 0, 10062, false},
    {1975, "RunTTest", ArgumentKind::FromScriptVariant, 1, 0, 10017, false},
    {1976, "RunMannWhitneyWilcoxonTest", ArgumentKind::FromScriptVariant, 0, 0, 10020, false},
    {1977, "RunOneSampleTTest", ArgumentKind::FromScript, 0, 0, 10015, false},
    {1978, "RunSignedRankSumTest", ArgumentKind::FromScript, 0, 0, 10018, false},
    {1981, "RunSampleSizeCalculator", ArgumentKind::CalculatorKind, 6, 0, 10116, false},
    {1982, "RunSampleSizeCalculator", ArgumentKind::CalculatorKind, 7, 0, 10117, false},
    {1985, "RunMultipleVariablesGraph", ArgumentKind::FromScriptTwoVariants, 1, 0, 10075, false},
    {1986, "RunSummaryDataCalculator", ArgumentKind::CalculatorKind, 11, 0, 10051, false},
    {1987, "RunInteractiveDotDiagram", ArgumentKind::None, 0, 0, 10028, false},
    {1988, "RunCriterionValuesPlot", ArgumentKind::None, 0, 0, 10029, false},
    {1990, "RunSummaryTable", ArgumentKind::None, 0, 0, 10063, false},
    {1991, "RunCorrelationTable", ArgumentKind::None, 0, 0, 10064, false},
    {1992, "RunConcordanceCorrelation", ArgumentKind::FromScript, 0, 0, 10013, false},
    {1994, "RunMultipleLineGraph", ArgumentKind::FromScript, 0, 0, 10068, false},
    {2014, "RunCochranQTest", ArgumentKind::FromScript, 0, 0, 10076, false},
    {2015, "RunCronbachAlpha", ArgumentKind::FromScript, 0, 0, 10077, false},
    {2017, "RunCoefficientOfVariationFromDuplicates", ArgumentKind::FromScript, 0, 0, 10078, false},
    {2018, "StackColumns", ArgumentKind::None, 0, 0, 10110, false},
    {2019, "RunBlandAltmanMultipleMeasurements", ArgumentKind::None, 0, 0, 10080, false},
    {2020, "RunOutlierDetection", ArgumentKind::FromScript, 0, 0, 10081, false},
    {2021, "RunResponsiveness", ArgumentKind::FromScript, 0, 0, 10082, false},
    {2022, "RunPartialCorrelation", ArgumentKind::FromScript, 0, 0, 10083, false},
    {2023, "RunForestPlot", ArgumentKind::None, 0, 0, 10084, false},
    {2025, "RunMetaAnalysis", ArgumentKind::FromScriptVariant, 5, 0, 10085, false},
    {2026, "RunMetaAnalysis", ArgumentKind::FromScriptVariant, 3, 0, 10087, false},
    {2027, "RunMetaAnalysis", ArgumentKind::FromScriptVariant, 4, 0, 10086, false},
    {2028, "RunMetaAnalysis", ArgumentKind::FromScriptVariant, 6, 0, 10088, false},
    {2029, "RunMetaAnalysis", ArgumentKind::FromScriptVariant, 7, 0, 10089, false},
    {2031, "RunPolarPlot", ArgumentKind::FromScript, 0, 0, 10090, false},
    {2032, "RunFunctionPlot", ArgumentKind::FromScript, 0, 0, 10091, false},
    {2033, "RunNonlinearRegression", ArgumentKind::FromScript, 0, 0, 10092, false},
    {2037, "RunRelativeRiskAndOddsRatio", ArgumentKind::FromScript, 0, 0, 10093, false},
    {2038, "RunCovariateReferenceInterval", ArgumentKind::None, 0, 0, 10094, false},
    {2042, "RunMetaAnalysis", ArgumentKind::FromScriptVariant, 8, 0, 10095, false},
    {2045, "RunProbitRegression", ArgumentKind::FromScript, 0, 0, 10096, false},
    {2048, "RunPairedSamplesTable", ArgumentKind::None, 0, 0, 10097, false},
    {2049, "RunIndependentSamplesTable", ArgumentKind::None, 0, 0, 10098, false},
    {2050, "RunMultipleMethodComparison", ArgumentKind::FromScript, 0, 0, 10099, false},
    {2051, "CaseControlMatching", ArgumentKind::None, 0, 0, 10100, true},
    {2052, "RunPredictiveValuesPlot", ArgumentKind::None, 0, 0, 10101, false},
    {2054, "RunMultipleFrequencyTables", ArgumentKind::None, 0, 0, 10122, false},
    {2055, "RunSampleSizeCalculator", ArgumentKind::CalculatorKind, 9, 0, 10123, false},
    {2056, "RunSampleSizeCalculator", ArgumentKind::CalculatorKind, 10, 0, 10124, false},
    {2057, "RunConfidenceIntervalSampleSizeCalculator", ArgumentKind::CommandId, 0, 0, 10125, false},
    {2058, "RunConfidenceIntervalSampleSizeCalculator", ArgumentKind::CommandId, 0, 0, 10126, false},
    {2059, "RunConfidenceIntervalSampleSizeCalculator", ArgumentKind::CommandId, 0, 0, 10127, false},
    {2060, "RunConfidenceIntervalSampleSizeCalculator", ArgumentKind::CommandId, 0, 0, 10128, false},
    {2061, "RunConfidenceIntervalSampleSizeCalculator", ArgumentKind::CommandId, 0, 0, 10129, false},
    {2062, "RunConfidenceIntervalSampleSizeCalculator", ArgumentKind::CommandId, 0, 0, 10130, false},
    {2063, "RunConfidenceIntervalSampleSizeCalculator", ArgumentKind::CommandId, 0, 0, 10131, false},
    {2070, "RunSampleSizeCalculator", ArgumentKind::CalculatorKind, 11, 0, 10132, false},
    {2071, "RunConfidenceIntervalSampleSizeCalculator", ArgumentKind::CommandId, 0, 0, 10133, false},
    {2100, "RunSummaryDataCalculator", ArgumentKind::CalculatorKind, 18, 0, 10134, false},
    {2101, "RunIndependentRocCurveComparison", ArgumentKind::FromScript, 0, 0, 10135, false},
};

namespace {

void RunOptionsEntry(const ProcedureCommand&) { RunOptionsCommand(MainWindow); }

ProcedureEntry BuiltInEntry(uint32_t id)
{
    switch (id) {
    case 1888:
        return RunOptionsEntry;
    default:
        return CommandNotBuiltYet;
    }
}

ProcedureEntry g_replaced[kProcedureCommandCount] = {};

ProcedureEntry EntryOf(uint32_t row)
{
    return g_replaced[row] ? g_replaced[row] : BuiltInEntry(ProcedureCommands[row].id);
}

// A worksheet option kept in the document; command 1873 turns it over.
bool g_worksheetOption = false;

void ForwardToChild(const FrameCommandCall& call) { SendToActiveChild(kChildCommandMessage, call.id, 0); }
void EditFamily(const FrameCommandCall& call) { SendToActiveChild(kEditFamilyMessage, call.id, 0); }
void OpenRecent(const FrameCommandCall& call) { OpenRecentFile(static_cast<int32_t>(call.id) - 1701); }
void New(const FrameCommandCall& call)
{
    if (call.lParam == kScriptNewDocument) NewDocument(false, false);
    else NewDocument(true, true);
}
void Open(const FrameCommandCall&) { RunOpenCommand(); }
void Save(const FrameCommandCall& call) { SaveOrExportDocument(false, call.argument != 0); }
void Export(const FrameCommandCall& call)
{
    if (SendToActiveChild(kWindowKindMessage, 0, 0) == kDataWindowKind) SaveOrExportDocument(true, true);
    else ForwardToChild(call);
}
void Exit(const FrameCommandCall&) { CloseMainWindow(false, true); }
void Edit(const FrameCommandCall& call) { RouteEditCommand(call.id); }
void DataWindow(const FrameCommandCall&) { ShowDocumentDataWindow(); }
void Arrange(const FrameCommandCall& call)
{
    if (MdiClientWindow) SendMessageW(MdiClientWindow, static_cast<UINT>(call.argument), 0, 0);
}
void CloseAllWindows(const FrameCommandCall&) { EnumMdiChildren(MdiClientWindow, WM_CLOSE, 0); }
void Help(const FrameCommandCall&)
{
    KeyboardHelpRequested = 1;
    ShowContextHelp();
}
void ToggleStatusBar(const FrameCommandCall&)
{
    bool& shown = ModeViews[FullScreenMode].StatusBar;
    shown = !shown;
    LayoutFramePanes(MainWindow, false);
}
void ProgramInfo(const FrameCommandCall& call) { RunProgramInfoDialog(call.window); }
void EnterKey(const FrameCommandCall& call) { EnterMovesDown = call.argument != 0; }
void RepeatLast(const FrameCommandCall& call);
void RecentCommandsMenu(const FrameCommandCall& call)
{
    if (!ShowRecentCommandsMenu()) RepeatLast(call);
}
void Properties(const FrameCommandCall&) { RunDocumentPropertiesDialog(); }
void Merge(const FrameCommandCall& call) { RunMergeCommand(call.argument); }
void WorksheetOption(const FrameCommandCall&)
{
    g_worksheetOption = !g_worksheetOption;
    EnumMdiChildren(MdiClientWindow, kSettingsChangedMessage, 0);
}
void Lists(const FrameCommandCall& call) { EditVariablesOrFiltersList(call.argument); }
void HelpLink(const FrameCommandCall& call) { RunCommandHelpLink(call.argument); }
void ChildState(const FrameCommandCall&) { SendToActiveChild(kChildStateCommandMessage, 1, 0); }
void CaseIdentification(const FrameCommandCall&) { SelectCaseIdentificationVariable(); }
void Navigator(const FrameCommandCall& call)
{
    if (HWND panel = GetNavigatorPanelWindow()) {
        const UINT message = call.argument != 0 ? static_cast<UINT>(call.argument) : kChildCommandMessage;
        SendMessageW(panel, message, call.id, 0);
    }
}
void ToggleNavigator(const FrameCommandCall&)
{
    bool& shown = ModeViews[FullScreenMode].Navigator;
    if (shown) DestroyAnalysisNavigator();
    else AnalysisNavigator(MainWindow);
    shown = !shown;
}
void Format(const FrameCommandCall& call) { HandleFormatCommand(call.id, false, call.code == 1); }
void FormatFont(const FrameCommandCall& call)
{
    if (call.code == 1) HandleFormatCommand(call.id, true, false);
    else if (call.code == 4) HandleFormatCommand(call.id, false, false);
}
void ToggleToolbar(const FrameCommandCall& call)
{
    ScreenModeView& view = ModeViews[FullScreenMode];
    bool& shown = call.argument == 0 ? view.Toolbar0 : view.Toolbar1;
    shown = !shown;
    ShowToolbar(call.argument, shown);
}
void ScriptWindow(const FrameCommandCall& call) { HandleScriptWindowCommand(call.window); }
void ToggleToolbar2(const FrameCommandCall&)
{
    bool& shown = Toolbar2Shown[DisplayProfileIndex][FullScreenMode];
    shown = !shown;
    ShowToolbar(2, shown);
}
void FullScreen(const FrameCommandCall&) { SetFullScreenMode(false); }
void Auxiliary(const FrameCommandCall&) { RunAuxiliaryDialog(); }
void English(const FrameCommandCall&) { SetLanguages(1, 1); }
void RepeatLast(const FrameCommandCall&)
{
    int32_t code = 0;
    int32_t title = 0;
    if (!GetRecentCommand(0, code, title)) return;
    RepeatingRecentCommand = true;
    ShowMenuItemHint(static_cast<WPARAM>(code), 0, 0);
    DispatchProcedureCommand(static_cast<uint32_t>(code));
}

// Sorted by first id; single commands have first == last.
const FrameCommand kFrameCommands[] = {
    {1701, 1720, OpenRecent, 0},
    {1794, 1794, New, 0},
    {1795, 1795, Open, 0},
    {1796, 1796, Save, 0},
    {1797, 1797, Save, 1},
    {1798, 1798, Export, 0},
    {1800, 1801, ForwardToChild, 0},
    {1802, 1802, Exit, 0},
    {1803, 1808, Edit, 0},
    {1809, 1811, EditFamily, 0},
    {1812, 1813, ForwardToChild, 0},
    {1814, 1814, DataWindow, 0},
    {1815, 1816, ForwardToChild, 0},
    {1818, 1818, ForwardToChild, 0},
    {1857, 1857, Arrange, WM_MDICASCADE},
    {1858, 1858, Arrange, WM_MDITILE},
    {1859, 1859, Arrange, WM_MDIICONARRANGE},
    {1860, 1860, CloseAllWindows, 0},
    {1861, 1861, Help, 0},
    {1862, 1862, ToggleStatusBar, 0},
    {1863, 1863, ForwardToChild, 0},
    {1864, 1864, ProgramInfo, 0},
    {1865, 1865, EnterKey, 1},
    {1866, 1866, EnterKey, 0},
    {1867, 1867, EditFamily, 0},
    {1868, 1868, RecentCommandsMenu, 0},
    {1869, 1869, Properties, 0},
    {1870, 1870, Merge, 1},
    {1871, 1871, Merge, 2},
    {1872, 1872, Merge, 3},
    {1873, 1873, WorksheetOption, 0},
    {1875, 1875, Lists, 1},
    {1876, 1876, Lists, 2},
    {1880, 1880, HelpLink, 8},
    {1881, 1881, ForwardToChild, 0},
    {1883, 1883, HelpLink, 9},
    {1885, 1886, ForwardToChild, 0},
    {1891, 1891, ForwardToChild, 0},
    {1892, 1893, ChildState, 0},
    {1894, 1894, HelpLink, 1},
    {1895, 1895, CaseIdentification, 0},
    {1899, 1901, Navigator, 0},
    {1903, 1903, ToggleNavigator, 0},
    {1904, 1904, ForwardToChild, 0},
    {1906, 1907, Navigator, kNavigatorMessage1906},
    {1908, 1908, Navigator, kNavigatorMessage1908},
    {1911, 1911, HelpLink, 2},
    {1912, 1912, HelpLink, 3},
    {1913, 1913, HelpLink, 4},
    {1914, 1914, HelpLink, 5},
    {1921, 1926, ForwardToChild, 0},
    {1931, 1931, Navigator, kNavigatorMessage1931},
    {1932, 1934, ForwardToChild, 0},
    {1940, 1940, Navigator, 0},
    {1941, 1943, ForwardToChild, 0},
    {1950, 1957, Format, 0},
    {1959, 1959, Format, 0},
    {1960, 1961, FormatFont, 0},
    {1962, 1962, ForwardToChild, 0},
    {1963, 1963, ToggleToolbar, 0},
    {1964, 1964, ToggleToolbar, 1},
    {1965, 1965, ForwardToChild, 0},
    {1979, 1979, ScriptWindow, 0},
    {1980, 1980, ForwardToChild, 0},
    {1983, 1983, Format, 0},
    {1984, 1984, ToggleToolbar2, 0},
    {1989, 1989, Navigator, 0},
    {1993, 1993, ForwardToChild, 0},
    {1995, 1995, ForwardToChild, 0},
    {1996, 1996, Navigator, kNavigatorMessage1996},
    {1997, 1997, ForwardToChild, 0},
    {1998, 1998, FullScreen, 0},
    {2004, 2007, ForwardToChild, 0},
    {2010, 2013, ForwardToChild, 0},
    {2016, 2016, ForwardToChild, 0},
    {2030, 2030, Auxiliary, 0},
    {2040, 2040, ForwardToChild, 0},
    {2041, 2041, English, 0},
    {2043, 2044, ForwardToChild, 0},
    {2046, 2046, ForwardToChild, 0},
    {2053, 2053, RepeatLast, 0},
};

HWND EditTarget()
{
    HWND last = GetLastActiveWindow();
    HWND navigator = GetNavigatorPanelWindow();
    if (last && last == navigator) return last;
    HWND child = MdiClientWindow ? reinterpret_cast<HWND>(SendMessageW(MdiClientWindow, WM_MDIGETACTIVE, 0, 0))
                                 : nullptr;
    if (!child) return nullptr;
    if (child == navigator) return child;
    SetFocus(child);
    return GetFocus();
}

} // namespace

const ProcedureCommand* FindProcedureCommand(uint32_t id)
{
    for (const ProcedureCommand& row : ProcedureCommands) {
        if (row.id == id) return &row;
    }
    return nullptr;
}

void CommandNotBuiltYet(const ProcedureCommand& command)
{
    WCHAR title[kNameCapacity] = {};
    LoadUiString(command.titleId, WideSpan(title));
    ShowNotAvailableYet(WideView(title));
}

bool ReplaceProcedureEntry(uint32_t id, ProcedureEntry entry)
{
    for (uint32_t row = 0; row < kProcedureCommandCount; ++row) {
        if (ProcedureCommands[row].id == id) {
            g_replaced[row] = entry;
            return true;
        }
    }
    return false;
}

const FrameCommand* FindFrameCommand(uint32_t id)
{
    for (const FrameCommand& row : kFrameCommands) {
        if (id >= row.first && id <= row.last) return &row;
    }
    return nullptr;
}

bool DispatchProcedureCommand(uint32_t id)
{
    RestoreRecentCommandOptions(static_cast<int32_t>(id));
    CommandCompleted = false;
    uint32_t row = 0;
    while (row < kProcedureCommandCount && ProcedureCommands[row].id != id) ++row;
    if (row == kProcedureCommandCount) {
        RepeatingRecentCommand = false;
        return false;
    }
    const ProcedureCommand& command = ProcedureCommands[row];
    EntryOf(row)(command);
    if (CommandCompleted) {
        PushRecentCommand(command.id, static_cast<int32_t>(command.titleId), command.noSnapshot);
        SetCommandStatesForWindow(999, false, false);
    }
    RepeatingRecentCommand = false;
    SetCursorKind(0);
    return true;
}

bool ShowRecentCommandsMenu()
{
    HMENU menu = SharedPopupMenu();
    if (!menu) return false;
    while (DeleteMenu(menu, 0, MF_BYPOSITION)) {
    }
    int32_t code = 0;
    int32_t title = 0;
    uint32_t count = 0;
    for (uint32_t i = 0; GetRecentCommand(i, code, title); ++i) {
        WCHAR text[kNameCapacity] = {};
        LoadUiString(static_cast<uint32_t>(title), WideSpan(text));
        AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(code), text);
        ++count;
    }
    if (count == 0) return false;
    // The recent-commands button is not built yet: the menu opens at the
    // top left of the main window's client area.
    POINT at{GetSystemMetrics(SM_CXMENUCHECK), GetSystemMetrics(SM_CYMENU)};
    ClientToScreen(MainWindow, &at);
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_VERNEGANIMATION, at.x, at.y, 0, MainWindow, nullptr));
    if (chosen != 0) {
        RepeatingRecentCommand = true;
        ShowMenuItemHint(chosen, 0, 0);
        DispatchProcedureCommand(chosen);
    }
    return true;
}

void RouteEditCommand(uint32_t id)
{
    static const UINT kMessages[] = {WM_UNDO, WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR, kSelectAllMessage};
    if (id < 1803 || id > 1808) return;
    HWND target = EditTarget();
    if (target) SendMessageW(target, kMessages[id - 1803], 0, 0);
    ApplyCommandStates(false);
    SendToActiveChild(kChildCommandMessage, kRefreshStatesRequest, 0);
}

LRESULT HandleFrameCommand(HWND window, WPARAM wParam, LPARAM lParam)
{
    const uint32_t id = LOWORD(wParam);
    SetStatusText(kBusyCommandString, 0);
    if (const FrameCommand* row = FindFrameCommand(id)) {
        row->run({window, id, HIWORD(wParam), lParam, row->argument});
    } else if (!DispatchProcedureCommand(id)) {
        SetStatusText(0, 0);
        return DefFrameProcW(window, MdiClientWindow, WM_COMMAND, wParam, lParam);
    }
    EndLongOperation();
    return 0;
}
