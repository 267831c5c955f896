#pragma once

#include <QObject>

class AudioModel;
class Sample;
class SampleListModel;

// Which stretch of the window's audio the views show and at which zoom. One pixel column spans
// 2^framesPerPixelExp frames. The model knows no width: every operation that depends on one
// takes the audio view's width in pixels.
class ViewportModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 viewStart READ viewStart WRITE setViewStart NOTIFY viewChanged)
    Q_PROPERTY(
        int framesPerPixelExp READ framesPerPixelExp WRITE setFramesPerPixelExp NOTIFY viewChanged)
    Q_PROPERTY(double framesPerPixelRatio READ framesPerPixelRatio NOTIFY viewChanged)
    Q_PROPERTY(bool canZoomIn READ canZoomIn NOTIFY viewChanged)
    Q_PROPERTY(bool canZoomOut READ canZoomOut NOTIFY viewChanged)

public:
    // The range the zoom steps keep to; resetting and fitting may store exponents outside it.
    static constexpr int MinZoomExp = -2;
    static constexpr int MaxZoomExp = 18;

    ViewportModel(AudioModel* audioModel, SampleListModel* sampleListModel, QObject* parent);

    qint64 viewStart() const { return m_viewStart; }
    // Clamped to 0 .. audio length, so a view may start at the very last frame.
    void setViewStart(qint64 start);
    int framesPerPixelExp() const { return m_framesPerPixelExp; }
    // Stored unclamped.
    void setFramesPerPixelExp(int exp);
    double framesPerPixelRatio() const;
    bool canZoomIn() const { return m_framesPerPixelExp > MinZoomExp; }
    bool canZoomOut() const { return m_framesPerPixelExp < MaxZoomExp; }

    // Frames of the loaded audio; 0 while nothing is loaded.
    qint64 audioLength() const;

    // Stores both unclamped; one viewChanged when either differs.
    void setView(int exp, qint64 start);

    Q_INVOKABLE qint64 viewLengthInFrames(int viewWidthPx) const;
    Q_INVOKABLE qint64 viewEndInFrames(int viewWidthPx) const;

    // May be negative or beyond the view width; callers test it.
    int frameToPixel(qint64 frame) const;
    // A length in pixels as a length in frames.
    qint64 pixelsToFrames(int px) const;
    // A pixel column as a frame position.
    qint64 pixelToFrame(int px) const;
    // Width of one beat of the selected sample; 0 without selection or audio, infinite at 0 bpm.
    double beatWidthInPixels() const;

signals:
    void viewChanged();
    void requestFitRange(qint64 start, qint64 end);

public slots:
    // Asks for a range from half a sample length before the sample to three lengths after its
    // end, so that the loop preview drawn after the sample is visible too.
    void focusOnSample(const Sample& sample);

private slots:
    void audioChanged();

private:
    AudioModel* m_audioModel;
    SampleListModel* m_sampleListModel;
    qint64 m_viewStart = 0;
    int m_framesPerPixelExp = 0;
};
