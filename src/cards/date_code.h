#pragma once

// A card's date code: the number whose twelve decimal digits are YYMMDDhhmmss, stored as a
// double. The door sorts cards by it, so a code that is no real date and time, or not a whole
// number, is not one this program would ever write.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace grt {

// A date and a time of day, to the second; compared as points in time.
struct DateCodeParts {
  int year =
      0;  // read from a code: 2000 + YY, since the code keeps only the year's last two digits
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;

  auto operator<=>(const DateCodeParts&) const = default;
};

// The date and time of the clock's texts "MM-DD-YYYY" and "HH:MM:SS", the year whole. A leap
// second, "23:59:60", is the first second of the next day.
DateCodeParts clockDateTime(const std::string& dateText, const std::string& timeText);

// One second later, carried into the minute, hour, day, month and year as the calendar does.
DateCodeParts oneSecondLater(DateCodeParts moment);

// The moment `seconds` later (earlier when negative), counted on the calendar: every day has 24
// hours of 60 minutes, whatever the clock did in it, so counting back never jumps over or repeats
// an hour that the autumn or spring change repeated or skipped.
DateCodeParts secondsLater(const DateCodeParts& moment, std::int64_t seconds);

// How many seconds `to` lies after `from` on that calendar; negative when it lies before.
std::int64_t secondsBetween(const DateCodeParts& from, const DateCodeParts& to);

// The code for a date and time: YYMMDDhhmmss, with the year's last two digits.
double makeDateCode(const DateCodeParts& moment);

// The date and time a code stands for; nullopt unless it is a whole number of at most twelve
// digits whose parts make a real date (29 February only in a leap year) and a time of day.
std::optional<DateCodeParts> readDateCode(double dateCode);

// A code as a date and time, "2026-12-12 14:05:10" for 261212140510: the code keeps only the
// year's last two digits, shown as 20YY. A code that is no date is shown as it is, with
// "(not a valid date)".
std::string describeDateCode(double dateCode);

}  // namespace grt
