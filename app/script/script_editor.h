// The "Editor" pane of the script window: a tab control with one tab per
// open script and one rich edit inside it that shows the script of the
// selected tab. Each script is a ScriptDocument (name, path of its file,
// modified flag); the documents form one list, newest first. The last tab
// is a placeholder without a name: selecting it starts a new untitled
// script. Every tab but the placeholder has a small close button.
//
// The editor's text belongs to the selected document: it is stored into
// the document while the document is modified, before another tab is
// selected, before a file is opened, saved or closed, and always when the
// shown document is saved.
//
// Script files hold the text alone in UTF-8, without a byte-order mark and
// without a terminating zero; each line ends with an LF, whatever the
// editor delivers (a CR for each line end). Reading takes the bytes up to
// the end or the first zero byte: a byte-order mark stays as U+FEFF, a bad
// sequence reads as U+FFFD, and the editor takes a CR, an LF and a CR LF
// alike as one line end.
//
// A save writes a temporary file beside the target and puts it in the
// target's place only once it is whole; when anything fails the target is
// as it was, the user is told (naming the path) and the script stays
// modified. A file that cannot be read opens no tab.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/base/bounded_strings.h"
#include "platform/user.h"

constexpr uint32_t kScriptNameCapacity = 264;
constexpr std::u16string_view kUntitledScriptName = u"Untitled";
constexpr std::u16string_view kScriptExampleText = u"//example\ra=magic(4);\r?a;\r";
constexpr std::u16string_view kScriptExtension = u".qvrs";
// Blanks after a tab's name, room for its close button.
constexpr std::u16string_view kTabNameRoom = u"       ";
constexpr int32_t kEditorTabStop = 16;
constexpr int32_t kEditorUndoLimit = 16;

struct ScriptDocument {
    ScriptDocument* next;
    // The script; hasText is false until it was loaded or stored.
    bool hasText;
    std::u16string text;
    WCHAR name[kScriptNameCapacity];
    WCHAR path[kPathCapacity + 1];
    bool newTab;
    bool modified;
    bool closeHot;
    bool closePressed;
};

// The bytes of a script file as the text a document holds, and the text as
// the bytes a file gets.
std::u16string DecodeScriptFileBytes(const uint8_t* bytes, size_t count);
std::string EncodeScriptText(std::u16string_view text);

// The tab control (with the title as its text) and the editor in it;
// returns the tab control, null when it could not be made.
HWND CreateScriptEditor(HWND parent, WideView title);
HWND ScriptEditorTabs();
HWND ScriptEditorControl();
// The documents, newest first.
ScriptDocument* FirstScriptDocument();

ScriptDocument* NewScript(WideView name);
void MakeUntitledScriptName(WideSpan name);
ScriptDocument* AddNewScriptTab();
ScriptDocument* GetCurrentScript();
void SetCurrentScriptModified(bool modified);
void StoreEditorText();
void ShowCurrentScript();
void OnScriptTabChanged();
int32_t FindScriptTabByPath(WideView path, ScriptDocument** found);
ScriptDocument* DocumentOfTab(int32_t tab);
int32_t TabOfDocument(const ScriptDocument* document);
// The editor's whole text, with a CR for each line end.
std::u16string EditorText();
bool OpenScriptPath(WideView path);
void AskOpenScript();
// Into a new tab (document null) or into the document; false, with the
// user told and no tab opened, when the file cannot be read.
bool LoadScriptFile(ScriptDocument* document, WideView path);
// The selected document for null; true when the file was written.
bool SaveScript(ScriptDocument* document, bool saveAsNew);
void SetScriptTabTitle(int32_t tab, WideView name);
bool CloseScript(bool silent, int32_t tab, ScriptDocument* document);
void CloseScriptByPath(WideView path);
bool CloseAllScripts(bool final, bool withCancel);
void SelectTabAfterClose(int32_t removedTab);
void FreeAllScripts();
void RunCurrentScript();
void LayoutScriptEditor();

// The close button of a tab (empty for the placeholder or no tab).
RECT TabCloseButtonRect(int32_t tab);
void DrawTabCloseButton(HDC dc, int32_t tab, const ScriptDocument& document);
// All tabs (tab below 0) or the one tab.
void RedrawTabCloseButtons(int32_t tab);
void TrackTabCloseButtons(int32_t x, int32_t y, bool held, bool released);

LRESULT CALLBACK ScriptTabsProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ScriptEditorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Start-up: no editor, no documents.
void InitScriptEditorModule();
