// libarchive, loaded when the first bundle is opened rather than linked: a
// run over plain logs never loads it, nor the libraries it brings (libxml2,
// ICU, the compressors), and does not pay for them at start. The calls the
// bundle reader makes are found once, by name, and kept for the process.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <string_view>

namespace zivirozo::logs {

// The library by its Debian name, as the loader finds it.
inline constexpr std::string_view kArchiveLibraryName = "libarchive.so.13";

// The calls of libarchive the bundle reader makes, each as libarchive's
// header declares it.
struct ArchiveCalls {
    decltype(&archive_read_new) read_new;
    decltype(&archive_read_free) read_free;
    decltype(&archive_read_support_filter_gzip) support_filter_gzip;
    decltype(&archive_read_support_format_tar) support_format_tar;
    decltype(&archive_read_support_format_zip) support_format_zip;
    decltype(&archive_read_support_format_raw) support_format_raw;
    decltype(&archive_read_open) read_open;
    decltype(&archive_read_next_header) read_next_header;
    decltype(&archive_read_data) read_data;
    decltype(&archive_format) format;
    decltype(&archive_error_string) error_string;
    decltype(&archive_set_error) set_error;
    decltype(&archive_entry_filetype) entry_filetype;
    decltype(&archive_entry_pathname) entry_pathname;
};

// libarchive's calls, loaded at the first call of this (from any thread,
// once); nullptr where it cannot be loaded, and then `why` says what is
// missing in words for the user.
const ArchiveCalls* archive_calls(std::string_view& why);

}  // namespace zivirozo::logs
