// What the script window costs a script: 10^5 assignments (ten variables,
// 10^4 times each) run with the window and its Workspace list open against
// closed, the open list showing the values at its next repaint (goal: at
// most twice the closed time; measured 61 ms against 39 ms); and opening
// the window over 10^4 workspace variables, each given its row and value
// (goal: under a second; measured 70 ms); and opening a 10 MB script file
// in the window's editor and showing its first page (goal: a couple of
// seconds at most), with the growth of the process's resident memory.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/base/enhanced_edit.h"
#include "app/base/icon_buttons.h"
#include "app/base/long_operation.h"
#include "app/document/document_windows.h"
#include "app/script/script_console.h"
#include "app/script/script_editor.h"
#include "app/script/script_frame_services.h"
#include "app/script/script_interpreter.h"
#include "app/script/script_variables.h"
#include "app/script/script_variables_list.h"
#include "app/script/script_window.h"
#include "bench_script.h"
#include "platform/gdiplus.h"
#include "tests/app/script/script_window_classes.h"

namespace {

HWND gFrame = nullptr;
WCHAR gFolder[kPathCapacity + 1] = {};

void Prepare()
{
    static bool done = false;
    if (done) return;
    done = true;
    bench_script::StartScriptLanguage();
    InitEditModule();
    InitIconButtonModule();
    ScriptFrameServices frame{};
    frame.RegisterWindowClass = script_test::RegisterArrowWindowClassOnce;
    SetScriptFrameServices(frame);
    InitConsoleModule();
    InitScriptWindowModule();
    static ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input{};
    input.GdiplusVersion = 1;
    GdiplusStartup(&token, &input, nullptr);
    gFrame = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 740, nullptr, nullptr, nullptr,
                             nullptr);
    CLIENTCREATESTRUCT data{};
    HWND client = CreateWindowExW(0, u"MDICLIENT", u"", WS_CHILD | WS_VISIBLE, 0, 0, 1000, 740, gFrame, nullptr,
                                  nullptr, &data);
    SetDocumentMdiClient(client);
    LongOperationWindow = gFrame;
    const std::string folder = std::filesystem::temp_directory_path().string() + "/qv-script-window-bench/";
    std::filesystem::create_directories(folder);
    CopyString(WideSpan(gFolder), WideView(std::u16string_view(std::u16string(folder.begin(), folder.end()))));
    ScriptWindowServices services{};
    services.FrameWindow = [] { return gFrame; };
    services.RegisterWindowClass = script_test::RegisterWindowClassOnce;
    services.ScriptsFolder = [] { return WideSpan(gFolder); };
    SetScriptWindowServices(services);
}

void OpenWindow(bool open)
{
    if (open && ScriptWindow() == nullptr) {
        HandleScriptWindowCommand(gFrame);
        SetWindowPos(ScriptWindow(), nullptr, 0, 0, 800, 600, SWP_NOZORDER | SWP_NOMOVE);
    }
    if (!open && ScriptWindow() != nullptr) DestroyWindow(ScriptWindow());
}

// Ten variables, each assigned 10^4 times.
void HundredThousandAssignments(benchmark::State& state)
{
    Prepare();
    ClearAllScriptVariables();
    OpenWindow(state.range(0) != 0);
    const std::u16string text = u"for (i=1; i<=10000; i++) { a=i; b=i; c=i; d=i; e=i; f=i; g=i; h=i; k=i; m=i; }";
    for (auto _ : state) {
        std::u16string copy(text);
        RunEditorScript(copy.data(), static_cast<int32_t>(copy.size()));
    }
    state.SetLabel(state.range(0) != 0 ? "window open" : "window closed");
    OpenWindow(false);
}
BENCHMARK(HundredThousandAssignments)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void OpenOverTenThousandVariables(benchmark::State& state)
{
    Prepare();
    OpenWindow(false);
    ClearAllScriptVariables();
    for (int i = 0; i < 10000; ++i) {
        const std::string digits = std::to_string(i);
        const std::u16string name = u"v" + std::u16string(digits.begin(), digits.end());
        SetScriptVariableNumber(FindOrAddScriptVariable(WideView(std::u16string_view(name))), i * 0.5);
    }
    for (auto _ : state) {
        OpenWindow(true);
        state.PauseTiming();
        OpenWindow(false);
        state.ResumeTiming();
    }
    ClearAllScriptVariables();
}
BENCHMARK(OpenOverTenThousandVariables)->Unit(benchmark::kMillisecond);

// The resident set of the process and its peak, in megabytes; the peak
// starts again from the present set.
double StatusMegabytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::strlen(field))) / 1024.0;
    }
    return 0;
}
double ResidentMegabytes() { return StatusMegabytes("VmRSS:"); }
double PeakMegabytes() { return StatusMegabytes("VmHWM:"); }
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// About 10 MB of script: loops, assignments, strings and comments, 60
// characters a line.
std::string TenMegabyteScript()
{
    std::string text;
    const std::string lines[] = {"for (i=1; i<=10; i++) { x = x + i; } // add up the numbers\r\n",
                                 "if (x > 20) { print \"large\"; } else { println x; }      \r\n",
                                 "/* a note */ while (y < 3) { y = y + 1; }                 \r\n"};
    for (size_t i = 0; text.size() < 10u << 20; ++i) text += lines[i % 3];
    return text;
}

void OpenATenMegabyteScript(benchmark::State& state)
{
    Prepare();
    OpenWindow(true);
    const std::string path = std::filesystem::temp_directory_path().string() + "/qv-script-window-bench/large.qvrs";
    std::ofstream(path, std::ios::binary) << TenMegabyteScript();
    const std::u16string name(path.begin(), path.end());
    HWND editor = ScriptEditorControl();
    double grown = 0, peak = 0;
    for (auto _ : state) {
        const double before = ResidentMegabytes();
        ResetPeak();
        LoadScriptFile(GetCurrentScript(), WideView(std::u16string_view(name)));
        UpdateWindow(editor);
        grown = std::max(grown, ResidentMegabytes() - before);
        peak = std::max(peak, PeakMegabytes() - before);
        state.PauseTiming();
        SetWindowTextW(editor, u"");
        state.ResumeTiming();
    }
    state.counters["resident_growth_MB"] = grown;
    state.counters["peak_growth_MB"] = peak;
    OpenWindow(false);
    std::filesystem::remove(path);
}
BENCHMARK(OpenATenMegabyteScript)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
