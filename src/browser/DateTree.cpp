/*
 * Builds a two-level tree of years and months from counts read through the database helper, and
 * turns the selected nodes into one SQL statement with bound date ranges. Year nodes survive a
 * Reload when their date is still listed, while month nodes are built anew on each read, so
 * selection and current node are carried over by date. The tree owns its nodes, and m_current is a
 * plain pointer into them. Reload, ReadMonths and Collapse therefore have to move or clear it
 * before the nodes it may point to are freed.
 */
#include "browser/DateTree.h"

#include "database/DataBaseHelper.h"

#include <QDate>
#include <QLocale>

#include <algorithm>
#include <memory>

namespace korvane {

namespace {

// A fresh helper for each query; a null connection selects the helper's default constructor
// instead of passing the null on.
std::unique_ptr<TDataBaseHelper> Helper(TDbConnection *connection)
{
    return connection ? std::make_unique<TDataBaseHelper>(connection) : std::make_unique<TDataBaseHelper>();
}

QDate DateOf(TDateTime date)
{
    return DateTime::ToQDateTime(date).date();
}

// Compares whole calendar days, so a difference in the time part of two date values does not make
// the same year or month look new.
bool SameDate(TDateTime a, TDateTime b)
{
    return DateOf(a) == DateOf(b);
}

} // namespace

TDateTree::TDateTree(TDbConnection *connection) : m_connection(connection) {}

TDateTree::~TDateTree() = default;

// The pointers are borrowed. A later Reload, Expand or Collapse can free the nodes behind them, so
// the list should not be kept across those calls.
std::vector<TDateNode *> TDateTree::Nodes() const
{
    std::vector<TDateNode *> nodes;
    for (const auto &year : m_years) {
        nodes.push_back(year.get());
        for (const auto &month : year->Children)
            nodes.push_back(month.get());
    }
    return nodes;
}

std::vector<TDateNode *> TDateTree::SelectedNodes() const
{
    std::vector<TDateNode *> nodes = Nodes();
    nodes.erase(std::remove_if(nodes.begin(), nodes.end(), [](const TDateNode *n) { return !n->Selected; }),
                nodes.end());
    return nodes;
}

QString TDateTree::YearCaption(TDateTime date, int count)
{
    return QString::number(DateOf(date).year()) + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')');
}

QString TDateTree::MonthCaption(TDateTime date, int count)
{
    return QLocale().standaloneMonthName(DateOf(date).month(), QLocale::LongFormat) + QStringLiteral(" (") +
           QString::number(count) + QLatin1Char(')');
}

// The last day comes from the calendar: a month node of 1 February 2024 ends on the 29th at
// 23:59:59.999, a year node of 2024 on 31 December at the same time. The bound is inclusive,
// matching the <= in BuildCondition.
TDateTime TDateTree::RangeEnd(const TDateNode &node)
{
    const QDate first = DateOf(node.Date);
    const QDate last =
        node.IsYear() ? QDate(first.year(), 12, 31) : QDate(first.year(), first.month(), first.daysInMonth());
    return DateTime::Encode(last.year(), last.month(), last.day(), 23, 59, 59, 999);
}

void TDateTree::Reload()
{
    const TDateCountArr years = Helper(m_connection)->GetDateTree();
    std::vector<std::unique_ptr<TDateNode>> kept;
    for (const TDateCount &year : years) {
        // Years already taken over leave a null slot in m_years, hence the test of node before its
        // date is read.
        auto found = std::find_if(m_years.begin(), m_years.end(),
                                  [&](const auto &node) { return node && SameDate(node->Date, year.Date); });
        std::unique_ptr<TDateNode> node;
        if (found != m_years.end()) {
            // Moving the owner keeps the node's address, so m_current stays valid and Selected and
            // Expanded survive.
            node = std::move(*found);
        } else {
            node = std::make_unique<TDateNode>();
            node->Date = year.Date;
        }
        node->Count = year.Count;
        node->Caption = YearCaption(year.Date, year.Count);
        if (node->Expanded)
            ReadMonths(node.get());
        kept.push_back(std::move(node));
    }
    // What is left had its last image taken away: it leaves the tree, and
    // with it a current node inside it.
    for (const auto &gone : m_years)
        if (gone)
            DropNode(gone.get());
    // Frees the years that were not taken over, which is why the current node had to be checked
    // first.
    m_years = std::move(kept);
    if (!m_current && !m_years.empty())
        SetCurrent(m_years.back().get());
}

void TDateTree::DropNode(TDateNode *node)
{
    if (m_current == node || (m_current && m_current->Parent == node))
        m_current = nullptr;
}

// Replaces the year's months while the old ones are still alive, so that their selection and the
// current node can be matched by date. Expanded is not carried over, as months have no children.
void TDateTree::ReadMonths(TDateNode *year)
{
    const TDateCountArr months = Helper(m_connection)->CountByExifDate(year->Date);
    std::vector<std::unique_ptr<TDateNode>> children;
    for (const TDateCount &month : months) {
        auto node = std::make_unique<TDateNode>();
        node->Date = month.Date;
        node->Count = month.Count;
        node->Caption = MonthCaption(month.Date, month.Count);
        node->Parent = year;
        for (const auto &old : year->Children)
            if (SameDate(old->Date, month.Date)) {
                node->Selected = old->Selected;
                if (m_current == old.get())
                    m_current = node.get();
            }
        children.push_back(std::move(node));
    }
    // A current month that found a match already points to its new node. One that still equals an
    // old node has vanished, and the year takes its place and becomes selected.
    for (const auto &old : year->Children)
        if (m_current == old.get())
            SetCurrent(year);
    year->Children = std::move(children);
}

void TDateTree::Expand(TDateNode *year)
{
    if (!year || !year->IsYear())
        return;
    year->Expanded = true;
    ReadMonths(year);
}

void TDateTree::Collapse(TDateNode *year)
{
    if (!year || !year->IsYear())
        return;
    year->Expanded = false;
    // Must come before the clear, which frees the months together with their selection.
    for (const auto &month : year->Children)
        if (m_current == month.get())
            SetCurrent(year);
    year->Children.clear();
}

void TDateTree::SetCurrent(TDateNode *node)
{
    m_current = node;
    if (node)
        node->Selected = true;
}

void TDateTree::SetSelected(TDateNode *node, bool selected)
{
    if (node)
        node->Selected = selected;
}

// The current node stays current, so GetSelectedDate can still return a date when no node is
// selected.
void TDateTree::ClearSelection()
{
    for (TDateNode *node : Nodes())
        node->Selected = false;
}

TDateTime TDateTree::GetSelectedDate() const
{
    return m_current ? m_current->Date : 0.0;
}

// Each node gets its own numbered pair of parameters, the first being :EXIFDATEBEG0 and
// :EXIFDATEEND0. A year selected together with one of its months gives overlapping ranges, but
// joined by "or" they still return a row once. Without a selection both Sql and Params stay empty.
TDbStatement TDateTree::BuildCondition() const
{
    TDbStatement statement;
    std::string ranges;
    int index = 0;
    for (const TDateNode *node : SelectedNodes()) {
        const std::string n = std::to_string(index++);
        const std::string begin = ":EXIFDATEBEG" + n;
        const std::string end = ":EXIFDATEEND" + n;
        if (!ranges.empty())
            ranges += " or ";
        ranges.append("(EXIFDATETIME >= ").append(begin).append(" and EXIFDATETIME <= ").append(end).append(")");
        statement.Params.push_back({begin, RangeBegin(*node)});
        statement.Params.push_back({end, RangeEnd(*node)});
    }
    // The deleted test has to hold for every range, not only the first.
    if (!ranges.empty())
        statement.Sql = "SELECT * FROM ARCHIV WHERE DELETED = 0 and (" + ranges + ")";
    return statement;
}

TViewRequest TDateTree::BuildRequest() const
{
    TViewRequest request;
    request.Source = TViewRequest::vsDate;
    if (m_current)
        request.Key = QLocale().toString(DateTime::ToQDateTime(m_current->Date), QLocale::ShortFormat);
    request.Statement = BuildCondition();
    return request;
}

} // namespace korvane
