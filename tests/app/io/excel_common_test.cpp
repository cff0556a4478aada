// The sheet list and its dialog (answered through the dialog manager's test
// hook), the date and time format tests and the XML escaping.
#include <gtest/gtest.h>

#include <string>

#include "app/io/excel_common.h"
#include "app/io/io_services.h"
#include "common/english_bundle.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "app/base/ui_strings.h"

namespace {

// The scripted answers find the dialog and its list box by these numbers, so they must equal the
// ones AskWorksheet's dialog uses.
constexpr UINT kSelectWorksheetDialog = 3054;
constexpr int kSheetList = 7046;

class ExcelCommon : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The bundle comes first because the dialog's texts are looked up through it. The string
        // source is given the address of english_, a member of the fixture, so TearDown has to
        // reset it before the fixture object goes.
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        SetUiStringLibrarySource(&english_);
        // Queued answers outlive a single test, so they are cleared here and again in TearDown; a
        // leftover would answer the next test's dialog.
        QvClearDialogAnswers();
        ASSERT_TRUE(AllocateWorksheetList());
    }
    void TearDown() override
    {
        FreeWorksheetList();
        QvClearDialogAnswers();
        SetUiStringLibrarySource(nullptr);
    }
    HMODULE english_ = nullptr;
};

TEST_F(ExcelCommon, NoSheetOrOneSheetIsAnsweredWithoutADialog)
{
    FixedString<kWorksheetAnswerCapacity> name;
    // The 7 is a marker: 1234 below can only have been put there by AskWorksheet. No answer is
    // queued in this test, so both calls have to return without opening the dialog.
    uint32_t position = 7;
    EXPECT_FALSE(AskWorksheet(name, position));
    ASSERT_TRUE(AddWorksheetName(WideView(u"Only"), 1234));
    EXPECT_TRUE(AskWorksheet(name, position));
    EXPECT_EQ(name.view(), u"Only");
    EXPECT_EQ(position, 1234u);
}

TEST_F(ExcelCommon, TheDialogOpensOnTheFirstSheetAndReturnsTheOneChosen)
{
    // The positions differ from the line numbers 0, 1 and 2, which shows that the value given with
    // the name comes back and not the index of the line.
    AddWorksheetName(WideView(u"Alpha"), 100);
    AddWorksheetName(WideView(u"Beta"), 200);
    AddWorksheetName(WideView(u"Gamma"), 300);
    FixedString<kWorksheetAnswerCapacity> name;
    uint32_t position = 0;

    // Opened with the first line selected: OK at once gives it.
    QvAnswerDialog(kSelectWorksheetDialog);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(AskWorksheet(name, position));
    EXPECT_EQ(name.view(), u"Alpha");
    EXPECT_EQ(position, 100u);

    QvAnswerDialog(kSelectWorksheetDialog);
    // List lines count from 0, so 2 picks Gamma and its position 300.
    QvAnswerChooseItem(kSheetList, 2);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(AskWorksheet(name, position));
    EXPECT_EQ(name.view(), u"Gamma");
    EXPECT_EQ(position, 300u);

    // OK without a selection keeps the dialog open; Cancel then ends it.
    QvAnswerDialog(kSelectWorksheetDialog);
    // LB_SETCURSEL with -1 takes the selection away. The answers are used in the order they were
    // queued: this call, then OK, then Cancel.
    QvAnswerCall([](HWND dialog, void*) { SendMessageW(GetDlgItem(dialog, kSheetList), LB_SETCURSEL, WPARAM(-1), 0); },
                 nullptr);
    QvAnswerPress(IDOK);
    QvAnswerPress(IDCANCEL);
    EXPECT_FALSE(AskWorksheet(name, position));
    // Had OK closed the dialog, the Cancel would still be waiting; an empty queue shows that both
    // presses were used.
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);
}

TEST_F(ExcelCommon, LongNamesAreCutAndTheListHoldsTwoHundredFiftySix)
{
    const std::u16string longName(300, u'n');
    ASSERT_TRUE(AddWorksheetName(WideView(longName.data(), 300), 5));
    FixedString<kWorksheetAnswerCapacity> name;
    uint32_t position = 0;
    // With one entry no dialog opens, so the stored name comes back directly: 261 of the 300
    // letters are left.
    ASSERT_TRUE(AskWorksheet(name, position));
    EXPECT_EQ(name.view(), std::u16string(261, u'n'));
    // The count starts at 1 because the long name already fills the first entry. The repeated name
    // "s" also shows that duplicates are accepted.
    for (int i = 1; i < kWorksheetChoiceEntries; ++i) EXPECT_TRUE(AddWorksheetName(WideView(u"s"), uint32_t(i)));
    EXPECT_FALSE(AddWorksheetName(WideView(u"one too many"), 999));
    EXPECT_EQ(GetWorksheetCount(), kWorksheetChoiceEntries);
}

TEST(ExcelFormats, DateAndTimeFormatTexts)
{
    // An m beside h or s counts as minutes, so "mm:ss" is a time only, while "mmm" alone is a
    // date. Capitals count like small letters, a text with both parts answers yes twice, and the
    // bracketed "[h]:mm" is neither.
    const struct {
        const char16_t* text;
        bool date;
        bool time;
    } cases[] = {{u"d-mmm-yy", true, false}, {u"m/d/yy", true, false}, {u"MMM-YY", true, false},
                 {u"mmm", true, false},      {u"dd/mm", true, false},  {u"h:mm", false, true},
                 {u"mm:ss", false, true},    {u"hh:mm:ss", false, true}, {u"H:M", false, true},
                 {u"0.00", false, false},    {u"General", false, false}, {u"[h]:mm", false, false},
                 {u"", false, false},        {u"dd.mm.yyyy hh:mm", true, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsDateFormatText(WideView(c.text)), c.date) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
        EXPECT_EQ(IsTimeFormatText(WideView(c.text)), c.time);
    }
    EXPECT_TRUE(IsDateFormatTextAnsi(AnsiView("d-mmm-yy")));
    EXPECT_TRUE(IsTimeFormatTextAnsi(AnsiView("h:mm")));
    EXPECT_FALSE(IsDateFormatTextAnsi(AnsiView("")));
}

TEST(ExcelFormats, XmlEscaping)
{
    // Only the two angle brackets and the ampersand are replaced; quotes and apostrophes pass
    // through unchanged.
    const struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {{u"a<b & c>d", u"a&lt;b &amp; c&gt;d"}, {u"plain", u"plain"}, {u"\"q\" 'a'", u"\"q\" 'a'"}, {u"", u""}};
    for (const auto& c : cases) {
        FixedString<64> text;
        CopyString(text, WideView(c.in));
        WriteXmlEscapedText(text);
        EXPECT_EQ(text.view(), c.out);
    }
    // The work buffer holds 1,023 characters; an escape is not cut in half
    // and the caller's capacity bounds the result.
    FixedString<2000> big;
    // The escape of & takes 5 characters, and 1,021 + 5 = 1,026 is over 1,023. It is dropped
    // whole, although two places are still free.
    CopyString(big, WideView(std::u16string(1021, u'x') + u"&"));
    WriteXmlEscapedText(big);
    EXPECT_EQ(big.view(), std::u16string(1021, u'x'));
    FixedString<8> small;
    // Three escapes would need 12 characters. One takes 4, and a second would bring the text to 8,
    // which is expected not to fit here.
    CopyString(small, WideView(u"<<<"));
    WriteXmlEscapedText(small);
    EXPECT_EQ(small.view(), u"&lt;") << "no escape is cut by the capacity";
}

} // namespace
