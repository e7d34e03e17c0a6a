/*
 * Tests items against one active criterion and shows or hides them, and their groups, in a
 * TFilterList. Apply calls Matches for each item; Matches lets Passes choose the test by Kind and
 * hands the result to the list. The owner sets the public fields before applying. Only the
 * duplicate test keeps data from the catalogue, in sets filled for one DuplicateMode, so
 * LoadDuplicates has to run again after that mode changes.
 */
#include "browser/ItemFilter.h"

#include "browser/FilterList.h"
#include "database/DataBaseHelper.h"
#include "shared/ImageInfo.h"

#include <algorithm>

namespace korvane {

namespace {

// Blanks and control characters at both ends do not count as text.
bool IsBlankText(const QString &text)
{
    // An empty text is blank too, as all_of holds for an empty range. A no-break space (U+00A0)
    // counts as text.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0x20; });
}

// Keeps a list's visibility changes in one batch, also when a test throws.
class TFilterUpdate
{
public:
    explicit TFilterUpdate(TFilterList &list) : m_list(list) { m_list.BeginFilterUpdate(); }
    ~TFilterUpdate() { m_list.EndFilterUpdate(); }
    // A copy would end the same batch a second time.
    TFilterUpdate(const TFilterUpdate &) = delete;
    TFilterUpdate &operator=(const TFilterUpdate &) = delete;

private:
    TFilterList &m_list;
};

} // namespace

TItemFilter::TItemFilter(TDbConnection *connection)
    : m_helper(connection ? std::make_unique<TDataBaseHelper>(connection) : std::make_unique<TDataBaseHelper>())
{
}

// Defined here because the header only declares TDataBaseHelper, and unique_ptr needs the complete
// type to delete it.
TItemFilter::~TItemFilter() = default;

void TItemFilter::LoadDuplicates()
{
    const bool byName = DuplicateMode == 0;
    const QStringList values = m_helper->GetDuplicates(byName);
    // Both sets are emptied, so only the one for the current mode holds anything afterwards.
    m_duplicateNames.clear();
    m_duplicateImages.clear();
    for (const QString &value : values) {
        if (byName)
            m_duplicateNames.insert(value);
        else
            m_duplicateImages.insert(value.toInt());
    }
    m_duplicatesLoaded = true;
}

bool TItemFilter::Compared(int64_t value, int64_t bound) const
{
    switch (Compare) {
    case 0:
        return value > bound;
    case 1:
        return value == bound;
    case 2:
        return value < bound;
    default:
        return true;
    }
}

bool TItemFilter::Passes(const TItemStruct &item)
{
    switch (Kind) {
    case fkFileName:
        return PassesName(item);
    case fkKeywords:
        return PassesKeywords(item);
    case fkRating:
        return Compared(item.Rating, RatingValue);
    case fkDate:
        // Both ends of the range count as inside.
        return DateMode == 0 ? item.DateTime >= DateFrom : DateFrom <= item.DateTime && item.DateTime <= DateTo;
    case fkCamera:
        return Camera.toUpper() == item.Camera.toUpper();
    case fkType:
        return PassesType(item);
    case fkSize:
        // The division drops the remainder: with SizeKB 10, "equal" takes 10240 to 11263 bytes and
        // "greater" starts at 11264.
        return Compared(item.FileSize / 1024, SizeKB);
    case fkDuplicates:
        return PassesDuplicates(item);
    default:
        return true;
    }
}

bool TItemFilter::PassesName(const TItemStruct &item) const
{
    const QString text = Text.toUpper();
    // Counted from 1, with 0 for not found. "img" in "My_IMG.jpg" gives 4: it passes "contains"
    // and fails both "starts with" and "does not contain".
    const qsizetype position = text.isEmpty() ? 0 : item.FileName.toUpper().indexOf(text) + 1;
    bool ok = false;
    switch (NameMode) {
    case 0:
        ok = position > 0;
        break;
    case 1:
        ok = position == 1;
        break;
    default:
        ok = position == 0;
        break;
    }
    // A blank text sets no condition, so each item passes in any mode.
    return ok || IsBlankText(Text);
}

bool TItemFilter::PassesKeywords(const TItemStruct &item) const
{
    QString entries[3];
    for (int i = 0; i < 3 && i < Keywords.size(); ++i)
        entries[i] = Keywords.at(i);
    // Comes before the test for an item without keywords, so that blank entries hide nothing. Once
    // one entry has text, such an item fails whatever Cond1 and Cond2 say.
    if (Keywords.isEmpty() || std::all_of(std::begin(entries), std::end(entries), IsBlankText))
        return true;
    if (item.Keywords.isEmpty())
        return false;
    const QString keywords = item.Keywords.toUpper();
    bool ok[3];
    // Matches parts of words as well: "cat" is found in "Cattle".
    for (int i = 0; i < 3; ++i)
        ok[i] = IsBlankText(entries[i]) || keywords.contains(entries[i].toUpper());
    const bool first = Cond1 == 0 ? ok[0] && ok[1] : ok[0] || ok[1];
    // Joined strictly from left to right: a or b and c means (a or b) and c, not a or (b and c).
    return Cond2 == 0 ? first && ok[2] : first || ok[2];
}

bool TItemFilter::PassesType(const TItemStruct &item) const
{
    const QString extension = UpperExtension(item.FullPath);
    if (FileType == QLatin1String("JPEG"))
        return extension == QLatin1String(".JPEG") || extension == QLatin1String(".JPG") ||
               extension == QLatin1String(".JP2");
    const bool raw = !extension.isEmpty() && IsRawExtension(extension);
    // Any other FileType means "not RAW", which takes in JPEG files and files without an
    // extension.
    return FileType == QLatin1String("RAW") ? raw : !raw;
}

bool TItemFilter::PassesDuplicates(const TItemStruct &item)
{
    if (!m_duplicatesLoaded)
        LoadDuplicates();
    // Names are compared exactly: on this file system "a.jpg" and "A.JPG"
    // are two different files.
    return DuplicateMode == 0 ? m_duplicateNames.contains(item.FileName) : m_duplicateImages.contains(item.ImageId);
}

// A group below 0 means the item belongs to none. The item's visibility is set before the group's
// visible items are counted, because the count has to include this change: when the last visible
// item of a group fails, the count is 0 and the group is hidden. A group without items is left as
// it is.
bool TItemFilter::Matches(TFilterList &list, int item)
{
    const bool result = Passes(list.FilterItemValues(item));
    const int group = list.FilterItemGroup(item);
    if (result && group >= 0 && !list.FilterGroupVisible(group))
        list.SetFilterGroupVisible(group, true);
    list.SetFilterItemVisible(item, result);
    if (!result && group >= 0 && list.FilterGroupVisible(group) && list.FilterGroupItemCount(group) > 0 &&
        !GroupHasVisibleItem(list, group))
        list.SetFilterGroupVisible(group, false);
    return result;
}

int TItemFilter::Apply(TFilterList &list)
{
    TFilterUpdate update(list);
    int visible = 0;
    const int count = list.FilterItemCount();
    for (int item = 0; item < count; ++item)
        if (Matches(list, item))
            ++visible;
    return visible;
}

bool TItemFilter::GroupHasVisibleItem(const TFilterList &list, int group)
{
    return list.FilterGroupVisibleCount(group) > 0;
}

TDateTime TItemFilter::NotOlderThan(const QDateTime &now, int count, int unit)
{
    QDateTime from = now;
    switch (unit) {
    case duHours:
        // The LL keeps the product in 64 bits; 600000 hours are 2160000000 seconds, too many for a
        // 32-bit int.
        from = now.addSecs(-3600LL * count);
        break;
    case duDays:
        from = now.addDays(-count);
        break;
    case duWeeks:
        from = now.addDays(-7LL * count);
        break;
    case duMonths:
        // Qt falls back to the last day of a shorter month: 31 March less one month is 28 or 29
        // February.
        from = now.addMonths(-count);
        break;
    case duYears:
        from = now.addYears(-count);
        break;
    default:
        break;
    }
    return DateTime::FromQDateTime(from);
}

QStringList TItemFilter::CameraEntries(const TDataBaseHelper &helper)
{
    QStringList cameras = helper.GetCameraList();
    std::sort(cameras.begin(), cameras.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return cameras;
}

int TItemFilter::CameraIndexAfterFill(int count)
{
    // Five names give 1, a single name gives 0, and an empty list gives -1, no selection.
    return std::min(1, count - 1);
}

QString TItemFilter::UpperExtension(const QString &fullPath)
{
    const qsizetype dot = fullPath.lastIndexOf(QLatin1Char('.'));
    // A dot in a folder name does not count: "/a.b/c" has no extension, while "/a/x.tar.gz" gives
    // ".GZ" and "/a/.cfg" gives ".CFG".
    if (dot < 0 || dot < fullPath.lastIndexOf(QLatin1Char('/')))
        return QString();
    return fullPath.mid(dot).toUpper();
}

} // namespace korvane
