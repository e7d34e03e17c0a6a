#include "browser/widgets/RefreshClass.h"

#include "browser/widgets/FramePanel.h"
#include "browser/widgets/FramePicaView.h"
#include "database/DataBaseHelper.h"
#include "database/DbConnection.h"
#include "shared/CustUtils.h"
#include "shared/widgets/PicaView.h"
#include "shared/widgets/vqz_messages.h"
#include "shared/zqSync.h"

#include <QApplication>
#include <QAtomicInt>
#include <QRandomGenerator>
#include <QScrollBar>

#include <optional>
#include <utility>

namespace korvane {

namespace {

// Unique within the process: the random part alone could repeat.
QString FillConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("Temp+ %1.%2")
        .arg(QRandomGenerator::global()->bounded(10000))
        .arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

TRefreshClass::TRefreshClass(TFrPanel *owner, TDbConnection &catalogue)
    : m_connection(std::make_unique<TDbConnection>(FillConnectionName())), m_active(m_connection.get()), m_owner(owner)
{
    // Its own connection keeps the fill's reads apart from the main thread's
    // statements; without one the fill still works on the catalogue's.
    if (catalogue.FileName().isEmpty() || !m_connection->Open(catalogue.FileName()))
        m_active = &catalogue;
    m_timer.setSingleShot(true);
    m_timer.setInterval(1);
    connect(&m_timer, &QTimer::timeout, this, &TRefreshClass::Refresh);
}

TRefreshClass::~TRefreshClass()
{
    m_timer.stop();
}

void TRefreshClass::Restart()
{
    m_timer.stop();
    m_timer.start();
}

void TRefreshClass::RequestRefill()
{
    m_fillRequested = true;
    m_keepScrollPosition = true;
    Restart();
}

void TRefreshClass::QueueAddedItem(const TItemStruct &row)
{
    // Every row waits its turn: notices that come together (a drop's rows,
    // the scanner's while a fill runs) are all added.
    m_pending.append(row);
}

void TRefreshClass::ItemAdded(int id, bool deferred, bool category)
{
    TItemStruct row;
    {
        const TDBLocker lock;
        const TDataBaseHelper helper(m_active);
        row = category ? helper.GetVirtualItem(id) : helper.GetItem(QString(), id, -1);
    }
    if (row.Id < 0)
        return;
    QueueAddedItem(row);
    if (deferred)
        Restart();
    else
        Refresh();
}

void TRefreshClass::Refresh()
{
    m_timer.stop();
    // A request made while a fill runs (from an event the fill let through)
    // stops that fill; the run after it does the new one.
    if (m_running)
        return;
    m_running = true;
    TCustomPicaView *list = m_owner->List();
    if (m_fillRequested) {
        m_fillRequested = false;
        int position = 0;
        if (m_keepScrollPosition) {
            position = list->verticalScrollBar()->value();
            m_keepScrollPosition = false;
        }
        RunFill(list);
        list->verticalScrollBar()->setValue(position);
        WriteTimeLog(QStringLiteral("Fill one browser"), m_lastFill.Shown, 0, QStringLiteral("Safe"), 0, 0);
    }
    if (!m_pending.isEmpty()) {
        const TDBLocker lock;
        AddPendingItem();
    }
    WriteTimeLog(QStringLiteral("RefreshItem  one item"), 0, 0, QStringLiteral("Safe Thread"), 0, 0);
    m_owner->View()->UpdateStatusText();
    m_owner->View()->UpdateEmptyHint();
    m_running = false;
    if (m_fillRequested || !m_pending.isEmpty())
        Restart();
}

TDbStatement TRefreshClass::StatementOf(TViewSource source) const
{
    const QString key = m_owner->ViewKey();
    switch (source) {
    case TViewSource::Folder:
        return TPanelFill::FolderStatement(key, m_owner->IsComputerRoot(key));
    case TViewSource::Category:
        return TPanelFill::CategoryStatement(key);
    case TViewSource::Safe:
        return TPanelFill::SafeStatement(key);
    case TViewSource::Rating:
    case TViewSource::Search:
    case TViewSource::Date:
        break;
    }
    return m_statement;
}

void TRefreshClass::RunFill(TCustomPicaView *list)
{
    TFrPicaView *view = m_owner->View();
    const TViewSource source = m_owner->ViewSource();
    list->Clear();
    view->BeginBusy();
    list->BeginUpdate();
    list->ViewKind = ListViewKindOf(NavKindOfSource(source));
    {
        // The folder fill reads under the lock for its whole run; the others
        // take it while their statement opens.
        std::optional<TDBLocker> lock;
        if (source == TViewSource::Folder)
            lock.emplace();
        m_lastFill = TPanelFill::Run(
            *m_active, source, StatementOf(source), [this](int safeId) { return !m_owner->IsClosedSafeRow(safeId); },
            [this] { return m_fillRequested; }, [list](const TItemStruct &row) { list->AddItem(row); });
    }
    list->Resort();
    list->EndUpdate();
    view->EndBusy();

    if (source == TViewSource::Search && m_lastFill.Opened && m_lastFill.Rows == 0 && !m_lastFill.Stopped) {
        if (m_reportEmpty)
            m_reportEmpty();
        else
            ShowMessageDlg(QStringLiteral("mess_no_results"), ApplicationTitle(), 2, nullptr, 0, 1, 1, m_owner);
    }
    if (source == TViewSource::Folder)
        m_owner->WatchShownFolder(m_owner->ViewKey());
}

void TRefreshClass::AddPendingItem()
{
    const QList<TItemStruct> rows = std::exchange(m_pending, {});
    for (const TItemStruct &row : rows)
        AddRow(row);
}

void TRefreshClass::AddRow(const TItemStruct &row)
{
    TCustomPicaView *list = m_owner->List();
    if (!TPanelFill::AcceptsAddedRow(m_owner->View()->NavKind(), m_owner->ViewKey(), list->CurrentPath(), row))
        return;
    TGridGroup *group = list->FindOrAddGroup(row, true);
    if (!group || list->FindGroupItemById(group, row.Id))
        return;
    if (m_owner->IsClosedSafeRow(row.SafeId))
        return;
    list->BeginUpdate();
    list->AddItem(row);
    list->EndUpdate();
}

bool TRefreshClass::BelongsInFolderView(const TItemStruct &row)
{
    if (m_owner->IsClosedSafeRow(row.SafeId))
        return false;
    const QString key = m_owner->ViewKey();
    if (!m_owner->IsComputerRoot(key) &&
        !TPanelFill::AcceptsAddedRow(TNavKind::Folder, key, m_owner->List()->CurrentPath(), row))
        return false;
    const TDBLocker lock;
    return !TDataBaseHelper(m_active).FindFolderItem(row.FolderId, row.FileName).Deleted;
}

void TRefreshClass::UpdateItem(int id)
{
    TCustomPicaView *list = m_owner->List();
    TGridItem *item = list->FindItemById(id);
    // Only a folder view can tell from the row whether it shows it: a file
    // moved by a drop, a rename or another program comes back from the
    // scanner as a changed row in its new folder.
    const bool folderView = m_owner->ViewSource() == TViewSource::Folder;
    if (!item && !folderView)
        return;
    TItemStruct row;
    {
        const TDBLocker lock;
        row = TDataBaseHelper(m_active).GetItem(QString(), id, -1);
    }
    if (row.Id == -1)
        return;
    if (folderView && !BelongsInFolderView(row)) {
        if (item)
            RemoveItem(id);
        return;
    }
    if (!item) {
        QueueAddedItem(row);
        Refresh();
        return;
    }
    TItemStruct values = list->ItemStructOf(item);
    const int oldImage = values.ImageId;
    values.ImageId = row.ImageId;
    values.Rating = row.Rating;
    values.Width = row.Width;
    values.Height = row.Height;
    values.FileName = row.FileName;
    values.DateTime = row.DateTime;
    values.SafeId = row.SafeId;
    values.FileSize = row.FileSize;
    values.Keywords = row.Keywords;
    values.Camera = row.Camera;
    // A category item keeps its category and its path in the category.
    if (list->ViewKind != TCustomPicaView::vkCategory) {
        values.FolderId = row.FolderId;
        values.FullPath = row.FullPath;
    } else {
        values.FullPath = values.FullPath.section(QLatin1Char('/'), 0, -2) + QLatin1Char('/') + row.FileName;
    }
    list->UpdateItem(item, values);
    m_owner->View()->DropThumbnail(oldImage);
    if (row.ImageId != oldImage)
        m_owner->View()->DropThumbnail(row.ImageId);
    list->viewport()->update();
}

void TRefreshClass::RemoveItem(int id)
{
    m_owner->List()->DeleteItemById(id);
    m_owner->View()->UpdateStatusText();
    m_owner->View()->UpdateEmptyHint();
}

} // namespace korvane
