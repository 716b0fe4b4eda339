// The writing side of the golden corpus, for the native test program.
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <unordered_set>

#include "support/golden_corpus.h"

namespace zivirozo::testing {
namespace {

// Appends each distinct entry to the file once. The mutex covers both the set and the stream, so
// entries from different threads don't interleave.
class CorpusWriter {
  public:
    CorpusWriter() {
        if (const char* path = std::getenv("ZIVIROZO_GOLDEN_CORPUS"); path && *path)
            file_.open(path, std::ios::binary | std::ios::trunc);
    }

    bool enabled() const { return file_.is_open(); }

    void add(std::string entry) {
        const std::lock_guard<std::mutex> lock(mutex_);
        // The whole entry is the key, so one record with two different outputs is written twice.
        if (!seen_.insert(entry).second) return;
        file_.write(entry.data(), static_cast<std::streamsize>(entry.size()));
        file_.flush();
    }

  private:
    std::mutex mutex_;
    std::ofstream file_;
    std::unordered_set<std::string> seen_;
};

}  // namespace

void add_to_golden_corpus(std::string_view record, int result,
                          const std::vector<std::string>& pieces) {
    // Built on the first call, thread-safely, so the environment is read once and the file
    // truncated once per process.
    static CorpusWriter writer;
    if (writer.enabled()) writer.add(golden_entry(record, result, pieces));
}

}  // namespace zivirozo::testing
