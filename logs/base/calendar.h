// Civil dates and times of day in UTC, proleptic Gregorian calendar, for
// every time an event log holds (from 1601 on) and every time a user types.
#pragma once

#include <chrono>
#include <cstdint>

namespace zivirozo::logs {

struct CivilTime {
    int year = 1970;
    unsigned month = 1;  // 1 to 12
    unsigned day = 1;    // 1 to 31
    unsigned hour = 0;
    unsigned minute = 0;
    unsigned second = 0;
};

inline bool is_valid_date(int year, unsigned month, unsigned day) {
    return std::chrono::year_month_day{std::chrono::year{year}, std::chrono::month{month},
                                       std::chrono::day{day}}
        .ok();
}

// Days since 1970-01-01 of a valid date; negative before it.
inline std::int64_t days_from_civil(int year, unsigned month, unsigned day) {
    const std::chrono::sys_days days{std::chrono::year{year} / std::chrono::month{month} /
                                     std::chrono::day{day}};
    return days.time_since_epoch().count();
}

// The date and time of day of `seconds` since 1970-01-01 UTC.
inline CivilTime civil_from_seconds(std::int64_t seconds) {
    using namespace std::chrono;
    // The day and the second in it split by hand: floor<days> multiplies the
    // day back into seconds, which overflows near the type's ends.
    constexpr std::int64_t kSecondsADay = 86400;
    std::int64_t day_count = seconds / kSecondsADay;
    std::int64_t in_day = seconds % kSecondsADay;
    if (in_day < 0) {
        in_day += kSecondsADay;
        --day_count;
    }
    const year_month_day date{sys_days{std::chrono::days{day_count}}};
    return {static_cast<int>(date.year()),           static_cast<unsigned>(date.month()),
            static_cast<unsigned>(date.day()),       static_cast<unsigned>(in_day / 3600),
            static_cast<unsigned>(in_day / 60 % 60), static_cast<unsigned>(in_day % 60)};
}

// FILETIME (100-nanosecond intervals since 1601-01-01 UTC) in whole seconds
// since 1970-01-01, negative before it.
inline std::int64_t unix_seconds_of_filetime(std::uint64_t filetime) {
    constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
    return static_cast<std::int64_t>(filetime / 10000000) - kSecondsFrom1601To1970;
}

// The same, with what it holds under its whole seconds in `ticks`
// (100-nanosecond intervals), from the one division.
inline std::int64_t unix_seconds_of_filetime(std::uint64_t filetime, std::uint32_t& ticks) {
    constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
    const std::uint64_t seconds = filetime / 10000000;
    ticks = static_cast<std::uint32_t>(filetime - seconds * 10000000);
    return static_cast<std::int64_t>(seconds) - kSecondsFrom1601To1970;
}

}  // namespace zivirozo::logs
