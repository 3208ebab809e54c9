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

double makeDateCode(const std::string& dateText, const std::string& timeText) {
  std::string digits = dateText.substr(8, 2) + dateText.substr(0, 2) + dateText.substr(3, 2) +
                       timeText.substr(0, 2) + timeText.substr(3, 2) + timeText.substr(6, 2);
  std::int64_t value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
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
