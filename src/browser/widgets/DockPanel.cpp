/*
 * Treats one dock area of the main window as a panel whose contents, depth and saved state can be
 * read and put back. The panel keeps no list of clients: it asks the handler each time which hosts
 * and forms belong to it, and leaves the actual layout to the owner's QMainWindow calls. Docking
 * places a client and then asks the handler to update the panels, which is when the depth gets
 * recorded. Restoring a saved state works only on clients parked with the handler, which are
 * placed in the saved order and then resized.
 */
#include "browser/widgets/DockPanel.h"

#include "browser/DockLayout.h"
#include "browser/widgets/DockHandler.h"
#include "browser/widgets/DockableForm.h"
#include "browser/widgets/PageControlHost.h"

#include <QMainWindow>

#include <algorithm>

namespace korvane {

// The owner window is the Qt parent and frees the panel. The name is set before registration, so
// the handler does not receive an unnamed panel.
TDockPanel::TDockPanel(TDockHandler &handler, Qt::DockWidgetArea area, const QString &name)
    : QObject(handler.Owner()), m_handler(&handler), m_area(area)
{
    setObjectName(name);
    m_handler->AddDockPanel(this);
}

TDockPanel::~TDockPanel()
{
    if (m_handler)
        m_handler->RemoveDockPanel(this);
}

bool TDockPanel::Vertical() const
{
    return m_area == Qt::LeftDockWidgetArea || m_area == Qt::RightDockWidgetArea;
}

// Built afresh on each call from the handler's two lists, hidden clients included; empty once the
// handler is gone.
QList<QDockWidget *> TDockPanel::Clients() const
{
    QList<QDockWidget *> clients;
    if (!m_handler)
        return clients;
    for (TPageControlHost *host : m_handler->PageControlHosts())
        if (m_handler->PanelOf(host) == this)
            clients << host;
    for (TDockableForm *form : m_handler->DockableForms())
        if (m_handler->PanelOf(form) == this)
            clients << form;
    // The order they stand in, so that the dock tree puts them back so.
    const bool vertical = Vertical();
    // Hosts were collected before forms, and the stable sort keeps that order for clients at the
    // same coordinate. In a left panel a host at y 300 and a form at y 0 come out as form, host.
    std::stable_sort(clients.begin(), clients.end(), [vertical](const QDockWidget *a, const QDockWidget *b) {
        return vertical ? a->y() < b->y() : a->x() < b->x();
    });
    return clients;
}

QList<QDockWidget *> TDockPanel::VisibleClients() const
{
    QList<QDockWidget *> visible;
    // isHidden() asks about the client itself, so a client that is due to show still counts while
    // the main window is not on screen.
    for (QDockWidget *client : Clients())
        if (!client->isHidden())
            visible << client;
    return visible;
}

int TDockPanel::Depth() const
{
    int depth = 0;
    for (const QDockWidget *client : VisibleClients())
        depth = std::max(depth, Vertical() ? client->width() : client->height());
    return depth;
}

// The rectangle around all visible clients, gaps between them included: two clients 200 wide, 300
// and 200 high with 4 pixels between them, give 200 x 504.
QSize TDockPanel::Size() const
{
    const QList<QDockWidget *> clients = VisibleClients();
    if (clients.isEmpty())
        return {0, 0};
    QRect bounds;
    for (const QDockWidget *client : clients)
        bounds = bounds.united(client->geometry());
    return bounds.size();
}

// Every visible client gets the same depth, never less than MinSize: SetDepth(20) asks for 50 by
// default. Depth runs across the stacking direction, hence Horizontal for a left or right panel.
void TDockPanel::SetDepth(int depth)
{
    const QList<QDockWidget *> clients = VisibleClients();
    if (clients.isEmpty() || !m_handler)
        return;
    m_handler->Owner()->resizeDocks(clients, QList<int>(clients.size(), std::max(depth, MinSize)),
                                    Vertical() ? Qt::Horizontal : Qt::Vertical);
}

void TDockPanel::Update()
{
    // Without a handler there are no clients either, so this return also guards the uses of
    // m_handler below.
    if (VisibleClients().isEmpty()) {
        // With 260 recorded, the last client leaving sets iWidth to 260. Zeroing the record makes
        // further updates of the empty panel leave iWidth alone.
        if (m_lastDepth > 0)
            iWidth = m_lastDepth;
        m_lastDepth = 0;
        return;
    }
    const int depth = Depth();
    // Geometry is known only once the owner has laid the panel out.
    if (depth <= 0 || !m_handler->Owner()->isVisible())
        return;
    if (depth < MinSize)
        SetDepth(MinSize);
    // The depth asked for is recorded, not measured again, so a panel found at 30 is noted as 50.
    m_lastDepth = std::max(depth, MinSize);
}

// Needs a live handler, which the callers check. The orientation is the stacking direction: below
// each other at the sides, next to each other at top and bottom.
void TDockPanel::Place(QDockWidget *client)
{
    m_handler->Owner()->addDockWidget(m_area, client, Vertical() ? Qt::Vertical : Qt::Horizontal);
    // A widget that floated keeps its window flags through the move.
    if (client->isFloating())
        client->setFloating(false);
}

void TDockPanel::DockControl(QDockWidget *client)
{
    if (!m_handler)
        return;
    // Read before Place() touches the client. For a parked client Unpark() supplies the visibility
    // to put back.
    const bool visible = m_handler->IsParked(client) ? m_handler->Unpark(client) : !client->isHidden();
    // Taken before placing, so that an empty list means this is the first client. Hidden clients
    // count as well.
    const QList<QDockWidget *> before = Clients();
    Place(client);
    client->setVisible(visible);
    iWidth = std::max(iWidth, MinSize);
    if (auto *host = qobject_cast<TPageControlHost *>(client))
        host->SetTabPos(static_cast<int>(TabPosition));
    if (auto *form = qobject_cast<TDockableForm *>(client))
        form->UpdateCaptionBar();
    // Later clients share the depth already there. While a layout loads, SetDockState() sets the
    // saved sizes itself.
    if (before.isEmpty() && !m_handler->LayoutLoading())
        SetDepth(iWidth);
    m_handler->UpdateDockPanels();
}

// Does nothing if the target stands in another panel or is the dragged form itself.
void TDockPanel::DockTabbed(QDockWidget *target, TDockableForm *dragged)
{
    if (!m_handler || m_handler->PanelOf(target) != this || target == dragged)
        return;
    // Dropped onto a host, the form simply joins its pages.
    if (auto *existing = qobject_cast<TPageControlHost *>(target)) {
        existing->DockForm(dragged);
        existing->PageControl()->setCurrentIndex(existing->PageControl()->count() - 1);
        m_handler->UpdateDockPanels();
        return;
    }
    auto *host = new TPageControlHost(*m_handler, m_handler->UniqueName(QStringLiteral("PageControlHost")));
    QMainWindow *owner = m_handler->Owner();
    // The host takes the target's place in the tree before the target leaves it.
    owner->splitDockWidget(target, host, Vertical() ? Qt::Vertical : Qt::Horizontal);
    // The new host gets the extent the target had along the panel, so its neighbours need not
    // move.
    owner->resizeDocks({host}, {Vertical() ? target->height() : target->width()},
                       Vertical() ? Qt::Vertical : Qt::Horizontal);
    host->SetTabPos(static_cast<int>(TabPosition));
    // The target goes in first and the dragged form after it; then the last page is made current.
    if (auto *form = qobject_cast<TDockableForm *>(target))
        host->DockForm(form);
    host->DockForm(dragged);
    host->PageControl()->setCurrentIndex(host->PageControl()->count() - 1);
    host->show();
    m_handler->UpdateDockPanels();
}

QString TDockPanel::GetDockState() const
{
    TDockPanelState state;
    QList<TDockTreeItem> tree;
    for (QDockWidget *client : Clients()) {
        QString clientState;
        if (auto *form = qobject_cast<TDockableForm *>(client))
            clientState = form->GetDockState();
        else if (auto *host = qobject_cast<TPageControlHost *>(client))
            clientState = host->GetDockState();
        state.DockClients.append({client->objectName(), clientState});
        tree.append({client->objectName(), Vertical() ? client->height() : client->width()});
    }
    // Size() counts visible clients only, so a panel whose clients are all hidden stores 0 x 0.
    // SetDockState() then falls back on iWidth.
    const QSize size = Size();
    state.Width = size.width();
    state.Height = size.height();
    state.iWidth = iWidth;
    if (!tree.isEmpty())
        state.DockingData = DockTreeToBytes(tree);
    return state.ToText();
}

void TDockPanel::SetDockState(const QString &text)
{
    if (!m_handler)
        return;
    const TDockPanelState state = TDockPanelState::FromText(text);
    // The forms take their own states first: those not floating get parked, which the loop over
    // the tree below requires. Floating ones are not parked here.
    if (m_handler->LayoutLoading()) {
        for (const auto &client : state.DockClients)
            if (TDockableForm *form = m_handler->FindDockableForm(client.Name))
                form->SetDockState(client.State);
    }
    iWidth = state.iWidth;
    QList<QDockWidget *> docked;
    QList<int> extents;
    for (const TDockTreeItem &item : DockTreeFromBytes(state.DockingData)) {
        QDockWidget *client = m_handler->FindDockClient(item.Name);
        // Only what the layout parked is placed: a name may not move a
        // window that stands somewhere else.
        if (!client || !m_handler->IsParked(client) || docked.contains(client))
            continue;
        const bool visible = m_handler->Unpark(client);
        Place(client);
        client->setVisible(visible);
        if (auto *form = qobject_cast<TDockableForm *>(client))
            form->UpdateCaptionBar();
        docked << client;
        extents << item.Extent;
    }
    // With nothing placed, the present sizes stay as they are.
    if (docked.isEmpty())
        return;
    QMainWindow *owner = m_handler->Owner();
    // Extents along the panel come first, then one common depth across it. A stored depth of 0
    // gives way to iWidth, and the result is raised to MinSize: 0 with iWidth 200 gives 200, 30
    // gives 50.
    owner->resizeDocks(docked, extents, Vertical() ? Qt::Vertical : Qt::Horizontal);
    const int depth = Vertical() ? state.Width : state.Height;
    owner->resizeDocks(docked, QList<int>(docked.size(), std::max(depth > 0 ? depth : iWidth, MinSize)),
                       Vertical() ? Qt::Horizontal : Qt::Vertical);
}

} // namespace korvane
