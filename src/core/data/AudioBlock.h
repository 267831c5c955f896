#pragma once

#include <QList>
#include <QMetaType>

#include <cstring>
#include <initializer_list>

// One channel of decoded audio, held at the source's own resolution: 16-bit integers for
// sources of 16 bits or less (half the memory of floats), floats for everything else. Every
// reader sees floats, through at() or read(): an integer x reads as x / 32768, which float
// holds exactly, so a reader cannot tell the two apart. Copies share the values.
//
// Hot loops that cannot afford a branch per value take the raw values with visit() and turn
// each into a float with AudioBlock::toFloat, which is what at() does.
class AudioBlock
{
public:
    enum class Format { Float, Int16 };

    static constexpr float Int16Scale = 1.0f / 32768.0f;
    static float toFloat(float value) { return value; }
    static float toFloat(qint16 value) { return float(value) * Int16Scale; }

    AudioBlock() = default;
    // Implicit: a list of floats is a block.
    AudioBlock(QList<float> values) : m_floats(std::move(values)) { }
    AudioBlock(std::initializer_list<float> values) : m_floats(values) { }
    // A block over count floats it does not own, which must outlive it and every copy.
    static AudioBlock viewOf(const float* values, qsizetype count)
    {
        return QList<float>(QArrayDataPointer<float>::fromRawData(values, count));
    }
    explicit AudioBlock(QList<qint16> values) : m_int16(std::move(values)), m_format(Format::Int16)
    { }

    Format format() const { return m_format; }
    qsizetype size() const { return m_format == Format::Int16 ? m_int16.size() : m_floats.size(); }
    bool isEmpty() const { return size() == 0; }
    // Values allocated for the block; 0 for a view of values it does not own (shared silence).
    qsizetype capacity() const
    {
        return m_format == Format::Int16 ? m_int16.capacity() : m_floats.capacity();
    }
    // Bytes held per value.
    int bytesPerValue() const
    {
        return m_format == Format::Int16 ? int(sizeof(qint16)) : int(sizeof(float));
    }

    float at(qsizetype index) const
    {
        return m_format == Format::Int16 ? toFloat(m_int16[index]) : m_floats[index];
    }
    float operator[](qsizetype index) const { return at(index); }
    // Values [first, first + count) into out.
    void read(qsizetype first, qsizetype count, float* out) const
    {
        if (m_format == Format::Float) {
            std::memcpy(out, m_floats.constData() + first, size_t(count) * sizeof(float));
            return;
        }
        const qint16* in = m_int16.constData() + first;
        for (qsizetype i = 0; i < count; ++i)
            out[i] = toFloat(in[i]);
    }

    // Calls kernel with a pointer to the first raw value (const float* or const qint16*) and
    // returns what it returns.
    template <typename Kernel> decltype(auto) visit(Kernel&& kernel) const
    {
        if (m_format == Format::Int16)
            return kernel(m_int16.constData());
        return kernel(m_floats.constData());
    }

    // The values themselves when they are floats, otherwise null.
    const float* floatData() const
    {
        return m_format == Format::Float ? m_floats.constData() : nullptr;
    }

    // Where the values are: two blocks with the same address share them.
    const void* constData() const
    {
        return m_format == Format::Int16 ? static_cast<const void*>(m_int16.constData())
                                         : static_cast<const void*>(m_floats.constData());
    }

    // The same values read, whatever each block holds them as.
    bool operator==(const AudioBlock& other) const;
    bool operator!=(const AudioBlock& other) const { return !(*this == other); }

    // Every value, as read: a copy for integer blocks, a share of the list for float ones.
    QList<float> toFloatList() const;

private:
    QList<float> m_floats;
    QList<qint16> m_int16;
    Format m_format = Format::Float;
};

Q_DECLARE_METATYPE(AudioBlock)
