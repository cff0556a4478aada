// Day serials of the calendar dates the file tests write and read (1 January
// 1801 is day 1), from Python: (date(y, m, d) - date(1801, 1, 1)).days + 1.
#pragma once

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
