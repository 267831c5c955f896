/*
 * Two status queries decide, so a dangling symbolic link is not special.
 */
#include "core/data/SpecialFile.h"

#include <QFileInfo>

namespace SpecialFile {

bool isSpecial(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isFile();
}

} // namespace SpecialFile
