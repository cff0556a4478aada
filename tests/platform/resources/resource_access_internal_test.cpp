// Loading bundles as libraries and reading their resources; accelerator
// tables from bundles and from the program.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/test_folder.h"
#include "lang/graphs_ids.h"
#include "lang/shell_ids.h"
#include "platform/gdi.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "platform/resources/bundle_format.h"
#include "platform/resources/script_compiler.h"
#include "platform/core/text.h"

using namespace qvplatform::resources;

namespace {

// Each LANGUAGE line applies to the resources after it, so number 8 exists in two languages and
// number 9 only in the neutral one. Strings 1 and 17 fall into different blocks, as a string table
// is stored in blocks of 16 numbers.
const char* const kScript = R"(
LANGUAGE 9, 1
STRINGTABLE
BEGIN
    1 "Hello, world"
    17 "Zweite"
END
8 RCDATA { 1, 2, 3 }
NAMED RCDATA { 7 }
LANGUAGE 7, 1
8 RCDATA { 4 }
LANGUAGE 0, 0
9 RCDATA { 5 }
LANGUAGE 9, 1
20 ACCELERATORS
BEGIN
    "O", 40001, VIRTKEY, CONTROL
    VK_F5, 40002, VIRTKEY
    "x", 40003
END
30 BITMAP "two.bmp"
)";

// A 2x1 picture of 24 bits: blue, then red.
std::string TwoPixelBitmap()
{
    // A 40-byte BITMAPINFOHEADER filled by offset: its own size, width 2, height 1, one plane, 24
    // bits per pixel. Setting the low byte of each field is enough because the values are small
    // and the format is little-endian.
    std::string info(40, '\0');
    info[0] = 40;
    info[4] = 2;
    info[8] = 1;
    info[12] = 1;
    info[14] = 24;
    // Each pixel is stored blue, green, red. Two pixels take 6 bytes, and two zeros pad the row to
    // a multiple of four.
    const std::string pixels("\xff\x00\x00\x00\x00\xff\x00\x00", 8);
    std::string header("BM", 2);
    // The file header is 14 bytes, "BM" and 12 more. They stay zero here, including the offset of
    // the pixels, which directly follow the info header.
    header += std::string(12, '\0');
    return header + info + pixels;
}

// The test script compiled into a bundle file, answering its path.
std::string MakeBundle(const std::string& name = "test64.dll")
{
    // The script is passed as text. The path of test.rc only tells the compiler where the script
    // would lie, so that "two.bmp" is found beside it; the picture must therefore be written
    // first.
    const std::string folder = qvtest::ConfigFolder() + "/bundle";
    qvtest::WriteFile(folder + "/two.bmp", TwoPixelBitmap());
    const CompileResult result = CompileScriptText(kScript, folder + "/test.rc", {});
    EXPECT_TRUE(result.ok) << result.error;
    const std::vector<uint8_t> bytes = WriteBundle(result.entries);
    return qvtest::WriteFile(folder + "/" + name, std::string(bytes.begin(), bytes.end()));
}

HMODULE Load(const std::string& path)
{
    // The converted path is a temporary that lives until the end of this statement, long enough
    // for the call.
    return LoadLibraryW(reinterpret_cast<LPCWSTR>(qvplatform::FromUtf8(path).c_str()));
}

// A null pointer becomes an empty string, so a comparison fails cleanly instead of reading through
// null.
std::u16string Wide(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

} // namespace

TEST(ResourceAccess, BundleLoadsAsALibrary)
{
    const std::string path = MakeBundle();
    HMODULE module = Load(path);
    ASSERT_NE(module, nullptr);
    // Loading the same file again answers the same handle and counts one more use. That is why it
    // takes two FreeLibrary calls before the module can no longer be found by name.
    EXPECT_EQ(Load(path), module);
    EXPECT_EQ(GetModuleHandleW(u"test64.dll"), module);
    // A bundle holds resources and no functions, so looking up a function finds nothing.
    EXPECT_EQ(GetProcAddress(module, "main"), nullptr);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetModuleHandleW(u"test64.dll"), nullptr);
}

TEST(ResourceAccess, DamagedBundleDoesNotLoad)
{
    std::string path = MakeBundle();
    std::string bytes = qvtest::ReadFile(path);
    // Cutting off the last three bytes leaves a file that starts like a bundle but is incomplete.
    // It must be refused as a whole, with no handle given out.
    bytes.resize(bytes.size() - 3);
    qvtest::WriteFile(path, bytes);
    // Cleared first, so that the code checked below can only come from this load.
    SetLastError(0);
    EXPECT_EQ(Load(path), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_FORMAT));
}

TEST(ResourceAccess, LoadStringCopiesCutsAndPoints)
{
    HMODULE module = Load(MakeBundle());
    ASSERT_NE(module, nullptr);
    WCHAR buffer[64];
    // The answer is the number of characters without the closing zero.
    EXPECT_EQ(LoadStringW(module, 1, buffer, 64), 12);
    EXPECT_EQ(Wide(buffer), u"Hello, world");
    EXPECT_EQ(LoadStringW(module, 17, buffer, 64), 6);
    EXPECT_EQ(Wide(buffer), u"Zweite");
    // Cut to the buffer, always ended by a zero.
    EXPECT_EQ(LoadStringW(module, 1, buffer, 6), 5);
    EXPECT_EQ(Wide(buffer), u"Hello");
    // Size 0: a read-only pointer into the bundle, not ended by a zero.
    const WCHAR* text = nullptr;
    // With size 0 the buffer argument is taken as the place to store a pointer, hence the address
    // of text and the cast. The length must come from the answer, as the string in the bundle has
    // no zero to end it.
    EXPECT_EQ(LoadStringW(module, 1, reinterpret_cast<LPWSTR>(&text), 0), 12);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text, 12), u"Hello, world");
    // Missing strings: in a present block, in an absent block, in no bundle.
    for (UINT id : {2u, 16u, 500u}) {
        // The marker shows that the call itself empties the buffer when it finds no string.
        buffer[0] = u'x';
        EXPECT_EQ(LoadStringW(module, id, buffer, 64), 0) << id;
        EXPECT_EQ(buffer[0], 0);
    }
    // A null module means the program itself, which has no string with this number.
    EXPECT_EQ(LoadStringW(nullptr, 1, buffer, 64), 0);
    FreeLibrary(module);
}

TEST(ResourceAccess, FindLoadLockAndSize)
{
    HMODULE module = Load(MakeBundle());
    ASSERT_NE(module, nullptr);
    HRSRC found = FindResourceExW(module, RT_RCDATA, MAKEINTRESOURCEW(8), MAKELANGID(9, 1));
    ASSERT_NE(found, nullptr);
    // Plain numbers in RCDATA are 16-bit words, so three of them make 6 bytes, and the third
    // begins at byte 4.
    EXPECT_EQ(SizeofResource(module, found), 6u);
    const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[0], 1);
    EXPECT_EQ(data[4], 3);

    HRSRC german = FindResourceExW(module, RT_RCDATA, MAKEINTRESOURCEW(8), MAKELANGID(7, 1));
    ASSERT_NE(german, nullptr);
    EXPECT_EQ(SizeofResource(module, german), 2u);
    EXPECT_EQ(*static_cast<const uint8_t*>(LockResource(LoadResource(module, german))), 4);
    // Another language falls back to the neutral entry, then to any.
    HRSRC neutral = FindResourceExW(module, RT_RCDATA, MAKEINTRESOURCEW(9), MAKELANGID(12, 1));
    ASSERT_NE(neutral, nullptr);
    EXPECT_EQ(*static_cast<const uint8_t*>(LockResource(LoadResource(module, neutral))), 5);

    // Names by text match without regard to case; "#8" is number 8.
    EXPECT_NE(FindResourceW(module, u"named", RT_RCDATA), nullptr);
    EXPECT_NE(FindResourceW(module, u"#8", RT_RCDATA), nullptr);
    SetLastError(0);
    EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(99), RT_RCDATA), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    // Type and name must both match: number 8 exists as RCDATA but not as a dialog.
    EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(8), RT_DIALOG), nullptr);

    // A handle of another module, or none, is refused.
    HMODULE program = GetModuleHandleW(nullptr);
    EXPECT_EQ(FindResourceW(program, MAKEINTRESOURCEW(8), RT_RCDATA), nullptr);
    // The resource handle is a real one but belongs to the bundle, so the program's module must
    // not accept it. The line below tries the reverse, the right module with the address of a
    // local variable in place of a handle.
    EXPECT_EQ(LoadResource(program, found), nullptr);
    EXPECT_EQ(SizeofResource(module, reinterpret_cast<HRSRC>(&found)), 0u);
    FreeLibrary(module);
}

TEST(ResourceAccess, LoadBitmapFromBundle)
{
    HMODULE module = Load(MakeBundle());
    ASSERT_NE(module, nullptr);
    HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(30));
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    ASSERT_EQ(GetObjectW(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 2);
    EXPECT_EQ(info.bmHeight, 1);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // Blue at the left and red at the right show that the stored blue, green, red order was read
    // correctly and the pixels were not swapped.
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 0, 0));
    // The bitmap has to leave the device context before either of them is deleted, since GDI does
    // not delete an object that is still selected.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
    EXPECT_EQ(LoadBitmapW(module, MAKEINTRESOURCEW(31)), nullptr);
    FreeLibrary(module);
}

TEST(ResourceAccess, LanguageBundlesOfTheBuildLoadByName)
{
    HMODULE english = Load(std::string(QV_BIN_DIR) + "/lang/quorvel_en64.dll");
    ASSERT_NE(english, nullptr);
    WCHAR buffer[64];
    // The answer is the length of the title, seven letters. This test reads the bundles that the
    // build puts into its output folder, so they must have been built before it runs.
    EXPECT_EQ(LoadStringW(english, IDS_APP_TITLE, buffer, 64), 7);
    EXPECT_EQ(Wide(buffer), u"Quorvel");
    EXPECT_NE(FindResourceW(english, MAKEINTRESOURCEW(IDD_ABOUT), RT_DIALOG), nullptr);
    EXPECT_NE(FindResourceW(english, MAKEINTRESOURCEW(IDM_MAIN_MENU), RT_MENU), nullptr);
    HMODULE shared = Load(std::string(QV_BIN_DIR) + "/qvshared64.dll");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(LoadStringW(shared, IDS_SHARED_VERSION, buffer, 64), 1);
    FreeLibrary(english);
    FreeLibrary(shared);
}

// A two-colour picture loads as a monochrome bitmap, so that a pattern
// brush made of it paints its dark pixels in the device context's text
// colour and its light ones in the background colour; the fill patterns of
// the shared library are such pictures.
TEST(ResourceAccess, TwoColourBitmapsLoadMonochrome)
{
    HMODULE shared = Load(std::string(QV_BIN_DIR) + "/qvshared64.dll");
    ASSERT_NE(shared, nullptr);
    for (int p = 0; p < IDB_HATCH_COUNT; ++p) {
        HBITMAP hatch = LoadBitmapW(shared, MAKEINTRESOURCEW(IDB_HATCH_FIRST + p));
        ASSERT_NE(hatch, nullptr) << p;
        BITMAP info{};
        ASSERT_EQ(GetObjectW(hatch, sizeof info, &info), static_cast<int>(sizeof info));
        EXPECT_EQ(info.bmBitsPixel, 1) << p;
        EXPECT_EQ(info.bmWidth, 8) << p;
        DeleteObject(hatch);
    }
    // Pattern 1: a dark top row over seven light ones.
    HBITMAP lines = LoadBitmapW(shared, MAKEINTRESOURCEW(IDB_HATCH_FIRST + 1));
    HBRUSH brush = CreatePatternBrush(lines);
    // The brush keeps its own copy of the pattern, so the bitmap can go before the brush is used.
    DeleteObject(lines);
    HDC dc = CreateCompatibleDC(nullptr);
    // The target is 16 rows high, twice the pattern, so the dark row must show up at y = 0 and
    // again at y = 8. It has 32 bits per pixel so that both colours can be told apart.
    HBITMAP target = CreateBitmap(8, 16, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    // A monochrome pattern has no colours of its own. They are taken from the device context when
    // it is painted, so they must be set before FillRect.
    SetTextColor(dc, RGB(200, 0, 0));
    SetBkColor(dc, RGB(0, 0, 200));
    const RECT all{0, 0, 8, 16};
    FillRect(dc, &all, brush);
    for (int y = 0; y < 16; ++y) EXPECT_EQ(GetPixel(dc, 3, y), y % 8 == 0 ? RGB(200, 0, 0) : RGB(0, 0, 200)) << y;
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    DeleteObject(brush);
    FreeLibrary(shared);
}

namespace {

// The commands that reached the test window, in order. The tests share this list, so each one that
// uses it clears it first.
std::vector<WPARAM> g_commands;

// TranslateAcceleratorW sends its command straight to the window procedure, so the list is already
// up to date when the call returns, without a message loop.
LRESULT CALLBACK RecordCommands(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) g_commands.push_back(wParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND CommandWindow()
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = RecordCommands;
    windowClass.lpszClassName = u"QvAcceleratorTest";
    // The result is not checked: a second test in the same process finds the class already
    // registered, and the window is then made from that one.
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, u"QvAcceleratorTest", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                           200, 100, nullptr, nullptr, nullptr, nullptr);
}

// Builds a message by hand instead of taking it from the queue. lParam stays zero, which for a key
// message means that Alt's context bit is not set.
MSG Message(HWND window, UINT message, WPARAM wParam)
{
    MSG msg{};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    return msg;
}

} // namespace

TEST(Accelerators, LoadedTableHoldsTheScriptEntries)
{
    HMODULE module = Load(MakeBundle());
    ASSERT_NE(module, nullptr);
    HACCEL table = LoadAcceleratorsW(module, MAKEINTRESOURCEW(20));
    ASSERT_NE(table, nullptr);
    ACCEL entries[4]{};
    // Without a buffer the call answers the number of entries. With one it answers how many were
    // copied, still 3 although there is room for 4.
    ASSERT_EQ(CopyAcceleratorTableW(table, nullptr, 0), 3);
    ASSERT_EQ(CopyAcceleratorTableW(table, entries, 4), 3);
    EXPECT_EQ(entries[0].fVirt, FVIRTKEY | FCONTROL);
    EXPECT_EQ(entries[0].key, 'O');
    EXPECT_EQ(entries[0].cmd, 40001);
    EXPECT_EQ(entries[1].key, VK_F5);
    // Without VIRTKEY the entry stands for a typed character, so it is matched against WM_CHAR and
    // not against a key going down.
    EXPECT_EQ(entries[2].fVirt, 0);
    EXPECT_EQ(entries[2].key, 'x');
    EXPECT_TRUE(DestroyAcceleratorTable(table));
    // The first call ended the handle, so the second must fail.
    EXPECT_FALSE(DestroyAcceleratorTable(table));
    EXPECT_EQ(LoadAcceleratorsW(module, MAKEINTRESOURCEW(21)), nullptr);
    FreeLibrary(module);
}

TEST(Accelerators, KeysBecomeCommands)
{
    HMODULE module = Load(MakeBundle());
    HACCEL table = LoadAcceleratorsW(module, MAKEINTRESOURCEW(20));
    ASSERT_NE(table, nullptr);
    HWND window = CommandWindow();
    ASSERT_NE(window, nullptr);

    g_commands.clear();
    MSG f5 = Message(window, WM_KEYDOWN, VK_F5);
    EXPECT_EQ(TranslateAcceleratorW(window, table, &f5), 1);
    MSG typed = Message(window, WM_CHAR, 'x');
    EXPECT_EQ(TranslateAcceleratorW(window, table, &typed), 1);
    // 'O' without Ctrl, and the key up, are no accelerator.
    MSG plainO = Message(window, WM_KEYDOWN, 'O');
    EXPECT_EQ(TranslateAcceleratorW(window, table, &plainO), 0);
    MSG up = Message(window, WM_KEYUP, VK_F5);
    EXPECT_EQ(TranslateAcceleratorW(window, table, &up), 0);
    // The high word of 1 marks a command that came from an accelerator; a menu would send 0. The
    // two refused messages left nothing in the list.
    EXPECT_EQ(g_commands, (std::vector<WPARAM>{MAKEWPARAM(40002, 1), MAKEWPARAM(40003, 1)}));

    // With Ctrl held by the user, Ctrl+O is the command and F5 is not.
    QvHostKey(VK_CONTROL, TRUE);
    QvHostRunPending();
    ASSERT_LT(GetKeyState(VK_CONTROL), 0);
    g_commands.clear();
    // This is the very message that was refused above. Ctrl is not part of the message but is
    // looked up in the key state. F5 now fails, because its entry does not name Ctrl and the
    // modifiers must match exactly.
    EXPECT_EQ(TranslateAcceleratorW(window, table, &plainO), 1);
    EXPECT_EQ(TranslateAcceleratorW(window, table, &f5), 0);
    // Typed while no window has the focus, Ctrl+O comes as a system key
    // and is still the command.
    MSG unfocusedO = Message(window, WM_SYSKEYDOWN, 'O');
    EXPECT_EQ(TranslateAcceleratorW(window, table, &unfocusedO), 1);
    // Ctrl is let go again, so that it is not still held for the tests that follow.
    QvHostKey(VK_CONTROL, FALSE);
    QvHostRunPending();
    EXPECT_EQ(g_commands, (std::vector<WPARAM>{MAKEWPARAM(40001, 1), MAKEWPARAM(40001, 1)}));

    DestroyWindow(window);
    DestroyAcceleratorTable(table);
    FreeLibrary(module);
}

TEST(Accelerators, TableFromTheProgram)
{
    ACCEL entries[] = {{FVIRTKEY | FALT, VK_F4, 7}};
    HACCEL table = CreateAcceleratorTableW(entries, 1);
    ASSERT_NE(table, nullptr);
    // A table without entries is not created.
    EXPECT_EQ(CreateAcceleratorTableW(entries, 0), nullptr);
    HWND window = CommandWindow();
    g_commands.clear();
    // Alt+F4 as the system posts it: a system key with Alt's context bit.
    MSG altF4 = Message(window, WM_SYSKEYDOWN, VK_F4);
    // Bit 29 of lParam says that Alt was down when the key was pressed. Unlike Ctrl in the test
    // above, Alt is told to the table by the message itself, with no key press sent through the
    // host.
    altF4.lParam = LPARAM{1} << 29;
    EXPECT_EQ(TranslateAcceleratorW(window, table, &altF4), 1);
    // F4 typed while no window has the focus comes as a system key
    // without that bit: no Alt.
    MSG unfocusedF4 = Message(window, WM_SYSKEYDOWN, VK_F4);
    EXPECT_EQ(TranslateAcceleratorW(window, table, &unfocusedF4), 0);
    MSG f4 = Message(window, WM_KEYDOWN, VK_F4);
    EXPECT_EQ(TranslateAcceleratorW(window, table, &f4), 0);
    EXPECT_EQ(g_commands, (std::vector<WPARAM>{MAKEWPARAM(7, 1)}));
    // The address of a local variable is no table handle. The message would match the real table,
    // so only the handle can be the reason for the 0.
    EXPECT_EQ(TranslateAcceleratorW(window, reinterpret_cast<HACCEL>(&altF4), &altF4), 0);
    DestroyWindow(window);
    DestroyAcceleratorTable(table);
}
