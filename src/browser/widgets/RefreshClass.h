#pragma once

#include "browser/PanelFill.h"
#include "database/DbValue.h"
#include "shared/ItemStruct.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

namespace korvane {

class TCustomPicaView;
class TDbConnection;
class TFrPanel;

// The fill of one browser panel's thumbnail list: it reads the rows of the
// panel's view source on a catalogue connection of its own, keeps the list
// in step with the scanner's single-row notices, and runs a requested refill
// at the next turn of the event loop, keeping the scroll position.
class TRefreshClass : public QObject
{
    Q_OBJECT

public:
    // The connection is opened on the catalogue file of the given one.
    TRefreshClass(TFrPanel *owner, TDbConnection &catalogue);
    ~TRefreshClass() override;

    TDbConnection &Connection() { return *m_active; }
    // The statement of a rating, search or date view.
    void SetStatement(const TDbStatement &statement) { m_statement = statement; }
    const TDbStatement &Statement() const { return m_statement; }

    // Refresh runs once at the next turn of the event loop.
    void Restart();
    // A fill at the next turn that keeps the list's scroll position; a fill
    // running meanwhile stops before its next row.
    void RequestRefill();
    // A fill that starts at the top, run by the next Refresh.
    void RequestFill() { m_fillRequested = true; }
    bool FillRequested() const { return m_fillRequested; }

    void QueueAddedItem(const TItemStruct &row);
    // A catalogue row came: read on this fill's connection (as a category
    // membership with category) and added when it belongs in the view, now
    // or, deferred, at the next turn of the event loop.
    void ItemAdded(int id, bool deferred, bool category);
    void Refresh();
    void AddPendingItem();
    // A folder view also takes in a row that moved into its folder and lets
    // go of one that moved out.
    void UpdateItem(int id);
    void RemoveItem(int id);

    // How an empty search result is told; the message dialog unless set.
    void SetEmptyResultReporter(std::function<void()> reporter) { m_reportEmpty = std::move(reporter); }
    // What the last fill did.
    const TPanelFill::TResult &LastFill() const { return m_lastFill; }

private:
    void RunFill(TCustomPicaView *list);
    void AddRow(const TItemStruct &row);
    // Whether a folder view's row, as it is now, belongs in the view.
    bool BelongsInFolderView(const TItemStruct &row);
    TDbStatement StatementOf(TViewSource source) const;

    std::unique_ptr<TDbConnection> m_connection;
    TDbConnection *m_active; // its own, or the catalogue's when its own could not be opened
    TFrPanel *m_owner;
    QTimer m_timer;
    TDbStatement m_statement;
    bool m_fillRequested = false;
    QList<TItemStruct> m_pending;
    bool m_keepScrollPosition = false;
    bool m_running = false;
    TPanelFill::TResult m_lastFill;
    std::function<void()> m_reportEmpty;
};

} // namespace korvane
