// Lists a log's adapter events with the log library's Log: one line each,
// record, time (UTC), family, adapter and kind, tab-separated; what could not
// be read goes to standard error with its place.
//
//   list_adapter_events LOG   (.evtx, .evt, ANSI event log records, XML export)
#include <chrono>
#include <cstdio>
#include <exception>

#include "zivirozo/logs.h"

namespace {

// "2024-03-01T08:00:14Z", to the second, as the tool's JSON gives it.
void print_time(zivirozo::logs::EventTime time) {
    using namespace std::chrono;
    const auto day = floor<days>(time);
    const year_month_day date(day);
    const hh_mm_ss in_day(floor<seconds>(time - day));
    std::printf("%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(in_day.hours().count()),
                static_cast<int>(in_day.minutes().count()),
                static_cast<int>(in_day.seconds().count()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: list_adapter_events LOG\n");
        return 2;
    }
    try {
        auto log = zivirozo::logs::Log::open(argv[1]);
        for (const zivirozo::logs::Event& event : log) {
            const auto& decoded = event.decoded();
            if (!decoded) continue;
            std::printf("%llu\t", static_cast<unsigned long long>(event.record_id));
            print_time(event.time_created);
            std::printf("\t%s\t%s\t%s\n", decoded->family.c_str(),
                        decoded->adapter ? decoded->adapter->c_str() : "-", decoded->kind.c_str());
        }
        // Worded as the tool words them; problem.place holds the record
        // number, chunk and offset as numbers for a program that acts on them.
        for (const zivirozo::logs::Problem& problem : log.problems())
            std::fprintf(stderr, "%s\n", zivirozo::logs::problem_text(problem).c_str());
        return log.outcome() == zivirozo::logs::Outcome::kComplete ? 0 : 3;
    } catch (const zivirozo::logs::Error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
