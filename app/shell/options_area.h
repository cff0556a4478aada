// Every option and remembered procedure setting of the program, with its
// width and its default: one record, Options, that the options file saves
// and loads field by field and InitOptionDefaults sets back. A field's
// meaning is that of the module that reads it (named beside each group);
// the record fixes only widths and defaults. Options that modules below
// the frame keep themselves stay there under their own names: the
// automatic recovery and the new-column defaults (app/base/environment.h),
// the number and date symbols (app/base/number_format.h, date_time.h), the
// Enter key, the recent-files count and the exit state's data window
// (application_record.h).
#pragma once

#include "app/base/bounded_strings.h"
#include "app/base/fonts.h"
#include "app/base/number_format.h"

#include <cstdint>

// A block of calculator inputs, every value missing until typed.
template <uint32_t Rows, uint32_t Columns>
struct MissingInputs
{
    double Values[Rows][Columns];
    constexpr MissingInputs() : Values{}
    {
        for (auto& row : Values)
            for (double& value : row)
                value = kMissingReal;
    }
};

struct MarkerSetting
{
    double Size = 20.0;
    uint32_t Values[3] = {0, 6, 3};
};

// Fields with no default initialiser below keep what they hold over a
// reset (zero at the first start): only the options file gives them.
struct OptionsArea
{
    // Fonts: the data window and its printing, reports, scripts, rich
    // text and graphs; the two spares only the options file keeps.
    StoredFont DataWindowFont;
    StoredFont SpareFont1;
    StoredFont ReportFont;
    StoredFont ScriptFont;
    StoredFont RichTextFont;
    StoredFont GraphFont;
    StoredFont SpareFont2;

    // Graph defaults (graph framework).
    uint16_t GraphStyleWord = 2043;
    uint8_t GraphFlagA = 0;
    uint8_t GraphFlagB = 1;
    uint8_t GraphFlagC = 0;

    // Summary statistics, ROC curves and distribution plots.
    // The percentiles the summary statistics list, bit i for the i-th of
    // twenty (app/framework/percentile_dialogs).
    int32_t PercentileSet = 59760;
    uint8_t RocSettings[2] = {1, 0};
    uint32_t CriterionPlotValues[2] = {2, 0};
    uint8_t CriterionPlotFlags[2] = {0, 1};
    uint8_t RocSettings2[5] = {1, 0, 1, 0, 0};
    uint8_t RocComparisonFlag = 1;
    uint32_t RocSharedValues[2] = {1, 0};
    uint8_t RocSharedFlag = 0;
    // The ROC graph's marker at the optimal point (the graph's own option).
    uint8_t RocOptimalPointMark = 0;
    uint8_t HistogramFlag = 0;
    uint8_t CumulativeDistributionFlags[3] = {1, 1, 0};
    // Its percentage axis: the step, then decimals, tick count and minor
    // ticks, which the Format graph dialog keeps when the user changes them.
    double CumulativeYAxisStep = 20;
    int32_t CumulativeYAxisValues[3] = {0, 6, 3};
    uint8_t BoxPlotFlags[2] = {1, 0};
    uint8_t PassingBablokFlags[4] = {1, 1, 1, 1};
    uint8_t PassingBablokChoices[3] = {0, 0, 0};
    uint32_t PassingBablokBootstrap[2] = {1000, 978}; // replications, seed
    uint8_t DemingFlags[2] = {1, 1};
    uint8_t MountainPlotFlag = 1;
    uint8_t SurvivalFlags[4] = {0, 0, 0, 0};
    uint16_t FrequencyChartStyle = 1;
    uint16_t DataComparisonStyle = 1;
    uint8_t FrequencyChartFlags[3] = {0, 0, 0};
    uint16_t BlandAltmanStyle = 1;
    uint32_t BlandAltmanValue = 0;
    uint8_t BlandAltmanFlags[5] = {0, 0, 0, 0, 0};
    uint8_t BlandAltmanMultipleFlag = 0;
    uint32_t BlandAltmanMultipleValue = 1;
    uint8_t MethodComparisonValue = 0;
    uint32_t RegressionModel = 2;
    uint8_t RegressionPlotFlags[4] = {0, 0, 0, 0};
    uint32_t RegressionPlotValue = 0;
    uint8_t LogisticSettings[2] = {0, 0};
    double ClassificationCutoff = 0.5;
    // Logistic, probit and Cox regression: a categorical variable's first
    // level, not its most frequent one, is the reference. The options file
    // does not carry it.
    uint8_t CategoricalReferenceFirst = 0;
    uint8_t DotDiagramFlag = 0;
    uint8_t KappaFlag = 1;
    uint16_t KappaValue = 0;
    uint32_t GraphWindowSizes[4] = {512, 420, 512, 384}; // two width-height pairs
    uint16_t NormalityTest = 3;
    uint16_t NormalPlotValue = 0;
    uint8_t CvDuplicatesFlag = 1;

    // Graph copying, printing and export.
    uint32_t GraphExportSizeRule = 0; // 0..2
    uint8_t GraphPrintFlags[2] = {1, 1}; // in colour, portrait
    // The Youden print dialog's choice of printing each case as a job of
    // its own; the options file does not carry it.
    uint8_t YoudenSeparatePrintJobs = 0;
    uint16_t ExportSizeMode = 2; // 1 the graph's proportions, 2 4:3, 3 free
    uint32_t ExportGraphPixels[2] = {1200, 900};
    uint8_t HistogramFlag2 = 0;
    // P values below the precision shown are written in exponent form
    // (app/probability/p_value_text.h).
    uint8_t ScientificSmallPValues = 0;
    uint8_t GraphFlag = 0;

    // The file dialogs' last filters.
    uint8_t OpenTypeFlag = 0;
    uint32_t OpenFilterIndex = 1;
    uint32_t WindowCaptureFilterIndex = 4;
    uint32_t ReportSaveFilterIndex = 1;
    uint16_t RichTextSaveFilterIndex = 1;

    // Reference intervals, rank correlation, regression.
    uint16_t ReferenceIntervalChoices[3] = {1, 0, 1};
    uint8_t ReferenceIntervalFlags[2] = {1, 0};
    uint8_t ReferenceIntervalSharedFlag = 0;
    uint32_t ReferenceIntervalSharedValue = 0;
    uint32_t ReferenceIntervalValue = 265;
    uint32_t CovariateIntervalValues[3] = {224, 96, 66};
    uint16_t Spare1;
    uint16_t RankCorrelationFlag = 1;
    uint16_t RegressionSelection = 0;
    double StepwiseThresholds[2] = {0.05, 0.1}; // P to enter, P to remove
    uint8_t MultipleRegressionFlags[2] = {0, 0};

    // The data window.
    uint8_t ShowGridLines = 1;
    int16_t DataWindowPlacement[4] = {20, 20, 504, 384}; // x, y, width, height
    uint8_t DataWindowMaximised = 0;
    uint8_t ShowCellEntryBar = 1;
    uint8_t FindFlags[3] = {1, 0, 1};
    // Values only and empty cells only of the fill-column command; the data
    // window's start-up sets both.
    uint8_t FillFlags[2];
    uint8_t CellValueListOn = 1;
    uint8_t ShowDataWindowOnOpen = 1;
    uint8_t FrameFlag = 1;

    // The frame's bars, per screen mode (FullScreenMode).
    uint8_t ShowStatusBar[2] = {1, 0};
    uint8_t ShowStandardToolbar[2] = {1, 0};
    uint8_t ShowFormatToolbar[2] = {1, 0};

    // Control charts, Youden plots, tables, meta-analysis, probit.
    // The charts' rules are ControlChartRuleSettings of the option dialogs
    // (app/framework/option_dialogs.h); this is the chart's own setting.
    uint8_t ControlChartFlag = 1;
    uint16_t YoudenPlotStyle = 3;
    uint8_t YoudenPlotFlags[3] = {0, 0, 1};
    uint16_t YoudenPlotValues[2] = {2, 2};
    uint32_t MultiVariableTableValue = 18099;
    uint8_t MultiVariableTableFlag = 0;
    uint32_t SerialMeasurementValues[3] = {9, 0, 0};
    uint8_t SerialMeasurementFlag = 0;
    uint32_t SerialMeasurementValue = 3;
    uint8_t MetaAnalysisFlags[3] = {1, 1, 1};
    uint32_t MetaAnalysisValue = 0;
    uint8_t MetaAnalysisFlags2[2] = {0, 0};
    uint8_t ProbitSettings[3] = {1, 1, 0};
    uint16_t VariableEditorFlag = 1;

    // The calculators.
    double CiSampleSizeValue;
    MissingInputs<9, 5> CiSampleSizeInputs;
    uint32_t CiSampleSizeChoice = 0;
    double TestSampleSizeLevels[2] = {0.05, 0.2}; // alpha, beta
    MissingInputs<14, 6> TestSampleSizeInputs;

    // Tests and multiple graphs.
    uint32_t TTestFlag = 0;
    uint32_t MultipleGraphsStyle = 3;
    uint32_t MultipleGraphsFlags[2] = {1, 1};
    uint8_t MultipleVariablesFlags[2] = {0, 0};
    uint32_t MultipleVariablesValues[3] = {0, 1, 1};

    // The data tools.
    uint8_t ToolEmptyColumnsOnly = 1;
    int32_t RandomValuesKind = 0;
    uint8_t ToolClearColumnFirst = 1;

    // The document was modified when the program last ended (the data
    // window's half of that state is DataWindowWasOpen).
    uint8_t ExitDocumentModified = 0;

    // Graph markers of histograms, scatter diagrams and ROC plots.
    MarkerSetting MarkerSettings[3];
    uint32_t OfficeValue = 0;
    uint8_t ScatterFlag = 0;
    uint32_t ScatterValue = 2;
    // Summary statistics: the trimmed mean (flag 0) and the geometric mean
    // (flag 1) on, the trimmed percentage and the harmonic mean on.
    uint8_t SummaryStatisticsFlags[2] = {0, 0};
    uint32_t SummaryStatisticsValue = 10;
    uint8_t SummaryStatisticsFlag2 = 0;
    uint32_t MultipleLineValue = 64;
    uint8_t MultipleLineFlags[2] = {0, 0};
    uint32_t MultipleLineValue2 = 1;
    uint32_t LineScatterSizes[2] = {5, 80};
    uint32_t IccSettings[2] = {0, 0};
    uint8_t PowerBoxCoxForm = 0;
    uint8_t CalculatorValue;
    uint32_t ExportResolution = 300; // dots per inch of exported pictures
    uint8_t RegressionFlag = 0;
    uint8_t CronbachFlag = 1;
    uint8_t GraphWindowFlag = 1;
    uint8_t StackNumbersFromNames = 0;
    uint32_t OutlierSettings[3] = {16, 1, 10};

    // The navigator panel; its width follows the screen's scale.
    uint32_t NavigatorWidth = 224;
    uint32_t NavigatorValue = 200;
    uint8_t NavigatorFlag = 1;
    uint8_t ShowNavigatorPanel[2] = {1, 1}; // per screen mode
    uint8_t ResponsivenessFlag = 1;

    // The procedure dialogs' name lists and expression completion.
    uint8_t SkipColumnNameList = 1;
    uint8_t NameCompletionOn = 1;
    // --- The variables list: its names alphabetically, else variables in
    // worksheet column order (app/document/variables_list).
    uint8_t ListVariablesAlphabetically = 1;
    uint8_t MultipleComparisonFlag = 0;
    // Windows metafiles are written with the placeable header.
    uint8_t PlaceableMetafileHeader = 0;
    uint8_t GraphClipboardFlag;
    // The ROC bootstrap is AdvancedRocOptions of the option dialogs.
    uint8_t RocFlag = 0;
    uint32_t CovariateIntervalBootstrap[3] = {5000, 978, 0};
    uint8_t ForestPlotFlags[2] = {1, 1};
    // Which of the two control-help tables the calculators use.
    uint8_t CalculatorHelpFlag = 0;

    // ANOVA and rank tests, polar and function plots, nonlinear regression.
    double KruskalWallisAlpha = 0.05;
    uint32_t KruskalWallisValue = 0;
    double FriedmanAlpha = 0.05;
    double CochranAlpha = 0.05;
    double AnovaAlpha = 0.05;
    uint32_t AnovaValue = 2;
    uint8_t KruskalWallisFlag = 0;
    uint8_t RegressionFlag2 = 0;
    uint32_t NormalPlotFlag = 0;
    uint32_t PolarPlotValue = 1;
    uint8_t PolarPlotFlag = 1;
    uint32_t PolarPlotValue2 = 1;
    uint8_t PolarPlotFlag2 = 0;
    double FunctionPlotRange[4] = {-3.0, 3.0, -2.0, 2.0}; // x from, to; y from, to
    uint8_t FunctionPlotFlag = 1;
    uint8_t NonlinearSettings[2] = {1, 1};
    WCHAR NonlinearModel[kNameCapacity] = {};
    double NonlinearTolerance = 1e-10;
    uint32_t NonlinearIterations = 1000;
    uint8_t RiskSettings[3] = {1, 1, 0};
    uint32_t RankCorrelationBootstrap[2] = {500, 978};
    uint32_t ReferenceIntervalBootstrap[2] = {10000, 978};
    uint32_t ResponsivenessBootstrap[2] = {1000, 978};
    uint8_t ResponsivenessBootstrapFlag = 0;
    uint8_t ExportFlag = 0;
    // Save to Word: new or existing document, landscape, date stamp. The
    // first holds for one run: the options file does not carry it and a
    // return to the defaults keeps it.
    uint8_t WordDocumentChoices[3] = {1, 0, 1};
    uint8_t ScriptWindowFlag = 0;
    uint32_t ScriptWindowValue = 0;
    uint32_t ScriptWindowLayout[3] = {25, 50, 25}; // percentages of the panes
    // Stored when the script window closes; none (length 0) at first.
    WINDOWPLACEMENT ScriptWindowPlacement{};

    // The custom date and time separators of the program's regional
    // settings; 0 takes the system's character.
    WCHAR CustomDateSeparator = 0;
    WCHAR CustomTimeSeparator = 0;
};
extern OptionsArea Options;
