#pragma once

#include <QByteArray>
#include <QtEndian>

// The fields of the chunks written into RIFF (little-endian) and AIFF (big-endian) files.
namespace ChunkBytes {

enum class Order { Little, Big };

template <Order order, typename Integer> void append(QByteArray& bytes, Integer value)
{
    char raw[sizeof(Integer)];
    if constexpr (order == Order::Little)
        qToLittleEndian(value, raw);
    else
        qToBigEndian(value, raw);
    bytes.append(raw, sizeof raw);
}

// The four-letter id, the body's size and the body, padded to an even length.
template <Order order> QByteArray chunk(const char* id, const QByteArray& body)
{
    QByteArray bytes(id, 4);
    append<order>(bytes, quint32(body.size()));
    bytes += body;
    if (body.size() % 2 != 0)
        bytes.append('\0');
    return bytes;
}

} // namespace ChunkBytes
