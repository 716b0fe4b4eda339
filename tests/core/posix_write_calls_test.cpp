// The export makes one write() per piece and no other: for a record of every
// kind the sample log holds, the calls on the descriptor and the bytes they
// carry are exactly the pieces and the text of the size-aware entry.
#include <gtest/gtest.h>

#include <cstdint>

#include <fcntl.h>
#include <unistd.h>

#include "support/decoded_pieces.h"
#include "support/sample_log.h"
#include "support/write_standin.h"
#include "zivirozo/zivirozo.h"

namespace zivirozo::testing {
namespace {

constexpr std::size_t kDataOffsetField = 52;
constexpr std::size_t kEventWordInPacket = 52;

TEST(PosixWriteCallsTest, OneCallPerPieceForEveryKindOfRecord) {
    const SampleLog catalogue = sample_log_catalogue();
    const int fd = open("/dev/null", O_WRONLY);
    ASSERT_GE(fd, 0);
    void* const out = reinterpret_cast<void*>(static_cast<std::intptr_t>(fd));
    std::size_t decoded = 0;
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        const auto span = catalogue.record_bytes(i);
        const Bytes record(span.begin(), span.end());
        const Decoded expected = decode(record);

        arm_writes(fd);
        const int result = PrintHalvorenEvent(out, record.data());
        const int calls = armed_write_calls();
        const std::size_t bytes = armed_write_bytes();
        const int elsewhere = other_write_calls();
        disarm_writes();

        SCOPED_TRACE(::testing::Message()
                     << "record " << i << ", event word 0x" << std::hex
                     << field32(record, field32(record, kDataOffsetField) + kEventWordInPacket));
        EXPECT_EQ(result, expected.result);
        EXPECT_EQ(calls, static_cast<int>(expected.pieces.size()));
        EXPECT_EQ(bytes, expected.text().size());
        EXPECT_EQ(elsewhere, 0);
        decoded += static_cast<std::size_t>(result);
    }
    close(fd);
    EXPECT_GT(decoded, catalogue.size() / 2);
    EXPECT_LT(decoded, catalogue.size());  // the records of other sources are in it too
}

}  // namespace
}  // namespace zivirozo::testing
