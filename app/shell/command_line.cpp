/*
 * Turns the start-up text into switches and opened documents. ProcessCommandLine splits the line
 * afresh on each call, walks the stored arguments from slot 1 and frees them before it returns, so
 * only the two switch flags and the record of dropped arguments outlast a call. The switch flags
 * are set at whatever stage is passed, while messages, file type registration and opening
 * documents wait for kStageWindowReady. A path then goes through OpenDocumentArgument, which makes
 * it absolute and chooses between a recovery copy, an ordinary document and a new unnamed one.
 */
#include "app/shell/command_line.h"

#include <cstdlib>
#include <cstring>

#include "app/base/dialog_keyboard.h"
#include "app/base/file_type_registration.h"
#include "app/base/file_layer.h"
#include "app/base/messages.h"
#include "app/base/module_exit.h"
#include "app/base/pending.h"
#include "app/base/program_folders.h"
#include "app/base/scratch_path.h"
#include "app/base/string_compare.h"
#include "app/base/ui_strings.h"
#include "app/document/document_windows.h"
#include "app/document/modified_flags.h"
#include "app/document/document_save.h"
#include "app/document/pending.h"
#include "app/document/recovery_file.h"
#include "app/framework/navigator_panel.h"
#include "app/framework/navigator_tree.h"
#include "app/framework/pending.h"
#include "app/shell/application_record.h"
#include "app/shell/document_commands.h"
#include "app/shell/frame_window.h"
#include "app/shell/pending.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/pending.h"
#include "platform/core.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "support/shell_utils.h"

namespace {

// Each entry: the length in characters with the terminator, then the text.
WCHAR* g_arguments[kCommandLineSlots] = {};
// Only the pointer is kept, so the text given to UseCommandLineText must stay valid through every
// later split.
const WCHAR* g_lineOverride = nullptr;

// The dropped arguments, named in one message at the stage that acts.
constexpr uint32_t kDroppedListCapacity = 528;
WCHAR g_droppedList[kDroppedListCapacity] = {};
uint32_t g_droppedCount = 0;

constexpr WCHAR kBlank = u' ';

// Returns false only when memory runs out, leaving the slot untouched. The slot must be empty on
// entry, as its old pointer is overwritten without being freed.
bool StoreArgument(uint32_t slot, const WCHAR* text, uint32_t length)
{
    // Two extra characters: one for the leading length, one for the terminator. For "abc" five are
    // allocated, holding 4, 'a', 'b', 'c', 0.
    auto* entry = static_cast<WCHAR*>(std::malloc((length + 2) * sizeof(WCHAR)));
    if (!entry) return false;
    entry[0] = static_cast<WCHAR>(length + 1);
    std::memcpy(entry + 1, text, length * sizeof(WCHAR));
    entry[length + 1] = 0;
    g_arguments[slot] = entry;
    return true;
}

// Counts the argument and adds its name to the comma-separated list shown later. The text need not
// be terminated, since it points into the command line itself.
void NoteDropped(const WCHAR* text, uint32_t length)
{
    ++g_droppedCount;
    // A long argument is named by its beginning.
    constexpr uint32_t kShown = 40;
    if (g_droppedList[0] != 0) AppendString(WideSpan(g_droppedList), u", ");
    // Room for 40 characters, the three dots and the terminator.
    WCHAR shown[kShown + 4] = {};
    CopyString(WideSpan(shown), WideView(text, length < kShown ? length : kShown));
    if (length > kShown) AppendString(WideSpan(shown), u"...");
    AppendString(WideSpan(g_droppedList), WideView(shown));
}

const WCHAR* LineText()
{
    return g_lineOverride ? g_lineOverride : GetCommandLineW();
}

// A path is absolute when it starts with a separator or a drive.
bool IsAbsolutePath(WideView path)
{
    return path.at(1) == u':' || path.at(0) == u'\\' || path.at(0) == u'/';
}

// The full form of the path with one kind of separator, so that ".." and
// mixed separators cannot make a path outside the folder look inside it.
void ResolvePath(WideView path, WideSpan resolved)
{
    WCHAR given[kPathCapacity + 1] = {};
    CopyString(WideSpan(given), path);
    WCHAR full[kPathCapacity + 1] = {};
    const DWORD n = GetFullPathNameW(given, kPathCapacity + 1, full, nullptr);
    // GetFullPathNameW returns 0 on failure and the needed size when the buffer is too small. In
    // both cases the path is used as given, with only its separators unified.
    if (n == 0 || n > kPathCapacity) CopyString(WideSpan(full), WideView(given));
    for (WCHAR& c : full) {
        if (c == u'\\') c = u'/';
    }
    CopyString(resolved, WideView(full));
}

} // namespace

bool IsInRecoveryFolder(WideView path)
{
    WCHAR folder[kPathCapacity + 1] = {};
    GetRecoveryFolder(WideSpan(folder));
    WCHAR resolvedFolder[kPathCapacity + 1] = {};
    ResolvePath(WideView(folder), WideSpan(resolvedFolder));
    uint32_t n = StringLength(WideView(resolvedFolder));
    if (n == 0) return false;
    // The closing separator makes the comparison stop at a whole folder name: with the folder
    // "C:/Rec/", "C:/Rec/a" matches, but "C:/Rec2/a" differs at index 6.
    if (resolvedFolder[n - 1] != u'/') AppendString(WideSpan(resolvedFolder), u"/");
    n = StringLength(WideView(resolvedFolder));
    WCHAR resolvedPath[kPathCapacity + 1] = {};
    ResolvePath(path, WideSpan(resolvedPath));
    // The folder itself is not inside itself; at least one character must follow the separator.
    // This also keeps the loop below within the path's text.
    if (StringLength(WideView(resolvedPath)) <= n) return false;
    for (uint32_t i = 0; i < n; ++i) {
        if (resolvedPath[i] != resolvedFolder[i]) return false;
    }
    return true;
}

namespace {

// Sets opened on success and never clears it, so one failed path does not hide an earlier document
// that did open.
void OpenDocumentArgument(WideView argument, bool& opened)
{
    WCHAR path[kPathCapacity + 1] = {};
    WCHAR given[kPathCapacity + 1] = {};
    CopyString(WideSpan(given), argument);
    if (!MyGetLongPathName(given, path)) CopyString(WideSpan(path), WideView(given));
    // A name typed in a shell means the folder the program was started in;
    // one found nowhere there is looked for in the document folder, as a
    // bare name handed over by the desktop is.
    if (!IsAbsolutePath(WideView(path)) && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) {
        WCHAR full[kPathCapacity + 1] = {};
        const DWORD n = GetFullPathNameW(path, kPathCapacity + 1, full, nullptr);
        if (n > 0 && n <= kPathCapacity) CopyString(WideSpan(path), WideView(full));
    }
    // Reached by a relative name that does not exist in the current folder. With the document
    // folder "D:\Docs", "a.dat" becomes "D:\Docs\a.dat"; the separator is added only if the folder
    // lacks one.
    if (!IsAbsolutePath(WideView(path))) {
        WCHAR full[kPathCapacity + 1] = {};
        CopyString(WideSpan(full), WideView(AppRecord.DocumentFolder));
        const uint32_t n = StringLength(WideView(full));
        if (n > 0 && full[n - 1] != u'\\' && full[n - 1] != u'/') AppendString(WideSpan(full), u"\\");
        AppendString(WideSpan(full), WideView(path));
        CopyString(WideSpan(path), WideView(full));
    }
    // Both conditions are needed: with the restart flag set, a path outside the recovery folder
    // still opens as an ordinary document.
    if (RestartFlag && IsInRecoveryFolder(WideView(path))) {
        // The copy stays on disk as this instance's recovery copy until the
        // program closes normally: a second crash must not lose the work.
        if (!OpenDocumentFile(WideView(path))) return;
        opened = true;
        CloseDocumentFile();
        CopyString(WideSpan(RecoveryFileName), WideView(path));
        HoldRecoveryCopyOwnership();
        if (RestoredDataWindowOpen()) ShowDataWindow(WideView(AppRecord.DocumentPath), true);
        SetDocumentModified(RestoredDocumentModified());
        UpdateDocumentTitle(true);
        ResetNavigator(true);
        return;
    }
    if (!OpenDocumentByPath(WideView(path))) return;
    opened = true;
    // The content stays loaded but is cut off from its file: the file is closed and the path
    // cleared, leaving a document without a file of its own.
    if (OpenNewDocumentFlag) {
        CloseDocumentFile();
        AppRecord.DocumentPath[0] = 0;
        DocumentHasOwnFile = false;
        ShowDataWindow(WideView(AppRecord.DocumentPath), true);
    }
}

void FreeArgumentsAtExit() { FreeCommandLineArguments(); }

} // namespace

bool OpenNewDocumentFlag = false;
bool RestartFlag = false;

void UseCommandLineText(const WCHAR* text) { g_lineOverride = text; }

uint32_t DroppedArgumentCount() { return g_droppedCount; }

// Single pass over the line. An argument starting with ' or " runs to the same character, any
// other to the next blank. For example, app.exe "my file.dat" /RESTART fills slots 0 to 2 with
// app.exe, my file.dat and /RESTART. A quote inside an unquoted argument is an ordinary character.
bool SplitCommandLine()
{
    FreeCommandLineArguments();
    g_droppedList[0] = 0;
    g_droppedCount = 0;
    const WCHAR* line = LineText();
    if (!line) return false;
    WCHAR buffer[kArgumentBufferLength] = {};
    uint32_t count = 0;
    uint32_t length = 0;
    // Counting goes on after the buffer is full, so an overlong argument is recognised and dropped
    // whole instead of being stored cut short.
    uint32_t fullLength = 0; // what the argument would hold without the limit
    const WCHAR* start = nullptr;
    uint32_t i = 0;
    WCHAR closing = kBlank;
    // Skips blanks, picks the character that will end the next argument and steps over an opening
    // quote. It never moves past the terminator.
    auto chooseDelimiter = [&]() {
        while (line[i] == kBlank) ++i;
        if (line[i] == u'\'' || line[i] == u'"') {
            closing = line[i];
            ++i;
        } else {
            closing = kBlank;
        }
        start = line + i;
    };
    chooseDelimiter();
    bool stopped = false;
    while (!stopped) {
        const WCHAR c = line[i];
        if (c != 0 && c != closing) {
            if (length < kArgumentLimit) buffer[length++] = c;
            ++fullLength;
            ++i;
            continue;
        }
        // Empty arguments, such as a pair of quotes with nothing between them, take no slot and
        // are not counted as dropped.
        if (fullLength > 0) {
            if (fullLength > kArgumentLimit || count >= kCommandLineSlots) {
                NoteDropped(start, fullLength);
            } else if (!StoreArgument(count, buffer, length)) {
                stopped = true;
            } else {
                ++count;
            }
        }
        length = 0;
        fullLength = 0;
        // Must come before the step forward: at the terminator, moving on would read beyond the
        // line. An unclosed quote therefore simply ends with the line.
        if (c == 0) break;
        ++i;
        chooseDelimiter();
        // Only blanks were left. After an opening quote the loop runs once more and ends at the
        // terminator.
        if (line[i] == 0 && closing == kBlank) break;
    }
    return count > 1;
}

bool GetCommandLineArgument(uint32_t index, WideSpan destination)
{
    destination.terminate(0);
    if (index >= kCommandLineSlots || !g_arguments[index]) return false;
    // The stored length counts the terminator, so the view covers the text together with its
    // closing zero.
    CopyStringTerminated(destination, WideView(g_arguments[index] + 1, g_arguments[index][0]));
    return true;
}

void FreeCommandLineArguments()
{
    // Slots are nulled after freeing, so repeated calls, including the one at exit, do no harm.
    for (WCHAR*& entry : g_arguments) {
        std::free(entry);
        entry = nullptr;
    }
}

bool ProcessCommandLine(int32_t stage)
{
    if (!SplitCommandLine()) {
        FreeCommandLineArguments();
        return false;
    }
    // Each stage splits again and finds the same dropped arguments; testing the stage keeps the
    // message from appearing at the earlier one.
    if (stage == kStageWindowReady && g_droppedCount > 0) {
        WCHAR pattern[kDroppedListCapacity] = {};
        LoadUiString(kArgumentsDroppedString, WideSpan(pattern));
        WCHAR text[kDroppedListCapacity] = {};
        FormatWithText(WideSpan(text), WideView(pattern), WideView(g_droppedList));
        ShowMessageBox(MainWindow, WideView(text), MB_OK | MB_ICONEXCLAMATION);
    }
    bool opened = false;
    // Slots are filled without gaps, so the first empty one ends the list.
    for (uint32_t slot = 1; slot < kCommandLineSlots && g_arguments[slot]; ++slot) {
        WCHAR argument[kPathCapacity + 1] = {};
        GetCommandLineArgument(slot, WideSpan(argument));
        const WideView text(argument);
        if (StringsEqualNoCase(text, u"/CF")) {
            if (stage == kStageWindowReady) {
                WCHAR folder[kPathCapacity] = {};
                GetProgramFolder(WideSpan(folder));
                RegisterDataFileType(NetworkInstallation, WideView(folder));
            }
        } else if (StringsEqualNoCase(text, u"/OPENNEW")) {
            OpenNewDocumentFlag = true;
        } else if (StringsEqualNoCase(text, u"/RESTART")) {
            // Flags set at an earlier stage are still set when documents are opened, so the switch
            // then also applies to a path standing before it on the line.
            RestartFlag = true;
        } else if (StringsEqualNoCase(text, u"-embedding")) {
            // COM adds this switch when it starts a program as a local server. Here it only brings
            // up an error message, and the remaining arguments are still handled.
            if (stage == kStageWindowReady) ShowErrorMessage(MainWindow, kEmbeddingRefusedString);
        } else if (stage == kStageWindowReady) {
            OpenDocumentArgument(text, opened);
        }
    }
    FreeCommandLineArguments();
    return opened;
}

void InitCommandLineModule()
{
    FreeCommandLineArguments();
    RegisterModuleExit(FreeArgumentsAtExit);
}
