// procedure-driver --document FILE --script FILE.qvrs --out FOLDER
//                  [--trust-document] [--time-budget SECONDS] [--pictures]
//
// Runs a script on a document with the headless program, as the script
// window's Run button runs it, and writes into FOLDER what the run showed:
// console.txt, every report page (page-NNN.html, in order), every graph
// window (graph-NNN.png) and messages.txt (each message box with the button
// that answered it: its default one). The document stays untrusted unless
// --trust-document gives the user's yes to the question about its scripts;
// a script still running after the time budget (60 seconds) gets Esc. With
// --pictures the program runs on the display instead (DISPLAY, for example
// under tests/platform/display/run-under-xvfb) and each results window is
// also pictured as its browser draws the page (page-NNN.png), for a look by
// eye; a sheet that is no .qv1 is then read as CSV (the text import's
// dialogs would wait for a user), and the time budget is not kept.
//
// Exit status: 0 when the script ran to its end or exit, 1 when it stopped
// on a script error or a stop, 2 when the document or the script could not
// be read (one line on standard error says which).
//
// Built with the tests and never installed: the program itself takes no
// switch that runs a script.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "leak_suppressions.h"
#include "platform/host.h"
#include "platform/testing.h"
#include "tests/app/procedures/harness/procedure_driver_core.h"

// The program's windows lay out their texts with the font libraries, which
// keep their caches for the life of the process, as in the test programs.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return kLeakSuppressions;
}
// Under the sanitizers the standard error keeps the driver's own line alone.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_options()
{
    return "print_suppressions=0";
}

namespace {

constexpr char kUsage[] =
    "usage: procedure-driver --document FILE --script FILE.qvrs --out FOLDER [--trust-document] "
    "[--time-budget SECONDS] [--pictures]\n";

bool ParseArguments(int argc, char** argv, procedure_harness::DriverRequest& request)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--document" && hasValue) {
            request.document = argv[++i];
        } else if (argument == "--script" && hasValue) {
            request.script = argv[++i];
        } else if (argument == "--out" && hasValue) {
            request.out = argv[++i];
        } else if (argument == "--trust-document") {
            request.trustDocument = true;
        } else if (argument == "--pictures") {
            request.pictures = true;
        } else if (argument == "--time-budget" && hasValue) {
            char* end = nullptr;
            request.timeBudgetSeconds = std::strtod(argv[++i], &end);
            if (!end || *end || !(request.timeBudgetSeconds > 0)) return false;
        } else {
            return false;
        }
    }
    return !request.document.empty() && !request.script.empty() && !request.out.empty();
}

} // namespace

int main(int argc, char** argv)
{
    procedure_harness::DriverRequest request;
    if (!ParseArguments(argc, argv, request)) {
        std::fputs(kUsage, stderr);
        return procedure_harness::kDriverCannotRead;
    }
    // Paths as given, before the program's own folders are made.
    std::error_code error;
    for (std::string* path : {&request.document, &request.script, &request.out}) {
        const std::filesystem::path absolute = std::filesystem::absolute(*path, error);
        if (!error) *path = absolute.string();
    }
    // A configuration folder of its own: a run never touches the user's.
    std::string base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    std::string folder = base + "/qvdriver-XXXXXX";
    if (!mkdtemp(folder.data())) {
        std::fprintf(stderr, "cannot make a configuration folder in %s\n", base.c_str());
        return procedure_harness::kDriverCannotRead;
    }
    setenv("QV_CONFIG_HOME", folder.c_str(), 1);
    setenv("TZ", "UTC", 0);
    QvProcessStart(argc, argv);
    if (request.pictures && !QvStartDisplayHost()) {
        std::fprintf(stderr, "no display to picture the results windows on\n");
        std::filesystem::remove_all(folder, error);
        return procedure_harness::kDriverCannotRead;
    }

    int status = procedure_harness::kDriverCannotRead;
    std::string why;
    {
        procedure_harness::Harness harness;
        if (!harness.Start()) {
            why = "the program did not start";
        } else {
            status = procedure_harness::RunProcedureDriver(harness, request, why);
            harness.CloseResultsWindows();
            harness.Stop();
        }
    }
    std::filesystem::remove_all(folder, error);
    if (status == procedure_harness::kDriverCannotRead) std::fprintf(stderr, "%s\n", why.c_str());
    return status;
}
