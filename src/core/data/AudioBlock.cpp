/*
 * Compares blocks by the floats they read as and hands those floats out as a list.
 */
#include "core/data/AudioBlock.h"

bool AudioBlock::operator==(const AudioBlock& other) const
{
    if (size() != other.size())
        return false;
    if (m_format == other.m_format)
        return m_format == Format::Int16 ? m_int16 == other.m_int16 : m_floats == other.m_floats;
    // The formats differ here, so values are compared as read: an integer 16384 equals a float
    // 0.5.
    for (qsizetype i = 0; i < size(); ++i) {
        if (at(i) != other.at(i))
            return false;
    }
    return true;
}

QList<float> AudioBlock::toFloatList() const
{
    if (m_format == Format::Float)
        return m_floats;
    QList<float> values(size());
    read(0, size(), values.data());
    return values;
}
