// What the readers share over libevtx and libevt, whose interfaces have the
// same shape: an input in memory as a libbfio handle, error and record
// holders, and texts read as UTF-8.
#pragma once

#include <libbfio.h>

#include <cstdint>
#include <span>
#include <string>

namespace zivirozo::logs {

class MemoryInput {
  public:
    explicit MemoryInput(std::span<const std::uint8_t> bytes);
    ~MemoryInput();
    MemoryInput(const MemoryInput&) = delete;
    MemoryInput& operator=(const MemoryInput&) = delete;

    libbfio_handle_t* handle() const { return handle_; }
    const std::string& error() const { return error_; }  // empty when the handle is ready

  private:
    libbfio_handle_t* handle_ = nullptr;
    std::string error_;
};

template <typename ErrorT, auto Free, auto Print>
class LibraryError {
  public:
    LibraryError() = default;
    LibraryError(const LibraryError&) = delete;
    LibraryError& operator=(const LibraryError&) = delete;
    ~LibraryError() { clear(); }

    ErrorT** out() {
        clear();
        return &error_;
    }
    std::string message() const {
        char text[512] = "the library gave no reason";
        if (error_) Print(error_, text, sizeof text);
        return text;
    }

  private:
    void clear() {
        if (error_) Free(&error_);
    }
    ErrorT* error_ = nullptr;
};

template <typename RecordT, auto Free>
class LibraryRecord {
  public:
    LibraryRecord() = default;
    LibraryRecord(const LibraryRecord&) = delete;
    LibraryRecord& operator=(const LibraryRecord&) = delete;
    ~LibraryRecord() {
        if (record_) Free(&record_, nullptr);
    }
    RecordT** out() { return &record_; }
    RecordT* get() const { return record_; }

  private:
    RecordT* record_ = nullptr;
};

// Drops the terminating NUL that the libraries count in a text's size.
inline void trim_at_nul(std::string& text) {
    const std::size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
}

// One UTF-8 text of a record (source name, computer, ...); empty when it has none.
template <typename RecordT, typename ErrorT>
void read_text(RecordT* record, int (*size_of)(RecordT*, size_t*, ErrorT**),
               int (*text_of)(RecordT*, uint8_t*, size_t, ErrorT**), std::string& out) {
    out.clear();
    size_t size = 0;
    if (size_of(record, &size, nullptr) != 1 || size == 0) return;
    out.resize(size);
    if (text_of(record, reinterpret_cast<uint8_t*>(out.data()), size, nullptr) != 1) out.clear();
    trim_at_nul(out);
}

// Insertion string `index` of a record; false when it cannot be read.
template <typename RecordT, typename ErrorT>
bool read_string(RecordT* record, int index, int (*size_of)(RecordT*, int, size_t*, ErrorT**),
                 int (*text_of)(RecordT*, int, uint8_t*, size_t, ErrorT**), std::string& out) {
    size_t size = 0;
    out.clear();
    if (size_of(record, index, &size, nullptr) != 1) return false;
    if (size == 0) return true;
    out.resize(size);
    if (text_of(record, index, reinterpret_cast<uint8_t*>(out.data()), size, nullptr) != 1)
        return false;
    trim_at_nul(out);
    return true;
}

// 100-ns intervals since 1601 to seconds since 1970, clamped to 32 bits.
std::uint32_t unix_seconds(std::uint64_t filetime);

}  // namespace zivirozo::logs
