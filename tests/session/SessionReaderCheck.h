#pragma once

#include <QByteArray>
#include <QString>

class SampleListModel;

// Reads arbitrary bytes as a session file the way a session load does (parse, locate the
// audio, make the sample list safe, hand it to the list model) and then edits the restored
// samples. Returns what went wrong, or an empty string when the model came out consistent.
// Shared by the seeded mutation test and the coverage-guided fuzzing target.
namespace SessionReaderCheck {

QString run(const QByteArray& text, SampleListModel& model, int audioSampleRate,
    const QString& sessionPath);

// The consistency the rest of the program relies on after any load.
QString checkModel(const SampleListModel& model);

} // namespace SessionReaderCheck
