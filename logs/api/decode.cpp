#include "logs/api/make_event.h"
#include "zivirozo/logs/decoded_event.h"

namespace zivirozo::logs {
namespace {

// Keeps what the run made of the one event it is given.
class DecodedCapture final : public RunObserver {
  public:
    std::optional<Decoded> decoded;

    void event(const RunEvent& event) override {
        if (event.decoded)
            decoded = api::make_decoded(event.record.event, event.text, event.family);
    }
    void problem(const Problem&) override {}
    void progress(std::uint64_t, std::uint64_t) override {}
    bool stopped() const override { return false; }
};

}  // namespace

// Through a run, so that aliases and the packet's length are judged as for
// an event read from a log.
std::optional<Decoded> decode(std::string_view source, std::uint32_t event_id,
                              std::span<const std::string> strings,
                              std::span<const std::uint8_t> data, const RunOptions& options) {
    LogEvent event;
    event.source = source;
    event.event_id = event_id;
    event.strings.assign(strings.begin(), strings.end());
    event.data.assign(data.begin(), data.end());
    DecodedCapture capture;
    Run run(options, capture);
    run.begin_input({});
    run.decode_given(event);
    run.end_input();
    return std::move(capture.decoded);
}

}  // namespace zivirozo::logs
