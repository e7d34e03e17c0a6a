/*
 * Keeps weak lists of the registered panels, hosts and forms, and moves widgets between three
 * places: a dock area or host page, a floating window, and the parked table. Saving gathers each
 * object's own state text into one layout; loading first floats every form and deletes every host,
 * then applies the stored states inside one update bracket. A drop works in two steps: DockZoneAt
 * turns the current windows into rectangles and picks a zone, and DropAt resolves the zone's
 * indexes against the same lists and carries it out.
 */
#include "browser/widgets/DockHandler.h"

#include "browser/DockLayout.h"
#include "browser/WindowPlacement.h"
#include "browser/widgets/DockPanel.h"
#include "browser/widgets/DockableForm.h"
#include "browser/widgets/PageControlHost.h"
#include "platform/RegistryStore.h"
#include "shared/CommaText.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>

#include <algorithm>

namespace korvane {

namespace {

const char k_DockDataValue[] = "dockData";

// The screens' areas free of panels, the primary screen first.
QList<QRect> AvailableScreenAreas()
{
    QList<QRect> areas;
    if (QScreen *primary = QGuiApplication::primaryScreen())
        areas.append(primary->availableGeometry());
    for (QScreen *screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            areas.append(screen->availableGeometry());
    return areas;
}

// Skips entries whose object has been destroyed. The result is a copy, so a caller may register or
// delete objects while looping over it, as LoadFromString does with the hosts.
template <class T> QList<T *> Live(const QList<QPointer<T>> &list)
{
    QList<T *> live;
    for (const QPointer<T> &item : list)
        if (item)
            live << item.data();
    return live;
}

template <class T> T *ByName(const QList<QPointer<T>> &list, const QString &name)
{
    // An empty name would otherwise match the first object that has no name.
    if (name.isEmpty())
        return nullptr;
    for (const QPointer<T> &item : list)
        if (item && item->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return item.data();
    return nullptr;
}

// Restores the counter and the loading flag however a load ends.
class TLoadingScope
{
public:
    TLoadingScope(TDockHandler &handler, bool &loading) : m_handler(handler), m_loading(loading)
    {
        m_handler.BeginUpdate();
        m_loading = true;
    }
    ~TLoadingScope()
    {
        // The flag falls before EndUpdate, so the panel update that EndUpdate may trigger already
        // sees LayoutLoading as false.
        m_loading = false;
        m_handler.EndUpdate();
    }
    TLoadingScope(const TLoadingScope &) = delete;
    TLoadingScope &operator=(const TLoadingScope &) = delete;

private:
    TDockHandler &m_handler;
    bool &m_loading;
};

} // namespace

TDockHandler::TDockHandler(QMainWindow *owner) : QObject(owner), m_owner(owner)
{
    setObjectName(QStringLiteral("DockHandler"));
}

TDockHandler::~TDockHandler() = default;

TDockHandler *TDockHandler::Instance(QMainWindow *owner)
{
    // The constructor makes the handler a direct child of the owner, which is how later calls find
    // it here.
    if (auto *handler = owner->findChild<TDockHandler *>(QString(), Qt::FindDirectChildrenOnly))
        return handler;
    return new TDockHandler(owner);
}

void TDockHandler::BeginUpdate()
{
    ++m_updateCount;
}

void TDockHandler::EndUpdate()
{
    // Brackets nest: with a count of 2 the first call only lowers it to 1, and the second updates
    // the panels. A call without a matching BeginUpdate leaves the count at 0 and updates nothing.
    if (m_updateCount > 0 && --m_updateCount == 0)
        UpdateDockPanels();
}

bool TDockHandler::OwnerAlive() const
{
    // While the owner's widget part closes it, the main-window part is gone
    // already: its dock areas must not be asked then.
    return qobject_cast<const QMainWindow *>(static_cast<const QObject *>(m_owner)) != nullptr;
}

void TDockHandler::UpdateDockPanels()
{
    if (m_updateCount > 0 || !OwnerAlive())
        return;
    for (TDockPanel *panel : DockPanels())
        panel->Update();
}

void TDockHandler::AddDockPanel(TDockPanel *panel)
{
    m_panels << panel;
}

void TDockHandler::RemoveDockPanel(TDockPanel *panel)
{
    m_panels.removeAll(panel);
}

void TDockHandler::AddPageControlHost(TPageControlHost *host)
{
    m_hosts << host;
}

void TDockHandler::RemovePageControlHost(TPageControlHost *host)
{
    m_hosts.removeAll(host);
    // The parked table is keyed by address, so an entry left behind could make a later object at
    // the same address look parked.
    m_parked.remove(host);
}

void TDockHandler::AddDockableForm(TDockableForm *form)
{
    m_forms << form;
}

void TDockHandler::RemoveDockableForm(TDockableForm *form)
{
    m_forms.removeAll(form);
    m_parked.remove(form);
}

QList<TDockPanel *> TDockHandler::DockPanels() const
{
    return Live(m_panels);
}

QList<TPageControlHost *> TDockHandler::PageControlHosts() const
{
    return Live(m_hosts);
}

QList<TDockableForm *> TDockHandler::DockableForms() const
{
    return Live(m_forms);
}

TDockPanel *TDockHandler::FindDockPanel(const QString &name) const
{
    return ByName(m_panels, name);
}

TPageControlHost *TDockHandler::FindPageControlHost(const QString &name) const
{
    return ByName(m_hosts, name);
}

TDockableForm *TDockHandler::FindDockableForm(const QString &name) const
{
    return ByName(m_forms, name);
}

QDockWidget *TDockHandler::FindDockClient(const QString &name) const
{
    // A form wins over a host of the same name, which is why loading makes no host under a form's
    // name.
    if (TDockableForm *form = FindDockableForm(name))
        return form;
    return FindPageControlHost(name);
}

TDockPanel *TDockHandler::PanelOf(const QDockWidget *widget) const
{
    // A form on a host's page fails the parent test. Floating is tested apart from the area
    // because a floating dock widget can still have an area in the main window.
    if (!widget || !OwnerAlive() || widget->parentWidget() != m_owner || widget->isFloating() || IsParked(widget))
        return nullptr;
    const Qt::DockWidgetArea area = m_owner->dockWidgetArea(const_cast<QDockWidget *>(widget));
    for (TDockPanel *panel : DockPanels())
        if (panel->Area() == area)
            return panel;
    return nullptr;
}

void TDockHandler::Park(QDockWidget *widget, bool visible)
{
    // A form on a tab leaves its host before its parent changes. The host need not be the direct
    // parent, so the loop climbs until it meets one.
    if (auto *form = qobject_cast<TDockableForm *>(widget); form && form->InHost()) {
        auto *host = qobject_cast<TPageControlHost *>(form->parentWidget());
        for (QWidget *up = form->parentWidget(); up && !host; up = up->parentWidget())
            host = qobject_cast<TPageControlHost *>(up);
        if (host)
            host->UndockForm(form);
    }
    if (widget->parentWidget() != m_owner)
        widget->setParent(m_owner);
    m_owner->removeDockWidget(widget);
    widget->hide();
    // The visibility is the caller's value, because the widget itself has just been hidden.
    // Parking a widget again overwrites the value kept before.
    m_parked.insert(widget, visible);
}

bool TDockHandler::Unpark(QDockWidget *widget)
{
    // Gives false for a widget that was not parked.
    return m_parked.take(widget);
}

// A form on a host's page is taken out beforehand: DropAt calls UndockForm and LoadFromString
// calls Park. The steps below depend on their order, with visibility set near the end.
void TDockHandler::FloatAt(QDockWidget *widget, const QRect &screenRect, bool visible)
{
    m_parked.remove(widget);
    if (widget->parentWidget() != m_owner)
        widget->setParent(m_owner);
    // A dock widget floats only out of a dock area of its main window.
    if (m_owner->dockWidgetArea(widget) == Qt::NoDockWidgetArea)
        m_owner->addDockWidget(Qt::RightDockWidgetArea, widget);
    widget->setFloating(true);
    auto *form = qobject_cast<TDockableForm *>(widget);
    // Changing a window flag hides the widget, so this has to come before setVisible.
    if (form && form->StaysOnTop())
        widget->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // A stored rectangle may lie on a screen that is gone.
    widget->setGeometry(WindowPlacement::OnScreen(screenRect, AvailableScreenAreas()));
    widget->setVisible(visible);
    if (form)
        form->UpdateCaptionBar();
}

TPageControlHost *TDockHandler::HostOf(const TDockableForm *form) const
{
    if (!form || !form->InHost())
        return nullptr;
    for (TPageControlHost *host : PageControlHosts())
        if (host->Forms().contains(const_cast<TDockableForm *>(form)))
            return host;
    return nullptr;
}

namespace {

// How near the edge of the owner an empty panel catches the mouse.
const int k_EdgeCatch = 20;

QRect ScreenRectOf(const QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

} // namespace

// Describes the windows as plain rectangles and leaves the choice to the free function of the same
// name. Panel indexes follow DockPanels and client indexes follow DropTargets; DropAt reads the
// zone by those same orders.
TDockZone TDockHandler::DockZoneAt(const QDockWidget *dragged, const QPoint &globalPos, const QRect &floatRect) const
{
    if (!OwnerAlive())
        return {TDockZoneKind::Float, -1, -1, floatRect};
    const auto *form = qobject_cast<const TDockableForm *>(dragged);
    // The targets contain hosts, not the forms on their pages, so a tabbed form is represented by
    // its host when its own site is marked.
    const QDockWidget *ownSite = HostOf(form);
    if (!ownSite)
        ownSite = dragged;
    // Between the menu and the status line, where the dock areas lie.
    QRect area = ScreenRectOf(m_owner);
    // A window whose top is at 100 with a menu 25 high gives an area starting at 125.
    if (const QWidget *menu = m_owner->menuWidget(); menu && menu->isVisible())
        area.setTop(area.top() + menu->height());
    if (const QWidget *status = m_owner->findChild<QStatusBar *>(QString(), Qt::FindDirectChildrenOnly);
        status && status->isVisible())
        area.setBottom(area.bottom() - status->height());
    QList<TDockZonePanel> panels;
    const QList<TDockPanel *> all = DockPanels();
    QList<int> panelOf;
    const QList<QDockWidget *> targets = DropTargets(&panelOf);
    QList<TDockZoneClient> clients;
    QList<QRect> bounds(all.size());
    for (int i = 0; i < targets.size(); ++i) {
        const QRect rect = ScreenRectOf(targets[i]);
        clients.append({panelOf[i], rect, targets[i] == ownSite});
        // A panel's bounds grow to enclose its visible clients. Floating hosts carry -1 and belong
        // to no panel.
        if (panelOf[i] >= 0)
            bounds[panelOf[i]] = bounds[panelOf[i]].united(rect);
    }
    for (int i = 0; i < all.size(); ++i) {
        // Bounds stay invalid for a panel without visible clients. Such a panel gets two strips
        // along its side of the owner: a narrow one that catches the mouse, and one as deep as the
        // larger of iWidth and MinSize, so 150 and 30 give 150.
        if (bounds[i].isValid()) {
            panels.append({bounds[i], bounds[i]});
        } else {
            panels.append({EdgeStrip(area, all[i]->Area(), k_EdgeCatch),
                           EdgeStrip(area, all[i]->Area(), std::max(all[i]->iWidth, all[i]->MinSize))});
        }
    }
    // The qualified name is needed, since inside this class the plain one finds the member. The
    // fourth argument is true when the dragged window is not a form, as with a host.
    return korvane::DockZoneAt(globalPos, panels, clients, form == nullptr, floatRect);
}

// Fills panelOf in step with the result, so entry i of both describes the same window; -1 marks a
// floating host. The caller passes an empty list or null.
QList<QDockWidget *> TDockHandler::DropTargets(QList<int> *panelOf) const
{
    QList<QDockWidget *> targets;
    const QList<TDockPanel *> all = DockPanels();
    for (int i = 0; i < all.size(); ++i) {
        for (QDockWidget *client : all[i]->VisibleClients()) {
            targets << client;
            if (panelOf)
                *panelOf << i;
        }
    }
    for (TPageControlHost *host : PageControlHosts()) {
        if (host->isFloating() && host->isVisible() && !IsParked(host)) {
            targets << host;
            if (panelOf)
                *panelOf << -1;
        }
    }
    return targets;
}

TDockZone TDockHandler::DropAt(QDockWidget *dragged, const QPoint &globalPos, const QRect &floatRect)
{
    // The zone is worked out afresh, with the same call the preview uses, and its indexes are
    // turned into pointers before anything moves, because undocking or docking can change the
    // lists they count in.
    const TDockZone zone = DockZoneAt(dragged, globalPos, floatRect);
    auto *form = qobject_cast<TDockableForm *>(dragged);
    TPageControlHost *host = HostOf(form);
    const QList<TDockPanel *> panels = DockPanels();
    TDockPanel *panel = zone.Panel >= 0 && zone.Panel < panels.size() ? panels[zone.Panel] : nullptr;
    switch (zone.Kind) {
    case TDockZoneKind::Stay:
        return zone;
    case TDockZoneKind::Float:
        if (host)
            host->UndockForm(form);
        FloatAt(dragged, floatRect, true);
        break;
    case TDockZoneKind::Panel:
        // A window already docked directly in this panel stays as it is. A form tabbed in a host
        // goes on even if that host lies in the same panel, because the drop takes it out of the
        // host.
        if (!panel || (!host && PanelOf(dragged) == panel))
            return zone;
        if (host)
            host->UndockForm(form);
        panel->DockControl(dragged);
        dragged->show();
        break;
    case TDockZoneKind::Tab: {
        // An index outside the list gives null and the drop changes nothing. A target without a
        // panel must be a floating host, since nothing else could take the tab.
        QDockWidget *target = DropTargets(nullptr).value(zone.Client);
        auto *targetHost = qobject_cast<TPageControlHost *>(target);
        if (!target || (!panel && !targetHost))
            return zone;
        // A host can join only another host; dropped on a plain form it stays where it was.
        if (auto *draggedHost = qobject_cast<TPageControlHost *>(dragged)) {
            if (!targetHost)
                return zone;
            targetHost->DockHost(draggedHost);
            break;
        }
        if (!form)
            return zone;
        if (host)
            host->UndockForm(form);
        form->show();
        if (panel) {
            panel->DockTabbed(target, form);
        } else {
            targetHost->DockForm(form);
            targetHost->PageControl()->setCurrentIndex(targetHost->PageControl()->count() - 1);
        }
        break;
    }
    }
    // Reached only when something was carried out; the early returns above leave the arrangement
    // alone and need no update.
    UpdateDockPanels();
    return zone;
}

QString TDockHandler::UniqueName(const QString &base) const
{
    // Forms, hosts and panels share one set of names here: if a form has base + 1 and a panel base
    // + 2, the result is base + 3.
    for (int i = 1;; ++i) {
        QString name = base + QString::number(i);
        if (!FindDockClient(name) && !FindDockPanel(name))
            return name;
    }
}

QString TDockHandler::SaveToString()
{
    TDockLayout layout;
    // A form is listed by itself only when it floats as the owner's own child; docked, tabbed and
    // parked forms are left out of this list.
    for (TDockableForm *form : DockableForms())
        if (form->isFloating() && form->parentWidget() == m_owner && !IsParked(form))
            layout.FloatingDockForms.append({form->objectName(), TDockFormState::FromText(form->GetDockState())});
    for (TPageControlHost *host : PageControlHosts())
        layout.PageControlHosts.append({host->objectName(), TDockHostState::FromText(host->GetDockState())});
    for (TDockPanel *panel : DockPanels())
        layout.DockPanels.append({panel->objectName(), TDockPanelState::FromText(panel->GetDockState())});
    return layout.ToString();
}

// Resets the arrangement before reading the text, so forms the text does not mention end up
// floating where they were on the screen. The order of the stages matters, as each relies on the
// one before.
void TDockHandler::LoadFromString(const QString &text)
{
    const TLoadingScope scope(*this, m_layoutLoading);
    for (TDockableForm *form : DockableForms()) {
        // Position and visibility are read before Park, which hides the form and may change its
        // parent.
        const QRect rect = form->ScreenRect();
        // What is on the screen now; before the main window first appears no
        // form is, and none may pop up floating on its own meanwhile.
        const bool visible = IsParked(form) ? m_parked.value(form) : form->isVisible();
        Park(form, visible);
        FloatAt(form, rect, visible);
    }
    for (TPageControlHost *host : PageControlHosts()) {
        // By now no form is left on a page, where it would be destroyed with its host. Deleting at
        // once, rather than later, also frees the host's name for the lookups below.
        RemovePageControlHost(host);
        delete host;
    }

    const TDockLayout layout = TDockLayout::FromString(text);
    if (layout.OldForm) {
        for (const TNamedFormState &item : layout.Floating)
            if (TDockableForm *form = FindDockableForm(item.Name))
                form->SetDockState(item.State.ToText());
        // The older form keeps its four hosts as top-level values, so the text is parsed a second
        // time to reach them. The early return still ends the update bracket through the scope
        // object.
        const TCommaText top = TCommaText::FromText(text);
        LoadOldHost(QStringLiteral("Left"), top.Value(QStringLiteral("pcLeft")));
        LoadOldHost(QStringLiteral("Top"), top.Value(QStringLiteral("pcTop")));
        LoadOldHost(QStringLiteral("Right"), top.Value(QStringLiteral("pcRight")));
        LoadOldHost(QStringLiteral("Bottom"), top.Value(QStringLiteral("pcBottom")));
        return;
    }
    for (const TNamedFormState &item : layout.FloatingDockForms)
        if (TDockableForm *form = FindDockableForm(item.Name))
            form->SetDockState(item.State.ToText());
    // Hosts come before panels because a panel's dock tree places parked forms and hosts, which
    // must exist by then. A host missing under its stored name is made here; stored forms and
    // panels that are not registered are skipped.
    for (const auto &item : layout.PageControlHosts) {
        TPageControlHost *host = FindPageControlHost(item.Name);
        if (!host && !item.Name.isEmpty() && !FindDockableForm(item.Name))
            host = new TPageControlHost(*this, item.Name);
        if (host)
            host->SetDockState(item.State.ToText());
    }
    for (const auto &item : layout.DockPanels)
        if (TDockPanel *panel = FindDockPanel(item.Name))
            panel->SetDockState(item.State.ToText());
}

// The side completes both names: "Left" makes the host "pcLeft" and looks for the panel "dpLeft".
// Empty or absent state makes no host at all.
void TDockHandler::LoadOldHost(const QString &side, const QString &text)
{
    const TOldHostState state = TOldHostState::FromText(text);
    if (!state.Present)
        return;
    auto *host = new TPageControlHost(*this, QStringLiteral("pc") + side);
    TDockPanel *panel = FindDockPanel(QStringLiteral("dp") + side);
    // Depth is measured across the panel: a stored size of 200 by 120 sets 200 on a vertical panel
    // and 120 on another.
    if (panel)
        panel->SetDepth(panel->Vertical() ? state.Width : state.Height);
    for (const TNamedFormState &item : state.Forms) {
        TDockableForm *form = FindDockableForm(item.Name);
        if (!form)
            continue;
        form->SetDockState(item.State.ToText());
        host->DockForm(form);
    }
    if (panel) {
        panel->DockControl(host);
        // Checked against the pages really docked, since forms that are not registered were
        // skipped. An index out of range leaves the current page as it is.
        if (state.TabIndex >= 0 && state.TabIndex < host->PageControl()->count())
            host->PageControl()->setCurrentIndex(state.TabIndex);
        host->show();
    } else {
        // No panel of that name: the host stays undocked and hidden.
        FloatAt(host, QRect(0, 0, state.Width, state.Height), false);
    }
}

void TDockHandler::LoadFromRegistry(const QString &key)
{
    TRegistry registry;
    QString text;
    // Cleared first, so a missing key or value reports false and leaves the arrangement untouched.
    // True means that a value was read, even an empty one, and says nothing about its content.
    m_loaded = false;
    try {
        if (registry.OpenKeyReadOnly(key) && registry.ValueExists(QString::fromLatin1(k_DockDataValue))) {
            text = registry.ReadString(QString::fromLatin1(k_DockDataValue));
            m_loaded = true;
        }
    } catch (const ERegistryException &) {
        // A value of another type is no layout: start from the defaults.
        m_loaded = false;
    }
    // Outside the try block, so that only reading the store is covered by the handler above.
    if (m_loaded)
        LoadFromString(text);
}

void TDockHandler::SaveToRegistry(const QString &key)
{
    // The layout is gathered before the store is opened. If the key cannot be opened, nothing is
    // written and the caller is not told.
    const QString text = SaveToString();
    TRegistry registry;
    try {
        if (registry.OpenKey(key, true))
            registry.WriteString(QString::fromLatin1(k_DockDataValue), text);
    } catch (const ERegistryException &) {
        // Nothing to tell at shutdown; the next start uses the defaults.
    }
}

} // namespace korvane
