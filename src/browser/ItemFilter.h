#pragma once

#include "platform/DateTime.h"
#include "shared/ItemStruct.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace korvane {

class TDataBaseHelper;
class TDbConnection;
class TFilterList;

// The criteria of the thumbnail filter bar.
enum TFilterKind : uint8_t {
    fkShowAll = 0,
    fkFileName = 1,
    fkKeywords = 2,
    fkRating = 3,
    fkDate = 4,
    fkCamera = 5,
    fkType = 6,
    fkSize = 7,
    fkDuplicates = 8,
};

// Units of the "not older than" date test, in the order of their selector.
enum TFilterDateUnit : uint8_t { duHours = 0, duDays = 1, duWeeks = 2, duMonths = 3, duYears = 4 };

// The filter of one thumbnail view: the active criterion with its values, the
// test of one item against it and the application to a whole list, which
// hides the items that fail and the groups left without a visible item. The
// view owns it for its whole life; it changes only visibility, never the
// catalogue, and is not kept between runs.
class TItemFilter
{
public:
    // On the data module's connection unless one is given (tests).
    explicit TItemFilter(TDbConnection *connection = nullptr);
    ~TItemFilter();
    TItemFilter(const TItemFilter &) = delete;
    TItemFilter &operator=(const TItemFilter &) = delete;

    uint8_t NameMode = 0;      // 0 contains, 1 starts with, 2 does not contain
    uint8_t DuplicateMode = 0; // 0 same name, 1 same contents
    uint8_t Compare = 0;       // 0 greater, 1 equal, 2 less (rating and size)
    int32_t SizeKB = 0;
    QString Camera;
    TDateTime DateTo = 0.0;
    QString Text;
    TDateTime DateFrom = 0.0;
    QStringList Keywords; // the three keyword entries; empty until first applied
    QString FileType;     // "JPEG", "RAW" or anything else for "not RAW"
    uint8_t DateMode = 0; // 0 not older than, 1 between
    uint8_t Kind = fkShowAll;
    uint8_t Cond2 = 0; // 0 and, 1 or: joins the third keyword entry
    uint8_t Cond1 = 0; // 0 and, 1 or: joins the first two
    int32_t RatingValue = 0;

    TDataBaseHelper &Helper() { return *m_helper; }

    // Reads the names or image ids that occur more than once in the catalogue
    // (by DuplicateMode); they stay until the next load.
    void LoadDuplicates();
    bool DuplicatesLoaded() const { return m_duplicatesLoaded; }

    // Whether the item's values pass the active criterion.
    bool Passes(const TItemStruct &item);
    // Tests the list's item and sets its visibility and its group's: a group
    // that regains a visible item is shown, one left without any is hidden.
    bool Matches(TFilterList &list, int item);
    // Runs Matches over every item in list order inside one update bracket
    // and answers the number of visible items. It does not yield to the event
    // loop: a notice handled meanwhile could add or remove items under it.
    int Apply(TFilterList &list);

    static bool GroupHasVisibleItem(const TFilterList &list, int group);

    // The lower bound of "not older than": now moved back by count units
    // (months and years by the calendar).
    static TDateTime NotOlderThan(const QDateTime &now, int count, int unit);
    // The catalogue's camera names sorted for the camera selector.
    static QStringList CameraEntries(const TDataBaseHelper &helper);
    // The selector shows the second name after a fill; with fewer names, the
    // last there is, or none.
    static int CameraIndexAfterFill(int count);

    // The extension of a path (from the last "." after the last "/", dot
    // included) upper-cased; empty when there is none.
    static QString UpperExtension(const QString &fullPath);

private:
    bool PassesName(const TItemStruct &item) const;
    bool PassesKeywords(const TItemStruct &item) const;
    bool PassesType(const TItemStruct &item) const;
    bool PassesDuplicates(const TItemStruct &item);
    bool Compared(int64_t value, int64_t bound) const;

    std::unique_ptr<TDataBaseHelper> m_helper;
    bool m_duplicatesLoaded = false;
    QSet<QString> m_duplicateNames;
    QSet<int> m_duplicateImages;
};

} // namespace korvane
