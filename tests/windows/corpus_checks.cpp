/*
 * Replays golden records through a loaded DLL and compares the results and pieces, or the text
 * written, with the stored ones. The same records go in by different routes: the export writing to
 * a file, the entry that takes an event's fields, the export writing to a message pipe, and the
 * export called from several threads. Records whose Length exceeds their stored bytes are kept
 * away from the export. Differences are counted, the first few are printed where records are
 * compared singly, and the ledger gets the verdict. An empty selection counts as a failure, so a
 * check cannot pass without having compared something.
 */
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

#include "core/record_fields.h"
#include "host_checks.h"
#include "message_pipe.h"
#include "write_file_spy.h"

namespace zivirozo::testing {
namespace {

constexpr int kThreads = 4;
constexpr std::size_t kRecordsPerThread = 2000;
// Limits only the printing; later mismatches are still counted and reported in the ledger line.
constexpr int kMismatchesShown = 5;

// Reads the first four bytes as a little-endian number, so 38 00 00 00 gives 56. The record must
// hold at least four bytes.
std::uint32_t length_field(std::string_view record) {
    std::uint32_t length = 0;
    // The step through unsigned char matters where char is signed: a byte such as 0x80 would
    // otherwise widen with its upper bits set and spoil the other bytes.
    for (std::size_t i = 0; i < 4; ++i)
        length |= static_cast<std::uint32_t>(static_cast<unsigned char>(record[i])) << (8 * i);
    return length;
}

// The export trusts the record's Length field; a golden record stored with
// fewer bytes than that was decoded through the size-aware entry instead.
bool export_can_read(std::string_view record) {
    // The size test has to come first, because length_field reads four bytes unchecked.
    return record.size() >= 4 && length_field(record) <= record.size();
}

std::vector<std::string> as_strings(const std::vector<std::string_view>& pieces) {
    return {pieces.begin(), pieces.end()};
}

// The result, then the length of every piece.
std::vector<std::size_t> shape_of(const GoldenRecord& entry) {
    // For example, result 1 with pieces of 5 and 0 bytes gives {1, 5, 0}. The result comes first,
    // so equal piece lengths with different results remain distinct shapes.
    std::vector<std::size_t> shape{static_cast<std::size_t>(entry.result)};
    for (const std::string_view piece : entry.pieces) shape.push_back(piece.size());
    return shape;
}

void show_mismatch(std::size_t index, int result, const std::vector<std::string>& got,
                   const GoldenRecord& entry) {
    std::printf("golden record %zu: result %d, expected %d\n", index, result, entry.result);
    for (const std::string& piece : got) std::printf("   got      %s\n", visible(piece).c_str());
    for (const std::string_view piece : entry.pieces)
        std::printf("   expected %s\n", visible(piece).c_str());
}

std::string text_of(const GoldenRecord& entry) {
    std::string out;
    for (const std::string_view piece : entry.pieces) out += piece;
    return out;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The library, the records and the start event are shared and only read; the file and the count
// belong to one thread. That is why no lock is needed, provided the count is read after the thread
// has ended.
struct ThreadJob {
    const LoadedLibrary* library;
    const std::vector<const GoldenRecord*>* records;
    HANDLE start;
    HANDLE file;
    int wrong_results = 0;
};

DWORD WINAPI run_job(void* context) {
    auto& job = *static_cast<ThreadJob*>(context);
    // Holding every thread here until all are created makes their calls overlap instead of running
    // one after another.
    WaitForSingleObject(job.start, INFINITE);
    for (const GoldenRecord* entry : *job.records)
        if (job.library->print_event(job.file, entry->record.data()) != entry->result)
            ++job.wrong_results;
    return 0;
}

}  // namespace

void check_golden_corpus(Ledger& ledger, const LoadedLibrary& library,
                         const std::vector<GoldenRecord>& corpus, const std::string& work_dir) {
    // The spy sits in the DLL's own import slot, so writes made by the host itself are not
    // recorded.
    WriteFileSpy spy(library.module);
    const std::string path = work_dir + "\\golden-corpus.txt";
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (!ledger.expect(spy.installed() && file != INVALID_HANDLE_VALUE,
                       "WriteFile watched and " + path + " created"))
        return;
    const auto start = std::chrono::steady_clock::now();
    std::size_t through_export = 0;
    std::size_t pieces = 0;
    int mismatches = 0;
    // Grows only with records sent through the export, since the size-aware entry keeps its pieces
    // in memory and adds nothing to the file.
    std::string expected_file;
    for (std::size_t i = 0; i < corpus.size(); ++i) {
        const GoldenRecord& entry = corpus[i];
        std::vector<std::string> written;
        int result = 0;
        if (export_can_read(entry.record)) {
            ++through_export;
            // Starting afresh for each record leaves only this record's writes in calls().
            spy.start();
            result = library.print_event(file, entry.record.data());
            for (const WriteCall& call : spy.calls()) written.push_back(call.bytes);
            expected_file += text_of(entry);
        } else {
            const Pieces out = library.pieces_of(entry.record);
            result = out.result;
            written = out.pieces;
        }
        pieces += entry.pieces.size();
        if (result == entry.result && written == as_strings(entry.pieces)) continue;
        if (++mismatches <= kMismatchesShown) show_mismatch(i, result, written, entry);
    }
    // The file was opened with share mode 0, so it must be closed before read_whole_file can open
    // it again.
    CloseHandle(file);
    std::printf(
        "golden corpus: %zu records (%zu through PrintHalvorenEvent to a file, %zu "
        "size-bounded), %zu pieces, %.1f s\n",
        corpus.size(), through_export, corpus.size() - through_export, pieces,
        seconds_since(start));
    ledger.expect(!corpus.empty() && mismatches == 0,
                  "every golden record gives the native result and pieces (" +
                      std::to_string(mismatches) + " differ)");
    ledger.expect(read_whole_file(path) == expected_file,
                  "the file holds the golden texts of all records, in order");
}

void check_event_fields(Ledger& ledger, const LoadedLibrary& library,
                        const std::vector<GoldenRecord>& corpus) {
    std::size_t given = 0;
    std::size_t decoded = 0;
    int mismatches = 0;
    for (std::size_t i = 0; i < corpus.size(); ++i) {
        const GoldenRecord& entry = corpus[i];
        if (!export_can_read(entry.record)) continue;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(entry.record.data());
        // The span ends at the record's Length, not at the end of the stored bytes, so anything
        // stored beyond Length is not taken for part of the record.
        const auto fields =
            record_fields(std::span<const std::uint8_t>(bytes, length_field(entry.record)));
        if (!fields) continue;
        ++given;
        const Pieces out = library.pieces_of_fields(
            fields->source.c_str(), fields->event_id, fields->string_pointers.data(),
            fields->strings.size(), fields->data.data(), fields->data.size());
        decoded += out.result == 1 ? 1 : 0;
        if (out.result == entry.result && out.pieces == as_strings(entry.pieces)) continue;
        if (++mismatches <= kMismatchesShown) show_mismatch(i, out.result, out.pieces, entry);
    }
    std::printf("event fields: %zu golden records given by their fields, %zu decoded\n", given,
                decoded);
    // Requiring one decoded record keeps the check from passing when no record yields fields or
    // none gives result 1.
    ledger.expect(decoded > 0 && mismatches == 0,
                  "every record given by its fields gives the golden result and pieces (" +
                      std::to_string(mismatches) + " differ)");
}

void check_pipe_boundaries(Ledger& ledger, const LoadedLibrary& library,
                           const std::vector<GoldenRecord>& corpus) {
    MessagePipe pipe;
    if (!ledger.expect(pipe.open(), "message-mode pipe created")) return;
    // One record per shape (result and piece lengths): records that differ
    // only in the digits they print cross the pipe alike.
    std::set<std::vector<std::size_t>> shapes;
    const auto start = std::chrono::steady_clock::now();
    int mismatches = 0;
    for (std::size_t i = 0; i < corpus.size(); ++i) {
        const GoldenRecord& entry = corpus[i];
        // The order of the two tests matters: a shape is entered only for a record the export can
        // read, so an unreadable one cannot use up a shape and shapes.size() equals the number of
        // records sent.
        if (!export_can_read(entry.record) || !shapes.insert(shape_of(entry)).second) continue;
        const int result = library.print_event(pipe.writer(), entry.record.data());
        // Draining after each record keeps its messages apart from the next one's. A failed read
        // gives nothing, which counts as a mismatch.
        const auto messages = pipe.drain();
        if (result == entry.result && messages &&
            *messages == as_pipe_messages(as_strings(entry.pieces)))
            continue;
        if (++mismatches <= kMismatchesShown)
            show_mismatch(i, result, messages.value_or(std::vector<std::string>{}), entry);
    }
    std::printf("message pipe: %zu records of distinct shape, %.1f s\n", shapes.size(),
                seconds_since(start));
    ledger.expect(!shapes.empty() && mismatches == 0, "each piece arrives as its own message (" +
                                                          std::to_string(mismatches) +
                                                          " records differ)");
}

void check_concurrent_calls(Ledger& ledger, const LoadedLibrary& library,
                            const std::vector<GoldenRecord>& corpus, const std::string& work_dir) {
    // Records spread over the whole corpus, so that every kind of event takes part.
    std::vector<const GoldenRecord*> records;
    // Holds pointers into the corpus, which must stay unchanged until the threads are done.
    std::vector<const GoldenRecord*> eligible;
    for (const GoldenRecord& entry : corpus)
        if (export_can_read(entry.record)) eligible.push_back(&entry);
    // Adding 1 keeps the step above zero and the selection within kRecordsPerThread: 5000 eligible
    // records give step 3 and 1667 records, while 1500 give step 1 and are all used.
    const std::size_t step = eligible.size() / kRecordsPerThread + 1;
    std::string expected;
    for (std::size_t i = 0; i < eligible.size(); i += step) {
        records.push_back(eligible[i]);
        expected += text_of(*eligible[i]);
    }

    // A manual-reset event, initially unsignalled: one SetEvent releases all threads, including
    // one that reaches its wait later. An auto-reset event would let a single thread through.
    const HANDLE start = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ThreadJob jobs[kThreads];
    HANDLE threads[kThreads];
    std::string paths[kThreads];
    for (int t = 0; t < kThreads; ++t) {
        paths[t] = work_dir + "\\thread-" + std::to_string(t) + ".txt";
        // The job is filled in before its thread is created, because the thread receives a pointer
        // to this array element.
        jobs[t] = {&library, &records, start,
                   CreateFileA(paths[t].c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr)};
        threads[t] = CreateThread(nullptr, 0, run_job, &jobs[t], 0, nullptr);
    }
    const auto began = std::chrono::steady_clock::now();
    SetEvent(start);
    // No job may be read and no file closed before all threads have ended.
    WaitForMultipleObjects(kThreads, threads, TRUE, INFINITE);
    std::printf("%d threads at once, %zu records each, %.1f s\n", kThreads, records.size(),
                seconds_since(began));

    for (int t = 0; t < kThreads; ++t) {
        CloseHandle(threads[t]);
        // As with share mode 0 elsewhere, the handle has to go before the file is read back.
        CloseHandle(jobs[t].file);
        ledger.expect(
            !records.empty() && jobs[t].wrong_results == 0 && read_whole_file(paths[t]) == expected,
            "thread " + std::to_string(t) + ": same results and text as one at a time");
    }
    CloseHandle(start);
}

}  // namespace zivirozo::testing
