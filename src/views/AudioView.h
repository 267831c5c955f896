#pragma once

#include "render/SampleWaveformRenderer.h"
#include "render/ThrottledRenderer.h"
#include "render/WaveformRenderer.h"
#include "samples/SampleListModel.h"
#include "viewport/SampleController.h"
#include "views/ViewportItemBase.h"

// The main waveform area. The two costly layers (the full waveform with the other regions, and
// the selected sample's overlay) come from background renderers; the paint handler composes their
// last images, shifted to the current view, and draws the light decorations on top. Input goes
// first to the sample controller and otherwise to the viewport controller.
class AudioView : public ViewportItemBase
{
    Q_OBJECT
    Q_PROPERTY(SampleListModel* sampleListModel READ sampleListModel WRITE setSampleListModel NOTIFY
            sampleListModelChanged)
    Q_PROPERTY(
        SampleController* sampleCtrl READ sampleCtrl WRITE setSampleCtrl NOTIFY sampleCtrlChanged)
    // The whole name of the region under the pointer when the view shows less of it; empty
    // otherwise. The window shows it as a tooltip.
    Q_PROPERTY(QString toolTipText READ toolTipText NOTIFY toolTipTextChanged)

public:
    explicit AudioView(QQuickItem* parent = nullptr);
    ~AudioView() override;

    SampleListModel* sampleListModel() const { return m_sampleListModel; }
    void setSampleListModel(SampleListModel* model);
    SampleController* sampleCtrl() const { return m_sampleCtrl; }
    void setSampleCtrl(SampleController* controller);
    QString toolTipText() const { return m_toolTipText; }

    void setViewportCtrl(ViewportController* controller) override;
    void setPlayerModel(PlayerModel* model) override;

    void paint(QPainter* painter) override;

    // Read side of the two layers, for diagnostics and benchmarks.
    const ThrottledRenderer<WaveformRenderer, WaveformRenderingContext>& waveformLayer() const
    {
        return m_waveformRenderer;
    }
    const ThrottledRenderer<SampleWaveformRenderer, SampleRenderingContext>& sampleLayer() const
    {
        return m_sampleRenderer;
    }

    // The requests the view would send now; exposed so that what reaches the renderers can be
    // checked without waiting for a drawing.
    WaveformRenderingContext waveformRequest() const;
    SampleRenderingContext sampleRequest() const;

signals:
    void sampleListModelChanged();
    void sampleCtrlChanged();
    void toolTipTextChanged();
    void requestFitRange(qint64 start, qint64 end, int viewWidthPx);
    void requestScrollTo(qint64 position, int viewWidthPx);

public slots:
    void onModeChanged(SampleController::InteractionMode newMode);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    void refreshOnModelChange() override;
    void refreshOnSizeChange() override;

private slots:
    void startCacheRender();
    void startCacheSampleRender();
    void onRequestFitRange(qint64 start, qint64 end);
    void onRequestScrollTo(qint64 position);
    void onPositionChanged() override;

private:
    void refreshAll();
    // The music's beats and bars, over the waveform and under the selected region's overlay.
    void drawMusicGrid(QPainter& painter, const ViewGeometry& g) const;
    void updateToolTip(int pixelX);
    // What is drawn over the composed layers: the selected region's handles and name, and the
    // note that a mono file has one lane.
    void paintSelectedRegion(QPainter& painter, const ViewGeometry& g) const;
    void paintChannelNote(QPainter& painter, const ViewGeometry& g) const;
    Sample* selectedSample() const;
    // The regions' extents and names, rebuilt only after the list or a region other than the
    // selected one changed: a drag of the selection re-sends the same shared list.
    const QList<RegionExtent>& regionExtents() const;
    void invalidateRegions();
    // Places a layer image drawn for an older view: shifted by the view's movement since, cut at
    // column split when its two halves move differently, and with the strip a shift uncovers
    // filled by repeating the image's edge column.
    void composeLayer(QPainter& painter, const AudioImageCache::Layer& layer, int offset0,
        int offset1, int split, bool gapFill) const;

    SampleListModel* m_sampleListModel = nullptr;
    SampleController* m_sampleCtrl = nullptr;
    QString m_toolTipText;
    mutable QList<RegionExtent> m_regions;
    mutable bool m_regionsValid = false;
    bool m_regionsRenderQueued = false;
    // Declared in this order so that the sample layer is torn down first.
    ThrottledRenderer<WaveformRenderer, WaveformRenderingContext> m_waveformRenderer;
    ThrottledRenderer<SampleWaveformRenderer, SampleRenderingContext> m_sampleRenderer;
};
