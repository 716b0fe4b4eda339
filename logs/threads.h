// Whether the toolchain has threads: mingw-w64's win32 thread model and the
// browser build without pthreads have none, and what would run on threads
// runs on the calling thread there, giving the same sequence.
#pragma once

#if (defined(__GLIBCXX__) && !defined(_GLIBCXX_HAS_GTHREADS)) || \
    (defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__))
#define ZIVIROZO_THREADS 0
#else
#define ZIVIROZO_THREADS 1
#endif
