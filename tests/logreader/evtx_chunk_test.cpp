// One chunk read on its own, from hand-made bytes: the fields of a classic
// event from its template's slots, the shapes of binary XML our writer does
// not make, and damage inside the chunk.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>

#include "evtx_fixture.h"
#include "logs/evtx/chunk.h"
#include "support/collecting_sink.h"

namespace zivirozo::logs::testing {
namespace {

constexpr evtx::ChunkPlace kPlace{0, 0x1000};

CollectingSink read_alone(const Bytes& chunk, bool details = true) {
    CollectingSink sink;
    sink.wants = [details](const LogEvent&) { return details; };
    evtx::read_chunk(chunk, kPlace, sink);
    return sink;
}

std::vector<TypedValue> strings(std::initializer_list<std::string_view> texts) {
    std::vector<TypedValue> out;
    for (const std::string_view text : texts) out.push_back({0x01, utf16(text)});
    return out;
}

// A classic event's values with these strings and the rest as ClassicValues has them.
ClassicValues event_values(std::vector<TypedValue> data, std::string provider = "Halvoren",
                           std::uint16_t event_id = 11, Bytes binary = {}) {
    ClassicValues values;
    values.data = std::move(data);
    values.provider = std::move(provider);
    values.event_id = event_id;
    values.binary = std::move(binary);
    return values;
}

void classic_record(ChunkBuilder& chunk, std::uint64_t number, const ClassicValues& values) {
    chunk.add(number, [&](XmlBuilder& x) {
        x.instance(
            static_cast<int>(values.data.size()),
            [&](XmlBuilder& t) { classic_event(t, values.data.size()); }, classic_values(values));
    });
}

TEST(EvtxChunk, ReadsAClassicEventsFieldsFromItsTemplatesSlots) {
    ChunkBuilder chunk;
    classic_record(
        chunk, 7,
        event_values(strings({"\\Device\\RaidPort0", "x\U0001F600y"}), "Halvoren", 11, {1, 2, 3}));
    const CollectingSink sink = read_alone(chunk.finish());
    ASSERT_EQ(sink.records.size(), 1u) << sink.all_problems();
    EXPECT_EQ(sink.problems, std::vector<std::string>{});
    const LogEvent& event = sink.records[0].event;
    EXPECT_FALSE(sink.records[0].recovered);
    EXPECT_EQ(event.record_number, 7u);
    EXPECT_EQ(event.source, "Halvoren");
    EXPECT_EQ(event.event_id, 0xC004000Bu);
    EXPECT_EQ(event.event_type, event_type::kError);
    EXPECT_EQ(event.time_generated, 1655526400u);            // TimeCreated
    EXPECT_EQ(event.time_written, 1686526400u - 31000000u);  // the record header's time
    EXPECT_EQ(event.computer, "SRV-STOR01");
    EXPECT_EQ(event.user_sid, "S-1-5-18");
    EXPECT_EQ(event.strings, (std::vector<std::string>{"\\Device\\RaidPort0", "x\U0001F600y"}));
    EXPECT_EQ(event.data, (Bytes{1, 2, 3}));
}

TEST(EvtxChunk, ReusesATemplateDefinedByAnEarlierRecord) {
    ChunkBuilder chunk;
    classic_record(chunk, 1, event_values(strings({"a"}), "First"));
    classic_record(chunk, 2, event_values(strings({"b"}), "Tessvik", 12));
    classic_record(chunk, 3, event_values(strings({"c", "d"}), "Other"));
    classic_record(chunk, 4, event_values(strings({"e"}), "Other"));  // fewer than before
    const CollectingSink sink = read_alone(chunk.finish());
    ASSERT_EQ(sink.records.size(), 4u) << sink.all_problems();
    EXPECT_EQ(sink.records[1].event.source, "Tessvik");
    EXPECT_EQ(sink.records[1].event.event_id, 0xC004000Cu);
    EXPECT_EQ(sink.records[1].event.strings, std::vector<std::string>{"b"});
    EXPECT_EQ(sink.records[2].event.strings, (std::vector<std::string>{"c", "d"}));
    EXPECT_EQ(sink.records[3].event.strings, std::vector<std::string>{"e"});
}

TEST(EvtxChunk, LeavesTheDetailsUnreadWhenTheSinkDoesNotWantThem) {
    ChunkBuilder chunk;
    classic_record(chunk, 1, event_values(strings({"a"}), "Halvoren", 11, {9}));
    const CollectingSink sink = read_alone(chunk.finish(), false);
    ASSERT_EQ(sink.records.size(), 1u);
    const LogEvent& event = sink.records[0].event;
    EXPECT_EQ(event.source, "Halvoren");
    EXPECT_EQ(event.event_id, 0xC004000Bu);
    EXPECT_TRUE(event.strings.empty());
    EXPECT_TRUE(event.data.empty());
    EXPECT_TRUE(event.computer.empty());
}

// A sink that only counts some records is handed them with their number,
// times and event ID, but no source and no details, and is not asked for the
// details; the records around them are read whole.
TEST(EvtxChunk, LeavesTheSourceAndDetailsUnreadWhenTheSinkDoesNotWantTheSource) {
    ChunkBuilder chunk;
    classic_record(chunk, 1, event_values(strings({"a"}), "Halvoren", 11, {9}));
    classic_record(chunk, 2, event_values(strings({"b"}), "Service Control Manager", 7036, {8}));
    classic_record(chunk, 3, event_values(strings({"c"}), "Tessvik", 11, {7}));
    CollectingSink sink;
    std::vector<std::uint32_t> asked_for_details;
    sink.wants_source_of = [](const LogEvent& event) { return (event.event_id & 0xFFFF) == 11; };
    sink.wants = [&](const LogEvent& event) {
        asked_for_details.push_back(event.record_number);
        return true;
    };
    evtx::read_chunk(chunk.finish(), kPlace, sink);
    ASSERT_EQ(sink.records.size(), 3u) << sink.all_problems();
    EXPECT_EQ(asked_for_details, (std::vector<std::uint32_t>{1, 3}));
    const LogEvent& skipped = sink.records[1].event;
    EXPECT_EQ(skipped.record_number, 2u);
    EXPECT_EQ(skipped.event_id & 0xFFFF, 7036u);
    EXPECT_EQ(skipped.time_generated, 1655526400u);
    EXPECT_TRUE(skipped.source.empty());
    EXPECT_TRUE(skipped.strings.empty());
    EXPECT_TRUE(skipped.data.empty());
    EXPECT_TRUE(skipped.computer.empty());
    for (const std::size_t i : {0u, 2u}) {
        const LogEvent& whole = sink.records[i].event;
        EXPECT_EQ(whole.source, i == 0 ? "Halvoren" : "Tessvik");
        EXPECT_EQ(whole.strings, std::vector<std::string>{i == 0 ? "a" : "c"});
        EXPECT_EQ(whole.computer, "SRV-STOR01");
    }
}

// The event ID, qualifiers and time are read straight from their slots
// where each is one integer or FILETIME value, and from their text
// otherwise; both ways give the same, whether the record is read whole or
// only counted.
TEST(EvtxChunk, ReadsTheIdentityOfEachKindOfValueInItsSlots) {
    using Change = std::function<void(std::vector<TypedValue>&)>;
    struct Case {
        std::string_view what;
        Change change;
        std::uint32_t event_id;
        std::int64_t time;
        std::uint32_t ticks = 0;
    };
    const Case cases[] = {
        {"as written", [](auto&) {}, 0xC004000B, 1655526400},
        {"a UInt32 event ID",
         [](auto& v) {
             v[2] = {0x08, le(std::uint32_t{0x0001000B})};
         },
         0xC004000B, 1655526400},
        {"an event ID in text",
         [](auto& v) {
             v[2] = {0x01, utf16("7036")};
         },
         0xC0041B7C, 1655526400},
        {"null qualifiers",
         [](auto& v) {
             v[1] = {0x00, {}};
         },
         0x0000000B, 1655526400},
        {"UInt8 qualifiers",
         [](auto& v) {
             v[1] = {0x04, {0x05}};
         },
         0x0005000B, 1655526400},
        {"a time with a fraction",
         [](auto& v) {
             v[4] = {0x11, le(std::uint64_t{133000000001234567})};
         },
         0xC004000B, 1655526400, 1234567},
        {"a time in text",
         [](auto& v) {
             v[4] = {0x01, utf16("2022-06-18T04:26:40.5Z")};
         },
         0xC004000B, 1655526400},
        {"a null time",
         [](auto& v) {
             v[4] = {0x00, {}};
         },
         0xC004000B, 0},
        {"values that end before the time", [](auto& v) { v.resize(4); }, 0xC004000B, 0},
        {"values that end before the event ID", [](auto& v) { v.resize(2); }, 0xC0040000, 0},
    };
    for (const Case& c : cases) {
        std::vector<TypedValue> values = classic_values(event_values(strings({"a"})));
        c.change(values);
        ChunkBuilder chunk;
        chunk.add(1, [&](XmlBuilder& x) {
            x.instance(
                1, [](XmlBuilder& t) { classic_event(t, 1); }, values);
        });
        const Bytes bytes = chunk.finish();
        for (const bool whole : {false, true}) {
            CollectingSink sink;
            sink.wants_source_of = [whole](const LogEvent&) { return whole; };
            evtx::read_chunk(bytes, kPlace, sink);
            ASSERT_EQ(sink.records.size(), 1u) << c.what << sink.all_problems();
            const LogEvent& event = sink.records[0].event;
            EXPECT_EQ(event.event_id, c.event_id) << c.what << (whole ? ", whole" : "");
            EXPECT_EQ(event.time_generated, c.time) << c.what << (whole ? ", whole" : "");
            EXPECT_EQ(event.time_generated_ticks, c.ticks) << c.what;
        }
    }
}

// Records only counted, one after another, have no details, though the
// record before them had some; a record read whole after them has its own.
TEST(EvtxChunk, CountedRecordsInARowHaveNoDetails) {
    ChunkBuilder chunk;
    const std::uint16_t ids[] = {11, 7036, 7036, 11, 7036};
    for (std::size_t i = 0; i < std::size(ids); ++i)
        classic_record(chunk, i + 1,
                       event_values(strings({std::string_view("abcde").substr(i, 1)}), "Halvoren",
                                    ids[i], {static_cast<std::uint8_t>(i)}));
    CollectingSink sink;
    sink.wants_source_of = [](const LogEvent& event) { return (event.event_id & 0xFFFF) == 11; };
    evtx::read_chunk(chunk.finish(), kPlace, sink);
    ASSERT_EQ(sink.records.size(), std::size(ids)) << sink.all_problems();
    for (std::size_t i = 0; i < std::size(ids); ++i) {
        const LogEvent& event = sink.records[i].event;
        if (ids[i] == 11) {
            EXPECT_EQ(event.strings, std::vector<std::string>{std::string(1, "abcde"[i])}) << i;
            EXPECT_EQ(event.data, Bytes{static_cast<std::uint8_t>(i)}) << i;
            EXPECT_EQ(event.computer, "SRV-STOR01") << i;
            EXPECT_EQ(event.event_type, event_type::kError) << i;
        } else {
            EXPECT_TRUE(event.strings.empty()) << i;
            EXPECT_TRUE(event.data.empty()) << i;
            EXPECT_TRUE(event.computer.empty()) << i;
            EXPECT_TRUE(event.user_sid.empty()) << i;
            EXPECT_EQ(event.event_type, event_type::kInformation) << i;
            EXPECT_EQ(event.level, 0u) << i;
        }
    }
}

// A record whose tree is its own, with text in place of substitutions.
void literal_event(XmlBuilder& x, bool dependency) {
    x.open("Event", false, dependency);
    x.close_start();
    x.open("System", false, dependency);
    x.close_start();
    x.open("Provider", true, dependency);
    x.attribute("Name");
    x.text("Literal");
    x.close_empty();
    x.open("EventID", false, dependency);
    x.close_start();
    x.text("7");
    x.end();
    x.end();
    x.open("EventData", false, dependency);
    x.close_start();
    x.open("Data", false, dependency);
    x.close_start();
    x.text("a");
    x.byte(0x49);  // entity reference, more follows
    x.name("amp");
    x.byte(0x48);  // character reference, more follows
    x.raw(le(std::uint16_t{'B'}));
    x.text("c");
    x.end();
    x.end();
    x.end();
}

TEST(EvtxChunk, ReadsARecordWithoutATemplate) {
    ChunkBuilder chunk;
    chunk.add(1, [](XmlBuilder& x) { literal_event(x, true); });
    const CollectingSink sink = read_alone(chunk.finish());
    ASSERT_EQ(sink.records.size(), 1u) << sink.all_problems();
    EXPECT_EQ(sink.records[0].event.source, "Literal");
    EXPECT_EQ(sink.records[0].event.event_id, 7u);
    EXPECT_EQ(sink.records[0].event.strings, std::vector<std::string>{"a&Bc"});
}

// A template of an event whose provider and event ID are substitutions 0 and
// 1, and whose event data is substitution 2, a binary XML value of its own.
void event_with_a_nested_value(XmlBuilder& t) {
    t.open("Event", false);
    t.close_start();
    t.open("System", false);
    t.close_start();
    t.open("Provider", true);
    t.attribute("Name");
    t.substitution(0, 0x01);
    t.close_empty();
    t.leaf("EventID", 1, 0x06);
    t.end();
    t.substitution(2, 0x21);
    t.end();
}

// EventData as a binary XML value of the record: a template instance of its
// own, or a bare element without dependency identifiers.
TEST(EvtxChunk, ReadsEventDataNestedInABinaryXmlValue) {
    for (const bool as_instance : {true, false}) {
        SCOPED_TRACE(as_instance ? "template instance" : "bare element");
        ChunkBuilder chunk;
        chunk.add(1, [&](XmlBuilder& x) {
            // The nested value is written first, at its place among the values.
            std::map<std::string, std::uint32_t> no_names;
            std::map<int, std::uint32_t> no_templates;
            const auto outer = event_with_a_nested_value;
            // Lay out the instance by hand to know where the nested value starts.
            XmlBuilder probe(x.offset(), no_names, no_templates);
            probe.instance(1, outer,
                           {{0x01, utf16("Nest")}, {0x06, le(std::uint16_t{5})}, {0x21, {}}});
            const std::size_t nested_at = probe.offset();
            std::map<std::string, std::uint32_t> inner_names;
            std::map<int, std::uint32_t> inner_templates;
            XmlBuilder inner(nested_at, inner_names, inner_templates);
            if (as_instance) {
                inner.fragment_header();
                inner.instance(2,
                               [](XmlBuilder& t) {
                                   t.open("EventData", false);
                                   t.close_start();
                                   t.leaf("Data", 0, 0x01);
                                   t.leaf("Data", 1, 0x08);
                                   t.end();
                               },
                               {{0x01, utf16("inner")}, {0x08, le(std::uint32_t{42})}});
            } else {
                inner.open("EventData", false, false);
                inner.close_start();
                inner.open("Data", false, false);
                inner.close_start();
                inner.text("bare");
                inner.end();
                inner.end();
            }
            inner.eof();
            x.instance(1, outer,
                       {{0x01, utf16("Nest")}, {0x06, le(std::uint16_t{5})}, {0x21, inner.bytes}});
        });
        const CollectingSink sink = read_alone(chunk.finish());
        ASSERT_EQ(sink.records.size(), 1u) << sink.all_problems();
        EXPECT_EQ(sink.records[0].event.source, "Nest");
        EXPECT_EQ(sink.records[0].event.event_id, 5u);
        const std::vector<std::string> want = as_instance ? std::vector<std::string>{"inner", "42"}
                                                          : std::vector<std::string>{"bare"};
        EXPECT_EQ(sink.records[0].event.strings, want);
    }
}

// A sink that wants the details checked but not their text (a header line
// shows the record) gets them empty, the level aside, and hears of a nested
// value that cannot be read as a sink that wants the text does; a sink that
// wants no details hears nothing of it.
TEST(EvtxChunk, ChecksTheDetailsWithoutTheirTextWhenTheSinkWantsNoText) {
    ChunkBuilder chunk;
    classic_record(chunk, 1, event_values(strings({"a", "b"}), "Halvoren", 11, {9}));
    chunk.add(2, [](XmlBuilder& x) {
        x.instance(
            7, event_with_a_nested_value,
            // A fragment header, then a token no element starts with.
            {{0x01, utf16("Nest")}, {0x06, le(std::uint16_t{5})}, {0x21, {0x0F, 1, 1, 0, 0x77}}});
    });
    const Bytes bytes = chunk.finish();
    const struct {
        bool details, text;
        std::size_t problems;
    } kSinks[] = {{true, true, 1}, {true, false, 1}, {false, false, 0}};
    std::string told;
    for (const auto& row : kSinks) {
        SCOPED_TRACE(std::string(row.details ? "details" : "no details") +
                     (row.text ? ", text" : ", no text"));
        CollectingSink sink;
        sink.wants = [&](const LogEvent&) { return row.details; };
        sink.wants_text_of = [&](const LogEvent&) { return row.text; };
        evtx::read_chunk(bytes, kPlace, sink);
        ASSERT_EQ(sink.problems.size(), row.problems) << sink.all_problems();
        if (row.problems > 0) {
            if (told.empty()) told = sink.problems[0];
            EXPECT_EQ(sink.problems[0], told);
        }
        ASSERT_GE(sink.records.size(), 1u);
        const LogEvent& event = sink.records[0].event;
        EXPECT_EQ(event.source, "Halvoren");
        EXPECT_EQ(event.strings.size(), row.text ? 2u : 0u);
        EXPECT_EQ(event.data.size(), row.text ? 1u : 0u);
        EXPECT_EQ(event.computer.empty(), !row.text);
        EXPECT_EQ(event.event_type, row.details ? event_type::kError : event_type::kInformation);
    }
    EXPECT_NE(told.find("its event cannot be read"), std::string::npos) << told;
}

TEST(EvtxChunk, ExpandsStringArraysAndDropsOptionalElementsWithoutValue) {
    ChunkBuilder chunk;
    chunk.add(1, [](XmlBuilder& x) {
        x.instance(
            1,
            [](XmlBuilder& t) {
                t.open("Event", false);
                t.close_start();
                t.open("EventData", false);
                t.close_start();
                t.leaf("Data", 0, 0x81);
                t.leaf("Data", 1, 0x01, true);
                t.leaf("Data", 2, 0x01);
                t.leaf("Binary", 3, 0x0E, true);
                t.end();
                t.end();
            },
            {{0x81, utf16(std::string("one\0two\0", 8))}, {0x00, {}}, {0x00, {}}, {0x00, {}}});
    });
    const CollectingSink sink = read_alone(chunk.finish());
    ASSERT_EQ(sink.records.size(), 1u) << sink.all_problems();
    // A normal substitution without a value is an empty string; an optional one is no element.
    EXPECT_EQ(sink.records[0].event.strings, (std::vector<std::string>{"one", "two", ""}));
    EXPECT_TRUE(sink.records[0].event.data.empty());
}

TEST(EvtxChunk, ReadsARecordThatEndsAtTheChunksEnd) {
    ChunkBuilder chunk;
    classic_record(chunk, 1, event_values(strings({"a"})));
    const std::size_t last = chunk.add(2, [](XmlBuilder& x) {
        x.instance(
            1, [](XmlBuilder&) {}, classic_values(event_values(strings({"b"}))));
    });
    // Stretch the last record to the end of the chunk.
    const auto size = static_cast<std::uint32_t>(65536 - last);
    const Bytes size_bytes = le(size);
    std::copy(size_bytes.begin(), size_bytes.end(),
              chunk.chunk.begin() + static_cast<long>(last + 4));
    std::copy(size_bytes.begin(), size_bytes.end(), chunk.chunk.end() - 4);
    chunk.free_at = 65536;
    const CollectingSink sink = read_alone(chunk.finish());
    ASSERT_EQ(sink.records.size(), 2u) << sink.all_problems();
    EXPECT_EQ(sink.records[1].event.strings, std::vector<std::string>{"b"});
    EXPECT_EQ(sink.problems, std::vector<std::string>{});
}

// Offsets, counts and sizes the record gives that point where they must
// not: the record is reported with its place and the next one still read.
struct DamageCase {
    const char* what;
    std::size_t at;  // from the start of the record's binary XML
    Bytes bytes;
};

TEST(EvtxChunk, ReportsARecordWhoseStructurePointsAstrayAndReadsTheNext) {
    // Record 1's binary XML: fragment header (4), template instance token,
    // version, identifier (6), definition offset (4) at 10, next (4),
    // GUID (16), size (4) at 34, then the definition's fragment header, and
    // the Event element: token at 42, dependency (2), size (4), name offset at 49.
    const DamageCase cases[] = {
        {"template identifier not the template's", 6, le(std::uint32_t{0x77})},
        {"template offset past the record", 10, le(std::uint32_t{0xFFF0})},
        {"template offset into the chunk header", 10, le(std::uint32_t{8})},
        {"template size past the chunk", 34, le(std::uint32_t{0x7FFFFFFF})},
        {"name offset past the record", 49, le(std::uint32_t{0xFF00})},
        {"unknown token", 42, {0x1F}},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        ChunkBuilder chunk;
        const std::size_t first = chunk.add(1, [](XmlBuilder& x) {
            x.instance(
                1, [](XmlBuilder& t) { classic_event(t, 1); },
                classic_values(event_values(strings({"a"}))));
        });
        classic_record(chunk, 2, event_values(strings({"b", "c"})));
        std::copy(c.bytes.begin(), c.bytes.end(),
                  chunk.chunk.begin() + static_cast<long>(first + 24 + c.at));
        const CollectingSink sink = read_alone(chunk.finish());
        ASSERT_EQ(sink.problems.size(), 1u) << sink.all_problems();
        EXPECT_EQ(sink.problems[0].rfind("chunk 0 at offset 0x1000, record 1 at offset 0x1200: "
                                         "its event cannot be read",
                                         0),
                  0u)
            << sink.problems[0];
        ASSERT_EQ(sink.records.size(), 1u);
        EXPECT_EQ(sink.records[0].event.strings, (std::vector<std::string>{"b", "c"}));
    }
}

TEST(EvtxChunk, ReportsValuesThatRunPastTheRecord) {
    ChunkBuilder chunk;
    const std::size_t first = chunk.add(1, [](XmlBuilder& x) {
        x.instance(
            1, [](XmlBuilder& t) { classic_event(t, 0); }, classic_values(ClassicValues{}));
    });
    // After the definition: the value count, then each value's size and type.
    const std::size_t xml = first + 24;
    const std::size_t definition_size = chunk.chunk[xml + 34] | chunk.chunk[xml + 35] << 8;
    const std::size_t count_at = xml + 38 + definition_size;
    ASSERT_EQ(chunk.chunk[count_at], 8u);  // 7 System values and the binary
    chunk.chunk[count_at + 4] = 0xFF;
    chunk.chunk[count_at + 5] = 0xFF;
    const CollectingSink sink = read_alone(chunk.finish());
    EXPECT_TRUE(sink.records.empty());
    ASSERT_EQ(sink.problems.size(), 1u);
    EXPECT_NE(sink.problems[0].find("record 1 at offset 0x1200: its event cannot be read"),
              std::string::npos)
        << sink.problems[0];
}

TEST(EvtxChunk, RecoversRecordsAfterABrokenChainAndInFreeSpace) {
    ChunkBuilder chunk;
    classic_record(chunk, 1, event_values(strings({"a"})));
    const std::size_t second = chunk.free_at;
    classic_record(chunk, 2, event_values(strings({"b"})));
    classic_record(chunk, 3, event_values(strings({"c"})));
    const std::size_t free_at = chunk.free_at;
    Bytes bytes = chunk.finish();
    // An old record left in free space at an odd place; it was the first of
    // its chunk too, so its name and template offsets hold here.
    ChunkBuilder old;
    classic_record(old, 9, event_values(strings({"z"}), "Old"));
    const Bytes old_chunk = old.finish();
    const std::size_t odd_place = free_at + 13;
    std::copy(old_chunk.begin() + 512, old_chunk.begin() + static_cast<long>(old.free_at),
              bytes.begin() + static_cast<long>(odd_place));
    bytes[second + 4] = 0x7F;  // break record 2's size
    bytes[second + 5] = 0x7F;
    seal_chunk(bytes);
    const CollectingSink sink = read_alone(bytes);
    std::vector<std::pair<std::uint32_t, bool>> got;
    for (const ReadRecord& r : sink.records) got.emplace_back(r.event.record_number, r.recovered);
    EXPECT_EQ(got, (std::vector<std::pair<std::uint32_t, bool>>{{1, false}, {3, true}, {9, true}}));
    EXPECT_EQ(sink.records.back().event.source, "Old");
    EXPECT_EQ(sink.records.back().event.strings, std::vector<std::string>{"z"});
    char where[96];
    std::snprintf(where, sizeof where, "damaged record at offset 0x%zX", 0x1000 + second);
    ASSERT_FALSE(sink.problems.empty());
    EXPECT_NE(sink.problems[0].find(where), std::string::npos) << sink.all_problems();
}

}  // namespace
}  // namespace zivirozo::logs::testing
