#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace korvane {

// The rules a category's name must keep. A name is one component of the
// category's path in the catalogue, and a category dropped onto a folder
// becomes a folder of that name, so it may neither add a level to the path
// nor leave the folder it is copied into; two categories of one name under
// the same parent would share one path, and the catalogue finds categories
// by their paths.
enum TCategoryNameFault : uint8_t {
    cnOk,
    cnEmpty,     // nothing but blanks
    cnDots,      // "." or ".."
    cnSeparator, // contains the path separator
    cnControl,   // contains a control character
    cnTaken,     // a sibling has this name already
};

// The name as it is stored: without leading and trailing blanks.
QString CleanCategoryName(const QString &typed);

// Checks a cleaned name against the names of the categories that would be its
// siblings (the category itself left out when it is renamed). Names compare
// exactly, as paths do everywhere in the catalogue.
TCategoryNameFault CheckCategoryName(const QString &name, const QStringList &siblingNames);

// The language key of the message that explains the fault; empty for cnOk
// and cnEmpty (an empty name simply creates or changes nothing).
QString CategoryNameFaultKey(TCategoryNameFault fault);

} // namespace korvane
