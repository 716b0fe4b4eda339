#include "logs/partial/wire.h"

namespace zivirozo::logs::wire {
namespace {

// A problem's place: its part, which numbers it has, then those.
std::optional<std::uint64_t> ProblemPlace::*const kPlaceNumbers[] = {
    &ProblemPlace::chunk,       &ProblemPlace::chunk_offset, &ProblemPlace::record,
    &ProblemPlace::last_record, &ProblemPlace::offset,       &ProblemPlace::line,
    &ProblemPlace::column,
};

}  // namespace

void Writer::event(const LogEvent& event) {
    u64(event.record_number);
    i64(event.time_generated);
    i64(event.time_written);
    u32(event.event_id);
    u32(std::uint32_t{event.event_type} << 16 | event.event_category);
    text(event.source);
    text(event.computer);
    text(event.user_sid);
    u64(event.strings.size());
    for (const std::string& string : event.strings) text(string);
    text(std::string_view(reinterpret_cast<const char*>(event.data.data()), event.data.size()));
}

LogEvent Reader::event() {
    LogEvent event;
    event.record_number = u64();
    event.time_generated = i64();
    event.time_written = i64();
    event.event_id = u32();
    const std::uint32_t type_and_category = u32();
    event.event_type = static_cast<std::uint16_t>(type_and_category >> 16);
    event.event_category = static_cast<std::uint16_t>(type_and_category);
    event.source = text();
    event.computer = text();
    event.user_sid = text();
    event.strings.resize(count(8));
    for (std::string& string : event.strings) string = text();
    const std::string data = text();
    event.data.assign(data.begin(), data.end());
    return event;
}

void Writer::problem(const Problem& problem) {
    u8(static_cast<std::uint8_t>(problem.kind));
    text(problem.member);
    u8(static_cast<std::uint8_t>(problem.place.part));
    std::uint8_t mask = 0;
    for (std::size_t i = 0; i < std::size(kPlaceNumbers); ++i)
        if (problem.place.*kPlaceNumbers[i]) mask |= static_cast<std::uint8_t>(1u << i);
    u8(mask);
    for (const auto number : kPlaceNumbers)
        if (problem.place.*number) u64(*(problem.place.*number));
    text(problem.what);
}

Problem Reader::problem() {
    Problem problem;
    const std::uint8_t kind = u8();
    if (kind > static_cast<std::uint8_t>(ProblemKind::kNote)) fail("no such kind of problem");
    problem.kind = static_cast<ProblemKind>(kind);
    problem.member = text();
    const std::uint8_t part = u8();
    if (part > static_cast<std::uint8_t>(PlacePart::kPasted)) fail("no such part of a file");
    problem.place.part = static_cast<PlacePart>(part);
    const std::uint8_t mask = u8();
    std::size_t bit = 0;
    for (const auto number : kPlaceNumbers) {
        if (mask & (1u << bit++)) {
            const std::uint64_t value = u64();
            (problem.place.*number).emplace(value);
        }
    }
    problem.what = text();
    return problem;
}

}  // namespace zivirozo::logs::wire
