// Calendar date and time in local time, and their Brazilian Portuguese text forms
// (dd/mm/yyyy, hh:mm:ss), which the program uses whatever the machine's locale.
#pragma once

#include <chrono>
#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace quenbal {

struct DateTime {
    int year = 0;  // 0 means "no date" (the zero date of the platform's tools)
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;

    bool isNull() const { return year == 0; }
    bool isMidnight() const { return hour == 0 && minute == 0 && second == 0; }
    auto operator<=>(const DateTime&) const = default;

    static DateTime FromTimePoint(std::chrono::system_clock::time_point tp);
    std::chrono::system_clock::time_point toTimePoint() const;
    // Valid calendar values (leap years included).
    bool isValid() const;
};

// dd/mm/yyyy
std::string FormatDateBr(const DateTime& dt);
// hh:mm:ss
std::string FormatTimeBr(const DateTime& dt);
// dd/mm/yyyy hh:mm:ss, or only the date at midnight.
std::string FormatDateTimeBr(const DateTime& dt);
// dd/mm/yyyy hh:mm:ss always.
std::string FormatDateTimeFullBr(const DateTime& dt);
// YYYY-MM-DD HH:MM:SS
std::string FormatDateTimeIso(const DateTime& dt);

// Reads d/m/yyyy with an optional time h:m or h:m:s after a space; two-digit years are 20yy.
// Nothing when the text is not a valid date.
std::optional<DateTime> ParseDateTimeBr(std::string_view text);

}  // namespace quenbal
