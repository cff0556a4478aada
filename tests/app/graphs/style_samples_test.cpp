// The item painters of the formatting dialogs' sample lists, drawn into a
// bitmap as the combo boxes would ask for them: what each state of an item
// looks like, the insets by control, and one picture of every colour,
// pattern, line style, line end and marker, held against a reference
// reviewed by eye.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "app/graphs/colour_schemes.h"
#include "app/graphs/style_samples.h"
#include "common/english_bundle.h"
#include "common/test_folder.h"
#include "lang/graphs_ids.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/gdi_files.h"
#include "platform/gdiplus.h"
#include "platform/user.h"
#include "tests/common/memory_bitmap.h"

namespace {

// Calls the sample painters with hand-made owner-draw requests and inspects the pixels they leave
// on a 500 x 500 canvas. Item builds a request for a control id, and Combo creates or finds the
// matching combo box under a hidden parent window, so the painters can look it up. The small tests
// count or locate single colours in one item. The last test paints the full range of samples into
// a grid and compares it pixel by pixel with a stored image, or writes that image when asked to.
constexpr int kWidth = 500;
constexpr int kHeight = 500;
// Neither white nor black, so that painted whites and blacks can be told from pixels nobody
// touched.
constexpr COLORREF kCanvas = RGB(240, 240, 240);
constexpr int kItemWidth = 90;
constexpr int kItemHeight = 16;

// Widens character by character, which suits paths in plain ASCII.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class StyleSamples : public testing::Test {
protected:
    // GDI+, the strings and the shared library come first, as the painters draw on them; TearDown
    // releases things in roughly the reverse order.
    void SetUp() override
    {
        Gdiplus::GdiplusStartupInput input;
        GdiplusStartup(&token_, &input, nullptr);
        english_ = qvtest::LoadEnglishBundle();
        SetUiStringLibrarySource(&english_);
        const std::string shared = std::string(QV_BIN_DIR) + "/qvshared64.dll";
        savedShared_ = SharedResourceLibrary;
        SharedResourceLibrary = LoadLibraryW(Wide(shared).c_str());
        ASSERT_NE(SharedResourceLibrary, nullptr);
        // Puts the formatting defaults back before scheme 1 is read, so that table_ does not
        // depend on what an earlier test changed.
        ResetGraphFormattingDefaults();
        GetGraphColorScheme(1, table_);
        parent_ = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
        canvas_.emplace(kWidth, kHeight);
        // Both handles are borrowed from the canvas, which must outlive their use; neither is
        // released separately.
        dc_ = canvas_->dc;
        bitmap_ = canvas_->bitmap;
        Clear();
    }
    void TearDown() override
    {
        canvas_.reset();
        // Destroys the combo boxes as well, since they are children of this window.
        DestroyWindow(parent_);
        FreeLibrary(SharedResourceLibrary);
        SharedResourceLibrary = savedShared_;
        SetUiStringLibrarySource(nullptr);
        FreeLibrary(english_);
        GdiplusShutdown(token_);
    }
    void Clear() { canvas_->Fill(kCanvas); }
    // A combo box of the id, so that the painters find its control and its
    // size as in a dialog.
    HWND Combo(int32_t id)
    {
        // A second request for an id returns the box already made, so there is one control per id
        // however many items are drawn.
        HWND combo = GetDlgItem(parent_, id);
        if (combo) return combo;
        return CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, 0, 0, kItemWidth,
                               kItemHeight + 4, parent_, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr,
                               nullptr);
    }
    DRAWITEMSTRUCT Item(int32_t id, int32_t index, int x, int y, UINT state = 0, int width = kItemWidth)
    {
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_COMBOBOX;
        item.CtlID = static_cast<UINT>(id);
        // An index of -1 becomes 0xFFFFFFFF, the item number Windows sends for a combo box with no
        // item to draw.
        item.itemID = static_cast<UINT>(index);
        item.itemAction = ODA_DRAWENTIRE;
        item.itemState = state;
        item.hwndItem = Combo(id);
        item.hDC = dc_;
        item.rcItem = RECT{x, y, x + width, y + kItemHeight};
        return item;
    }
    COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }
    // Counts exact matches; the right and bottom edges are left out, as usual for a RECT.
    int CountOf(const RECT& r, COLORREF c) const
    {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (At(x, y) == c) ++n;
        return n;
    }
    bool Untouched() const { return CountOf(RECT{0, 0, kWidth, kHeight}, kCanvas) == kWidth * kHeight; }
    // The leftmost column in the row with a pixel of the colour.
    int FirstOf(int y, COLORREF c) const
    {
        // Returns -1 when the row has no such pixel, so callers check for that before taking
        // differences.
        for (int x = 0; x < kWidth; ++x)
            if (At(x, y) == c) return x;
        return -1;
    }

    uint8_t table_[kElementStyleTableSize]{};
    HWND parent_ = nullptr;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    std::optional<qvtest::MemoryBitmap> canvas_;
    HMODULE english_ = nullptr;
    HMODULE savedShared_ = nullptr;
    ULONG_PTR token_ = 0;
};

TEST_F(StyleSamples, TheEmptyComboBoxsItemDrawsNothingInAnyPainter)
{
    // An item in the list, a selected one with the focus, and a selected one in the selection
    // field. The canvas is not cleared in between, so the single check at the end covers all
    // fifteen calls.
    for (UINT state : {0u, UINT(ODS_SELECTED | ODS_FOCUS), UINT(ODS_COMBOBOXEDIT | ODS_SELECTED)}) {
        DrawSampleFocusFrame(Item(kLineStyleCombo, -1, 4, 4, state));
        DrawColourSampleItem(parent_, Item(7608, -1, 4, 4, state), true, IDS_COLOUR_NONE);
        DrawPatternSampleItem(parent_, Item(kFillPatternCombo, -1, 4, 4, state), table_, -1, 3);
        DrawLineSampleItem(parent_, Item(kLineStyleCombo, -1, 4, 4, state), table_, 0, 1, 1, 3);
        DrawMarkerSampleItem(parent_, Item(kMarkerSymbolCombo, -1, 4, 4, state), table_, -1, 2, 3);
    }
    EXPECT_TRUE(Untouched());
}

TEST_F(StyleSamples, ADisabledColourIsAPlainFaceBoxAndTheNoneItemIsWhiteWithItsWord)
{
    DrawColourSampleItem(parent_, Item(7608, 5, 10, 10, ODS_DISABLED), false, -1);
    // Inside its dotted outline.
    const RECT box{12, 12, 10 + kItemWidth - 2, 10 + kItemHeight - 2};
    // The box is 86 x 12 pixels, and all 1032 of them must have the face colour; the next check
    // makes sure that colour 5 does not show through.
    EXPECT_EQ(CountOf(box, GetSysColor(COLOR_3DFACE)), (box.right - box.left) * (box.bottom - box.top));
    EXPECT_EQ(CountOf(box, GetPaletteColour(5)), 0);

    DrawColourSampleItem(parent_, Item(7608, 0, 10, 40), true, IDS_COLOUR_NONE);
    const RECT none{12, 42, 10 + kItemWidth - 2, 40 + kItemHeight - 2};
    EXPECT_GT(CountOf(none, RGB(255, 255, 255)), 0);
    EXPECT_GT(CountOf(none, RGB(0, 0, 0)), 0) << "the word is written in black";
    // With the none item first, item n is colour n - 1.
    DrawColourSampleItem(parent_, Item(7608, 4, 10, 70), true, IDS_COLOUR_NONE);
    EXPECT_EQ(At(10 + kItemWidth / 2, 70 + kItemHeight / 2), GetPaletteColour(3));
    EXPECT_EQ(At(11, 70 + kItemHeight / 2), RGB(0, 0, 0)) << "a black outline, 1 in from the list item";
}

TEST_F(StyleSamples, ASelectedItemShowsItsFocusFrameDottedAndInTheFieldAWhiteOneInside)
{
    DrawSampleFocusFrame(Item(kLineStyleCombo, 1, 10, 10, ODS_SELECTED));
    int black = 0;
    // Row 11 is the top of the frame once it has shrunk by one. The loop covers 88 pixels, and a
    // dotted line blackens some but not all of them.
    for (int x = 11; x < 10 + kItemWidth - 1; ++x) black += At(x, 11) == RGB(0, 0, 0);
    EXPECT_GT(black, 0);
    EXPECT_LT(black, kItemWidth - 2) << "dotted, not solid";
    EXPECT_EQ(At(10, 10), kCanvas) << "shrunk by one in the list";
    DrawSampleFocusFrame(Item(kLineStyleCombo, 1, 10, 40, ODS_SELECTED | ODS_COMBOBOXEDIT));
    // In the selection field the item starts at row 40 and the white frame lies one pixel inside
    // it, on row 41.
    EXPECT_EQ(At(11 + kItemWidth / 2, 41), RGB(255, 255, 255)) << "the inner frame";
    DrawSampleFocusFrame(Item(kLineStyleCombo, 1, 10, 70, 0));
    // Without the selected state nothing is drawn: all 90 x 16 pixels keep the canvas colour.
    EXPECT_EQ(CountOf(RECT{10, 70, 10 + kItemWidth, 70 + kItemHeight}, kCanvas), kItemWidth * kItemHeight);
}

TEST_F(StyleSamples, AHatchInTheBackgroundsColourKeepsTheTextColourOfTheDeviceContext)
{
    // Entry 21 holds the background's colour number. A hatch in that same colour could not be
    // seen, so the painter uses the DC's text colour, made red here to be recognised.
    const int32_t background = table_[21];
    SetTextColor(dc_, RGB(200, 0, 0));
    DrawPatternSampleItem(parent_, Item(kFillPatternCombo, 3, 10, 10), table_, 3, background);
    const RECT inside{12, 12, 10 + kItemWidth - 2, 10 + kItemHeight - 2};
    EXPECT_GT(CountOf(inside, RGB(200, 0, 0)), 0);
    EXPECT_GT(CountOf(inside, GetPaletteColour(background)), 0);
    EXPECT_EQ(GetTextColor(dc_), RGB(200, 0, 0)) << "put back";
    // Another colour is the hatch's own.
    DrawPatternSampleItem(parent_, Item(kFillPatternCombo, 3, 10, 40), table_, 3, 3);
    // With colour 3 the red must not appear, although it is still the DC's text colour.
    EXPECT_EQ(CountOf(RECT{12, 42, 10 + kItemWidth - 2, 40 + kItemHeight - 2}, RGB(200, 0, 0)), 0);
    EXPECT_GT(CountOf(RECT{12, 42, 10 + kItemWidth - 2, 40 + kItemHeight - 2}, GetPaletteColour(3)), 0);
}

TEST_F(StyleSamples, TheLineEndListsDrawTheirLineThreePixelsShorterAtEachEnd)
{
    const COLORREF ink = GetPaletteColour(13);
    // The middle rows of the three items, 18, 48 and 78, where their lines run.
    const int y1 = 10 + kItemHeight / 2, y2 = 40 + kItemHeight / 2, y3 = 70 + kItemHeight / 2;
    DrawLineSampleItem(parent_, Item(kLineStyleCombo, 0, 10, 10), table_, 0, 0, 0, 13);
    DrawLineSampleItem(parent_, Item(kLineStartCombo, 0, 10, 40), table_, 0, 0, 0, 13);
    DrawLineSampleItem(parent_, Item(7608, 0, 10, 70), table_, 0, 0, 0, 13);
    // Guards the differences below: a missing line would give -1 and make them meaningless.
    ASSERT_GE(FirstOf(y1, ink), 0);
    EXPECT_EQ(FirstOf(y2, ink) - FirstOf(y1, ink), 3);
    EXPECT_EQ(FirstOf(y3, ink) - FirstOf(y1, ink), 4) << "other lists sit 4 pixels in";
}

// Every choice of every list, in the order of the lists: 43 colours, a
// none item and its colours, 36 patterns, 5 line styles, 8 line starts and
// 8 line ends, 25 markers; a selected item of each kind, in the list and
// in the selection field, and a disabled colour.
TEST_F(StyleSamples, EverySampleLooksAsReviewed)
{
    const int columns = 5;
    int slot = 0;
    // Hands out grid cells from left to right, 98 pixels apart across and 18 down. Slot 7 is
    // column 2 of row 1, so x = 4 + 2 * 98 = 200 and y = 4 + 18 = 22.
    const auto next = [&](int& x, int& y) {
        x = 4 + (slot % columns) * (kItemWidth + 8);
        y = 4 + (slot / columns) * (kItemHeight + 2);
        ++slot;
    };
    // By the counts above there are 135 samples in 27 rows, the last ending at 4 + 26 * 18 + 16 =
    // 488. A 28th row would end at 506, below the canvas, so more than 135 samples need a larger
    // canvas and a new reference.
    int x = 0, y = 0;
    for (int32_t i = 0; i < kSampleColours; ++i) {
        next(x, y);
        DrawColourSampleItem(parent_, Item(7608, i, x, y), false, -1);
    }
    next(x, y);
    DrawColourSampleItem(parent_, Item(7610, 0, x, y), true, IDS_COLOUR_NONE);
    for (int32_t i = 0; i < kSamplePatterns; ++i) {
        next(x, y);
        DrawPatternSampleItem(parent_, Item(kFillPatternCombo, i, x, y), table_, i, 3);
    }
    for (int32_t i = 0; i < kSampleLineStyles; ++i) {
        next(x, y);
        DrawLineSampleItem(parent_, Item(kLineStyleCombo, i, x, y), table_, i, 0, 0, 13);
    }
    for (int32_t i = 0; i < kSampleLineEnds; ++i) {
        next(x, y);
        // Only the start index varies here and only the end index in the next loop, with line
        // style 0 throughout, so a mix-up of the two ends shows in the picture.
        DrawLineSampleItem(parent_, Item(kLineStartCombo, i, x, y), table_, 0, i, 0, 3);
    }
    for (int32_t i = 0; i < kSampleLineEnds; ++i) {
        next(x, y);
        DrawLineSampleItem(parent_, Item(kLineEndCombo, i, x, y), table_, 0, 0, i, 3);
    }
    // Entries 2 and 3, whose numbers go to the marker painter, get two different values. They are
    // set only now, after the patterns and lines were drawn with the scheme's own table.
    table_[2] = 13;
    table_[3] = 17;
    for (int32_t i = 0; i < kSampleMarkers; ++i) {
        next(x, y);
        // Item i is passed as -(i + 1): the first is -1 and the last of 25 is -25, so none is
        // passed as 0.
        DrawMarkerSampleItem(parent_, Item(kMarkerSymbolCombo, i, x, y), table_, -(i + 1), 2, 3);
    }
    const UINT states[] = {ODS_SELECTED | ODS_FOCUS, ODS_SELECTED | ODS_COMBOBOXEDIT};
    // Draws one colour, pattern, line and marker for each state, first as seen in the open list,
    // then as in the selection field.
    for (UINT state : states) {
        next(x, y);
        DrawColourSampleItem(parent_, Item(7608, 6, x, y, state), false, -1);
        next(x, y);
        DrawPatternSampleItem(parent_, Item(kFillPatternCombo, 7, x, y, state), table_, 7, 6);
        next(x, y);
        DrawLineSampleItem(parent_, Item(kLineStyleCombo, 2, x, y, state), table_, 2, 0, 0, 6);
        next(x, y);
        DrawMarkerSampleItem(parent_, Item(kMarkerSymbolCombo, 6, x, y, state), table_, -7, 2, 3);
    }
    next(x, y);
    DrawColourSampleItem(parent_, Item(7608, 6, x, y, ODS_DISABLED), false, -1);

    const std::string reference = std::string(QV_TEST_DATA_DIR) + "/style_samples.png";
    // With the variable set to anything but an empty text, the picture becomes the new reference.
    // The test then counts as skipped and not as passed, since nothing was compared.
    if (const char* write = std::getenv("QV_WRITE_REFERENCE"); write && *write) {
        ASSERT_TRUE(QvSaveBitmapFile(bitmap_, Wide(reference).c_str(), QV_IMAGE_PNG));
        GTEST_SKIP() << "reference written: review it before committing";
    }
    HBITMAP expected = QvLoadBitmapFile(Wide(reference).c_str());
    ASSERT_NE(expected, nullptr) << reference;
    HDC other = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(other, expected);
    int different = 0;
    // The comparison is exact, with no tolerance. GetPixel gives CLR_INVALID outside a bitmap, so
    // a reference smaller than the canvas also counts as different.
    for (int py = 0; py < kHeight; ++py)
        for (int px = 0; px < kWidth; ++px)
            if (GetPixel(other, px, py) != At(px, py)) ++different;
    // The loaded bitmap has to leave the DC before it can be deleted.
    SelectObject(other, previous);
    DeleteDC(other);
    DeleteObject(expected);
    // On a mismatch the actual picture is kept in the test's configuration folder, to be laid
    // beside the reference.
    if (different) QvSaveBitmapFile(bitmap_, Wide(qvtest::ConfigFolder() + "/style-samples-actual.png").c_str(), QV_IMAGE_PNG);
    EXPECT_EQ(different, 0);
}

} // namespace
