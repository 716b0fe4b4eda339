// The dump's row and group layout, piece by piece.
#include <gtest/gtest.h>

#include "support/decoded_pieces.h"

namespace zivirozo::testing {
namespace {

using Pieces = std::vector<std::string>;

Decoded dump_of(const Bytes& data) {
    EventLogRecord record;
    record.strings.clear();
    record.data = data;
    return decode(record.bytes());
}

TEST(UnknownCodeDumpTest, EmptyDataWritesTitleAndLineEnds) {
    EXPECT_EQ(dump_of({}).pieces, (Pieces{"\r\n----->Unknown Event Code", "\r\nData:", "\r\n"}));
}

TEST(UnknownCodeDumpTest, RowsOfSixteenGroupsOfFour) {
    Bytes data(20);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i);
    Pieces expected = {"\r\n----->Unknown Event Code", "\r\nData:"};
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (i % 16 == 0) expected.push_back("\r\n");
        if (i % 4 == 0) expected.push_back(" ");
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02X ", static_cast<unsigned>(i));
        expected.push_back(byte);
    }
    expected.push_back("\r\n");
    const Decoded out = dump_of(data);
    EXPECT_EQ(out.pieces, expected);
    EXPECT_EQ(out.text(),
              "\r\n----->Unknown Event Code\r\nData:"
              "\r\n 00 01 02 03  04 05 06 07  08 09 0A 0B  0C 0D 0E 0F "
              "\r\n 10 11 12 13 \r\n");
}

TEST(UnknownCodeDumpTest, FullPacketIsSeventySevenPieces) {
    // 0xF01A is unknown to both families.
    for (const char* source : {"Halvoren", "Tessvik"}) {
        const Decoded out = decode(bare_event(source, 0xF01A0000, 0xAABBCCDD));
        EXPECT_EQ(out.pieces.size(), 77u) << source;
        EXPECT_NE(out.text().find(" DD CC BB AA "), std::string::npos) << source;
        EXPECT_NE(out.text().find("\r\n 00 FF FF FF  00 00 1A F0 \r\n"), std::string::npos)
            << source;
    }
}

TEST(UnknownCodeDumpTest, FollowsTheAdapterHeader) {
    const Decoded out = decode(adapter_event("Tessvik", {.event_word = 0x200B0000}));
    ASSERT_GE(out.pieces.size(), 4u);
    EXPECT_EQ(out.pieces[0], "Adapter:   ");
    EXPECT_EQ(out.pieces[3], "\r\n----->Unknown Event Code");
}

}  // namespace
}  // namespace zivirozo::testing
