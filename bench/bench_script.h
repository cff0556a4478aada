// What the script benchmarks share: an empty worksheet with the script
// language over it, numbers written with a point and lists with a comma,
// made once for the benchmark program; and a console that takes what a
// script writes and throws it away.
#pragma once

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/script/console_services.h"
#include "app/script/script_interpreter.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/worksheet_store.h"
#include "tests/app/script/script_language.h"

namespace bench_script {

inline void StartScriptLanguage()
{
    static bool done = false;
    if (done) return;
    done = true;
    NumberFormat.DecimalSymbol = u'.';
    NumberFormat.ListSeparator = u',';
    SetWorksheetDocumentHooks(WorksheetDocumentHooks{});
    InitWorksheetStoreModule();
    InitWorksheetStore();
    script_test::ConnectScriptLanguage();
    InitLongOperationModule();
    InitScriptInterpreterModule();
}

inline void UseSilentConsole()
{
    ConsoleServices console{};
    console.ConsoleExists = [] { return true; };
    SetConsoleServices(console);
}

} // namespace bench_script
