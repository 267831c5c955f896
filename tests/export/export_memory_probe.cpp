// Exports one region of a 1 Hz, 200,000-frame file at 48 kHz (about 77 GB of float WAV) into
// the folder given, with the process's address space held to its size at that point plus a
// margin (in MB; 0 for no hold) and its files to 64 MB, and prints how the export ended:
// "success N" or "error: " and the message. tst_exportmemory runs it in a process of its own,
// so that whatever happens cannot take the test down with it.
#include "core/data/AudioModel.h"
#include "export/SamplesExporter.h"
#include "samples/Sample.h"
#include "samples/SampleListModel.h"
#include "settings/OndrelleSettings.h"

#include "FileSizeLimit.h"
#include "LoadedAudio.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

namespace {

// The process's address space now, in bytes, from the kernel's own count.
qint64 addressSpace()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::printf("usage: export_memory_probe FOLDER MARGIN_MB\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const qint64 margin = QByteArray(argv[2]).toLongLong() * 1024 * 1024;

    OndrelleSettings::instance()->store()->clear();
    constexpr qint64 frames = 200000;
    SampleListModel list;
    AudioModel audio(&list);
    SamplesExporter exporter(&list, &audio, nullptr);
    QList<float> block(frames);
    for (qint64 i = 0; i < frames; ++i)
        block[i] = (i % 7) / 7.0f - 0.5f;
    LoadedAudio::fill(audio, block, block, 1, QDir(folder).filePath(QStringLiteral("lowrate.wav")));
    list.addSample(0);
    Sample* sample = list.samples().last();
    sample->setDurationMode(Sample::FreeDuration);
    sample->setDuration(frames);
    sample->setStart(0);
    sample->setName(QStringLiteral("lowrate"));
    exporter.setExportDirectory(folder);
    exporter.setFilenameTemplate(QStringLiteral("{name}"));
    exporter.setFormat(ExportSettings::Wav);
    exporter.setSampleRate(48000);

    QObject::connect(&exporter, &SamplesExporter::exportError, &app, [&](const QString& message) {
        std::printf("error: %s\n", qPrintable(message));
        std::fflush(stdout);
        app.exit(0);
    });
    QObject::connect(&exporter, &SamplesExporter::exportSuccess, &app, [&](int count) {
        std::printf("success %d\n", count);
        std::fflush(stdout);
        app.exit(0);
    });

    const FileSizeLimit fileLimit(64 * 1024 * 1024);
    if (margin > 0) {
        rlimit limit {};
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = rlim_t(addressSpace() + margin);
        setrlimit(RLIMIT_AS, &limit);
    }
    QTimer::singleShot(0, &exporter, [&] { exporter.exportSamples(true); });
    return app.exec();
}
