// The script window in a test frame with an MDI client on the headless
// host, wired as the program wires it but with the frame's services played
// by the test: the file dialogs take the paths queued for them (none:
// cancelled), the pane menus record what they offered and choose the
// queued command, and the scripts folder is a fresh folder of the test's.
// The interface strings are the English bundle's, so that questions and
// messages can be read.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/base/edit_messages.h"
#include "app/base/enhanced_edit.h"
#include "app/base/icon_buttons.h"
#include "app/base/long_operation.h"
#include "app/document/document_windows.h"
#include "app/script/script_console.h"
#include "app/script/script_editor.h"
#include "app/script/script_file_list.h"
#include "app/script/script_frame_services.h"
#include "app/script/script_variables_list.h"
#include "app/script/script_window.h"
#include "app/script/script_window_shared.h"
#include "common/english_bundle.h"
#include "common/other_user.h"
#include "common/test_folder.h"
#include "doubles/seam_doubles.h"
#include "platform/common_controls.h"
#include "platform/dialog_testing.h"
#include "platform/gdiplus.h"
#include "platform/host.h"
#include "platform/menu.h"
#include "platform/richedit.h"
#include "platform/testing.h"
#include "script_fixture.h"
#include "script_window_classes.h"

namespace script_window_test {

// One menu as it stood when TrackPopupMenu was called: texts[i] and enabled[i] belong to the entry
// at position i, while flags and at are the caller's arguments unchanged.
struct ShownMenu {
    std::vector<std::u16string> texts;
    std::vector<bool> enabled;
    UINT flags = 0;
    POINT at{};
};

// What the frame and its services were told.
struct FrameRecord {
    std::vector<std::pair<WPARAM, LPARAM>> activations;
    // Each dialog takes one answer from the front. An empty queue and a queued nullopt both cancel
    // the dialog, but the nullopt is used up, so a test can cancel the first dialog and answer the
    // second.
    std::deque<std::optional<std::u16string>> dialogAnswers;
    std::vector<int32_t> dialogKinds;
    std::vector<std::u16string> dialogFolders;
    std::vector<ShownMenu> menus;
    std::deque<int32_t> menuChoices;
    std::vector<int32_t> webLinks;
    std::vector<std::pair<std::u16string, int32_t>> toolbarFonts;
    int commandStates = 0;
    // Percentages, handed to the window as a pointer by PaneProportions. What the window stores
    // lands here directly, and the next window opened in the same test is laid out from it.
    uint32_t proportions[3] = {25, 50, 25};
    WINDOWPLACEMENT placement{};
    uint8_t maximised = 0;
    WCHAR folder[kPathCapacity + 1] = {};
    HMENU popup = nullptr;
    HWND frame = nullptr;
};
// The services are lambdas without captures and TestFrameProc is a plain callback, so none of them
// can reach the fixture; they share this one object instead. SetUp assigns a fresh value, which
// empties the queues and lists left by the test before.
inline FrameRecord& Record()
{
    static FrameRecord record;
    return record;
}

// Widens byte by byte without decoding UTF-8, so it is right for ASCII text only. The test
// folder's path goes through here too.
inline std::u16string Wide(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}
// Keeps the low byte of each unit, which is enough for ASCII text in trace messages.
inline std::string Narrow(std::u16string_view s)
{
    std::string out;
    for (char16_t c : s) out.push_back(static_cast<char>(c));
    return out;
}

inline LRESULT CALLBACK TestFrameProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kScriptChildActivatedMessage) {
        Record().activations.emplace_back(wParam, lParam);
        return 0;
    }
    return DefWindowProcW(w, message, wParam, lParam);
}

// Several services return pointers or spans into Record(), so the window writes its proportions,
// placement and folder where the test can read them.
inline ScriptWindowServices TestWindowServices()
{
    ScriptWindowServices s{};
    s.FrameWindow = [] { return Record().frame; };
    s.RegisterWindowClass = script_test::RegisterWindowClassOnce;
    s.SharedPopupMenu = [] { return Record().popup; };
    s.TrackPopupMenu = [](HMENU menu, UINT flags, int32_t x, int32_t y, HWND) -> int32_t {
        ShownMenu shown;
        shown.flags = flags;
        shown.at = {x, y};
        // The entries are copied during the call because the same popup handle is given out for
        // every menu; read later, it could hold another pane's entries.
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            WCHAR text[128] = {};
            GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
            shown.texts.emplace_back(text);
            shown.enabled.push_back(!(GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED));
        }
        Record().menus.push_back(shown);
        // Zero is what TrackPopupMenu returns for a menu left without a choice when it is asked to
        // return the command. The menu has been recorded by then, so a test can examine it without
        // queuing anything.
        if (Record().menuChoices.empty()) return 0;
        const int32_t chosen = Record().menuChoices.front();
        Record().menuChoices.pop_front();
        return chosen;
    };
    s.UpdateFormatToolbar = [](uint32_t, WideView face, int32_t points) {
        Record().toolbarFonts.emplace_back(std::u16string(face.view()), points);
    };
    s.RunFileDialog = [](HWND, int32_t kind, WideSpan folder, WideSpan path) {
        Record().dialogKinds.push_back(kind);
        // The proposed folder has to be recorded before the answer is handled, since an accepted
        // answer overwrites the same span below. Cancelled dialogs are recorded as well.
        Record().dialogFolders.emplace_back(folder.view());
        if (Record().dialogAnswers.empty()) return false;
        const std::optional<std::u16string> answer = Record().dialogAnswers.front();
        Record().dialogAnswers.pop_front();
        if (!answer) return false;
        CopyString(path, WideView(std::u16string_view(*answer)));
        // The folder keeps its final slash: for /tmp/s/a.qvrs the last slash is at 6, and the
        // first 7 characters give /tmp/s/. An answer with no slash gives an empty folder, because
        // npos + 1 wraps to 0.
        const size_t slash = answer->rfind(u'/');
        CopyString(folder, WideView(std::u16string_view(*answer).substr(0, slash + 1)));
        return true;
    };
    s.OpenWebLink = [](int32_t link) { Record().webLinks.push_back(link); };
    s.PaneProportions = [] { return Record().proportions; };
    s.WindowPlacement = [] { return &Record().placement; };
    s.Maximised = [] { return &Record().maximised; };
    s.ScriptsFolder = [] { return WideSpan(Record().folder); };
    return s;
}

inline ScriptFrameServices TestFrameServices()
{
    ScriptFrameServices frame{};
    frame.RegisterWindowClass = script_test::RegisterArrowWindowClassOnce;
    frame.ApplyCommandStates = [](bool) { ++Record().commandStates; };
    frame.EnableStopButton = EnableScriptStopButton;
    return frame;
}

// The texts of the message boxes shown, in order; each box is answered
// with the button queued for it.
inline std::vector<std::u16string>& SeenBoxes()
{
    static std::vector<std::u16string> seen;
    return seen;
}
// Runs while the box is open and reads the text from the control with id 0xFFFF. Texts over 1023
// characters are cut to fit the buffer.
inline void ReadBox(HWND box, void*)
{
    WCHAR text[1024] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 1024);
    SeenBoxes().emplace_back(text);
}
// Call this before the action that opens the box, as the box is answered from inside that action.
// The reading is queued ahead of the button press because the press closes the box and its text
// goes with it. An answer left over fails the test in TearDown.
inline void AnswerBox(int button)
{
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerCall(ReadBox, nullptr);
    QvAnswerPress(button);
}

// SetUp makes the frame and its MDI client but not the script window: a test first sets up
// variables, files or answers, then calls OpenWindow. After that it drives the window by input or
// messages and checks the controls and Record().
class ScriptWindowTest : public script_test::ScriptTest {
protected:
    // With this width one percent is 8 pixels, and with the height below it is 6. The default 25
    // percent columns are therefore 200 wide, and a stored 42 gives 336.
    static constexpr int kClientWidth = 800;
    static constexpr int kClientHeight = 600;

    void SetUp() override
    {
        ScriptTest::SetUp();
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        SetUiStringLibrarySource(&english_);
        QvClearDialogAnswers();
        SeenBoxes().clear();
        // This must come before the folder, frame and popup are filled in below, or it would wipe
        // them.
        Record() = FrameRecord{};
        static int serial = 0;
        // The serial number grows for the life of the process, so no two tests in it share a
        // folder. The final slash matters: File and WidePath simply append the name.
        folder_ = qvtest::ConfigFolder() + "/scripts" + std::to_string(++serial) + "/";
        std::filesystem::create_directories(folder_);
        CopyString(WideSpan(Record().folder), WideView(std::u16string_view(Wide(folder_))));
        InitEditModule();
        InitIconButtonModule();
        // Both sets of services are in place before the console and script window modules are
        // initialised, so that whatever those ask of the frame already reaches the test's
        // versions.
        SetScriptFrameServices(TestFrameServices());
        SetScriptWindowServices(TestWindowServices());
        InitConsoleModule();
        InitScriptWindowModule();
        Gdiplus::GdiplusStartupInput input{};
        input.GdiplusVersion = 1;
        GdiplusStartup(&gdiplus_, &input, nullptr);
        WNDCLASSW wc{};
        wc.lpfnWndProc = TestFrameProc;
        wc.lpszClassName = u"ScriptTestFrame";
        // The result is not checked: from the second test in a process on, the class already
        // exists, the call fails, and the earlier registration serves.
        RegisterClassW(&wc);
        frame_ = CreateWindowExW(0, u"ScriptTestFrame", u"Frame", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 740, nullptr,
                                 nullptr, nullptr, nullptr);
        Record().frame = frame_;
        Record().popup = CreatePopupMenu();
        // The MDICLIENT class expects this structure as its creation parameter, even when it names
        // no window menu.
        CLIENTCREATESTRUCT data{};
        client_ = CreateWindowExW(0, u"MDICLIENT", u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1000, 740,
                                  frame_, nullptr, nullptr, &data);
        SetDocumentMdiClient(client_);
        LongOperationWindow = frame_;
    }
    // The windows go first, then the messages they left behind, then the checks, and only then the
    // services, GDI+ and the folder, which the windows may still use while being destroyed.
    void TearDown() override
    {
        if (ScriptWindow() != nullptr) {
            // Whatever the test left modified goes without a question.
            for (ScriptDocument* d = FirstScriptDocument(); d != nullptr; d = d->next) d->modified = false;
            DestroyWindow(ScriptWindow());
        }
        // The MDI client is a child of the frame and is destroyed with it.
        if (IsWindow(frame_)) DestroyWindow(frame_);
        DestroyMenu(Record().popup);
        MSG msg;
        // Messages still queued are removed without being dispatched; otherwise the next test's
        // QvHostRunPending would meet them.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        SetFocus(nullptr);
        SetDocumentMdiClient(nullptr);
        LongOperationWindow = nullptr;
        QvFailFileCall(0, 0);
        // The two checks are opposites: this one finds answers no dialog used, the next finds
        // dialogs no answer was queued for. Both are EXPECT rather than ASSERT so that the
        // cleaning up below still runs.
        EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "a question or dialog expected was not shown";
        UINT failed[8] = {};
        EXPECT_EQ(QvTakeFailedDialogs(failed, 8), 0u) << "a dialog opened without an answer: " << failed[0];
        SetScriptWindowServices({});
        SetScriptFrameServices({});
        GdiplusShutdown(gdiplus_);
        std::error_code ignored;
        // A test may have taken away the write permission of the folder, and its files could not
        // then be deleted by an ordinary user. Errors go into a code that is ignored, so cleaning
        // up does not throw.
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(folder_, ignored);
        UseTestStrings();
        ScriptTest::TearDown();
    }

    // Opens the window with a client area of the given size.
    HWND OpenWindow(int width = kClientWidth, int height = kClientHeight)
    {
        // A failure here does not stop the test, and nullptr may be returned, so callers assert on
        // the result before using the window.
        EXPECT_TRUE(HandleScriptWindowCommand(frame_));
        HWND window = ScriptWindow();
        if (window == nullptr) return nullptr;
        Resize(width, height);
        QvHostRunPending();
        return window;
    }
    static void Resize(int width, int height)
    {
        HWND window = ScriptWindow();
        RECT outer{}, client{};
        GetWindowRect(window, &outer);
        GetClientRect(window, &client);
        // The difference between outer and client size is what borders and caption take. If the
        // window is 816 x 639 around a client area of 800 x 600, the extras are 16 and 39, and a
        // request for 500 x 400 sets 516 x 439. This holds as long as the extras do not change
        // with the size.
        const int dx = (outer.right - outer.left) - client.right;
        const int dy = (outer.bottom - outer.top) - client.bottom;
        SetWindowPos(window, nullptr, 0, 0, width + dx, height + dy, SWP_NOZORDER | SWP_NOMOVE);
    }

    // A folder that an ordinary user may read but not write, holding the
    // file with the bytes; the check of RunAsOrdinaryUser meets it so, also
    // when the tests run as root. Empty when it cannot be made.
    static std::string ReadOnlyFolderWith(const std::string& name, const std::string& bytes)
    {
        std::string folder;
        // Permission bits do not hold root back, so as root the folder has to suit the user that
        // WithUserRights switches to.
        if (geteuid() == 0) {
            folder = qvtest::FolderForNobody();
        } else {
            folder = qvtest::ConfigFolder() + "/read-only-XXXXXX";
            // mkdtemp replaces the X characters in the string itself, so folder then holds the
            // real name.
            if (!mkdtemp(folder.data())) folder.clear();
        }
        if (folder.empty()) return folder;
        // The file has to be written before the chmod, after which an ordinary owner could no
        // longer create it.
        std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
        if (chmod(folder.c_str(), 0555) != 0) return {};
        return folder + "/";
    }
    // Runs the check with the file rights of an ordinary user: as root the
    // effective user becomes `nobody` for the time of the check (in this
    // process, whose windows the check works on), so that a read-only
    // folder is read-only to it too.
    template <typename Check>
    static auto WithUserRights(Check check)
    {
        const bool root = geteuid() == 0;
        // The group is changed first, because once the effective user is no longer root the
        // process may not change it. Going back takes the reverse order for the same reason: user
        // first, then group. The check must return a value, which is passed on.
        if (root && (setegid(qvtest::kNobody) != 0 || seteuid(qvtest::kNobody) != 0)) ADD_FAILURE() << "no nobody";
        auto result = check();
        if (root && (seteuid(0) != 0 || setegid(0) != 0)) ADD_FAILURE() << "root not taken back";
        return result;
    }
    static void RemoveFolder(const std::string& folder)
    {
        std::error_code ignored;
        // Gives back the write permission that ReadOnlyFolderWith removed, without which an
        // ordinary user could not delete the file inside.
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(folder, ignored);
    }
    // A file that is missing or cannot be opened reads as an empty string, so a test that must
    // tell the two apart has to check for existence separately.
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string File(const std::string& name) const { return folder_ + name; }
    std::u16string WidePath(const std::string& name) const { return Wide(folder_ + name); }
    void Write(const std::string& name, const std::string& bytes) const
    {
        // Replaces any earlier content. The temporary stream closes at the end of the statement,
        // so the bytes can be read by the time Write returns.
        std::ofstream(File(name), std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(File(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static std::u16string TextOf(HWND w)
    {
        const int n = GetWindowTextLengthW(w);
        // The length leaves out the terminator but GetWindowTextW writes one: for 6*7 the length
        // is 3, the buffer holds 4, and the resize below drops the last again.
        std::u16string text(static_cast<size_t>(n) + 1, u'\0');
        GetWindowTextW(w, text.data(), n + 1);
        text.resize(static_cast<size_t>(n));
        return text;
    }
    static std::u16string EditorShows() { return TextOf(ScriptEditorControl()); }
    static std::u16string ConsoleShows() { return TextOf(ConsoleOutputPane()); }
    static int TabCount() { return static_cast<int>(SendMessageW(ScriptEditorTabs(), TCM_GETITEMCOUNT, 0, 0)); }
    static int SelectedTab() { return static_cast<int>(SendMessageW(ScriptEditorTabs(), TCM_GETCURSEL, 0, 0)); }
    // Reads the label the tab control shows, whereas TabNames reads the name in the document
    // behind each tab; comparing the two shows whether the labels follow.
    static std::u16string TabText(int tab)
    {
        WCHAR text[300] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = 300;
        SendMessageW(ScriptEditorTabs(), TCM_GETITEMW, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&item));
        return text;
    }
    static std::vector<std::u16string> TabNames()
    {
        std::vector<std::u16string> names;
        // Every tab needs a document here. The last tab counts too and has an empty name, so a
        // window with one new script gives Untitled and an empty string.
        for (int t = 0; t < TabCount(); ++t) names.emplace_back(WideView(DocumentOfTab(t)->name).view());
        return names;
    }
    // The rows of a list view, column by column.
    static std::vector<std::u16string> Rows(HWND list, int column = 0)
    {
        std::vector<std::u16string> rows;
        const int n = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            WCHAR text[300] = {};
            LVITEMW item{};
            // LVM_GETITEMTEXTW takes the row from wParam and the column from iSubItem, so no mask
            // is set.
            item.iSubItem = column;
            item.pszText = text;
            item.cchTextMax = 300;
            SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
            rows.emplace_back(text);
        }
        return rows;
    }
    static void SelectRow(HWND list, int row)
    {
        LVITEMW state{};
        // Only bits named in the mask change, so the row's other states, such as the focus, stay
        // as they were.
        state.stateMask = LVIS_SELECTED;
        state.state = LVIS_SELECTED;
        SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
    }
    // Types into the editor as a user would: the focus first.
    static void TypeIntoEditor(const std::u16string& text)
    {
        SetFocus(ScriptEditorControl());
        QvHostTypeText(text.c_str());
        QvHostRunPending();
    }
    static void ReplaceEditorText(const std::u16string& text)
    {
        SetFocus(ScriptEditorControl());
        SendMessageW(ScriptEditorControl(), EM_SETSEL, 0, -1);
        // The selection is deleted by a key of its own because typing an empty text would leave it
        // standing. Going through keys rather than setting the window text makes the change arrive
        // as a user's edit.
        QvHostPressKey(VK_DELETE, 0);
        QvHostTypeText(text.c_str());
        QvHostRunPending();
    }
    static POINT ScreenPoint(HWND w, int x, int y)
    {
        POINT p{x, y};
        ClientToScreen(w, &p);
        return p;
    }
    static RECT InParent(HWND w)
    {
        RECT r{};
        GetWindowRect(w, &r);
        // A RECT is mapped as two points, its corners, from the screen (the null window) to the
        // parent's client area. With that area's origin at 100, 50, a corner at 300, 80 becomes
        // 200, 30.
        MapWindowPoints(nullptr, GetParent(w), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    static void ClickButton(int id)
    {
        HWND button = GetDlgItem(ScriptWindow(), id);
        RECT r{};
        GetClientRect(button, &r);
        const POINT p = ScreenPoint(button, r.right / 2, r.bottom / 2);
        // A real click at the button's centre, in screen coordinates, so hit testing and focus
        // changes take part as they would not with a bare WM_COMMAND.
        QvHostClick(QV_MOUSE_LEFT, p.x, p.y);
        QvHostRunPending();
    }

    HMODULE english_ = nullptr;
    ULONG_PTR gdiplus_ = 0;
    HWND frame_ = nullptr;
    HWND client_ = nullptr;
    std::string folder_;
};

} // namespace script_window_test
