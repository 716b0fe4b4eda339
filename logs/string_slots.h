// The insertion strings of one record after another, read into the same
// event: a record with fewer strings than the one before sets the rest aside
// rather than freeing their room, and a record with more takes them back, so
// that a reader's strings stop allocating once they have held the longest.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace zivirozo::logs {

class StringSlots {
  public:
    // String `index` of `strings`, which holds `index` already: empty, with
    // the room it had.
    std::string& next(std::vector<std::string>& strings, std::size_t index) {
        if (index == strings.size()) {
            if (spare_.empty()) {
                strings.emplace_back();
            } else {
                strings.push_back(std::move(spare_.back()));
                spare_.pop_back();
            }
        }
        std::string& string = strings[index];
        string.clear();
        return string;
    }

    // Leaves the first `count` of `strings`, the others set aside.
    void keep(std::vector<std::string>& strings, std::size_t count) {
        while (strings.size() > count) {
            spare_.push_back(std::move(strings.back()));
            strings.pop_back();
        }
    }

  private:
    std::vector<std::string> spare_;
};

}  // namespace zivirozo::logs
