// A program built against the installed headers and the shared log library
// alone: a session over a bundle, its events through the field table. Prints
// "INPUTS EVENTS KINDS": the inputs the session began, the events it handed
// on, and how many of them have a kind by the table.
//   session_consumer BUNDLE
#include <cstdio>
#include <string_view>

#include "zivirozo/logs/bundle.h"
#include "zivirozo/logs/fields.h"
#include "zivirozo/logs/session.h"

namespace logs = zivirozo::logs;

namespace {

class Counter final : public logs::SessionObserver {
  public:
    unsigned inputs = 0, events = 0, kinds = 0;
    void input_begins(std::string_view, bool) override { ++inputs; }
    void input_ends(const logs::InputReport&) override {}
    void event(const logs::RunEvent& event) override {
        ++events;
        const logs::EventValues& values =
            reader_.read(event.record, event.decoded, event.text, true);
        const logs::EventFieldRow& row = logs::field_row(logs::EventField::kKind);
        if (values.has(row) && !logs::field_value(row, values).text.empty()) ++kinds;
    }
    void problem(const logs::Problem&) override {}
    void progress(std::uint64_t, std::uint64_t) override {}
    bool stopped() const override { return false; }

  private:
    logs::EventValueReader reader_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    if (!logs::bundles_supported()) {
        std::puts("no bundles in this build");
        return 1;
    }
    Counter counter;
    logs::Session session({}, counter, 1);
    session.read_path(argv[1]);
    if (!session.several()) return 1;
    std::printf("%u %u %u\n", counter.inputs, counter.events, counter.kinds);
    return session.end().exit_code;
}
