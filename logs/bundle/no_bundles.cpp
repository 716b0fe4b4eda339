// Builds without libarchive (the Windows tool, the page): bundles are told
// apart from logs, and refused with the way out.
#include "zivirozo/logs/bundle.h"

namespace zivirozo::logs {

bool bundles_supported() {
    return false;
}

void read_bundle(std::string_view name, ByteSource&, BundleVisitor& visitor, const BundleLimits&) {
    visitor.problem(name,
                    "a bundle (gzip, zip or tar), which this build does not open: unpack it "
                    "and give its logs");
}

}  // namespace zivirozo::logs
