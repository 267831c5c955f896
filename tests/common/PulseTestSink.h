#pragma once

#include <QAudioDevice>
#include <QString>

class QProcess;

// A private null sink on the PulseAudio server the tests run against, so that what one test
// plays and records is never mixed with another test's audio. The server comes from the
// environment (PULSE_SERVER, as scripts/test and scripts/start-pulse set it).
class PulseTestSink
{
public:
    // True when pactl reaches a server; reason() explains a false answer.
    static bool serverReachable(QString* reason);

    PulseTestSink() = default;
    ~PulseTestSink();
    PulseTestSink(const PulseTestSink&) = delete;
    PulseTestSink& operator=(const PulseTestSink&) = delete;

    // Loads a float stereo null sink at the given rate and waits until Qt lists it.
    // Returns an empty string on success, the failure otherwise.
    QString load(const QString& name, int sampleRate);
    void unload();

    QString name() const { return m_name; }
    QString monitorName() const { return m_name + QStringLiteral(".monitor"); }
    const QAudioDevice& device() const { return m_device; }
    // Records what the sink plays, as raw stereo floats at rate, into path until the recorder
    // is stopped; false when parec could not be started.
    bool startRecording(QProcess& recorder, const QString& path, int rate) const;

private:
    QString m_name;
    QString m_moduleIndex;
    QAudioDevice m_device;
};
