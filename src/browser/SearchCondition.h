#pragma once

#include "database/DbValue.h"
#include "platform/DateTime.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace korvane {

// One entry of the search form's file-format list: its caption and the
// extensions (upper case, with the dot) it stands for.
struct TFileFormatEntry
{
    const char *Caption;
    QStringList Extensions;
};

// The criteria of the search form as the user left them. A criterion takes
// part when its Use flag is set (its panel is shown).
struct TSearchCriteria
{
    bool OrJoin = false;

    bool UseFileName = true;
    QString FileName;

    bool UseFileDate = false;
    TDateTime FileDateBeg = 0.0;
    TDateTime FileDateEnd = 0.0;

    bool UseFileSize = false;
    QString MinSize = QStringLiteral("0"); // kilobytes, as typed
    QString MaxSize = QStringLiteral("0");

    bool UseFileFormat = false;
    QString FileFormat; // a caption of the format list

    bool UseExifDate = false;
    TDateTime ExifDateBeg = 0.0;
    TDateTime ExifDateEnd = 0.0;

    bool UseKeywords = false;
    QString Keywords;

    bool UseCamera = false;
    QString Camera;
};

// Builds the search form's statement. Every value the user typed is a bound
// parameter, and the texts matched with LIKE are escaped so that "%" and "_"
// match themselves.
class TSearchCondition
{
public:
    static const std::vector<TFileFormatEntry> &FileFormats();
    // The extensions of a format caption; empty for a text not in the list.
    static QStringList ExtensionsOf(const QString &caption);
    // A size editor's text in bytes: kilobytes times 1000, 0 for a text that
    // is not a whole number of kilobytes or would not fit.
    static qint64 SizeInBytes(const QString &kilobytes);
    // "%" + the text with its LIKE wildcards escaped + "%".
    static QString ContainsPattern(const QString &text);

    // "SELECT * FROM ARCHIV WHERE " and the criteria joined by " and " or
    // " or "; an empty statement when no criterion applies.
    static TDbStatement Build(const TSearchCriteria &criteria);
};

} // namespace korvane
