/*
 * Keeps the export options in a QSettings store, reading them afresh on each call and signalling
 * only when a setter changes what its getter returns. Options with a limited range are guarded
 * differently: the sample rate on writing only, the seam crossfade and the Ogg quality on both
 * reading and writing, since the store can also be edited by hand.
 */
#include "settings/ExportSettings.h"

#include <QSettings>

#include <algorithm>

namespace {
// Persisted names: renaming one loses the value users have saved under it.
const QString formatKey = QStringLiteral("export/format");
const QString templateKey = QStringLiteral("export/filenameTemplate");
const QString sampleRateKey = QStringLiteral("export/sampleRate");
const QString writeLoopMetadataKey = QStringLiteral("export/writeLoopMetadata");
const QString keepSourceLevelKey = QStringLiteral("export/keepSourceLevel");
const QString dither16Key = QStringLiteral("export/dither16");
const QString seamCrossfadeKey = QStringLiteral("export/seamCrossfadeMs");
const QString oggQualityKey = QStringLiteral("export/oggQuality");
constexpr int defaultOggQuality = 6;

// Both ends are included. The getter and the setter share this check, so they agree on what is
// valid.
bool isOggQuality(int quality) { return quality >= 0 && quality <= 10; }
} // namespace

ExportSettings::ExportSettings(QSettings* store) : m_store(store) { }

ExportSettings::Format ExportSettings::format() const
{
    // Any stored integer passes through: there is deliberately no range check here.
    return static_cast<Format>(m_store->value(formatKey, 0).toInt());
}

void ExportSettings::setFormat(Format format)
{
    if (format == this->format())
        return;
    m_store->setValue(formatKey, static_cast<int>(format));
    emit formatChanged(format);
}

QString ExportSettings::filenameTemplate() const
{
    // The default applies only while the key is missing; a stored empty template comes back empty.
    return m_store->value(templateKey, QStringLiteral("{name}_{bpm}bpm")).toString();
}

void ExportSettings::setFilenameTemplate(const QString& filenameTemplate)
{
    if (filenameTemplate == this->filenameTemplate())
        return;
    m_store->setValue(templateKey, filenameTemplate);
    emit filenameTemplateChanged(filenameTemplate);
}

int ExportSettings::sampleRate() const { return m_store->value(sampleRateKey, 48000).toInt(); }

void ExportSettings::setSampleRate(int sampleRate)
{
    // A rate outside the sampleRates() list is ignored without a signal, so a caller that needs to
    // know must read the rate back.
    if (!sampleRates().contains(sampleRate))
        return;
    if (sampleRate == this->sampleRate())
        return;
    m_store->setValue(sampleRateKey, sampleRate);
    emit sampleRateChanged(sampleRate);
}

bool ExportSettings::writeLoopMetadata() const
{
    return m_store->value(writeLoopMetadataKey, true).toBool();
}

void ExportSettings::setWriteLoopMetadata(bool write)
{
    if (write == writeLoopMetadata())
        return;
    m_store->setValue(writeLoopMetadataKey, write);
    emit writeLoopMetadataChanged(write);
}

bool ExportSettings::keepSourceLevel() const
{
    return m_store->value(keepSourceLevelKey, false).toBool();
}

void ExportSettings::setKeepSourceLevel(bool keep)
{
    if (keep == keepSourceLevel())
        return;
    m_store->setValue(keepSourceLevelKey, keep);
    emit keepSourceLevelChanged(keep);
}

bool ExportSettings::dither16() const { return m_store->value(dither16Key, true).toBool(); }

void ExportSettings::setDither16(bool dither)
{
    if (dither == dither16())
        return;
    m_store->setValue(dither16Key, dither);
    emit dither16Changed(dither);
}

int ExportSettings::seamCrossfadeMs() const
{
    // Out-of-range stored values are pulled to the nearest bound: -5 reads as 0, and anything
    // above maxSeamCrossfadeMs reads as that maximum.
    return std::clamp(m_store->value(seamCrossfadeKey, 0).toInt(), 0, maxSeamCrossfadeMs);
}

void ExportSettings::setSeamCrossfadeMs(int milliseconds)
{
    // Unlike the getter, this refuses an out-of-range value instead of clamping it, and the stored
    // one stays.
    if (milliseconds < 0 || milliseconds > maxSeamCrossfadeMs || milliseconds == seamCrossfadeMs())
        return;
    m_store->setValue(seamCrossfadeKey, milliseconds);
    emit seamCrossfadeMsChanged(milliseconds);
}

int ExportSettings::oggQuality() const
{
    bool ok = false;
    // The flag is needed because toInt gives 0 for text that is not a number, and 0 is itself a
    // valid quality. A stored "high" thus reads as 6, not 0.
    const int quality = m_store->value(oggQualityKey, defaultOggQuality).toInt(&ok);
    // A hand-edited store must not reach the encoder with a value it cannot take.
    return ok && isOggQuality(quality) ? quality : defaultOggQuality;
}

void ExportSettings::setOggQuality(int quality)
{
    // The comparison uses the checked value: with 42 in the store the getter gives 6, so setting 6
    // writes nothing, while setting 8 replaces the 42.
    if (!isOggQuality(quality) || quality == oggQuality())
        return;
    m_store->setValue(oggQualityKey, quality);
    emit oggQualityChanged(quality);
}
