#include "app/worksheet/data_tools.h"

#include "app/worksheet/data_tool_services.h"

// The framework's bodies follow; until then every step fails.
DataToolOptions ToolOptions{};
bool DataToolCommandAccepted = false;

namespace {
uint8_t g_emptyOnly = 1;
int32_t g_randomKind = 0;
uint8_t g_clearFirst = 1;
uint8_t g_boxCox = 0;
uint8_t g_stackNumbers = 0;
DataToolSwitchSources g_switches{&g_emptyOnly, &g_randomKind, &g_clearFirst, &g_boxCox, &g_stackNumbers};
DataToolStatistics g_statistics{};
DataToolHosts g_hosts{};
} // namespace

void ResetDataToolOptions() {}
void InitDataToolsModule() { ResetDataToolOptions(); }
void BindDataToolSwitches(const DataToolSwitchSources&) {}
const DataToolSwitchSources& DataToolSwitches() { return g_switches; }
void FillTargetColumnCombos(HWND, int32_t, int32_t, bool) {}
int32_t TargetColumnOfText(WideView) { return -1; }
int32_t ChosenTargetColumn(HWND, int32_t) { return -1; }
void ShowTargetColumnHeader(HWND, int32_t, int32_t) {}
void InitVariableCombo(HWND, int32_t, int32_t, WideView) {}
bool RouteDataToolMessage(HWND, UINT, WPARAM, LPARAM, INT_PTR&) { return false; }
void InitDataToolDialog(HWND, bool) {}
void SetDataToolTargetRange(HWND, int32_t, int32_t) {}
bool CheckDataToolDialog(HWND, uint32_t) { return false; }
bool ReadToolReal(HWND, int32_t, double&) { return false; }
bool RunDataToolDialog(int32_t, int32_t, DLGPROC) { return false; }
DataToolRun::DataToolRun(bool) {}
DataToolRun::~DataToolRun() {}
bool DataToolRun::ReadVariable(int32_t, int32_t, int32_t& count)
{
    count = 0;
    return false;
}
bool DataToolRun::RecordUndo(int32_t, int32_t, int32_t) { return false; }
void DataToolRun::PrepareColumn(int32_t, WideView, bool) {}
bool DataToolRun::Finish() { return false; }
bool AskTargetColumn(WideView, int32_t, int32_t&, WideSpan, bool, bool&) { return false; }

void SetDataToolStatistics(const DataToolStatistics& services) { g_statistics = services; }
const DataToolStatistics& DataToolStatisticsRecord() { return g_statistics; }
bool DataToolStatisticsReady(uint32_t, uint32_t) { return false; }
void SetDataToolHosts(const DataToolHosts& hosts) { g_hosts = hosts; }
const DataToolHosts& DataToolHostsRecord() { return g_hosts; }
