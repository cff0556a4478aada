// The program's messages say what happened: every code of the message
// table, every code the program raises with a text of its own and every
// number of the input alerts has a text of its own in the interface
// language, none of them (nor any other interface string) a stand-in that
// shows a bare number; and two of them as a user meets them, the data
// window's Transpose question and the refusal of a Stata file the reader
// does not read.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "app/base/input_alerts.h"
#include "app/base/messages.h"
#include "app/base/ui_strings.h"
#include "app/document/data_selection.h"
#include "common/test_folder.h"
#include "lang/base_ids.h"
#include "lang/io_ids.h"
#include "lang/shell_ids.h"
#include "program_windows.h"

namespace {

using namespace procedure_harness;
using namespace program_windows;

std::u16string Ui(uint32_t id)
{
    WCHAR text[1024] = {};
    LoadUiString(id, WideSpan(text));
    return text;
}

// A stand-in: a number where the text should say what happened.
bool IsStandIn(const std::u16string& text)
{
    static const std::regex pattern(R"(\((error|message|messages|code) [0-9]+|needs your answer to go on)");
    return std::regex_search(Utf8(text), pattern);
}

class MessageTexts : public ProcedureTest {};

TEST_F(MessageTexts, EveryCodeAndAlertNumberTheTablesNameHasATextOfItsOwn)
{
    struct Shown {
        std::string what;
        uint32_t id;
    };
    std::vector<Shown> shown;
    ForEachErrorMessageCode(
        [](uint32_t code, void* context) {
            static_cast<std::vector<Shown>*>(context)->push_back(
                {"message code " + std::to_string(code), ErrorMessageStringId(code)});
        },
        &shown);
    const size_t codes = shown.size();
    ForEachAlertMessageNumber(
        [](int32_t number, void* context) {
            if (const uint32_t id = AlertMessageStringId(number))
                static_cast<std::vector<Shown>*>(context)->push_back({"alert " + std::to_string(number), id});
        },
        &shown);
    ASSERT_GT(codes, 100u);
    ASSERT_GT(shown.size(), codes + 100);
    for (const Shown& s : shown) {
        const std::u16string text = Ui(s.id);
        EXPECT_FALSE(text.empty()) << s.what << " (string " << s.id << ") has no text";
        EXPECT_FALSE(IsStandIn(text)) << s.what << " (string " << s.id << "): " << Utf8(text);
    }
}

TEST_F(MessageTexts, NoInterfaceStringIsAStandIn)
{
    int standIns = 0;
    for (uint32_t id = 0; id <= 0xFFFF; ++id) {
        const std::u16string text = Ui(id);
        if (!text.empty() && IsStandIn(text) && ++standIns <= 10)
            ADD_FAILURE() << "string " << id << ": " << Utf8(text);
    }
    EXPECT_EQ(standIns, 0);
}

TEST_F(MessageTexts, TransposeAsksWhatItIsAboutToDo)
{
    BuildSmallSheet(harness());
    ASSERT_TRUE(BringToFront(harness(), Front::Data));
    // No selection: the whole worksheet; a square selection: those cells.
    // The box is answered with its default button; No leaves the sheet.
    ClearSelection();
    const Seen whole = SendCommand(harness(), ID_EDIT_TRANSPOSE);
    ASSERT_EQ(whole.boxes.size(), 1u) << whole.Describe();
    EXPECT_EQ(whole.boxes[0], Ui(IDS_QUESTION_38));
    EXPECT_NE(whole.boxes[0].find(u"transpose the whole worksheet"), std::u16string::npos) << Utf8(whole.boxes[0]);
    SetSelection(0, 1, 1, 2, 2);
    const Seen block = SendCommand(harness(), ID_EDIT_TRANSPOSE);
    ASSERT_EQ(block.boxes.size(), 1u) << block.Describe();
    EXPECT_EQ(block.boxes[0], Ui(IDS_QUESTION_39));
    EXPECT_NE(block.boxes[0].find(u"transpose the selected cells"), std::u16string::npos) << Utf8(block.boxes[0]);
    ClearSelection();
}

TEST_F(MessageTexts, AStataFileOfAReleaseTheReaderDoesNotReadIsRefusedNamingTheReleasesItReads)
{
    struct Refused {
        const char* name;
        std::string bytes;
    };
    // A tagged file of a later release, and a release the reader knows
    // written with the high byte first.
    std::string bigEndian(109, '\0');
    bigEndian[0] = 114;
    bigEndian[1] = 1;
    const Refused files[] = {
        {"tagged.dta", "<stata_dta><header><release>118</release>"},
        {"high byte first.dta", bigEndian},
    };
    for (const Refused& file : files) {
        SCOPED_TRACE(file.name);
        const std::string path = qvtest::ConfigFolder() + "/" + file.name;
        std::ofstream(path, std::ios::binary) << file.bytes;
        RunCapture open;
        EXPECT_FALSE(harness().OpenDocument(FromUtf8(path), open));
        ASSERT_EQ(open.messageBoxes.size(), 1u);
        const std::u16string& text = open.messageBoxes[0];
        EXPECT_EQ(text, Ui(IDS_MESSAGE_2962));
        EXPECT_NE(text.find(u"111 to 115"), std::u16string::npos) << Utf8(text);
        EXPECT_NE(text.find(u"low byte first"), std::u16string::npos) << Utf8(text);
        EXPECT_FALSE(IsStandIn(text)) << Utf8(text);
        std::filesystem::remove(path);
    }
}

} // namespace
