#pragma once

#include <QString>

// How an export name is made safe on every desktop file system: characters that some
// platform forbids become "_", and a name that a platform reserves for a device is
// changed so that writing it cannot open the device instead of a file.
namespace FileNameRules {

// For the value of one placeholder: path separators and forbidden characters become "_",
// surrounding white space goes, and an empty value becomes "_" so that no placeholder
// silently vanishes from a name.
QString sanitizePlaceholderValue(const QString& text);

// For the whole name once every placeholder is substituted: forbidden characters become
// "_", and a reserved device name gets a trailing "_". The name is neither trimmed nor
// filled in when empty.
QString sanitizeFileName(const QString& text);

// CON, PRN, AUX, NUL, COM1-COM9 and LPT1-LPT9, in any case.
bool isReservedDeviceName(const QString& text);

} // namespace FileNameRules
