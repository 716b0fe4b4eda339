// A minimal program over the log library (zivirozo/logs.h), as a monitoring
// agent or a collection script would use it: each log named on the command
// line is read, its adapter events decoded and printed as the tool prints
// them; what could not be read is reported with its place.
//
//   print_log_events LOG...   (.evtx, .evt, or ANSI event log records)
#include <cstdio>
#include <memory>
#include <string>

#include "zivirozo/logs.h"

namespace {

class PrintEvents final : public zivirozo::logs::RunObserver {
  public:
    PrintEvents()
        : renderer_(
              zivirozo::logs::make_renderer(zivirozo::logs::OutputFormat::kText, false, out_)) {}

    void event(const zivirozo::logs::RunEvent& event) override {
        renderer_->decoded(event.record, event.text);
    }
    void problem(const zivirozo::logs::Problem& problem) override {
        const std::string line = zivirozo::logs::problem_text(problem) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    void progress(std::uint64_t, std::uint64_t) override {}
    bool stopped() const override { return false; }

  private:
    // Standard output as the renderer's sink.
    struct Stdout final : zivirozo::logs::TextSink {
        void write(std::string_view text) override {
            std::fwrite(text.data(), 1, text.size(), stdout);
        }
    } out_;
    std::unique_ptr<zivirozo::logs::Renderer> renderer_;
};

}  // namespace

int main(int argc, char** argv) {
    PrintEvents printer;
    zivirozo::logs::Run run({}, printer);
    for (int i = 1; i < argc; ++i) run.read_path(argv[i]);
    const zivirozo::logs::Counts& counts = run.total_counts();
    std::fprintf(stderr, "%llu records read, %llu adapter events decoded\n",
                 static_cast<unsigned long long>(counts.read),
                 static_cast<unsigned long long>(counts.decoded));
    // As the tool's exit codes: 1 when an input was not read at all, 3 when
    // some of one was damaged.
    switch (counts.outcome()) {
        case zivirozo::logs::Outcome::kComplete:
            return 0;
        case zivirozo::logs::Outcome::kDamaged:
            return 3;
        case zivirozo::logs::Outcome::kNotRead:
            break;
    }
    return 1;
}
