/*
 * zivirozo: decodes the controller-error entries that the Halvoren and
 * Tessvik Fibre Channel adapter drivers write to the Windows event log.
 *
 * Two entries:
 *   PrintHalvorenEvent  the Windows export: one ANSI event log record in,
 *                       the decoded text out to a handle, one write per piece.
 *   zivirozo_decode     the portable, size-aware entry: the same text, the
 *                       same pieces, delivered to a callback.
 */
#ifndef ZIVIROZO_ZIVIROZO_H
#define ZIVIROZO_ZIVIROZO_H

#include <stddef.h>

#if defined(_WIN32)
#define ZIVIROZO_CALL __cdecl
#if defined(ZIVIROZO_BUILDING_LIBRARY)
#define ZIVIROZO_API __declspec(dllexport)
#else
#define ZIVIROZO_API __declspec(dllimport)
#endif
#else
#define ZIVIROZO_CALL
#define ZIVIROZO_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Decodes one ANSI event log record (EVENTLOGRECORD, as ReadEventLogA returns
 * it) and writes the text to `out`.
 *
 * `out` is a handle open for writing: on Windows a HANDLE that WriteFile
 * accepts; elsewhere a file descriptor passed as a pointer-sized integer,
 * (void *)(intptr_t)fd. Every piece of text is one write of exactly its
 * length; failed writes are ignored and the later pieces are still written.
 *
 * No byte at or past the record's own Length field is read.
 *
 * Returns 1 when the record is a controller-error entry (event ID low word 11)
 * of the "Halvoren" or "Tessvik" source and was decoded, 0 when it is not for
 * this library (nothing was written).
 */
ZIVIROZO_API int ZIVIROZO_CALL PrintHalvorenEvent(void* out, const void* record);

/*
 * Receives one piece of decoded text: `length` bytes at `text`, not
 * NUL-terminated, possibly zero bytes long. Returns nonzero on success; the
 * decoder ignores the result, as the export ignores failed writes.
 */
typedef int(ZIVIROZO_CALL* zivirozo_write_fn)(void* context, const char* text, size_t length);

/*
 * Decodes the record at `record`, of which at most `size` bytes may be read,
 * delivering each piece of text to `write` with `context`. The record's extent
 * is the smaller of its Length field and `size`; nothing past it is read.
 *
 * Returns 1 or 0 exactly as PrintHalvorenEvent does, with the same pieces.
 */
ZIVIROZO_API int ZIVIROZO_CALL zivirozo_decode(const void* record, size_t size,
                                               zivirozo_write_fn write, void* context);

#ifdef __cplusplus
}
#endif

#endif /* ZIVIROZO_ZIVIROZO_H */
