/*
 * Cuts a path after its last slash; without one, it stays whole.
 */
#include "importer/StripItemData.h"

namespace korvane {

QString TStripItemDataObj::FileName() const
{
    const qsizetype slash = Path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? Path : Path.mid(slash + 1);
}

} // namespace korvane
