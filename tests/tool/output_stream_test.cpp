// The tool's output stream takes lines written in its own room as it takes
// them through write(): the same bytes, leaving in the same blocks, so that
// problems on standard error fall between the same bytes as before.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "output_stream.h"

#if defined(__GLIBC__)
#include <sys/types.h>
#endif

namespace zivirozo::cli {
namespace {

#if defined(__GLIBC__)
// Each write that reaches the file, as it came.
struct Writes {
    std::vector<std::string> blocks;
};

ssize_t record_write(void* cookie, const char* bytes, std::size_t size) {
    static_cast<Writes*>(cookie)->blocks.emplace_back(bytes, size);
    return static_cast<ssize_t>(size);
}

// The writes that reach the file when `lines` go through the stream, each
// in the stream's room where it lends one (`in_place`, the room asked
// `slack` bytes larger than the line) or through write().
std::vector<std::string> blocks_of(const std::vector<std::string>& lines, bool in_place,
                                   std::size_t slack) {
    Writes writes;
    std::FILE* file = fopencookie(&writes, "w", {nullptr, record_write, nullptr, nullptr});
    EXPECT_NE(file, nullptr);
    std::setvbuf(file, nullptr, _IONBF, 0);
    {
        OutputStream stream(file);
        for (const std::string& line : lines) {
            char* room = in_place ? stream.room(line.size() + slack) : nullptr;
            if (room) {
                line.copy(room, line.size());
                stream.commit(line.size());
            } else {
                stream.write(line);
            }
        }
        EXPECT_TRUE(stream.flush());
    }
    std::fclose(file);
    return writes.blocks;
}

// Lines of `sizes`, each of its own letter, so that a byte out of place shows.
std::vector<std::string> lines_of(const std::vector<std::size_t>& sizes) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        lines.emplace_back(sizes[i], static_cast<char>('a' + i % 26));
    return lines;
}
#endif

TEST(OutputStream, LinesWrittenInPlaceLeaveInTheBlocksWriteSendsThem) {
#if !defined(__GLIBC__)
    GTEST_SKIP() << "the writes are watched through glibc's fopencookie";
#else
    std::mt19937 random(7);
    std::vector<std::size_t> mixed;
    for (int i = 0; i < 400; ++i) mixed.push_back(random() % 3000);
    struct Case {
        const char* what;
        std::vector<std::size_t> sizes;
    };
    const Case cases[] = {
        {"none", {}},
        {"one short line", {10}},
        {"a block to the byte", {kOutputBlock}},
        // The line that fills a block, at every place of the block's end
        // within it (and one byte short of it).
        {"over the end by one", {kOutputBlock - 1, 2, 5}},
        {"up to the end", {kOutputBlock - 7, 7, 3}},
        {"short of the end by one", {kOutputBlock - 8, 7, 3}},
        {"a line of a block after a start", {100, kOutputBlock, 50}},
        // Longer than the room lent: through write(), in the same blocks.
        {"longer than a block", {300, kOutputBlock + 1, 3 * kOutputBlock + 17, 9}},
        {"lines of every size", mixed},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = lines_of(c.sizes);
        const std::vector<std::string> by_write = blocks_of(lines, false, 0);
        std::string all;
        for (const std::string& line : lines) all += line;
        std::string sent;
        for (std::size_t i = 0; i < by_write.size(); ++i) {
            sent += by_write[i];
            if (i + 1 < by_write.size()) {
                EXPECT_EQ(by_write[i].size(), kOutputBlock) << c.what;
            }
        }
        EXPECT_EQ(sent, all) << c.what;
        for (const std::size_t slack : {std::size_t{0}, std::size_t{1}, std::size_t{4000}})
            EXPECT_EQ(blocks_of(lines, true, slack), by_write) << c.what << ", slack " << slack;
    }
#endif
}

}  // namespace
}  // namespace zivirozo::cli
