#include "cards/date_code.h"

#include <cmath>
#include <cstdint>

namespace grt {

namespace {

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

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

}  // namespace grt
