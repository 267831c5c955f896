#pragma once

#include <QString>

// Telling apart the files the program reads from things that only look like files. Opening a
// named pipe blocks until someone writes to it, and reading a device such as /dev/zero never
// ends, so neither may be opened on the way to an import.
namespace SpecialFile {

// Whether something exists at path, after following symbolic links, that is not a regular
// file: a folder, a named pipe, a socket or a device. Only the file's status is read; nothing
// is opened. A path where nothing exists is not special.
bool isSpecial(const QString& path);

} // namespace SpecialFile
