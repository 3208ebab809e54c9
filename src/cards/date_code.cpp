/*
 * Converts between a card's twelve-digit date code and calendar parts, and counts seconds on the
 * calendar. A moment becomes one count of seconds through its day number since 1 January 1970, so
 * secondsLater and secondsBetween add or subtract on that count, and civilFromDays turns a day
 * count back into a date. clockDateTime reads the clock's fixed-position texts, makeDateCode packs
 * parts two digits at a time, readDateCode unpacks a code and refuses any that is no real date,
 * and describeDateCode words a code for messages.
 */
#include "cards/date_code.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace grt {

namespace {

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Month must be 1 to 12: readDateCode checks the month before it calls this, and the && stops
  // short, so kDays is never indexed out of range there.
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1 January 1970 of a date of the proleptic Gregorian calendar (Howard Hinnant's
// days_from_civil), and back.
std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
  // Years are counted from March, so 29 February falls at a year's end; January and February
  // belong to the year before.
  year -= month <= 2 ? 1 : 0;
  // Rounds down for negative years instead of toward zero; an era is 400 years, which is 146097
  // days.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

void civilFromDays(std::int64_t days, DateCodeParts& moment) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
  moment.day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  moment.month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  moment.year = static_cast<int>(yearOfEra + era * 400 + (moment.month <= 2 ? 1 : 0));
}

std::int64_t calendarSeconds(const DateCodeParts& moment) {
  return daysFromCivil(moment.year, moment.month, moment.day) * 86400 + moment.hour * 3600 +
         moment.minute * 60 + moment.second;
}

}  // namespace

DateCodeParts secondsLater(const DateCodeParts& moment, std::int64_t seconds) {
  const std::int64_t total = calendarSeconds(moment) + seconds;
  // Division truncates toward zero, so a moment before 1970 leaves a negative remainder: total -1
  // gives days 0 and inDay -1, which becomes days -1 and inDay 86399, 23:59:59 on 31 December
  // 1969.
  std::int64_t days = total / 86400;
  std::int64_t inDay = total % 86400;
  if (inDay < 0) {
    inDay += 86400;
    --days;
  }
  DateCodeParts later;
  civilFromDays(days, later);
  later.hour = static_cast<int>(inDay / 3600);
  later.minute = static_cast<int>(inDay / 60 % 60);
  later.second = static_cast<int>(inDay % 60);
  return later;
}

std::int64_t secondsBetween(const DateCodeParts& from, const DateCodeParts& to) {
  return calendarSeconds(to) - calendarSeconds(from);
}

DateCodeParts clockDateTime(const std::string& dateText, const std::string& timeText) {
  auto number = [](const std::string& text, std::size_t from, std::size_t length) {
    int value = 0;
    for (char c : text.substr(from, length)) value = value * 10 + (c - '0');
    return value;
  };
  // The year is read whole from positions 6 to 9 of "MM-DD-YYYY", the month from 0 and the day
  // from 3; the time is read from 0, 3 and 6 of "HH:MM:SS".
  const DateCodeParts moment{number(dateText, 6, 4), number(dateText, 0, 2),
                             number(dateText, 3, 2), number(timeText, 0, 2),
                             number(timeText, 3, 2), number(timeText, 6, 2)};
  if (moment.second < 60) return moment;
  // A leap second (23:59:60, where the clock counts them) is no time a code can hold, and the
  // door would take its code for no date: it is taken for the second that follows it.
  DateCodeParts before = moment;
  before.second = 59;
  return oneSecondLater(before);
}

DateCodeParts oneSecondLater(DateCodeParts moment) { return secondsLater(moment, 1); }

double makeDateCode(const DateCodeParts& moment) {
  // Only the year's last two digits are kept. For 2026-12-12 14:05:10 the value grows 26, 2612,
  // 261212, and so on, ending at 261212140510.
  std::int64_t value = moment.year % 100;
  for (int part : {moment.month, moment.day, moment.hour, moment.minute, moment.second}) {
    value = value * 100 + part;
  }
  return static_cast<double>(value);
}

std::optional<DateCodeParts> readDateCode(double dateCode) {
  constexpr double kLargestCode = 999999999999.0;  // twelve digits
  // Fractions, negatives, NaN, infinities and numbers over twelve digits are no codes, so the
  // integer cast below is only reached for values in range.
  if (!std::isfinite(dateCode) || dateCode < 0 || dateCode > kLargestCode ||
      dateCode != std::floor(dateCode)) {
    return std::nullopt;
  }
  auto code = static_cast<std::int64_t>(dateCode);
  DateCodeParts parts;
  parts.second = static_cast<int>(code % 100);
  parts.minute = static_cast<int>(code / 100 % 100);
  parts.hour = static_cast<int>(code / 10000 % 100);
  parts.day = static_cast<int>(code / 1000000 % 100);
  parts.month = static_cast<int>(code / 100000000 % 100);
  // The century is always taken as 2000, so a code made in 1999 reads back as 2099.
  parts.year = 2000 + static_cast<int>(code / 10000000000 % 100);
  bool valid = parts.month >= 1 && parts.month <= 12 && parts.day >= 1 &&
               parts.day <= daysInMonth(parts.year, parts.month) && parts.hour < 24 &&
               parts.minute < 60 && parts.second < 60;
  if (!valid) return std::nullopt;
  return parts;
}

std::string describeDateCode(double dateCode) {
  if (std::optional<DateCodeParts> parts = readDateCode(dateCode)) {
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", parts->year, parts->month,
                  parts->day, parts->hour, parts->minute, parts->second);
    return text;
  }
  // Whole values under 1e15 are printed without a fraction; any other value is printed with 17
  // significant digits, enough to tell it from its neighbouring doubles.
  bool whole =
      std::isfinite(dateCode) && dateCode == std::floor(dateCode) && std::fabs(dateCode) < 1e15;
  char raw[64];
  std::snprintf(raw, sizeof raw, whole ? "%.0f" : "%.17g", dateCode);
  return std::string("date code ") + raw + " (not a valid date)";
}

}  // namespace grt
