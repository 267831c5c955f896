/*
 * Manages a null sink by running pactl, and records its monitor by starting parec. The module
 * index that pactl prints on loading is kept as the handle for unloading, and a non-empty index
 * marks a module as loaded. Loading again or destroying the object unloads the module held so far.
 */
#include "PulseTestSink.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMediaDevices>
#include <QProcess>
#include <QThread>

namespace {

// Blocks until pactl ends, within 5 s for the start and 10 s for the answer. The error is written
// only on failure.
bool runPactl(const QStringList& args, QString* output, QString* error)
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), args);
    if (!pactl.waitForStarted(5000)) {
        *error = QStringLiteral("pactl could not be started: ") + pactl.errorString();
        return false;
    }
    if (!pactl.waitForFinished(10000)) {
        pactl.kill();
        // Reaps the killed process, as a QProcess must not be destroyed while its process still
        // runs.
        pactl.waitForFinished();
        *error = QStringLiteral("pactl did not answer");
        return false;
    }
    *output = QString::fromLocal8Bit(pactl.readAllStandardOutput()).trimmed();
    if (pactl.exitStatus() != QProcess::NormalExit || pactl.exitCode() != 0) {
        *error = QString::fromLocal8Bit(pactl.readAllStandardError()).trimmed();
        return false;
    }
    return true;
}

} // namespace

bool PulseTestSink::serverReachable(QString* reason)
{
    // Read for the message only; pactl finds the variable in the environment it inherits.
    const QString server = qEnvironmentVariable("PULSE_SERVER");
    QString output;
    QString error;
    if (runPactl({ QStringLiteral("info") }, &output, &error))
        return true;
    *reason = QStringLiteral("no PulseAudio server reachable (PULSE_SERVER=\"%1\": %2); run "
                             "through scripts/test or start one with scripts/start-pulse")
                  .arg(server, error);
    return false;
}

PulseTestSink::~PulseTestSink() { unload(); }

QString PulseTestSink::load(const QString& name, int sampleRate)
{
    unload();
    QString output;
    QString error;
    const QStringList args { QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
        QStringLiteral("sink_name=") + name, QStringLiteral("format=float32le"),
        QStringLiteral("rate=%1").arg(sampleRate), QStringLiteral("channels=2") };
    if (!runPactl(args, &output, &error))
        return QStringLiteral("loading the null sink failed: ") + error;
    m_name = name;
    // Stored before the wait below, so that a sink Qt does not list in time is still unloaded
    // later.
    m_moduleIndex = output;

    // Qt learns about new sinks from the server's notifications, a moment later.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
        for (const QAudioDevice& device : outputs) {
            if (device.id() == name.toUtf8()) {
                m_device = device;
                return QString();
            }
        }
        // The notifications arrive through the event loop, which would otherwise stand still
        // during this wait.
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    return QStringLiteral("the null sink %1 never appeared among Qt's audio outputs").arg(name);
}

void PulseTestSink::unload()
{
    // Makes a call without a loaded module do nothing, so the destructor can follow an explicit
    // unload.
    if (m_moduleIndex.isEmpty())
        return;
    QString output;
    QString error;
    // The result is ignored: the state is cleared even when pactl fails, and the unload is not
    // tried again.
    runPactl({ QStringLiteral("unload-module"), m_moduleIndex }, &output, &error);
    m_moduleIndex.clear();
    m_name.clear();
    m_device = QAudioDevice();
}

bool PulseTestSink::startRecording(QProcess& recorder, const QString& path, int rate) const
{
    // Must be set before the start to take effect. The caller owns the recorder and stops it.
    recorder.setStandardOutputFile(path);
    recorder.start(QStringLiteral("parec"),
        { QStringLiteral("-d"), monitorName(), QStringLiteral("--raw"),
            QStringLiteral("--format=float32le"), QStringLiteral("--rate=%1").arg(rate),
            QStringLiteral("--channels=2"), QStringLiteral("--latency-msec=10") });
    // True means that the parec process is running, not that samples have already arrived.
    return recorder.waitForStarted(5000);
}
