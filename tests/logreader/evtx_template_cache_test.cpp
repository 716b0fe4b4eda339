// A template that chunk after chunk defines again is parsed once per log: a
// later chunk's copy takes the tree of an earlier one only when its bytes
// give the same tree, wherever in its chunk it lies.
#include <gtest/gtest.h>

#include <algorithm>

#include "evtx_fixture.h"
#include "logs/evtx/chunk.h"
#include "support/collecting_sink.h"

namespace zivirozo::logs::testing {
namespace {

// A record whose own tree defines the names Event, System, Provider, Name,
// EventID, EventData and Data, which a template after it refers back to.
void literal_record(ChunkBuilder& chunk, std::uint64_t number) {
    chunk.add(number, [](XmlBuilder& x) {
        x.open("Event", false);
        x.close_start();
        x.open("System", false);
        x.close_start();
        x.open("Provider", true);
        x.attribute("Name");
        x.text("Literal");
        x.close_empty();
        x.open("EventID", false);
        x.close_start();
        x.text("7");
        x.end();
        x.end();
        x.open("EventData", false);
        x.close_start();
        x.open("Data", false);
        x.close_start();
        x.text("a");
        x.end();
        x.end();
        x.end();
    });
}

void classic_record(ChunkBuilder& chunk, std::uint64_t number) {
    ClassicValues values;
    values.provider = "Tessvik";
    values.event_id = 12;
    values.data = {{0x01, utf16("one")}, {0x01, utf16("two")}};
    chunk.add(number, [&](XmlBuilder& x) {
        x.instance(
            2, [](XmlBuilder& t) { classic_event(t, 2); }, classic_values(values));
    });
}

// `literals` records of their own, then one of the template.
Bytes chunk_of(std::size_t literals, std::uint64_t first) {
    ChunkBuilder chunk;
    for (std::size_t i = 0; i < literals; ++i) literal_record(chunk, first + i);
    classic_record(chunk, first + literals);
    return chunk.finish();
}

// The chunk with the first `from` in its names replaced by `to` (as long).
Bytes renamed(Bytes chunk, std::string_view from, std::string_view to) {
    const Bytes was = utf16(from), now = utf16(to);
    const auto at = std::search(chunk.begin() + 512, chunk.end(), was.begin(), was.end());
    EXPECT_NE(at, chunk.end());
    std::copy(now.begin(), now.end(), at);
    seal_chunk(chunk);
    return chunk;
}

CollectingSink read_in_turn(const std::vector<Bytes>& chunks) {
    CollectingSink sink;
    evtx::ChunkReader reader;
    for (std::size_t i = 0; i < chunks.size(); ++i)
        reader.read(chunks[i], {i, 0x1000 + i * 0x10000}, sink);
    return sink;
}

const LogEvent& last_of(const CollectingSink& sink, std::size_t records) {
    EXPECT_EQ(sink.records.size(), records) << sink.all_problems();
    EXPECT_EQ(sink.problems, std::vector<std::string>{});
    return sink.records.back().event;
}

TEST(EvtxTemplateCache, ACopyElsewhereInALaterChunkGivesTheSameFields) {
    // The template first at the chunk's start with its names in place, then
    // after one and after two records whose names it refers back to.
    const std::vector<Bytes> chunks = {chunk_of(0, 1), chunk_of(1, 2), chunk_of(2, 4),
                                       chunk_of(1, 7)};
    const CollectingSink sink = read_in_turn(chunks);
    ASSERT_EQ(sink.records.size(), 8u) << sink.all_problems();
    for (const std::size_t at : {0, 2, 5, 7}) {
        const LogEvent& event = sink.records[at].event;
        EXPECT_EQ(event.source, "Tessvik") << at;
        EXPECT_EQ(event.event_id, 0xC004000Cu) << at;
        EXPECT_EQ(event.computer, "SRV-STOR01") << at;
        EXPECT_EQ(event.strings, (std::vector<std::string>{"one", "two"})) << at;
    }
}

TEST(EvtxTemplateCache, ACopyWhoseEarlierNamesDifferIsParsedAgain) {
    // The same template bytes at the same offset, but the names it refers
    // back to are another chunk's: its Provider is no provider there.
    const Bytes first = chunk_of(1, 1);
    const Bytes other = renamed(chunk_of(1, 3), "Provider", "Provides");
    const CollectingSink sink = read_in_turn({first, other});
    EXPECT_EQ(last_of(sink, 4).source, "");
    EXPECT_EQ(last_of(sink, 4).computer, "SRV-STOR01");
    // And back: the first chunk's tree again, not the renamed one's.
    EXPECT_EQ(last_of(read_in_turn({first, other, first}), 6).source, "Tessvik");
}

TEST(EvtxTemplateCache, ACopyWhoseOwnNamesDifferIsParsedAgain) {
    // Computer is defined inside the template itself.
    const Bytes first = chunk_of(0, 1);
    const Bytes other = renamed(chunk_of(0, 2), "Computer", "Computex");
    EXPECT_EQ(last_of(read_in_turn({first, other}), 2).computer, "");
    EXPECT_EQ(last_of(read_in_turn({other, first}), 2).computer, "SRV-STOR01");
}

}  // namespace
}  // namespace zivirozo::logs::testing
