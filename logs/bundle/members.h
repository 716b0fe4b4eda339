// The members of a bundle read as inputs of a run: the one place that decides
// what a bundle's own problem does to the answer.
#pragma once

#include <cstdint>
#include <string_view>

#include "zivirozo/logs/bundle.h"
#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/problem_kind.h"
#include "zivirozo/logs/run.h"

namespace zivirozo::logs {

// Told as each member of a bundle is read.
class MemberHooks {
  public:
    virtual ~MemberHooks() = default;
    virtual void member_begins(std::string_view name) = 0;
    virtual void member_ends() = 0;
    // True once the reader wants no more of the bundle.
    virtual bool stopped() const { return false; }
};

// Reads each member of the bundle `input` with `run`, as an input of its own;
// a problem of the bundle is one of an input named by it, of the kind
// bundle_problem_kind() (bundle.h) gives it.
void read_members(Run& run, std::string_view name, ByteSource& input, MemberHooks* hooks);

}  // namespace zivirozo::logs
