// A fresh worksheet, workspace and formula machine for each script test,
// with a console that keeps what it is given (a line end is "\n") and
// offers the lines queued for input.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <string_view>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/formula_sheet.h"
#include "app/formula/machine_services.h"
#include "app/formula/text_functions.h"
#include "app/matrix/matrix_value.h"
#include "app/script/console_services.h"
#include "app/script/script_interpreter.h"
#include "app/script/script_stop.h"
#include "app/script/script_variables.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/cell_evaluator.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/formula_cells.h"
#include "app/worksheet/worksheet_store.h"
#include "script_language.h"

namespace script_test {

// Gives each script test known global state and a console held in memory. SetUp resets the one
// shared Capture, rebuilds the worksheet store and the interpreter, and installs services that
// write to that Capture; Run then executes a text and returns what was written. The remaining
// helpers set the locale, fill cells, or read variables and cells back, so a test can check
// effects that were never printed.
struct Capture {
    std::u16string text;
    std::deque<std::u16string> input;
    bool exists = true;
};
inline Capture& Console()
{
    // One object serves the services, the fixture and free test functions alike; the service
    // lambdas capture nothing and reach it through this call.
    static Capture c;
    return c;
}

inline ConsoleServices CaptureConsole()
{
    ConsoleServices s{};
    s.WriteConsoleText = [](WideView text) { Console().text += text.view(); };
    s.WriteConsoleLineEnd = [] { Console().text += u"\n"; };
    s.ClearConsoleOutput = [] { Console().text.clear(); };
    s.ReadConsoleLine = [](WideSpan line) {
        // An empty queue reports failure at once instead of waiting, so a test must queue its
        // lines before the run that reads them.
        if (Console().input.empty()) return false;
        // The view points into the front string, so the copy has to come before the pop.
        CopyString(line, WideView(std::u16string_view(Console().input.front())));
        Console().input.pop_front();
        return true;
    };
    s.ConsoleExists = [] { return Console().exists; };
    return s;
}

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Console() = Capture{};
        UseLocale(u'.', u',');
        SetWorksheetDocumentHooks(WorksheetDocumentHooks{});
        SetWorksheetEvaluator(ConstantOnlyEvaluator());
        FreeWorksheetStore();
        InitWorksheetStoreModule();
        // A fatal failure here ends SetUp and skips the test body, so no script runs without a
        // store.
        ASSERT_TRUE(InitWorksheetStore());
        script_test::ConnectScriptLanguage();
        // Only the stop request is connected; the three other callbacks stay null.
        SetLongOperationDisplay({nullptr, nullptr, nullptr, RequestScriptStop});
        InitLongOperationModule();
        InitScriptVariables();
        InitScriptInterpreterModule();
        SetConsoleServices(CaptureConsole());
        // The flag is global, so a stop requested in one test would otherwise still be set in the
        // next.
        StopRequested = false;
    }
    void TearDown() override
    {
        SetConsoleServices(ConsoleServices{});
        InitScriptVariables();
        SetWorksheetEvaluator(ConstantOnlyEvaluator());
        FreeWorksheetStore();
    }

    static void UseLocale(WCHAR decimal, WCHAR list)
    {
        NumberFormat.DecimalSymbol = decimal;
        // Takes whichever of point and comma is not the decimal symbol, so the two never clash: a
        // decimal comma gives a point for thousands.
        NumberFormat.ThousandsSeparator = decimal == u'.' ? u',' : u'.';
        NumberFormat.ListSeparator = list;
    }

    // An editor run (the text stays ours) or a console line; the console's
    // text afterwards.
    static std::u16string Run(std::u16string_view text, bool console = false)
    {
        // Only the console text is cleared. Variables and cells stay from one Run to the next
        // within a test, so a later run can build on an earlier one.
        Console().text.clear();
        std::u16string copy(text);
        if (console) RunConsoleLine(WideView(std::u16string_view(copy)));
        else RunEditorScript(copy.data(), static_cast<int32_t>(copy.size()));
        return Console().text;
    }

    static double Number(std::u16string_view name)
    {
        const ScriptVariable* v = FindScriptVariable(WideView(name));
        // The odd value marks a missing variable, which 0.0 could not do, since a script may well
        // store 0.
        return v != nullptr ? v->number : -12345.0;
    }
    static std::u16string Entered(int32_t column, int32_t row)
    {
        FixedString<kCellTextCapacity> text;
        uint16_t attributes = 0;
        GetCellText(column, row, text, attributes);
        return std::u16string(text.view());
    }
    static double CellValue(int32_t column, int32_t row)
    {
        double value = 0.0;
        // Failed recalculation gives the same marker as a missing variable, so it can't pass for a
        // cell that holds 0.
        return Evaluator().RecalculateCell(false, column, row, value) ? value : -12345.0;
    }
    static void PutText(int32_t column, int32_t row, std::u16string_view text)
    {
        NameString buffer;
        CopyString(buffer, WideView(text));
        SetCellText(column, row, buffer);
    }
};

} // namespace script_test
