// Every export and every import commit under the shared fault loop
// (common/fault_loop.h): each writer with its 1st, 2nd, 3rd ... write,
// flush and rename failing in turn, and each reader's commit with the
// store's allocations and cell nodes failing in turn. A run the fault
// struck answers false, says so once, and leaves the earlier file byte for
// byte (with no other file beside it) and the document as it was; the run
// without a fault writes the file or imports it whole.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/io/dbase_file.h"
#include "app/io/dif_file.h"
#include "app/io/field_selection.h"
#include "app/io/html_page.h"
#include "app/io/import_stage.h"
#include "app/io/io_services.h"
#include "app/io/lotus_file.h"
#include "app/io/ods_file.h"
#include "app/io/spss_file.h"
#include "app/io/sylk_file.h"
#include "app/io/text_file.h"
#include "app/io/xls_export.h"
#include "app/io/xml_excel.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/store_faults.h"
#include "app/worksheet/worksheet_fixture.h"
#include "common/english_bundle.h"
#include "common/fault_loop.h"
#include "common/test_folder.h"
#include "common/utf8.h"
#include "lang/base_ids.h"
#include "lang/shell_ids.h"
#include "platform/dialog_testing.h"
#include "platform/resources.h"
#include "platform/testing.h"

namespace {

using worksheet_test::WorksheetTest;

// The ids of the column choice and of its button for selecting all, which chooseAll answers during
// the SPSS import. They must match the dialog's resource, or the queued answers would meet no such
// window or button.
constexpr UINT kImportVariablesDialog = 3004;
constexpr int kSelectAllButton = 7047;

// Global because the template callback below captures nothing and still has to reach the loaded
// module.
HMODULE g_shared = nullptr;

class FileFaults : public WorksheetTest {
protected:
    void SetUp() override
    {
        WorksheetTest::SetUp();
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        SetUiStringLibrarySource(&english_);
        const std::string shared = std::string(QV_BIN_DIR) + "/qvshared64.dll";
        const std::u16string sharedPath = qvtest::Wide(shared);
        g_shared = LoadLibraryW(sharedPath.c_str());
        ImportExportServices services{};
        services.SetImportedFromFile = [](WideView) {};
        services.GetOdsTemplate = [](const uint8_t*& bytes, uint32_t& size) {
            HRSRC found = FindResourceW(g_shared, MAKEINTRESOURCEW(IDR_ODS_TEMPLATE), MAKEINTRESOURCEW(RT_QV_SHARED_FILE));
            if (!found) return false;
            // The bytes lie inside the loaded module and are not copied, so they are good for as
            // long as g_shared stays loaded.
            bytes = static_cast<const uint8_t*>(LockResource(LoadResource(g_shared, found)));
            size = SizeofResource(g_shared, found);
            return bytes != nullptr;
        };
        SetImportExportServices(services);
        ClearVariablesOrFilters(kVariablesList);
        InitImportVariablesDialog();
        QvClearDialogAnswers();
        // The folder starts empty, so files of an earlier run cannot hide in the listing. The
        // .keep file makes sure the folder exists before it is first listed; it is in the lists
        // before and after a run alike, and so does not disturb the comparison.
        folder_ = qvtest::ConfigFolder() + "/file_faults";
        qvtest::RemoveTree(folder_);
        qvtest::WriteFile(folder_ + "/.keep", "");
    }
    void TearDown() override
    {
        // A failed assertion can leave the loop with a fault still armed. It is disarmed before
        // anything else, so that it cannot strike the clean-up or the next test.
        for (const qvtest::FaultPoint& point : qvtest::kFileFaults) point.disarm();
        QvClearDialogAnswers();
        ClearVariablesOrFilters(kVariablesList);
        // The template callback goes before the module it reads from is freed, and the string
        // source goes before its library.
        SetImportExportServices(ImportExportServices{});
        SetUiStringLibrarySource(nullptr);
        if (g_shared != nullptr) FreeLibrary(g_shared);
        g_shared = nullptr;
        FreeLibrary(english_);
        WorksheetTest::TearDown();
    }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) names.push_back(entry.path().filename());
        // A directory is listed in no fixed order, so the names are sorted to make two listings
        // comparable.
        std::sort(names.begin(), names.end());
        return names;
    }
    // A small sheet of every kind of cell the writers write.
    static void FillSheet()
    {
        Text(0, 0, u"Name");
        Text(1, 0, u"Weight");
        Text(2, 0, u"Born");
        SetColumnType(2, kColumnDate);
        // Rows 1 to 30 under one row of headings. Row 30 holds "beta", 60.5 + 30 = 90.5 and the
        // date number 40030; the import test looks for that 90.5 as proof that the last row came
        // through.
        for (int32_t r = 1; r <= 30; ++r) {
            Text(0, r, r % 2 ? u"alpha" : u"beta");
            Number(1, r, 60.5 + r, 1);
            Number(2, r, 40000 + r, 0);
        }
    }

    HMODULE english_ = nullptr;
    std::string folder_;
};

// ExportTextFile stands in the table under three file names; the ending of the path is all that
// differs between those calls, so it is what tells the kinds of text file apart.
struct Writer {
    const char* name;
    const char* file;
    bool (*write)(WideView path);
};

TEST_F(FileFaults, EveryWriterKeepsTheEarlierFileWhateverCallFails)
{
    FillSheet();
    const Writer writers[] = {
        {"DIF", "out.dif", ExportDifFile},         {"SYLK", "out.slk", ExportSylkFile},
        {"Lotus", "out.wk1", ExportLotusFile},     {"CSV", "out.csv", ExportTextFile},
        {"text", "out.txt", ExportTextFile},       {"fixed text", "out.prn", ExportTextFile},
        {"HTML", "out.htm", ExportHtmlFile},       {"Excel", "out.xls", ExportXlsFile},
        {"workbook", "out.xlsx", ExportXlsxFile},  {"SPSS", "out.sav", ExportSpssFile},
        {"OpenDocument", "out.ods", ExportOdsFile},
    };
    // Taken once for all the writers: an export must not change the document, so each struck run
    // is compared with this same snapshot.
    const Snapshot document = Snap();
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        const std::string path = Path(w.file);
        const std::u16string wide = qvtest::Wide(path);
        const WideView target{std::u16string_view(wide)};
        for (const qvtest::FaultPoint& point : qvtest::kFileFaults) {
            // Written anew for each kind of fault, because the last run of the previous kind went
            // through and replaced the file.
            qvtest::WriteFile(path, "the earlier file");
            // Listed once the earlier file is there and before any run, so a temporary file left
            // behind by a struck run shows up as an extra name.
            const std::vector<std::string> names = Names();
            const uint32_t runs = qvtest::FailEachCallInTurn(
                point,
                [&] {
                    // Queued for each run, since nobody is there to press the button: a struck run
                    // shows a message box that would otherwise wait for an answer.
                    qvtest::AnswerNextMessageBox();
                    return w.write(target);
                },
                [&](const qvtest::FaultRun& run) {
                    EXPECT_FALSE(run.succeeded);
                    // Taking the messages in each struck run keeps them apart, so one run's
                    // message is not counted with the next. Here just their number is checked, not
                    // their wording.
                    const std::vector<std::u16string> shown = qvtest::TakeShownMessages();
                    EXPECT_EQ(shown.size(), 1u) << "the user is told once";
                    EXPECT_EQ(qvtest::ReadFile(path), "the earlier file");
                    EXPECT_EQ(Names(), names) << "no other file stays beside it";
                    EXPECT_EQ(Snap(), document);
                });
            // The messages of the struck runs have been taken already, so whatever is found here
            // comes from the last run, the one without a fault.
            EXPECT_TRUE(qvtest::TakeShownMessages().empty()) << point.name << ": a whole write says nothing";
            EXPECT_NE(qvtest::ReadFile(path), "the earlier file") << point.name;
            // Every writer writes, and replaces the target whole.
            if (point.name != qvtest::kFailedFlush.name) {
                // Guards against a loop that proves nothing: a writer that never reached the
                // failing call would pass all the checks above. Flushing is excepted, as a writer
                // need not flush.
                EXPECT_GE(runs, 1u) << point.name;
            }
        }
    }
}

// A reader's way into the commit: the file it reads, made by the matching
// writer from the sheet, and the import of it (answering its questions).
struct Reader {
    const char* name;
    const char* file;
    bool (*write)(WideView path);
    // A std::function and not a plain pointer like the writer, because several of the imports
    // capture the helpers declared in the test.
    std::function<bool(const std::string& path)> import;
};

TEST_F(FileFaults, EveryImportCommitKeepsTheDocumentWhateverAllocationFails)
{
    FillSheet();
    const auto chooseAll = [] {
        QvAnswerDialog(kImportVariablesDialog);
        QvAnswerPress(kSelectAllButton);
        QvAnswerPress(IDOK);
    };
    // The readers are given a pointer and a size and no copy, so each import keeps this vector in
    // a local that outlives the staging and the commit.
    const auto bytesOf = [](const std::string& path) {
        const std::string text = qvtest::ReadFile(path);
        return std::vector<uint8_t>(text.begin(), text.end());
    };
    const Reader readers[] = {
        {"DIF", "in.dif", ExportDifFile,
         [&](const std::string& path) {
             const std::vector<uint8_t> bytes = bytesOf(path);
             ImportStage* stage = CreateImportStage();
             DifReader reader;
             OpenDifReader(reader, bytes.data(), bytes.size(), stage);
             if (!StageDifFile(reader)) {
                 // A stage that was not filled is still the caller's and is discarded here. Once
                 // it has gone to CommitImportStage, nothing here discards it, whether the commit
                 // succeeds or fails.
                 DiscardImportStage(stage);
                 return false;
             }
             return CommitImportStage(stage, WideView(u"in.dif"));
         }},
        {"SYLK", "in.slk", ExportSylkFile,
         [&](const std::string& path) {
             const std::vector<uint8_t> bytes = bytesOf(path);
             ImportStage* stage = CreateImportStage();
             SylkReader reader;
             reader.Stage = stage;
             if (!StageSylkFile(reader, bytes.data(), bytes.size())) {
                 DiscardImportStage(stage);
                 return false;
             }
             return CommitImportStage(stage, WideView(u"in.slk"));
         }},
        {"Lotus", "in.wk1", ExportLotusFile,
         [&](const std::string& path) {
             const std::vector<uint8_t> bytes = bytesOf(path);
             ImportStage* stage = CreateImportStage();
             bool complete = false;
             // Two things must hold: the staging succeeds and it reports the file as complete. A
             // stage filled from a part of the file is thrown away like a failed one.
             if (!StageLotusImport(bytes.data(), bytes.size(), stage, complete) || !complete) {
                 DiscardImportStage(stage);
                 return false;
             }
             return CommitImportStage(stage, WideView(u"in.wk1"));
         }},
        {"CSV through the stage and straight into the sheet", "in.csv", ExportTextFile,
         [&](const std::string& path) {
             // Flipped on each call and kept between calls, so the runs take turns: the first goes
             // straight into the sheet, the second through the stage, the third straight again.
             // Both ways thus meet the faults without a second entry in the table.
             static bool direct = false;
             direct = !direct;
             TextImportWork work;
             uint32_t reason = 0;
             const std::u16string wide = qvtest::Wide(path);
             const WideView name(std::u16string_view{wide});
             if (!OpenTextImage(name, work, false, 0, reason)) return false;
             SetTextSeparator(work, u',');
             DetectTextLayout(work);
             // The names are to be read from the first line, so the position is set to the
             // beginning of the image, wherever the detection of the layout left it.
             work.Position = work.Image.Begin;
             ReadTextColumnNames(work);
             // Sets bits 0, 1 and 2, which makes 7: the three columns of FillSheet. This is the
             // choice that the column dialog would otherwise supply.
             for (int32_t i = 0; i < 3; ++i) work.Selection[0] |= uint64_t(1) << i;
             ImportStage* stage = CreateImportStage();
             bool ok = false;
             if (direct) {
                 // The commit calls back to have the rows read. The null stage in that callback is
                 // what sends the cells straight into the sheet.
                 ok = CommitImportStage(
                     stage, name, [](void* context) { StageTextImport(*static_cast<TextImportWork*>(context), nullptr); },
                     &work);
             } else {
                 // The commit runs only if the staging succeeded. What is still in the pointer
                 // afterwards is discarded, so a failed staging does not leak.
                 ok = StageTextImport(work, stage) && CommitImportStage(stage, name);
                 if (stage != nullptr) DiscardImportStage(stage);
             }
             // Closed last, after the commit, because in the direct way the commit itself still
             // reads the text image.
             CloseTextImage(work);
             return ok;
         }},
        {"workbook", "in.xlsx", ExportXlsxFile,
         [](const std::string& path) {
             const std::u16string wide = qvtest::Wide(path);
             return ImportXlsxFile(WideView(std::u16string_view(wide)));
         }},
        {"SPSS", "in.sav", ExportSpssFile,
         [&](const std::string& path) {
             chooseAll();
             const std::u16string wide = qvtest::Wide(path);
             return ImportSpssFile(WideView(std::u16string_view(wide)));
         }},
        {"OpenDocument", "in.ods", ExportOdsFile,
         [](const std::string& path) {
             const std::u16string wide = qvtest::Wide(path);
             return ImportOdsFile(WideView(std::u16string_view(wide)));
         }},
    };
    WCHAR outOfMemory[kMessageCapacity] = {};
    // Loaded before the first fault is armed, so that the expected text cannot be spoiled by the
    // failure under test.
    LoadUiString(IDS_OUT_OF_MEMORY, WideSpan(outOfMemory));
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.name);
        const std::string path = Path(r.file);
        const std::u16string wide = qvtest::Wide(path);
        // The file is made from a fresh sheet and without any fault; the assertion stops the test
        // if there would be nothing sound to import.
        ClearWorksheet(true);
        FillSheet();
        ASSERT_TRUE(r.write(WideView(std::u16string_view(wide))));
        // The document the import would replace.
        ClearWorksheet(true);
        Text(0, 0, u"Old");
        Number(0, 1, 7);
        // A cell outside the three columns of the import. An import that only wrote over the old
        // cells would leave it in place, so its absence later shows that the document was replaced
        // whole.
        Text(5, 9, u"kept");
        const Snapshot document = Snap();
        for (const qvtest::FaultPoint& point : worksheet_test::kStoreFaults) {
            const uint32_t runs = qvtest::FailEachCallInTurn(
                point,
                [&] {
                    qvtest::AnswerNextMessageBox();
                    return r.import(path);
                },
                [&](const qvtest::FaultRun& run) {
                    EXPECT_FALSE(run.succeeded);
                    EXPECT_EQ(qvtest::TakeShownMessages(), std::vector<std::u16string>{outOfMemory});
                    EXPECT_EQ(Snap(), document) << "the document is as it was";
                });
            // Asks for more than one run, so that a commit which got by without reaching the
            // faulty call does not pass unnoticed.
            EXPECT_GE(runs, 2u) << point.name;
            qvtest::TakeShownMessages();
            // The loop ends with the run that no fault struck, so the sheet now holds the import:
            // the heading in the first row and 90.5 in the last.
            EXPECT_EQ(Entered(0, 0), u"Name") << point.name;
            EXPECT_EQ(Value(1, 30), 90.5);
            EXPECT_TRUE(IsCellEmpty(5, 9));
            // The good import replaced the old document, so it is built again for the next kind of
            // fault. The assertion stops the test if it differs from the snapshot, as all later
            // comparisons would then mean nothing.
            ClearWorksheet(true);
            Text(0, 0, u"Old");
            Number(0, 1, 7);
            Text(5, 9, u"kept");
            ASSERT_EQ(Snap(), document);
        }
    }
}

} // namespace
