#include "zivirozo/logs/bundle.h"

namespace zivirozo::logs {
namespace {

class RunMembers final : public BundleVisitor {
  public:
    explicit RunMembers(Run& run) : run_(run) {}
    void member(std::string_view name, ByteSource& source) override {
        run_.read_input(name, source);
    }
    void problem(std::string_view name, std::string_view what) override {
        run_.begin_input(name);
        run_.sink().unreadable({}, what);
        run_.end_input();
    }

  private:
    Run& run_;
};

}  // namespace

void read_input_or_bundle(Run& run, std::string_view name, ByteSource& input) {
    if (peek_bundle(input) == BundleKind::kNone) {
        run.read_input(name, input);
        return;
    }
    RunMembers members(run);
    read_bundle(name, input, members);
}

}  // namespace zivirozo::logs
