/*
 * Registers the audio value types with Qt under fixed names, in one function without state of its
 * own.
 */
#include "core/data/AudioMetaTypes.h"

#include "core/audiotypes/AudioTypes.h"
#include "core/data/AudioBlock.h"

#include <QList>
#include <QMetaType>

#include <utility>

void registerAudioMetaTypes()
{
    qRegisterMetaType<QList<float>>("QList<float>");
    qRegisterMetaType<std::pair<float, float>>("std::pair<float,float>");
    qRegisterMetaType<QList<MinMaxPair>>("QList<std::pair<float,float>>");
    // Same type as the line above; lookups by name compare spelling, so the alias needs its own
    // entry.
    qRegisterMetaType<QList<MinMaxPair>>("QList<MinMaxPair>");
    qRegisterMetaType<AudioMetadata>("AudioMetadata");
    qRegisterMetaType<AudioBlock>("AudioBlock");
}
