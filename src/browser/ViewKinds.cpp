/*
 * Translates between the panel's numbering and the thumbnail list's by searching one table of
 * pairs, so both directions rely on the same rows. The same number can mean two sources: 2 is
 * Rating to the panel but Date to the list.
 */
#include "browser/ViewKinds.h"

#include <array>

namespace korvane {

namespace {

struct TKindRow
{
    TNavKind Nav;
    uint8_t ListViewKind;
};

// One row per source: the two numberings side by side.
constexpr std::array<TKindRow, 6> k_Kinds{{{TNavKind::Folder, 0},
                                           {TNavKind::Category, 1},
                                           {TNavKind::Rating, 5},
                                           {TNavKind::Date, 2},
                                           {TNavKind::Safe, 4},
                                           {TNavKind::Search, 3}}};

} // namespace

uint8_t NavKindNumber(TNavKind kind)
{
    return static_cast<uint8_t>(kind);
}

std::optional<TNavKind> NavKindFromNumber(int number)
{
    // The number is matched before it becomes an enumerator, so 6 or -1 yields nothing instead of
    // an invalid TNavKind.
    for (const TKindRow &row : k_Kinds)
        if (static_cast<int>(row.Nav) == number)
            return row.Nav;
    return std::nullopt;
}

uint8_t ListViewKindOf(TNavKind kind)
{
    for (const TKindRow &row : k_Kinds)
        if (row.Nav == kind)
            return row.ListViewKind;
    // No named kind gets here, as each has a row; 0 is also Folder's number.
    return 0;
}

std::optional<TNavKind> NavKindFromListViewKind(int viewKind)
{
    for (const TKindRow &row : k_Kinds)
        if (row.ListViewKind == viewKind)
            return row.Nav;
    return std::nullopt;
}

} // namespace korvane
