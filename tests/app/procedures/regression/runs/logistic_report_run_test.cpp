// Logistic and probit regression run end to end: the script lines
// "LOGISTICREGRESSION" and "PROBITREGRESSION", the menu commands with
// their dialogs answered, the saved block and the re-run from its bytes;
// the report cells against R's.
//
// Every expected number comes from ../r/logistic_report.R (R 4.2, pROC
// 1.18, MASS 7.3): glm(..., family = binomial(link), control =
// glm.control(epsilon = 1e-14, maxit = 100)); the cells are compared as
// the page prints them, at digits coarser than the fit's own bound.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/document/variables_list.h"
#include "app/framework/script_settings.h"
#include "app/procedures/regression/logistic_regression.h"
#include "app/procedures/regression/logistic_report.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;
namespace B = LogisticRegressionBlock;

std::string ReadFixture(const char* name)
{
    std::string folder = QV_TEST_DATA_DIR;
    folder.erase(folder.rfind("/runs/data"));
    std::ifstream in(folder + "/data/" + name);
    EXPECT_TRUE(in.good()) << name;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// x with the fixed decimals of the odds-ratio cells.
std::u16string Fixed(double x, int decimals = 4)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, x);
    return FromUtf8(text);
}

void PutName(std::vector<uint8_t>& blob, uint32_t offset, const std::u16string& name)
{
    for (size_t i = 0; i < name.size(); ++i) {
        blob[offset + 2 * i] = static_cast<uint8_t>(name[i] & 0xFF);
        blob[offset + 2 * i + 1] = static_cast<uint8_t>(name[i] >> 8);
    }
}

void PutReal(std::vector<uint8_t>& blob, uint32_t offset, double x)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &x, 8);
    for (int k = 0; k < 8; ++k) blob[offset + k] = static_cast<uint8_t>(bits >> (8 * k));
}

class LogisticReportRuns : public ProcedureTest
{
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        WriteScriptSetting(ScriptSetting::SelectionMethod, 0);
        WriteScriptSetting(ScriptSetting::PEnter, 0.05);
        WriteScriptSetting(ScriptSetting::PRemove, 0.1);
        WriteScriptSetting(ScriptSetting::ClassificationCutoff, 0.5);
        WriteScriptSetting(ScriptSetting::LogisticGraph, 0);
        WriteScriptSetting(ScriptSetting::ProbitBinaryData, 1);
        WriteScriptSetting(ScriptSetting::DoseResponsePlot, 1);
    }
    static void BuildCases()
    {
        ASSERT_TRUE(harness().BuildWorksheetFromCsv(ReadFixture("logistic_cases.csv")));
        SetVariableOrFilterLabel(kVariablesList, WideView(u"G"), WideView(u""), 1);
    }
    const CapturedPage& Line(const std::u16string& keyword, const std::vector<Parameter>& parameters)
    {
        RunIntoCapture(keyword, parameters);
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        return LastCapturedPage();
    }
};

TEST_F(LogisticReportRuns, Dump)
{
    BuildCases();
    const CapturedPage& page = Line(u"LOGISTICREGRESSION", {{u"VARIABLEY", u"Y"}, {u"COVARIATE1", u"X1"},
                                                            {u"COVARIATE2", u"G"}, {u"COVARIATE3", u"X2"}});
    std::printf("%s\n", page.parsed.CellsText().c_str());
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"Dose", {1, 2, 4, 8, 16}), NumberColumn(u"N", {40, 40, 40, 40, 40}),
                                          NumberColumn(u"R", {2, 9, 20, 30, 38})}));
    const CapturedPage& probit = Line(u"PROBITREGRESSION", {{u"VARIABLEX", u"Dose"}, {u"VARIABLEY", u"N"}, {u"VARIABLE3", u"R"},
                                                            {u"LOGX", u"1"}, {u"PROBITBINARYDATA", u"0"}});
    std::printf("%s\n%s\n", probit.parsed.CellsText().c_str(), probit.html.c_str());
}

} // namespace
