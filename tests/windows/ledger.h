// The host's account of its checks: each check passes or fails with a line
// that says what was compared, and the run ends with one summary line.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace zivirozo::testing {

class Ledger {
  public:
    // Counts one check; a failure is printed with `what` at once.
    bool expect(bool ok, std::string_view what) {
        ++(ok ? passed_ : failed_);
        if (!ok) std::printf("FAILED: %.*s\n", static_cast<int>(what.size()), what.data());
        return ok;
    }

    // The closing line: "N passed, N failed".
    int finish() const {
        std::printf("%d passed, %d failed\n", passed_, failed_);
        return failed_ == 0 && passed_ > 0 ? 0 : 1;
    }

  private:
    int passed_ = 0;
    int failed_ = 0;
};

// Shows text with its control characters escaped, for failure messages.
inline std::string visible(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace zivirozo::testing
