// Abstract byte streams through which the library reads and writes files,
// with default implementations on the C buffered file functions.
//
// Ownership: the caller creates a stream, hands the reader or writer a
// pointer, and destroys the stream after them; neither ever opens, closes or
// deletes it. Destroying a default stream closes the file its open() opened;
// a subclass closes what it holds in its own destructor. A stream belongs to
// one thread at a time.
// Positions are byte offsets; seek takes a signed 32-bit offset.
// A read returns the bytes it delivered: fewer than asked means the end of the
// file (endOfFile true) or a failure.
// The default InStream reads large blocks of a regular file straight into
// the caller's memory, past the C library's buffer, with one system call;
// seeks that only move the position make none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

enum SeekOrigin : int {
    FromStart = 0,
    FromCurrent = 1,
    FromEnd = 2,
};

class InStream {
public:
    InStream();
    virtual ~InStream();                                        // closes a file open() opened
    virtual bool open(const char* path);                        // mode "rb"
    virtual void close();
    virtual void rewind();
    virtual size_t read(void* buffer, size_t bytes);            // bytes actually read
    virtual size_t readRaw(void* buffer, size_t bytes);         // calls read
    virtual bool endOfFile();
    // The library reaches positions past 2^31 - 1 by further seeks FromCurrent.
    virtual bool seek(int32_t offset, SeekOrigin origin);

    InStream(const InStream&) = delete;
    InStream& operator=(const InStream&) = delete;

protected:
    FILE* fp;  // null when no file is open

private:
    int64_t tell();     // the stream's position, or -1
    bool attach();      // brings fp to position_ for a buffered call
    size_t readDirect(void* buffer, size_t bytes);

    bool direct_ = false;    // fp is a regular file: large reads bypass its buffer
    bool detached_ = false;  // the position is position_, not fp's
    int64_t position_ = 0;
    bool atEnd_ = false;     // while detached: the last read stopped at the end
};

class OutStream {
public:
    OutStream();
    virtual ~OutStream();                                       // closes a file open() opened
    virtual bool open(const char* path);                        // mode "wb", unbuffered
    virtual void close();
    virtual size_t write(const void* data, size_t bytes);       // bytes actually written
    virtual bool seek(int32_t offset, SeekOrigin origin);
    virtual void flush();

    OutStream(const OutStream&) = delete;
    OutStream& operator=(const OutStream&) = delete;

protected:
    FILE* fp;  // null when no file is open
};
