// The export keeps no shared state: eight threads decoding a mixed set of
// records at once, each to its own descriptor, produce exactly the text that
// one thread produces alone. The thread-sanitizer build runs this too.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "support/decoded_pieces.h"
#include "zivirozo/zivirozo.h"

namespace zivirozo::testing {
namespace {

std::vector<Bytes> mixed_records() {
    std::vector<Bytes> records;
    const std::uint32_t words[] = {0xF0000000, 0xF0030021, 0xF0050003, 0xF1000000, 0x2004FFFF,
                                   0x4005006F, 0x80140012, 0xF0010000, 0xF0020043, 0xF00D0005,
                                   0xF0140001, 0xF0180001, 0xF0EE0000, 0x12340000};
    std::uint32_t unique = 0x01020304;
    for (const char* source : {"Halvoren", "Tessvik", "tessvik", "Disk"}) {
        for (std::uint32_t word : words) {
            records.push_back(adapter_event(source, {.event_word = word, .unique_value = unique}));
            unique = unique * 2654435761u + 1;
        }
    }
    return records;
}

// Decodes every record through the export into a pipe and returns all text.
std::string decode_all_through_pipe(const std::vector<Bytes>& records) {
    int ends[2];
    if (pipe(ends) != 0) return "pipe failed";
    std::string text;
    std::thread reader([&] {
        char buffer[4096];
        for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
    });
    void* out = reinterpret_cast<void*>(static_cast<std::intptr_t>(ends[1]));
    for (int round = 0; round < 20; ++round)
        for (const Bytes& record : records) PrintHalvorenEvent(out, record.data());
    close(ends[1]);
    reader.join();
    close(ends[0]);
    return text;
}

TEST(ConcurrencyTest, EightThreadsWriteWhatOneThreadWrites) {
    const std::vector<Bytes> records = mixed_records();
    const std::string alone = decode_all_through_pipe(records);
    ASSERT_GT(alone.size(), 10000u);

    std::vector<std::string> texts(8);
    std::vector<std::thread> threads;
    for (std::string& text : texts)
        threads.emplace_back([&records, &text] { text = decode_all_through_pipe(records); });
    for (std::thread& thread : threads) thread.join();
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i], alone) << "thread " << i;
}

}  // namespace
}  // namespace zivirozo::testing
