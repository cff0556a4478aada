// The data tools' fixture with the formula machine connected and a fuller
// statistics double for the tools that sort and cut:
// a reader of a variable under a filter that evaluates every row as the
// program's reader does (and can be told to stop after some values), sorts
// that keep equal values in row order, and the percentile by the rank
// n p / 100 + 0.5.
#pragma once

#include <algorithm>
#include <numeric>
#include <vector>

#include "app/base/ui_strings.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/formula_evaluation.h"
#include "app/formula/machine_services.h"
#include "app/formula/text_functions.h"
#include "app/worksheet/data_tool_services.h"
#include "app/worksheet/data_tools.h"
#include "app/worksheet/formula_cells.h"
#include "common/balloons.h"
#include "common/english_bundle.h"
#include "platform/dialog_testing.h"
#include "platform/core.h"
#include "platform/user.h"
#include "tests/app/worksheet/data_tools_fixture.h"

namespace worksheet_test {

struct StatisticsDouble {
    std::vector<double> vectors[5];
    std::vector<int32_t> rows;
    int32_t stopAfter = -1; // the read stops (Esc) after this many values
    int reads = 0;
};
inline StatisticsDouble& Statistics()
{
    static StatisticsDouble s;
    return s;
}

class ToolRunTest : public DataToolsTest {
protected:
    void SetUp() override
    {
        DataToolsTest::SetUp();
        ConnectFormulaMachine();
        SetFormulaMachineSheet(WorksheetMachineSheet());
        SetTextFunctionServices(WorksheetTextFunctionServices());
        SetDataToolStatistics(Lent());
        Restart();
    }
    void TearDown() override
    {
        SetWorksheetEvaluator(ConstantOnlyEvaluator());
        DataToolsTest::TearDown();
    }
    // An empty sheet, journal and tool record for the next case of a table,
    // with the switches a case changed through its dialog at their defaults.
    void Restart()
    {
        Record() = Recorder{};
        FreeWorksheetStore();
        InitWorksheetStoreModule();
        ASSERT_TRUE(InitWorksheetStore());
        LendSheetToCompiler();
        Statistics() = StatisticsDouble{};
        for (auto& v : Statistics().vectors) v.assign(64, 0.0);
        Statistics().rows.assign(64, 0);
        Doubles() = ToolDoubles{};
        ResetDataToolOptions();
        emptyOnly_ = 1;
        clearFirst_ = 1;
        DataToolCommandAccepted = false;
        QvClearDialogAnswers();
    }

    static DataToolStatistics Lent()
    {
        DataToolStatistics s{};
        s.ReadVariableByGroups = ReadByRows;
        s.GetWorkVector = [](int32_t v) { return Statistics().vectors[v].data(); };
        s.GetWorkRowNumbers = [] { return Statistics().rows.data(); };
        s.SortWorkVector = [](int32_t v, int32_t n) {
            SortAlong(v, n, [](int32_t, const std::vector<int32_t>& order) {
                std::vector<int32_t> rows = Statistics().rows;
                for (size_t i = 0; i < order.size(); ++i) Statistics().rows[i + 1] = rows[order[i]];
            });
            return true;
        };
        s.SortWorkVectorPairValuesOnly = [](int32_t a, int32_t b, int32_t n) {
            SortAlong(a, n, [b](int32_t, const std::vector<int32_t>& order) {
                std::vector<double> moved = Statistics().vectors[b];
                for (size_t i = 0; i < order.size(); ++i) Statistics().vectors[b][i + 1] = moved[order[i]];
            });
            return true;
        };
        s.WorkVectorPercentile = [](int32_t v, int32_t n, double p, double& value) {
            const std::vector<double>& a = Statistics().vectors[v];
            const double h = n * p / 100.0 + 0.5;
            if (h <= 1) value = a[1];
            else if (h >= n) value = a[n];
            else {
                const int32_t lo = static_cast<int32_t>(h);
                value = a[lo] + (h - lo) * (a[lo + 1] - a[lo]);
            }
            return true;
        };
        return s;
    }

    // Orders elements 1..n of vector v ascending (equal values keep their
    // order) and lets moveAlong rearrange what goes with them.
    template <typename MoveAlong>
    static void SortAlong(int32_t v, int32_t n, MoveAlong moveAlong)
    {
        std::vector<double>& a = Statistics().vectors[v];
        std::vector<int32_t> order(n);
        std::iota(order.begin(), order.end(), 1);
        std::stable_sort(order.begin(), order.end(), [&a](int32_t x, int32_t y) { return a[x] < a[y]; });
        std::vector<double> sorted(a);
        for (int32_t i = 0; i < n; ++i) sorted[i + 1] = a[order[i]];
        a = sorted;
        moveAlong(v, order);
    }

    static bool ReadByRows(WideView variable, WideView criterion, int32_t vector, int32_t& count)
    {
        StatisticsDouble& s = Statistics();
        ++s.reads;
        count = 0;
        uint8_t code[kFormulaCodeCapacity], filter[kFormulaCodeCapacity];
        uint16_t length = 0, filterLength = 0;
        if (!CompileFormula(0, -1, -1, variable, code, kFormulaCodeCapacity, length)) return false;
        if (criterion.length() != 0 &&
            !CompileFormula(0, -1, -1, criterion, filter, kFormulaCodeCapacity, filterLength))
            return false;
        for (int32_t row = 1; row <= LastUsedRow; ++row) {
            if (filterLength && !EvaluateCondition(row, filterLength, filter, kFormulaCodeCapacity)) continue;
            double x = 0;
            WCHAR text[kNameCapacity];
            if (!EvaluateNumber(row, length, code, kFormulaCodeCapacity, x, WideSpan(text, kNameCapacity)))
                continue;
            if (count == s.stopAfter) return false;
            ++count;
            if (static_cast<size_t>(count) + 2 > s.rows.size()) {
                s.rows.resize(count * 2 + 2);
                for (auto& v : s.vectors) v.resize(count * 2 + 2);
            }
            s.vectors[vector][count] = x;
            s.rows[count] = row;
        }
        return true;
    }

    // A column of numbers under a header, from row 1.
    static void Column(int32_t column, std::u16string_view header, const std::vector<double>& values)
    {
        Text(column, 0, header);
        for (size_t i = 0; i < values.size(); ++i) Number(column, static_cast<int32_t>(i) + 1, values[i]);
    }
    static std::vector<double> Values(int32_t column, int32_t first, int32_t last)
    {
        std::vector<double> out;
        for (int32_t r = first; r <= last; ++r) out.push_back(Value(column, r));
        return out;
    }
    // The message box of the next error, answered.
    static void AnswerMessageBox() { QvAnswerDialog(QV_DIALOG_MESSAGE_BOX), QvAnswerPress(IDOK); }

    // The texts of the next message box, read while it is open; answered OK.
    static void CaptureMessageBox(std::u16string& texts)
    {
        QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
        QvAnswerCall(
            [](HWND box, void* context) {
                auto& out = *static_cast<std::u16string*>(context);
                for (HWND child = FindWindowExW(box, nullptr, nullptr, nullptr); child;
                     child = FindWindowExW(box, child, nullptr, nullptr)) {
                    WCHAR text[1024] = {};
                    GetWindowTextW(child, text, 1024);
                    out += text;
                    out += u"\n";
                }
            },
            &texts);
        QvAnswerPress(IDOK);
    }
    // After OK: whether the dialog stayed open (the next action reaches it)
    // with an alert balloon beside it; then Cancel.
    struct Refusal {
        bool open = false;
        bool balloon = false;
    };
    static void NoteRefusal(Refusal& refusal)
    {
        QvAnswerCall(
            [](HWND, void* context) {
                auto& r = *static_cast<Refusal*>(context);
                r.open = true;
                HWND balloon = qvtest::FindBalloon();
                r.balloon = balloon != nullptr;
                if (balloon) DestroyWindow(balloon);
            },
            &refusal);
        QvAnswerCancel();
    }
};

} // namespace worksheet_test
