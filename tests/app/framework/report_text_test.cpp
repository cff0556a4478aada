// The report text writers as a page receives them: escaping and class
// spans, the tooltips of statistical terms in one and in two languages, the
// labels' dash and colons, numbers in significant digits, the value,
// interval, cell and row writers, and pages written from hostile names,
// every code unit and non-finite numbers, read back by xmllint and by the
// platform's headless browser.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/number_format.h"
#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/formula/formula_evaluation.h"
#include "app/framework/page_files.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "common/command_output.h"
#include "common/english_bundle.h"
#include "common/test_folder.h"
#include "common/utf8.h"
#include "lang/worksheet_ids.h"
#include "lang/framework_ids.h"
#include "lang/descriptive_ids.h"
#include "platform/browser_testing.h"
#include "platform/core.h"
#include "platform/user.h"
#include "support/web_host.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The services installed by SetUp read these four globals at the moment of each call, so a test
// changes the language simply by assigning to them; the services need not be installed again. The
// value 9 stands for an English system and 7 for a German one.
uint8_t g_systemLanguage = 9;
bool g_cjk = false;
// While both handles are equal the report counts as being in one language. A tooltip gains a
// second text only when they differ.
HMODULE g_reportLibrary = nullptr;
HMODULE g_interfaceLibrary = nullptr;

std::string Narrow(const std::u16string& text) { return qvtest::Utf8(text); }

// The page file's path, as the program writes it, on this system.
std::string PagePathOnDisk(const WCHAR* path)
{
    std::string out = Narrow(std::u16string(path));
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

// Gives each test the English strings, fixed number settings and empty variable and filter lists,
// so that expected pages can be compared byte for byte. Tests pass a lambda of writer calls to
// Written, which opens a page, runs the lambda and cuts its bytes out of the finished file.
class ReportText : public ::testing::Test {
protected:
    void SetUp() override
    {
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        // The source is the address of the handle, not the handle itself, so it must be withdrawn
        // before this fixture object goes away.
        SetUiStringLibrarySource(&english_);
        g_systemLanguage = 9;
        g_cjk = false;
        g_reportLibrary = english_;
        g_interfaceLibrary = english_;
        ReportTextServices services{};
        // The service asks the opposite question to the flag: it answers true while g_cjk is
        // false.
        services.IsNonCjkReportLanguage = [] { return !g_cjk; };
        services.ReportLanguageLibrary = [] { return g_reportLibrary; };
        services.InterfaceLanguageLibrary = [] { return g_interfaceLibrary; };
        services.SystemUiLanguage = [] { return g_systemLanguage; };
        services.ValueForReportLanguage = [](int32_t value, WideView) { return value; };
        SetReportTextServices(services);
        // NumberFormat is a global shared with the formatter. Setting it here keeps expected
        // strings such as "0.0123" independent of what an earlier test left behind.
        NumberFormat = NumberFormatSettings{u'.', 0, u','};
        InitPageFiles();
        InitReportWriter();
        // The lists outlive a single test. A label left over for "Weight" would add a second line
        // to the rows that a later test compares whole.
        ClearVariablesOrFilters(kVariablesList);
        ClearVariablesOrFilters(kFiltersList);
    }
    void TearDown() override
    {
        // Written and WrittenPageFile finish their own pages, so this catches only a page that a
        // test left open, for instance after an early exit.
        if (CurrentReportState()) Finish();
        FinishResultsModule();
        ClearVariablesOrFilters(kVariablesList);
        ClearVariablesOrFilters(kFiltersList);
        SetReportTextServices(ReportTextServices{});
        if (other_) FreeLibrary(other_);
        // The source may still hold the address of a member of this fixture, so it is cleared
        // before the English library is freed and the object is destroyed.
        SetUiStringLibrarySource(nullptr);
        FreeLibrary(english_);
    }

    // The bytes the writers put into a page of their own, without its head
    // and tail.
    std::string Written(const std::function<void()>& write)
    {
        EXPECT_TRUE(BeginDialogReport());
        // The head is already in the file at this point, so the position marks the first byte that
        // the lambda will write. The same reading after the lambda marks where the tail will
        // begin.
        const uint32_t start = PageFilePosition();
        write();
        const uint32_t end = PageFilePosition();
        const std::string page = Finish();
        // Both positions are byte offsets into the file that was read back. If they do not fit the
        // page, the answer is an empty string, because substr would throw for a start beyond the
        // end.
        return start <= end && end <= page.size() ? page.substr(start, end - start) : std::string();
    }
    // Ends the page being written and answers the whole of it.
    std::string Finish()
    {
        WCHAR path[kPathCapacity + 1] = {};
        // The path is copied while the page is still the current one, since the calls below end
        // the page and discard it.
        CopyString(WideSpan(path), WideView(CurrentPageFiles().PagePath));
        EXPECT_TRUE(WritePageTail());
        // The read has to stand between the tail and ShowDialogReport: earlier the page would lack
        // its end, later its file would be gone.
        const std::string page = qvtest::ReadFile(PagePathOnDisk(path));
        // No view takes the page: the writer discards it with its files.
        ShowDialogReport(nullptr, 0);
        return page;
    }
    // The page written whole, kept on disk for the readers that take a file.
    std::string WrittenPageFile(const std::function<void()>& write)
    {
        EXPECT_TRUE(BeginDialogReport());
        write();
        const std::string page = Finish();
        // Finish has already let the writer discard its own file, so the text is written out again
        // under a name of the test's own. The name is fixed, so a second page written to the same
        // folder replaces the first.
        return qvtest::WriteFile(qvtest::ConfigFolder() + "/report_text/page.html", page);
    }
    // Afterwards labels and report tooltips come from the second library, while the interface
    // library stays English; a test that wants both the same must also set g_interfaceLibrary. The
    // ASSERT inside leaves only this helper, not the test that called it.
    void UseSecondReportLanguage()
    {
        other_ = LoadLibraryW(qvtest::Wide(QV_REPORT_TEXT_STRINGS).c_str());
        ASSERT_NE(other_, nullptr);
        g_reportLibrary = other_;
        SetUiStringLibrarySource(&other_);
    }

    HMODULE english_ = nullptr;
    // Stays null unless UseSecondReportLanguage ran, which is why TearDown checks it before
    // freeing.
    HMODULE other_ = nullptr;
};

// Everything xmllint has to say about the page, and its exit status: only
// "status 0" for a well-formed page. The status shows that it ran at all.
std::string XmllintMessages(const std::string& file)
{
    // Quotes the path for the shell. Nothing is special inside single quotes except the quote
    // itself, so each one closes the string, adds an escaped quote and opens it again: it's
    // becomes 'it'\''s'.
    std::string quoted;
    for (char c : file) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    // xmllint reports on standard error, so that stream is merged into the output; otherwise its
    // complaints would be missing from the captured text.
    return qvtest::CommandOutput("xmllint --html --noout '" + quoted + "' 2>&1; echo status $?");
}
// Tests compare the whole output with this string, so a single warning fails them even when the
// exit status is 0.
constexpr const char* kLintClean = "status 0\n";

// --- Text ----------------------------------------------------------------------

struct TextCase {
    // One call of WriteReportText: the class, the text handed over and the exact bytes expected in
    // the page.
    int32_t textClass;
    std::u16string text;
    std::string page;
};

TEST_F(ReportText, TextIsEscapedInItsClassSpanAndOnlyAWholeReferencePassesAsItIs)
{
    // Blanks become &nbsp; in the normal class but stay blanks in the result and warning classes.
    // Raw text gets neither a span nor escaping. For a reference to pass unchanged it must be the
    // whole text and name a permitted character; otherwise its "&" is escaped like any other, so
    // "&#0;" is written as "&amp;#0;".
    const TextCase cases[] = {
        {kNormalText, u"a < b", "<span class='normal'>a&nbsp;&lt;&nbsp;b</span>"},
        {kResultText, u"a < b", "<span class='result'>a &lt; b</span>"},
        {kWarningText, u"x > y", "<span class='warning'>x &gt; y</span>"},
        {kResultText, u"&nbsp;", "<span class='result'>&nbsp;</span>"},
        {kResultText, u"&#177;", "<span class='result'>&#177;</span>"},
        {kResultText, u"&#xB1;", "<span class='result'>&#xB1;</span>"},
        {kResultText, u"\u00B15 & \"q\" 'r'", "<span class='result'>&plusmn;5 &amp; \"q\" 'r'</span>"},
        // Begins with "&" and ends with ";", but is markup.
        {kResultText, u"&<a href='cmd:PRINT'>x</a>;",
         "<span class='result'>&amp;&lt;a href='cmd:PRINT'&gt;x&lt;/a&gt;;</span>"},
        {kResultText, u"&a b;", "<span class='result'>&amp;a b;</span>"},
        // References to what no page may hold are text.
        {kResultText, u"&#0;", "<span class='result'>&amp;#0;</span>"},
        {kResultText, u"&#xFFFF;", "<span class='result'>&amp;#xFFFF;</span>"},
        {kResultText, u"&;", "<span class='result'>&amp;;</span>"},
        // Controls no parser takes become the replacement mark; tab stays.
        {kResultText, std::u16string(u"a\u0001b\tc\uFFFF"),
         "<span class='result'>a&#65533;b\tc&#65533;</span>"},
        {kResultText, u"\u00E9", "<span class='result'>&#233;</span>"},
        {kRawText, u"<b>x</b>", "<b>x</b>"},
    };
    for (const TextCase& c : cases) {
        // Every case gets a page of its own, so nothing that one text leaves in the writer's line
        // can colour the next comparison.
        EXPECT_EQ(Written([&] { WriteReportText(c.textClass, WideView(std::u16string_view(c.text))); }),
                  c.page)
            << Narrow(c.text);
    }
}

TEST_F(ReportText, WithoutSpansTheTextStandsAloneAndEmphasisSuitsTheScript)
{
    // Switching the spans off drops only the wrapper: "<" is still escaped. The second text shows
    // that the span returns within the same page once spans are enabled again.
    EXPECT_EQ(Written([] {
                  DisableReportSpans();
                  WriteReportText(kResultText, u"a<b");
                  EnableReportSpans();
                  WriteReportText(kResultText, u"c");
              }),
              "a&lt;b<span class='result'>c</span>");
    EXPECT_EQ(Written([] {
                  BeginEmphasis();
                  EndEmphasis();
              }),
              "<b></b>");
    // The language service now answers that the report is in a CJK language, and emphasis changes
    // from a bold element to a plain span. The opening and closing calls must agree on the
    // element, so the language must not change between them.
    g_cjk = true;
    EXPECT_EQ(Written([] {
                  BeginEmphasis();
                  EndEmphasis();
              }),
              "<span></span>");
}

TEST_F(ReportText, ASingleReferenceCountsAsOneCharacterOfTheLine)
{
    // The width estimate grows by the text's length, by one for a
    // reference: "&nbsp;" is as wide as "x" and two narrower than "xyz".
    auto widthOf = [this](const char16_t* text) {
        EXPECT_TRUE(BeginDialogReport());
        WriteHtml(u"<tr><td>");
        WriteReportText(kResultText, WideView(std::u16string_view(text)));
        WriteHtml(u"</td></tr>");
        // The width belongs to the state of the open page, so it is read before Finish ends that
        // page.
        const int32_t width = CurrentReportState()->Width;
        Finish();
        return width;
    };
    // Only differences are compared, since the cell around the text may add a width of its own.
    // With one for the reference, "xyz" comes to 1 + 2. "&nbsp" without its semicolon is no
    // reference and counts its five characters, 1 + 4.
    const int32_t reference = widthOf(u"&nbsp;");
    EXPECT_EQ(reference, widthOf(u"x"));
    EXPECT_EQ(reference + 2, widthOf(u"xyz"));
    EXPECT_EQ(reference + 4, widthOf(u"&nbsp"));
}

TEST_F(ReportText, ATermsLabelCarriesItsTooltipOnceAndTheNextLabelNone)
{
    // The wording is read from the library instead of being repeated here, so the test survives a
    // change of text. It must not be empty, or the comparison would be satisfied by an empty
    // title.
    const std::string tooltip = Narrow(qvtest::UiText(IDS_TOOLTIP_STANDARD_DEVIATION));
    ASSERT_FALSE(tooltip.empty());
    // Both labels are written to one page on purpose: a tooltip still pending after the first
    // label would show up as an abbr around the second.
    EXPECT_EQ(Written([] {
                  WriteUiLabel(kResultText, IDS_LABEL_SD);
                  WriteUiLabel(kResultText, IDS_LABEL_VARIABLE);
              }),
              "<span class='result'><span><abbr class=\"underline\" title=\"" + tooltip +
                  "\">SD</abbr></span></span><span class='result'>Variable</span>");
    // Several labels share one tooltip: the interval of the harmonic mean takes the general one
    // for confidence intervals, and the second n takes that of n. An answer of 0 means that the
    // label has none.
    EXPECT_EQ(GetLabelTooltipId(IDS_LABEL_SD), IDS_TOOLTIP_STANDARD_DEVIATION);
    EXPECT_EQ(GetLabelTooltipId(IDS_LABEL_CI_HARMONIC_MEAN), IDS_TOOLTIP_CONFIDENCE_INTERVAL);
    EXPECT_EQ(GetLabelTooltipId(IDS_LABEL_N_SECOND), IDS_TOOLTIP_N);
    EXPECT_EQ(GetLabelTooltipId(IDS_LABEL_VARIABLE), 0u);
}

TEST_F(ReportText, InTwoLanguagesATooltipThatDiffersGainsTheInterfacesText)
{
    UseSecondReportLanguage();
    // Read directly from the English library, because the general string source now points to the
    // second language.
    const std::string english = [&] {
        WCHAR text[kNameCapacity] = {};
        LoadStringFromLibrary(english_, IDS_TOOLTIP_STANDARD_DEVIATION, WideSpan(text));
        return Narrow(text);
    }();
    // The report language comes first and the interface language second, parted by a carriage
    // return. The return is written as &#13; so that it reaches the attribute as a character
    // reference and not as a raw line break.
    EXPECT_EQ(Written([] { WriteUiLabel(kNormalText, IDS_LABEL_SD); }),
              "<span class='normal'><span><abbr class=\"underline\" title=\"Streuung der Werte&#13;" +
                  english + "\">Standardabweichung</abbr></span></span>");
    // The same text in another case is not repeated.
    WCHAR tooltip[kNameCapacity] = {};
    // The second library holds this tooltip in capitals. The comparison with the interface text
    // ignores case, so only the report's own wording is kept.
    LoadTooltipText(IDS_TOOLTIP_N, WideSpan(tooltip));
    EXPECT_EQ(std::u16string(tooltip), u"NUMBER OF CASES");
    // Both texts stay within the bound given.
    WCHAR short_[12] = {};
    // Twelve units hold eleven characters and the terminator. "Streuung der Werte" is therefore
    // cut after "Streuung de", and no room remains for the separator or the English text.
    LoadTooltipText(IDS_TOOLTIP_STANDARD_DEVIATION, WideSpan(short_));
    EXPECT_EQ(std::u16string(short_, 11), u"Streuung de");
}

TEST_F(ReportText, ATooltipsQuotesAndMarkupStayInsideItsAttribute)
{
    UseSecondReportLanguage();
    // With the same library on both sides the two tooltips are equal, so the title holds the text
    // once and the test can look at escaping alone. Quotes, which result text leaves as they are,
    // have to be written as &quot; and &#39; here, because either could end an attribute.
    g_interfaceLibrary = other_;
    EXPECT_EQ(Written([] { WriteUiLabel(kResultText, IDS_LABEL_P); }),
              "<span class='result'><span><abbr class=\"underline\" title=\"P &lt; 0.05 &amp; "
              "&quot;significant&quot; isn&#39;t all\">P</abbr></span></span>");
    // Raw text takes a plain abbreviation.
    EXPECT_EQ(Written([] {
                  // SetNextTooltip applies to the next text written, whichever writer produces it.
                  // For raw text the abbr has no class and no inner span, and the markup inside it
                  // passes through unescaped.
                  SetNextTooltip(IDS_TOOLTIP_P);
                  WriteReportText(kRawText, u"<i>P</i>");
              }),
              "<abbr title=\"P &lt; 0.05 &amp; &quot;significant&quot; isn&#39;t all\"><i>P</i></abbr>");
}

// The system language is part of the case because the dash follows the system, not the language of
// the report.
struct LabelCase {
    uint8_t systemLanguage;
    uint32_t id;
    std::string page;
};

TEST_F(ReportText, LabelsTakeTheSystemsDashAndSomeLoseTheirFinalColon)
{
    UseSecondReportLanguage();
    // The labels that lose their colon form a range of ids. Both ends are tested, and the id just
    // past the end keeps its colon. Only a colon in last place is dropped: the one inside "Rows:
    // 12" stays.
    const LabelCase cases[] = {
        // English system: the em dash, U+2014.
        {9, IDS_LABEL_CI_ROW, "<span class='normal'>Interval&#8212;limits</span>"},
        // German system: a hyphen.
        {7, IDS_LABEL_CI_ROW, "<span class='normal'>Interval-limits</span>"},
        {9, IDS_LABEL_FIRST_WITHOUT_COLON, "<span class='normal'>Cases</span>"},
        {9, IDS_LABEL_LAST_WITHOUT_COLON, "<span class='normal'>Rows:&nbsp;12</span>"},
        {9, IDS_LABEL_LAST_WITHOUT_COLON + 1, "<span class='normal'>Kept:</span>"},
    };
    for (const LabelCase& c : cases) {
        g_systemLanguage = c.systemLanguage;
        EXPECT_EQ(Written([&] { WriteUiLabel(kNormalText, c.id); }), c.page) << c.id;
    }
    // Set again so that the dash asked for below does not depend on which case happens to stand
    // last in the table.
    g_systemLanguage = 9;
    EXPECT_EQ(GetLabelDashChar(), 0x2014);
}

TEST_F(ReportText, ColoursAreWrittenRedGreenBlue)
{
    // The colour is a COLORREF, with red in the lowest byte: 0x0000FF is pure red and becomes
    // #FF0000. The first value reads the same in both directions, so only the second one proves
    // the order.
    EXPECT_EQ(Written([] {
                  WriteHtmlColour(0xCCFFCC);
                  WriteHtmlColour(0x0000FF);
              }),
              "#CCFFCC#FF0000");
}

// --- Numbers -------------------------------------------------------------------

struct NumberCase {
    // The value, the digits asked for and the exact text, trailing blanks included.
    double x;
    int32_t digits;
    std::u16string text;
};

std::u16string Significant(double x, int32_t digits)
{
    // The buffer starts zeroed and is turned into a string up to its first zero, so the result
    // also shows where the formatter ended its text.
    WCHAR text[kNameCapacity] = {};
    FormatSignificant(x, digits, WideSpan(text));
    return text;
}

TEST(FormatSignificant, GivesOneMoreDecimalForEachLeadingZero)
{
    // This suite does not use the fixture, so it has to set the shared number format for itself.
    NumberFormat = NumberFormatSettings{u'.', 0, u','};
    // A missing value gives one blank more than the digits; an infinity or NaN gives "?" and then
    // as many blanks as digits. Otherwise each zero straight after the decimal point adds a
    // decimal: 0.05 with 2 digits has one such zero and is shown with three decimals, 0.050, while
    // 0.000123456 with 3 digits has three and gets six. With -1 digits the value shows just the
    // decimals it needs.
    const NumberCase cases[] = {
        {kMissingReal, 2, u"   "},
        {kMissingReal, 0, u" "},
        {kInfinity, 0, u"?"},
        {-kInfinity, 1, u"? "},
        {kNaN, 3, u"?   "},
        {0.05, 2, u"0.050"},
        {0.0, 2, u"0.00"},
        {0.0123, 3, u"0.0123"},
        {-0.0123, 3, u"-0.0123"},
        {0.000123456, 3, u"0.000123"},
        {12.3456, 3, u"12.346"},
        {0.1, 2, u"0.10"},
        // Below 1E-9 the value keeps the digits asked for.
        {1e-308, 2, u"0.00"},
        {2.5, -1, u"2.5"},
        {100.0, -1, u"100"},
        {0.125, -1, u"0.125"},
    };
    for (const NumberCase& c : cases) EXPECT_EQ(Significant(c.x, c.digits), c.text) << c.x;
    // The largest values take the exponent form.
    EXPECT_NE(Significant(1e308, 2).find(u"E+30"), std::u16string::npos) << Narrow(Significant(1e308, 2));
    // Only the sign is checked, as the case above already covers the exponent form.
    EXPECT_EQ(Significant(-1e308, 2)[0], u'-');
    // The blanks never pass the destination.
    WCHAR small[4] = {u'x', u'x', u'x', u'x'};
    // One hundred digits would call for 101 blanks, but four units hold three and the terminator.
    // The array was filled with x beforehand, so the zero in the last place must come from the
    // formatter.
    FormatSignificant(kMissingReal, 100, WideSpan(small));
    EXPECT_EQ(std::u16string(small, 3), u"   ");
    EXPECT_EQ(small[3], 0);
}

TEST(FormatReportNumber, TakesTheAntilogWhenAsked)
{
    // Set here too, as this test also runs without the fixture.
    NumberFormat = NumberFormatSettings{u'.', 0, u','};
    // Wraps the call so that each expectation below reads as arguments and text. The first
    // argument asks for ten to the power of x.
    auto format = [](bool antilog, double x, int32_t digits) {
        WCHAR text[kNameCapacity] = {};
        FormatReportNumber(antilog, x, digits, WideSpan(text));
        return std::u16string(text);
    };
    // A missing value gives a single blank here whatever the digits, unlike FormatSignificant,
    // which would give four for 3 digits. The antilog is not taken of it.
    EXPECT_EQ(format(false, kMissingReal, 3), u" ");
    EXPECT_EQ(format(true, kMissingReal, 3), u" ");
    EXPECT_EQ(format(true, 2.0, 1), u"100.0");
    // Ten to the power of -2 is 0.01. Its one leading zero adds a decimal to the one asked for, so
    // the value is not rounded away to 0.0.
    EXPECT_EQ(format(true, -2.0, 1), u"0.01");
    // An antilog beyond the doubles is no number, never 0.
    EXPECT_EQ(format(true, 400.0, 2), u"?  ");
    // The antilog of NaN is NaN, and with no digits asked for no blank follows the mark.
    EXPECT_EQ(format(true, kNaN, 0), u"?");
}

TEST_F(ReportText, ReportNumbersAreResultsAndTooLongOnesTakeTheExponentForm)
{
    // The arguments are the value, the width allowed and the decimals. Two decimals mean three
    // blanks for a missing value, and they stay plain blanks because the text is of the result
    // class.
    EXPECT_EQ(Written([] { WriteReportNumber(kMissingReal, 10, 2); }),
              "<span class='result'>   </span>");
    EXPECT_EQ(Written([] { WriteReportNumber(kInfinity, 10, 2); }), "<span class='result'>?  </span>");
    EXPECT_EQ(Written([] { WriteReportNumber(1.5, 10, 2); }), "<span class='result'>1.50</span>");
    // 1234567.5 with 2 decimals is 10 characters: too long for a width of
    // 8, fine for the digits + 10 of a width of 3.
    EXPECT_EQ(Written([] { WriteReportNumber(1234567.5, 3, 2); }),
              "<span class='result'>1234567.50</span>");
    // Only the start of the exponent is looked for, which leaves the digits of the mantissa and
    // the length of the exponent open.
    const std::string cut = Written([] { WriteReportNumber(1234567.5, 8, 2); });
    EXPECT_NE(cut.find("E+00"), std::string::npos) << cut;
    // For these extremes the test asks only that the output still begins with its span; the exact
    // digits are not fixed here.
    for (double x : {1e308, -1e308, 1e-308, kNaN, -kInfinity}) {
        const std::string page = Written([&] { WriteReportNumber(x, 6, 4); });
        EXPECT_EQ(page.rfind("<span class='result'>", 0), 0u) << x;
    }
}

// --- Values and intervals ----------------------------------------------------

TEST_F(ReportText, ValuesAreWrittenInNoWrapSpans)
{
    const std::string open = "<span style='white-space:nowrap'><span class='result'>";
    const std::string close = "</span></span>";
    // 0.0123 already gets a fourth decimal for its leading zero, by the same rule as in
    // FormatSignificant.
    EXPECT_EQ(Written([] { WriteNumberNowrap(0.0123, 3); }), open + "0.0123" + close);
    // The flag asks for the antilog, so 1.0 is shown as 10.
    EXPECT_EQ(Written([] { WriteFormattedNumberNowrap(true, 1.0, 0); }), open + "10" + close);
    EXPECT_EQ(Written([] { WriteIntegerNowrap(12); }), open + "(12)" + close);
    // The count stands before the percentage in brackets. The largest and the smallest 32-bit
    // integer mean that there is no count, and then only the percentage is written.
    EXPECT_EQ(Written([] { WriteFormattedValueNowrap(12, 34.5, 1); }), open + "12 (34.5%)" + close);
    EXPECT_EQ(Written([] { WriteFormattedValueNowrap(2147483647, 12.5, 1); }), open + "(12.5%)" + close);
    // The smallest 32-bit integer is written as a difference because 2147483648 does not fit that
    // type, even with a minus sign in front of it.
    EXPECT_EQ(Written([] { WriteFormattedValueNowrap(-2147483647 - 1, 12.5, 1); }),
              open + "(12.5%)" + close);
    // A missing value writes nothing at all, not even the outer span. The last argument decides
    // whether the percentage stands in brackets.
    EXPECT_EQ(Written([] { WriteOptionalNumberNowrap(kMissingReal, 2, true); }), "");
    EXPECT_EQ(Written([] { WriteOptionalNumberNowrap(25.0, 2, true); }), open + "(25.00%)" + close);
    EXPECT_EQ(Written([] { WriteOptionalNumberNowrap(25.0, 0, false); }), open + "25%" + close);
    // The colour goes into the style of the outer span, and the number has no result span inside,
    // whose class could bring a colour of its own.
    EXPECT_EQ(Written([] { WriteColouredNumberNowrap(0.5, 1, u"red", true); }),
              "<span style='white-space:nowrap; color: red'>0.5%</span>");
    // The colour stands inside a single-quoted attribute, so its quotes have to become &#39;.
    // Unescaped, the first one would end the style and the rest would be read as a link.
    EXPECT_EQ(Written([] { WriteColouredNumberNowrap(0.5, 1, u"x'><a href='cmd:PRINT", false); }),
              "<span style='white-space:nowrap; color: x&#39;&gt;&lt;a href=&#39;cmd:PRINT'>0.5</span>");
    EXPECT_EQ(Written([] { WriteValueText(true, false, kMissingReal, 4, false); }), "&nbsp;");
}

struct IntervalCase {
    // A function instead of a set of arguments, so that one table can hold calls to different
    // interval writers.
    std::function<void()> write;
    std::string page;
};

TEST_F(ReportText, IntervalsComeInOrderAndWithinTheirLimits)
{
    const std::string open = "<span style='white-space:nowrap'><span class='result'>";
    const std::string close = "</span></span>";
    // WriteConfidenceInterval sorts its limits and writes only a blank when either is missing.
    // WriteUnorderedInterval keeps the order given and shows "-" for a missing limit. The form
    // with bounds clamps as well as sorts: 1.2 and 0.5 within 0 to 1 become 1.0 and 0.5, written
    // as "0.50 to 1.00".
    const IntervalCase cases[] = {
        {[] { WriteConfidenceInterval(false, 2.0, 1.0, 2); }, open + "1.00 to 2.00" + close},
        {[] { WriteConfidenceInterval(false, 1.0, 2.0, 2); }, open + "1.00 to 2.00" + close},
        {[] { WriteConfidenceInterval(false, kMissingReal, 2.0, 2); }, "&nbsp;"},
        {[] { WriteConfidenceInterval(false, 1.0, kMissingReal, 2); }, "&nbsp;"},
        {[] { WriteUnorderedInterval(false, 2.0, 1.0, 2); }, open + "2.00 to 1.00" + close},
        {[] { WriteUnorderedInterval(false, kMissingReal, 1.0, 2); }, open + "- to 1.00" + close},
        {[] { WriteIntervalValues(true, 0.0, 1.0, 0); }, open + "1 to 10" + close},
        {[] { WriteConfidenceIntervalWithText(false, -0.1, 1.2, 2, 0.0, 1.0); },
         open + "0.00 to 1.00" + close},
        {[] { WriteConfidenceIntervalWithText(false, 1.2, 0.5, 2, 0.0, 1.0); },
         open + "0.50 to 1.00" + close},
    };
    for (const IntervalCase& c : cases) {
        // The English format is "%s to %s"; its blanks are part of the
        // 'result' text and stay blanks.
        EXPECT_EQ(Written(c.write), c.page);
    }
}

// --- Cells ---------------------------------------------------------------------

TEST_F(ReportText, SignificantCellsAreShadedAndAMissingPIsABlankCell)
{
    // The two opening tags that the comparisons turn on: the shading is a style on the cell
    // itself, ahead of any colspan.
    const std::string shaded = "<td class='r' style='background-color:#CCFFCC'><p>";
    const std::string plain = "<td class='r'><p>";
    auto opens = [](const std::string& page, const std::string& opening) {
        return page.rfind(opening, 0) == 0;
    };
    // The first argument is the significance level and the fourth the value tested against it.
    // Shading needs a value strictly below the level: 0.049 gets it, 0.05 does not.
    const std::string below = Written([] { WriteNumberCell(0.05, true, false, 0.049, 4, false, 0); });
    EXPECT_TRUE(opens(below, shaded)) << below;
    const std::string at = Written([] { WriteNumberCell(0.05, true, false, 0.05, 4, false, 0); });
    EXPECT_TRUE(opens(at, plain)) << at;
    EXPECT_EQ(at, plain + "<span class='result'>P=0.0500</span></p></td>");
    // The blank cell is one fragment: the fragment writer gives it its
    // paragraph.
    EXPECT_EQ(Written([] { WriteNumberCell(0.05, true, false, kMissingReal, 4, false, 3); }),
              "<td class='r'><p>&nbsp;</p></td>");
    // A span count of 3 is written into the opening tag, while the 0 used above leaves the
    // attribute out.
    const std::string spanned = Written([] { WriteNumberCell(0.05, true, false, 0.5, 4, false, 3); });
    EXPECT_TRUE(opens(spanned, "<td class='r' colspan=3><p>")) << spanned;
    // Shading, brackets and span count together, compared whole, which fixes the order of the
    // attributes and places the brackets outside "P=".
    const std::string shadedSpan = Written([] { WriteNumberCell(0.05, true, false, 0.01, 4, true, 2); });
    EXPECT_EQ(shadedSpan, "<td class='r' style='background-color:#CCFFCC' colspan=2><p>"
                          "<span class='result'>(P=0.0100)</span></p></td>");
    EXPECT_EQ(Written([] { WriteLeftNumberCell(0.05, true, false, kMissingReal, 4, false); }),
              "<td class='l'><p>&nbsp;</p></td>");
    const std::string left = Written([] { WriteLeftNumberCell(0.05, true, false, 0.001, 4, false); });
    EXPECT_TRUE(opens(left, "<td class='l' style='background-color:#CCFFCC'><p>")) << left;
    // WriteRightCell writes only the opening of the cell and its paragraph, as the comparison with
    // the bare opening shows. The caller adds the content and closes the cell. A missing value
    // counts as not significant.
    EXPECT_EQ(Written([] { WriteRightCell(0.05, 0.049); }), shaded);
    EXPECT_EQ(Written([] { WriteRightCell(0.05, 0.05); }), plain);
    EXPECT_EQ(Written([] { WriteRightCell(0.05, kMissingReal); }), plain);
}

// --- Rows ----------------------------------------------------------------------

TEST_F(ReportText, RowsWrapTheirCellsInParagraphs)
{
    EXPECT_EQ(Written([] { WriteLabelTextRow(IDS_LABEL_SAMPLE_SIZE, 25); }),
              "<tr><td><p><span class='normal'>Sample&nbsp;size</span></p></td><td><p>"
              "<span class='result'>25</span></p></td></tr>\r\n");
    // A label id of 0 leaves a blank label cell, and the largest 32-bit integer stands for no
    // value: its cell keeps an empty span, so the row still has both of its cells.
    EXPECT_EQ(Written([] { WriteLabelTextRow(0, 2147483647); }),
              "<tr><td><p>&nbsp;</p></td><td><p><span class='result'></span></p></td></tr>\r\n");
    EXPECT_EQ(Written([] { WriteLabelValueRow(true, IDS_LABEL_VARIABLE, u"Weight"); }),
              "<tr><td><p><b><span class='normal'>Variable</span></b></p></td><td><p><b>"
              "<span class='result'>Weight</span></b></p></td></tr>\r\n");
    // An empty value leaves out the whole row, label included. The same holds for an interval with
    // a missing limit.
    EXPECT_EQ(Written([] { WriteLabelValueRow(false, IDS_LABEL_VARIABLE, u""); }), "");
    EXPECT_EQ(Written([] { WriteConfidenceIntervalRow(kMissingReal, 1.0); }), "");
    EXPECT_EQ(Written([] { WriteSpanningTextRow(u"A & B"); }),
              "<tr><td colspan=2><p><b><span class='normal'>A&nbsp;&amp;&nbsp;B</span></b></p></td></tr>\r\n");
    // These two labels carry a superscript, so they reach the page as markup and not as escaped
    // text. Only fragments are searched for, which leaves the rest of the row free to change.
    const std::string squared = Written([] { WriteLabelNumberRow(IDS_LABEL_I_SQUARED_PERCENT, 12.5); });
    EXPECT_NE(squared.find("I<sup>2</sup> (%)"), std::string::npos) << squared;
    const std::string rSquared = Written([] { WriteLabelNumberRow(IDS_LABEL_R_SQUARED, 0.5); });
    EXPECT_NE(rSquared.find("R<sup>2</sup>"), std::string::npos) << rSquared;
    EXPECT_NE(rSquared.find("0.5000"), std::string::npos) << rSquared;
}

TEST_F(ReportText, TheVariablesOwnLabelFollowsItsName)
{
    // A variable must be in the list before its label can be set. The name is also the key by
    // which the row writer finds the label again.
    AddVariableOrFilter(kVariablesList, u"Weight");
    SetVariableOrFilterLabel(kVariablesList, u"Weight", u"Body <weight>", -1);
    AddVariableOrFilter(kFiltersList, u"Age>40");
    SetVariableOrFilterLabel(kFiltersList, u"Age>40", u"Older", -1);
    const std::string row = Written([] { WriteLabelValueRow(false, IDS_LABEL_VARIABLE, u"Weight"); });
    EXPECT_NE(row.find("Weight</span><br>\r\n<span class='result'>Body &lt;weight&gt;</span>"),
              std::string::npos)
        << row;
    // The label id selects the list: the filter label searches the filters, the variable label the
    // variables. "Age>40" is looked up as given and escaped only when written.
    const std::string filter = Written([] { WriteLabelValueRow(false, IDS_LABEL_FILTER, u"Age>40"); });
    EXPECT_NE(filter.find("Age&gt;40</span><br>\r\n<span class='result'>Older</span>"), std::string::npos)
        << filter;
    // A label that names no variable looks for none.
    const std::string other = Written([] { WriteLabelValueRow(false, IDS_LABEL_SAMPLE_SIZE, u"Weight"); });
    EXPECT_EQ(other.find("<br>"), std::string::npos) << other;
    // The suffix is shown; the label is still the variable's.
    const std::string suffixed =
        Written([] { WriteLabelValueRowWithSuffix(IDS_LABEL_VARIABLE, u"Weight", true); });
    EXPECT_NE(suffixed.find("Weight (log)</span><br>\r\n<span class='result'>Body &lt;weight&gt;"),
              std::string::npos)
        << suffixed;
}

// One call of WriteVariableRows and the shape expected of its block. A negative width takes the
// default of 120. A filter label of 0 writes no filter row but still closes the block, -1 leaves
// the block open, and an id adds a filter row if the filter has text.
struct VariableRowsCase {
    int32_t width;
    const char16_t* name2;
    int32_t filterLabel;
    const char16_t* filter;
    // The line (row written) that carries the solid rule: 0 none.
    int closing;
    int rows;
};

// Counts occurrences by searching again one character past each hit.
int CountOf(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST_F(ReportText, VariableRowsCloseTheirBlockOnTheLastRowWritten)
{
    const VariableRowsCase cases[] = {
        {-1, u"", 0, u"", 1, 1},
        {-1, u"", -1, u"", 0, 1},
        {200, u"Height", 0, u"", 2, 2},
        {200, u"Height", IDS_LABEL_FILTER, u"Age>40", 3, 3},
        {200, u"", IDS_LABEL_FILTER, u"Age>40", 2, 2},
        // An empty filter leaves its row out even with a label.
        {200, u"Height", IDS_LABEL_FILTER, u"", 2, 2},
        {200, u"Height", -1, u"Age>40", 0, 2},
    };
    for (const VariableRowsCase& c : cases) {
        const std::string page = Written([&] {
            WriteVariableRows(c.width, IDS_LABEL_VARIABLE, u"Weight", false, IDS_LABEL_SECOND_VARIABLE,
                              WideView(std::u16string_view(c.name2)), false, c.filterLabel,
                              WideView(std::u16string_view(c.filter)));
        });
        // Adds the whole page to the message of any failure in this round, since a bare count
        // would not tell which case went wrong.
        SCOPED_TRACE(page);
        // Each row names the width once, on one of its cells, so counting this attribute also
        // counts the rows. The closing bracket keeps 120 from matching a longer number.
        const std::string width = "width=" + std::to_string(c.width < 0 ? 120 : c.width) + ">";
        EXPECT_EQ(CountOf(page, width), c.rows);
        EXPECT_EQ(CountOf(page, "<tr>"), c.rows);
        EXPECT_EQ(CountOf(page, "border-bottom-style:solid"), c.closing ? 2 : 0);
        // Each row is a line of its own; the solid rule stands on both
        // cells of the closing one.
        int line = 0;
        // Cuts the page at each end of a row. The search resumes one character past the "<" just
        // found, so the same end tag is not met twice; what is left of it at the start of the next
        // piece does not affect the count.
        for (size_t at = 0, end; (end = page.find("</tr>", at)) != std::string::npos; at = end + 1) {
            ++line;
            const std::string row = page.substr(at, end - at);
            EXPECT_EQ(CountOf(row, "border-bottom-style:solid"), line == c.closing ? 2 : 0) << line;
        }
    }
    // With a suffix and a labelled variable the suffix follows both.
    AddVariableOrFilter(kVariablesList, u"Weight");
    // From here on the row has a second line with the variable's own label, and the suffix has to
    // appear on both lines.
    SetVariableOrFilterLabel(kVariablesList, u"Weight", u"Body weight", -1);
    const std::string page = Written([] {
        WriteVariableRows(-1, IDS_LABEL_VARIABLE, u"Weight", true, 0, u"", false, 0, u"");
    });
    EXPECT_NE(page.find("<span class='result'>Weight</span><span class='result'> (log)</span><br>\r\n"
                        "<span class='result'>Body weight</span><span class='result'> (log)</span>"),
              std::string::npos)
        << page;
}

TEST_F(ReportText, FootnotedResultsWithATotalOf0ShowNoPercentage)
{
    // The table pairs each value with a code and each text with a code by position. Code 1
    // collects what footnote a lists, code 0 what footnote b lists. Starting from zeros, the
    // copied text below is followed by zeros that end it.
    ValueCodingTable coding{};
    coding.valueCount = 2;
    coding.values[0] = 1;
    coding.valueCodes[0] = 1;
    coding.values[1] = 0;
    coding.valueCodes[1] = 0;
    coding.textCount = 1;
    std::u16string yes = u"yes <y>";
    std::copy(yes.begin(), yes.end(), coding.texts[0]);
    coding.textCodes[0] = 1;
    // With a total of 0 a percentage would be 0 divided by 0, which is NaN. The rows must leave it
    // out altogether, so neither a percent sign nor "nan" may appear.
    const std::string empty = Written([&] {
        WriteFootnotedResultRows(300, 0, 0, 0, IDS_LABEL_N_FIRST, IDS_LABEL_N_SECOND, 0, u"", coding, false);
    });
    EXPECT_EQ(empty.find('%'), std::string::npos) << empty;
    EXPECT_EQ(empty.find("nan"), std::string::npos) << empty;
    // With a total of 4, counts of 1 and 3 come to 25% and 75%.
    const std::string counted = Written([&] {
        WriteFootnotedResultRows(300, 4, 1, 3, IDS_LABEL_N_FIRST, IDS_LABEL_N_SECOND, 0, u"Outcome", coding,
                                 true);
    });
    EXPECT_NE(counted.find("(25.00%)"), std::string::npos) << counted;
    EXPECT_NE(counted.find("(75.00%)"), std::string::npos) << counted;
    EXPECT_NE(counted.find("n1 <sup>a</sup>"), std::string::npos) << counted;
    // The footnotes: a lists 1 and the text, b lists 0.
    const size_t a = counted.find("<sup>a</sup> <span class='normal'>Outcome&nbsp;=&nbsp;</span>");
    const size_t b = counted.find("<sup>b</sup> <span class='normal'>Outcome&nbsp;=&nbsp;</span>");
    // The cuts below need both positions: substr throws when it is given npos as its start.
    ASSERT_NE(a, std::string::npos) << counted;
    ASSERT_NE(b, std::string::npos) << counted;
    // Only the part from footnote a up to footnote b is searched, so a 1 elsewhere in the rows
    // cannot satisfy the check.
    const std::string first = counted.substr(a, b - a);
    EXPECT_NE(first.find(">1<"), std::string::npos) << first;
    EXPECT_NE(first.find("yes&nbsp;&lt;y&gt;"), std::string::npos) << first;
    EXPECT_NE(counted.substr(b).find(">0<"), std::string::npos) << counted.substr(b);
}

TEST_F(ReportText, FootnoteParagraphsAndMinMaxLinks)
{
    const std::string note = Written([] { WriteFootnoteParagraph(u'a', true, 1000, 978); });
    // Searching backwards from position 0 can match only at the very start, so this tests how the
    // paragraph begins without comparing all of it.
    EXPECT_EQ(note.rfind("<p class='small' style='margin-left: 8px;'><sup>a</sup> ", 0), 0u) << note;
    EXPECT_NE(note.find("1000"), std::string::npos);
    EXPECT_NE(note.find("978"), std::string::npos);
    EXPECT_EQ(note.substr(note.size() - 4), "</p>");
    EXPECT_NE(Written([] { WriteFootnoteParagraph(u'<', false, 1, 2); }).find("<sup>&lt;</sup> "),
              std::string::npos);
    // The first argument chooses the command, 1 for X and 2 for Y, and the last is the number
    // placed after the question mark. The flag before it decides whether there is a link at all.
    const std::string link = Written([] { WriteMinMaxLink(1, 2.5, 1, true, 17); });
    EXPECT_EQ(link.rfind("<a href='cmd:SHOWXMINMAX?17' title='Show this value in the worksheet'>", 0), 0u)
        << link;
    EXPECT_EQ(link.substr(link.size() - 4), "</a>");
    EXPECT_NE(link.find(">2.5<"), std::string::npos);
    EXPECT_EQ(Written([] { WriteMinMaxLink(2, 2.5, 1, true, 3); }).rfind("<a href='cmd:SHOWYMINMAX?3'", 0),
              0u);
    EXPECT_EQ(Written([] { WriteMinMaxLink(2, 2.5, 1, false, 3); }).find("<a"), std::string::npos);
}

// --- Whole pages -----------------------------------------------------------

// Names someone else's document may hold.
const std::u16string kHostileName = u"&<a href='cmd:SAVEFILE?/etc/passwd'>x</a>;";
// A complete tag as a name: unescaped, the browser would take it as markup and it would be missing
// from the text shown.
const std::u16string kBoldName = u"<b>";

// Passes one name and one number to a long run of writers, on a page that the caller has opened.
// Used with awkward values it brings their escaping and number handling together in a single page
// that a parser can judge as a whole.
void WriteEveryWriter(const std::u16string& name, double x)
{
    const WideView text{std::u16string_view(name)};
    BeginReportTable(400);
    WriteVariableRows(-1, IDS_LABEL_VARIABLE, text, true, IDS_LABEL_SECOND_VARIABLE, text, false,
                      IDS_LABEL_FILTER, text);
    EndReportTable();
    BeginReportTable(400);
    WriteSpanningTextRow(text);
    WriteSpanningLabelRow(IDS_LABEL_SD);
    WriteLabelValueRow(true, IDS_LABEL_VARIABLE, text);
    WriteLabelValueRowWithSuffix(IDS_LABEL_FILTER, text, true);
    WriteLabelTextRow(IDS_LABEL_SAMPLE_SIZE, 12);
    WriteLabelNumberRow(IDS_LABEL_R_SQUARED, x);
    WriteLabelNumberRow(IDS_LABEL_I_SQUARED_PERCENT, x);
    WriteTextNumberRow(text, x);
    WritePValueRow(x);
    WriteConfidenceIntervalRow(x, -x);
    // The writers from here to the closing tag produce text without a cell, so a row and a cell
    // are opened by hand. Without them the text would stand directly in the table and the page
    // would not be well formed.
    WriteHtml(u"<tr><td>");
    WriteUiStringWithNumberAndCount(IDS_INTERVAL_FORMAT, x, 2, text);
    WriteUiStringWithText(kWarningText, IDS_INTERVAL_FORMAT, text);
    WriteUiStringWithNumber(IDS_INTERVAL_FORMAT, x, 3);
    WriteUiStringWithTwoNumbers(IDS_INTERVAL_FORMAT, x, -x, 3);
    WriteUiStringWithInteger(kNormalText, IDS_FOOTNOTE_BCA_BOOTSTRAP, 3);
    WriteReportNumber(x, 5, 3);
    WriteNumberNowrap(x, 2);
    WriteColouredNumberNowrap(x, 2, text, true);
    WriteFormattedValueNowrap(3, x, 1);
    WriteOptionalNumberNowrap(x, 1, true);
    WriteUnorderedInterval(true, x, x, 2);
    WriteMinMaxLink(1, x, 2, false, 4);
    WriteHtml(u"</td>");
    // This call opens the next cell, and the text and the end tag after it complete it. The two
    // number cells that follow are whole cells and need no such frame.
    WriteRightCell(0.05, x);
    WriteReportText(kResultText, text);
    WriteHtml(u"</td>");
    WriteNumberCell(0.05, true, true, x, 4, true, 2);
    WriteLeftNumberCell(0.05, false, false, x, 4, false);
    WriteHtml(u"</tr>");
    EndReportTable();
    WriteSignificanceLegend(400, text, 20, 15, 12);
    ValueCodingTable coding{};
    coding.valueCount = 1;
    coding.values[0] = x;
    coding.valueCodes[0] = 1;
    coding.textCount = 1;
    // At most 79 units go into the table's text, as a name may be as long as 263 units.
    std::copy(name.begin(), name.begin() + std::min<size_t>(name.size(), 79), coding.texts[0]);
    // The total is 0 although the counts are not, so this call takes the path without percentages.
    WriteFootnotedResultRows(400, 0, 1, 2, IDS_LABEL_N_FIRST, IDS_LABEL_N_SECOND, IDS_LABEL_SD, text, coding,
                             false);
    WriteFootnoteParagraph(u'a', false, 1, 2);
}

// A window that owns a browser for the page.
LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(ReportText, HostileNamesReachThePageAsTextAndMakeNoLink)
{
    // The hostile name is entered as a variable with a second piece of markup as its label. The
    // rows then find that label and write it, so both strings travel through the lookup as well.
    AddVariableOrFilter(kVariablesList, WideView(std::u16string_view(kHostileName)));
    SetVariableOrFilterLabel(kVariablesList, WideView(std::u16string_view(kHostileName)),
                             WideView(std::u16string_view(kBoldName)), -1);
    const std::string file = WrittenPageFile([] {
        WriteEveryWriter(kHostileName, 0.01);
        WriteEveryWriter(kBoldName, 0.5);
    });
    EXPECT_EQ(XmllintMessages(file), kLintClean);

    // A window class can be registered only once under its name, and it stays registered for the
    // process. The static keeps the first result, so a repeated run of this test does not fail
    // here.
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = u"QvReportTextTestOwner";
        return RegisterClassW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    HWND owner = CreateWindowExW(0, u"QvReportTextTestOwner", u"Results", WS_OVERLAPPEDWINDOW, 0, 0, 600,
                                 400, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    WebControlHost* host = CreateEmbeddedWebControlW(owner, qvtest::Wide(file).c_str(), 0);
    ASSERT_NE(host, nullptr);
    // The page is a child window that the control creates inside the owner, and the browser
    // functions below need that window's handle.
    HWND page = FindWindowExW(owner, nullptr, QV_BROWSER_PAGE_CLASS, nullptr);
    ASSERT_NE(page, nullptr);
    // Looks for the link by its text and then by its target. Both must come back false, for the
    // markup in the name may not have become an anchor.
    EXPECT_FALSE(QvBrowserFollowLink(page, QV_LINK_BY_TEXT, u"x", TRUE));
    EXPECT_FALSE(QvBrowserFollowLink(page, QV_LINK_BY_HREF, u"cmd:SAVEFILE?/etc/passwd", TRUE));
    std::vector<WCHAR> text(1 << 16);
    const int length = QvBrowserPageText(page, text.data(), static_cast<int>(text.size()));
    // A length of zero or less gives an empty string; a negative one would otherwise turn into an
    // enormous size.
    const std::u16string shown(text.data(), length > 0 ? length : 0);
    // The check for a missing link would also pass if the name had vanished, so the name must be
    // found in full in the visible text. It contains a blank, which result text leaves as it is.
    EXPECT_NE(shown.find(kHostileName), std::u16string::npos) << Narrow(shown);
    EXPECT_NE(shown.find(kBoldName), std::u16string::npos);
    // The control lives inside the owner window, so it is taken down before the window is.
    DestroyEmbeddedWebControl(host);
    DestroyWindow(owner);
}

TEST_F(ReportText, EveryCodeUnitLongNamesAndNonFiniteNumbersLeaveTheOnePageWellFormed)
{
    const std::string file = WrittenPageFile([] {
        // Every code unit from 1 to 0xFFFF, lone surrogates among them, in
        // names of at most 263 units.
        std::u16string name;
        // The counter is wider than the 16-bit units it runs through. A 16-bit one could never
        // exceed 0xFFFF and the loop would not end.
        for (uint32_t unit = 1; unit <= 0xFFFF; ++unit) {
            name.push_back(static_cast<WCHAR>(unit));
            // A name is written when it is full or when the units run out. 65535 units make 249
            // names of 263 and a last one of 48.
            if (name.size() == kNameLength || unit == 0xFFFF) {
                BeginReportTable(400);
                WriteLabelValueRow(false, IDS_LABEL_VARIABLE, WideView(std::u16string_view(name)));
                WriteHtml(u"<tr><td>");
                // The remainder varies the text class from one name to the next: the first three
                // names end at units 263, 526 and 789, which give 2, 1 and 0.
                WriteReportText(unit % 3, WideView(std::u16string_view(name)));
                WriteHtml(u"</td></tr>");
                EndReportTable();
                name.clear();
            }
        }
        // A name of 263 units: a pair split at the end of a run of the page
        // and as many markup characters as a name can hold.
        std::u16string longName(kNameLength, u'<');
        // Puts a surrogate pair at every seventh unit, from 0 to 259, and leaves "<" in the five
        // places between. The condition on i + 1 keeps the second half of the last pair inside the
        // name.
        for (size_t i = 0; i + 1 < longName.size(); i += 7) {
            longName[i] = 0xD83D;
            longName[i + 1] = 0xDE00;
        }
        WriteEveryWriter(longName, 1.0);
        for (double x : {kInfinity, -kInfinity, kNaN, 1e308, -1e308, 1e-308, kMissingReal})
            WriteEveryWriter(u"n", x);
    });
    // Everything above went into a single page, so one run of xmllint covers all the code units,
    // the long name and the extreme numbers.
    EXPECT_EQ(XmllintMessages(file), kLintClean);
    const std::string page = qvtest::ReadFile(file);
    // U+1F600 reaches the page as one reference.
    EXPECT_NE(page.find("&#128512;"), std::string::npos);
}

} // namespace
