// The navigator's tree over a document saved and opened by the document
// file: the same items under the same type nodes after the round trip, and
// only the five fixed items while the worksheet is cleared between.
#include "tests/app/document/stream_document_fixture.h"
#include "tests/app/framework/saved_analysis_fixture.h"

#include "app/framework/navigator_panel.h"
#include "app/framework/navigator_tree.h"

namespace document_test {
namespace {

using saved_analysis_test::Blob;

// Kept at namespace scope because the MainWindow service is a lambda without captures and can't
// reach a fixture member.
HWND g_frame = nullptr;

// Joins the worksheet's and the notes' hooks to the navigator, so that saving, clearing and
// opening a document act on a real tree.
class NavigatorDocument : public StreamDocumentTest
{
protected:
    NavigatorDocument() : StreamDocumentTest("navigator_tree", true, false) {}
    void SetUp() override
    {
        StreamDocumentTest::SetUp();
        BuildAnalysisTypeTable();
        InstallSavedAnalysisHooks();
        WorksheetDocumentHooks hooks{};
        hooks.SetDocumentModified = SetDocumentModified;
        hooks.ClearSelection = ClearSelection;
        hooks.CloseAllNotes = CloseAllNotes;
        // ClearNavigator(true) drops the saved analyses and leaves the fixed items, which is the
        // state checked between save and open.
        hooks.RebuildNavigator = [] { ClearNavigator(true); };
        SetWorksheetDocumentHooks(hooks);
        NotesFrameworkHooks notes{};
        // Must be set before a note is added, as this hook is what links a new note to the tree.
        notes.InsertNavigatorTreeItem = InsertNavigatorTreeItem;
        SetNotesFrameworkHooks(notes);
        g_frame = CreateWindowExW(0, u"STATIC", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900, 700, nullptr,
                                  nullptr, nullptr, nullptr);
        NavigatorServices services{};
        services.MainWindow = [] { return g_frame; };
        // There is no MDI client in this fixture, so the panel's resize calls end here.
        services.ResizeMdiClient = [](int32_t, int32_t, int32_t) {};
        SetNavigatorServices(services);
    }
    void TearDown() override
    {
        // The navigator goes before its parent window and before its services are withdrawn.
        DestroyAnalysisNavigator();
        DestroyWindow(g_frame);
        SetNavigatorServices({});
        SetNotesFrameworkHooks({});
        FreeSavedAnalysisNodes();
        SetSavedAnalysisListHooks({});
        StreamDocumentTest::TearDown();
    }
    // Every item's text, indented by its depth, in the tree's order with
    // every item expanded (children sorted as the user sees them).
    static std::vector<std::u16string> Outline()
    {
        std::vector<std::u16string> lines;
        Walk(nullptr, 0, lines);
        return lines;
    }
    static HTREEITEM Next(HTREEITEM item, UINT how)
    {
        return reinterpret_cast<HTREEITEM>(
            SendMessageW(Navigator.tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
    }
    // Visits an item before its children; a null parent means the top level.
    static void Walk(HTREEITEM parent, int depth, std::vector<std::u16string>& lines)
    {
        for (HTREEITEM c = parent ? Next(parent, TVGN_CHILD) : Next(nullptr, TVGN_ROOT); c; c = Next(c, TVGN_NEXT)) {
            // Expanding sorts an item's children, so it must come before the recursion reads them.
            SendMessageW(Navigator.tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(c));
            // Depth 2 gives four spaces, so an item that comes back on another level makes the
            // outlines differ.
            lines.push_back(std::u16string(static_cast<size_t>(2 * depth), u' ') + GetNavigatorItemText(c));
            Walk(c, depth + 1, lines);
        }
    }
};

TEST_F(NavigatorDocument, AnOpenedDocumentShowsTheTreeItWasSavedWith)
{
    Blob test(kParameterAreaSize, 1);
    Blob graph(kGraphBlobSize, 2);
    Blob twoGraphs(kTwoGraphBlobSize, 3);
    using saved_analysis_test::WindowItem;
    // The two items named Mean differ by id, 101 and 102, and both must come back.
    SavedAnalysis items[] = {
        WindowItem(20, u"Mean", 0, test, 101),       WindowItem(20, u"Mean", 0, test, 102),
        WindowItem(60, u"Heights", 1, graph, 103),   WindowItem(100, u"Heights normal", 1, graph, 104),
        WindowItem(480, u"Methods", 2, twoGraphs, 105),
    };
    CreateNavigatorPanel(g_frame);
    ASSERT_NE(GetNavigatorPanelWindow(), nullptr);
    for (const SavedAnalysis& item : items) AddSavedAnalysis(&item);
    ASSERT_NE(AddNotesItem(WideView(u"Memo")), nullptr);
    // False keeps the list, from which the tree is then built afresh.
    ClearNavigator(false);
    BuildNavigatorTree();
    const std::vector<std::u16string> before = Outline();
    // Five fixed items, one note and five analyses make 11, so more than 12 means that type nodes
    // are shown too.
    ASSERT_GT(before.size(), 12u);

    const std::u16string path = Path("tree.qv1");
    ASSERT_TRUE(SaveDocument(false, true, WideView(path)));
    CloseDocumentFile();
    // With the tree emptied here, what the last outline shows has to come from the file.
    ClearWorksheet(true);
    EXPECT_EQ(SendMessageW(Navigator.tree, TVM_GETCOUNT, 0, 0), 5);
    EXPECT_EQ(Outline().size(), 5u);
    ASSERT_TRUE(OpenDocumentFile(WideView(path)));
    EXPECT_EQ(Outline(), before);
}

} // namespace
} // namespace document_test
