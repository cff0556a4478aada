#include "app/script/console_services.h"

namespace {

ConsoleServices gConsole{};

} // namespace

void SetConsoleServices(const ConsoleServices& services) { gConsole = services; }
const ConsoleServices& GetConsoleServices() { return gConsole; }

void WriteConsoleText(WideView text)
{
    if (gConsole.WriteConsoleText != nullptr) gConsole.WriteConsoleText(text);
}

void WriteConsoleLineEnd()
{
    if (gConsole.WriteConsoleLineEnd != nullptr) gConsole.WriteConsoleLineEnd();
}

void ClearConsoleOutput()
{
    if (gConsole.ClearConsoleOutput != nullptr) gConsole.ClearConsoleOutput();
}

bool ReadConsoleLine(WideSpan line)
{
    line.terminate(0);
    return gConsole.ReadConsoleLine != nullptr && gConsole.ReadConsoleLine(line);
}

bool ConsoleExists() { return gConsole.ConsoleExists != nullptr && gConsole.ConsoleExists(); }
