// Script text as a user types or loads it: any text run in console and in
// editor mode on a small sheet, with a console that keeps what it is given,
// must end without a crash or a leak. The first byte chooses the mode; the
// rest is read as UTF-16 code units, so lone surrogates come in too. The
// fake user presses Esc before each run, which the interpreter sees at its
// first poll, after a few thousand statements: a text that loops ends.
// Every procedure keyword's run entry is a spy that counts its call, and
// after each run every text of the script argument record must lie within
// its 263 characters.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/formula_sheet.h"
#include "app/formula/machine_services.h"
#include "app/formula/text_functions.h"
#include "app/matrix/matrix_value.h"
#include "app/script/console_services.h"
#include "app/framework/script_arguments.h"
#include "app/script/script_commands.h"
#include "app/script/script_parameters.h"
#include "app/script/script_procedures.h"
#include "app/script/script_interpreter.h"
#include "app/script/script_variables.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/cell_evaluator.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/formula_cells.h"
#include "app/worksheet/worksheet_store.h"
#include "platform/core.h"
#include "platform/user.h"
#include "tests/app/script/script_language.h"

namespace {

size_t gWritten = 0;
size_t gProcedureCalls = 0;

void SpyEntry(bool fromScript, int32_t)
{
    if (!fromScript) std::abort();
    ++gProcedureCalls;
}

void CheckArguments()
{
    const ScriptArguments* record = CurrentScriptArguments();
    if (!record) return;
    auto check = [](const ScriptText* text) {
        if (text && (text->length > kScriptTextLength || text->characters[text->length] != 0)) std::abort();
    };
    for (const ScriptText* text : {record->Variable1, record->Variable2, record->Variable3, record->Filter1,
                                   record->Filter2, record->Factor1, record->Factor2, record->Formula,
                                   record->Weights})
        check(text);
    for (const ScriptText* text : record->VariableList) check(text);
    for (const ScriptText* text : record->ParameterValues) check(text);
    if (record->VariableList[kScriptVariableListSize - 1]) std::abort();
}

void Prepare()
{
    NumberFormat.DecimalSymbol = u'.';
    NumberFormat.ListSeparator = u',';
    SetWorksheetDocumentHooks(WorksheetDocumentHooks{});
    InitWorksheetStoreModule();
    if (!InitWorksheetStore()) std::abort();
    script_test::ConnectScriptLanguage();
    ConsoleServices console{};
    console.WriteConsoleText = [](WideView text) { gWritten += text.length(); };
    console.WriteConsoleLineEnd = [] { ++gWritten; };
    console.ClearConsoleOutput = [] { gWritten = 0; };
    console.ReadConsoleLine = [](WideSpan line) {
        CopyString(line, WideView(u"12"));
        return (gWritten & 1) == 0;
    };
    console.ConsoleExists = [] { return true; };
    SetConsoleServices(console);
    // No document or file is opened, saved or deleted: the fakes answer.
    ScriptCommandServices commands{};
    commands.ResetOptionsToDefaults = [] { return true; };
    commands.NewDocumentFromScript = [] {
        ClearWorksheet(false);
        return true;
    };
    commands.OpenDocumentFile = [](WideView path) { return path.length() % 2 == 0; };
    commands.SaveDocument = [](WideView path) { return path.length() % 2 == 0; };
    commands.OpenFileByType = [](WideView path) { return path.length() % 2 == 0; };
    commands.DeleteFile = [](WideView path) { return path.length() % 2 == 0; };
    SetScriptCommandServices(commands);
    InitLongOperationModule();
    InitScriptInterpreterModule();
    for (uint8_t i = 0; i < static_cast<uint8_t>(ScriptRunEntry::Count); ++i)
        SetScriptRunEntry(static_cast<ScriptRunEntry>(i), SpyEntry);
}

void DrainMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool prepared = (Prepare(), true);
    (void)prepared;
    if (size < 1) return 0;
    const bool console = (data[0] & 1) != 0;
    std::vector<WCHAR> text;
    for (size_t i = 1; i + 1 < size && text.size() < 4096; i += 2)
        text.push_back(static_cast<WCHAR>(data[i] | (data[i + 1] << 8)));
    // A small sheet: a number, a text and a heading.
    ClearWorksheet(true);
    SetCellNumber(0, 1, 2.5, -1);
    NameString heading;
    CopyString(heading, WideView(u"Age"));
    SetCellText(0, 0, heading);
    PostThreadMessageW(GetCurrentThreadId(), WM_KEYDOWN, VK_ESCAPE, 0);
    if (console) {
        text.push_back(0);
        RunConsoleLine(WideView(text.data(), static_cast<uint32_t>(text.size())));
    } else if (!text.empty()) {
        RunEditorScript(text.data(), static_cast<int32_t>(text.size()));
    }
    DrainMessages();
    CheckArguments();
    ClearAllScriptVariables();
    return 0;
}
