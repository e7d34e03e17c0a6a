#pragma once

#include "browser/ViewRequest.h"
#include "platform/DateTime.h"

#include <QString>

#include <memory>
#include <vector>

namespace korvane {

class TDbConnection;

// A year or a month of the shooting-date navigator.
struct TDateNode
{
    TDateTime Date = 0.0; // 1 January or the first of the month, midnight
    int Count = 0;
    QString Caption;
    TDateNode *Parent = nullptr; // the year of a month
    bool Selected = false;
    bool Expanded = false;
    std::vector<std::unique_ptr<TDateNode>> Children; // months, read when the year expands

    bool IsYear() const { return Parent == nullptr; }
};

// The shooting-date navigator without widgets: years with their numbers of
// images, the months of an expanded year, the selection, and the statement
// that shows the selected years and months. The date frame owns one and
// mirrors it in its tree control.
class TDateTree
{
public:
    static constexpr int k_YearImage = 5;
    static constexpr int k_MonthImage = 48;

    // On the data module's connection unless one is given (tests).
    explicit TDateTree(TDbConnection *connection = nullptr);
    ~TDateTree();
    TDateTree(const TDateTree &) = delete;
    TDateTree &operator=(const TDateTree &) = delete;

    const std::vector<std::unique_ptr<TDateNode>> &Years() const { return m_years; }
    bool IsEmpty() const { return m_years.empty(); }
    // Every node in tree order.
    std::vector<TDateNode *> Nodes() const;
    std::vector<TDateNode *> SelectedNodes() const;

    // The first time the years are read; later they are brought in line with
    // the catalogue: new years arrive, years without images leave, counts
    // are rewritten and the months of expanded years read again. When no node
    // is current then, the last year becomes selected and current.
    void Reload();
    // Reads the year's months; nothing for a month.
    void Expand(TDateNode *year);
    // Frees the year's months; a current month gives way to its year.
    void Collapse(TDateNode *year);

    TDateNode *Current() const { return m_current; }
    // The tree's new current node is also selected.
    void SetCurrent(TDateNode *node);
    void SetSelected(TDateNode *node, bool selected);
    void ClearSelection();
    // The current node's date, 0 when there is none.
    TDateTime GetSelectedDate() const;

    // The present rows shot in any selected year or month; empty when nothing
    // is selected.
    TDbStatement BuildCondition() const;
    // The view of the selection; its key is the current node's date as text.
    TViewRequest BuildRequest() const;

    static QString YearCaption(TDateTime date, int count);
    static QString MonthCaption(TDateTime date, int count);
    // The first and last moment of a node's year or month.
    static TDateTime RangeBegin(const TDateNode &node) { return node.Date; }
    static TDateTime RangeEnd(const TDateNode &node);

private:
    void ReadMonths(TDateNode *year);
    void DropNode(TDateNode *node);

    TDbConnection *m_connection;
    std::vector<std::unique_ptr<TDateNode>> m_years;
    TDateNode *m_current = nullptr;
};

} // namespace korvane
