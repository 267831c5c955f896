#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QSettings;

class ExportSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Format format READ format WRITE setFormat NOTIFY formatChanged)
    Q_PROPERTY(QString filenameTemplate READ filenameTemplate WRITE setFilenameTemplate NOTIFY
            filenameTemplateChanged)
    Q_PROPERTY(int sampleRate READ sampleRate WRITE setSampleRate NOTIFY sampleRateChanged)
    Q_PROPERTY(bool writeLoopMetadata READ writeLoopMetadata WRITE setWriteLoopMetadata NOTIFY
            writeLoopMetadataChanged)
    Q_PROPERTY(bool keepSourceLevel READ keepSourceLevel WRITE setKeepSourceLevel NOTIFY
            keepSourceLevelChanged)
    Q_PROPERTY(bool dither16 READ dither16 WRITE setDither16 NOTIFY dither16Changed)
    Q_PROPERTY(int seamCrossfadeMs READ seamCrossfadeMs WRITE setSeamCrossfadeMs NOTIFY
            seamCrossfadeMsChanged)
    Q_PROPERTY(int oggQuality READ oggQuality WRITE setOggQuality NOTIFY oggQualityChanged)

public:
    // Any integer is a valid value: the store keeps whatever number it is given. The numbers
    // are what users' stores hold, so a format keeps its number for good: Wav is 32-bit float
    // WAV, Flac 16-bit FLAC; new formats take new numbers.
    enum Format : int {
        Wav = 0,
        Wav16 = 1,
        Mp3 = 2,
        Flac = 3,
        Ogg = 4,
        Wav24 = 5,
        Flac24 = 6,
        Aiff16 = 7,
        Aiff24 = 8,
    };
    Q_ENUM(Format)

    // The stored rate that exports every region at the rate of its audio, unconverted.
    static constexpr int SourceRate = 0;

    explicit ExportSettings(QSettings* store);

    Format format() const;
    void setFormat(Format format);
    QString filenameTemplate() const;
    void setFilenameTemplate(const QString& filenameTemplate);
    int sampleRate() const;
    // The rates an export can be saved with, SourceRate last.
    static QList<int> sampleRates() { return { 44100, 48000, 88200, 96000, SourceRate }; }
    // Only the rates of sampleRates() are accepted; anything else is ignored.
    void setSampleRate(int sampleRate);
    // Loop points, tempo and tags in every exported file; on by default.
    bool writeLoopMetadata() const;
    void setWriteLoopMetadata(bool write);
    // Exports at the level of the decoded source rather than normalised; off by default.
    bool keepSourceLevel() const;
    void setKeepSourceLevel(bool keep);
    // Triangular dither on 16-bit exports; on by default.
    bool dither16() const;
    void setDither16(bool dither);
    // How long the end of an exported loop cross-fades with the audio before its start, in
    // milliseconds: 0 (off, the default) to maxSeamCrossfadeMs. A stored value outside that
    // range reads as its nearest end; setting one is ignored.
    static constexpr int maxSeamCrossfadeMs = 50;
    int seamCrossfadeMs() const;
    void setSeamCrossfadeMs(int milliseconds);
    // Ogg Vorbis quality, 0 (smallest) to 10 (best); 6 by default. Values outside are ignored.
    int oggQuality() const;
    void setOggQuality(int quality);

signals:
    void formatChanged(ExportSettings::Format format);
    void filenameTemplateChanged(const QString& filenameTemplate);
    void sampleRateChanged(int sampleRate);
    void writeLoopMetadataChanged(bool write);
    void keepSourceLevelChanged(bool keep);
    void dither16Changed(bool dither);
    void seamCrossfadeMsChanged(int milliseconds);
    void oggQualityChanged(int quality);

private:
    QSettings* m_store;
};
