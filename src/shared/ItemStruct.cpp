/*
 * Decides which group a catalogued image falls into and how two images compare within a group.
 * Month grouping goes through DateOf, which turns a day count into a calendar date.
 * CompareItemStructs hands over to the CompareItemsBy template, which comes back to
 * CompareTextAsciiCase for names.
 */
#include "shared/ItemStruct.h"

#include <QDate>
#include <QLocale>

#include <cmath>

namespace korvane {

namespace {

QDate DateOf(TDateTime value)
{
    // The whole part counts days from the epoch whatever the sign; the
    // fraction is only the time of day.
    return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::trunc(value)));
}

} // namespace

int YearMonthKey(TDateTime value)
{
    const QDate date = DateOf(value);
    // Keys rise with time: day 45000 is 2023-03-15 and gives 202303.
    return date.year() * 100 + date.month();
}

TGroupeStruct GroupForItem(const TItemStruct &item, int groupMode)
{
    TGroupeStruct group;
    switch (groupMode) {
    case gmByKeyField: {
        group.Id = item.FolderId;
        const qsizetype slash = item.FullPath.lastIndexOf(QLatin1Char('/'));
        // The slash stays in the key: "/a/b/c.jpg" gives "/a/b/". A path without a slash leaves
        // key and caption empty.
        group.Key = slash >= 0 ? item.FullPath.left(slash + 1) : QString();
        group.Caption = group.Key;
        break;
    }
    case gmByMonth: {
        group.Id = YearMonthKey(item.DateTime);
        const QDate date = DateOf(item.DateTime);
        group.Caption = QLocale::system().standaloneMonthName(date.month(), QLocale::LongFormat) + QLatin1Char(' ') +
                        QString::number(date.year());
        // The key is the number rather than the caption, so it does not change with the system's
        // language.
        group.Key = QString::number(group.Id);
        break;
    }
    case gmByRating:
        group.Id = item.Rating;
        group.Caption = item.Rating == 0 ? QStringLiteral("Not rated") : QStringLiteral("Rating : %1").arg(item.Rating);
        group.Key = QString::number(item.Rating);
        break;
    default:
        break;
    }
    return group;
}

double DefaultSortValue(int32_t id, TDateTime dateTime)
{
    // Id 5 on day 39280 gives 0.00005 + 1 = 1.00005, so images with the same time follow their
    // ids.
    return static_cast<double>(id) / static_cast<double>(100000.0f) + dateTime - static_cast<double>(39279.0f);
}

int CompareTextAsciiCase(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const QChar *pa = a.constData();
    const QChar *pb = b.constData();
    for (qsizetype i = 0; i < n; ++i) {
        char16_t ca = pa[i].unicode();
        char16_t cb = pb[i].unicode();
        // Letters fold to upper case, so "_" sorts after them as in the
        // catalogue's other name comparisons.
        if (ca >= 'a' && ca <= 'z')
            ca -= 'a' - 'A';
        if (cb >= 'a' && cb <= 'z')
            cb -= 'a' - 'A';
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // With equal common parts the shorter text comes first, "ab" before "abc".
    return a.size() < b.size() ? -1 : (b.size() < a.size() ? 1 : 0);
}

int CompareItemStructs(const TItemStruct &a, const TItemStruct &b, int sortMode)
{
    return CompareItemsBy(a, b, sortMode);
}

} // namespace korvane
