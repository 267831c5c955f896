#pragma once

#include <QString>

#include <sndfile.h>

#include <vector>

// A file handed to libsndfile through its virtual I/O, read through a buffer of its own.
// libsndfile reads MPEG audio a few hundred bytes at a time, with one system call each, and
// libmpg123 seeking to a frame reads every frame header before it: through the buffer both
// cost a copy instead. Reads the file as it was when it was opened; the SNDFILE it opens
// must be closed before this object goes.
class BufferedSndfile
{
public:
    explicit BufferedSndfile(const QString& path);
    ~BufferedSndfile();
    BufferedSndfile(const BufferedSndfile&) = delete;
    BufferedSndfile& operator=(const BufferedSndfile&) = delete;

    // libsndfile's handle on the file, or null when it cannot be opened or read.
    SNDFILE* open(SF_INFO& info);

private:
    static sf_count_t fileLength(void* self);
    static sf_count_t seek(sf_count_t offset, int whence, void* self);
    static sf_count_t read(void* out, sf_count_t count, void* self);
    static sf_count_t write(const void* in, sf_count_t count, void* self);
    static sf_count_t tell(void* self);

    sf_count_t readAt(char* out, sf_count_t count);

    int m_fd = -1;
    sf_count_t m_size = 0;
    sf_count_t m_position = 0;
    std::vector<char> m_buffer;
    // The file's bytes [m_bufferStart, m_bufferStart + m_bufferFill) are in m_buffer.
    sf_count_t m_bufferStart = 0;
    sf_count_t m_bufferFill = 0;
};
