#include "zivirozo/logs/summary.h"

#include <algorithm>

namespace zivirozo::logs {

void Summary::add(std::string_view computer, std::string_view family,
                  const std::optional<std::string>& adapter, std::string_view kind,
                  std::int64_t time) {
    add(Key{std::string(computer), adapter, std::string(family), std::string(kind)},
        Tally{1, time, time});
}

void Summary::add(const Summary& other) {
    for (const auto& [key, tally] : other.tallies_) add(key, tally);
}

void Summary::add(const SummaryRow& row) {
    add(Key{row.computer, row.adapter, row.family, row.kind},
        Tally{row.count, row.first_seen, row.last_seen});
}

void Summary::add(const Key& key, const Tally& tally) {
    auto [entry, inserted] = tallies_.try_emplace(key, tally);
    if (inserted) return;
    Tally& sum = entry->second;
    sum.count += tally.count;
    sum.first_seen = std::min(sum.first_seen, tally.first_seen);
    sum.last_seen = std::max(sum.last_seen, tally.last_seen);
}

std::vector<SummaryRow> Summary::rows() const {
    std::vector<SummaryRow> rows;
    rows.reserve(tallies_.size());
    for (const auto& [key, tally] : tallies_) {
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
