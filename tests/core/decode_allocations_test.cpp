// Decoding allocates nothing: formatted pieces are built in line buffers on
// the decoders' stacks and every table is constant data. Counted over a mixed
// log through the entries: the size-aware one, the export to a descriptor,
// and the one of an event's fields.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "core/record_fields.h"
#include "support/allocation_counter.h"
#include "support/sample_log.h"
#include "zivirozo/zivirozo.h"

namespace zivirozo::testing {
namespace {

struct Tally {
    std::size_t pieces = 0;
    std::size_t bytes = 0;
};

int ZIVIROZO_CALL tally_piece(void* context, const char*, size_t length) {
    auto& tally = *static_cast<Tally*>(context);
    ++tally.pieces;
    tally.bytes += length;
    return 1;
}

TEST(DecodeAllocationTest, MixedLogDecodesWithoutAllocating) {
    // The count sees both kinds of allocation, so a zero below means something.
    const ProbeCounts probe = count_one_allocation_of_each_kind();
    ASSERT_EQ(probe.operator_new_calls, 1u);
    ASSERT_EQ(probe.c_library_calls, 1u);

    const SampleLog log = sample_log(LogMix::mixed, 2000);
    const int null_fd = open("/dev/null", O_WRONLY);
    ASSERT_GE(null_fd, 0);
    void* const out = reinterpret_cast<void*>(static_cast<std::intptr_t>(null_fd));
    Tally tally;
    std::vector<RecordFields> fields;
    for (std::size_t i = 0; i < log.size(); ++i)
        fields.push_back(record_fields(log.record_bytes(i)).value());
    std::size_t decoded = 0;
    std::size_t exported = 0;
    std::size_t from_fields = 0;
    std::size_t new_calls = 0;
    std::size_t c_calls = 0;
    {
        const AllocationCount count;
        for (std::size_t i = 0; i < log.size(); ++i)
            decoded += static_cast<std::size_t>(
                zivirozo_decode(log.record(i), log.record_size(i), tally_piece, &tally));
        for (std::size_t i = 0; i < log.size(); ++i)
            exported += static_cast<std::size_t>(PrintHalvorenEvent(out, log.record(i)));
        for (const RecordFields& event : fields)
            from_fields += static_cast<std::size_t>(zivirozo_decode_event(
                event.source.c_str(), event.event_id, event.string_pointers.data(),
                event.strings.size(), event.data.data(), event.data.size(), tally_piece, &tally));
        new_calls = count.operator_new_calls();
        c_calls = count.c_library_calls();
    }
    close(null_fd);
    EXPECT_EQ(new_calls, 0u);
    EXPECT_EQ(c_calls, 0u);
    // The log was really decoded: most records are the library's, some are not.
    EXPECT_GT(decoded, log.size() / 2);
    EXPECT_LT(decoded, log.size());
    EXPECT_EQ(exported, decoded);
    EXPECT_EQ(from_fields, decoded);
    EXPECT_GT(tally.bytes, 50 * log.size());
}

}  // namespace
}  // namespace zivirozo::testing
