#pragma once

#include <QFile>
#include <QString>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

// A named pipe with a writer waiting on it. Code that opens the pipe for reading blocks until
// the writer comes; here the writer is always there, so such code goes on (and reads an empty
// pipe) instead of hanging the test, and a test can tell that the pipe was opened at all.
class WaitingFifo
{
public:
    explicit WaitingFifo(const QString& path) : m_path(QFile::encodeName(path))
    {
        m_valid = ::mkfifo(m_path.constData(), 0600) == 0;
        if (!m_valid)
            return;
        m_writer = std::thread([this] {
            const int fd = ::open(m_path.constData(), O_WRONLY);
            if (fd >= 0)
                ::close(fd);
        });
    }
    ~WaitingFifo()
    {
        if (!m_valid)
            return;
        // A reader of our own releases the writer when nobody else opened the pipe.
        const int fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK);
        m_writer.join();
        if (fd >= 0)
            ::close(fd);
    }
    WaitingFifo(const WaitingFifo&) = delete;
    WaitingFifo& operator=(const WaitingFifo&) = delete;

    bool isValid() const { return m_valid; }

private:
    QByteArray m_path;
    std::thread m_writer;
    bool m_valid = false;
};

// Leaves a Unix domain socket at path; false when it could not.
inline bool makeSocket(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address {};
    if (size_t(name.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}
#endif
