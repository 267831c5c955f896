/*
 * Keeps display preferences in a QSettings store, with no copy in memory: a getter asks the store
 * each time and supplies the default when the key is missing. A setter first compares the new
 * value with what its getter returns, then writes, then signals, so setting the current value does
 * neither. The colours come in pairs, a stored colour and an automatic flag, and the effective
 * getters combine the two into the colour to draw.
 */
#include "settings/DisplaySettings.h"

#include <QGuiApplication>
#include <QPalette>
#include <QSettings>

namespace {
// These strings are the persisted names: changing one makes values saved under the old name
// unreachable, and the setting falls back to its default.
const QString waveformAutoKey = QStringLiteral("display/waveformColorAuto");
const QString waveformColorKey = QStringLiteral("display/waveformColor");
const QString tailLengthKey = QStringLiteral("display/tailLength");
const QString tailAutoKey = QStringLiteral("display/tailColorAuto");
const QString tailColorKey = QStringLiteral("display/tailColor");
const QString timeFormatKey = QStringLiteral("display/timeFormat");
// Stored words for the time format. The getter and the setter share them, so a style written by
// one is recognised by the other.
const QString millisecondsText = QStringLiteral("milliseconds");
const QString framesText = QStringLiteral("frames");
const QString barsBeatsText = QStringLiteral("barsBeats");
const QString waveformColorDefault = QStringLiteral("#00ffff");
const QString tailColorDefault = QStringLiteral("#7e00ff");
} // namespace

DisplaySettings::DisplaySettings(QSettings* store) : m_store(store) { }

// The fallback stands in only for a missing key. Text that is present but names no colour gives an
// invalid QColor.
QColor DisplaySettings::readColor(const QString& key, const QString& fallback) const
{
    const QVariant value = m_store->value(key, fallback);
    // A colour written by a setter comes back as a colour; a hand-written or default one as text.
    if (value.typeId() == QMetaType::QColor)
        return value.value<QColor>();
    return QColor::fromString(value.toString());
}

bool DisplaySettings::waveformColorAuto() const
{
    return m_store->value(waveformAutoKey, true).toBool();
}

void DisplaySettings::setWaveformColorAuto(bool automatic)
{
    // With nothing stored the flag reads as true, so setting true then leaves the store without
    // the key.
    if (automatic == waveformColorAuto())
        return;
    m_store->setValue(waveformAutoKey, automatic);
    // Carries the colour to draw, not the flag. It is computed after the write because it reads
    // the flag back: turning automatic off with no stored colour sends #00ffff.
    emit waveformColorChanged(effectiveWaveformColor());
}

QColor DisplaySettings::waveformColor() const
{
    return readColor(waveformColorKey, waveformColorDefault);
}

void DisplaySettings::setWaveformColor(const QColor& color)
{
    if (color == waveformColor())
        return;
    m_store->setValue(waveformColorKey, color);
    emit waveformColorChanged(color);
}

int DisplaySettings::tailLength() const { return m_store->value(tailLengthKey, 7).toInt(); }

void DisplaySettings::setTailLength(int length)
{
    if (length == tailLength())
        return;
    m_store->setValue(tailLengthKey, length);
    emit tailLengthChanged(length);
}

bool DisplaySettings::tailColorAuto() const { return m_store->value(tailAutoKey, true).toBool(); }

void DisplaySettings::setTailColorAuto(bool automatic)
{
    if (automatic == tailColorAuto())
        return;
    m_store->setValue(tailAutoKey, automatic);
    // As for the waveform, the flag must be stored first: turning automatic on sends the fixed
    // grey, turning it off the stored colour.
    emit tailColorChanged(effectiveTailColor());
}

QColor DisplaySettings::tailColor() const { return readColor(tailColorKey, tailColorDefault); }

void DisplaySettings::setTailColor(const QColor& color)
{
    if (color == tailColor())
        return;
    m_store->setValue(tailColorKey, color);
    emit tailColorChanged(color);
}

QColor DisplaySettings::effectiveWaveformColor() const
{
    if (!waveformColorAuto())
        return waveformColor();
    // Through the #RRGGBB name, which drops the palette's alpha.
    return QColor::fromString(QGuiApplication::palette().color(QPalette::Highlight).name());
}

QColor DisplaySettings::effectiveTailColor() const
{
    if (!tailColorAuto())
        return tailColor();
    // A fixed mid grey, independent of the palette, unlike the automatic waveform colour.
    return QColor(128, 128, 128);
}

TimeFormat::Style DisplaySettings::timeFormat() const
{
    const QString text = m_store->value(timeFormatKey, millisecondsText).toString();
    if (text == framesText)
        return TimeFormat::MinutesSecondsFrames;
    if (text == barsBeatsText)
        return TimeFormat::BarsBeats;
    // A missing key and any unknown word both end here, so the result is one of the three styles.
    return TimeFormat::MinutesSecondsMilliseconds;
}

void DisplaySettings::setTimeFormat(TimeFormat::Style style)
{
    if (style == timeFormat())
        return;
    switch (style) {
    case TimeFormat::MinutesSecondsFrames:
        m_store->setValue(timeFormatKey, framesText);
        break;
    case TimeFormat::BarsBeats:
        m_store->setValue(timeFormatKey, barsBeatsText);
        break;
    case TimeFormat::MinutesSecondsMilliseconds:
        m_store->setValue(timeFormatKey, millisecondsText);
        break;
    default:
        // Not a style: the store keeps what it has.
        return;
    }
    // Reached only after one of the three words was written; an unknown style has already returned
    // without a signal.
    emit timeFormatChanged(style);
}
