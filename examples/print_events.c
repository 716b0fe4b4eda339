/*
 * A minimal host of the library, written as a Windows event-log reader would
 * use it: every record goes to PrintHalvorenEvent with an output handle, here
 * standard output (on Windows its HANDLE, elsewhere descriptor 1).
 *
 *   print_events FILE...   decodes files of raw ANSI event log records laid
 *                          back to back (each begins with its Length)
 *   print_events           decodes a few demonstration records built here
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zivirozo/zivirozo.h"

#if defined(_WIN32)
#include <windows.h>
#define STDOUT_HANDLE ((void*)GetStdHandle(STD_OUTPUT_HANDLE))
#else
#define STDOUT_HANDLE ((void*)(intptr_t)1)
#endif

static void put32(unsigned char* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = (unsigned char)(value >> (8 * i));
}

/* Lays out one record: fixed part, source, computer, one adapter string, and a
 * 56-byte error-log packet carrying the event word and unique value. */
static size_t build_record(unsigned char* out, const char* source, const char* adapter,
                           uint32_t event_word, uint32_t unique_value) {
    size_t at = 56;
    memset(out, 0, 512);
    memcpy(out + at, source, strlen(source) + 1);
    at += strlen(source) + 1;
    memcpy(out + at, "SERVER01", 9);
    at = (at + 9 + 3) & ~(size_t)3;
    const size_t string_at = at;
    memcpy(out + at, adapter, strlen(adapter) + 1);
    at = (at + strlen(adapter) + 1 + 3) & ~(size_t)3;
    const size_t data_at = at;
    put32(out + data_at + 16, unique_value);
    put32(out + data_at + 52, event_word);
    at += 56 + 4;
    put32(out, (uint32_t)at);
    put32(out + 4, 0x654C664C); /* "LfLe" */
    put32(out + 20, 0xC004000B);
    out[26] = 1; /* NumStrings */
    put32(out + 36, (uint32_t)string_at);
    put32(out + 48, 56);
    put32(out + 52, (uint32_t)data_at);
    put32(out + at - 4, (uint32_t)at);
    return at;
}

static int demonstrate(void) {
    static const struct {
        const char* source;
        uint32_t event_word;
        uint32_t unique_value;
    } events[] = {
        {"Halvoren", 0xF0000000, 0x12240570}, {"Halvoren", 0xF0030021, 0x0201A0E0},
        {"Tessvik", 0xF0050000, 0x00000010},  {"Tessvik", 0xF1000000, 0x00000005},
        {"Halvoren", 0xF0EE0000, 0xAABBCCDD},
    };
    unsigned char record[512];
    for (size_t i = 0; i < sizeof events / sizeof events[0]; ++i) {
        build_record(record, events[i].source, "\\Device\\RaidPort0", events[i].event_word,
                     events[i].unique_value);
        printf("=== record %u (%s)\n", (unsigned)i + 1, events[i].source);
        fflush(stdout);
        if (!PrintHalvorenEvent(STDOUT_HANDLE, record)) printf("(not an adapter event)\n");
        printf("\n");
    }
    return 0;
}

static int decode_file(const char* path) {
    FILE* file = fopen(path, "rb");
    if (file == NULL) {
        perror(path);
        return 1;
    }
    int status = 0;
    unsigned char length_field[4];
    unsigned long offset = 0;
    while (fread(length_field, 1, 4, file) == 4) {
        const uint32_t length = (uint32_t)length_field[0] | (uint32_t)length_field[1] << 8 |
                                (uint32_t)length_field[2] << 16 | (uint32_t)length_field[3] << 24;
        unsigned char* record = length >= 4 && length <= (1u << 24) ? malloc(length) : NULL;
        if (record == NULL || fread(record + 4, 1, length - 4, file) != length - 4) {
            fprintf(stderr, "%s: bad or truncated record at offset %lu\n", path, offset);
            free(record);
            status = 1;
            break;
        }
        memcpy(record, length_field, 4);
        fflush(stdout);
        PrintHalvorenEvent(STDOUT_HANDLE, record);
        free(record);
        offset += length;
    }
    fclose(file);
    return status;
}

int main(int argc, char** argv) {
    if (argc < 2) return demonstrate();
    int status = 0;
    for (int i = 1; i < argc; ++i) status |= decode_file(argv[i]);
    return status;
}
