// Our reader against the libevtx-based reader the tool used before, over
// every log the test writers make and the real logs in tests/data/evtx:
// each record must read the same, but where libevtx is known to be wrong;
// those places are listed below with the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "logs/base/crc32.h"
#include "logs/evtx/file_reader.h"
#include "logwriter/event_mix.h"
#include "logwriter/evtx_writer.h"
#include "reference_reader.h"
#include "support/collecting_sink.h"

namespace zivirozo::logs::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Where libevtx and the event log service part: the service's text is ours.
struct KnownDifference {
    std::string_view reason;
    bool (*applies)(const std::string& ours, const std::string& theirs);
};

bool same_hex_number(const std::string& ours, const std::string& theirs) {
    if (ours.rfind("0x", 0) != 0 || theirs.rfind("0x", 0) != 0) return false;
    try {
        return std::stoull(ours, nullptr, 16) == std::stoull(theirs, nullptr, 16);
    } catch (...) {
        return false;
    }
}

bool hex_for_decimal(const std::string& ours, const std::string& theirs) {
    if (ours.rfind("0x", 0) != 0 || theirs.empty() ||
        theirs.find_first_not_of("0123456789") != std::string::npos)
        return false;
    try {
        return std::stoull(ours, nullptr, 16) == std::stoull(theirs);
    } catch (...) {
        return false;
    }
}

// "2019-03-16T12:46:34.1234567Z" and "2019-03-16T12:46:34.123456700Z"
bool same_time(const std::string& ours, const std::string& theirs) {
    const auto trimmed = [](std::string text) {
        if (text.size() < 21 || text[10] != 'T' || text.back() != 'Z') return std::string();
        text.pop_back();
        while (text.back() == '0') text.pop_back();
        return text;
    };
    return !trimmed(ours).empty() && trimmed(ours) == trimmed(theirs);
}

std::u32string code_points(const std::string& utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k)
            c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out += c;
        i += length;
    }
    return out;
}

// Differ only where ours holds a character beyond the BMP.
bool beyond_the_bmp(const std::string& ours, const std::string& theirs) {
    const std::u32string a = code_points(ours), b = code_points(theirs);
    if (a.size() != b.size()) return false;
    bool any = false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        if (a[i] < 0x10000) return false;
        any = true;
    }
    return any;
}

const KnownDifference kKnownDifferences[] = {
    {"libevtx garbles characters beyond the BMP (U+1F600 comes back as U+1F201)", beyond_the_bmp},
    {"libevtx writes FILETIME values to 9 digits; the service to their 7", same_time},
    {"libevtx writes 32-bit hexadecimal integers in decimal", hex_for_decimal},
    {"libevtx pads hexadecimal integers with zeros; the service does not", same_hex_number},
};

std::string why_different(const std::string& ours, const std::string& theirs) {
    if (ours == theirs) return {};
    for (const KnownDifference& known : kKnownDifferences)
        if (known.applies(ours, theirs)) return {};
    return "ours \"" + ours + "\", libevtx \"" + theirs + "\"";
}

Bytes read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes written_log(std::uint32_t seed, int records, std::uint32_t number_offset = 0,
                  void (*change)(LogEvent&, int) = nullptr) {
    Bytes bytes;
    BytesOutput out(bytes);
    EvtxWriter writer(out);
    EventMix mix(seed);
    for (int i = 0; i < records; ++i) {
        LogEvent event = mix.next();
        event.record_number += number_offset;
        if (change) change(event, i);
        writer.add(event);
    }
    writer.finish();
    return bytes;
}

// Stretches the last record of the first chunk to the chunk's very end.
void end_first_chunk_with_its_last_record(Bytes& log) {
    constexpr std::size_t kChunkAt = 4096, kChunkSize = 65536;
    const auto u32 = [&](std::size_t at) {
        return std::uint32_t{log[at]} | std::uint32_t{log[at + 1]} << 8 |
               std::uint32_t{log[at + 2]} << 16 | std::uint32_t{log[at + 3]} << 24;
    };
    const auto put = [&](std::size_t at, std::uint32_t value) {
        for (std::size_t i = 0; i < 4; ++i)
            log[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    const std::size_t last = kChunkAt + u32(kChunkAt + 44);
    const auto size = static_cast<std::uint32_t>(kChunkAt + kChunkSize - last);
    put(last + 4, size);
    put(kChunkAt + kChunkSize - 4, size);
    put(kChunkAt + 48, static_cast<std::uint32_t>(kChunkSize));
    const std::span<const std::uint8_t> chunk(log.data() + kChunkAt, kChunkSize);
    put(kChunkAt + 52, crc32(chunk.subspan(512)));
    put(kChunkAt + 124, crc32(chunk.subspan(128, 384), crc32(chunk.first(120))));
}

struct DifferentialCase {
    std::string name;
    Bytes log;
    // libevtx gives no strings for some shapes of UserData (elements that
    // carry their values in attributes only): ours lists them.
    bool userdata_strings_missing = false;
};

void PrintTo(const DifferentialCase& c, std::ostream* out) {
    *out << c.name;
}

const std::string_view kLogsWithUserDataLibevtxMisses[] = {
    "Microsoft-Windows-CAPI2-Operational.evtx",
    "Security_with_size_t.evtx",
};

std::vector<DifferentialCase> cases() {
    std::vector<DifferentialCase> out;
    for (const std::uint32_t seed : {1u, 2u, 7u})
        out.push_back({"mix" + std::to_string(seed), written_log(seed, 700)});
    // Characters beyond the Basic Multilingual Plane in every third event.
    out.push_back({"beyond the BMP", written_log(8, 300, 0, [](LogEvent& event, int i) {
                       if (i % 3 == 0) event.strings.push_back("smile \U0001F600 \U00010348");
                   })});
    Bytes chunk_end = written_log(5, 300);
    end_first_chunk_with_its_last_record(chunk_end);
    out.push_back({"record at the end of its chunk", chunk_end});
    // Two more chunks than a clean header counts, of older and newer records.
    const Bytes base = written_log(3, 120);
    Bytes dirty = base;
    dirty.insert(dirty.end(), base.begin() + 4096, base.begin() + 4096 + 65536);
    const Bytes newer = written_log(3, 120, 500);
    dirty.insert(dirty.end(), newer.begin() + 4096, newer.begin() + 4096 + 65536);
    out.push_back({"chunks past the count", dirty});
    // A record whose size is broken: the rest of its chunk is recovered.
    Bytes broken = written_log(4, 300);
    broken[4096 + 512 + 4] = 0x7F;
    broken[4096 + 512 + 5] = 0x7F;
    out.push_back({"broken", broken});
    const std::filesystem::path data = ZIVIROZO_EVTX_DATA_DIR;
    for (const auto& entry : std::filesystem::directory_iterator(data))
        if (entry.path().extension() == ".evtx")
            out.push_back({entry.path().filename().string(), read_bytes(entry.path()),
                           std::count(std::begin(kLogsWithUserDataLibevtxMisses),
                                      std::end(kLogsWithUserDataLibevtxMisses),
                                      entry.path().filename().string()) == 1});
    return out;
}

std::string compare(const ReadRecord& ours, const ReadRecord& theirs,
                    bool userdata_strings_missing) {
    std::string out;
    const auto field = [&](const char* name, const std::string& a, const std::string& b) {
        const std::string why = why_different(a, b);
        if (!why.empty()) out += std::string(name) + ": " + why + "\n";
    };
    const LogEvent& a = ours.event;
    const LogEvent& b = theirs.event;
    if (ours.recovered != theirs.recovered) out += "recovered differs\n";
    if (a.event_id != b.event_id) out += "event ID differs\n";
    if (a.time_generated != b.time_generated)
        out += "generated time: ours " + std::to_string(a.time_generated) + ", libevtx " +
               std::to_string(b.time_generated) + "\n";
    if (a.time_written != b.time_written) out += "written time differs\n";
    if (a.event_type != b.event_type) out += "event type differs\n";
    field("source", a.source, b.source);
    field("computer", a.computer, b.computer);
    field("user", a.user_sid, b.user_sid);
    if (b.strings.empty() && !a.strings.empty() && userdata_strings_missing) {
        // Listed with the log below.
    } else if (a.strings.size() != b.strings.size()) {
        out += "strings: ours " + std::to_string(a.strings.size()) + ", libevtx " +
               std::to_string(b.strings.size()) + "\n";
    } else {
        for (std::size_t i = 0; i < a.strings.size(); ++i)
            field(("string " + std::to_string(i + 1)).c_str(), a.strings[i], b.strings[i]);
    }
    if (a.data != b.data) out += "data differs\n";
    return out;
}

class Differential : public ::testing::TestWithParam<DifferentialCase> {};

TEST_P(Differential, EveryRecordReadsAsLibevtxReadsItButForItsKnownFaults) {
    const Bytes& log = GetParam().log;
    CollectingSink ours, theirs;
    MemorySource source(log);
    evtx::read(source, ours);
    read_with_reference(log, theirs);

    std::map<std::pair<std::uint64_t, bool>, const ReadRecord*> by_number;
    for (const ReadRecord& r : ours.records) by_number[{r.event.record_number, r.recovered}] = &r;
    std::size_t compared = 0;
    for (const ReadRecord& r : theirs.records) {
        const auto found = by_number.find({r.event.record_number, r.recovered});
        if (found == by_number.end()) {
            ADD_FAILURE() << "record " << r.event.record_number
                          << (r.recovered ? " (recovered)" : "") << " is not read";
            continue;
        }
        const std::string difference =
            compare(*found->second, r, GetParam().userdata_strings_missing);
        EXPECT_EQ(difference, "") << "record " << r.event.record_number;
        by_number.erase(found);
        ++compared;
    }
    // Records only ours reads, each one the tool's structure check names as
    // passed over by libevtx: it drops a record that ends at the very end of
    // its chunk, and one whose attribute holds a value token.
    for (const std::string& problem : theirs.problems) {
        if (problem.find(": libevtx passed over it") == std::string::npos) continue;
        const std::uint64_t number = std::stoull(problem.substr(7));
        EXPECT_EQ(by_number.erase({number, false}), 1u) << problem;
    }
    for (const auto& [key, record] : by_number)
        ADD_FAILURE() << "record " << key.first << (key.second ? " (recovered)" : "")
                      << " only in ours";
    EXPECT_FALSE(ours.records.empty());
}

INSTANTIATE_TEST_SUITE_P(Logs, Differential, ::testing::ValuesIn(cases()),
                         [](const auto& param_info) {
                             std::string name = param_info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
}  // namespace zivirozo::logs::testing
