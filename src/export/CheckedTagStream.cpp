/*
 * Lets TagLib edit an open file in place: insert() and removeBlock() first shift the bytes behind
 * the edit with move(), then cut the file if it got shorter. The failure flag is shared by all
 * operations and never cleared here, so one check after the last edit covers the whole sequence.
 * Once it is set, block reads return nothing and writes are dropped.
 */
#include "export/CheckedTagStream.h"

#include <QFile>

#include <algorithm>

namespace {

constexpr qint64 MoveBlockBytes = qint64(1) << 20;

} // namespace

CheckedTagStream::CheckedTagStream(QFile& file) : m_file(file) { }

TagLib::FileName CheckedTagStream::name() const { return TagLib::FileName(""); }

TagLib::ByteVector CheckedTagStream::readBlock(unsigned long length)
{
    if (length == 0 || m_failed)
        return {};
    const QByteArray bytes = m_file.read(qint64(length));
    // Reaching the end of the file also gives no bytes, so only a device error counts as a
    // failure.
    if (bytes.isNull() && m_file.error() != QFileDevice::NoError)
        m_failed = true;
    return TagLib::ByteVector(bytes.constData(), static_cast<unsigned int>(bytes.size()));
}

void CheckedTagStream::writeBlock(const TagLib::ByteVector& data)
{
    write(data.data(), data.size());
}

void CheckedTagStream::write(const char* data, qint64 size)
{
    if (m_failed || size == 0)
        return;
    if (m_file.write(data, size) != size)
        m_failed = true;
}

void CheckedTagStream::insert(
    const TagLib::ByteVector& data, unsigned long start, unsigned long replace)
{
    const qint64 end = m_file.size();
    // Clamped so that a replaced range running past the end leaves an empty tail, not a negative
    // one.
    const qint64 tailFrom = std::min<qint64>(qint64(start) + qint64(replace), end);
    const qint64 tailTo = qint64(start) + qint64(data.size());
    const qint64 tail = end - tailFrom;
    // The tail moves first, since data longer than the range it replaces would overwrite it. With
    // 100 bytes, putting 10 in place of the first 4 moves 96 bytes from 4 to 10.
    move(tailFrom, tailTo, tail);
    // Growth needs no resize, as writing past the end extends the file.
    if (tailTo < tailFrom)
        truncate(long(tailTo + tail));
    seek(long(start));
    writeBlock(data);
    // Where TagLib's own file stream leaves it: after the tail it rewrote.
    seek(0, End);
}

void CheckedTagStream::removeBlock(unsigned long start, unsigned long length)
{
    const qint64 end = m_file.size();
    const qint64 from = std::min<qint64>(qint64(start) + qint64(length), end);
    const qint64 tail = end - from;
    move(from, qint64(start), tail);
    // Removing 20 bytes at 10 from 100 moves 70 bytes down from 30 and cuts the file to 80.
    truncate(long(qint64(start) + tail));
    seek(long(qint64(start) + tail));
}

void CheckedTagStream::move(qint64 from, qint64 to, qint64 count)
{
    if (from == to || count <= 0)
        return;
    // Backwards when moving up, so that no byte is overwritten before it is read.
    const bool up = to > from;
    for (qint64 done = 0; done < count && !m_failed;) {
        const qint64 block = std::min(MoveBlockBytes, count - done);
        // Moving 2.5 MiB up takes the blocks at offsets 1.5, 0.5 and 0 MiB, the last one half
        // size.
        const qint64 offset = up ? count - done - block : done;
        if (!m_file.seek(from + offset)) {
            m_failed = true;
            return;
        }
        const QByteArray bytes = m_file.read(block);
        // Unlike in readBlock(), a short read is a failure here, because the whole range should
        // exist.
        if (bytes.size() != block || !m_file.seek(to + offset)) {
            m_failed = true;
            return;
        }
        write(bytes.constData(), block);
        done += block;
    }
}

void CheckedTagStream::seek(long offset, Position p)
{
    qint64 target = offset;
    if (p == Current)
        target += m_file.pos();
    else if (p == End)
        target += m_file.size();
    if (target < 0 || !m_file.seek(target))
        m_failed = true;
}

long CheckedTagStream::tell() const { return long(m_file.pos()); }

long CheckedTagStream::length() { return long(m_file.size()); }

void CheckedTagStream::truncate(long length)
{
    if (!m_file.resize(length))
        m_failed = true;
}
