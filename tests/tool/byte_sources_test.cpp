// The tool's file and stream sources: positioned reads of a file (from
// several threads too), and a stream that reads forward only but gives its
// first bytes again; an .evtx file that shrinks while it is read, read on
// threads as on one.
#include <gtest/gtest.h>

#include <filesystem>

#include "logs/evtx/file_reader.h"
#include "logs/file_source.h"
#include "logwriter/event_mix.h"
#include "support/collecting_sink.h"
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

// The reads any thread may make give the file's bytes without moving the
// source's own place, and fall short, with no error, where the file has
// shrunk below the size the source was opened with.
TEST_F(ByteSourceTest, AFileIsReadFromAnyThreadWithoutMovingItsPlace) {
    if (!FileSource::kSharedReads) GTEST_SKIP() << "no positioned reads from threads here";
    FileSource source(open(), content_.size());
    const auto shared = [&](std::uint64_t offset, std::size_t count, std::string& error) {
        Bytes out(count);
        out.resize(source.read_shared(offset, out, error));
        return std::string(out.begin(), out.end());
    };
    std::string error;
    const Read reads[] = {{4000, 100, 100}, {10, 8, 8}, {4990, 100, 10}, {5000, 4, 0}};
    for (const Read& r : reads) {
        EXPECT_EQ(shared(r.offset, r.count, error), content_.substr(r.offset, r.expected))
            << "at " << r.offset;
        // read_at goes on from where it stood before.
        expect_reads(source, {{r.offset / 2, 16, 16}});
    }
    EXPECT_EQ(error, "");
    std::filesystem::resize_file(path("input"), 3000);
    EXPECT_EQ(shared(2900, 200, error), content_.substr(2900, 100));
    EXPECT_EQ(shared(3500, 200, error), "");
    EXPECT_EQ(error, "");
}

// A log that loses its end after it was opened (the size known then is
// gone) is read on threads as on one thread, and as the bytes it still
// holds are read from memory: the chunk the file now ends in read as cut,
// or the chunks ending before the missing one.
TEST_F(ByteSourceTest, AnEvtxFileThatShrinksIsReadTheSameOnThreads) {
    EventMix mix(4);
    std::vector<LogEvent> events;
    for (int i = 0; i < 6000; ++i) events.push_back(mix.next());
    const std::string log_path = write_log("shrinks.evtx", LogKind::kEvtx, events).path;
    const std::string whole = read_file(log_path);
    constexpr std::size_t kHeader = 4096;
    constexpr std::size_t kChunk = 65536;
    ASSERT_GT(whole.size(), kHeader + 16 * kChunk);
    const std::size_t ends[] = {
        kHeader + 13 * kChunk + 5000,  // inside a chunk
        kHeader + 13 * kChunk,         // where a chunk begins
        kHeader + 9 * kChunk + 1,      // one byte of a chunk
    };
    for (const std::size_t end : ends) {
        SCOPED_TRACE(end);
        const Bytes left(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(end));
        CollectingSink from_memory;
        MemorySource memory(left);
        evtx::read(memory, from_memory, 1);
        ASSERT_GT(from_memory.records.size(), 500u);
        for (const unsigned jobs : {1u, 2u, 3u}) {
            SCOPED_TRACE(jobs);
            write_file(log_path, whole);
            FileSource source(OwnedFile(std::fopen(log_path.c_str(), "rb")), whole.size());
            std::filesystem::resize_file(log_path, end);
            CollectingSink sink;
            evtx::read(source, sink, jobs);
            EXPECT_EQ(sink.calls, from_memory.calls);
        }
    }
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
