/*
 * Draws a panel with a caption bar and switches its height between the full size and RolledHeight.
 * A click on the caption or on the button ends in SetRollMode, which either sets the height at
 * once or starts the animator, whose steps come back through SetPanelHeight. m_rollMode changes at
 * the start of the movement, so while it runs the mode names the target and not the present
 * height. Dragging the bottom edge uses SetPanelHeight too, and the next roll remembers the height
 * reached.
 */
#include "shared/widgets/SpkRollPanel.h"

#include "shared/widgets/ImageCollection.h"
#include "shared/widgets/SpkGraphTools.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

namespace korvane {

TSpkRollPanel::TSpkRollPanel(QWidget *parent) : QWidget(parent)
{
    const QColor face = palette().color(QPalette::Button);
    m_borderColor = face;
    m_captionColorFrom = face;
    m_captionColorTo = face;
    m_panelColorTo = face;
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    // Move events are needed without a pressed button, so that the cursor can change over the size
    // grip.
    setMouseTracking(true);
    // Qt no longer clears the background, so paintEvent has to fill the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_animator.Options().Duration = 200;
    m_animator.Options().Property = TAnimationOptions::apHeight;
    m_animator.Options().Eased = true;
    m_animator.Options().Control = this;
    // With Apply set the animator leaves the geometry alone: each step follows the alignment rule
    // in SetPanelHeight, and Property has no effect.
    m_animator.Options().Apply = [this](int value) { SetPanelHeight(value); };
    // Children return only when the panel has reached its full height. A change without animation
    // does not come through here and emits no AnimationFinished.
    connect(&m_animator, &TSpkAnimator::Finished, this, [this] {
        if (m_rollMode == rmUnroll && m_hideChildren)
            SetChildrenVisible(true);
        emit AnimationFinished();
    });
    // Until a form gives it its own pictures, the caption button shows which
    // way the panel will move.
    for (const int size : {16, 24}) {
        m_buttonIcons[0].addPixmap(TImageCollection::DrawGlyph(TImageCollection::glRollUp, size));
        m_buttonIcons[1].addPixmap(TImageCollection::DrawGlyph(TImageCollection::glRollDown, size));
    }
    m_button = new QToolButton(this);
    m_button->setAutoRaise(true);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->hide();
    // The button toggles with any alignment, while the caption click in mouseReleaseEvent is
    // limited to three of them.
    connect(m_button, &QToolButton::clicked, this, [this] { SetRollMode(m_rollMode == rmRoll ? rmUnroll : rmRoll); });
    UpdateMargins();
    UpdateButton();
}

// A fixed height sets the minimum and the maximum alike, which holds a layout to it; alClient
// takes a plain resize, so its layout stays free to size the panel.
void TSpkRollPanel::SetPanelHeight(int height)
{
    if (m_align == alClient)
        resize(width(), height);
    else
        setFixedHeight(height);
}

void TSpkRollPanel::SetChildrenVisible(bool visible)
{
    for (QObject *child : children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        // The caption button must stay, or a rolled panel could not be opened with it; child
        // windows such as dialogs are not part of the panel's surface.
        if (widget && widget != m_button && !widget->isWindow())
            widget->setVisible(visible);
    }
}

void TSpkRollPanel::SetRollMode(TRollMode mode)
{
    // A request during an animation is dropped, not queued, so the mode and the running movement
    // cannot disagree.
    if (mode == m_rollMode || !m_animator.IsIdle())
        return;
    m_rollMode = mode;
    if (mode == rmRoll) {
        // Saved before anything moves. It replaces a value given through SetUnRollHeight while the
        // panel was open; one given while it is rolled is what the next unroll uses.
        m_unrollHeight = height();
        if (m_hideChildren)
            SetChildrenVisible(false);
        if (m_animate) {
            m_animator.Options().EaseOut = true;
            m_animator.Start(height(), RolledHeight());
        } else {
            SetPanelHeight(RolledHeight());
        }
    } else {
        if (m_animate) {
            m_animator.Options().EaseOut = true;
            m_animator.Start(height(), m_unrollHeight);
        } else {
            SetPanelHeight(m_unrollHeight);
            if (m_hideChildren)
                SetChildrenVisible(true);
        }
    }
    UpdateButton();
    update();
}

void TSpkRollPanel::SetMargin(int margin)
{
    m_margin = margin;
    UpdateMargins();
    UpdateButton();
    update();
}

void TSpkRollPanel::SetCaptionHeight(int height)
{
    m_captionHeight = height;
    UpdateMargins();
    UpdateButton();
    update();
}

void TSpkRollPanel::SetCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

void TSpkRollPanel::SetMarginColor(const QColor &color)
{
    m_marginColor = color;
    update();
}

void TSpkRollPanel::SetBorderColor(const QColor &color)
{
    m_borderColor = color;
    update();
}

void TSpkRollPanel::SetCaptionGradientMode(TGradientMode mode)
{
    m_captionGradientMode = mode;
    update();
}

void TSpkRollPanel::SetPanelGradientMode(TGradientMode mode)
{
    m_panelGradientMode = mode;
    update();
}

void TSpkRollPanel::SetCaptionGradientType(TGradientType type)
{
    m_captionGradientType = type;
    update();
}

void TSpkRollPanel::SetPanelGradientType(TGradientType type)
{
    m_panelGradientType = type;
    update();
}

void TSpkRollPanel::SetCaptionColorFrom(const QColor &color)
{
    m_captionColorFrom = color;
    update();
}

void TSpkRollPanel::SetCaptionColorTo(const QColor &color)
{
    m_captionColorTo = color;
    update();
}

void TSpkRollPanel::SetPanelColorFrom(const QColor &color)
{
    m_panelColorFrom = color;
    update();
}

void TSpkRollPanel::SetPanelColorTo(const QColor &color)
{
    m_panelColorTo = color;
    update();
}

void TSpkRollPanel::ShowCaptionButton(bool show)
{
    m_button->setVisible(show);
    UpdateButton();
    update();
}

void TSpkRollPanel::SetCaptionButtonPictures(const QIcon &unrolled, const QIcon &rolled)
{
    m_buttonIcons[0] = unrolled;
    m_buttonIcons[1] = rolled;
    UpdateButton();
}

void TSpkRollPanel::SetCaptionButtonHints(const QString &unrolled, const QString &rolled)
{
    m_buttonHints[0] = unrolled;
    m_buttonHints[1] = rolled;
    UpdateButton();
}

void TSpkRollPanel::UpdateButton()
{
    m_button->setGeometry(m_margin + 1, m_margin, m_captionHeight, m_captionHeight);
    const int mode = m_rollMode == rmRoll ? 1 : 0;
    m_button->setIcon(m_buttonIcons[mode]);
    m_button->setToolTip(m_buttonHints[mode]);
}

void TSpkRollPanel::UpdateMargins()
{
    setContentsMargins(4, 4 + m_margin + m_captionHeight, 4, 4);
}

bool TSpkRollPanel::InCaption(const QPoint &pos) const
{
    return pos.x() > m_margin && pos.x() < width() - m_margin - 1 && pos.y() > m_margin &&
           pos.y() < m_margin + m_captionHeight;
}

bool TSpkRollPanel::InSizeGrip(const QPoint &pos) const
{
    // A strip four pixels high above the bottom margin: with height 100 and margin 2, y from 94 to
    // 97.
    return pos.x() > m_margin && pos.x() < width() - m_margin - 1 && pos.y() >= height() - m_margin - 4 &&
           pos.y() < height() - m_margin;
}

void TSpkRollPanel::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && m_rollMode == rmUnroll && m_allowResize && InSizeGrip(pos)) {
        m_resizing = true;
        // The distance from the pointer to the edge is kept: pressed at y 96 of 100 it is 4, so
        // moving to 120 gives 124 and the edge does not jump.
        m_grabOffset = height() - pos.y();
    }
    QWidget::mousePressEvent(event);
}

void TSpkRollPanel::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_resizing) {
        // The floor lies ten pixels above RolledHeight (32 against 22 with the default margin and
        // caption), so dragging cannot shrink an open panel to its rolled size.
        SetPanelHeight(std::max(pos.y() + m_grabOffset, 2 * m_margin + m_captionHeight + 12));
        return;
    }
    if (m_rollMode == rmUnroll && m_allowResize && InSizeGrip(pos))
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
}

void TSpkRollPanel::mouseReleaseEvent(QMouseEvent *event)
{
    // The release that ends a drag must not also count as a click on the caption.
    if (m_resizing) {
        m_resizing = false;
        return;
    }
    if (event->button() == Qt::LeftButton && InCaption(event->position().toPoint()) &&
        (m_align == alNone || m_align == alTop || m_align == alBottom))
        SetRollMode(m_rollMode == rmRoll ? rmUnroll : rmRoll);
}

QColor TSpkRollPanel::GradientEnd(TGradientMode mode, const QColor &from, const QColor &to) const
{
    return mode == gmAuto ? LightenColor(from, 40) : to;
}

void TSpkRollPanel::FillArea(QPainter &painter, const QRect &rect, TGradientMode mode, TGradientType type,
                             const QColor &from, const QColor &to)
{
    // While the panel moves, its body can have a frame but no inside: at height 23 with the
    // defaults it would run from y 21 to y 19.
    if (rect.isEmpty())
        return;
    if (mode == gmNone) {
        painter.fillRect(rect, from);
        return;
    }
    const QColor end = GradientEnd(mode, from, to);
    // gtVertical means vertical lines side by side, hence the horizontal change of colour.
    if (type == gtVertical)
        FillHorizontalGradient(painter, rect, from, end);
    else
        FillVerticalGradient(painter, rect, from, end);
}

void TSpkRollPanel::paintEvent(QPaintEvent *)
{
    // The idle check leaves out the frames of a rolling animation, which pass through greater
    // heights. The change is queued so that the geometry does not alter in the middle of a paint.
    if (m_rollMode == rmRoll && height() > RolledHeight() && m_animator.IsIdle()) {
        // A layout grew the rolled panel: give it back its rolled height.
        QMetaObject::invokeMethod(
            this, [this] { SetPanelHeight(RolledHeight()); }, Qt::QueuedConnection);
    }
    QPainter painter(this);
    painter.fillRect(rect(), m_marginColor);
    const int right = width() - 1 - m_margin;
    const int captionBottom = m_margin + m_captionHeight + 1;
    DrawFrame(painter, m_margin, m_margin, right, captionBottom, m_borderColor);
    FillArea(painter, QRect(QPoint(m_margin + 1, m_margin + 1), QPoint(right - 1, captionBottom - 1)),
             m_captionGradientMode, m_captionGradientType, m_captionColorFrom, m_captionColorTo);
    const int textLeft = m_margin + 5 + (m_button->isVisible() ? m_button->width() + 1 : 0);
    const int textHeight = painter.fontMetrics().boundingRect(QStringLiteral("Wy")).height();
    const int textTop = m_margin + 1 + (m_captionHeight - textHeight) / 2;
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(textLeft, textTop, right - textLeft - 2, textHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     m_caption);
    // At RolledHeight the caption frame ends exactly at the bottom margin: 22 - 1 - 2 = 19 = 2 +
    // 16 + 1. Only greater heights have room for a body.
    if (height() > RolledHeight()) {
        const int bottom = height() - 1 - m_margin;
        DrawFrame(painter, m_margin, captionBottom + 1, right, bottom, m_borderColor);
        FillArea(painter, QRect(QPoint(m_margin + 1, captionBottom + 2), QPoint(right - 1, bottom - 1)),
                 m_panelGradientMode, m_panelGradientType, m_panelColorFrom, m_panelColorTo);
    }
}

} // namespace korvane
