#pragma once

#include "core/audiotypes/TimeFormat.h"
#include "views/ViewportItemBase.h"

#include <QPointer>

// The time ruler above the audio view, with the playhead line. Clicking seeks, dragging pans and
// the wheel zooms, all through the viewport controller. When the music has a grid, its bars are
// numbered in a lane above the times.
class GraduationsView : public ViewportItemBase
{
    Q_OBJECT
    // The window's time format, which the labels follow; minutes, seconds and milliseconds
    // without one.
    Q_PROPERTY(TimeFormat* timeFormat READ timeFormat WRITE setTimeFormat NOTIFY timeFormatChanged)

public:
    using ViewportItemBase::ViewportItemBase;

    TimeFormat* timeFormat() const { return m_timeFormat; }
    void setTimeFormat(TimeFormat* format);

    void paint(QPainter* painter) override;

signals:
    void timeFormatChanged();

private:
    QPointer<TimeFormat> m_timeFormat;
};
