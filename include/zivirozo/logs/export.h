/// @file export.h
/// @brief What the shared log library (libzivirozo-logs.so) exports: the
/// declarations of the public headers, and nothing of its inside, which is
/// built with hidden visibility.
#pragma once

#if defined(__GNUC__) && !defined(_WIN32)
/// Opens the public declarations of a header: exported from the shared library.
#define ZIVIROZO_LOGS_API_BEGIN _Pragma("GCC visibility push(default)")
/// Closes what ZIVIROZO_LOGS_API_BEGIN opened.
#define ZIVIROZO_LOGS_API_END _Pragma("GCC visibility pop")
#else
// The Windows build of the log library is static: nothing to export.
#define ZIVIROZO_LOGS_API_BEGIN
#define ZIVIROZO_LOGS_API_END
#endif
