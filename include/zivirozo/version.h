/**
 * @file version.h
 * @brief The version of zivirozo these headers come with, as numbers and as
 * text. The library says which version was linked (zivirozo_version(),
 * zivirozo::logs::version()): a program built against one version and run
 * with another can tell.
 */
#ifndef ZIVIROZO_VERSION_H
#define ZIVIROZO_VERSION_H

/** The major version: a program built against another major version may not link. */
#define ZIVIROZO_VERSION_MAJOR 2
/** The minor version: what it adds keeps what came before. */
#define ZIVIROZO_VERSION_MINOR 34
/** The patch version: fixes alone. */
#define ZIVIROZO_VERSION_PATCH 0
/** "MAJOR.MINOR.PATCH". */
#define ZIVIROZO_VERSION_STRING "2.34.0"

#endif /* ZIVIROZO_VERSION_H */
