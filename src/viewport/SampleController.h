#pragma once

#include <QObject>
#include <QPoint>

class AudioModel;
class MusicGrid;
class QMouseEvent;
class Sample;
class SampleListModel;
class ViewportModel;

// Mouse editing of the selected sample on the audio view: drag it whole, drag either edge, or
// drag one of the repetition lines of the loop preview, which changes the length so that this
// repetition lands under the pointer. The sample's own rules (locks, minimum length, tempo
// quantisation) decide what each drag finally does.
//
// How the audio view drives it:
// - press: r = pressTarget(x rounded to nearest); when r.mode is not None, handleMousePress(event,
//   r.mode) and nothing else, otherwise the viewport controller gets the press;
// - move: handleMouseMove(event) while mode() is not None, otherwise the viewport controller;
// - release: handleMouseRelease(event) while mode() is not None and moving() is true, otherwise
//   the viewport controller, so that a click on a handle without moving still seeks;
// - hover move: updateHoverMode(x truncated); hover leave: updateHoverMode(-1);
// - hoverModeChanged and movingModeChanged set the cursor and repaint; the handles are drawn
//   from mode(), tailIndex() and moving().
class SampleController : public QObject
{
    Q_OBJECT

public:
    enum InteractionMode {
        None = 0,
        DragSample = 1,
        ResizeLeft = 2,
        // The end edge, or with a tail index i >= 1 the i-th repetition line of the loop preview.
        ResizeRight = 3,
    };
    Q_ENUM(InteractionMode)

    struct HitTestResult
    {
        InteractionMode mode = None;
        // 0 for the sample's own edges, i >= 1 for the i-th repetition line.
        int tailIndex = 0;

        bool operator==(const HitTestResult& other) const
        {
            return mode == other.mode && tailIndex == other.tailIndex;
        }
        bool operator!=(const HitTestResult& other) const { return !(*this == other); }
    };

    // How far an edge can be grabbed outside the sample, at any zoom.
    static constexpr int EdgeTolerancePx = 6;
    // The repetition lines of the loop preview are offered only on a sample at least this wide:
    // closer together, they would crowd out its own edges.
    static constexpr int MinResizableWidthPx = 30;
    static constexpr int DragThresholdPx = 2;
    // A moved edge this near a beat of the music lands on it.
    static constexpr int SnapTolerancePx = 8;

    SampleController(ViewportModel* viewportModel, SampleListModel* sampleListModel,
        AudioModel* audioModel, QObject* parent);

    // Not owned; may be null (no snapping).
    void setMusicGrid(const MusicGrid* grid) { m_musicGrid = grid; }
    // frame moved onto the downbeat, or else the beat, within SnapTolerancePx of it at the
    // current zoom, when the music has a grid and snapping is turned on; frame otherwise.
    Q_INVOKABLE qint64 snappedFrame(qint64 frame) const;

    // The interaction the selected sample offers at a pixel column of the audio view.
    HitTestResult hitTest(int pixelX) const;
    // The row of the topmost region (the latest in the list) covering a pixel column, or -1.
    int regionAt(int pixelX) const;
    // What a press at a pixel column grabs: the selected sample's interaction there, or else
    // the topmost region there, which becomes the selection, and what it then offers.
    HitTestResult pressTarget(int pixelX);

    // The hover mode while no button is down, the active interaction while dragging.
    InteractionMode mode() const { return m_mode; }
    int tailIndex() const { return m_tailIndex; }
    // A drag has started: the pointer moved more than DragThresholdPx since the press.
    bool moving() const { return m_moving; }

    // A negative pixelX means the pointer left the view.
    Q_INVOKABLE void updateHoverMode(int pixelX);

signals:
    void hoverModeChanged(SampleController::InteractionMode newMode);
    void movingModeChanged(SampleController::InteractionMode newMode);
    // A drag from its first change of the sample to its end: one edit for the edit history.
    void dragStarted();
    void dragFinished();

public slots:
    void handleMousePress(QMouseEvent* event, SampleController::InteractionMode interactionMode);
    void handleMouseMove(QMouseEvent* event);
    void handleMouseRelease(QMouseEvent* event);

private:
    Sample* selectedSample() const;
    HitTestResult tailSearch(const Sample& sample, int pixelX) const;
    // The whole region's new start: its start snapped, or else its end.
    qint64 snappedMoveStart(qint64 start, qint64 duration) const;

    ViewportModel* m_viewportModel;
    SampleListModel* m_sampleListModel;
    AudioModel* m_audioModel;
    const MusicGrid* m_musicGrid = nullptr;
    InteractionMode m_mode = None;
    int m_tailIndex = 0;
    bool m_moving = false;
    QPoint m_pressPoint;
    qint64 m_pressStart = 0;
    qint64 m_pressEnd = 0;
};
