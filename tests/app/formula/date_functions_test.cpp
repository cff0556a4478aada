// The date and time functions on the machine. Serials, weekdays and decimal
// years come from Python's datetime (serial = date.toordinal() -
// date(1801, 1, 1).toordinal() + 1, weekday = isoweekday()); week numbers
// from the definition (weeks begin on Monday, week 1 holds 1 January),
// cross-checked with Python's strftime("%W") plus one when 1 January is not
// a Monday.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/base/date_time.h"
#include "app/formula/date_functions.h"
#include "tests/app/formula/machine_fixture.h"

namespace {

using namespace machine_test;

class DateFunctionsTest : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        saved_ = DateFormat;
        DateFormat.DateOrder = 2;
        DateFormat.DateSeparator = u'-';
        DateFormat.TimeSeparator = u':';
        DateFormat.TimeFormatMode = 0;
        DateFormat.DayWidth = 2;
        DateFormat.MonthWidth = 2;
        DateFormat.YearWidth = 4;
    }
    void TearDown() override
    {
        DateFormat = saved_;
        MachineTest::TearDown();
    }
    DateFormatSettings saved_{};
};

struct DatePartCase {
    const char16_t* date; // as written in the user's date order here
    double serial;
    int day, month, year, weekday, week;
    double decimalYear;
};

// Python: datetime.date(y, m, d) as described at the top.
const DatePartCase kDateParts[] = {
    {u"1801-01-01", 1, 1, 1, 1801, 4, 1, 1801.0},
    {u"1900-02-28", 36218, 28, 2, 1900, 3, 9, 1900.1559139784945},
    {u"1900-03-01", 36219, 1, 3, 1900, 4, 9, 1900.1666666666667},
    {u"2000-02-29", 72743, 29, 2, 2000, 2, 10, 2000.1586021505375},
    {u"2000-07-01", 72866, 1, 7, 2000, 6, 27, 2000.5},
    {u"2023-01-01", 81085, 1, 1, 2023, 7, 1, 2023.0},
    {u"2023-01-02", 81086, 2, 1, 2023, 1, 2, 2023.002688172043},
    {u"2021-01-03", 80357, 3, 1, 2021, 7, 1, 2021.005376344086},
    {u"2021-01-04", 80358, 4, 1, 2021, 1, 2, 2021.008064516129},
    {u"2018-12-31", 79623, 31, 12, 2018, 1, 53, 2018.997311827957},
    {u"2024-12-31", 81815, 31, 12, 2024, 2, 53, 2024.997311827957},
    {u"3000-12-31", 438291, 31, 12, 3000, 3, 53, 3000.9973118279568},
};

double Value(std::u16string_view formula)
{
    const Outcome o = DateFunctionsTest::Run(formula);
    EXPECT_EQ(o.kind, kVmNumber) << std::string(formula.begin(), formula.end());
    return o.number;
}

std::u16string Serial(double x)
{
    const std::string s = std::to_string(static_cast<long long>(x));
    std::u16string u(s.begin(), s.end());
    if (x != std::floor(x)) u += u".5";
    return u;
}

TEST_F(DateFunctionsTest, DatePartsOfSerialsAndOfDateTexts)
{
    for (const DatePartCase& c : kDateParts) {
        const std::u16string date(c.date);
        const std::string label(date.begin(), date.end());
        for (const std::u16string& argument :
             {Serial(c.serial), Serial(c.serial + 0.5), u"\"" + date + u"\""}) {
            EXPECT_EQ(Value(u"DAY(" + argument + u")"), c.day) << label;
            EXPECT_EQ(Value(u"MONTH(" + argument + u")"), c.month) << label;
            EXPECT_EQ(Value(u"YEAR(" + argument + u")"), c.year) << label;
            EXPECT_EQ(Value(u"WEEKDAY(" + argument + u")"), c.weekday) << label;
            EXPECT_EQ(Value(u"WEEKNUM(" + argument + u")"), c.week) << label;
            EXPECT_NEAR(Value(u"DATEFRAC(" + argument + u")"), c.decimalYear, 1e-9) << label;
        }
        EXPECT_EQ(Value(u"DATEVAL(\"" + date + u"\")"), c.serial) << label;
        const Outcome text = Run(u"DATE(" + Serial(c.serial + 0.5) + u")");
        EXPECT_EQ(text.kind, kVmText);
        EXPECT_EQ(text.text, date);
    }
}

// LibreOffice Calc 7.4: WEEKNUM(DATEVALUE(d); 2), weeks from Monday with
// week 1 holding 1 January. The last days of December in the week that holds
// the next 1 January are the one place the two part: Calc calls them week 1
// (31 December 2018 and 2024), here they stay the last week of their own
// year, 53 (the table above).
TEST_F(DateFunctionsTest, WeekNumbersAsCalcCountsThem)
{
    const struct {
        const char16_t* date;
        int week;
    } cases[] = {
        {u"1801-01-01", 1}, {u"1900-02-28", 9},  {u"2000-01-01", 1}, {u"2021-01-03", 1},
        {u"2021-01-04", 2}, {u"2023-01-01", 1},  {u"2023-01-02", 2}, {u"2026-12-17", 51},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Value(u"WEEKNUM(\"" + std::u16string(c.date) + u"\")"), c.week)
            << std::string(c.date, c.date + 10);
}

TEST_F(DateFunctionsTest, TimesOfDay)
{
    struct Case {
        const char16_t* formula;
        double value;
    } const cases[] = {
        {u"TIMEFRAC(0.5)", 12.0},
        {u"TIMEFRAC(72866.75)", 18.0},
        {u"TIMEFRAC(\"06:30\")", 6.5},
        {u"TIMEFRAC(\"06:30:36\")", 6.51},
        {u"TIMEVAL(\"18:00\")", 0.75},
        {u"TIMEVAL(\"  06:00  \")", 0.25},
        {u"TIMEVALUE(\"12:00:00\")", 0.5},
    };
    for (const Case& c : cases) EXPECT_NEAR(Value(c.formula), c.value, 1e-9);
    struct TextCase {
        const char16_t* formula;
        const char16_t* text;
    } const texts[] = {
        {u"TIME(0.75)", u"18:00:00"},
        {u"TIME(72866.5)", u"12:00:00"},
        {u"TIME(TIMEVAL(\"07:08:09\"))", u"07:08:09"},
    };
    for (const TextCase& c : texts) {
        const Outcome o = Run(c.formula);
        EXPECT_EQ(o.kind, kVmText);
        EXPECT_EQ(o.text, std::u16string(c.text));
    }
}

TEST_F(DateFunctionsTest, DayAndMonthNames)
{
    struct Case {
        const char16_t* formula;
        const char16_t* name;
    } const cases[] = {
        {u"DAYNAME(1)", u"Thursday"},
        {u"DAYNAME(81085)", u"Sunday"},
        {u"DAYNAME(\"2023-01-02\")", u"Monday"},
        {u"MONTHNAME(72866)", u"July"},
        {u"DAYNAME(1, \"DE\")", u"Donnerstag"},
        {u"MONTHNAME(72866, \"DE\")", u"Juli"},
        {u"DAYNAME(1, \"XX\")", u""}, // no names in that language, no failure
    };
    for (const Case& c : cases) {
        const Outcome o = Run(c.formula);
        EXPECT_EQ(o.kind, kVmText) << std::string(o.text.begin(), o.text.end());
        EXPECT_EQ(o.text, std::u16string(c.name));
    }
    // The names sit inside larger expressions: the argument list is closed.
    const Outcome joined = Run(u"DAYNAME(1)+\"/\"+MONTHNAME(1, \"EN\")");
    EXPECT_EQ(joined.text, u"Thursday/January");
}

TEST_F(DateFunctionsTest, NumbersGiveThemselvesBackToDatevalAndTimeval)
{
    // Outside a date column (Weight, column 3) and inside one (column 8 is
    // a date column of the fake sheet) alike.
    for (int32_t column : {3, 8}) {
        const Outcome date = Run(u"DATEVAL(72866)", column);
        EXPECT_EQ(date.kind, kVmNumber);
        EXPECT_EQ(date.number, 72866);
        const Outcome time = Run(u"TIMEVAL(0.25)+1", column);
        EXPECT_EQ(time.kind, kVmNumber);
        EXPECT_EQ(time.number, 1.25);
    }
}

TEST_F(DateFunctionsTest, TodayIsATextAndNowANumber)
{
    const Outcome today = Run(u"TODAY()");
    EXPECT_EQ(today.kind, kVmText);
    const Outcome now = Run(u"NOW()");
    ASSERT_EQ(now.kind, kVmNumber);
    EXPECT_GT(now.number, 81085); // after 1 January 2023
    // Today's text reads back as the whole part of now (unless midnight
    // passes between the two).
    const Outcome back = Run(u"DATEVAL(TODAY())");
    EXPECT_EQ(back.kind, kVmNumber);
    EXPECT_LE(std::fabs(back.number - std::floor(now.number)), 1.0);
    EXPECT_EQ(Run(u"YEAR(NOW())").kind, kVmNumber);
    // Both are one-byte instructions: what follows them is read on.
    const Outcome joined = Run(u"TODAY()+\"x\"");
    ASSERT_EQ(joined.kind, kVmText);
    EXPECT_EQ(joined.text, today.text + u"x");
    const Outcome later = Run(u"NOW()+1");
    ASSERT_EQ(later.kind, kVmNumber);
    EXPECT_GT(later.number, now.number + 0.99);
}

TEST_F(DateFunctionsTest, InvalidDatesTimesAndKindsFail)
{
    const char16_t* const failing[] = {
        u"DAY(0)",
        u"MONTH(-3)",
        u"WEEKDAY(0)",
        u"WEEKNUM(-1)",
        u"DATEFRAC(0)",
        u"DATE(0)",
        u"DATE(\"2000-07-01\")", // a text is no serial here
        u"TIME(\"12:00\")",
        u"DAY(\"not a date\")",
        u"YEAR(\"2000-13-01\")",
        u"DAY(\"2001-02-29\")",
        u"DATEVAL(\"2000-07-32\")",
        u"DATEVAL(\"2000-07-01 x\")",
        u"DATEVAL(\"\")",
        u"TIMEVAL(\"noon\")",
        u"TIMEFRAC(\"x\")",
        u"DAYNAME(1, 2)", // the language must be a text
        u"DAYNAME(0)",
        u"MONTHNAME(\"x\")",
        u"DATEVAL(B1)", // a matrix
        u"TIMEVAL(L4)", // a complex value
        u"DAY(B1)",
    };
    for (const char16_t* formula : failing) {
        const Outcome o = Run(formula);
        EXPECT_EQ(o.kind, 0) << std::string(std::u16string_view(formula).begin(),
                                            std::u16string_view(formula).end());
    }
}

} // namespace

namespace {

using namespace machine_test;

TEST_F(DateFunctionsTest, ExtremeArgumentsEndEveryRun)
{
    const char16_t* const values[] = {u"0", u"-3", u"0.5", u"438292", u"2147483648", u"1e15",
                                      u"1e16", u"1e300", u"-1e300"};
    const char16_t* const functions[] = {u"DATE", u"TIME", u"DAY", u"MONTH", u"YEAR",
                                         u"WEEKDAY", u"WEEKNUM", u"DATEFRAC", u"TIMEFRAC",
                                         u"DAYNAME", u"MONTHNAME", u"DATEVAL", u"TIMEVAL"};
    for (const char16_t* f : functions) {
        for (const char16_t* v : values) {
            const std::u16string formula = std::u16string(f) + u"(" + v + u")";
            const Outcome o = Run(formula);
            EXPECT_TRUE(o.kind == 0 || o.kind == kVmNumber || o.kind == kVmText)
                << std::string(formula.begin(), formula.end());
        }
    }
}

} // namespace
