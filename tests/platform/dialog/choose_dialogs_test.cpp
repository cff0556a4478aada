// The colour, font, print and page-setup dialogs on the headless host:
// answered through the dialog test hook on their documented controls; the
// caller's record changes only when the user confirms.
#include <cstring>
#include <string>

#include "platform/common_dialogs.h"
#include "platform/dialog/dialog_fixture.h"
#include "platform/memory.h"

namespace {

using qvtest::DialogTest;

// The buffer starts zeroed and holds 127 units besides the terminator; longer text is cut.
std::u16string ControlText(HWND dialog, int id)
{
    WCHAR text[128] = {};
    GetDlgItemTextW(dialog, id, text, 128);
    return text;
}

// Gives the kind of the failed dialog only if exactly one was recorded; none or several give 0, so
// an unexpected extra failure also fails the comparison.
UINT TakeOneFailed()
{
    UINT ids[4] = {};
    return QvTakeFailedDialogs(ids, 4) == 1 ? ids[0] : 0;
}

// ---- colour -----------------------------------------------------------------

class ColorDialogTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // With every custom colour white, a colour added by the dialog can be told from the
        // untouched ones.
        for (COLORREF& c : custom_) c = RGB(255, 255, 255);
        cc_.lStructSize = sizeof cc_;
        cc_.rgbResult = RGB(10, 20, 30);
        cc_.lpCustColors = custom_;
        // CC_RGBINIT makes the dialog start from rgbResult, which the first test reads back from
        // the controls as 10,20,30.
        cc_.Flags = CC_RGBINIT | CC_FULLOPEN;
    }
    COLORREF custom_[16];
    CHOOSECOLORW cc_{};
};

TEST_F(ColorDialogTest, TheTypedColourComesBackAndCanBeAddedToTheCustomColours)
{
    // Static, because a lambda that captures nothing can still reach it; a local variable would
    // need a capture.
    static std::u16string shown;
    // The answers are queued before the call because ChooseColorW returns only once the dialog has
    // closed. They run in order, so the call below reads the initial values before the texts
    // replace them.
    QvAnswerDialog(QV_DIALOG_CHOOSE_COLOR);
    QvAnswerCall([](HWND d, void*) { shown = ControlText(d, COLOR_RED) + u"," + ControlText(d, COLOR_GREEN) + u"," +
                                            ControlText(d, COLOR_BLUE); },
                 nullptr);
    QvAnswerSetText(COLOR_RED, u"200");
    QvAnswerSetText(COLOR_GREEN, u"300"); // beyond the channel: the most it holds
    QvAnswerSetText(COLOR_BLUE, u"0");
    QvAnswerPress(COLOR_ADD);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(ChooseColorW(&cc_));
    EXPECT_EQ(shown, u"10,20,30");
    EXPECT_EQ(cc_.rgbResult, RGB(200, 255, 0));
    // The added colour goes into the first slot, and the next one stays white.
    EXPECT_EQ(custom_[0], RGB(200, 255, 0));
    EXPECT_EQ(custom_[1], RGB(255, 255, 255));
}

TEST_F(ColorDialogTest, CancelledUnansweredAndRefusedDialogsChangeNothing)
{
    QvAnswerDialog(QV_DIALOG_CHOOSE_COLOR);
    QvAnswerSetText(COLOR_RED, u"1");
    // The colour is added before the cancel, so the dialog may hand its custom colours to the
    // caller only on confirmation; the last check of this test depends on that.
    QvAnswerPress(COLOR_ADD);
    QvAnswerCancel();
    EXPECT_FALSE(ChooseColorW(&cc_));
    // Zero after a FALSE return tells a cancel from an error.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    // Nobody answers: at once, as cancelled, and recorded.
    EXPECT_FALSE(ChooseColorW(&cc_));
    EXPECT_EQ(TakeOneFailed(), QV_DIALOG_CHOOSE_COLOR);
    // A hook of the caller's is not offered.
    cc_.Flags |= CC_ENABLEHOOK;
    EXPECT_FALSE(ChooseColorW(&cc_));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_DIALOGFAILURE));
    // The hook flag is still set, yet the size error is the one reported, so the size is checked
    // ahead of the flags.
    cc_.lStructSize = 8;
    EXPECT_FALSE(ChooseColorW(&cc_));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
    EXPECT_EQ(cc_.rgbResult, RGB(10, 20, 30));
    EXPECT_EQ(custom_[0], RGB(255, 255, 255));
}

// ---- font -------------------------------------------------------------------

class FontDialogTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        HDC screen = GetDC(nullptr);
        dpi_ = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        // Twelve bytes are the five letters of the name and its terminator, at two bytes each.
        std::memcpy(font_.lfFaceName, u"Arial", 12);
        // A negative height gives the character size without internal leading. At 96 dots per
        // inch, 10 points are 960 / 72, rounded to 13 pixels.
        font_.lfHeight = -MulDiv(10, dpi_, 72);
        font_.lfWeight = FW_NORMAL;
        font_.lfCharSet = 1;
        cf_.lStructSize = sizeof cf_;
        cf_.lpLogFont = &font_;
        cf_.rgbColors = RGB(0, 0, 0);
        cf_.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS;
    }
    int dpi_ = 96;
    LOGFONTW font_{};
    CHOOSEFONTW cf_{};
};

TEST_F(FontDialogTest, TheChosenFaceStyleSizeEffectsAndColourComeBack)
{
    static std::u16string shown;
    QvAnswerDialog(QV_DIALOG_CHOOSE_FONT);
    QvAnswerCall([](HWND d, void*) { shown = ControlText(d, cmb1) + u"|" + ControlText(d, cmb3); }, nullptr);
    QvAnswerSetText(cmb1, u"Liberation Serif");
    // Items count from zero, so this is the fourth style.
    QvAnswerChooseItem(cmb2, 3); // bold italic
    QvAnswerSetText(cmb3, u"12");
    QvAnswerSetCheck(chx2, BST_CHECKED);
    QvAnswerChooseItem(cmb4, 9); // red
    QvAnswerPress(IDOK);
    ASSERT_TRUE(ChooseFontW(&cf_));
    // The size is worked back from pixels and has to be rounded: 13 pixels at 96 dots per inch are
    // 9.75 points, shown as 10.
    EXPECT_EQ(shown, u"Arial|10");
    EXPECT_EQ(std::u16string(font_.lfFaceName), u"Liberation Serif");
    // 12 points at the screen's dots per inch (96: 16 pixels).
    EXPECT_EQ(font_.lfHeight, -(12 * dpi_ + 36) / 72);
    EXPECT_EQ(font_.lfWeight, FW_BOLD);
    EXPECT_TRUE(font_.lfItalic);
    EXPECT_TRUE(font_.lfUnderline);
    EXPECT_FALSE(font_.lfStrikeOut);
    EXPECT_EQ(font_.lfCharSet, 1);
    // The point size is counted in tenths of a point.
    EXPECT_EQ(cf_.iPointSize, 120);
    EXPECT_EQ(cf_.nFontType, SCREEN_FONTTYPE | BOLD_FONTTYPE | ITALIC_FONTTYPE);
    EXPECT_EQ(cf_.rgbColors, RGB(255, 0, 0));
}

TEST_F(FontDialogTest, ALimitedSizeIsKeptWithinItsLimits)
{
    cf_.Flags |= CF_LIMITSIZE;
    cf_.nSizeMin = 4;
    cf_.nSizeMax = 28;
    QvAnswerDialog(QV_DIALOG_CHOOSE_FONT);
    QvAnswerSetText(cmb3, u"40");
    QvAnswerPress(IDOK);
    ASSERT_TRUE(ChooseFontW(&cf_));
    // The typed 40 is lowered to the maximum of 28 points, and the dialog still closes with
    // success.
    EXPECT_EQ(cf_.iPointSize, 280);
    EXPECT_EQ(cf_.nFontType, SCREEN_FONTTYPE | REGULAR_FONTTYPE);
    // The minimum is still 4, so the limits contradict each other and the call fails with an
    // error, with no answer queued for it.
    cf_.nSizeMax = 2;
    EXPECT_FALSE(ChooseFontW(&cf_));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CFERR_MAXLESSTHANMIN));
}

TEST_F(FontDialogTest, CancellingOrGivingNoSizeChangesNothing)
{
    const LOGFONTW before = font_;
    QvAnswerDialog(QV_DIALOG_CHOOSE_FONT);
    QvAnswerSetText(cmb1, u"Liberation Mono");
    QvAnswerCancel();
    EXPECT_FALSE(ChooseFontW(&cf_));
    // A size that is no number keeps the dialog open: it is not taken.
    QvAnswerDialog(QV_DIALOG_CHOOSE_FONT);
    QvAnswerSetText(cmb3, u"big");
    QvAnswerPress(IDOK);
    EXPECT_FALSE(ChooseFontW(&cf_));
    // After the refused OK no answer is left to close the dialog, so it ends as unanswered and is
    // recorded, unlike the plain cancel above.
    EXPECT_EQ(TakeOneFailed(), QV_DIALOG_CHOOSE_FONT);
    EXPECT_EQ(std::memcmp(&before, &font_, sizeof font_), 0);
    EXPECT_EQ(cf_.rgbColors, RGB(0, 0, 0));
}

// ---- print ------------------------------------------------------------------

std::u16string DeviceOf(HGLOBAL names)
{
    const auto* text = static_cast<const WCHAR*>(GlobalLock(names));
    // The offset counts characters from the start of the block, so it is added to a WCHAR pointer
    // and not to a byte pointer. The name is copied before the block is unlocked.
    std::u16string device = text + reinterpret_cast<const DEVNAMES*>(text)->wDeviceOffset;
    GlobalUnlock(names);
    return device;
}

DEVMODEW DevModeOf(HGLOBAL mode)
{
    // Copies the fixed part of the record out of the block, so the result stays valid after the
    // unlock and after the block is freed.
    DEVMODEW dm = *static_cast<const DEVMODEW*>(GlobalLock(mode));
    GlobalUnlock(mode);
    return dm;
}

class PrintDialogTest : public DialogTest {
protected:
    void TearDown() override
    {
        // The print dialog leaves its memory blocks and device context to the caller. Tests keep
        // their record in pd_ so that these are released here, even when an assertion ends the
        // test early.
        if (pd_.hDevMode) GlobalFree(pd_.hDevMode);
        if (pd_.hDevNames) GlobalFree(pd_.hDevNames);
        if (pd_.hDC) DeleteDC(pd_.hDC);
        DialogTest::TearDown();
    }
    // Describes a document of pages 1 to 9 with one copy; the page tests rely on 9 as the upper
    // limit.
    PRINTDLGW Record(DWORD flags)
    {
        PRINTDLGW pd{};
        pd.lStructSize = sizeof pd;
        pd.Flags = flags;
        pd.nFromPage = pd.nToPage = pd.nMinPage = 1;
        pd.nMaxPage = 9;
        pd.nCopies = 1;
        return pd;
    }
    PRINTDLGW pd_{};
};

// This is the layout with eight-byte handles and pointers.
TEST_F(PrintDialogTest, TheRecordHasThePrintersLayout) { EXPECT_EQ(sizeof(PRINTDLGW), 120u); }

TEST_F(PrintDialogTest, PrintSetupReturnsThePrinterAndItsSettings)
{
    pd_ = Record(PD_PRINTSETUP);
    QvAnswerDialog(QV_DIALOG_PRINT_SETUP);
    QvAnswerChooseItem(cmb1, 0); // the PDF printer, always the first
    QvAnswerChooseItem(cmb2, 3); // A3
    QvAnswerPress(rad2);         // landscape
    QvAnswerPress(IDOK);
    ASSERT_TRUE(PrintDlgW(&pd_));
    ASSERT_NE(pd_.hDevNames, nullptr);
    ASSERT_NE(pd_.hDevMode, nullptr);
    EXPECT_EQ(DeviceOf(pd_.hDevNames), u"PDF File");
    const DEVMODEW dm = DevModeOf(pd_.hDevMode);
    EXPECT_EQ(std::u16string(dm.dmDeviceName), u"PDF File");
    EXPECT_EQ(dm.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(dm.dmPaperSize, DMPAPER_A3);
    // The blocks go back in: the setup starts from them.
    static std::u16string paper;
    static bool landscape;
    QvAnswerDialog(QV_DIALOG_PRINT_SETUP);
    QvAnswerCall([](HWND d, void*) {
        paper = ControlText(d, cmb2);
        landscape = IsDlgButtonChecked(d, rad2) == BST_CHECKED;
    }, nullptr);
    QvAnswerCancel();
    // Remembered so that the check after the cancel can show that the caller's block was not
    // replaced.
    const HGLOBAL mode = pd_.hDevMode;
    EXPECT_FALSE(PrintDlgW(&pd_));
    EXPECT_EQ(paper, u"A3");
    EXPECT_TRUE(landscape);
    EXPECT_EQ(pd_.hDevMode, mode);
}

TEST_F(PrintDialogTest, ThePrintDialogReturnsRangeCopiesAndADeviceContext)
{
    pd_ = Record(PD_RETURNDC | PD_NOSELECTION);
    QvAnswerDialog(QV_DIALOG_PRINT);
    QvAnswerChooseItem(cmb4, 0);
    // Selects the page range, which the two page numbers below then fill.
    QvAnswerPress(rad3);
    QvAnswerSetText(edt1, u"2");
    QvAnswerSetText(edt2, u"4");
    QvAnswerSetText(edt3, u"3");
    QvAnswerPress(IDOK);
    ASSERT_TRUE(PrintDlgW(&pd_));
    // Masking both range flags shows that the page range is set and the selection is not.
    EXPECT_EQ(pd_.Flags & (PD_PAGENUMS | PD_SELECTION), static_cast<DWORD>(PD_PAGENUMS));
    EXPECT_EQ(pd_.nFromPage, 2);
    EXPECT_EQ(pd_.nToPage, 4);
    // The program makes the copies itself unless it asks the device to.
    EXPECT_EQ(pd_.nCopies, 3);
    EXPECT_EQ(DevModeOf(pd_.hDevMode).dmCopies, 1);
    ASSERT_NE(pd_.hDC, nullptr);
    EXPECT_GT(GetDeviceCaps(pd_.hDC, HORZRES), 0);
}

TEST_F(PrintDialogTest, PagesOutsideTheDocumentAreRefusedAndTheDialogStays)
{
    // With this flag the copies go into the device settings and nCopies stays 1, the reverse of
    // the test before.
    pd_ = Record(PD_USEDEVMODECOPIES);
    QvAnswerDialog(QV_DIALOG_PRINT);
    QvAnswerPress(rad3);
    QvAnswerSetText(edt1, u"5");
    // Page 12 is beyond nMaxPage, which is 9. The first number stays in its field, so only the
    // second is typed again.
    QvAnswerSetText(edt2, u"12");
    QvAnswerPress(IDOK); // refused: the box says so
    QvAnswerSetText(edt2, u"9");
    QvAnswerSetText(edt3, u"2");
    QvAnswerPress(IDOK);
    // The box opens in the middle of the print dialog's actions although its answer is queued
    // last; each answer names the kind of dialog it is for.
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(PrintDlgW(&pd_));
    EXPECT_EQ(pd_.nFromPage, 5);
    EXPECT_EQ(pd_.nToPage, 9);
    EXPECT_EQ(pd_.nCopies, 1);
    EXPECT_EQ(DevModeOf(pd_.hDevMode).dmCopies, 2);
}

TEST_F(PrintDialogTest, TheDefaultPrinterComesWithoutADialog)
{
    pd_ = Record(PD_RETURNDEFAULT);
    ASSERT_TRUE(PrintDlgW(&pd_));
    WCHAR name[256];
    DWORD size = 256;
    ASSERT_TRUE(GetDefaultPrinterW(name, &size));
    EXPECT_EQ(DeviceOf(pd_.hDevNames), std::u16string(name));
    // Blocks given with it are a caller's mistake.
    EXPECT_FALSE(PrintDlgW(&pd_));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(PDERR_RETDEFFAILURE));
}

TEST_F(PrintDialogTest, CancellingChangesNothing)
{
    pd_ = Record(PD_RETURNDC);
    QvAnswerDialog(QV_DIALOG_PRINT);
    QvAnswerSetText(edt3, u"7");
    QvAnswerCancel();
    EXPECT_FALSE(PrintDlgW(&pd_));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(pd_.hDevMode, nullptr);
    EXPECT_EQ(pd_.hDevNames, nullptr);
    // PD_RETURNDC was asked for, but a cancelled dialog creates no device context.
    EXPECT_EQ(pd_.hDC, nullptr);
    EXPECT_EQ(pd_.nCopies, 1);
}

// ---- page setup -------------------------------------------------------------

class PageSetupTest : public PrintDialogTest {
protected:
    void TearDown() override
    {
        // This record has blocks of its own besides those of pd_. The base version runs last,
        // since it also ends the dialog checks.
        if (psd_.hDevMode) GlobalFree(psd_.hDevMode);
        if (psd_.hDevNames) GlobalFree(psd_.hDevNames);
        PrintDialogTest::TearDown();
    }
    PAGESETUPDLGW psd_{};
};

TEST_F(PageSetupTest, MarginsPaperAndOrientationComeBackInTheRecordsUnits)
{
    psd_.lStructSize = sizeof psd_;
    psd_.Flags = PSD_MARGINS | PSD_MINMARGINS | PSD_INHUNDREDTHSOFMILLIMETERS;
    // The order is left, top, right, bottom, in hundredths of a millimetre: 2000 is shown as 20
    // and the bottom 2500 as 25.
    psd_.rtMargin = RECT{2000, 2000, 1500, 2500};
    psd_.rtMinMargin = RECT{500, 500, 500, 500};
    static std::u16string shown;
    QvAnswerDialog(QV_DIALOG_PAGE_SETUP);
    QvAnswerCall([](HWND d, void*) { shown = ControlText(d, edt4) + u"," + ControlText(d, edt7); }, nullptr);
    QvAnswerSetText(edt4, u"12.5");
    QvAnswerSetText(edt6, u"2"); // below the least margin the caller allows
    QvAnswerChooseItem(cmb2, 1); // Letter
    QvAnswerPress(rad2);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(PageSetupDlgW(&psd_));
    EXPECT_EQ(shown, u"20,25");
    EXPECT_EQ(psd_.rtMargin.left, 1250);
    EXPECT_EQ(psd_.rtMargin.top, 2000);
    // The typed 2 mm are 200 units, below the least margin of 500, so the margin is raised to 500.
    EXPECT_EQ(psd_.rtMargin.right, 500);
    EXPECT_EQ(psd_.rtMargin.bottom, 2500);
    // Letter is 215.9 by 279.4 mm; turned for landscape.
    EXPECT_EQ(psd_.ptPaperSize.x, 27940);
    EXPECT_EQ(psd_.ptPaperSize.y, 21590);
    const DEVMODEW dm = DevModeOf(psd_.hDevMode);
    EXPECT_EQ(dm.dmPaperSize, DMPAPER_LETTER);
    EXPECT_EQ(dm.dmOrientation, DMORIENT_LANDSCAPE);
}

TEST_F(PageSetupTest, InchesAreShownAndAnsweredInThousandthsAndCancelChangesNothing)
{
    psd_.lStructSize = sizeof psd_;
    psd_.Flags = PSD_MARGINS | PSD_INTHOUSANDTHSOFINCHES;
    psd_.rtMargin = RECT{750, 1000, 750, 1000};
    static std::u16string shown;
    QvAnswerDialog(QV_DIALOG_PAGE_SETUP);
    QvAnswerCall([](HWND d, void*) { shown = ControlText(d, edt4); }, nullptr);
    QvAnswerChooseItem(cmb2, 0); // A4
    QvAnswerSetText(edt5, u"0.5");
    QvAnswerPress(IDOK);
    ASSERT_TRUE(PageSetupDlgW(&psd_));
    // The unit flag works in both directions: 750 thousandths are shown as 0.75, and the typed 0.5
    // comes back as 500.
    EXPECT_EQ(shown, u"0.75");
    EXPECT_EQ(psd_.rtMargin.top, 500);
    // A4, 210 by 297 mm, in thousandths of an inch.
    EXPECT_EQ(psd_.ptPaperSize.x, 8268);
    EXPECT_EQ(psd_.ptPaperSize.y, 11693);
    // The copy includes the handles, so the comparison after the cancel also proves that the
    // memory blocks were kept.
    const PAGESETUPDLGW before = psd_;
    QvAnswerDialog(QV_DIALOG_PAGE_SETUP);
    QvAnswerSetText(edt4, u"3");
    QvAnswerCancel();
    EXPECT_FALSE(PageSetupDlgW(&psd_));
    EXPECT_EQ(std::memcmp(&before, &psd_, sizeof psd_), 0);
}

} // namespace
