// The procedure dialogs remember as a user expects: a procedure run from
// its menu item with some variables and a criterion, its dialog opened
// again from the menu, and a dialog of the same family opened for the
// first time, show those entries; a new document and another document
// opened keep what the program keeps over a change of document (the
// two-sample tests' selection) and forget the rest.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/shell/frame_window.h"
#include "lang/framework_ids.h"
#include "lang/shell_ids.h"
#include "platform/common_dialogs.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "program_windows.h"
#include "common/test_folder.h"

namespace {

using namespace procedure_harness;
using namespace program_windows;

constexpr int kVariable1 = 7092, kVariable2 = 7093, kCriterion = 7091;
constexpr int kOneVariable = IDC_PROC_VARIABLE, kOneCriterion = IDC_PROC_CRITERION;

struct Field {
    int control;
    const char16_t* text;
};

struct Dialog {
    uint32_t command;
    uint32_t templateId;
};

// A procedure run with its entries, and a procedure of the same family
// whose dialog then opens with them.
struct Family {
    const char* name;
    Dialog first;
    Dialog sibling;
    std::vector<Field> entries;
    bool keptOverADocumentChange;
};

const Family kFamilies[] = {
    {"correlations", {ID_STATISTICS_CORRELATION, 3014}, {ID_STATISTICS_RANK_CORRELATION, 3015},
     {{kVariable1, u"X"}, {kVariable2, u"Y"}, {kCriterion, u"X>6"}}, false},
    {"method comparison", {ID_STATISTICS_CONCORDANCE_CORRELATION_COEFFICIENT, 3014},
     {ID_STATISTICS_RESPONSIVENESS, 3203},
     {{kVariable1, u"Y"}, {kVariable2, u"X"}, {kCriterion, u"Y<15"}}, false},
    {"one variable", {ID_STATISTICS_SUMMARY_STATISTICS, 3002}, {ID_STATISTICS_ONE_SAMPLE_T_TEST, 3123},
     {{kOneVariable, u"Y"}, {kOneCriterion, u"X>7"}}, false},
    {"two samples", {ID_STATISTICS_INDEPENDENT_SAMPLES_T_TEST, 3030},
     {ID_STATISTICS_MANN_WHITNEY_TEST_INDEPENDENT_SAMPLES, 3121},
     {{kVariable1, u"X"}, {kVariable2, u"Y"}, {kCriterion, u"X<18"}}, true},
};

std::u16string Text(HWND dialog, int control)
{
    WCHAR text[300] = {};
    GetDlgItemTextW(dialog, control, text, 300);
    return text;
}

class DialogMemory : public ProcedureTest {
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        BuildSmallSheet(harness());
        BringToFront(harness(), Front::Data);
    }
    // What the dialog shows as it opens from the menu (it is cancelled).
    std::vector<std::u16string> Shown(const Dialog& dialog, const std::vector<Field>& fields)
    {
        std::vector<std::u16string> shown;
        RunCapture capture;
        harness().RunMenuCommand(
            dialog.command, dialog.templateId, capture,
            [&](HWND window) {
                for (const Field& field : fields) shown.push_back(Text(window, field.control));
            },
            true);
        return shown;
    }
    void Run(const Dialog& dialog, const std::vector<Field>& fields)
    {
        RunCapture capture;
        harness().RunMenuCommand(dialog.command, dialog.templateId, capture, [&](HWND window) {
            for (const Field& field : fields) SetDlgItemTextW(window, field.control, field.text);
        });
        ASSERT_EQ(capture.pages.size(), 1u) << "the run gave no report";
        harness().CloseResultsWindows();
    }
    static std::vector<std::u16string> Texts(const std::vector<Field>& fields)
    {
        std::vector<std::u16string> texts;
        for (const Field& field : fields) texts.push_back(field.text);
        return texts;
    }
};

TEST_F(DialogMemory, ADialogOpensWithTheVariablesAndCriterionLastEnteredInItsFamily)
{
    for (const Family& family : kFamilies) {
        SCOPED_TRACE(family.name);
        const std::vector<std::u16string> none(family.entries.size());
        Run(family.first, family.entries);
        EXPECT_EQ(Shown(family.first, family.entries), Texts(family.entries)) << "the same dialog again";
        EXPECT_EQ(Shown(family.sibling, family.entries), Texts(family.entries)) << "another of its family";
    }
}

TEST_F(DialogMemory, ANewDocumentAndAnotherOpenedKeepWhatTheProgramKeepsOverADocumentChange)
{
    for (const Family& family : kFamilies) Run(family.first, family.entries);
    for (uint32_t change : {ID_FILE_NEW, ID_FILE_OPEN}) {
        SCOPED_TRACE(change == ID_FILE_NEW ? "File > New" : "File > Open");
        // The changes of the sheet are not kept.
        QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
        QvAnswerPress(IDNO);
        if (change == ID_FILE_NEW) {
            SendCommand(harness(), ID_FILE_NEW);
        } else {
            // A copy of a document of the descriptive procedures' runs: an
            // open document is held, and other test processes open the
            // fixture itself.
            const std::filesystem::path fixture = std::filesystem::path(QV_TEST_DATA_DIR).parent_path().parent_path() /
                                                  "../procedures/descriptive/runs/data/saved_analyses.qv1";
            ASSERT_TRUE(std::filesystem::exists(fixture)) << fixture;
            const std::filesystem::path document = std::filesystem::path(qvtest::ConfigFolder()) / "opened.qv1";
            std::filesystem::copy_file(fixture, document, std::filesystem::copy_options::overwrite_existing);
            QvAnswerDialog(QV_DIALOG_OPEN_FILE);
            QvAnswerSetText(edt1, FromUtf8(document.string()).c_str());
            QvAnswerPress(IDOK);
            SendCommand(harness(), ID_FILE_OPEN);
            // The small sheet has six rows, the document fourteen.
            ASSERT_EQ(harness().CellText(1, 14), u"8") << "the document was not opened";
        }
        QvClearDialogAnswers();
        for (const Family& family : kFamilies) {
            SCOPED_TRACE(family.name);
            const std::vector<std::u16string> none(family.entries.size());
            EXPECT_EQ(Shown(family.first, family.entries),
                      family.keptOverADocumentChange ? Texts(family.entries) : none);
        }
        BuildSmallSheet(harness());
        BringToFront(harness(), Front::Data);
        for (const Family& family : kFamilies) Run(family.first, family.entries);
    }
}

} // namespace
