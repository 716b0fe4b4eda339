// Hand-made .evtx chunks and files for the shapes our writer does not make:
// elements without templates, nested binary XML, any value type, names and
// templates placed where a test wants them. And logs our writer makes, for
// the tests that change them as a file: a dirty header, space after the log.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zivirozo::logs::testing {

using Bytes = std::vector<std::uint8_t>;

// UTF-16LE bytes of a UTF-8 text.
Bytes utf16(std::string_view utf8);
template <typename T>
Bytes le(T value) {
    Bytes out(sizeof(T));
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
    return out;
}

struct TypedValue {
    std::uint8_t type;
    Bytes bytes;
};

// Binary XML written at a known chunk offset; names and templates are
// defined in place the first time the chunk uses them.
class XmlBuilder {
  public:
    XmlBuilder(std::size_t base, std::map<std::string, std::uint32_t>& names,
               std::map<int, std::uint32_t>& templates)
        : base_(base), names_(names), templates_(templates) {}

    Bytes bytes;
    std::size_t offset() const { return base_ + bytes.size(); }

    void raw(const Bytes& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }
    void byte(std::uint8_t b) { bytes.push_back(b); }
    void fragment_header() { raw({0x0F, 1, 1, 0}); }
    void name(std::string_view text);
    void open(std::string_view element, bool has_attributes, bool dependency = true);
    void attribute(std::string_view attribute_name, bool more = false);
    void text(std::string_view utf8);
    void substitution(std::uint16_t slot, std::uint8_t type, bool optional = false);
    void close_start() { byte(0x02); }
    void close_empty() { byte(0x03); }
    void end() { byte(0x04); }
    void eof() { byte(0x00); }
    // <name>%slot</name>
    void leaf(std::string_view element, std::uint16_t slot, std::uint8_t type,
              bool optional = false);
    // A template instance: the definition `body` writes (an element) the
    // first time `id` is used in the chunk, then the values.
    void instance(int id, const std::function<void(XmlBuilder&)>& body,
                  const std::vector<TypedValue>& values);

  private:
    std::size_t base_;
    std::map<std::string, std::uint32_t>& names_;
    std::map<int, std::uint32_t>& templates_;
};

class ChunkBuilder {
  public:
    ChunkBuilder();
    // Appends a record whose binary XML `xml` writes; returns its chunk offset.
    std::size_t add(std::uint64_t number, const std::function<void(XmlBuilder&)>& xml,
                    std::uint64_t written = 133000000000000000);
    // The chunk with its header and checksums.
    Bytes finish();

    Bytes chunk;
    std::size_t free_at = 512;

  private:
    std::map<std::string, std::uint32_t> names_;
    std::map<int, std::uint32_t> templates_;
    std::uint64_t first_ = 0, last_ = 0;
};

// Sets a chunk's header and records checksums after a test changed it.
void seal_chunk(Bytes& chunk);

// A file header and the chunks; `dirty` sets the flag.
Bytes evtx_file(const std::vector<Bytes>& chunks, std::uint64_t next_record, bool dirty = false);

// A log of generated events, as our writer lays it out.
struct WrittenLog {
    Bytes bytes;
    std::vector<std::uint64_t> offsets;  // of each record in the file

    std::size_t chunk_of(std::size_t record) const;
    std::size_t records_in_chunk(std::size_t chunk) const;
    std::size_t first_in_chunk(std::size_t chunk) const;
};
WrittenLog written_log(int records, std::uint32_t seed = 5);

void put32(Bytes& bytes, std::size_t at, std::uint32_t value);
// Sets the file header's checksum after a test changed it.
void reseal_header(Bytes& log);

// A chunk's worth of space no chunk was written to, not zeroed: `fill` in
// every seventh byte, no signature.
Bytes unzeroed_chunk(std::uint8_t fill);
// The log marked dirty, its file reaching on over `chunks`.
Bytes dirty_log_followed_by(const WrittenLog& log, const std::vector<Bytes>& chunks);

// The classic event layout: System with provider, event ID with qualifiers,
// level, time created, computer, user, then EventData with `strings` Data
// elements of the given type and an optional Binary. Slots: 0 provider,
// 1 qualifiers, 2 event ID, 3 level, 4 time created, 5 computer, 6 user,
// then the data values, then the binary.
void classic_event(XmlBuilder& x, std::size_t strings, std::uint8_t data_type = 0x01);

struct ClassicValues {
    std::string provider = "Halvoren";
    std::uint16_t qualifiers = 0xC004;
    std::uint16_t event_id = 11;
    std::uint8_t level = 2;
    std::uint64_t time_created = 133000000000000000;
    std::string computer = "SRV-STOR01";
    std::vector<TypedValue> data;
    Bytes binary;
};
std::vector<TypedValue> classic_values(const ClassicValues& v);

}  // namespace zivirozo::logs::testing
