// Day serials of the calendar dates the file tests write and read (1 January
// 1801 is day 1), from Python: (date(y, m, d) - date(1801, 1, 1)).days + 1;
// and the sheet of dates those tests export.
#pragma once

#include <cstdint>
#include <string_view>

#include "app/base/bounded_strings.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/column_properties.h"

constexpr double kSerial15Jun1850 = 18063;
constexpr double kSerial1Jan1900 = 36160;
constexpr double kSerial28Feb1900 = 36218;
constexpr double kSerial1Mar1900 = 36219;
constexpr double kSerial12Mar1990 = 69102;
constexpr double kSerial31Dec1999 = 72683;
constexpr double kSerial1Jan2000 = 72684;
constexpr double kSerial14Mar2020 = 80062;
constexpr double kSerial4Mar2021 = 80417;
constexpr double kSerial29Feb2024 = 81509;
constexpr double kSerial31Dec2099 = 109208;

// A Day, a Time and a Stamp column of those types under their names, the
// Day column holding 1 January 1900, 28 February 1900, 1 March 1900,
// 31 December 2099 and 15 June 1850 (before a workbook's first day); the
// times and stamps are the test's own.
inline void WriteDateColumns()
{
    const char16_t* names[] = {u"Day", u"Time", u"Stamp"};
    for (int32_t column = 0; column < 3; ++column) {
        FixedString<kCellTextCapacity> name;
        CopyString(name, WideView(std::u16string_view(names[column])));
        SetCellText(column, 0, name);
    }
    SetColumnType(0, kColumnDate);
    SetColumnType(1, kColumnTime);
    SetColumnType(2, kColumnDateTime);
    const double days[] = {kSerial1Jan1900, kSerial28Feb1900, kSerial1Mar1900, kSerial31Dec2099, kSerial15Jun1850};
    for (int32_t i = 0; i < 5; ++i) SetCellNumber(0, i + 1, days[i], -1);
}
