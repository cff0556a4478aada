// A started program on the headless host: the module initialisers and the
// start-up routine have run, the main window is shown. Message boxes are
// looked at and answered through the dialog manager's test hook.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/bounded_strings.h"
#include "app/base/module_exit.h"
#include "app/base/ui_strings.h"
#include "app/shell/program_wiring.h"
#include "app/shell/command_line.h"
#include "app/shell/frame_window.h"
#include "app/shell/language.h"
#include "app/shell/pending.h"
#include "app/shell/program_entry.h"
#include "app/shell/startup.h"
#include "platform/core.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/host.h"
#include "platform/user.h"

namespace qvtest {

inline std::vector<std::u16string>& SeenBoxes()
{
    static std::vector<std::u16string> boxes;
    return boxes;
}

inline void LookAtBox(HWND box, void*)
{
    WCHAR text[2048] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 2048);
    SeenBoxes().push_back(text);
}

// The next message box: its text is kept, then the button is pressed.
inline void AnswerBox(int button)
{
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerCall(LookAtBox, nullptr);
    QvAnswerPress(button);
}

inline std::u16string Ui(uint32_t id)
{
    WCHAR text[2048] = {};
    LoadUiString(id, WideSpan(text));
    return text;
}

// Interface string 29001 with the title.
inline std::u16string NotAvailable(const std::u16string& title)
{
    std::u16string text = Ui(29001);
    const size_t at = text.find(u"%s");
    if (at != std::u16string::npos) text.replace(at, 2, title);
    return text;
}

inline bool NoShift() { return false; }

inline void PrepareProgram(const WCHAR* commandLine)
{
    const std::string folder = QV_BIN_DIR "/";
    SetLanguageFolder(WideView(std::u16string(folder.begin(), folder.end())));
    UseCommandLineText(commandLine);
    SetStartupHooks({nullptr, NoShift});
}

class StartedProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        SeenBoxes().clear();
        QvClearDialogAnswers();
        PrepareProgram(u"quorvel");
        ConnectProgram();
        RunModuleInitialisers(nullptr);
        ASSERT_TRUE(StartApplication(GetModuleHandleW(nullptr)));
        ASSERT_NE(MainWindow, nullptr);
        QvHostRunPending();
    }
    void TearDown() override
    {
        if (MainWindow && IsWindow(MainWindow)) DestroyWindow(MainWindow);
        QvHostRunPending();
        // The main window's end posts the quit message; left in the queue it
        // would end the next test's first modal loop before it shows.
        MSG quit;
        while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        RunModuleExits();
        UseCommandLineText(nullptr);
        EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "every answer was used";
        QvClearDialogAnswers();
    }
};

} // namespace qvtest
