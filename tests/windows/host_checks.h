// The groups of checks the host runs against one loaded zivirozo.dll.
#pragma once

#include <string>
#include <vector>

#include "ledger.h"
#include "loaded_library.h"
#include "support/golden_corpus.h"

namespace zivirozo::testing {

// Whether a message-mode pipe on this system hands a zero-length write to
// the reader as a zero-length message.
bool pipe_keeps_empty_messages();

// What the reading end of a message-mode pipe receives of `pieces`.
std::vector<std::string> as_pipe_messages(std::vector<std::string> pieces);

// The whole content of a file, or "(unreadable)".
std::string read_whole_file(const std::string& path);

// The version resource, read back with GetFileVersionInfo/VerQueryValue.
void check_version_resource(Ledger& ledger, const std::string& dll_path);

// The export on real handles: a file, a message-mode pipe, handles that
// refuse writes, and records that are not for the library.
void check_handles(Ledger& ledger, const LoadedLibrary& library, const std::string& work_dir);

// Every golden record through the DLL, one at a time, to a file: each
// WriteFile call the DLL makes is one golden piece, and the file ends up
// holding exactly the golden texts.
void check_golden_corpus(Ledger& ledger, const LoadedLibrary& library,
                         const std::vector<GoldenRecord>& corpus, const std::string& work_dir);

// Every golden record that lies whole, taken apart into its fields and given
// to the DLL's entry of an event's fields: the golden result and pieces.
void check_event_fields(Ledger& ledger, const LoadedLibrary& library,
                        const std::vector<GoldenRecord>& corpus);

// Golden records on a message-mode pipe, whose reader sees the pieces.
void check_pipe_boundaries(Ledger& ledger, const LoadedLibrary& library,
                           const std::vector<GoldenRecord>& corpus);

// Several threads at once, each with its own file, over golden records.
void check_concurrent_calls(Ledger& ledger, const LoadedLibrary& library,
                            const std::vector<GoldenRecord>& corpus, const std::string& work_dir);

}  // namespace zivirozo::testing
