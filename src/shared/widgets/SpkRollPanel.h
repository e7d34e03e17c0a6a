#pragma once

#include "shared/widgets/SpkAnimator.h"

#include <QIcon>
#include <QWidget>

class QToolButton;

namespace korvane {

// A captioned panel that rolls up to its caption bar and down again when the
// caption is clicked, optionally animated, and whose bottom edge the user
// can drag. The information frame stacks its sections in these.
class TSpkRollPanel : public QWidget
{
    Q_OBJECT

public:
    enum TRollMode { rmUnroll, rmRoll };
    enum TGradientMode { gmNone, gmUser, gmAuto };
    // gtVertical: the colour changes from left to right; gtHorizontal: from top to bottom.
    enum TGradientType { gtVertical, gtHorizontal };
    // How the owner's layout places the panel; only a free, top or bottom
    // panel rolls when its caption is clicked.
    enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

    explicit TSpkRollPanel(QWidget *parent = nullptr);

    TRollMode RollMode() const { return m_rollMode; }
    void SetRollMode(TRollMode mode);
    int Margin() const { return m_margin; }
    void SetMargin(int margin);
    int CaptionHeight() const { return m_captionHeight; }
    void SetCaptionHeight(int height);
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption);
    void SetMarginColor(const QColor &color);
    void SetBorderColor(const QColor &color);
    bool AllowResize() const { return m_allowResize; }
    void SetAllowResize(bool allow) { m_allowResize = allow; }
    bool Animate() const { return m_animate; }
    void SetAnimate(bool animate) { m_animate = animate; }
    bool HideChildren() const { return m_hideChildren; }
    void SetHideChildren(bool hide) { m_hideChildren = hide; }
    void SetCaptionGradientMode(TGradientMode mode);
    void SetPanelGradientMode(TGradientMode mode);
    void SetCaptionGradientType(TGradientType type);
    void SetPanelGradientType(TGradientType type);
    void SetCaptionColorFrom(const QColor &color);
    void SetCaptionColorTo(const QColor &color);
    void SetPanelColorFrom(const QColor &color);
    void SetPanelColorTo(const QColor &color);
    TAlign Align() const { return m_align; }
    void SetAlign(TAlign align) { m_align = align; }
    // The height the panel returns to when it unrolls.
    int UnRollHeight() const { return m_unrollHeight; }
    void SetUnRollHeight(int height) { m_unrollHeight = height; }
    int RolledHeight() const { return 2 * m_margin + m_captionHeight + 2; }
    bool IsAnimating() const { return !m_animator.IsIdle(); }
    TSpkAnimator &Animator() { return m_animator; }

    // The caption button of the importer's panels: hidden until a form shows
    // it; one picture and hint for each mode.
    void ShowCaptionButton(bool show);
    void SetCaptionButtonPictures(const QIcon &unrolled, const QIcon &rolled);
    void SetCaptionButtonHints(const QString &unrolled, const QString &rolled);
    QToolButton *CaptionButton() const { return m_button; }

signals:
    void AnimationFinished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void SetPanelHeight(int height);
    void SetChildrenVisible(bool visible);
    bool InCaption(const QPoint &pos) const;
    bool InSizeGrip(const QPoint &pos) const;
    void UpdateMargins();
    void UpdateButton();
    QColor GradientEnd(TGradientMode mode, const QColor &from, const QColor &to) const;
    void FillArea(QPainter &painter, const QRect &rect, TGradientMode mode, TGradientType type, const QColor &from,
                  const QColor &to);

    TRollMode m_rollMode = rmUnroll;
    int m_margin = 2;
    int m_captionHeight = 16;
    QString m_caption;
    QColor m_marginColor = Qt::white;
    QColor m_borderColor;
    bool m_allowResize = true;
    bool m_animate = true;
    bool m_hideChildren = true;
    TGradientMode m_captionGradientMode = gmNone;
    TGradientMode m_panelGradientMode = gmNone;
    TGradientType m_captionGradientType = gtVertical;
    TGradientType m_panelGradientType = gtVertical;
    QColor m_captionColorFrom;
    QColor m_captionColorTo;
    QColor m_panelColorFrom = Qt::white;
    QColor m_panelColorTo;
    TAlign m_align = alNone;
    int m_unrollHeight = 0;
    bool m_resizing = false;
    int m_grabOffset = 0;
    TSpkAnimator m_animator;
    QToolButton *m_button = nullptr;
    QIcon m_buttonIcons[2];
    QString m_buttonHints[2];
};

} // namespace korvane
