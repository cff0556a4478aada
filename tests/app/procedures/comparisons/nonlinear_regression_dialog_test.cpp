// The checks of the nonlinear regression dialog: the bounds of the
// tolerance and of the iteration limit, x against y, the seeded history, and
// the parameter rows listed again when the model changed after listing.
#include "app/formula/model_parameters.h"
#include "app/procedures/comparisons/nonlinear_regression_dialog.h"
#include "lang/comparisons_ids.h"
#include "lang/framework_ids.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Rows = std::array<NonlinearParameterRow, kNonlinearRegressionParameters>;

void SetRow(NonlinearParameterRow& row, std::u16string_view name, std::u16string_view start)
{
    std::memset(&row, 0, sizeof(row));
    std::copy(name.begin(), name.end(), row.name);
    std::copy(start.begin(), start.end(), row.startText);
}

std::u16string Text(const WCHAR* text)
{
    return std::u16string(text);
}

TEST(NonlinearRegressionDialog, ToleranceAndIterationBounds)
{
    struct Case
    {
        bool isNumber;
        double value;
        uint32_t tolerance, iterations;
    };
    const Case cases[] = {
        {true, 0.1, 0, IDS_NLR_ITERATIONS_NOT_WHOLE},
        {true, 1e-16, 0, IDS_NLR_ITERATIONS_NOT_WHOLE},
        {true, 0.11, IDS_NLR_TOLERANCE_OUT_OF_RANGE, IDS_NLR_ITERATIONS_NOT_WHOLE},
        {true, 1e-17, IDS_NLR_TOLERANCE_OUT_OF_RANGE, IDS_NLR_ITERATIONS_NOT_WHOLE},
        {false, 0.0, IDS_NLR_TOLERANCE_NOT_NUMBER, IDS_NLR_ITERATIONS_NOT_WHOLE},
        {true, 10, IDS_NLR_TOLERANCE_OUT_OF_RANGE, 0},
        {true, 10000, IDS_NLR_TOLERANCE_OUT_OF_RANGE, 0},
        {true, 9, IDS_NLR_TOLERANCE_OUT_OF_RANGE, IDS_NLR_ITERATIONS_OUT_OF_RANGE},
        {true, 10001, IDS_NLR_TOLERANCE_OUT_OF_RANGE, IDS_NLR_ITERATIONS_OUT_OF_RANGE},
        {true, 10.5, IDS_NLR_TOLERANCE_OUT_OF_RANGE, IDS_NLR_ITERATIONS_NOT_WHOLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(CheckNonlinearTolerance(c.isNumber, c.value), c.tolerance);
        EXPECT_EQ(CheckNonlinearIterationLimit(c.isNumber, c.value), c.iterations);
    }
}

TEST(NonlinearRegressionDialog, StartValueTexts)
{
    struct Case
    {
        const char16_t* text;
        uint32_t alert;
        double value;
    };
    const Case cases[] = {
        {u"250", 0, 250.0},
        {u"5E-4", 0, 5e-4},
        {u"-1.5e+2", 0, -150.0},
        {u"", IDS_NLR_EMPTY_START_VALUE, 0.0},
    };
    for (const Case& c : cases) {
        double value = -1.0;
        EXPECT_EQ(ReadNonlinearStartValue(WideView(std::u16string_view(c.text)), value), c.alert);
        EXPECT_EQ(value, c.value);
    }
}

TEST(NonlinearRegressionDialog, XEqualToYIgnoringCase)
{
    EXPECT_EQ(CheckNonlinearVariables(WideView(u"Dose"), WideView(u"DOSE")),
              IDS_VARS_SAME_VARIABLE);
    EXPECT_EQ(CheckNonlinearVariables(WideView(u"Dose"), WideView(u"Response")), 0u);
}

// A history of this test: the newest first, an equal text moved to the
// front, as the program's lists keep it.
std::vector<std::u16string> g_models;

void AddFakeModel(WideView model)
{
    const std::u16string text(model.data(), model.length());
    std::erase(g_models, text);
    g_models.insert(g_models.begin(), text);
}

void ForEachFakeModel(NonlinearModelHistoryCallback callback, void* context)
{
    for (const std::u16string& text : g_models)
        callback(WideView(std::u16string_view(text)), 0, context);
}

TEST(NonlinearRegressionDialog, HistoryIsSeededOnceAndTakesTheAcceptedModel)
{
    SetNonlinearModelHistoryServices({});
    EXPECT_FALSE(SeedNonlinearModelHistory());
    EXPECT_FALSE(AddNonlinearModelToHistory(WideView(std::u16string_view(u"a*x"))));

    g_models.clear();
    SetNonlinearModelHistoryServices(
        {[] { return g_models.empty(); }, AddFakeModel, ForEachFakeModel});
    ASSERT_TRUE(SeedNonlinearModelHistory());
    const std::vector<std::u16string> seeded = {u"a+(d/(1+(x/c)^b)^e)", u"d+(a-d)/(1+(x/c)^b)",
                                                u"a+b*x", u"a+b*x+c*x^2", u"a+b*x+c*x^2+d*x^3"};
    EXPECT_EQ(g_models, seeded);
    // A history that holds entries is not seeded again.
    ASSERT_TRUE(AddNonlinearModelToHistory(WideView(std::u16string_view(u"a+b*x"))));
    ASSERT_TRUE(SeedNonlinearModelHistory());
    EXPECT_EQ(g_models.front(), u"a+b*x");
    EXPECT_EQ(g_models.size(), 5u);
    std::vector<std::u16string> listed;
    ASSERT_TRUE(ForEachNonlinearModel(
        [](WideView text, int32_t, void* context) {
            static_cast<std::vector<std::u16string>*>(context)->emplace_back(text.data(),
                                                                             text.length());
        },
        &listed));
    EXPECT_EQ(listed, g_models);
    SetNonlinearModelHistoryServices({});
}

TEST(NonlinearRegressionDialog, ModelChangedAfterListingIsListedAgain)
{
    struct Case
    {
        const char16_t* model;
        int32_t count;
        bool changed;
        int32_t firstEmpty;
        std::array<const char16_t*, 3> names, starts;
    };
    // The rows listed and typed for "a+b*x": a = 1, b = 2.
    const Case cases[] = {
        {u"a+b*x", 2, false, -1, {u"a", u"b", u""}, {u"1", u"2", u""}},
        {u"A+B*x", 2, false, -1, {u"A", u"B", u""}, {u"1", u"2", u""}},
        {u"p+q*x", 2, true, 0, {u"p", u"q", u""}, {u"", u"", u""}},
        {u"a+b*x+c*x^2", 3, true, 2, {u"a", u"b", u"c"}, {u"1", u"2", u""}},
        {u"b*x+a", 2, true, -1, {u"b", u"a", u""}, {u"2", u"1", u""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model, c.model + std::char_traits<char16_t>::length(c.model)));
        Rows rows{};
        SetRow(rows[0], u"a", u"1");
        SetRow(rows[1], u"b", u"2");
        bool changed = false;
        const int32_t count =
            RelistParameterRows(WideView(std::u16string_view(c.model)), rows.data(), 2, changed);
        ASSERT_EQ(count, c.count);
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(FirstEmptyStartValue(rows.data(), count), c.firstEmpty);
        for (int32_t i = 0; i < count; ++i) {
            EXPECT_EQ(Text(rows[i].name), c.names[i]);
            EXPECT_EQ(Text(rows[i].startText), c.starts[i]);
        }
    }
}

TEST(NonlinearRegressionDialog, ModelWithoutParametersLeavesTheRows)
{
    for (const char16_t* model : {u"", u"2*x", u"a+*x"}) {
        Rows rows{};
        SetRow(rows[0], u"a", u"1");
        bool changed = true;
        EXPECT_EQ(
            RelistParameterRows(WideView(std::u16string_view(model)), rows.data(), 1, changed), 0);
        EXPECT_FALSE(changed);
        EXPECT_EQ(Text(rows[0].startText), u"1");
    }
}

TEST(NonlinearRegressionDialog, OkStopsAtTheFirstFailedCheck)
{
    struct Case
    {
        const char16_t* model;
        const char16_t* y;
        double tolerance, limit;
        uint32_t alert, control;
        int32_t row;
    };
    // The rows listed and typed for "a+b*x": a = 250, b = 5E-4.
    const Case cases[] = {
        {u"a+b*x", u"Y", 1e-10, 1000, 0, 0, -1},
        {u"", u"Y", 1e-10, 1000, IDS_NLR_EMPTY_MODEL, IDC_NLR_MODEL, -1},
        {u"2*x", u"Y", 1e-10, 1000, IDS_NLR_INVALID_MODEL, IDC_NLR_MODEL, -1},
        // A model typed after listing is listed again and stops at its first
        // new parameter.
        {u"p+q*x", u"Y", 1e-10, 1000, IDS_NLR_EMPTY_START_VALUE, IDC_NLR_PARAMETER_LIST, 0},
        {u"a+b*x+c*x^2", u"Y", 1e-10, 1000, IDS_NLR_EMPTY_START_VALUE, IDC_NLR_PARAMETER_LIST, 2},
        {u"a+b*x", u"x", 1e-10, 1000, IDS_VARS_SAME_VARIABLE, IDC_NLR_VARIABLE_X, -1},
        {u"a+b*x", u"Y", 0.11, 1000, IDS_NLR_TOLERANCE_OUT_OF_RANGE, IDC_NLR_TOLERANCE, -1},
        {u"a+b*x", u"Y", 1e-10, 10001, IDS_NLR_ITERATIONS_OUT_OF_RANGE, IDC_NLR_ITERATION_LIMIT,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model, c.model + std::char_traits<char16_t>::length(c.model)));
        Rows rows{};
        SetRow(rows[0], u"a", u"250");
        SetRow(rows[1], u"b", u"5E-4");
        NonlinearDialogEntries entries{WideView(std::u16string_view(c.model)),
                                       WideView(std::u16string_view(u"X")),
                                       WideView(std::u16string_view(c.y)),
                                       true,
                                       c.tolerance,
                                       true,
                                       c.limit,
                                       rows.data(),
                                       2};
        std::array<double, kNonlinearRegressionParameters> starts{};
        const NonlinearDialogCheck check =
            ValidateNonlinearRegressionEntries(entries, starts.data());
        EXPECT_EQ(check.alert, c.alert);
        EXPECT_EQ(check.control, c.control);
        EXPECT_EQ(check.row, c.row);
        if (c.alert == 0) {
            EXPECT_EQ(entries.rowCount, 2);
            EXPECT_EQ(starts[0], 250.0);
            EXPECT_EQ(starts[1], 5e-4);
        }
    }
}

} // namespace
