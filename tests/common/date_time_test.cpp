/*
 * Checks the Brazilian day-first date texts in both directions, and that Clock can be swapped for
 * a fixed clock and then restored.
 */
#include "common/date_time.h"

#include <gtest/gtest.h>

#include "common/clock.h"

namespace quenbal {
namespace {

TEST(DateTime, BrazilianTexts) {
    const DateTime dt{2024, 3, 5, 14, 7, 9};
    EXPECT_EQ(FormatDateBr(dt), "05/03/2024");
    EXPECT_EQ(FormatTimeBr(dt), "14:07:09");
    EXPECT_EQ(FormatDateTimeBr(dt), "05/03/2024 14:07:09");
    // When no time is given, FormatDateTimeBr drops the time part, while the Full variant always
    // prints it, as midnight.
    EXPECT_EQ(FormatDateTimeBr(DateTime{2024, 3, 5}), "05/03/2024");
    EXPECT_EQ(FormatDateTimeFullBr(DateTime{2024, 3, 5}), "05/03/2024 00:00:00");
    EXPECT_EQ(FormatDateTimeIso(DateTime{2024, 1, 31, 14, 5, 9}), "2024-01-31 14:05:09");
}

TEST(DateTime, ParsesBrazilianDatesAndRefusesTheRest) {
    // Accepted: day and month without padding, seconds left out, spaces around the text, a
    // two-digit year read as 20xx, and 29 February only in a leap year. ISO order, month 13 and
    // hour 25 are refused.
    const std::pair<const char*, std::optional<DateTime>> cases[] = {
        {"05/03/2024", DateTime{2024, 3, 5}},
        {"5/3/2024 14:07", DateTime{2024, 3, 5, 14, 7, 0}},
        {" 31/12/2026 23:59:59 ", DateTime{2026, 12, 31, 23, 59, 59}},
        {"29/02/2024", DateTime{2024, 2, 29}},
        {"05/03/24", DateTime{2024, 3, 5}},
        {"29/02/2023", std::nullopt},
        {"2024-03-05", std::nullopt},
        {"05/13/2024", std::nullopt},
        {"05/03/2024 25:00:00", std::nullopt},
        {"", std::nullopt},
        {"hoje", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ParseDateTimeBr(text), expected) << text;
    }
}

TEST(Clock, CanBeFixedForTests) {
    const DateTime at{2026, 12, 12, 10, 30, 0};
    auto fixed = std::make_shared<FixedClock>(at);
    Clock::setInstance(fixed);
    EXPECT_EQ(Clock::localNow(), at);
    // Advancing by 24 hours moves the fixed clock to the next day at the same time of day.
    fixed->advance(std::chrono::hours(24));
    EXPECT_EQ(Clock::localNow(), (DateTime{2026, 12, 13, 10, 30, 0}));
    // Clock's instance is shared by the whole process, so it is reset here. EXPECT_EQ does not
    // abort the test, so this line runs even after a failure.
    Clock::setInstance(nullptr);
    EXPECT_GT(Clock::localNow().year, 2000);
}

}  // namespace
}  // namespace quenbal
