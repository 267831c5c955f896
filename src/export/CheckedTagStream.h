#pragma once

#include <QtGlobal>

#include <taglib/tiostream.h>

class QFile;

// The stream TagLib edits a written file through: the open file itself, so that only what
// the tags change is read and written, not the whole file. TagLib does not report a failed
// write (a full disk); every read, write, seek and resize here is checked, and failed() tells
// whether any went wrong.
class CheckedTagStream : public TagLib::IOStream
{
public:
    explicit CheckedTagStream(QFile& file);

    bool failed() const { return m_failed; }

    TagLib::FileName name() const override;
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector& data) override;
    void insert(const TagLib::ByteVector& data, unsigned long start = 0,
        unsigned long replace = 0) override;
    void removeBlock(unsigned long start = 0, unsigned long length = 0) override;
    bool readOnly() const override { return false; }
    bool isOpen() const override { return true; }
    void seek(long offset, Position p = Beginning) override;
    long tell() const override;
    long length() override;
    void truncate(long length) override;

private:
    // Moves count bytes at from to to, a block at a time, so that shifting the audio behind a
    // tag at the start never holds the whole file.
    void move(qint64 from, qint64 to, qint64 count);
    void write(const char* data, qint64 size);

    QFile& m_file;
    bool m_failed = false;
};
