/*
 * Converts DateTime to and from system time points through local time, using localtime_r and
 * mktime. It also checks calendar values and formats and parses the Brazilian and ISO text forms.
 * Parsing splits on separators with Numbers, builds a DateTime, widens two-digit years, then
 * rejects whatever isValid refuses, so values such as 31/02 never come back.
 */
#include "common/date_time.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <vector>

#include "common/text.h"

namespace quenbal {

DateTime DateTime::FromTimePoint(std::chrono::system_clock::time_point tp) {
    const std::time_t t = std::chrono::system_clock::to_time_t(tp);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::chrono::system_clock::time_point DateTime::toTimePoint() const {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // -1 lets mktime decide for itself whether daylight saving applies at that local time.
    tm.tm_isdst = -1;
    // mktime normalises out-of-range fields, so 32 January becomes 1 February rather than failing.
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

bool DateTime::isValid() const {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) {
        return false;
    }
    // 1900 is not a leap year, while 2000 and 2024 are.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int maxDay = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    return day <= maxDay && hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 &&
           second < 60;
}

std::string FormatDateBr(const DateTime& dt) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", dt.day, dt.month, dt.year);
    return buffer;
}

std::string FormatTimeBr(const DateTime& dt) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", dt.hour, dt.minute, dt.second);
    return buffer;
}

std::string FormatDateTimeBr(const DateTime& dt) {
    return dt.isMidnight() ? FormatDateBr(dt) : FormatDateTimeFullBr(dt);
}

std::string FormatDateTimeFullBr(const DateTime& dt) {
    return FormatDateBr(dt) + " " + FormatTimeBr(dt);
}

std::string FormatDateTimeIso(const DateTime& dt) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", dt.year, dt.month, dt.day, dt.hour,
                  dt.minute, dt.second);
    return buffer;
}

namespace {

// Splits "a<sep>b<sep>c" into numbers of 1 to 4 digits; nothing when any part is not one.
std::optional<std::vector<int>> Numbers(std::string_view text, char sep) {
    std::vector<int> out;
    while (true) {
        const std::size_t end = text.find(sep);
        const std::string_view part = text.substr(0, end);
        int value = 0;
        const auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        // Rejects empty parts as in "1//2024", parts over four digits, and trailing characters as
        // in "12a".
        if (part.empty() || part.size() > 4 || ec != std::errc() || ptr != part.data() + part.size()) {
            return std::nullopt;
        }
        out.push_back(value);
        if (end == std::string_view::npos) {
            return out;
        }
        text.remove_prefix(end + 1);
    }
}

}  // namespace

std::optional<DateTime> ParseDateTimeBr(std::string_view text) {
    text = Trim(text);
    const std::size_t space = text.find(' ');
    const auto date = Numbers(text.substr(0, space), '/');
    if (!date || date->size() != 3) {
        return std::nullopt;
    }
    DateTime dt{(*date)[2], (*date)[1], (*date)[0], 0, 0, 0};
    // The year is widened only when its own text has at most two digits. "5/3/24" gives 6-3-1 = 2
    // and becomes 2024, while "5/3/0024" stays year 24.
    if (dt.year < 100 && text.substr(0, space).size() - text.substr(0, space).rfind('/') - 1 <= 2) {
        dt.year += 2000;
    }
    if (space != std::string_view::npos) {
        // Everything after the first space is trimmed and read as the time. "10:30" gets second 0,
        // while a lone "10" fails.
        const auto time = Numbers(Trim(text.substr(space + 1)), ':');
        if (!time || time->size() < 2 || time->size() > 3) {
            return std::nullopt;
        }
        dt.hour = (*time)[0];
        dt.minute = (*time)[1];
        dt.second = time->size() == 3 ? (*time)[2] : 0;
    }
    // Hour, minute and second ranges are checked here too, so "25:00" is refused.
    if (!dt.isValid()) {
        return std::nullopt;
    }
    return dt;
}

}  // namespace quenbal
