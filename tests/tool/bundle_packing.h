// Bundles (gzip, zip, tar) written with libarchive, for the tests that read them.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zivirozo::logs::testing {

using Members = std::vector<std::pair<std::string, std::string>>;  // name, bytes

enum class Packing { kGzip, kZip, kTar, kTarGzip };

// The bundle's bytes: a gzip file holds its one member without a name.
inline std::string pack(Packing packing, const Members& members) {
    archive* writer = archive_write_new();
    // The filter compresses the whole output stream, while the format lays out the members in it,
    // so kTarGzip takes both. Zip compresses each member itself and needs no filter.
    if (packing == Packing::kGzip || packing == Packing::kTarGzip)
        archive_write_add_filter_gzip(writer);
    if (packing == Packing::kZip) archive_write_set_format_zip(writer);
    if (packing == Packing::kTar || packing == Packing::kTarGzip)
        archive_write_set_format_pax_restricted(writer);
    // Raw format writes the content alone, with no header for a name or size, and takes a single
    // entry: a second member would fail at its header.
    if (packing == Packing::kGzip) archive_write_set_format_raw(writer);
    // libarchive writes into this buffer and cannot grow it, so the packed bundle must fit in 64
    // MiB, whatever its members' unpacked size.
    std::string bytes(64 << 20, '\0');
    size_t used = 0;
    EXPECT_EQ(archive_write_open_memory(writer, bytes.data(), bytes.size(), &used), ARCHIVE_OK);
    for (const auto& [name, content] : members) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        // Set before the header is written, since a tar header records the size ahead of the data.
        archive_entry_set_size(entry, static_cast<la_int64_t>(content.size()));
        EXPECT_EQ(archive_write_header(writer, entry), ARCHIVE_OK) << archive_error_string(writer);
        EXPECT_EQ(archive_write_data(writer, content.data(), content.size()),
                  static_cast<la_ssize_t>(content.size()));
        archive_entry_free(entry);
    }
    // Closing flushes the compressor and writes the end of the archive, such as zip's central
    // directory, so `used` is final only after it.
    archive_write_close(writer);
    archive_write_free(writer);
    bytes.resize(used);
    return bytes;
}

}  // namespace zivirozo::logs::testing
