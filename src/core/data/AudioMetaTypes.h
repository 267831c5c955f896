#pragma once

// Registers the audio value types with Qt's meta-type system, so they can travel through
// queued signals and reach QML: "QList<float>", "QList<MinMaxPair>" (that is
// QList<std::pair<float,float>>), "std::pair<float,float>" with Qt's pair converter,
// "AudioMetadata" and "AudioBlock". Idempotent; the loader and the audio model call it on
// construction.
void registerAudioMetaTypes();
