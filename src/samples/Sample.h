#pragma once

#include "samples/SampleEdit.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

class IAudioAnalysisService;

// One named region of the loaded audio. Its length, beat count and the two tempo figures
// derived from them (beats per minute and samples per minute) are kept consistent by the
// setters under the locks, the duration mode and the whole-number flags.
class Sample : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY sampleDataChanged)
    Q_PROPERTY(qint64 start READ start WRITE setStart NOTIFY sampleDataChanged)
    Q_PROPERTY(qint64 end READ end WRITE setEnd NOTIFY sampleDataChanged)
    Q_PROPERTY(qint64 duration READ duration WRITE setDuration NOTIFY sampleDataChanged)
    Q_PROPERTY(bool startLocked READ startLocked WRITE setStartLocked NOTIFY sampleLockChanged)
    Q_PROPERTY(bool endLocked READ endLocked WRITE setEndLocked NOTIFY sampleLockChanged)
    Q_PROPERTY(
        bool durationLocked READ durationLocked WRITE setDurationLocked NOTIFY sampleLockChanged)
    Q_PROPERTY(double bpm READ bpm WRITE setBpm NOTIFY sampleDataChanged)
    Q_PROPERTY(double beatCount READ beatCount WRITE setBeatCount NOTIFY sampleDataChanged)
    Q_PROPERTY(
        double loopsPerMinute READ loopsPerMinute WRITE setLoopsPerMinute NOTIFY sampleDataChanged)
    Q_PROPERTY(bool isEditableStart READ isEditableStart NOTIFY sampleLockChanged)
    Q_PROPERTY(bool isEditableEnd READ isEditableEnd NOTIFY sampleLockChanged)
    Q_PROPERTY(bool isEditableDuration READ isEditableDuration NOTIFY sampleLockChanged)
    Q_PROPERTY(bool isEditableLoopsPerMinute READ isEditableLoopsPerMinute NOTIFY sampleLockChanged)
    Q_PROPERTY(bool bpmOnlyInteger READ bpmOnlyInteger WRITE setBpmOnlyInteger NOTIFY
            sampleOnlyIntegerChanged)
    Q_PROPERTY(bool spmOnlyInteger READ spmOnlyInteger WRITE setSpmOnlyInteger NOTIFY
            sampleOnlyIntegerChanged)
    Q_PROPERTY(DurationMode durationMode READ durationMode WRITE setDurationMode NOTIFY
            sampleDurationModeChanged)
    Q_PROPERTY(bool toExport READ toExport WRITE setToExport NOTIFY sampleToExportChanged)
    Q_PROPERTY(bool saved READ saved NOTIFY saveStatusChanged)
    Q_PROPERTY(bool exported READ exported NOTIFY exportedChanged)

public:
    enum DurationMode {
        FreeDuration = 0,
        DurationByBeatCount = 1,
        DurationByBeatPerMinute = 2,
    };
    Q_ENUM(DurationMode)

    // No length produced by the tempo rules is shorter than this.
    static constexpr qint64 MinimumDuration = 1000;

    Sample(int sampleRate, QObject* parent);

    QString name() const { return m_name; }
    void setName(const QString& name);

    int sampleRate() const { return m_sampleRate; }

    qint64 start() const { return m_start; }
    // With moveWhole the region keeps its length; without it only the left edge moves.
    void setStart(qint64 position, bool moveWhole = true);
    qint64 end() const;
    void setEnd(qint64 position);
    qint64 duration() const { return m_duration; }
    void setDuration(qint64 frames);

    bool startLocked() const { return m_startLocked; }
    void setStartLocked(bool locked);
    bool endLocked() const { return m_endLocked; }
    void setEndLocked(bool locked);
    bool durationLocked() const { return m_durationLocked; }
    void setDurationLocked(bool locked);

    bool isEditableStart() const;
    bool isEditableEnd() const;
    bool isEditableDuration() const;
    bool isEditableLoopsPerMinute() const;
    // What a drag changes under the locks: dragging an edge changes the length, so it also
    // needs the length free; dragging the whole region keeps the length and needs both edges
    // free (the start property itself moves the region whatever the locks).
    bool isResizableAtStart() const { return isEditableStart() && isEditableDuration(); }
    bool isResizableAtEnd() const { return isEditableEnd() && isEditableDuration(); }
    bool isMovable() const { return !m_startLocked && !m_endLocked; }

    double bpm() const;
    void setBpm(double bpm);
    double beatCount() const { return m_beatCount; }
    void setBeatCount(double beatCount);
    double loopsPerMinute() const;
    void setLoopsPerMinute(double loopsPerMinute);

    bool bpmOnlyInteger() const { return m_bpmOnlyInteger; }
    void setBpmOnlyInteger(bool onlyInteger);
    bool spmOnlyInteger() const { return m_spmOnlyInteger; }
    void setSpmOnlyInteger(bool onlyInteger);

    DurationMode durationMode() const { return m_durationMode; }
    void setDurationMode(DurationMode mode);

    bool toExport() const { return m_toExport; }
    // Returns whether the flag changed.
    bool setToExport(bool toExport);

    bool saved() const { return m_saved; }
    // Marks the sample saved and announces it even when it already was.
    void markSaved();
    bool exported() const { return m_exported; }
    void setExported(bool exported);

    IAudioAnalysisService* analysisService() const { return m_analysisService; }
    void setAnalysisService(IAudioAnalysisService* service) { m_analysisService = service; }

    // Names the region for as long as its list knows it, also across its removal and return
    // by the edit history; 0 until the list gives it one.
    quint64 identity() const { return m_identity; }
    void setIdentity(quint64 identity) { m_identity = identity; }

    Q_INVOKABLE bool setBeatCountFromString(const QString& text);
    Q_INVOKABLE QString formatBeatCount(double value) const { return beatCountText(value); }
    // A beat count as the editor and the list show it: whole numbers from one beat up, the
    // nearest "1/2^k" (or "1/3") below.
    static QString beatCountText(double value);
    // The count with its unit in the language's plural forms: "1 beat", "16 beats", and a
    // fraction of one beat in the singular, "1/2 beat".
    Q_INVOKABLE QString formatBeats(double value) const { return beatsText(value); }
    static QString beatsText(double value);
    Q_INVOKABLE void incrementBeatCount();
    Q_INVOKABLE void decrementBeatCount();
    // The tempo of the region's own audio played as a loop, folded by octaves towards the
    // current BPM. When the region holds a whole number of beats its length stays (the user
    // trimmed it to loop) and the beat count follows; otherwise the length follows the tempo.
    Q_INVOKABLE void adjustBPM();
    // The tempo of the music around the start, folded into 80-160 BPM: what a region just
    // made takes, its length not being a loop yet.
    void adjustBPMToSurroundings();

    // A new sample with the same parent, region, beat count and mode; locks, flags, the
    // export status and the analysis service start as for a fresh sample.
    Sample* clone() const;
    double roundedBpm(int decimals) const;

    QJsonObject toJson() const;
    // Stores the file's values as they are, without the tempo rules, and marks the result saved.
    static Sample* fromJson(const QJsonObject& object, QObject* parent);
    // Puts back a state written by toJson exactly, the exported mark included, and announces
    // what changed; the result counts as unsaved.
    void restoreState(const QJsonObject& state);

signals:
    void sampleDataChanged();
    void sampleLockChanged();
    void sampleDurationModeChanged();
    void sampleOnlyIntegerChanged();
    void sampleToExportChanged();
    void saveStatusChanged();
    void exportedChanged();
    void editRequested(SampleEdit edit);

private slots:
    void markUnsaved();

private:
    qint64 framesPerMinute() const;
    bool applyDuration(qint64 frames, bool quantize);
    bool applyDurationAndBeatCount(qint64 frames, double beats);

    QString m_name;
    int m_sampleRate;
    qint64 m_start = 0;
    qint64 m_duration;
    double m_beatCount = 1.0;
    DurationMode m_durationMode = FreeDuration;
    bool m_spmOnlyInteger = false;
    bool m_bpmOnlyInteger = false;
    bool m_toExport = true;
    bool m_startLocked = false;
    bool m_endLocked = false;
    bool m_durationLocked = false;
    bool m_saved = false;
    bool m_exported = false;
    IAudioAnalysisService* m_analysisService = nullptr;
    quint64 m_identity = 0;
};
