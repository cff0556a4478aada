// A document with its stream modules behind it: the notes and the saved
// analyses, and with recentCommands the procedure options and the recent
// commands too; saved into and opened from a scratch folder of its own,
// with the English interface strings when a test reads messages.
#pragma once

#include "app/base/ui_strings.h"
#include "app/document/document_file.h"
#include "app/document/document_save.h"
#include "app/document/document_streams.h"
#include "app/document/notes.h"
#include "app/document/procedure_options.h"
#include "app/document/recent_commands.h"
#include "app/document/saved_analyses.h"
#include "common/english_bundle.h"
#include "doubles/seam_doubles.h"
#include "support/memory.h"
#include "tests/app/document/document_fixture.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace document_test {

// Prepares the global state that documents with notes and saved analyses depend on, and undoes it
// after each test. SetUp installs the worksheet hooks, starts the modules, with the document file
// module last, and creates a scratch folder; the constructor's flags add the English strings and
// the recent commands. TearDown closes the document before it frees the lists, and leaves the base
// fixture's teardown for the end. Tests build file paths with Path and notes with AddTextNote.
class StreamDocumentTest : public DocumentTest
{
protected:
    StreamDocumentTest(const char* folderName, bool englishStrings, bool recentCommands)
        : folderName_(folderName), englishStrings_(englishStrings), recentCommands_(recentCommands)
    {
    }
    void SetUp() override
    {
        DocumentTest::SetUp();
        if (englishStrings_) {
            english_ = qvtest::LoadEnglishBundle();
            // A failure here ends SetUp and skips the test body, but TearDown still runs, so it
            // has to cope with a half-finished setup.
            ASSERT_NE(english_, nullptr);
            SetUiStringLibrarySource(&english_);
        }
        WorksheetDocumentHooks hooks{};
        hooks.SetDocumentModified = SetDocumentModified;
        hooks.ClearSelection = ClearSelection;
        hooks.CloseAllNotes = CloseAllNotes;
        hooks.RebuildNavigator = FreeSavedAnalysisList;
        SetWorksheetDocumentHooks(hooks);
        if (recentCommands_) {
            InitProcedureOptionsModule();
            InitRecentCommandsModule();
        }
        InitNotesModule();
        InitSavedAnalysesModule();
        InitDocumentFileModule();
        DocumentFileName().terminate(0);
        QuietDocumentMessages(true);
        folder_ = std::filesystem::temp_directory_path() /
                  ("quorvel_" + std::string(folderName_) + "_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override
    {
        CloseDocumentFile();
        CloseAllNotes();
        FreeSavedAnalysisList();
        FailDocumentRecordWrite(0);
        if (recentCommands_) EmptyRecentCommandList();
        // Cleared for all three streams, whether or not the recent commands were started.
        for (const DocumentStream stream :
             {DocumentStream::Notes, DocumentStream::SavedAnalyses, DocumentStream::SavedSelections})
            SetDocumentStreamHandlers(stream, {});
        QuietDocumentMessages(false);
        std::filesystem::remove_all(folder_);
        // The string source points at english_, so it is switched back before the library is
        // freed.
        if (englishStrings_) UseTestStrings();
        if (english_) FreeLibrary(english_);
        english_ = nullptr;
        DocumentTest::TearDown();
    }
    // Copies each byte into one UTF-16 unit, so names and folder must be ASCII.
    std::u16string Path(const std::string& name) const
    {
        const std::string s = (folder_ / name).string();
        return std::u16string(s.begin(), s.end());
    }
    // A note holding text (empty: no text at all); null when it could not
    // be made.
    static NotesItem* AddTextNote(std::u16string_view name, const std::string& text, bool rtf)
    {
        NotesItem* note = AddNotesItem(WideView(name));
        if (!note) return nullptr;
        note->isRtf = rtf;
        if (!text.empty()) {
            // The size counts the terminator, which c_str supplies to the copy: "abc" gives 4.
            note->textSize = static_cast<uint32_t>(text.size() + 1);
            Allocate(note->text, static_cast<int32_t>(note->textSize));
            std::memcpy(note->text, text.c_str(), note->textSize);
        }
        return note;
    }
    std::filesystem::path folder_;
    HMODULE english_ = nullptr;

private:
    // Only the pointer is kept, so the name must outlive the fixture, as a string literal does.
    const char* folderName_;
    bool englishStrings_;
    bool recentCommands_;
};

} // namespace document_test
