#pragma once

#include <QImage>
#include <QtGlobal>

// Read side of a throttled renderer, used by a paint handler. Each read takes the renderer's
// lock for its own duration.
class AudioImageCache
{
public:
    // One stored image together with the view position it was drawn for.
    struct Layer
    {
        QImage image;
        qint64 viewStart = 0;
        int framesPerPixelExp = 0;
        bool valid = false;
    };

    virtual ~AudioImageCache() = default;

    virtual bool hasImage() const = 0;
    virtual QImage image() const = 0;
    // 0 when no valid image is stored.
    virtual qint64 imageViewStart() const = 0;
    // 0 when no valid image is stored.
    virtual int imageFramesPerPixelExp() const = 0;

    // The four reads above in one locked read, so that an image is never placed with the view
    // position of the image that replaced it between two reads.
    virtual Layer layer() const = 0;
};
