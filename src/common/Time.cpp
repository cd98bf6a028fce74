/*
 * Converts between instants, ISO-8601 text and local calendar fields. Instants are UTC
 * milliseconds throughout; the process's time zone enters only through toLocal and fromLocal,
 * which rest on the C library. tryParseIso holds the whole grammar and reads the text once from
 * left to right with a Cursor, while parseIso only turns its empty answer into an exception.
 */
#include "common/Time.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace tilva::common {

using namespace std::chrono;

TimeParseError::TimeParseError(std::string_view text)
    : std::invalid_argument("Date invalide: " + std::string(text))
{}

Instant now()
{
    return time_point_cast<milliseconds>(system_clock::now());
}

std::int64_t toMillis(Instant instant)
{
    return instant.time_since_epoch().count();
}

Instant fromMillis(std::int64_t millis)
{
    return Instant(milliseconds(millis));
}

std::string toIso(Instant instant)
{
    // floor rounds towards the past, which keeps the time of day from going negative before 1970:
    // -1 ms falls on 1969-12-31 with 23:59:59.999 left over, where truncation would give
    // 1970-01-01 and a remainder of -1 ms.
    const auto dayPoint = floor<days>(instant);
    const year_month_day ymd(dayPoint);
    const auto inDay = instant - dayPoint;
    const auto h = duration_cast<hours>(inDay);
    const auto m = duration_cast<minutes>(inDay - h);
    const auto s = duration_cast<seconds>(inDay - h - m);
    const auto ms = inDay - h - m - s;
    const int y = static_cast<int>(ymd.year());
    char buffer[48];
    if (y >= 0 && y <= 9999) {
        std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", y,
                      static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                      static_cast<int>(h.count()), static_cast<int>(m.count()),
                      static_cast<int>(s.count()), static_cast<int>(ms.count()));
    } else {
        // Expanded years, as ISO-8601 writes them outside 0000..9999.
        std::snprintf(buffer, sizeof buffer, "%c%06d-%02u-%02uT%02d:%02d:%02d.%03dZ",
                      y < 0 ? '-' : '+', y < 0 ? -y : y, static_cast<unsigned>(ymd.month()),
                      static_cast<unsigned>(ymd.day()), static_cast<int>(h.count()),
                      static_cast<int>(m.count()), static_cast<int>(s.count()),
                      static_cast<int>(ms.count()));
    }
    return buffer;
}

namespace {

// A reading position in a text that it views but doesn't own. A failed digits() may already have
// moved the position, so the parser gives up at a failure and doesn't try another form.
class Cursor
{
public:
    explicit Cursor(std::string_view text)
        : text_(text)
    {}

    bool done() const { return pos_ == text_.size(); }
    // The '\0' at the end lets take() refuse an expected character there without a bounds check of
    // its own.
    char peek() const { return done() ? '\0' : text_[pos_]; }
    bool take(char c)
    {
        if (peek() == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // Exactly `count` digits.
    bool digits(int count, int &out)
    {
        int value = 0;
        for (int i = 0; i < count; ++i) {
            if (done() || !std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
                return false;
            }
            value = value * 10 + (text_[pos_++] - '0');
        }
        out = value;
        return true;
    }
    // One or more digits; returns the count read.
    int fraction(int &millis)
    {
        int count = 0;
        int value = 0;
        while (!done() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
            // Digits after the third are consumed but dropped, not rounded: ".123456" gives 123.
            // The loop below scales short fractions, so ".5" gives 500.
            if (count < 3) {
                value = value * 10 + (text_[pos_] - '0');
            }
            ++count;
            ++pos_;
        }
        for (int i = count; i < 3; ++i) {
            value *= 10;
        }
        millis = value;
        return count;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace

std::optional<Instant> tryParseIso(std::string_view text)
{
    Cursor c(text);
    int y = 0;
    int mo = 0;
    int d = 0;
    if (!c.digits(4, y) || !c.take('-') || !c.digits(2, mo) || !c.take('-') || !c.digits(2, d)) {
        return std::nullopt;
    }
    const year_month_day ymd{year(y), month(static_cast<unsigned>(mo)),
                             day(static_cast<unsigned>(d))};
    // Refuses days that the month doesn't have, such as 2025-02-30, before they can roll over into
    // the next month.
    if (!ymd.ok()) {
        return std::nullopt;
    }
    if (c.done()) {
        return Instant(sys_days(ymd));
    }
    if (!c.take('T') && !c.take(' ')) {
        return std::nullopt;
    }
    int h = 0;
    int mi = 0;
    int s = 0;
    int ms = 0;
    if (!c.digits(2, h) || !c.take(':') || !c.digits(2, mi)) {
        return std::nullopt;
    }
    if (c.take(':')) {
        if (!c.digits(2, s)) {
            return std::nullopt;
        }
        // A point must be followed by at least one digit, so "09:30:00." is refused.
        if (c.take('.') && c.fraction(ms) == 0) {
            return std::nullopt;
        }
    }
    // Hour 24 is accepted only as 24:00:00.000, which becomes midnight of the following day. A
    // leap second, 60, is refused.
    if (h > 24 || mi > 59 || s > 59 || (h == 24 && (mi != 0 || s != 0 || ms != 0))) {
        return std::nullopt;
    }
    if (c.done()) {
        return fromLocal(y, mo, d, h, mi, s, ms);
    }
    int offsetMinutes = 0;
    if (c.take('Z')) {
        offsetMinutes = 0;
    } else if (c.peek() == '+' || c.peek() == '-') {
        const int sign = c.peek() == '-' ? -1 : 1;
        c.take(c.peek());
        int oh = 0;
        int om = 0;
        if (!c.digits(2, oh)) {
            return std::nullopt;
        }
        // The colon is optional: "+05:30" and "+0530" both give 330 minutes.
        c.take(':');
        if (!c.digits(2, om) || oh > 23 || om > 59) {
            return std::nullopt;
        }
        offsetMinutes = sign * (oh * 60 + om);
    } else {
        return std::nullopt;
    }
    if (!c.done()) {
        return std::nullopt;
    }
    const auto local = sys_days(ymd) + hours(h) + minutes(mi) + seconds(s) + milliseconds(ms);
    // The offset is how far local time runs ahead of UTC, so it is subtracted: 09:30+05:30 is
    // 04:00Z.
    return Instant(local - minutes(offsetMinutes));
}

Instant parseIso(std::string_view text)
{
    if (auto parsed = tryParseIso(text)) {
        return *parsed;
    }
    throw TimeParseError(text);
}

LocalTime toLocal(Instant instant)
{
    const auto millis = toMillis(instant);
    auto secs = static_cast<std::time_t>(millis / 1000);
    int ms = static_cast<int>(millis % 1000);
    // Division truncates towards zero, so before 1970 a second is borrowed: -1 ms gives 0 s and -1
    // ms, then -1 s and 999 ms.
    if (ms < 0) {
        ms += 1000;
        --secs;
    }
    std::tm tm{};
    localtime_r(&secs, &tm);
    LocalTime out;
    out.year = tm.tm_year + 1900;
    out.month = tm.tm_mon + 1;
    out.day = tm.tm_mday;
    out.hour = tm.tm_hour;
    out.minute = tm.tm_min;
    out.second = tm.tm_sec;
    out.millisecond = ms;
    out.weekday = tm.tm_wday;
    return out;
}

Instant fromLocal(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // Leaves it to mktime to find out whether summer time applies on that date; 0 would declare
    // standard time and shift summer hours.
    tm.tm_isdst = -1;
    const std::time_t secs = std::mktime(&tm);
    return fromMillis(static_cast<std::int64_t>(secs) * 1000 + millisecond);
}

Instant startOfLocalDay(Instant instant)
{
    const LocalTime local = toLocal(instant);
    // Goes through the calendar date because a local day may last 23 or 25 hours when the clocks
    // change.
    return fromLocal(local.year, local.month, local.day);
}

} // namespace tilva::common
