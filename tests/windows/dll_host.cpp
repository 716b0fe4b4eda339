// A Windows host of zivirozo.dll, as an event-log reader would use it: the
// DLL is loaded by path and its export found by name. It runs every check
// group against that DLL and ends with "N passed, N failed".
//
//   dll_host ZIVIROZO.DLL GOLDEN-CORPUS WORK-DIR
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <windows.h>

#include "host_checks.h"

using namespace zivirozo::testing;

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: dll_host ZIVIROZO.DLL GOLDEN-CORPUS WORK-DIR\n");
        return 2;
    }
    const std::string dll_path = argv[1];
    const std::string work_dir = argv[3];
    std::printf("%d-bit host, %s\n", static_cast<int>(8 * sizeof(void*)), dll_path.c_str());

    Ledger ledger;
    const auto library = LoadedLibrary::load(dll_path);
    if (!ledger.expect(library.has_value(),
                       "LoadLibrary and GetProcAddress(\"PrintHalvorenEvent\") on " + dll_path))
        return ledger.finish();

    std::ifstream in(argv[2], std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto corpus = parse_golden_corpus(file);
    ledger.expect(in.good() || in.eof(), std::string("golden corpus readable: ") + argv[2]);
    ledger.expect(corpus && !corpus->empty(), "golden corpus holds whole entries");

    check_version_resource(ledger, dll_path);
    check_handles(ledger, *library, work_dir);
    if (corpus && !corpus->empty()) {
        check_golden_corpus(ledger, *library, *corpus, work_dir);
        check_event_fields(ledger, *library, *corpus);
        check_pipe_boundaries(ledger, *library, *corpus);
        if (GetEnvironmentVariableA("ZIVIROZO_UNDER_QEMU", nullptr, 0) == 0) {
            check_concurrent_calls(ledger, *library, *corpus, work_dir);
        } else {
            // Under qemu-i386 user emulation, a Wine process whose threads run
            // at once crashes inside the emulator, whatever the threads do.
            std::printf("SKIPPED: threads at once (Wine's threads do not survive qemu-i386)\n");
        }
    }
    return ledger.finish();
}
