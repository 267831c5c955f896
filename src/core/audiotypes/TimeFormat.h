#pragma once

#include "core/audiotypes/BeatGrid.h"

#include <QObject>
#include <QString>

#include <optional>

// How one window writes and reads times: the ruler, the time fields, the playhead position, the
// region list and its tooltips all go through it, so a field always accepts what it shows.
// Three styles: minutes, seconds and milliseconds; minutes, seconds and the frame offset within
// the second (exact to the frame); bars and beats of the window's beat grid, where the grid
// holds the time, and minutes, seconds and milliseconds elsewhere.
class TimeFormat : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Style style READ style WRITE setStyle NOTIFY styleChanged)
    // The style in effect: bars and beats only while there is a grid to count them on.
    Q_PROPERTY(Style activeStyle READ activeStyle NOTIFY styleChanged)
    Q_PROPERTY(QString inputMask READ inputMask NOTIFY styleChanged)
    // The widest text a position of up to 99 minutes takes, for sizing a field.
    Q_PROPERTY(QString widestText READ widestText NOTIFY styleChanged)

public:
    enum Style {
        MinutesSecondsMilliseconds = 0,
        MinutesSecondsFrames = 1,
        BarsBeats = 2,
    };
    Q_ENUM(Style)

    explicit TimeFormat(QObject* parent = nullptr);

    Style style() const { return m_style; }
    void setStyle(Style style);
    Style activeStyle() const;
    // The window's beat grid; an empty one leaves nothing to count bars on.
    void setGrid(const BeatGrid& grid);
    const BeatGrid& grid() const { return m_grid; }

    QString inputMask() const;
    QString widestText() const;

    // A point in the audio, in the active style.
    Q_INVOKABLE QString position(qint64 frame, int sampleRate) const;
    // A region's length: bars and beats count positions, so a length is written in minutes,
    // seconds and milliseconds in that style.
    Q_INVOKABLE QString length(qint64 frames, int sampleRate) const;
    // The frame a typed position means, or -1 when the text is not one. A bare whole number is
    // a frame number in every style (written
    // without leading zeros, which make it seconds).
    Q_INVOKABLE qint64 parse(const QString& text, int sampleRate) const;
    // The beat that many beats away from frame (backwards from inside a beat, its own beat is
    // the first step), held to the grid's ends; -1 when times are not in bars and beats here.
    Q_INVOKABLE qint64 stepBeats(qint64 frame, int beats) const;

    // "mm:ss.mmm", the time rounded to the nearest millisecond. Minutes take as many digits as
    // they need; no rate gives the zero text.
    static QString millisecondsText(qint64 frame, int sampleRate);
    // The same for a time in seconds (the ruler's ticks).
    static QString millisecondsText(double seconds);
    // "bar.beat.hh": the bar counted from 1 at the first downbeat, the beat in the bar from 1
    // and the hundredths of the way to the next beat. Nothing outside the grid's beats.
    static std::optional<QString> barsBeatsText(qint64 frame, const BeatGrid& grid);

    static QString format(Style style, qint64 frame, int sampleRate, const BeatGrid& grid);
    static std::optional<qint64> parse(
        Style style, const QString& text, int sampleRate, const BeatGrid& grid);

signals:
    void styleChanged();

private:
    Style m_style = MinutesSecondsMilliseconds;
    BeatGrid m_grid;
};
