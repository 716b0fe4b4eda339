/**
 * @file zivirozo.h
 * @brief zivirozo: decodes the controller-error entries that the Halvoren and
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
#include <stdint.h>

#include "zivirozo/version.h"

#if defined(_WIN32)
/** The calling convention of the entries: __cdecl on Windows. */
#define ZIVIROZO_CALL __cdecl
#if defined(ZIVIROZO_BUILDING_LIBRARY)
/** What marks the entries exported (building) or imported (using the DLL). */
#define ZIVIROZO_API __declspec(dllexport)
#else
#define ZIVIROZO_API __declspec(dllimport)
#endif
#else
/** The calling convention of the entries: the platform's own. */
#define ZIVIROZO_CALL
/** What marks the entries exported from libzivirozo.so. */
#define ZIVIROZO_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/**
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

/**
 * Receives one piece of decoded text: `length` bytes at `text`, not
 * NUL-terminated, possibly zero bytes long. Returns nonzero on success; the
 * decoder ignores the result, as the export ignores failed writes.
 */
typedef int(ZIVIROZO_CALL* zivirozo_write_fn)(void* context, const char* text, size_t length);

/**
 * Decodes the record at `record`, of which at most `size` bytes may be read,
 * delivering each piece of text to `write` with `context`. The record's extent
 * is the smaller of its Length field and `size`; nothing past it is read.
 *
 * Returns 1 or 0 exactly as PrintHalvorenEvent does, with the same pieces.
 */
ZIVIROZO_API int ZIVIROZO_CALL zivirozo_decode(const void* record, size_t size,
                                               zivirozo_write_fn write, void* context);

/**
 * The largest record zivirozo_decode_event lays out: the fixed part, the
 * source, the insertion strings and the data section, with their NULs and
 * padding. An adapter driver's event takes a few hundred bytes.
 */
#define ZIVIROZO_EVENT_RECORD_MAX 16384

/**
 * Decodes an event given by its fields rather than as a record: what a host
 * that renders events with the event log API has (its provider, event ID,
 * insertion strings and binary data). The fields are laid out as the ANSI
 * record ReadEventLogA would hand on (no computer name, no user, record
 * number and times 0) and decoded as zivirozo_decode decodes it, with the
 * same pieces to `write` with `context`.
 *
 * `source` and each of the `string_count` insertion strings are
 * NUL-terminated, in the ANSI code page (Windows-1252), as the ANSI record
 * holds them; `strings` may be NULL when `string_count` is 0. `data` holds
 * `data_size` bytes, and may be NULL when `data_size` is 0. Nothing is
 * allocated: the record is built on the stack.
 *
 * Returns 1 or 0 as zivirozo_decode does (0 also for a NULL `source` or
 * `write`, or a NULL string), and -1, with nothing written, when the record
 * would be longer than ZIVIROZO_EVENT_RECORD_MAX bytes.
 */
ZIVIROZO_API int ZIVIROZO_CALL zivirozo_decode_event(const char* source, uint32_t event_id,
                                                     const char* const* strings,
                                                     size_t string_count, const void* data,
                                                     size_t data_size, zivirozo_write_fn write,
                                                     void* context);

/**
 * The version of the library linked, "MAJOR.MINOR.PATCH"
 * (ZIVIROZO_VERSION_STRING of the headers it was built with); static text.
 */
ZIVIROZO_API const char* ZIVIROZO_CALL zivirozo_version(void);

#ifdef __cplusplus
}
#endif

#endif /* ZIVIROZO_ZIVIROZO_H */
