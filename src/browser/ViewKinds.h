#pragma once

#include <cstdint>
#include <optional>

namespace korvane {

// The source a browser panel shows, as the panel numbers it. The thumbnail
// list numbers the same sources differently (its ViewKind: 0 folder,
// 1 category, 2 date, 3 search, 4 safe, 5 rating), so a number is never passed
// from one scheme to the other without one of the functions below.
enum class TNavKind : uint8_t { Folder = 0, Category = 1, Rating = 2, Date = 3, Safe = 4, Search = 5 };

uint8_t NavKindNumber(TNavKind kind);
// Nothing for a number outside the scheme.
std::optional<TNavKind> NavKindFromNumber(int number);

// The thumbnail list's ViewKind number of a source, and back.
uint8_t ListViewKindOf(TNavKind kind);
std::optional<TNavKind> NavKindFromListViewKind(int viewKind);

} // namespace korvane
