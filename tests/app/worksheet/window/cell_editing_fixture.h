// A started program with its data window open, for the in-cell editors and
// the grid's mouse: cells written and read back as texts, the current cell
// put anywhere, and the keys the editors pass on to the data window seen
// together with the cell's text at that moment.
#pragma once

#include "app/document/modified_flags.h"
#include "app/document/undo_journal.h"
#include "app/shell/shell_fixture.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/worksheet_store.h"
#include "platform/host.h"
#include "platform/user.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace editing_test {

// One key message as the data window received it, paired with the watched cell's text before the
// window acted on it.
struct PassedKey
{
    UINT message;
    WPARAM key;
    std::u16string cellThen;
};

// The list outlives a single test, so SetUp empties it; a test with several cases clears it
// between them.
inline std::vector<PassedKey>& PassedKeys()
{
    static std::vector<PassedKey> keys;
    return keys;
}
// Null until WatchKeys fills it with the procedure it replaced.
inline WNDPROC& DataWindowProcBefore()
{
    static WNDPROC proc = nullptr;
    return proc;
}
// Set by GoTo, because a plain window procedure has no fixture object to ask.
inline int32_t& WatchedColumn()
{
    static int32_t column = 0;
    return column;
}
inline int32_t& WatchedRow()
{
    static int32_t row = 0;
    return row;
}

inline std::u16string Entered(int32_t column, int32_t row)
{
    WCHAR text[kCellTextCapacity] = {};
    uint16_t attributes = 0;
    GetCellText(column, row, WideSpan(text), attributes);
    return text;
}

inline LRESULT CALLBACK WatchDataWindowKeys(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Recorded before forwarding, so cellThen shows whether the editor had already stored its text
    // when it passed the key on.
    if (message == WM_KEYDOWN || message == WM_CHAR)
        PassedKeys().push_back({message, wParam, Entered(WatchedColumn(), WatchedRow())});
    return CallWindowProcW(DataWindowProcBefore(), window, message, wParam, lParam);
}

class CellEditingTest : public qvtest::StartedProgram
{
protected:
    void SetUp() override
    {
        qvtest::StartedProgram::SetUp();
        PassedKeys().clear();
        DataWindowSettings.showEntryBar = true;
        window_ = ShowDataWindow(WideView(u""), true);
        QvHostRunPending();
        ASSERT_NE(window_, nullptr);
        pane_ = DataWin.leftPane;
        ASSERT_NE(pane_, nullptr);
    }

    // Written as a user's typed entry.
    static void Put(int32_t column, int32_t row, std::u16string_view text)
    {
        WCHAR buffer[kCellTextCapacity] = {};
        // Text beyond kCellTextMax is dropped silently.
        for (size_t i = 0; i < text.size() && i < kCellTextMax; ++i)
            buffer[i] = text[i];
        SetCellText(column, row, WideSpan(buffer));
    }
    // The current cell, shown from the first column and row.
    static void GoTo(int32_t column, int32_t row)
    {
        // The row goes in one lower: GoTo(3, 3) passes 2, and CurrentRow() then gives 3.
        RestoreGridView(1, row - 1, 0, column, 0, column);
        WatchedColumn() = column;
        WatchedRow() = row;
    }
    // Call it once per window: a second call would save the watcher as its own predecessor and
    // forward without end.
    void WatchKeys()
    {
        DataWindowProcBefore() = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
            window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchDataWindowKeys)));
    }
    // Null once editing has ended, which is how tests see that a key closed the editor.
    static HWND Editor() { return DataWin.cellEditor; }
    static void Type(std::u16string_view text)
    {
        for (char16_t ch : text)
            SendMessageW(Editor(), WM_CHAR, ch, 1);
    }
    // Sent straight to the editor, so no WM_CHAR follows; Enter, Tab and Escape go through Char
    // instead.
    static void Key(UINT key) { SendMessageW(Editor(), WM_KEYDOWN, key, 1); }
    static void Char(WPARAM ch) { SendMessageW(Editor(), WM_CHAR, ch, 1); }
    static std::u16string EditorText()
    {
        WCHAR text[kCellTextCapacity] = {};
        GetWindowTextW(Editor(), text, kCellTextCapacity);
        return text;
    }
    // Equal ends mean a bare caret; {2, 3} is the c of Abc selected after typing ab.
    static std::pair<DWORD, DWORD> EditorSelection()
    {
        DWORD start = 0;
        DWORD end = 0;
        SendMessageW(Editor(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        return {start, end};
    }
    // What a cell holds, byte for byte.
    static std::vector<uint8_t> Stored(int32_t column, int32_t row)
    {
        // Empty when no record is read; otherwise the code bytes, then the attributes low byte
        // first, so 0x0102 adds 02 and 01.
        CellRecord record{};
        if (!ReadCellRecord(column, row, record, false)) return {};
        std::vector<uint8_t> bytes(record.code, record.code + record.codeLength);
        bytes.push_back(static_cast<uint8_t>(record.attributes & 0xFF));
        bytes.push_back(static_cast<uint8_t>(record.attributes >> 8));
        return bytes;
    }

    HWND window_ = nullptr;
    HWND pane_ = nullptr;
};

} // namespace editing_test
