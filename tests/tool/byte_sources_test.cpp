// The tool's file and stream sources: positioned reads of a file, and a
// stream that reads forward only but gives its first bytes again.
#include <gtest/gtest.h>

#include "logs/file_source.h"
#include "tool_fixture.h"

namespace zivirozo::logs::testing {
namespace {

class ByteSourceTest : public ToolTest {
  protected:
    void SetUp() override {
        ToolTest::SetUp();
        for (std::size_t i = 0; i < 5000; ++i)
            content_.push_back(static_cast<char>(i * 7 + i / 256));
        write_file(path("input"), content_);
    }
    OwnedFile open() const { return OwnedFile(std::fopen(path("input").c_str(), "rb")); }

    struct Read {
        std::uint64_t offset;
        std::size_t count;
        std::size_t expected;  // bytes read; they must be the file's own
    };
    void expect_reads(ByteSource& source, std::initializer_list<Read> reads) const {
        for (const Read& r : reads) {
            Bytes out(r.count);
            const std::size_t got = source.read_at(r.offset, out);
            EXPECT_EQ(got, r.expected) << "at " << r.offset;
            if (got == r.expected && got > 0) {
                EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(got)),
                          content_.substr(r.offset, got))
                    << "at " << r.offset;
            }
        }
        EXPECT_EQ(source.error(), "");
    }

    std::string content_;
};

TEST_F(ByteSourceTest, AFileIsReadAtAnyOffset) {
    FileSource source(open(), content_.size());
    EXPECT_TRUE(source.seekable());
    EXPECT_EQ(source.size(), content_.size());
    expect_reads(source,
                 {{4000, 100, 100}, {10, 8, 8}, {4990, 100, 10}, {5000, 4, 0}, {0, 5000, 5000}});
}

TEST_F(ByteSourceTest, AStreamReadsForwardAndGivesItsFirstBytesAgain) {
    const std::unique_ptr<StreamSource> stream = make_file_stream(open().release(), true);
    StreamSource& source = *stream;
    EXPECT_FALSE(source.seekable());
    EXPECT_EQ(source.size(), std::nullopt);
    constexpr std::uint64_t kHeld = StreamSource::kHeldHead;
    expect_reads(source, {
                             {0, 8, 8},
                             {0, 40, 40},            // the held first bytes, then on
                             {kHeld + 100, 50, 50},  // a gap read and dropped
                             {kHeld - 44, 60, 44},   // held bytes only: the rest is gone
                             {kHeld + 120, 10, 0},   // behind the stream
                             {4990, 100, 10},        // the end
                         });
}

}  // namespace
}  // namespace zivirozo::logs::testing
