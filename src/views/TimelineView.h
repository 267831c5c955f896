#pragma once

#include "samples/SampleListModel.h"
#include "views/AudioItemBase.h"
#include "views/AudioView.h"

// The overview strip below the audio view: every sample of the file as a faint block (the
// selected one stronger) and the audio view's visible window as a rectangle that can be dragged;
// a press outside the window centres the view there.
class TimelineView : public AudioItemBase
{
    Q_OBJECT
    Q_PROPERTY(AudioView* audioView READ audioView WRITE setAudioView NOTIFY audioViewChanged)
    Q_PROPERTY(SampleListModel* sampleListModel READ sampleListModel WRITE setSampleListModel)

public:
    using AudioItemBase::AudioItemBase;

    AudioView* audioView() const { return m_audioView; }
    void setAudioView(AudioView* view);
    SampleListModel* sampleListModel() const { return m_sampleListModel; }
    void setSampleListModel(SampleListModel* model);
    void setPlayerModel(PlayerModel* model) override;

    void paint(QPainter* painter) override;

signals:
    void audioViewChanged();

protected:
    // The strip shows no playhead: playing repaints nothing here.
    void onPositionChanged() override { }
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;

private:
    struct Window
    {
        int start = 0;
        int end = 0;
    };

    // Models, audio view and audio all there, and the strip has an area.
    bool canShow() const;
    qint64 audioLength() const;
    // Frames the audio view shows.
    qint64 visibleLength() const;
    // The audio view's window in strip pixels.
    Window window() const;
    bool insideWindow(int x) const;
    // Writes a view start, kept inside the file so that the window never shows past its end.
    void moveViewTo(double start);

    AudioView* m_audioView = nullptr;
    SampleListModel* m_sampleListModel = nullptr;
    bool m_dragging = false;
    bool m_hover = false;
    int m_pressX = 0;
    qint64 m_pressViewStart = 0;
};
