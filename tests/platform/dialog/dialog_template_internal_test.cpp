/*
 * Checks the parser that turns the bytes of a dialog template into a DialogTemplate, without
 * opening a window. Extended templates come from TemplateWriter, while the plain form is spelled
 * out word by word, so its layout does not depend on the writer. The last test feeds the parser
 * the prefixes of one valid template to see that it respects the byte count.
 */
#include <vector>

#include <gtest/gtest.h>

#include "dialog_fixture.h"
#include "platform/user/dialog_template.h"

namespace {

using qvplatform::DialogTemplate;
using qvplatform::ParseDialogTemplate;

TEST(DialogTemplates, AnExtendedTemplateIsReadFieldByField)
{
    qvtest::TemplateWriter t(WS_POPUP | WS_CAPTION, 1, 2, 300, 200, u"Caption", 9, u"Tahoma",
                             WS_EX_CONTEXTHELP);
    t.Item(u"QvTestEdit", u"text", 70000, WS_TABSTOP, 5, 6, 7, 8, WS_EX_CLIENTEDGE, {1, 2, 3})
        .Item(u"QvTestButton", u"OK", IDOK, 0, 0, 0, 40, 14);
    DialogTemplate d;
    ASSERT_TRUE(ParseDialogTemplate(t.Bytes().data(), t.Bytes().size(), d));
    EXPECT_TRUE(d.extended);
    // DS_SETFONT was not among the styles passed in; it is expected because the template carries a
    // font.
    EXPECT_EQ(d.style, static_cast<DWORD>(WS_POPUP | WS_CAPTION | DS_SETFONT));
    EXPECT_EQ(d.exStyle, static_cast<DWORD>(WS_EX_CONTEXTHELP));
    EXPECT_EQ(d.cx, 300);
    EXPECT_EQ(d.caption, u"Caption");
    EXPECT_EQ(d.pointSize, 9);
    EXPECT_EQ(d.typeface, u"Tahoma");
    ASSERT_EQ(d.items.size(), 2u);
    EXPECT_EQ(d.items[0].id, 70000u) << "extended ids are 32 bits";
    EXPECT_EQ(d.items[0].className.name, u"QvTestEdit");
    EXPECT_EQ(d.items[0].text.name, u"text");
    EXPECT_EQ(d.items[0].exStyle, static_cast<DWORD>(WS_EX_CLIENTEDGE));
    // Three bytes end off a DWORD boundary, so the checks on items[1] hold only if the padding
    // before the next item is skipped.
    EXPECT_EQ(d.items[0].creationData, (std::vector<BYTE>{1, 2, 3}));
    EXPECT_EQ(d.items[1].y, 0);
    EXPECT_EQ(d.items[1].cx, 40);
}

TEST(DialogTemplates, APlainTemplateWithOrdinalClasses)
{
    // DLGTEMPLATE, no font, one item of class 0x0080 with an ordinal text.
    std::vector<WORD> w = {
        0x0000, 0x80C0, // style WS_POPUP | WS_CAPTION (0x80C00000)
        0, 0,           // extended style
        1,              // one item
        0, 0, 100, 50,  // x y cx cy
        0, 0, 0,        // menu, class, caption (24 bytes: the item is aligned)
        0x0001, 0x5001, // item style 0x50010001
        0, 0,           // extended style
        4, 5, 40, 14,   // x y cx cy
        IDOK,           // id
        0xFFFF, 0x0080, // class: button
        0xFFFF, 0x0007, // text: ordinal 7
        0,              // no creation data
    };
    DialogTemplate d;
    // The parser takes bytes, the vector counts 16-bit words. The 32-bit fields are stored low
    // word first, so 0x0000, 0x80C0 reads as 0x80C00000.
    ASSERT_TRUE(ParseDialogTemplate(w.data(), w.size() * 2, d));
    EXPECT_FALSE(d.extended);
    EXPECT_EQ(d.style, 0x80C00000u);
    EXPECT_FALSE(d.hasFont);
    ASSERT_EQ(d.items.size(), 1u);
    EXPECT_EQ(d.items[0].style, 0x50010001u);
    EXPECT_EQ(d.items[0].id, static_cast<DWORD>(IDOK));
    EXPECT_EQ(d.items[0].className.ordinal, 0x0080);
    EXPECT_EQ(std::u16string(qvplatform::ClassNameOfOrdinal(d.items[0].className.ordinal)), u"Button");
    EXPECT_EQ(d.items[0].text.ordinal, 7);
}

TEST(DialogTemplates, ATemplateCutShortAnywhereIsRejected)
{
    qvtest::TemplateWriter t(WS_POPUP, 0, 0, 10, 10, u"C");
    t.Item(u"QvTestEdit", u"x", 1, 0, 0, 0, 1, 1, 0, {9, 9}).Item(u"QvTestButton", u"", 2, 0, 0, 0, 1, 1);
    const std::vector<BYTE>& bytes = t.Bytes();
    DialogTemplate d;
    ASSERT_TRUE(ParseDialogTemplate(bytes.data(), bytes.size(), d));
    // Starts with the empty input. The cut one byte short must fail too, so the template may not
    // end in padding that the parser can do without.
    for (size_t n = 0; n < bytes.size(); ++n) {
        EXPECT_FALSE(ParseDialogTemplate(bytes.data(), n, d)) << "cut at " << n;
    }
    // A null pointer is refused whatever length comes with it.
    EXPECT_FALSE(ParseDialogTemplate(nullptr, 100, d));
}

} // namespace
