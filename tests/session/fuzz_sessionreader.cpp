// Coverage-guided fuzzing of the session reader with libFuzzer (clang builds configured with
// -DONDRELLE_FUZZ=ON). Every input is read as a session file into one long-lived sample list;
// an inconsistent model aborts the run, so libFuzzer keeps the input that caused it.
#include "SessionReaderCheck.h"

#include "samples/SampleListModel.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SampleListModel model;
    static QAbstractItemModelTester tester(
        &model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    static const QString sessionPath = QDir::temp().filePath(QStringLiteral("fuzz.odr"));

    const QByteArray text = QByteArray::fromRawData(
        reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The audio's rate comes from the input too, so unusable rates are tried as well.
    const int rate = size > 0 ? int(data[0]) * 1000 - 5000 : 44100;
    const QString failure = SessionReaderCheck::run(text, model, rate, sessionPath);
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "inconsistent session read: %s\n", qPrintable(failure));
        std::abort();
    }
    return 0;
}
