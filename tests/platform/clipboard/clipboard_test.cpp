/*
 * Checks the layer's global memory and clipboard calls through their Win32 names, reading return
 * values and the last error together. Blocks pass between the two halves: Block() makes a movable
 * one, a successful SetClipboardData hands it to the clipboard, and emptying the clipboard frees
 * it. The clipboard is state shared by the tests, so the fixture empties it before each of its
 * tests and leaves it closed. Inside a test the order is open, empty, set, close; the last error
 * is read straight after the call that set it, before another call can replace it.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/clipboard.h"

namespace {

HWND Owner() { return reinterpret_cast<HWND>(0x1234); }

// Copies size bytes into a new movable block, so the source must have that many to read. The block
// comes back unlocked and belongs to the caller until SetClipboardData accepts it.
HGLOBAL Block(const void* bytes, size_t size)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    void* data = GlobalLock(block);
    memcpy(data, bytes, size);
    GlobalUnlock(block);
    return block;
}

TEST(GlobalMemory, MovableBlocksLockUnlockAndFree)
{
    HGLOBAL block = GlobalAlloc(GHND, 1062);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 1062u);
    // The lock count drives the results below. This lock and the one that returns the same address
    // make it 2. The first unlock leaves 1 and returns TRUE; the second leaves 0 and returns FALSE
    // with ERROR_SUCCESS; the third has nothing to undo and returns FALSE with ERROR_NOT_LOCKED.
    auto* data = static_cast<unsigned char*>(GlobalLock(block));
    ASSERT_NE(data, nullptr);
    EXPECT_NE(static_cast<void*>(data), block) << "a movable block's handle is not its address";
    EXPECT_EQ(data[1061], 0) << "zero-initialised";
    EXPECT_EQ(GlobalHandle(data), block);
    EXPECT_EQ(GlobalLock(block), data);
    EXPECT_TRUE(GlobalUnlock(block)) << "still locked once";
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
    // Resized while the lock count is 0. The handle is assigned again because a reallocation may
    // return a different one.
    block = GlobalReAlloc(block, 2000, GMEM_ZEROINIT);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 2000u);
    EXPECT_EQ(GlobalFree(block), nullptr);
    EXPECT_EQ(GlobalFree(block), block) << "a freed handle is refused";
    EXPECT_EQ(GlobalLock(block), nullptr);

    HGLOBAL fixed = GlobalAlloc(GPTR, 16);
    EXPECT_EQ(GlobalLock(fixed), fixed) << "a fixed block's handle is its address";
    EXPECT_EQ(GlobalFree(fixed), nullptr);
}

class Clipboard : public testing::Test {
protected:
    // EmptyClipboard needs an open clipboard, and closing it again lets a test begin with the "not
    // open" failure or with its own open.
    void SetUp() override
    {
        ASSERT_TRUE(OpenClipboard(Owner()));
        EmptyClipboard();
        CloseClipboard();
    }
};

TEST_F(Clipboard, OwnFormatsAndUnicodeTextGoThereAndBack)
{
    const UINT cell = RegisterClipboardFormatW(u"QuorvelCell");
    // Registered formats have numbers from 0xC000 up, apart from the predefined ones such as
    // CF_DIB.
    EXPECT_GE(cell, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormatW(u"quorvelcell"), cell) << "names compare without regard to case";
    const UINT html = RegisterClipboardFormatW(u"HTML Format");
    EXPECT_NE(html, cell);
    WCHAR name[32];
    // The result counts the characters without the terminator: 4 + 1 + 6 = 11.
    EXPECT_EQ(GetClipboardFormatNameW(html, name, 32), 11);
    EXPECT_EQ(std::u16string(name), u"HTML Format");

    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, Block(u"x", 4)), nullptr) << "not open";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
    ASSERT_TRUE(OpenClipboard(Owner()));
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(GetClipboardOwner(), Owner());
    // Five bytes are given and the other 1057 are zero, so the later comparison covers the whole
    // 1062-byte record.
    unsigned char record[1062] = {1, 0, 11, 0, 199};
    HGLOBAL cellBlock = Block(record, sizeof record);
    EXPECT_EQ(SetClipboardData(cell, cellBlock), cellBlock);
    // sizeof takes in the terminator: 10 characters and the zero make 11 units, 22 bytes.
    const char16_t text[] = u"1\t2\r\n3\t4\r\n";
    EXPECT_NE(SetClipboardData(CF_UNICODETEXT, Block(text, sizeof text)), nullptr);
    EXPECT_TRUE(CloseClipboard());

    EXPECT_TRUE(IsClipboardFormatAvailable(cell));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT)) << "8-bit text is derived from Unicode text";
    EXPECT_FALSE(IsClipboardFormatAvailable(html));
    ASSERT_TRUE(OpenClipboard(Owner()));
    // 0 starts the enumeration and each result is passed back to get the next. Formats come in the
    // order they were set, with the derived text after them.
    EXPECT_EQ(EnumClipboardFormats(0), cell);
    EXPECT_EQ(EnumClipboardFormats(cell), static_cast<UINT>(CF_UNICODETEXT));
    EXPECT_EQ(EnumClipboardFormats(CF_UNICODETEXT), static_cast<UINT>(CF_TEXT));
    EXPECT_EQ(CountClipboardFormats(), 4); // cell, Unicode, and the derived 8-bit and OEM text
    // The handle still belongs to the clipboard: it is locked, read and unlocked here, but not
    // freed.
    HANDLE got = GetClipboardData(cell);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(GlobalSize(got), 1062u);
    EXPECT_EQ(memcmp(GlobalLock(got), record, sizeof record), 0);
    GlobalUnlock(got);
    HANDLE ansi = GetClipboardData(CF_TEXT);
    ASSERT_NE(ansi, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(ansi)), "1\t2\r\n3\t4\r\n");
    GlobalUnlock(ansi);
    EXPECT_EQ(GetClipboardData(html), nullptr);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
}

TEST_F(Clipboard, EightBitTextGivesUnicodeAndEmptyingFreesTheBlocks)
{
    ASSERT_TRUE(OpenClipboard(Owner()));
    EmptyClipboard();
    // Five bytes with the terminator. The byte 0xE9 must come back as the single unit U+00E9,
    // which shows a code page conversion rather than a plain copy of ASCII.
    const char text[] = "Caf\xE9";
    HGLOBAL block = Block(text, sizeof text);
    SetClipboardData(CF_TEXT, block);
    HANDLE wide = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(wide))), u"Caf\u00E9");
    GlobalUnlock(wide);
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(GlobalSize(block), 0u) << "the clipboard freed the block it owned";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(CountClipboardFormats(), 0);
    CloseClipboard();
}


// The hook lets a caller's tests see what it does when the clipboard is
// busy or full: the call named fails once, with the system's reason, and
// the clipboard is as it was.
TEST_F(Clipboard, TheFailureHookFailsTheNamedCallOnce)
{
    const UINT format = RegisterClipboardFormatW(u"Hook test");
    QvFailNextClipboardCall(QV_CLIPBOARD_FAIL_OPEN);
    EXPECT_FALSE(OpenClipboard(Owner()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ASSERT_TRUE(OpenClipboard(Owner())) << "the hook acts once";
    EmptyClipboard();

    const char bytes[4] = {1, 2, 3, 4};
    HGLOBAL block = Block(bytes, sizeof bytes);
    QvFailNextClipboardCall(QV_CLIPBOARD_FAIL_SET);
    EXPECT_EQ(SetClipboardData(format, block), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_FALSE(IsClipboardFormatAvailable(format));
    EXPECT_NE(GlobalSize(block), 0u) << "a refused block stays the caller's";
    // The same block is offered again, which is possible because the refused call neither took nor
    // freed it.
    EXPECT_EQ(SetClipboardData(format, block), block);
    EXPECT_TRUE(IsClipboardFormatAvailable(format));

    // Setting FAIL_NONE replaces the pending failure, so the next SetClipboardData goes through.
    QvFailNextClipboardCall(QV_CLIPBOARD_FAIL_SET);
    QvFailNextClipboardCall(QV_CLIPBOARD_FAIL_NONE);
    HGLOBAL second = Block(bytes, sizeof bytes);
    EXPECT_EQ(SetClipboardData(CF_DIB, second), second) << "a hook taken back fails nothing";
    CloseClipboard();
}

} // namespace
