#include "zivirozo/logs/summary.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace zivirozo::logs {

struct Summary::Impl {
    struct Tally {
        std::uint64_t count = 0;
        std::int64_t first_seen = 0;
        std::int64_t last_seen = 0;
    };
    using Key = std::tuple<std::string, std::optional<std::string>, std::string, std::string>;

    void add(const Key& key, const Tally& tally) {
        auto [entry, inserted] = tallies.try_emplace(key, tally);
        if (inserted) return;
        Tally& sum = entry->second;
        sum.count += tally.count;
        sum.first_seen = std::min(sum.first_seen, tally.first_seen);
        sum.last_seen = std::max(sum.last_seen, tally.last_seen);
    }

    std::map<Key, Tally> tallies;
};

// The tallies are made at the first event: a run without a summary, and each
// input's overview until it counts, hold none.
Summary::Summary() = default;
Summary::~Summary() = default;
Summary::Summary(const Summary& other)
    : impl_(other.impl_ ? std::make_unique<Impl>(*other.impl_) : nullptr) {}
Summary& Summary::operator=(const Summary& other) {
    if (this != &other) impl_ = other.impl_ ? std::make_unique<Impl>(*other.impl_) : nullptr;
    return *this;
}
Summary::Summary(Summary&& other) noexcept = default;
Summary& Summary::operator=(Summary&& other) noexcept = default;

void Summary::add(std::string_view computer, std::string_view family,
                  const std::optional<std::string>& adapter, std::string_view kind,
                  std::int64_t time) {
    if (!impl_) impl_ = std::make_unique<Impl>();
    impl_->add(Impl::Key{std::string(computer), adapter, std::string(family), std::string(kind)},
               Impl::Tally{1, time, time});
}

void Summary::add(const Summary& other) {
    if (!other.impl_ || other.impl_->tallies.empty()) return;
    if (&other == this) {
        for (auto& [key, tally] : impl_->tallies) {
            tally.count *= 2;
        }
        return;
    }
    if (!impl_) impl_ = std::make_unique<Impl>();
    for (const auto& [key, tally] : other.impl_->tallies) impl_->add(key, tally);
}

void Summary::add(const SummaryRow& row) {
    if (!impl_) impl_ = std::make_unique<Impl>();
    impl_->add(Impl::Key{row.computer, row.adapter, row.family, row.kind},
               Impl::Tally{row.count, row.first_seen, row.last_seen});
}

void Summary::clear() {
    if (impl_) impl_->tallies.clear();
}

std::vector<SummaryRow> Summary::rows() const {
    std::vector<SummaryRow> rows;
    if (!impl_) return rows;
    rows.reserve(impl_->tallies.size());
    for (const auto& [key, tally] : impl_->tallies) {
        const auto& [computer, adapter, family, kind] = key;
        rows.push_back(
            {computer, family, adapter, kind, tally.count, tally.first_seen, tally.last_seen});
    }
    // The map orders by computer, adapter, family and kind; a stable sort
    // keeps that order among kinds seen equally often.
    std::stable_sort(rows.begin(), rows.end(), [](const SummaryRow& a, const SummaryRow& b) {
        if (a.computer != b.computer) return a.computer < b.computer;
        if (a.adapter != b.adapter) return a.adapter < b.adapter;
        if (a.family != b.family) return a.family < b.family;
        return a.count > b.count;
    });
    return rows;
}

}  // namespace zivirozo::logs
