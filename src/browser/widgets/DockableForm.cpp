/*
 * Keeps a tool window's caption in step with where the window stands and tells the handler when
 * its place or visibility changes. Moves, shows and parent changes all lead to UpdateCaptionBar(),
 * which chooses between the form's own bar, an empty bar and the standard title. State is saved as
 * a screen rectangle with two flags. Restoring it either floats the form at once or parks it with
 * the handler until a panel places it.
 */
#include "browser/widgets/DockableForm.h"

#include "browser/DockLayout.h"
#include "browser/widgets/DockDragger.h"
#include "browser/widgets/DockHandler.h"
#include "browser/widgets/DockPanel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMainWindow>

namespace korvane {

TDockableForm::TDockableForm(TDockHandler &handler, const QString &name, const QString &caption)
    : QDockWidget(caption, handler.Owner()), m_handler(&handler), m_captionBar(new QWidget(this)),
      m_caption(new QLabel(m_captionBar)), m_noCaptionBar(new QWidget(this))
{
    setObjectName(name);
    auto *layout = new QHBoxLayout(m_captionBar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_caption);
    m_caption->setText(QStringLiteral("  ") + caption);
    m_caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette palette = m_caption->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 128));
    m_caption->setPalette(palette);
    m_captionBar->hide();
    m_noCaptionBar->hide();
    // A title bar widget of no height removes the caption; passing null to setTitleBarWidget()
    // would bring the standard title back instead.
    m_noCaptionBar->setFixedHeight(0);
    m_handler->AddDockableForm(this);
    // The caption (its own bar in a panel, the title of a floating window)
    // drags the form to dock; as a page its host's tab does.
    m_dragger = new TDockDragger(handler, this);
    m_dragger->Watch(this, [this](QWidget *, const QPoint &pos) -> QDockWidget * {
        if (InHost())
            return nullptr;
        // Everything above the content counts as caption. With the content starting at y 20, a
        // press at y 12 drags the form and one at y 40 does not; without content the whole form
        // drags.
        const int captionBottom = widget() ? widget()->geometry().top() : height();
        return pos.y() < captionBottom ? this : nullptr;
    });
    const auto moved = [this] {
        if (!m_handler)
            return;
        UpdateCaptionBar();
        m_handler->UpdateDockPanels();
    };
    connect(this, &QDockWidget::topLevelChanged, this, moved);
    connect(this, &QDockWidget::dockLocationChanged, this, moved);
}

TDockableForm::~TDockableForm()
{
    if (m_handler)
        m_handler->RemoveDockableForm(this);
}

// A floating form may still have the owner as its parent, and a page has another parent without
// being a window, so both tests are needed.
bool TDockableForm::InHost() const
{
    return m_handler && parentWidget() != m_handler->Owner() && !isWindow();
}

QRect TDockableForm::ScreenRect() const
{
    // A window's geometry is already in screen coordinates, while a child's is relative to its
    // parent and has to be mapped.
    if (isWindow())
        return geometry();
    return QRect(mapToGlobal(QPoint(0, 0)), size());
}

QString TDockableForm::GetDockState() const
{
    const QRect rect = ScreenRect();
    TDockFormState state;
    state.Left = rect.left();
    state.Top = rect.top();
    state.Width = rect.width();
    state.Height = rect.height();
    // A parked form is saved as neither visible nor floating, whatever the widget itself reports.
    state.Visible = m_handler->IsParked(this) ? false : !isHidden();
    state.Floating = isFloating() && !InHost() && !m_handler->IsParked(this);
    return state.ToText();
}

void TDockableForm::SetDockState(const QString &text)
{
    const TDockFormState state = TDockFormState::FromText(text);
    const QRect rect(state.Left, state.Top, state.Width, state.Height);
    if (!state.Floating) {
        // The wanted visibility is handed over with the form; the panel that later places it shows
        // or hides it by what Unpark() returns.
        m_handler->Park(this, state.Visible);
        resize(rect.size());
    } else {
        m_handler->FloatAt(this, rect, state.Visible);
    }
}

void TDockableForm::UpdateCaptionBar()
{
    if (!m_handler)
        return;
    QWidget *wanted = nullptr;
    if (InHost())
        wanted = m_noCaptionBar;
    else if (m_handler->PanelOf(this))
        wanted = m_captionBar;
    // Both bars live as long as the form and are swapped in and out, so the one taken out is
    // hidden. Null stands for the standard title of a floating window.
    if (titleBarWidget() != wanted) {
        if (QWidget *old = titleBarWidget())
            old->hide();
        setTitleBarWidget(wanted);
    }
}

void TDockableForm::showEvent(QShowEvent *event)
{
    QDockWidget::showEvent(event);
    if (!m_handler)
        return;
    UpdateCaptionBar();
    // Shown alone in a panel, the form gives the panel the depth it had.
    if (TDockPanel *panel = m_handler->PanelOf(this);
        panel && !m_handler->LayoutLoading() && panel->VisibleClients().size() == 1)
        panel->SetDepth(panel->iWidth);
    m_handler->UpdateDockPanels();
}

void TDockableForm::hideEvent(QHideEvent *event)
{
    QDockWidget::hideEvent(event);
    // Spontaneous hides come from the window system, for example on minimizing, and must not make
    // the panels treat the form as gone.
    if (m_handler && !event->spontaneous())
        m_handler->UpdateDockPanels();
}

// InHost() depends on the parent, so a new parent means the caption must be chosen again.
void TDockableForm::changeEvent(QEvent *event)
{
    QDockWidget::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange)
        m_caption->setText(QStringLiteral("  ") + windowTitle());
    else if (event->type() == QEvent::ParentChange && m_handler)
        UpdateCaptionBar();
}

} // namespace korvane
