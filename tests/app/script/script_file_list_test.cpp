// The script file list of the script window: the rows of the scripts
// folder, opening them, and deleting them with the question before, a
// delete that fails and an open script that was modified.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script_window_fixture.h"

namespace {

using namespace script_window_test;

class ScriptFileList : public ScriptWindowTest {
protected:
    HWND OpenWith(const std::vector<std::string>& files)
    {
        for (const std::string& f : files) Write(f, "?\"" + f + "\";");
        return OpenWindow();
    }
    static HWND List() { return ScriptFileListPane(); }
    static void PressDelete()
    {
        SetFocus(List());
        QvHostPressKey(VK_DELETE, 0);
        QvHostRunPending();
    }
};

// The directory search delivers a, b, c: the list shows c, b, a; other
// files and folders are not listed.
TEST_F(ScriptFileList, TheRowsAreTheFolderScriptsInReverseOrder)
{
    std::filesystem::create_directories(File("folder.qvrs"));
    Write("notes.txt", "x");
    ASSERT_NE(OpenWith({"a.qvrs", "b.qvrs", "c.qvrs"}), nullptr);
    EXPECT_EQ(Rows(List()), (std::vector<std::u16string>{u"c.qvrs", u"b.qvrs", u"a.qvrs"}));
}

// A double click opens the row's script; outside every row it opens
// nothing; Open of the menu opens every selected row, top to bottom.
TEST_F(ScriptFileList, ADoubleClickOrTheMenuOpensTheRows)
{
    ASSERT_NE(OpenWith({"a.qvrs", "b.qvrs", "c.qvrs"}), nullptr);
    RECT row{};
    row.left = LVIR_BOUNDS;
    SendMessageW(List(), LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
    const POINT at = ScreenPoint(List(), row.left + 5, (row.top + row.bottom) / 2);
    QvHostClick(QV_MOUSE_LEFT, at.x, at.y);
    QvHostClick(QV_MOUSE_LEFT, at.x, at.y);
    QvHostRunPending();
    EXPECT_EQ(TabNames(), (std::vector<std::u16string>{u"Untitled", u"b", u""}));
    EXPECT_EQ(EditorShows(), u"?\"b.qvrs\";");
    RECT client{};
    GetClientRect(List(), &client);
    const POINT below = ScreenPoint(List(), 5, client.bottom - 3);
    QvHostClick(QV_MOUSE_LEFT, below.x, below.y);
    QvHostClick(QV_MOUSE_LEFT, below.x, below.y);
    QvHostRunPending();
    EXPECT_EQ(TabCount(), 3);

    SelectRow(List(), 0);
    SelectRow(List(), 2);
    SendMessageW(List(), kScriptMenuCommandMessage, kOpenScriptFilesCommand, 0);
    EXPECT_EQ(TabNames(), (std::vector<std::u16string>{u"Untitled", u"b", u"c", u"a", u""}));
}

// One question before the files go: No keeps them, Yes deletes the files,
// their rows and their tabs.
TEST_F(ScriptFileList, DeletingAsksOnceAndNoKeepsEverything)
{
    ASSERT_NE(OpenWith({"a.qvrs", "b.qvrs", "c.qvrs"}), nullptr);
    ASSERT_TRUE(OpenScriptPath(WideView(std::u16string_view(WidePath("b.qvrs")))));
    SelectRow(List(), 1);
    AnswerBox(IDNO);
    PressDelete();
    ASSERT_EQ(SeenBoxes().size(), 1u);
    EXPECT_EQ(SeenBoxes()[0], u"Delete the script file b.qvrs?");
    EXPECT_TRUE(std::filesystem::exists(File("b.qvrs")));
    EXPECT_EQ(Rows(List()).size(), 3u);

    AnswerBox(IDYES);
    PressDelete();
    EXPECT_FALSE(std::filesystem::exists(File("b.qvrs")));
    EXPECT_EQ(Rows(List()), (std::vector<std::u16string>{u"c.qvrs", u"a.qvrs"}));
    EXPECT_EQ(TabNames(), (std::vector<std::u16string>{u"Untitled", u""}));

    // Select all and Delete: the count in the question, then every file.
    SendMessageW(List(), kSelectAllMessage, 0, 0);
    AnswerBox(IDYES);
    SendMessageW(List(), kScriptMenuCommandMessage, kDeleteScriptFilesCommand, 0);
    EXPECT_EQ(SeenBoxes().back(), u"Delete the 2 selected script files?");
    EXPECT_TRUE(Rows(List()).empty());
    EXPECT_FALSE(std::filesystem::exists(File("a.qvrs")));
    EXPECT_FALSE(std::filesystem::exists(File("c.qvrs")));
}

// A file that cannot be deleted keeps its row and its tab, and the user is
// told.
TEST_F(ScriptFileList, AFileThatCannotBeDeletedKeepsItsRowAndTab)
{
    const std::string folder = ReadOnlyFolderWith("a.qvrs", "?1;");
    ASSERT_FALSE(folder.empty());
    CopyString(WideSpan(Record().folder), WideView(std::u16string_view(Wide(folder))));
    ASSERT_NE(OpenWindow(), nullptr);
    ASSERT_TRUE(OpenScriptPath(WideView(std::u16string_view(Wide(folder + "a.qvrs")))));
    SelectRow(List(), 0);
    AnswerBox(IDYES);
    AnswerBox(IDOK);
    WithUserRights([] {
        DeleteSelectedScripts();
        return 0;
    });
    ASSERT_EQ(SeenBoxes().size(), 2u);
    EXPECT_NE(SeenBoxes()[1].find(u"could not be deleted"), std::u16string::npos) << Narrow(SeenBoxes()[1]);
    EXPECT_EQ(Rows(List()), std::vector<std::u16string>{u"a.qvrs"});
    EXPECT_EQ(TabNames(), (std::vector<std::u16string>{u"Untitled", u"a", u""}));
    EXPECT_TRUE(std::filesystem::exists(folder + "a.qvrs"));
    RemoveFolder(folder);
}

// Deleting an open modified script asks to save it: Yes writes the file
// again while its row is gone.
TEST_F(ScriptFileList, DeletingAnOpenModifiedScriptAsksToSaveIt)
{
    ASSERT_NE(OpenWith({"a.qvrs"}), nullptr);
    ASSERT_TRUE(OpenScriptPath(WideView(std::u16string_view(WidePath("a.qvrs")))));
    ReplaceEditorText(u"?\"changed\";");
    SelectRow(List(), 0);
    AnswerBox(IDYES);
    AnswerBox(IDYES);
    PressDelete();
    ASSERT_EQ(SeenBoxes().size(), 2u);
    EXPECT_EQ(SeenBoxes()[1], u"a has been changed. Do you want to save the changes?");
    EXPECT_EQ(Read("a.qvrs"), "?\"changed\";");
    EXPECT_TRUE(Rows(List()).empty());
    EXPECT_EQ(TabNames(), (std::vector<std::u16string>{u"Untitled", u""}));
}

// A name of 255 characters makes a path past 260 characters with the
// folder: the row is listed, but opening or deleting it says so and
// touches no other file.
TEST_F(ScriptFileList, ARowWhosePathIsTooLongIsNeitherOpenedNorDeleted)
{
    const std::string name = std::string(250, 'n') + ".qvrs";
    ASSERT_NE(OpenWith({name}), nullptr);
    ASSERT_EQ(Rows(List()).size(), 1u);
    AnswerBox(IDOK);
    OpenListedScript(0);
    EXPECT_EQ(TabCount(), 2);
    SelectRow(List(), 0);
    AnswerBox(IDYES);
    AnswerBox(IDOK);
    PressDelete();
    EXPECT_TRUE(std::filesystem::exists(File(name)));
    EXPECT_EQ(Rows(List()).size(), 1u);
    ASSERT_EQ(SeenBoxes().size(), 3u);
    EXPECT_NE(SeenBoxes()[2].find(u"longer than 260"), std::u16string::npos);
}

// The pane's menu at a right click: its entries grey without a selection.
TEST_F(ScriptFileList, TheRightClickMenuFollowsTheSelection)
{
    ASSERT_NE(OpenWith({"a.qvrs"}), nullptr);
    RECT row{};
    row.left = LVIR_BOUNDS;
    SendMessageW(List(), LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
    const POINT at = ScreenPoint(List(), row.left + 5, (row.top + row.bottom) / 2);
    QvHostClick(QV_MOUSE_RIGHT, at.x, at.y);
    QvHostRunPending();
    ASSERT_FALSE(Record().menus.empty());
    EXPECT_EQ(Record().menus.back().texts, (std::vector<std::u16string>{u"Open", u"Delete"}));
    EXPECT_EQ(Record().menus.back().enabled, (std::vector<bool>{true, true}));
}

} // namespace
