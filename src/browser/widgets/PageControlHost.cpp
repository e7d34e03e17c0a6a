/*
 * Keeps dockable forms as pages of one tab widget, each inside a plain page widget of its own.
 * DockForm() takes a form into a page and ReleaseForm() takes it out; UndockForm(), DockHost() and
 * Dissolve() build on ReleaseForm() and then place the form elsewhere. An event filter on the
 * docked forms carries their shown state and titles over to the tabs. GetDockState() and
 * SetDockState() turn the arrangement into text and back.
 */
#include "browser/widgets/PageControlHost.h"

#include "browser/DockLayout.h"
#include "browser/widgets/DockDragger.h"
#include "browser/widgets/DockHandler.h"
#include "browser/widgets/DockPanel.h"
#include "browser/widgets/DockableForm.h"

#include <QEvent>
#include <QMainWindow>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

namespace {

// The page that carries a form: the tab widget hides pages it does not show,
// and the form's own hidden flag must stay what the user made it.
QWidget *NewPage(TDockableForm *form)
{
    // Created without a parent; addTab() in DockForm() hands the page to the tab widget.
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form);
    return page;
}

} // namespace

TPageControlHost::TPageControlHost(TDockHandler &handler, const QString &name)
    : QDockWidget(handler.Owner()), m_handler(&handler), m_pageControl(new QTabWidget(this))
{
    setObjectName(name);
    m_pageControl->setObjectName(QStringLiteral("PageControl"));
    m_pageControl->tabBar()->setFont(QFont(QStringLiteral("Arial")));
    m_pageControl->tabBar()->setExpanding(false);
    setWidget(m_pageControl);
    SetTabPos(0);
    connect(m_pageControl, &QTabWidget::currentChanged, this, &TPageControlHost::PageControlChange);
    // Double-clicking a tab takes its form out again.
    connect(m_pageControl->tabBar(), &QTabBar::tabBarDoubleClicked, this, [this](int index) {
        // value() gives null for an index outside the list, so a double click beside the tabs does
        // nothing.
        if (TDockableForm *form = Forms().value(index))
            UndockForm(form);
    });
    m_handler->AddPageControlHost(this);
    // The caption drags the whole host, a tab drags its page's form out.
    m_dragger = new TDockDragger(handler, this);
    m_dragger->Watch(this, [this](QWidget *, const QPoint &pos) -> QDockWidget * {
        // Only a press above the tab widget, on the caption, moves the host; null means there is
        // nothing to drag.
        return pos.y() < m_pageControl->geometry().top() ? this : nullptr;
    });
    m_dragger->Watch(m_pageControl->tabBar(), [this](QWidget *, const QPoint &pos) -> QDockWidget * {
        // tabAt() gives -1 between or beside the tabs, which value() turns into null.
        return Forms().value(m_pageControl->tabBar()->tabAt(pos));
    });
    const auto moved = [this] {
        if (m_handler)
            m_handler->UpdateDockPanels();
    };
    connect(this, &QDockWidget::topLevelChanged, this, moved);
    connect(this, &QDockWidget::dockLocationChanged, this, moved);
}

TPageControlHost::~TPageControlHost()
{
    // m_handler is null here when the handler was destroyed first.
    if (m_handler)
        m_handler->RemovePageControlHost(this);
}

// Gives one entry for each page in tab order, hidden ones included, so a place in this list is
// also the page index. PageOf() and ActiveForm() rely on that. The list is a snapshot: loops over
// it may remove pages as they go.
QList<TDockableForm *> TPageControlHost::Forms() const
{
    QList<TDockableForm *> forms;
    for (int i = 0; i < m_pageControl->count(); ++i)
        forms << m_pageControl->widget(i)->findChild<TDockableForm *>(QString(), Qt::FindDirectChildrenOnly);
    return forms;
}

// Gives -1 for a form that is not on a page of this host.
int TPageControlHost::PageOf(const TDockableForm *form) const
{
    return static_cast<int>(Forms().indexOf(const_cast<TDockableForm *>(form)));
}

TDockableForm *TPageControlHost::ActiveForm() const
{
    return Forms().value(m_pageControl->currentIndex());
}

bool TPageControlHost::CanDock(const TDockableForm *form) const
{
    // A form without a "Tag" property reads as 0 and may join.
    const int tag = form->property("Tag").toInt();
    return PageOf(form) < 0 && tag != 1 && tag != 2;
}

void TPageControlHost::DockForm(TDockableForm *form)
{
    if (!CanDock(form))
        return;
    // Read before the form is moved, because removeDockWidget() below hides it; setVisible() then
    // puts the state back.
    const bool visible = m_handler->IsParked(form) ? m_handler->Unpark(form) : !form->isHidden();
    m_handler->Owner()->removeDockWidget(form);
    if (form->isFloating())
        form->setFloating(false);
    const int index = m_pageControl->addTab(NewPage(form), form->windowTitle());
    form->setVisible(visible);
    form->UpdateCaptionBar();
    // Installed only after setVisible(), so the events of the move itself do not reach
    // eventFilter(). That is why the tab's visibility is set by hand below.
    form->installEventFilter(this);
    m_pageControl->setTabVisible(index, visible);
    UpdatePages();
}

void TPageControlHost::UndockForm(TDockableForm *form)
{
    const int index = PageOf(form);
    if (index < 0)
        return;
    // Taken while the form still sits in its page; afterwards its place on the screen is lost.
    const QRect rect = form->ScreenRect();
    const bool visible = ReleaseForm(form);
    m_handler->FloatAt(form, rect, visible);
    int visiblePages = 0;
    for (TDockableForm *other : Forms())
        visiblePages += other->isHidden() ? 0 : 1;
    // Dissolve() deletes the host, while this method may be running inside a signal of the host's
    // own tab bar, so it is put off with a timer. The flag keeps a second call from starting
    // another timer. While a layout is loading, a host with few pages is left alone.
    if (visiblePages < 2 && !m_dissolveScheduled && !m_handler->LayoutLoading()) {
        m_dissolveScheduled = true;
        QTimer::singleShot(1, this, &TPageControlHost::Dissolve);
    }
    UpdatePages();
}

// The form must be on a page here, since the index is not checked. The hidden flag is read first
// because setParent() hides a widget, and the filter goes first so that this hiding is not taken
// for the user's.
bool TPageControlHost::ReleaseForm(TDockableForm *form)
{
    const int index = PageOf(form);
    const bool visible = !form->isHidden();
    form->removeEventFilter(this);
    QWidget *page = m_pageControl->widget(index);
    m_pageControl->removeTab(index);
    // Without a new parent the form would be deleted together with its page.
    form->setParent(m_handler->Owner());
    page->deleteLater();
    return visible;
}

void TPageControlHost::DockHost(TPageControlHost *other)
{
    if (!other || other == this || !m_handler)
        return;
    const int active = other->m_pageControl->currentIndex();
    const int first = m_pageControl->count();
    for (TDockableForm *form : other->Forms()) {
        const bool visible = other->ReleaseForm(form);
        // DockForm() takes the state to restore from the form's hidden flag, which ReleaseForm()
        // has just changed by reparenting.
        form->setVisible(visible);
        DockForm(form);
    }
    // The moved pages follow the ones already here, so the other host's active page is shifted by
    // their number: with 3 pages here and page 1 active there, page 4 is shown.
    if (active >= 0)
        m_pageControl->setCurrentIndex(first + active);
    other->hide();
    m_handler->RemovePageControlHost(other);
    m_handler->Owner()->removeDockWidget(other);
    other->deleteLater();
    m_handler->UpdateDockPanels();
}

// Hidden forms are floated off with their hidden state kept, and the visible one takes over the
// host's place. With no visible form left the host just goes.
void TPageControlHost::Dissolve()
{
    TDockableForm *remaining = nullptr;
    for (TDockableForm *form : Forms()) {
        if (form->isHidden()) {
            UndockForm(form);
        } else {
            remaining = form;
        }
    }
    if (remaining) {
        ReleaseForm(remaining);
        if (TDockPanel *panel = m_handler->PanelOf(this)) {
            QMainWindow *owner = m_handler->Owner();
            // The split needs the host still in the layout as the place to put the form; only then
            // is the host removed, which leaves the form where the host was.
            owner->splitDockWidget(this, remaining, panel->Vertical() ? Qt::Vertical : Qt::Horizontal);
            remaining->show();
            owner->removeDockWidget(this);
        } else if (m_handler->IsParked(this)) {
            // A parked host has no place in the layout yet, so the form is parked in its stead.
            m_handler->Park(remaining, true);
        } else {
            m_handler->FloatAt(remaining, geometry(), !isHidden());
        }
        remaining->UpdateCaptionBar();
    }
    hide();
    deleteLater();
    m_handler->RemovePageControlHost(this);
    m_handler->UpdateDockPanels();
}

// The positions are 0 top, 1 bottom, 2 left and 3 right, and any other value falls back to 0.
// TabPos() maps them back, so the two must be changed together.
void TPageControlHost::SetTabPos(int tabPos)
{
    static const QTabWidget::TabPosition positions[] = {QTabWidget::North, QTabWidget::South, QTabWidget::West,
                                                        QTabWidget::East};
    const int pos = tabPos >= 0 && tabPos < 4 ? tabPos : 0;
    m_pageControl->setTabPosition(positions[pos]);
    const bool sideways = pos >= 2;
    // Side tabs are small and carry no text; single-line tabs elsewhere.
    m_pageControl->tabBar()->setUsesScrollButtons(!sideways);
    m_pageControl->setStyleSheet(sideways ? QStringLiteral("QTabBar::tab { width: 42px; height: 26px; }")
                                          : QStringLiteral("QTabBar::tab { width: 106px; height: 30px; }"));
    // The tab texts depend on the side, so they are set again after the move.
    UpdatePages();
}

int TPageControlHost::TabPos() const
{
    switch (m_pageControl->tabPosition()) {
    case QTabWidget::South:
        return 1;
    case QTabWidget::West:
        return 2;
    case QTabWidget::East:
        return 3;
    default:
        return 0;
    }
}

void TPageControlHost::UpdatePages()
{
    const bool sideways = TabPos() >= 2;
    const QList<TDockableForm *> forms = Forms();
    for (int i = 0; i < forms.size(); ++i) {
        // Tabs at the side lose their text, and the tool tip still names the form.
        m_pageControl->setTabText(i, sideways ? QString() : forms[i]->windowTitle());
        m_pageControl->setTabToolTip(i, forms[i]->windowTitle());
    }
    // The host carries the title of its active page; without pages the last title stays.
    if (TDockableForm *active = ActiveForm())
        setWindowTitle(active->windowTitle());
}

void TPageControlHost::PageControlChange(int)
{
    UpdatePages();
}

bool TPageControlHost::eventFilter(QObject *watched, QEvent *event)
{
    auto *form = qobject_cast<TDockableForm *>(watched);
    if (form && m_handler &&
        (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent ||
         event->type() == QEvent::WindowTitleChange)) {
        // ShowToParent and HideToParent come when the form itself is shown or hidden, not when the
        // tab widget switches pages. So changing tabs does not hide a tab, while hiding a form
        // does.
        const int index = PageOf(form);
        if (index >= 0 && event->type() != QEvent::WindowTitleChange)
            m_pageControl->setTabVisible(index, event->type() == QEvent::ShowToParent);
        bool anyVisible = false;
        for (TDockableForm *other : Forms())
            anyVisible = anyVisible || !other->isHidden();
        // With its last form hidden the host would be an empty frame. While a layout is loading,
        // its visibility is left to the loader.
        if (!anyVisible && !m_handler->LayoutLoading())
            hide();
        UpdatePages();
    }
    // The event is only observed and still reaches the form.
    return QDockWidget::eventFilter(watched, event);
}

QString TPageControlHost::GetDockState() const
{
    TDockHostState state;
    // Saved in tab order, and SetDockState() docks the forms in the same order.
    for (TDockableForm *form : Forms())
        state.DockedControls.append({form->objectName(), TDockFormState::FromText(form->GetDockState())});
    if (TDockableForm *active = ActiveForm())
        state.ActivePage = active->windowTitle();
    // A host that is its own window has screen coordinates already; a docked one is mapped to the
    // screen, so the saved rectangle means the same in both cases.
    const QRect rect = isWindow() ? geometry() : QRect(mapToGlobal(QPoint(0, 0)), size());
    state.Left = rect.left();
    state.Top = rect.top();
    state.Width = rect.width();
    state.Height = rect.height();
    state.TabPos = TabPos();
    // A parked host is saved as neither visible nor floating, whatever its widget state says.
    state.Visible = m_handler->IsParked(this) ? false : !isHidden();
    state.Floating = isFloating() && !m_handler->IsParked(this);
    return state.ToText();
}

void TPageControlHost::SetDockState(const QString &text)
{
    const TDockHostState state = TDockHostState::FromText(text);
    // Hidden while the pages are built up; Park() or FloatAt() at the end receives the saved
    // visibility.
    hide();
    for (const TNamedFormState &item : state.DockedControls) {
        TDockableForm *form = m_handler->FindDockableForm(item.Name);
        // A saved name without a matching form is skipped, and the other pages are still restored.
        if (!form)
            continue;
        // Must come before DockForm(), which reads the form's parked or hidden state to decide
        // whether its tab shows.
        form->SetDockState(item.State.ToText());
        DockForm(form);
    }
    const QList<TDockableForm *> forms = Forms();
    // The active page is matched by title. With no match the current page stays, and among equal
    // titles the last one wins.
    for (int i = 0; i < forms.size(); ++i)
        if (forms[i]->windowTitle() == state.ActivePage)
            m_pageControl->setCurrentIndex(i);
    SetTabPos(state.TabPos);
    const QRect rect(state.Left, state.Top, state.Width, state.Height);
    if (!state.Floating) {
        m_handler->Park(this, state.Visible);
        resize(rect.size());
    } else {
        m_handler->FloatAt(this, rect, state.Visible);
    }
    UpdatePages();
}

} // namespace korvane
