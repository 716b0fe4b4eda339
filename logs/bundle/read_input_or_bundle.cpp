#include "logs/bundle/members.h"
#include "zivirozo/logs/bundle.h"

namespace zivirozo::logs {
namespace {

class RunMembers final : public BundleVisitor {
  public:
    RunMembers(Run& run, std::string_view bundle, MemberHooks* hooks)
        : run_(run), bundle_(bundle), hooks_(hooks) {}
    void member(std::string_view name, ByteSource& source) override {
        ++members_;
        if (hooks_) hooks_->member_begins(name);
        // "logs.zip:inner.tar:System.evtx" is inner.tar:System.evtx in logs.zip.
        const std::string_view path =
            name.size() > bundle_.size() ? name.substr(bundle_.size() + 1) : name;
        run_.read_input(name, source, path);
        if (hooks_) hooks_->member_ends();
    }
    void problem(std::string_view name, std::string_view what) override {
        run_.input_problem(name, bundle_problem_kind(members_), {}, what);
    }
    bool stopped() const override { return hooks_ && hooks_->stopped(); }

  private:
    Run& run_;
    std::string_view bundle_;
    MemberHooks* hooks_;
    std::uint64_t members_ = 0;
};

}  // namespace

ProblemKind bundle_problem_kind(std::uint64_t members) {
    return members == 0 ? ProblemKind::kBundleNotRead : ProblemKind::kDamagedBundle;
}

void read_members(Run& run, std::string_view name, ByteSource& input, MemberHooks* hooks) {
    RunMembers members(run, name, hooks);
    read_bundle(name, input, members);
}

void read_input_or_bundle(Run& run, std::string_view name, ByteSource& input) {
    if (peek_bundle(input) == BundleKind::kNone) {
        run.read_input(name, input);
        return;
    }
    read_members(run, name, input, nullptr);
}

}  // namespace zivirozo::logs
