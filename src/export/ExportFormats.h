#pragma once

#include "settings/ExportSettings.h"

#include <QString>

// What each export format means on disk: its file extension and its libsndfile format word.
namespace ExportFormats {

// "wav" for both WAV formats and for any value outside the enumeration.
QString extension(ExportSettings::Format format);

// Major format combined with the subtype; 0, which libsndfile refuses, for an unknown value.
int sndfileFormat(ExportSettings::Format format);

} // namespace ExportFormats
