/*
 * Holds the one settings store and the groups of settings that work on it, and can return them to
 * their defaults. Each group is given a pointer to the same store, so emptying the store changes
 * what the groups read. The reset therefore reads the old values first, clears, writes defaults,
 * and last compares and signals.
 */
#include "settings/OndrelleSettings.h"

OndrelleSettings::OndrelleSettings()
    : m_store(QStringLiteral("NotreAtelier"), QStringLiteral("Ondrelle"))
    , m_interaction(&m_store)
    , m_playback(&m_store)
    , m_display(&m_store)
    , m_export(&m_store)
{ }

// Built on the first call; the language runs that initialisation once even when callers race. The
// caller must not delete the result.
OndrelleSettings* OndrelleSettings::instance()
{
    // Lives until process exit, so every window and the QML singleton share it.
    static OndrelleSettings settings;
    return &settings;
}

void OndrelleSettings::resetToDefaults()
{
    // Clearing the store changes these without their setters: announce it for the views.
    const bool loopMetadata = m_export.writeLoopMetadata();
    const bool sourceLevel = m_export.keepSourceLevel();
    const bool dither16 = m_export.dither16();
    const int seamCrossfade = m_export.seamCrossfadeMs();
    const TimeFormat::Style timeFormat = m_display.timeFormat();
    const bool snap = m_interaction.snapToGrid();
    const int oggQuality = m_export.oggQuality();
    m_store.clear();
    // These keys are spelled out a second time and must match the ones the groups read, as
    // zoomModeKey does in InteractionSettings.cpp.
    m_store.setValue(QStringLiteral("interaction/zoomMode"), QStringLiteral("mouse"));
    m_store.setValue(QStringLiteral("interaction/focusOnSelectedSample"), true);
    m_store.setValue(QStringLiteral("playback/followPlayhead"), true);
    m_store.setValue(QStringLiteral("display/waveformColorAuto"), true);
    m_store.setValue(QStringLiteral("display/waveformColor"), QStringLiteral("#00ffff"));
    m_store.setValue(QStringLiteral("display/tailLength"), 7);
    m_store.setValue(QStringLiteral("display/tailColorAuto"), true);
    m_store.setValue(QStringLiteral("display/tailColor"), QStringLiteral("#7e00ff"));
    m_export.setFormat(ExportSettings::Wav);
    m_export.setFilenameTemplate(QStringLiteral("{name}_{bpm}bpm"));
    m_export.setSampleRate(48000);
    if (loopMetadata != m_export.writeLoopMetadata())
        emit m_export.writeLoopMetadataChanged(m_export.writeLoopMetadata());
    if (sourceLevel != m_export.keepSourceLevel())
        emit m_export.keepSourceLevelChanged(m_export.keepSourceLevel());
    if (dither16 != m_export.dither16())
        emit m_export.dither16Changed(m_export.dither16());
    if (seamCrossfade != m_export.seamCrossfadeMs())
        emit m_export.seamCrossfadeMsChanged(m_export.seamCrossfadeMs());
    if (timeFormat != m_display.timeFormat())
        emit m_display.timeFormatChanged(m_display.timeFormat());
    // With snapping off before, snap is false and the emptied store reads as the default true, so
    // true is signalled; had it been on, nothing is.
    if (snap != m_interaction.snapToGrid())
        emit m_interaction.snapToGridChanged(m_interaction.snapToGrid());
    if (oggQuality != m_export.oggQuality())
        emit m_export.oggQualityChanged(m_export.oggQuality());
}
