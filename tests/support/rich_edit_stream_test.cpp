/*
 * Checks how rich text moves between a rich-edit control and a memory block or an open file. The
 * calls under test send a stream message, and the control answers by calling back through
 * EDITSTREAM until the text is through. One fixture uses a small window class working on
 * g_control, where piece sizes and errors are under the test's control; the fixture derived from
 * it uses a RICHEDIT50W window. Injected write failures and a count of temporary files cover the
 * failing paths, and the last test covers the shared OLE callback object.
 */
#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/richedit.h"
#include "platform/testing.h"
#include "support/memory.h"
#include "support/rich_edit_stream.h"

namespace {

// A stand-in for the rich-edit control: it keeps its content as bytes and
// answers the two stream messages through the caller's callback, in small
// pieces, as the control does.
struct StreamControl {
    std::string content;
    bool failInside = false; // the control's own stream error
};

// The window procedure is a plain function, so its state is global. RichEditStreaming::SetUp
// resets it, or content and failInside would carry over into the next test.
StreamControl g_control;

LRESULT CALLBACK StreamControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case EM_STREAMOUT: {
        auto* stream = reinterpret_cast<EDITSTREAM*>(lParam);
        // Only rich text is served: a caller that leaves out SF_RTF gets nothing, and its callback
        // is never called.
        if ((wParam & SF_RTF) == 0) return 0;
        size_t at = 0;
        while (at < g_control.content.size()) {
            // Pieces of at most 7 bytes force the callback to join them: a text of 20 bytes
            // arrives as 7, 7 and 6.
            const LONG piece = static_cast<LONG>(std::min<size_t>(7, g_control.content.size() - at));
            LONG done = 0;
            stream->dwError = stream->pfnCallback(stream->dwCookie,
                                                  reinterpret_cast<LPBYTE>(g_control.content.data() + at), piece,
                                                  &done);
            // The error stays in dwError, where the sender of the message finds it after the call.
            if (stream->dwError != 0) break;
            // Moves on by what the callback took, not by what was offered, so the rest of a
            // partial take is offered again. A callback that takes nothing has to return an error,
            // or the loop does not end.
            at += static_cast<size_t>(done);
        }
        return static_cast<LRESULT>(at);
    }
    case EM_STREAMIN: {
        auto* stream = reinterpret_cast<EDITSTREAM*>(lParam);
        // Collected aside, so that a stream breaking off halfway leaves the content as it was.
        std::string read;
        for (;;) {
            BYTE buffer[5];
            LONG done = 0;
            stream->dwError = stream->pfnCallback(stream->dwCookie, buffer, sizeof buffer, &done);
            // Zero bytes without an error mark the normal end of the text.
            if (stream->dwError != 0 || done == 0) break;
            read.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(done));
        }
        // Set after the last read: the callback has delivered everything without fault, so the
        // caller can learn of this failure only from dwError.
        if (g_control.failInside) stream->dwError = 5;
        if (stream->dwError == 0) g_control.content = read;
        return static_cast<LRESULT>(read.size());
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

class RichEditStreaming : public testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = StreamControlProc;
        wc.lpszClassName = u"QvTestStreamControl";
        // The class stays registered after the first test, so a repeated registration may fail and
        // its result is not checked; the creation of the window is.
        RegisterClassW(&wc);
        control = CreateWindowExW(0, u"QvTestStreamControl", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(control, nullptr);
        g_control = StreamControl{};
    }
    void TearDown() override { DestroyWindow(control); }

    // The files of the temporary folder: the streams leave none behind.
    static int TemporaryFiles()
    {
        WCHAR folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        // The folder path already ends in a backslash. The prefix keeps the EXP files of the
        // export tests out of the count.
        std::u16string pattern = std::u16string(folder) + u"QV*.tmp";
        WIN32_FIND_DATAW data;
        HANDLE search = FindFirstFileW(pattern.c_str(), &data);
        if (search == INVALID_HANDLE_VALUE) return 0;
        // FindFirstFileW has already delivered the first match, so the count starts at 1.
        int count = 1;
        while (FindNextFileW(search, &data)) ++count;
        FindClose(search);
        return count;
    }

    HWND control = nullptr;
};

// \'e9 is the escaped form of é. The array includes the terminating zero, hence the sizeof kRtf -
// 1 in the tests.
const char kRtf[] = "{\\rtf1\\ansi{\\fonttbl\\f0 Arial;}\\f0 Caf\\'e9 au lait\\par}";

TEST_F(RichEditStreaming, GetTextAsANewBlock)
{
    g_control.content = kRtf;
    char* block = nullptr;
    INT size = -1;
    ASSERT_EQ(GetRichEditText(control, reinterpret_cast<void**>(&block), &size), 1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, static_cast<INT>(sizeof kRtf - 1));
    EXPECT_EQ(std::string(block), kRtf);
    // The block is one byte longer than the reported size, so it can be used as a C string.
    EXPECT_EQ(block[size], 0);
    // The block belongs to the caller, who releases it.
    MDEALLOCATE(reinterpret_cast<void**>(&block), 0);
    EXPECT_EQ(TemporaryFiles(), 0);
}

TEST_F(RichEditStreaming, EmptyControlGivesNoBlock)
{
    char* block = nullptr;
    INT size = -1;
    // An empty control is a success without a block, so a caller cannot take a null pointer for a
    // failure; the return value tells them apart.
    ASSERT_EQ(GetRichEditText(control, reinterpret_cast<void**>(&block), &size), 1);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(block, nullptr);
}

TEST_F(RichEditStreaming, SetTextThroughTheCallback)
{
    ASSERT_EQ(SetRichEditText(control, kRtf, sizeof kRtf - 1), 1);
    EXPECT_EQ(g_control.content, kRtf);
    EXPECT_EQ(TemporaryFiles(), 0);
    // The control's own error fails the call and keeps the old content.
    g_control.failInside = true;
    // The 9 is the exact length of this text, so nothing but failInside can make the call fail.
    EXPECT_EQ(SetRichEditText(control, "{\\rtf1 x}", 9), 0);
    EXPECT_EQ(g_control.content, kRtf);
    EXPECT_EQ(TemporaryFiles(), 0);
}

TEST_F(RichEditStreaming, ExportToAnOpenFile)
{
    g_control.content = kRtf;
    EXPECT_EQ(ExportRichEditText(control, INVALID_HANDLE_VALUE), 0);
    EXPECT_EQ(ExportRichEditText(control, nullptr), 0);
    WCHAR folder[MAX_PATH], name[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    // With 0 as its number the function also creates the file, which is why the test opens it with
    // CREATE_ALWAYS and deletes it at the end.
    ASSERT_NE(GetTempFileNameW(folder, u"EXP", 0, name), 0u);
    HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ExportRichEditText(control, file), 1);
    // A write that fails ends the stream with an error.
    QvFailFileCall(QV_FAULT_WRITEFILE, 1);
    EXPECT_EQ(ExportRichEditText(control, file), 0);
    QvFailFileCall(QV_FAULT_WRITEFILE, 0);
    CloseHandle(file);
    // The first handle was opened for writing only, so reading back needs a new one.
    file = CreateFileW(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    char read[128] = {};
    DWORD count = 0;
    ReadFile(file, read, sizeof read, &count, nullptr);
    CloseHandle(file);
    DeleteFileW(name);
    // Only the leading bytes are compared, because the second, failed export used the same handle
    // and its effect on the rest is left open.
    EXPECT_EQ(std::string(read, count).substr(0, sizeof kRtf - 1), kRtf);
}

TEST_F(RichEditStreaming, FailedStreamOutGivesNothing)
{
    g_control.content = kRtf;
    // A failing file write makes the read from the control fail, as the text passes through a
    // temporary file on its way to memory. That file must be gone afterwards too.
    QvFailFileCall(QV_FAULT_WRITEFILE, 1);
    char* block = nullptr;
    INT size = -1;
    EXPECT_EQ(GetRichEditText(control, reinterpret_cast<void**>(&block), &size), 0);
    QvFailFileCall(QV_FAULT_WRITEFILE, 0);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(TemporaryFiles(), 0);
}

// The same calls against the layer's rich-edit control.
class RealRichEditStreaming : public RichEditStreaming {
protected:
    // Does not call the base SetUp, so neither the test's window class nor g_control plays a part
    // here. The control member and TearDown are shared.
    void SetUp() override
    {
        control = CreateWindowExW(0, u"RICHEDIT50W", u"", ES_MULTILINE, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                                  nullptr);
        ASSERT_NE(control, nullptr);
    }
    std::u16string Text()
    {
        char16_t text[128] = {};
        SendMessageW(control, WM_GETTEXT, 128, reinterpret_cast<LPARAM>(text));
        return text;
    }
};

TEST_F(RealRichEditStreaming, SetAndGetTheText)
{
    ASSERT_EQ(SetRichEditText(control, kRtf, sizeof kRtf - 1), 1);
    // The control returns plain text, so the escape has become U+00E9 and the RTF commands are
    // gone.
    EXPECT_EQ(Text(), u"Caf\u00e9 au lait");
    char* block = nullptr;
    INT size = -1;
    ASSERT_EQ(GetRichEditText(control, reinterpret_cast<void**>(&block), &size), 1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[size], 0);
    const std::string rtf(block, static_cast<size_t>(size));
    MDEALLOCATE(reinterpret_cast<void**>(&block), 0);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u) << rtf;
    // The control writes RTF of its own instead of repeating the bytes it was given, so only the
    // start and the end are compared.
    EXPECT_NE(rtf.find("Caf\\'e9 au lait\\par\r\n}\r\n"), std::string::npos) << rtf;
    // Emptied first, so that the text found below can only come from the second SetRichEditText.
    SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u""));
    ASSERT_EQ(SetRichEditText(control, rtf.data(), size), 1);
    EXPECT_EQ(Text(), u"Caf\u00e9 au lait");
    EXPECT_EQ(TemporaryFiles(), 0);
}

TEST_F(RealRichEditStreaming, FailedStreamsChangeNothing)
{
    ASSERT_EQ(SetRichEditText(control, kRtf, sizeof kRtf - 1), 1);
    // A negative size is refused before anything is streamed.
    EXPECT_EQ(SetRichEditText(control, "{\\rtf1 x}", -1), 0);
    EXPECT_EQ(Text(), u"Caf\u00e9 au lait");
    QvFailFileCall(QV_FAULT_WRITEFILE, 1);
    char* block = nullptr;
    INT size = -1;
    EXPECT_EQ(GetRichEditText(control, reinterpret_cast<void**>(&block), &size), 0);
    // Set again for the next call: SetRichEditText writes a file as well, and when that fails the
    // control must keep its text.
    QvFailFileCall(QV_FAULT_WRITEFILE, 1);
    EXPECT_EQ(SetRichEditText(control, "{\\rtf1 x}", 9), 0);
    QvFailFileCall(QV_FAULT_WRITEFILE, 0);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(Text(), u"Caf\u00e9 au lait");
    EXPECT_EQ(TemporaryFiles(), 0);
}

TEST_F(RealRichEditStreaming, ExportToAnOpenFile)
{
    ASSERT_EQ(SetRichEditText(control, kRtf, sizeof kRtf - 1), 1);
    WCHAR folder[MAX_PATH], name[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    ASSERT_NE(GetTempFileNameW(folder, u"EXP", 0, name), 0u);
    HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ExportRichEditText(control, file), 1);
    QvFailFileCall(QV_FAULT_WRITEFILE, 1);
    EXPECT_EQ(ExportRichEditText(control, file), 0);
    QvFailFileCall(QV_FAULT_WRITEFILE, 0);
    CloseHandle(file);
    file = CreateFileW(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    char read[512] = {};
    DWORD count = 0;
    ReadFile(file, read, sizeof read, &count, nullptr);
    CloseHandle(file);
    DeleteFileW(name);
    EXPECT_NE(std::string(read, count).find("Caf\\'e9 au lait"), std::string::npos);
}

TEST(RichEditCallback, SharedObjectAnswers)
{
    IRichEditOleCallback* callback = GetRichEditCallback();
    ASSERT_NE(callback, nullptr);
    EXPECT_EQ(GetRichEditCallback(), callback);
    void* object = nullptr;
    EXPECT_EQ(callback->QueryInterface(IID_IRichEditOleCallback, &object), S_OK);
    EXPECT_EQ(object, callback);
    EXPECT_EQ(callback->QueryInterface(IID_IUnknown, &object), S_OK);
    // A refused interface has to clear the pointer, which still holds the object from the call
    // before.
    EXPECT_EQ(callback->QueryInterface(IID_IStorage, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    // Both calls answer 1, so counting does not govern the life of the shared object. That is why
    // the references obtained above are not released.
    EXPECT_EQ(callback->AddRef(), 1u);
    EXPECT_EQ(callback->Release(), 1u);
    EXPECT_EQ(callback->QueryInsertObject(nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(callback->QueryAcceptData(nullptr, nullptr, 0, FALSE, nullptr), S_OK);
    EXPECT_EQ(callback->ContextSensitiveHelp(TRUE), S_OK);
    EXPECT_EQ(callback->GetInPlaceContext(nullptr, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(callback->ShowContainerUI(TRUE), E_NOTIMPL);
    EXPECT_EQ(callback->DeleteObject(nullptr), E_NOTIMPL);
    EXPECT_EQ(callback->GetClipboardData(nullptr, 0, nullptr), E_NOTIMPL);
    EXPECT_EQ(callback->GetDragDropEffect(FALSE, 0, nullptr), E_NOTIMPL);
    EXPECT_EQ(callback->GetContextMenu(0, nullptr, nullptr, nullptr), E_NOTIMPL);

    // A storage for a new object, usable for streams.
    IStorage* storage = nullptr;
    // Unlike the callback object, the storage belongs to the caller, who releases it after its
    // stream.
    ASSERT_EQ(callback->GetNewStorage(&storage), S_OK);
    ASSERT_NE(storage, nullptr);
    IStream* stream = nullptr;
    EXPECT_EQ(storage->CreateStream(u"Contents", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream),
              S_OK);
    // A failed CreateStream does not stop the test, so the pointer may still be null here.
    if (stream) stream->Release();
    storage->Release();
}

} // namespace
