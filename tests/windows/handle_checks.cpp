/*
 * Exercises the DLL's export on real Windows handles and compares what arrives with the pieces the
 * library reports through pieces_of. check_handles runs three groups in turn: a plain file, a
 * message-mode pipe, and handles that refuse writes. The last two watch the DLL's WriteFile calls
 * through a spy, because a reader at the far end may miss empty or refused writes. Whether empty
 * messages reach a pipe's reader is probed once, and expectations are adjusted to it. The file and
 * pipe helpers defined here also serve the corpus checks.
 */
#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

#include "host_checks.h"
#include "message_pipe.h"
#include "support/event_log_record.h"
#include "write_file_spy.h"

namespace zivirozo::testing {
namespace {

// Borrows the bytes without copying them, so the record must outlive the view.
std::string_view view(const Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string joined(const std::vector<std::string>& pieces) {
    std::string out;
    for (const std::string& piece : pieces) out += visible(piece) + " ";
    return out;
}

// Keeps just the bytes of each call, in call order, so that a recording compares directly with the
// pieces of pieces_of.
std::vector<std::string> bytes_of(const std::vector<WriteCall>& calls) {
    std::vector<std::string> out;
    for (const WriteCall& call : calls) out.push_back(call.bytes);
    return out;
}

bool any_overlapped(const std::vector<WriteCall>& calls) {
    for (const WriteCall& call : calls)
        if (call.overlapped) return true;
    return false;
}

// A SCSI error whose adapter name is empty: its second piece has no bytes.
Bytes scsi_error_with_empty_adapter_name() {
    EventLogRecord record;
    // One string that is empty, which is not the same as a record without strings.
    record.strings = {""};
    record.data = ErrorLogPacket{.event_word = 0xF0000000, .unique_value = 0x12240570}.bytes();
    return record.bytes();
}

void check_file(Ledger& ledger, const LoadedLibrary& library, const std::string& work_dir) {
    const std::string path = work_dir + "\\export-to-file.txt";
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (!ledger.expect(file != INVALID_HANDLE_VALUE, "CreateFile for " + path)) return;
    // The port name expected below ends in E0 A0 01 02, the unique_value 0x0201A0E0 with its low
    // byte first.
    const Bytes logged_in =
        adapter_event("Halvoren", {.event_word = 0xF0030021, .unique_value = 0x0201A0E0});
    EventLogRecord disk;
    disk.source = "Disk";
    const int decoded = library.print_event(file, logged_in.data());
    // The temporary from bytes() lives until the end of the full statement, so the pointer is
    // valid throughout the call.
    const int not_ours = library.print_event(file, disk.bytes().data());
    const int no_record = library.print_event(file, nullptr);
    // Opened without sharing, so it must be closed before read_whole_file can open the same path.
    CloseHandle(file);

    ledger.expect(decoded == 1 && not_ours == 0 && no_record == 0,
                  "file: results 1, 0, 0 for a port login, a Disk record and no record");
    const std::string text = read_whole_file(path);
    // All three calls had the same handle, so text from the Disk record or the null record would
    // show up here as extra bytes.
    ledger.expect(text ==
                      "Adapter:   \\Device\\RaidPort0\r\n\r\n----->Port Logged In: "
                      "\r\n      Port Name:  xx xx 21 00 E0 A0 01 02\r\n",
                  "file holds the port login's text alone, got " + visible(text));
}

void check_pipe_pieces(Ledger& ledger, const LoadedLibrary& library) {
    WriteFileSpy spy(library.module);
    if (!ledger.expect(spy.installed(), "the DLL imports WriteFile from KERNEL32.dll")) return;
    MessagePipe pipe;
    if (!ledger.expect(pipe.open(), "message-mode pipe created")) return;

    const Bytes record = scsi_error_with_empty_adapter_name();
    // Taken before the recording starts, as the reference for both the calls and the messages.
    const Pieces expected = library.pieces_of(view(record));
    spy.start();
    const int result = library.print_event(pipe.writer(), record.data());
    const auto messages = pipe.drain();

    ledger.expect(result == 1 && expected.result == 1, "pipe: the SCSI error is decoded");
    // Compared unfiltered: the spy sees the empty piece even on a system whose pipe does not pass
    // it on. The comparison with the pipe's messages further down goes through as_pipe_messages
    // for that reason.
    ledger.expect(bytes_of(spy.calls()) == expected.pieces,
                  "one WriteFile per piece, exact lengths, the empty piece included: " +
                      joined(bytes_of(spy.calls())));
    ledger.expect(!any_overlapped(spy.calls()), "no WriteFile call passes an OVERLAPPED");
    ledger.expect(messages && *messages == as_pipe_messages(expected.pieces),
                  "the pipe's reader sees the pieces as messages: " +
                      (messages ? joined(*messages) : std::string("(read failed)")));
}

void check_refused_writes(Ledger& ledger, const LoadedLibrary& library,
                          const std::string& work_dir) {
    WriteFileSpy spy(library.module);
    // Silent here, because check_pipe_pieces has already put a missing spy in the ledger.
    if (!spy.installed()) return;
    const std::string path = work_dir + "\\read-only.txt";
    const HANDLE create = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    // This handle allows no sharing, so it must go before the file can be opened again. It was
    // needed just to make the file exist for OPEN_EXISTING.
    CloseHandle(create);
    const HANDLE read_only = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (!ledger.expect(read_only != INVALID_HANDLE_VALUE, "a file opened for reading only")) return;

    const Bytes record = scsi_error_with_empty_adapter_name();
    const Pieces expected = library.pieces_of(view(record));
    // Looks at the spy's current recording each time it is called. No calls at all counts as
    // false, so a DLL that gave up before writing cannot pass.
    const auto every_call_refused = [&spy] {
        for (const WriteCall& call : spy.calls())
            if (call.succeeded) return false;
        return !spy.calls().empty();
    };

    // The system refuses every piece: each is still attempted, the result is 1.
    spy.start();
    const int on_read_only = library.print_event(read_only, record.data());
    ledger.expect(
        on_read_only == 1 && bytes_of(spy.calls()) == expected.pieces && every_call_refused(),
        "read-only handle: result 1, every piece attempted and refused");

    MessagePipe broken;
    // With the reading end gone the system fails the writes, though the handle itself was opened
    // for writing.
    broken.close_reader();
    spy.start();
    const int on_broken_pipe = library.print_event(broken.writer(), record.data());
    ledger.expect(
        on_broken_pipe == 1 && bytes_of(spy.calls()) == expected.pieces && every_call_refused(),
        "pipe without reader: result 1, every piece attempted and refused");

    // The first two pieces go to the read-only handle and are refused; the
    // pieces after them must still reach the pipe, in order.
    MessagePipe pipe;
    // Calls 0 and 1 are diverted to the read-only handle; the others go to the pipe as the DLL
    // asked.
    spy.start({0, 1}, read_only);
    const int mixed = library.print_event(pipe.writer(), record.data());
    const auto messages = pipe.drain();
    // What should still arrive: the golden order without pieces 0 and 1.
    const std::vector<std::string> rest(expected.pieces.begin() + 2, expected.pieces.end());
    const auto& calls = spy.calls();
    // The call count is compared before calls[0] and calls[1] are read, so a DLL that stopped
    // early is reported instead of indexed past its end.
    ledger.expect(mixed == 1 && calls.size() == expected.pieces.size() && !calls[0].succeeded &&
                      !calls[1].succeeded && messages && *messages == as_pipe_messages(rest),
                  "after two refused pieces the rest still arrive: " +
                      (messages ? joined(*messages) : std::string("(read failed)")));
    CloseHandle(read_only);
}

}  // namespace

// Needs the writer's handle closed first. The marker "(unreadable)" differs from the expected
// texts, so a file that cannot be opened fails the comparison.
std::string read_whole_file(const std::string& path) {
    std::string text;
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "(unreadable)";
    std::vector<char> buffer(1 << 16);
    DWORD read = 0;
    // At the end of a file ReadFile succeeds with zero bytes, so the count has to end the loop,
    // not the return value alone.
    while (ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr) &&
           read > 0)
        text.append(buffer.data(), read);
    CloseHandle(file);
    return text;
}

// Works on its own copy, so the caller's pieces keep their empty entries. Where empty messages are
// lost, {"a", "", "b"} becomes {"a", "b"}.
std::vector<std::string> as_pipe_messages(std::vector<std::string> pieces) {
    if (!pipe_keeps_empty_messages()) std::erase(pieces, std::string());
    return pieces;
}

bool pipe_keeps_empty_messages() {
    // The probe runs on the first call and its answer is kept for the rest of the process.
    static const bool keeps = [] {
        MessagePipe pipe;
        DWORD written = 0;
        WriteFile(pipe.writer(), "", 0, &written, nullptr);
        const auto messages = pipe.drain();
        // The pipe is new and had one write of zero bytes, so one message means that it arrived. A
        // failed read counts as not arriving.
        return messages && messages->size() == 1;
    }();
    return keeps;
}

// The pipe's behaviour is printed first, so the log shows which expectation applies.
// check_pipe_pieces must come before check_refused_writes, which relies on it to report a spy that
// could not be installed.
void check_handles(Ledger& ledger, const LoadedLibrary& library, const std::string& work_dir) {
    std::printf(
        "zero-length writes on a message-mode pipe %s\n",
        pipe_keeps_empty_messages() ? "arrive as zero-length messages" : "do not reach the reader");
    check_file(ledger, library, work_dir);
    check_pipe_pieces(ledger, library);
    check_refused_writes(ledger, library, work_dir);
}

}  // namespace zivirozo::testing
