// What the tests of the procedure dialogs' controls share: the English
// strings and dialogs, a fresh procedure options record, the variables
// and filters lists emptied (alphabetical order), and a dialog made in
// memory that holds every control the shared routines address.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/dialog_keyboard.h"
#include "app/base/environment.h"
#include "app/base/ui_strings.h"
#include "app/document/procedure_options.h"
#include "app/document/variables_list.h"
#include "app/framework/dialog_controls.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/dialog/dialog_fixture.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "tests/common/english_bundle.h"

namespace dialog_controls_test {

// Prepares the global state that the dialog routines read, and gives tests a window to run them
// on. SetUp loads the English resources and empties the shared lists; a test then fills these with
// Variables and Filters, calls OpenDialog, runs the routine under test on dialog_ and reads the
// outcome through the small helpers. Those helpers address dialog_, so OpenDialog has to come
// first. The dialog procedure handles only WM_INITDIALOG, where its nonzero answer leaves the
// initial focus to the system, so no reaction of its own mixes with the routine tested.
inline INT_PTR CALLBACK PlainDialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

class ProcedureDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        // Hands over the address of the member, not the handle, so the source must be reset before
        // this object goes away; TearDown does so before it frees the library.
        SetUiStringLibrarySource(&english_);
        ASSERT_TRUE(InitProcedureOptions());
        ClearVariablesOrFilters(kVariablesList);
        ClearVariablesOrFilters(kFiltersList);
        SetListVariablesAlphabeticallySource(nullptr);
        PostHocUserAlpha = false;
        QvClearDialogAnswers();
    }
    void TearDown() override
    {
        // TearDown also runs when an assertion in SetUp or OpenDialog has failed, hence the null
        // tests on both handles.
        if (dialog_) DestroyWindow(dialog_);
        dialog_ = nullptr;
        ClearVariablesOrFilters(kVariablesList);
        ClearVariablesOrFilters(kFiltersList);
        PostHocUserAlpha = false;
        // Counted before the clearing below, so an unused answer fails the test that queued it and
        // does not reach a later dialog.
        EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "an answer was left for a dialog that did not open";
        QvClearDialogAnswers();
        SetUiStringLibrarySource(nullptr);
        if (english_) FreeLibrary(english_);
        english_ = nullptr;
    }

    static void Variables(const std::vector<std::u16string>& names)
    {
        for (const auto& name : names) AddVariableOrFilter(kVariablesList, WideView(name.data(), name.size()));
    }
    static void Filters(const std::vector<std::u16string>& names)
    {
        for (const auto& name : names) AddVariableOrFilter(kFiltersList, WideView(name.data(), name.size()));
    }

    // Combos for variables, criteria and choices, the option block's
    // boxes and radio buttons, and a list box.
    void OpenDialog()
    {
        qvtest::TemplateWriter t(WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, u"Controls");
        for (int id : {7038, 7091, 7092, 7093, 7099, 7405, 8569})
            t.Item(u"ComboBox", u"", static_cast<DWORD>(id), CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL, 5, 5, 120,
                   100);
        // These combos have no edit field, so their text can only be one of the list items, unlike
        // the group above, which accepts typed text.
        for (int id : {7146, 7147, kOptionBlockCombo})
            t.Item(u"ComboBox", u"", static_cast<DWORD>(id), CBS_DROPDOWNLIST | WS_VSCROLL, 5, 5, 120, 100);
        for (int id : {7040, 7041, 7042, 7101, 7102, 7103, 7104, 7105, 7106, 7107, 7108, 8502})
            t.Item(u"Button", u"", static_cast<DWORD>(id), BS_AUTOCHECKBOX, 150, 5, 60, 10);
        // WS_GROUP starts a group here and 7050 joins it by lacking the style, so a click on one
        // button clears the other.
        t.Item(u"Button", u"", 7049, BS_AUTORADIOBUTTON | WS_GROUP, 150, 5, 60, 10);
        t.Item(u"Button", u"", 7050, BS_AUTORADIOBUTTON, 150, 5, 60, 10);
        t.Item(u"ListBox", u"", 7300, LBS_NOTIFY | WS_VSCROLL, 5, 150, 120, 100);
        // Modeless, so the call returns at once and the test goes on with the window open.
        dialog_ = CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, PlainDialog, 0);
        ASSERT_NE(dialog_, nullptr);
    }

    std::vector<std::u16string> ComboList(int id) const
    {
        std::vector<std::u16string> out;
        const LRESULT count = SendDlgItemMessageW(dialog_, id, CB_GETCOUNT, 0, 0);
        // An id that is no combo box answers 0 or a negative count, and the list comes back empty.
        for (LRESULT i = 0; i < count; ++i) {
            // CB_GETLBTEXT is given no buffer size, so the array has to hold the longest item with
            // its terminator.
            WCHAR text[kNameCapacity + 8] = {};
            SendDlgItemMessageW(dialog_, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            out.emplace_back(text);
        }
        return out;
    }
    std::u16string Text(int id) const
    {
        WCHAR text[1024] = {};
        GetDlgItemTextW(dialog_, id, text, 1024);
        return text;
    }
    std::u16string SelectedText(int id) const
    {
        const LRESULT at = SendDlgItemMessageW(dialog_, id, CB_GETCURSEL, 0, 0);
        // CB_GETCURSEL answers -1 without a selection; the marker keeps that case apart from a
        // selected item with empty text.
        if (at < 0) return u"<none>";
        WCHAR text[kNameCapacity] = {};
        SendDlgItemMessageW(dialog_, id, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
        return text;
    }
    void SetText(int id, const std::u16string& text) const { SetDlgItemTextW(dialog_, id, text.c_str()); }
    bool Checked(int id) const { return IsDlgButtonChecked(dialog_, id) == BST_CHECKED; }
    bool Enabled(int id) const { return IsWindowEnabled(GetDlgItem(dialog_, id)) != FALSE; }
    void Check(int id, bool on) const { CheckDlgButton(dialog_, id, on ? BST_CHECKED : BST_UNCHECKED); }
    // CB_SETCURSEL sends no CBN_SELCHANGE, so a test that needs the reaction to a choice must call
    // it itself. Index -1 removes the selection.
    void Select(int id, int index) const { SendDlgItemMessageW(dialog_, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0); }

    HMODULE english_ = nullptr;
    HWND dialog_ = nullptr;
};

} // namespace dialog_controls_test
