/*
 * Declares the display settings as Qt properties backed by a QSettings store, so that QML or C++
 * can bind to them and follow changes by signal. An automatic flag shares its change signal with
 * the colour it governs, so a listener to one signal learns of both.
 */
#pragma once

#include "core/audiotypes/TimeFormat.h"

#include <QColor>
#include <QObject>

class QSettings;

// Holds no setting itself: the store pointer is its only data member, so two instances on one
// store read the same values.
class DisplaySettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool waveformColorAuto READ waveformColorAuto WRITE setWaveformColorAuto NOTIFY
            waveformColorChanged)
    Q_PROPERTY(
        QColor waveformColor READ waveformColor WRITE setWaveformColor NOTIFY waveformColorChanged)
    Q_PROPERTY(int tailLength READ tailLength WRITE setTailLength NOTIFY tailLengthChanged)
    Q_PROPERTY(bool tailColorAuto READ tailColorAuto WRITE setTailColorAuto NOTIFY tailColorChanged)
    Q_PROPERTY(QColor tailColor READ tailColor WRITE setTailColor NOTIFY tailColorChanged)
    Q_PROPERTY(
        TimeFormat::Style timeFormat READ timeFormat WRITE setTimeFormat NOTIFY timeFormatChanged)

public:
    // The store is not owned and is used without a null check: it must be valid and outlive this
    // object.
    explicit DisplaySettings(QSettings* store);

    bool waveformColorAuto() const;
    void setWaveformColorAuto(bool automatic);
    // The stored colour, whatever the automatic flag says.
    QColor waveformColor() const;
    void setWaveformColor(const QColor& color);
    int tailLength() const;
    void setTailLength(int length);
    bool tailColorAuto() const;
    void setTailColorAuto(bool automatic);
    QColor tailColor() const;
    void setTailColor(const QColor& color);
    // How every window writes times; minutes, seconds and milliseconds unless chosen.
    TimeFormat::Style timeFormat() const;
    void setTimeFormat(TimeFormat::Style style);

    // What the views draw with: the automatic colour when its flag is on.
    QColor effectiveWaveformColor() const;
    // The stored tail colour, or a fixed grey while its flag is on.
    QColor effectiveTailColor() const;

signals:
    void waveformColorChanged(const QColor& color);
    void tailLengthChanged(int length);
    void tailColorChanged(const QColor& color);
    void timeFormatChanged(TimeFormat::Style style);

private:
    QColor readColor(const QString& key, const QString& fallback) const;

    QSettings* m_store;
};
