// procedure-driver [--pictures] DATA.csv LINES OUTPUT-FOLDER
//
// Runs each procedure line of LINES headless on the worksheet read from
// DATA.csv (the first line the headings) and writes the page of every
// results window a line opened into OUTPUT-FOLDER as NNN-KEYWORD.html (a
// second page of the same line NNN-KEYWORD-2.html, and so on), so that a
// whole procedure can be checked against R by hand. Lines are written as
// a script's: KEYWORD NAME=value NAME="a value"; blank lines and lines
// beginning with # are skipped. Message boxes a line showed are printed.
// With --pictures the program runs on the display (DISPLAY, for example
// under tests/platform/display/run-under-xvfb) instead, and each results
// window is also pictured as its browser draws the page, NNN-KEYWORD.png,
// for a look by eye.
// The exit status is 0 when every line ran, 1 when some did not, 2 when
// the program, the data, the display or the folder failed.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>

#include "leak_suppressions.h"
#include "platform/gdi_files.h"
#include "platform/host.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/platform/display/pump_until.h"

// The program's windows lay out their texts with the font libraries, which
// keep their caches for the life of the process, as in the test programs.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return kLeakSuppressions;
}

namespace {

std::string ReadAll(const char* path, bool& ok)
{
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::u16string Widen(const std::string& utf8)
{
    // The lines are ASCII keywords and names in practice; other bytes pass
    // through the harness's own conversion of captured texts.
    std::u16string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char16_t>(c);
        } else if ((c >> 5) == 6 && i + 1 < utf8.size()) {
            out += static_cast<char16_t>(((c & 0x1F) << 6) | (utf8[++i] & 0x3F));
        } else if ((c >> 4) == 14 && i + 2 < utf8.size()) {
            const char16_t unit = static_cast<char16_t>(((c & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) |
                                                        (utf8[i + 2] & 0x3F));
            out += unit;
            i += 2;
        } else {
            out += u'\uFFFD';
        }
    }
    return out;
}

std::string FileWord(const std::string& keyword)
{
    std::string word;
    for (char c : keyword) word += (std::isalnum(static_cast<unsigned char>(c)) || c == '-') ? c : '_';
    return word.empty() ? std::string("line") : word;
}

// The picture of a results window once its page has been drawn: the
// browser loads the page after the window shows, so the loop waits a
// while for it first.
bool SaveWindowPicture(HWND window, const std::filesystem::path& target)
{
    // The frame as large as the screen, the window as large as the frame.
    if (HWND frame = GetAncestor(window, GA_ROOT); frame && frame != window) ShowWindow(frame, SW_SHOWMAXIMIZED);
    ShowWindow(window, SW_SHOWMAXIMIZED);
    qvtest::PumpUntil([] { return false; }, 3000);
    QvHostFlush();
    const std::string path = target.string();
    return QvSaveWindowPicture(window, std::u16string(path.begin(), path.end()).c_str()) != FALSE;
}

} // namespace

int main(int argc, char** argv)
{
    const bool pictures = argc > 1 && std::string(argv[1]) == "--pictures";
    if (pictures) {
        --argc;
        ++argv;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: procedure-driver [--pictures] DATA.csv LINES OUTPUT-FOLDER\n");
        return 2;
    }
    // A configuration folder of its own: a run never touches the user's.
    std::string base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    std::string folder = base + "/qvdriver-XXXXXX";
    if (!mkdtemp(folder.data())) return 2;
    setenv("QV_CONFIG_HOME", folder.c_str(), 1);
    setenv("TZ", "UTC", 0);
    QvProcessStart(argc, argv);
    if (pictures && !QvStartDisplayHost()) {
        std::fprintf(stderr, "no display to picture the results windows on\n");
        return 2;
    }

    bool ok = false;
    const std::string csv = ReadAll(argv[1], ok);
    if (!ok) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    const std::string lines = ReadAll(argv[2], ok);
    if (!ok) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(argv[3], error);
    if (error) {
        std::fprintf(stderr, "cannot make %s\n", argv[3]);
        return 2;
    }

    int status = 0;
    {
        procedure_harness::Harness harness;
        if (!harness.Start()) {
            std::fprintf(stderr, "the program did not start\n");
            return 2;
        }
        if (!harness.BuildWorksheetFromCsv(csv)) {
            std::fprintf(stderr, "%s holds no worksheet\n", argv[1]);
            harness.Stop();
            return 2;
        }
        int32_t columns = 0;
        int32_t rows = 0;
        while (!harness.CellText(columns + 1, 0).empty()) ++columns;
        {
            std::istringstream in(csv);
            std::string line;
            int count = -1;
            while (std::getline(in, line))
                if (!line.empty() && line != "\r") ++count;
            rows = count;
        }
        std::printf("worksheet: %d columns, %d rows\n", columns, rows);

        std::istringstream in(lines);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const size_t first = line.find_first_not_of(" \t");
            if (first == std::string::npos || line[first] == '#') continue;
            const std::string keyword = line.substr(first, line.find_first_of(" \t", first) - first);
            procedure_harness::RunCapture run;
            if (!harness.RunLineText(Widen(line), run)) {
                std::fprintf(stderr, "line %d: %s did not run\n", number, keyword.c_str());
                status = 1;
            }
            for (const std::u16string& box : run.messageBoxes)
                std::printf("line %d: message: %s\n", number, procedure_harness::Utf8(box).c_str());
            for (size_t k = 0; k < run.pages.size(); ++k) {
                char prefix[16];
                std::snprintf(prefix, sizeof prefix, "%03d-", number);
                std::string name = prefix + FileWord(keyword);
                if (k > 0) name += "-" + std::to_string(k + 1);
                const std::filesystem::path target = std::filesystem::path(argv[3]) / (name + ".html");
                std::ofstream out(target, std::ios::binary);
                out << run.pages[k].html;
                if (!out) {
                    std::fprintf(stderr, "cannot write %s\n", target.c_str());
                    status = 2;
                } else {
                    std::printf("line %d: %s\n", number, target.c_str());
                }
                if (pictures) {
                    const std::filesystem::path picture = std::filesystem::path(argv[3]) / (name + ".png");
                    if (SaveWindowPicture(run.pages[k].window, picture)) {
                        std::printf("line %d: %s\n", number, picture.c_str());
                    } else {
                        std::fprintf(stderr, "cannot picture %s\n", picture.c_str());
                        status = 2;
                    }
                }
            }
            harness.CloseResultsWindows();
        }
        harness.Stop();
    }
    std::filesystem::remove_all(folder, error);
    return status;
}
