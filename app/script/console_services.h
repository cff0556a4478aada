// What the interpreter asks of the script console: writing text and line
// breaks, clearing the output, reading a typed line, and whether a console
// exists at all. The console fills it; while it is empty no console exists,
// so output statements fail rather than pass as done, and writes go nowhere.
#pragma once

#include "app/base/bounded_strings.h"

struct ConsoleServices {
    void (*WriteConsoleText)(WideView text);
    void (*WriteConsoleLineEnd)();
    void (*ClearConsoleOutput)();
    // False when it gives no line.
    bool (*ReadConsoleLine)(WideSpan line);
    bool (*ConsoleExists)();
};
void SetConsoleServices(const ConsoleServices& services);
const ConsoleServices& GetConsoleServices();

void WriteConsoleText(WideView text);
void WriteConsoleLineEnd();
void ClearConsoleOutput();
bool ReadConsoleLine(WideSpan line);
bool ConsoleExists();
