/*
 * Serves libsndfile's virtual I/O callbacks from one block of memory that is refilled with pread.
 * The constructor opens the descriptor and fixes the size, open() hands libsndfile the callback
 * table with this object as user data, and from then on seek only moves m_position while read
 * copies from the buffer through readAt. The buffer window and the position are independent, so a
 * seek that lands inside the window costs no system call.
 */
#include "core/data/BufferedSndfile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// A few hundred MPEG frames: large enough that reading costs the copy, not the calls.
constexpr sf_count_t BufferBytes = 256 * 1024;

} // namespace

BufferedSndfile::BufferedSndfile(const QString& path)
    : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
{
    struct stat status
    {
    };
    // Only a regular file sets m_size; a directory, pipe or failed open leaves it 0, which open()
    // refuses.
    if (m_fd >= 0 && ::fstat(m_fd, &status) == 0 && S_ISREG(status.st_mode))
        m_size = status.st_size;
}

BufferedSndfile::~BufferedSndfile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

SNDFILE* BufferedSndfile::open(SF_INFO& info)
{
    // libsndfile expects a zeroed format when it opens for reading.
    info = {};
    if (m_fd < 0 || m_size <= 0)
        return nullptr;
    // Must come before sf_open_virtual, which already reads the header through the callbacks.
    m_buffer.resize(size_t(BufferBytes));
    static SF_VIRTUAL_IO io { &BufferedSndfile::fileLength, &BufferedSndfile::seek,
        &BufferedSndfile::read, &BufferedSndfile::write, &BufferedSndfile::tell };
    return sf_open_virtual(&io, SFM_READ, &info, this);
}

sf_count_t BufferedSndfile::fileLength(void* self)
{
    return static_cast<BufferedSndfile*>(self)->m_size;
}

sf_count_t BufferedSndfile::seek(sf_count_t offset, int whence, void* self)
{
    auto* file = static_cast<BufferedSndfile*>(self);
    sf_count_t base = 0;
    if (whence == SEEK_CUR)
        base = file->m_position;
    else if (whence == SEEK_END)
        base = file->m_size;
    else if (whence != SEEK_SET)
        return -1;
    // Refuses a target before byte 0. A target past the end is accepted, and readAt then yields 0
    // bytes.
    if (offset < -base)
        return -1;
    file->m_position = base + offset;
    return file->m_position;
}

sf_count_t BufferedSndfile::read(void* out, sf_count_t count, void* self)
{
    auto* file = static_cast<BufferedSndfile*>(self);
    const sf_count_t done = file->readAt(static_cast<char*>(out), count);
    file->m_position += done;
    return done;
}

sf_count_t BufferedSndfile::write(const void*, sf_count_t, void*) { return 0; }

sf_count_t BufferedSndfile::tell(void* self)
{
    return static_cast<BufferedSndfile*>(self)->m_position;
}

sf_count_t BufferedSndfile::readAt(char* out, sf_count_t count)
{
    // With 1000 bytes, position 900 and a count of 300, this leaves 100; past the end it leaves 0.
    count = std::clamp<sf_count_t>(m_size - m_position, 0, count);
    sf_count_t done = 0;
    while (done < count) {
        const sf_count_t at = m_position + done;
        if (at < m_bufferStart || at >= m_bufferStart + m_bufferFill) {
            // A short read is the end of what can be read: libsndfile takes it as the end of
            // the file, which a split reading finds short and reads again in order.
            ssize_t got = 0;
            do {
                got = ::pread(m_fd, m_buffer.data(), m_buffer.size(), off_t(at));
            } while (got < 0 && errno == EINTR);
            if (got <= 0)
                break;
            m_bufferStart = at;
            m_bufferFill = got;
        }
        const sf_count_t available = std::min(m_bufferStart + m_bufferFill - at, count - done);
        std::memcpy(out + done, m_buffer.data() + (at - m_bufferStart), size_t(available));
        done += available;
    }
    return done;
}
