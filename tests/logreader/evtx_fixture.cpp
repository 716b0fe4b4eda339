/*
 * Builds .evtx logs as plain bytes, from single binary XML tokens up to a whole file. An
 * XmlBuilder appends tokens and works out their chunk offsets from its base; ChunkBuilder::add()
 * wraps its output as a record, finish() fills in the chunk header, and evtx_file() puts a file
 * header before the chunks. The name and template maps belong to the ChunkBuilder, so later
 * records of a chunk refer back to what earlier ones defined. Checksums are taken last, and bytes
 * changed afterwards need seal_chunk() or reseal_header().
 */
#include "evtx_fixture.h"

#include <span>

#include "logs/base/crc32.h"
#include "logwriter/event_mix.h"
#include "logwriter/evtx_writer.h"
#include "zivirozo/logs/text_encoding.h"

namespace zivirozo::logs::testing {
namespace {

constexpr std::size_t kHeader = 4096;
constexpr std::size_t kChunk = 65536;

// Overwrites eight bytes in place, lowest first, and never grows the buffer: `at + 7` must already
// lie inside it.
void put64(Bytes& out, std::size_t at, std::uint64_t value) {
    for (std::size_t i = 0; i < 8; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

void put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The checksum covers bytes 0 to 119 only, so neither the flags at 120 nor the checksum itself at
// 124 enters into it.
void reseal_header(Bytes& log) {
    put32(log, 124, crc32(std::span<const std::uint8_t>(log).first(120)));
}

Bytes utf16(std::string_view utf8) {
    const std::string bytes = utf8_to_utf16le(utf8);
    return Bytes(bytes.begin(), bytes.end());
}

// Writes a name's chunk offset, with the definition right behind it on first use. In a chunk's
// first record the XML starts at 536; a root element's name offset then lies at 547 and points to
// 551, just past itself. A later use writes 551 alone.
void XmlBuilder::name(std::string_view text) {
    const auto known = names_.find(std::string(text));
    if (known != names_.end()) {
        raw(le(known->second));
        return;
    }
    const auto at = static_cast<std::uint32_t>(offset() + 4);
    raw(le(at));
    raw(le(std::uint32_t{0}));  // next name of the same hash
    raw(le(std::uint16_t{0}));  // hash: not checked by readers
    const Bytes units = utf16(text);
    raw(le(static_cast<std::uint16_t>(units.size() / 2)));
    raw(units);
    // The closing zero is not counted in the length above, which is in UTF-16 units, not bytes.
    raw(le(std::uint16_t{0}));
    names_.emplace(std::string(text), at);
}

void XmlBuilder::open(std::string_view element, bool has_attributes, bool dependency) {
    byte(has_attributes ? 0x41 : 0x01);
    if (dependency) raw(le(std::uint16_t{0xFFFF}));
    raw(le(std::uint32_t{0}));  // the element's size: readers need not trust it
    name(element);
    if (has_attributes) raw(le(std::uint32_t{0}));  // the attribute list's size
}

// Writes no value: a text() or substitution() has to follow. `more` says that another attribute
// comes after this one.
void XmlBuilder::attribute(std::string_view attribute_name, bool more) {
    byte(more ? 0x46 : 0x06);
    name(attribute_name);
}

void XmlBuilder::text(std::string_view utf8) {
    const Bytes units = utf16(utf8);
    byte(0x05);
    byte(0x01);
    raw(le(static_cast<std::uint16_t>(units.size() / 2)));
    raw(units);
}

void XmlBuilder::substitution(std::uint16_t slot, std::uint8_t type, bool optional) {
    byte(optional ? 0x0E : 0x0D);
    raw(le(slot));
    byte(type);
}

void XmlBuilder::leaf(std::string_view element, std::uint16_t slot, std::uint8_t type,
                      bool optional) {
    open(element, false);
    close_start();
    substitution(slot, type, optional);
    end();
}

// The definition sits between its offset and the values, and only at the first use of `id`; on
// later uses `body` is not called, so one id must stand for one layout within a chunk.
void XmlBuilder::instance(int id, const std::function<void(XmlBuilder&)>& body,
                          const std::vector<TypedValue>& values) {
    byte(0x0C);
    byte(1);
    raw(le(static_cast<std::uint32_t>(id)));
    const auto known = templates_.find(id);
    if (known != templates_.end()) {
        raw(le(known->second));
    } else {
        const auto at = static_cast<std::uint32_t>(offset() + 4);
        raw(le(at));
        raw(le(std::uint32_t{0}));                // next template
        raw(le(static_cast<std::uint32_t>(id)));  // the GUID begins with the identifier
        raw(Bytes(12, 0x5A));
        const std::size_t size_at = bytes.size();
        raw(le(std::uint32_t{0}));
        fragment_header();
        // The body writes through this same builder, so names it defines get true chunk offsets
        // and later records can point into the template.
        body(*this);
        eof();
        // The size is known only now. It counts what follows the size field: fragment header, body
        // and end token.
        put32(bytes, size_at, static_cast<std::uint32_t>(bytes.size() - size_at - 4));
        templates_.emplace(id, at);
    }
    // All sizes and types come first, then all the bytes in the same order. A size has 16 bits, so
    // a value must stay under 65536 bytes.
    raw(le(static_cast<std::uint32_t>(values.size())));
    for (const TypedValue& v : values) {
        raw(le(static_cast<std::uint16_t>(v.bytes.size())));
        byte(v.type);
        byte(0);
    }
    for (const TypedValue& v : values) raw(v.bytes);
}

ChunkBuilder::ChunkBuilder() : chunk(65536, 0) {}

std::size_t ChunkBuilder::add(std::uint64_t number, const std::function<void(XmlBuilder&)>& xml,
                              std::uint64_t written) {
    // The XML will lie behind the 24-byte record header, and its offsets must count that in.
    XmlBuilder x(free_at + 24, names_, templates_);
    x.fragment_header();
    xml(x);
    x.eof();
    Bytes record(24, 0);
    record.insert(record.end(), x.bytes.begin(), x.bytes.end());
    while ((record.size() + 4) % 8 != 0) record.push_back(0);
    // The size takes in its own copy in the last four bytes, and the padding makes it a multiple
    // of 8: 30 bytes of XML give 54, padded to 60, so 64.
    const auto size = static_cast<std::uint32_t>(record.size() + 4);
    record.resize(size);
    put32(record, 0, 0x00002A2A);
    put32(record, 4, size);
    put64(record, 8, number);
    put64(record, 16, written);
    put32(record, size - 4, size);
    const std::size_t at = free_at;
    // The caller must keep the records within the chunk's 65536 bytes; nothing here starts a new
    // chunk.
    std::copy(record.begin(), record.end(), chunk.begin() + static_cast<std::ptrdiff_t>(at));
    free_at += size;
    // Zero means no record yet, so numbering is expected to start at 1 or later.
    if (first_ == 0) first_ = number;
    last_ = number;
    put32(chunk, 44, static_cast<std::uint32_t>(at));
    return at;
}

Bytes ChunkBuilder::finish() {
    const char signature[8] = {'E', 'l', 'f', 'C', 'h', 'n', 'k', '\0'};
    std::copy(std::begin(signature), std::end(signature), chunk.begin());
    // The same range is written twice, as record numbers and as record identifiers, which do not
    // differ here.
    put64(chunk, 8, first_);
    put64(chunk, 16, last_);
    put64(chunk, 24, first_);
    put64(chunk, 32, last_);
    put32(chunk, 40, 128);
    put32(chunk, 48, static_cast<std::uint32_t>(free_at));
    seal_chunk(chunk);
    return chunk;
}

void seal_chunk(Bytes& chunk) {
    const std::span<const std::uint8_t> bytes(chunk);
    // The end of the records is read from the chunk's own header, so a test's change to it counts,
    // but is held to the chunk's size. Below 512 the records checksum is left as it was.
    const std::size_t free_at = std::min<std::size_t>(
        chunk.size(), chunk[48] | chunk[49] << 8 | chunk[50] << 16 | std::size_t{chunk[51]} << 24);
    if (free_at >= 512) put32(chunk, 52, crc32(bytes.subspan(512, free_at - 512)));
    // Comes second because the records checksum at 52 is among the bytes it covers. It runs over 0
    // to 119, then on over 128 to 511, leaving out the flags and itself.
    put32(chunk, 124, crc32(bytes.subspan(128, 512 - 128), crc32(bytes.first(120))));
}

Bytes evtx_file(const std::vector<Bytes>& chunks, std::uint64_t next_record, bool dirty) {
    Bytes file(4096, 0);
    const char signature[8] = {'E', 'l', 'f', 'F', 'i', 'l', 'e', '\0'};
    std::copy(std::begin(signature), std::end(signature), file.begin());
    // The index of the last chunk, not the count: three chunks give 2, and none gives 0.
    put64(file, 16, chunks.empty() ? 0 : chunks.size() - 1);
    put64(file, 24, next_record);
    put32(file, 32, 128);
    file[36] = 1;
    file[38] = 3;
    file[40] = 0x00;
    file[41] = 0x10;
    file[42] = static_cast<std::uint8_t>(chunks.size());
    file[43] = static_cast<std::uint8_t>(chunks.size() >> 8);
    put32(file, 120, dirty ? 1 : 0);
    put32(file, 124, crc32(std::span<const std::uint8_t>(file).first(120)));
    for (const Bytes& chunk : chunks) file.insert(file.end(), chunk.begin(), chunk.end());
    return file;
}

// A file offset of 70000 gives (70000 - 4096) / 65536 = 1, the second chunk.
std::size_t WrittenLog::chunk_of(std::size_t record) const {
    return (offsets[record] - kHeader) / kChunk;
}

std::size_t WrittenLog::records_in_chunk(std::size_t chunk) const {
    std::size_t count = 0;
    for (std::size_t i = 0; i < offsets.size(); ++i) count += chunk_of(i) == chunk;
    return count;
}

std::size_t WrittenLog::first_in_chunk(std::size_t chunk) const {
    for (std::size_t i = 0; i < offsets.size(); ++i)
        if (chunk_of(i) == chunk) return i;
    // No record lies in that chunk: the result is one past the last index, so check it before use.
    return offsets.size();
}

WrittenLog written_log(int records, std::uint32_t seed) {
    WrittenLog log;
    BytesOutput out(log.bytes);
    EvtxWriter writer(out);
    EventMix mix(seed);
    for (int i = 0; i < records; ++i) log.offsets.push_back(writer.add(mix.next()));
    writer.finish();
    return log;
}

// Bytes 0, 7, 14 and so on are set; a `fill` of 0 would leave the chunk all zero.
Bytes unzeroed_chunk(std::uint8_t fill) {
    Bytes chunk(kChunk, 0);
    for (std::size_t i = 0; i < chunk.size(); i += 7) chunk[i] = fill;
    return chunk;
}

// The header's chunk count and next record number stay those of `log`, so the added chunks lie
// beyond what it tells of.
Bytes dirty_log_followed_by(const WrittenLog& log, const std::vector<Bytes>& chunks) {
    Bytes bytes = log.bytes;
    for (const Bytes& chunk : chunks) bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    put32(bytes, 120, 1);  // dirty
    reseal_header(bytes);
    return bytes;
}

void classic_event(XmlBuilder& x, std::size_t strings, std::uint8_t data_type) {
    x.open("Event", false);
    x.close_start();
    x.open("System", false);
    x.close_start();
    x.open("Provider", true);
    x.attribute("Name");
    x.substitution(0, 0x01);
    // An element closed as empty takes no end(); one closed with close_start() needs its own.
    x.close_empty();
    x.open("EventID", true);
    x.attribute("Qualifiers");
    x.substitution(1, 0x06);
    x.close_start();
    x.substitution(2, 0x06);
    x.end();
    x.leaf("Level", 3, 0x04);
    x.open("TimeCreated", true);
    x.attribute("SystemTime");
    x.substitution(4, 0x11);
    x.close_empty();
    x.leaf("Computer", 5, 0x01);
    x.open("Security", true);
    x.attribute("UserID");
    x.substitution(6, 0x13, true);
    x.close_empty();
    x.end();  // System
    x.open("EventData", false);
    x.close_start();
    for (std::size_t i = 0; i < strings; ++i)
        x.leaf("Data", static_cast<std::uint16_t>(7 + i), data_type);
    // With two strings, Data takes slots 7 and 8 and Binary 9, so the values must hold exactly
    // `strings` data entries.
    x.leaf("Binary", static_cast<std::uint16_t>(7 + strings), 0x0E, true);
    x.end();  // EventData
    x.end();  // Event
}

std::vector<TypedValue> classic_values(const ClassicValues& v) {
    std::vector<TypedValue> out = {
        {0x01, utf16(v.provider)},
        {0x06, le(v.qualifiers)},
        {0x06, le(v.event_id)},
        {0x04, le(v.level)},
        {0x11, le(v.time_created)},
        {0x01, utf16(v.computer)},
        {0x13, {1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0}},
    };
    out.insert(out.end(), v.data.begin(), v.data.end());
    // An empty binary still fills its slot, as a null value without bytes, which the optional
    // substitution allows for.
    out.push_back(v.binary.empty() ? TypedValue{0x00, {}} : TypedValue{0x0E, v.binary});
    return out;
}

}  // namespace zivirozo::logs::testing
