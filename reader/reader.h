// The material library reader: chunk stream primitives and the recursive
// chunk parser. Every operation answers 1 for success and 0 for failure; the
// first 0 ends the read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "record.h"

// A chunk header as read from the file: 6 bytes, little-endian, uint16
// identifier then uint32 length (header, payload and sub-chunks).
struct ChunkHeader {
    uint16_t id;
    uint32_t length;
};

constexpr uint32_t kChunkHeaderSize = 6;

// The reader's module-wide registers. Zero at load, never reset.
struct ReaderScratch {
    int16_t lastPercent;
    RGB24 lastColor;
    RGB24 lastLinearColor;
    MaterialRecord *currentRecord;
    int stringLimit;
};

extern ReaderScratch readerScratch;
// The single record every entry of a library is read into.
extern MaterialRecord materialRecord;

int SkipChunk(FILE *f);
int PeekChunkHeader(FILE *f, ChunkHeader *h);
int ReadCString(char *buffer, FILE *f, int limit);
// Reads the first chunk of a file: a library is walked, entry by entry;
// any other first chunk answers 1 with nothing read or built. The library
// writes to no destination of the caller's (each entry goes to the entry
// builder), so `destination` is not used there.
int ParseChunk(FILE *f, void *destination);

int ReadMapChannel(FILE *f, int slot, uint32_t count);
int ReadMaskChannel(FILE *f, int slot, uint32_t count);
int ReadMapSubChunk(FILE *f, uint16_t id, MapParams *params);
int ReadSxpData(FILE *f, int slot, uint32_t count, int isMask);

// What the library walk does with each complete entry: the module sets it
// to the material builder. Answers 1, or 0 to end the read. With none set,
// complete entries are dropped.
typedef int (*EntryBuilder)(const MaterialRecord *record);
void SetEntryBuilder(EntryBuilder builder);

// Releases what the reader still holds (the record's map slots).
void ReleaseReaderState();

// What the reader holds on the heap (map slots and SXP data blocks): now,
// and at most since the last ResetReaderPeak. The slots of an entry are
// released as soon as the builder has used them.
struct ReaderMemory {
    int blocks;
    size_t bytes;
    size_t peakBytes;
};
ReaderMemory ReaderMemoryUse();
void ResetReaderPeak();
