// Each procedure's dialog opens with the choices last confirmed for its own
// command: the dispatcher puts the command's snapshot back before it runs
// and takes a new one only when the dialog was confirmed.
#include "app/document/procedure_options.h"
#include "app/document/recent_commands.h"
#include "app/shell/command_dispatcher.h"
#include "shell_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kCriterion = 1250;

std::u16string Criterion()
{
    WCHAR text[kNameCapacity] = {};
    GetOptionText(ProcedureOptions, kCriterion, WideSpan(text));
    return text;
}

// What the next run's dialog does: the criterion it leaves, and whether
// the user confirms it.
std::u16string g_choice;
bool g_confirm = false;
std::vector<std::u16string> g_opened; // the criterion each dialog opened with

void Dialog(const ProcedureCommand&)
{
    g_opened.push_back(Criterion());
    SetOptionText(ProcedureOptions, kCriterion, WideView(std::u16string_view(g_choice)));
    CommandCompleted = g_confirm;
}

class RecentSnapshots : public qvtest::StartedProgram
{
protected:
    static void Run(uint32_t id, const std::u16string& choice, bool confirm)
    {
        g_choice = choice;
        g_confirm = confirm;
        SendMessageW(MainWindow, WM_COMMAND, id, 0);
    }
};

TEST_F(RecentSnapshots, EachCommandOpensWithItsOwnLastConfirmedChoices)
{
    ASSERT_TRUE(ReplaceProcedureEntry(1819, Dialog));
    ASSERT_TRUE(ReplaceProcedureEntry(1820, Dialog));
    g_opened.clear();
    Run(1819, u"A", true);
    Run(1820, u"B", true);          // no snapshot of its own yet: opens with what stands
    Run(1819, u"A changed", false); // cancelled: nothing recorded
    Run(1819, u"A", true);
    Run(1820, u"B", true);
    const std::vector<std::u16string> expected = {u"", u"A", u"A", u"A", u"B"};
    EXPECT_EQ(g_opened, expected);
    int32_t code = 0;
    int32_t title = 0;
    ASSERT_TRUE(GetRecentCommand(0, code, title));
    EXPECT_EQ(code, 1820);
    ASSERT_TRUE(GetRecentCommand(1, code, title));
    EXPECT_EQ(code, 1819);
    EXPECT_FALSE(GetRecentCommand(2, code, title));
    ReplaceProcedureEntry(1819, nullptr);
    ReplaceProcedureEntry(1820, nullptr);
}

} // namespace
