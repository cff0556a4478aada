// The intraclass correlation coefficient run headless as script lines, a
// menu command and a re-run of its saved item: the three forms and their
// bounds in the record and in the report cells against R's
// (tests/app/procedures/anova/r/intraclass_correlation.R: the mean squares of
// anova(lm(value ~ subject + rater)) and the bounds written out with
// qf(0.975, ...)), the published table of Shrout and Fleiss (1979), the
// remembered model and type, the edge cases and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/procedures/anova/intraclass_correlation.h"
#include "app/shell/options_area.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "tests/app/procedures/anova/runs/script_lines.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;
using anova_runs::Variables;
using anova_runs::With;

// Shrout and Fleiss (1979), Table 2: six targets, four judges.
std::vector<Column> SheetSF()
{
    return {NumberColumn(u"J1", {9, 6, 8, 7, 10, 6}), NumberColumn(u"J2", {2, 1, 4, 1, 5, 2}),
            NumberColumn(u"J3", {5, 3, 6, 2, 6, 4}), NumberColumn(u"J4", {8, 2, 8, 6, 9, 7})};
}

// Sheet R: ten subjects, three raters.
const std::vector<double> kR1 = {4.2, 5.1, 3.3, 6.0, 4.8, 5.5, 3.9, 4.4, 6.2, 5.0};
const std::vector<double> kR2 = {4.6, 5.0, 3.9, 6.4, 5.3, 5.2, 4.1, 4.9, 6.0, 5.6};
const std::vector<double> kR3 = {3.8, 4.7, 3.1, 5.7, 4.6, 5.8, 3.5, 4.0, 6.1, 4.7};

// Sheet R plus a shift; with `gap` a row after the first whose second
// measurement is missing.
std::vector<Column> SheetR(double shift = 0.0, bool gap = false)
{
    std::vector<double> r[3] = {kR1, kR2, kR3};
    for (auto& column : r)
        for (double& x : column) x += shift;
    if (gap) {
        r[0].insert(r[0].begin() + 1, 99.0);
        r[1].insert(r[1].begin() + 1, kMissingReal);
        r[2].insert(r[2].begin() + 1, -99.0);
    }
    return {NumberColumn(u"R1", r[0]), NumberColumn(u"R2", r[1]), NumberColumn(u"R3", r[2])};
}

const std::vector<Parameter> kModels[3] = {
    {{u"ICCMODEL", u"RANDOM"}, {u"ICCTYPE", u"AGREEMENT"}},
    {{u"ICCMODEL", u"FIXED"}, {u"ICCTYPE", u"CONSISTENCY"}},
    {{u"ICCMODEL", u"FIXED"}, {u"ICCTYPE", u"AGREEMENT"}},
};

// R's coefficients of each form (one-way, consistency, absolute agreement).
constexpr IntraclassCoefficients kSF[3] = {
    {0.16574176840547541, -0.13293232487475098, 0.72256006232812098, 0.4427971336792686, -0.88444215523812009,
     0.9124154203407755},
    {0.71484071484071487, 0.34246476503392537, 0.94585825995535955, 0.90931554237706946, 0.67567471381630473,
     0.98589167816906231},
    {0.28976377952755922, 0.018786513374712047, 0.76108436964895287, 0.62005054759898925, 0.071136815302503473,
     0.92723204016772198},
};
constexpr IntraclassCoefficients kR[3] = {
    {0.85795921839993194, 0.65678344089197305, 0.9583990749637642, 0.94770064532297471, 0.85165047018507656,
     0.98573746865642065},
    {0.91850337717739072, 0.78393333700813139, 0.97707360023576406, 0.9712737297161832, 0.91585752283083677,
     0.99223924936422381},
    {0.86092715231788075, 0.54521071346938876, 0.96337306988424265, 0.94890510948905105, 0.7824413390190863,
     0.98748544343560518},
};
// Shrout and Fleiss, Table 2, to the two digits printed: ICC(1,1), (1,4);
// (3,1), (3,4); (2,1), (2,4).
constexpr double kPublished[3][2] = {{0.17, 0.44}, {0.71, 0.91}, {0.29, 0.62}};

// The row of the results table whose first cell starts with the label.
const std::vector<std::u16string>* CoefficientRow(const ParsedPage& page, const std::u16string& label)
{
    for (const PageTable& table : page.tables)
        for (const auto& row : table.rows)
            if (!row.empty() && row[0].rfind(label, 0) == 0 && row.size() == 3) return &row;
    return nullptr;
}

class IntraclassCorrelationRun : public ProcedureTest {
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        Options.IccSettings[0] = Options.IccSettings[1] = 0;
    }
    const CapturedPage& Line(const std::vector<Parameter>& parameters)
    {
        RunIntoCapture(u"INTRACLASSCC", parameters);
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        return LastCapturedPage();
    }
};

struct Computed {
    IntraclassCorrelationParams p;
    bool ok = false;
};

std::unique_ptr<Computed> Compute(std::vector<std::u16string> names, int32_t model, int32_t type)
{
    auto c = std::make_unique<Computed>();
    std::memset(&c->p, 0, sizeof c->p);
    for (size_t v = 0; v < names.size(); ++v)
        std::memcpy(c->p.names[v], names[v].c_str(), (names[v].size() + 1) * 2);
    c->p.model = model;
    c->p.type = type;
    c->ok = ComputeIntraclassCorrelation(c->p);
    EndLongOperation();
    return c;
}

// The values in the record equal R's at 1e-10 relative, the published
// table to its two digits, and the report cells R's in their digit rule;
// the script's words are remembered.
TEST_F(IntraclassCorrelationRun, TheThreeFormsEqualR)
{
    const struct {
        const char* name;
        std::vector<Column> sheet;
        std::vector<std::u16string> names;
        const IntraclassCoefficients* expected;
        const char16_t* n;
    } sheets[] = {
        {"Shrout and Fleiss", SheetSF(), {u"J1", u"J2", u"J3", u"J4"}, kSF, u"6"},
        {"sheet R", SheetR(), {u"R1", u"R2", u"R3"}, kR, u"10"},
    };
    const int32_t models[3][2] = {{1, 0}, {0, 1}, {0, 0}};
    for (const auto& s : sheets) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(harness().BuildWorksheet(s.sheet));
        for (int form = 0; form < 3; ++form) {
            SCOPED_TRACE(form + 1);
            const IntraclassCoefficients& r = s.expected[form];
            const auto c = Compute(s.names, models[form][0], models[form][1]);
            ASSERT_TRUE(c->ok);
            ASSERT_TRUE(c->p.computed);
            const IntraclassCoefficients& icc = c->p.icc;
            const double got[6] = {icc.single, icc.singleLow, icc.singleHigh, icc.average, icc.averageLow,
                                   icc.averageHigh};
            const double want[6] = {r.single, r.singleLow, r.singleHigh, r.average, r.averageLow, r.averageHigh};
            for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], want[i], 1e-10 * std::fabs(want[i])) << i;
            if (s.expected == kSF) {
                EXPECT_NEAR(icc.single, kPublished[form][0], 0.005);
                EXPECT_NEAR(icc.average, kPublished[form][1], 0.005);
            }
            const CapturedPage& page = Line(With(Variables(s.names), kModels[form]));
            ASSERT_NE(page.window, nullptr);
            EXPECT_EQ(page.parsed.ValueOf(u"Number of subjects"), s.n);
            const auto* single = CoefficientRow(page.parsed, u"Single measures");
            const auto* average = CoefficientRow(page.parsed, u"Average measures");
            ASSERT_NE(single, nullptr) << page.parsed.CellsText();
            ASSERT_NE(average, nullptr);
            EXPECT_EQ((*single)[1], Fmt(r.single, 4));
            EXPECT_EQ((*single)[2], Interval(r.singleLow, r.singleHigh, 4));
            EXPECT_EQ((*average)[1], Fmt(r.average, 4));
            EXPECT_EQ((*average)[2], Interval(r.averageLow, r.averageHigh, 4));
            EXPECT_EQ(Has(page, "consistency&nbsp;among"), form == 1);
            EXPECT_EQ(Options.IccSettings[0], form == 0 ? 1u : 0u);
            EXPECT_EQ(Options.IccSettings[1], form == 1 ? 1u : 0u);
            EXPECT_TRUE(page.parsed.HasLink(u"cmd:MULTVARPLOT"));
            // The block keeps the model and the type at their offsets.
            ASSERT_EQ(page.blob.size(), 33112u);
            EXPECT_EQ(page.blob[33048], form == 0 ? 1 : 0);
            EXPECT_EQ(page.blob[33052], form == 1 ? 1 : 0);
            EXPECT_EQ(page.blob[33105], 1);
            EXPECT_EQ(page.item->typeId, 505u);
            harness().CloseResultsWindows();
        }
    }
}

// Values large against their spread keep their digits: sheet R + 10^8.
TEST_F(IntraclassCorrelationRun, LargeValuesKeepTheirDigits)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetR(1e8)));
    const auto c = Compute({u"R1", u"R2", u"R3"}, 0, 0);
    ASSERT_TRUE(c->ok);
    EXPECT_NEAR(c->p.icc.single, kR[2].single, 1e-6);
    EXPECT_NEAR(c->p.icc.averageHigh, kR[2].averageHigh, 1e-6);
}

TEST_F(IntraclassCorrelationRun, EdgeCasesAndBadInput)
{
    // Every subject's measurements equal: MSE = MSC = 0.
    const std::vector<Column> equalWithin = {NumberColumn(u"A", {1, 2, 3, 5}), NumberColumn(u"B", {1, 2, 3, 5})};
    const std::vector<Column> sameMeans = {NumberColumn(u"A", {1, 2, 3}), NumberColumn(u"B", {3, 2, 1})};
    // Row 2 lacks R2: left out entirely (sheet R's rows otherwise).
    const std::vector<Column> missing = SheetR(0.0, true);
    const struct {
        const char* name;
        std::vector<Column> sheet;
        std::vector<Parameter> line;
        const char* text;      // the page holds it
        bool table;            // the results table is there
        const char16_t* n;     // subjects shown
    } cases[] = {
        {"one measurement", SheetR(), Variables({u"R1"}), "At least two measurements are needed.", false, u"10"},
        {"one subject", {NumberColumn(u"A", {1}), NumberColumn(u"B", {2})}, Variables({u"A", u"B"}),
         "fewer than 2 subjects", false, u"1"},
        {"the same subject means", sameMeans, Variables({u"A", u"B"}), "at least two values that are not all equal",
         false, u"3"},
        {"equal within every subject", equalWithin, With(Variables({u"A", u"B"}), kModels[0]), "1.0000", true,
         u"4"},
        {"a missing measurement", missing, With(Variables({u"R1", u"", u"R2", u"", u"R3"}), kModels[2]),
         "Measurements", true, u"10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(harness().BuildWorksheet(c.sheet));
        const CapturedPage& page = Line(c.line);
        ASSERT_NE(page.window, nullptr);
        EXPECT_TRUE(Has(page, c.text)) << page.parsed.CellsText();
        EXPECT_EQ(page.parsed.ValueOf(u"Number of subjects"), c.n);
        EXPECT_EQ(CoefficientRow(page.parsed, u"Single measures") != nullptr, c.table);
        EXPECT_EQ(page.parsed.HasLink(u"cmd:MULTVARPLOT"), c.table);
        const std::string name = c.name;
        if (name == "equal within every subject") {
            // The coefficients 1, the intervals missing (no error mean
            // square in the one-way form).
            EXPECT_EQ(*CoefficientRow(page.parsed, u"Single measures"),
                      (std::vector<std::u16string>{(*CoefficientRow(page.parsed, u"Single measures"))[0], u"1.0000",
                                                   u""}));
        }
        if (name == "a missing measurement") {
            // Sheet R's numbers; the variables listed in slot order.
            EXPECT_EQ((*CoefficientRow(page.parsed, u"Single measures"))[1], Fmt(kR[2].single, 4));
            EXPECT_EQ(page.parsed.ValueOf(u"Number of measurements"), u"3");
            EXPECT_EQ(page.blob[6336 + 528 * 2], 'R');
        }
        harness().CloseResultsWindows();
    }
    // Absolute agreement with equal measurements: coefficients 1, bounds
    // missing (the coefficient is exactly 1).
    ASSERT_TRUE(harness().BuildWorksheet(equalWithin));
    for (int form = 0; form < 3; ++form) {
        const auto c = Compute({u"A", u"B"}, form == 0 ? 1 : 0, form == 1 ? 1 : 0);
        ASSERT_TRUE(c->ok);
        EXPECT_EQ(c->p.icc.single, 1.0) << form;
        EXPECT_EQ(c->p.icc.average, 1.0) << form;
        EXPECT_EQ(c->p.icc.singleLow, kMissingReal) << form;
        EXPECT_EQ(c->p.icc.averageHigh, kMissingReal) << form;
    }
}

TEST_F(IntraclassCorrelationRun, FromTheMenuAndReRunFromTheBlock)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetSF()));
    RunCapture menu;
    harness().RunMenuCommand(ID_STATISTICS_INTRACLASS_CORRELATION, IDD_MULTI_INTRACLASS, menu, [&](HWND dialog) {
        for (int v = 0; v < 4; ++v) {
            const char16_t name[3] = {u'J', static_cast<char16_t>(u'1' + v), 0};
            SetDlgItemTextW(dialog, IDC_MULTI_ROW_1 + v, name);
        }
    });
    ReadMissedPages(menu);
    ASSERT_NE(menu.LastPage(), nullptr);
    const CapturedPage& page = *menu.LastPage();
    // The remembered two-way absolute agreement.
    EXPECT_EQ((*CoefficientRow(page.parsed, u"Single measures"))[1], Fmt(kSF[2].single, 4));
    EXPECT_TRUE(LastIntraclassCorrelationDialogConfirmed());
    ASSERT_TRUE(page.item.has_value());
    const SavedAnalysis item = *page.item;
    EXPECT_EQ(std::u16string(item.name), u"J1, J2, J3, J4");
    harness().CloseResultsWindows();

    // A block made byte by byte: J1 and J2 in slots 3 and 11, the one-way model.
    std::vector<uint8_t> blob(33112, 0);
    for (int slot : {3, 11}) blob[6336 + 528 * slot] = 'J';
    blob[6336 + 528 * 3 + 2] = '1';
    blob[6336 + 528 * 11 + 2] = '2';
    blob[33048] = 1;
    RunCapture rerun;
    ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
    ReadMissedPages(rerun);
    ASSERT_NE(rerun.LastPage(), nullptr);
    const CapturedPage& again = *rerun.LastPage();
    EXPECT_EQ(again.parsed.ValueOf(u"Number of measurements"), u"2");
    EXPECT_TRUE(Has(again, "One-way random effects"));
}

TEST_F(IntraclassCorrelationRun, EscDuringReadingGivesNoReport)
{
    std::vector<double> a, b;
    for (int32_t i = 0; i < 30000; ++i) {
        a.push_back((i * 37) % 101);
        b.push_back((i * 53) % 97);
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"A", a), NumberColumn(u"B", b)}));
    const std::vector<Parameter> line = Variables({u"A", u"B"});
    const int32_t polls = harness().CountLinePolls(u"INTRACLASSCC", line);
    ASSERT_GT(polls, 10);
    ExpectEscStopsAtPolls(u"INTRACLASSCC", line, polls, PollsToStopAt(polls));
}

} // namespace
