// Reads .evtx files with libevtx. Classic events keep their data section in
// <EventData><Binary>, which libevtx hands over as the last of the event's
// strings, in hexadecimal; the reader tells it from a <Data> string by the
// event's XML and turns it back into the data section. libevtx has no getter
// for the generated time either: it is taken from <TimeCreated> in the same
// XML. Rendering the XML costs as much as reading the record, so it is done
// only for the events whose details are wanted; the others keep the written
// time as their generated one. Each of libevtx's getters looks its value up
// in the record's XML tree, so the rest of an event is read only when the
// sink wants it after the event ID.
#include <libevtx.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "libyal_input.h"
#include "reference_readers.h"

namespace zivirozo::logs::reference {
namespace {

using Error = LibraryError<libevtx_error_t, libevtx_error_free, libevtx_error_sprint>;
using Record = LibraryRecord<libevtx_record_t, libevtx_record_free>;

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool looks_like_hex(const std::string& text) {
    if (text.size() % 2 != 0) return false;
    for (const char c : text)
        if (hex_value(c) < 0) return false;
    return true;
}

// The seconds of <TimeCreated SystemTime="2019-03-16T12:46:34.123456700Z"/>
// in the event's XML since 1970, the fraction dropped; 0 without one.
std::uint32_t created_time(const std::string& xml) {
    const std::string_view mark = "<TimeCreated SystemTime=\"";
    const std::size_t at = xml.find(mark);
    int year = 0;
    unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (at == std::string::npos || std::sscanf(xml.c_str() + at + mark.size(), "%d-%u-%uT%u:%u:%u",
                                               &year, &month, &day, &hour, &minute, &second) != 6)
        return 0;
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month),
                                           std::chrono::day(day)};
    if (!date.ok()) return 0;
    const std::int64_t seconds =
        std::int64_t{std::chrono::sys_days(date).time_since_epoch().count()} * 86400 + hour * 3600 +
        minute * 60 + second;
    return seconds < 0            ? 0
           : seconds > UINT32_MAX ? UINT32_MAX
                                  : static_cast<std::uint32_t>(seconds);
}

// The text of <EventData><Binary> in the event's XML, if there is one.
bool binary_element(const std::string& xml, std::string& binary) {
    const std::size_t event_data = xml.find("<EventData");
    if (event_data == std::string::npos) return false;
    const std::size_t open = xml.find("<Binary", event_data);
    if (open == std::string::npos) return false;
    if (xml.compare(open, 9, "<Binary/>") == 0) {
        binary.clear();
        return true;
    }
    if (xml.compare(open, 8, "<Binary>") != 0) return false;
    const std::size_t close = xml.find("</Binary>", open);
    if (close == std::string::npos) return false;
    binary.assign(xml, open + 8, close - open - 8);
    return true;
}

// When the last string is the event's <Binary> data, moves it to the data section.
void take_binary_data(const std::string& xml, LogEvent& event) {
    if (event.strings.empty() || !looks_like_hex(event.strings.back())) return;
    std::string binary;
    if (!binary_element(xml, binary) || binary != event.strings.back()) return;
    event.data.clear();
    for (std::size_t i = 0; i < binary.size(); i += 2)
        event.data.push_back(
            static_cast<std::uint8_t>(hex_value(binary[i]) * 16 + hex_value(binary[i + 1])));
    event.strings.pop_back();
}

// Classic event types for the levels that classic events are logged with.
std::uint16_t event_type_of(std::uint8_t level) {
    if (level == 1 || level == 2) return event_type::kError;
    if (level == 3) return event_type::kWarning;
    return event_type::kInformation;
}

// The identifiers of the records read so far, in a vector: a node-based set
// would allocate a node per record among libevtx's many short-lived
// allocations and leave the heap it parses in fragmented.
class SeenRecords {
  public:
    // Records along the log's chain, mostly in ascending order.
    void add(std::uint64_t identifier) {
        sorted_ = sorted_ && (identifiers_.empty() || identifiers_.back() < identifier);
        identifiers_.push_back(identifier);
    }

    bool contains(std::uint64_t identifier) {
        sort();
        return std::binary_search(identifiers_.begin(), identifiers_.end(), identifier);
    }

    // False when the identifier was there already.
    bool insert(std::uint64_t identifier) {
        sort();
        const auto at = std::lower_bound(identifiers_.begin(), identifiers_.end(), identifier);
        if (at != identifiers_.end() && *at == identifier) return false;
        identifiers_.insert(at, identifier);
        return true;
    }

  private:
    void sort() {
        if (sorted_) return;
        std::sort(identifiers_.begin(), identifiers_.end());
        identifiers_.erase(std::unique(identifiers_.begin(), identifiers_.end()),
                           identifiers_.end());
        sorted_ = true;
    }

    std::vector<std::uint64_t> identifiers_;
    bool sorted_ = true;
};

class EvtxReader {
  public:
    explicit EvtxReader(RecordSink& sink) : sink_(sink) {}

    // Reads one record into event_; false (with `why`) when libevtx cannot.
    bool read(libevtx_record_t* record, std::string& why) {
        LogEvent& event = event_;
        Error error;
        uint64_t identifier = 0;
        if (libevtx_record_get_identifier(record, &identifier, error.out()) != 1) {
            why = error.message();
            return false;
        }
        identifier_ = identifier;
        event.record_number = identifier;
        uint64_t written = 0;
        libevtx_record_get_written_time(record, &written, nullptr);
        event.time_generated = event.time_written = unix_seconds(written);
        uint32_t identifier_low = 0;
        uint32_t qualifiers = 0;
        if (libevtx_record_get_event_identifier(record, &identifier_low, error.out()) != 1) {
            why = error.message();
            return false;
        }
        if (libevtx_record_get_event_identifier_qualifiers(record, &qualifiers, nullptr) != 1)
            qualifiers = 0;
        event.event_id = qualifiers << 16 | (identifier_low & 0xFFFF);
        if (!sink_.wants_details(event)) {
            clear_details(event);
            return true;
        }
        return read_details(record, event, why);
    }

    // The records whose chain was whole but that libevtx did not give.
    void report_missing(const std::vector<ChainedRecord>& chain) {
        for (const ChainedRecord& record : chain) {
            if (seen_.contains(record.identifier)) continue;
            char where[64];
            std::snprintf(where, sizeof where, "record %llu at offset 0x%llX",
                          static_cast<unsigned long long>(record.identifier),
                          static_cast<unsigned long long>(record.offset));
            reference_unreadable(sink_, where, "libevtx passed over it");
        }
    }

    void read_file(libevtx_file_t* file) {
        Error error;
        int count = 0;
        if (libevtx_file_get_number_of_records(file, &count, error.out()) != 1) {
            reference_unreadable(sink_, "records", error.message());
            return;
        }
        std::string why;
        for (int i = 0; i < count && !sink_.stopped(); ++i) {
            Record record;
            if (libevtx_file_get_record_by_index(file, i, record.out(), error.out()) != 1) {
                reference_unreadable(
                    sink_, "record " + std::to_string(i + 1) + " of " + std::to_string(count),
                    error.message());
                continue;
            }
            if (!read(record.get(), why)) {
                reference_unreadable(
                    sink_, "record " + std::to_string(i + 1) + " of " + std::to_string(count), why);
                continue;
            }
            seen_.add(identifier_);
            sink_.record({event_, {}, false});
            if (i % 256 == 0) sink_.progress(static_cast<std::uint64_t>(i), count);
        }
        read_recovered(file);
    }

  private:
    static void clear_details(LogEvent& event) {
        event.event_type = event_type::kInformation;
        event.event_category = 0;
        event.source.clear();
        event.computer.clear();
        event.user_sid.clear();
        event.strings.clear();
        event.data.clear();
    }

    bool read_details(libevtx_record_t* record, LogEvent& event, std::string& why) {
        Error error;
        read_text(record, libevtx_record_get_utf8_xml_string_size,
                  libevtx_record_get_utf8_xml_string, xml_);
        event.time_generated = created_time(xml_);
        uint8_t level = 0;
        if (libevtx_record_get_event_level(record, &level, nullptr) != 1) level = 0;
        event.event_type = event_type_of(level);
        event.event_category = 0;
        read_text(record, libevtx_record_get_utf8_source_name_size,
                  libevtx_record_get_utf8_source_name, event.source);
        read_text(record, libevtx_record_get_utf8_computer_name_size,
                  libevtx_record_get_utf8_computer_name, event.computer);
        read_text(record, libevtx_record_get_utf8_user_security_identifier_size,
                  libevtx_record_get_utf8_user_security_identifier, event.user_sid);

        int strings = 0;
        if (libevtx_record_get_number_of_strings(record, &strings, error.out()) == -1) {
            why = error.message();
            return false;
        }
        event.strings.resize(static_cast<std::size_t>(strings));
        for (int i = 0; i < strings; ++i) {
            if (!read_string(record, i, libevtx_record_get_utf8_string_size,
                             libevtx_record_get_utf8_string,
                             event.strings[static_cast<std::size_t>(i)])) {
                why = "string " + std::to_string(i + 1) + " cannot be read";
                return false;
            }
        }
        event.data.clear();
        size_t data_size = 0;
        if (libevtx_record_get_data_size(record, &data_size, nullptr) == 1 && data_size > 0) {
            event.data.resize(data_size);
            if (libevtx_record_get_data(record, event.data.data(), data_size, nullptr) != 1)
                event.data.clear();
        }
        if (event.data.empty()) take_binary_data(xml_, event);
        return true;
    }

    // Records found in free space or after damage: kept when the log does
    // not already hold a record of the same number.
    void read_recovered(libevtx_file_t* file) {
        int count = 0;
        if (libevtx_file_get_number_of_recovered_records(file, &count, nullptr) != 1) return;
        int fragments = 0;
        std::string why;
        for (int i = 0; i < count && !sink_.stopped(); ++i) {
            Record record;
            if (libevtx_file_get_recovered_record_by_index(file, i, record.out(), nullptr) != 1 ||
                !read(record.get(), why)) {
                ++fragments;
                continue;
            }
            if (!seen_.insert(identifier_)) continue;
            sink_.record({event_, {}, true});
        }
        if (fragments > 0)
            reference_note(sink_,
                           std::to_string(fragments) +
                               " fragments of old records in free space could not be recovered");
    }

    RecordSink& sink_;
    LogEvent event_;
    std::uint64_t identifier_ = 0;
    std::string xml_;
    SeenRecords seen_;
};

}  // namespace

void read_evtx(std::span<const std::uint8_t> bytes, RecordSink& sink) {
    const std::vector<ChainedRecord> chain = check_evtx_structure(bytes, sink);
    MemoryInput input(bytes);
    if (!input.error().empty()) {
        reference_unreadable(sink, "file", input.error());
        return;
    }
    libevtx_file_t* file = nullptr;
    Error error;
    if (libevtx_file_initialize(&file, error.out()) != 1) {
        reference_unreadable(sink, "file", error.message());
        return;
    }
    if (libevtx_file_open_file_io_handle(file, input.handle(), LIBEVTX_OPEN_READ, error.out()) !=
        1) {
        reference_unreadable(sink, "file", error.message());
    } else {
        EvtxReader reader(sink);
        reader.read_file(file);
        if (!sink.stopped()) reader.report_missing(chain);
        libevtx_file_close(file, nullptr);
    }
    libevtx_file_free(&file, nullptr);
}

}  // namespace zivirozo::logs::reference
