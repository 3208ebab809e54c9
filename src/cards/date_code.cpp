#include "cards/date_code.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace grt {

namespace {

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

DateCodeParts clockDateTime(const std::string& dateText, const std::string& timeText) {
  auto number = [](const std::string& text, std::size_t from, std::size_t length) {
    int value = 0;
    for (char c : text.substr(from, length)) value = value * 10 + (c - '0');
    return value;
  };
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

DateCodeParts oneSecondLater(DateCodeParts moment) {
  if (++moment.second < 60) return moment;
  moment.second = 0;
  if (++moment.minute < 60) return moment;
  moment.minute = 0;
  if (++moment.hour < 24) return moment;
  moment.hour = 0;
  if (++moment.day <= daysInMonth(moment.year, moment.month)) return moment;
  moment.day = 1;
  if (++moment.month <= 12) return moment;
  moment.month = 1;
  ++moment.year;
  return moment;
}

double makeDateCode(const DateCodeParts& moment) {
  std::int64_t value = moment.year % 100;
  for (int part : {moment.month, moment.day, moment.hour, moment.minute, moment.second}) {
    value = value * 100 + part;
  }
  return static_cast<double>(value);
}

std::optional<DateCodeParts> readDateCode(double dateCode) {
  constexpr double kLargestCode = 999999999999.0;  // twelve digits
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
  bool whole =
      std::isfinite(dateCode) && dateCode == std::floor(dateCode) && std::fabs(dateCode) < 1e15;
  char raw[64];
  std::snprintf(raw, sizeof raw, whole ? "%.0f" : "%.17g", dateCode);
  return std::string("date code ") + raw + " (not a valid date)";
}

}  // namespace grt
