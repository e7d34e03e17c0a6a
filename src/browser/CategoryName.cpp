/*
 * Cleans a typed category name, tests it against the naming rules and turns a fault into a message
 * key. The tests run in a fixed order and the first broken rule is the one reported.
 */
#include "browser/CategoryName.h"

#include "database/DataBaseHelper.h"

namespace korvane {

QString CleanCategoryName(const QString &typed)
{
    return typed.trimmed();
}

TCategoryNameFault CheckCategoryName(const QString &name, const QStringList &siblingNames)
{
    if (name.trimmed().isEmpty())
        return cnEmpty;
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return cnDots;
    for (const QChar ch : name) {
        if (ch == TDataBaseHelper::k_CategorySeparator)
            return cnSeparator;
        if (ch.category() == QChar::Other_Control)
            return cnControl;
    }
    // Case counts here: "Trip" and "trip" are two names and may share a parent.
    if (siblingNames.contains(name, Qt::CaseSensitive))
        return cnTaken;
    return cnOk;
}

QString CategoryNameFaultKey(TCategoryNameFault fault)
{
    switch (fault) {
    case cnDots:
    case cnSeparator:
    case cnControl:
        return QStringLiteral("mess_category_name_invalid");
    case cnTaken:
        return QStringLiteral("mess_category_name_exists");
    case cnOk:
    case cnEmpty:
        break;
    }
    return {};
}

} // namespace korvane
