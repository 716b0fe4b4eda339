// An event given by its fields decodes to what the export writes for the
// record they came from, piece for piece, for every kind of record of both
// families; fields that cannot make a record are refused without a write.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/record_fields.h"
#include "support/decoded_pieces.h"
#include "support/sample_log.h"
#include "zivirozo/zivirozo.h"

namespace zivirozo::testing {
namespace {

int ZIVIROZO_CALL keep_piece(void* context, const char* text, size_t length) {
    static_cast<std::vector<std::string>*>(context)->emplace_back(text, length);
    return 1;
}

struct EventResult {
    int result = -2;
    std::vector<std::string> pieces;
};

EventResult decode_event(const RecordFields& fields) {
    EventResult out;
    out.result = zivirozo_decode_event(
        fields.source.c_str(), fields.event_id, fields.string_pointers.data(),
        fields.strings.size(), fields.data.data(), fields.data.size(), keep_piece, &out.pieces);
    return out;
}

// What the export writes for `record`, read back from a file.
std::string exported_text(std::span<const std::uint8_t> record) {
    std::FILE* file = std::tmpfile();
    const int fd = fileno(file);
    PrintHalvorenEvent(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)), record.data());
    std::string text;
    std::rewind(file);
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, got);
    std::fclose(file);
    return text;
}

TEST(DecodeEventTest, FieldsDecodeAsTheRecordTheyCameFrom) {
    const SampleLog catalogue = sample_log_catalogue();
    std::size_t decoded = 0;
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        const auto record = catalogue.record_bytes(i);
        const std::optional<RecordFields> parsed = record_fields(record);
        ASSERT_TRUE(parsed) << "record " << i;
        const RecordFields& fields = *parsed;
        const Decoded expected = decode(Bytes(record.begin(), record.end()));
        const EventResult got = decode_event(fields);
        EXPECT_EQ(got.result, expected.result) << "record " << i << ", " << fields.source;
        EXPECT_EQ(got.pieces, expected.pieces) << "record " << i << ", " << fields.source;
        std::string joined;
        for (const std::string& piece : got.pieces) joined += piece;
        EXPECT_EQ(joined, exported_text(record)) << "record " << i;
        decoded += static_cast<std::size_t>(got.result == 1);
    }
    // Both families and records not for the library were among them.
    EXPECT_GT(decoded, catalogue.size() / 2);
    EXPECT_LT(decoded, catalogue.size());
}

TEST(DecodeEventTest, FieldsThatMakeNoRecordAreRefusedUnwritten) {
    const SampleLog catalogue = sample_log_catalogue();
    RecordFields fields = record_fields(catalogue.record_bytes(0)).value();
    ASSERT_EQ(decode_event(fields).result, 1);

    struct Case {
        const char* what;
        RecordFields fields;
        int expected;
    };
    RecordFields too_long = fields;
    too_long.data.resize(ZIVIROZO_EVENT_RECORD_MAX);
    RecordFields just_fits = fields;
    // The fixed part, the source and the empty computer name padded to a
    // DWORD, the strings; then the data and the trailing length.
    std::size_t used = 56 + fields.source.size() + 2;
    used = (used + 3) / 4 * 4;
    for (const std::string& text : fields.strings) used += text.size() + 1;
    just_fits.data.resize(ZIVIROZO_EVENT_RECORD_MAX - 4 - used);
    RecordFields one_past = just_fits;
    one_past.data.push_back(0);
    const Case cases[] = {
        {"data past the largest record", too_long, -1},
        {"data that fills the largest record", just_fits, 1},
        {"one byte more", one_past, -1},
    };
    for (const Case& c : cases) {
        const EventResult got = decode_event(c.fields);
        EXPECT_EQ(got.result, c.expected) << c.what;
        if (c.expected != 1) {
            EXPECT_TRUE(got.pieces.empty()) << c.what;
        }
    }

    std::vector<std::string> pieces;
    const char* null_string[] = {nullptr};
    EXPECT_EQ(zivirozo_decode_event(nullptr, fields.event_id, nullptr, 0, fields.data.data(),
                                    fields.data.size(), keep_piece, &pieces),
              0);
    EXPECT_EQ(zivirozo_decode_event(fields.source.c_str(), fields.event_id, null_string, 1,
                                    fields.data.data(), fields.data.size(), keep_piece, &pieces),
              0);
    EXPECT_EQ(zivirozo_decode_event(fields.source.c_str(), fields.event_id, nullptr, 0, nullptr, 16,
                                    keep_piece, &pieces),
              0);
    EXPECT_TRUE(pieces.empty());
}

TEST(DecodeEventTest, VersionIsTheHeadersOne) {
    EXPECT_STREQ(zivirozo_version(), ZIVIROZO_VERSION_STRING);
}

}  // namespace
}  // namespace zivirozo::testing
