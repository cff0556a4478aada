// What the frame hands the base services: the active string library (read
// live, so a change of language reaches every later text), the compiler's
// last error, the status text around a message box and the reading order.
#include <string>

#include <gtest/gtest.h>

#include "app/base/dialog_keyboard.h"
#include "app/base/messages.h"
#include "app/base/ui_strings.h"
#include "app/formula/compile_error.h"
#include "app/shell/program_wiring.h"
#include "app/shell/language.h"
#include "app/shell/status_text.h"
#include "common/english_bundle.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"

namespace {

class BaseConnections : public ::testing::Test {
protected:
    void SetUp() override
    {
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        UiStringLibrary = english_;
        ConnectProgram();
        QvClearDialogAnswers();
    }
    void TearDown() override
    {
        UiStringLibrary = nullptr;
        RightToLeftUi = 0;
        FreeLibrary(english_);
    }
    static std::u16string Text(uint32_t id) { return qvtest::UiText(id); }
    HMODULE english_ = nullptr;
};

TEST_F(BaseConnections, StringsComeFromTheLibraryTheLanguageModuleNames)
{
    EXPECT_EQ(Text(1), u"Quorvel");
    UiStringLibrary = nullptr;
    EXPECT_EQ(Text(1), u"") << "the variable is read at every call";
    UiStringLibrary = english_;
    EXPECT_EQ(Text(800), u"The file %s could not be opened.");
}

TEST_F(BaseConnections, ExpressionErrorsReadTheCompilersLastError)
{
    CompileError = {1, 9, 2};
    NameString marked;
    NameString description;
    FormatExpressionError(WideView(u"1+2"), marked, description);
    EXPECT_EQ(std::u16string(marked.view()), u"1+ << 2");
    EXPECT_EQ(std::u16string(description.view()), Text(25160));
}

LONG g_exStyle = 0;
int32_t g_stateDuringBox = -1;

void LookAtBox(HWND box, void*)
{
    g_exStyle = GetWindowLongW(box, GWL_EXSTYLE);
    g_stateDuringBox = StatusTextState;
}

TEST_F(BaseConnections, MessageBoxesMarkTheStatusAndFollowTheReadingOrder)
{
    RightToLeftUi = 1;
    SetStatusText(0, 0);
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerCall(LookAtBox, nullptr);
    QvAnswerPress(IDOK);
    EXPECT_EQ(ShowMessageBox(nullptr, WideView(u"Text"), MB_OK), IDOK);
    EXPECT_EQ(g_stateDuringBox, 2) << "the message-box state while it is open";
    EXPECT_EQ(StatusTextState, 0) << "and the state before afterwards";
    EXPECT_TRUE(g_exStyle & WS_EX_LAYOUTRTL);
}

} // namespace
