#pragma once

#include <QImage>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <vector>

namespace korvane {

// An owner-drawn slider: an integer Position between Min and Max, a thumb, a
// background made of pictures, tick marks, two divider marks, a reset zone
// at the right end that snaps back to the first divider, optional plus and
// minus buttons with accelerating repeat, and a hint that follows the value.
// The importer builds it with its own defaults (importerBuild).
class TSlideBar : public QWidget
{
    Q_OBJECT

public:
    enum TOrientation { orVertical, orHorizontal };
    enum TThumbStyle {
        tsBar1,
        tsBar2,
        tsBar3,
        tsBar4,
        tsCircle1,
        tsCircle1R,
        tsCircle1G,
        tsCircle1B,
        tsSquare1,
        tsDiamond1,
        tsDiamond2,
        tsDiamond3,
        tsDiamond4,
    };
    enum TSlideBgndMode { sbCentered, sbTile, sbStretch, sbCenterTiled };
    enum TBarStyle { bsLowered, bsRaised };
    static constexpr int k_NoDivider = -32000;

    // One piece of the background in the pictures mode: which picture, where,
    // and for a partial piece how many of its leading columns are drawn.
    struct TBgndPiece
    {
        enum TKind { pkLeft, pkMiddle, pkRight, pkPartial, pkWhole };
        TKind Kind;
        QRect Rect;
    };

    explicit TSlideBar(QWidget *parent = nullptr, bool importerBuild = false);
    ~TSlideBar() override;

    int Min() const { return m_min; }
    int Max() const { return m_max; }
    int Position() const { return m_position; }
    void SetMin(int value);
    void SetMax(int value);
    void SetPosition(int value);
    int Divider() const { return m_divider; }
    int Divider2() const { return m_divider2; }
    void SetDivider(int value);
    void SetDivider2(int value);
    TOrientation Orientation() const { return m_orientation; }
    void SetOrientation(TOrientation orientation) { m_orientation = orientation; }
    TThumbStyle ThumbStyle() const { return m_thumbStyle; }
    void SetThumbStyle(TThumbStyle style);
    TSlideBgndMode BgndMode() const { return m_bgndMode; }
    void SetBgndMode(TSlideBgndMode mode);
    bool DefaultDrawing() const { return m_defaultDrawing; }
    void SetDefaultDrawing(bool on);
    bool Ticks() const { return m_ticks; }
    void SetTicks(bool on);
    bool PlusMinus() const { return m_plusMinus; }
    void SetPlusMinus(bool on);
    void SetThumbZoom(bool on);
    bool DrawResetIcon() const { return m_drawResetIcon; }
    void SetDrawResetIcon(bool on);
    void SetHandCursor(bool on);
    void SetStyle(TBarStyle style);
    int Thickness() const { return m_thickness; }
    void SetThickness(int value);
    // An invalid colour means none: the global colour tints the thumb.
    void SetThumbColor(const QColor &color);
    void SetGlobalColor(const QColor &color);
    void SetAlphaBlendValue(int value);
    void SetAutoRotateIcons(bool on);
    void SetActiveColor(const QColor &c)
    {
        m_activeColor = c;
        update();
    }
    void SetInactiveColor(const QColor &c)
    {
        m_inactiveColor = c;
        update();
    }
    void SetDividerColor(const QColor &c)
    {
        m_dividerColor = c;
        update();
    }
    void SetDividerColorDisabled(const QColor &c)
    {
        m_dividerColorDisabled = c;
        update();
    }
    void SetCrossColor(const QColor &c)
    {
        m_crossColor = c;
        update();
    }
    void SetCrossColorDisabled(const QColor &c)
    {
        m_crossColorDisabled = c;
        update();
    }
    void SetCrossColorShadow(const QColor &c)
    {
        m_crossColorShadow = c;
        update();
    }
    void SetCrossColorShadowDisabled(const QColor &c)
    {
        m_crossColorShadowDisabled = c;
        update();
    }
    void SetLineColor(const QColor &c)
    {
        m_lineColor = c;
        update();
    }
    void SetLineColorShadow(const QColor &c)
    {
        m_lineColorShadow = c;
        update();
    }
    QColor ActiveColor() const { return m_activeColor; }
    void SetHintUP(const QString &text) { m_hintUp = text; }
    void SetHintDown(const QString &text) { m_hintDown = text; }
    void SetHintReset(const QString &text) { m_hintReset = text; }
    void SetHintPosition(const QString &text) { m_hintPosition = text; }
    void SetLabels(const QStringList &labels) { m_labels = labels; }
    QStringList Labels() const { return m_labels; }
    void SetEnabledMouseWheel(bool on) { m_enabledMouseWheel = on; }
    // Importer build: pictures the host supplies instead of the built-in ones.
    void SetPlusMinusPicture(const QImage &picture);
    void SetTickPicture(const QImage &picture);
    void SetTakeInputOnEnter(bool on) { m_takeInputOnEnter = on; }

    // The last hint text shown, and the repeat timer's current interval (0
    // while it does not run), for the windows' status lines and for checks.
    QString CurrentHint() const { return m_lastHint; }
    int RepeatInterval() const { return m_repeat && m_repeat->isActive() ? m_repeat->interval() : 0; }
    // The value a point of the control stands for.
    int PointToPosition(int x, int y) const;
    QRect ThumbRect() const { return m_thumbRect; }
    // Where the background pictures go in the pictures mode.
    std::vector<TBgndPiece> BackgroundPieces() const;
    bool DividerActive(int divider) const;

signals:
    void Change();
    void ChangeEx(bool changedByUser);
    void Reset();
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void MouseMove(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void MouseEnter();
    void MouseLeave();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool event(QEvent *event) override;

private:
    void StepBy(int delta); // a user's step
    void SetPositionByUser(int value);
    void LoadPictures();
    void ComputeTint();
    void ComputeThumbMetrics();
    void ComputeThumbRect();
    void SetHintText(const QString &text);
    void UpdateHint(const QPoint &pos);
    bool InResetZone(int x) const;
    int PlusMinusAt(int x, int y) const; // +1, -1 or 0
    void StartRepeat(int direction);
    void RepeatTick();
    void PaintPictures(QPainter &painter);
    void PaintLines(QPainter &painter);
    void PaintTicksAndDividers(QPainter &painter, bool pictures);
    int TrackEnd() const { return width() - 18; }

    bool m_importerBuild;
    int m_min = 1;
    int m_max = 10;
    int m_position = 1;
    int m_divider = 0;
    int m_divider2 = k_NoDivider;
    TOrientation m_orientation = orHorizontal;
    TThumbStyle m_thumbStyle = tsBar1;
    TSlideBgndMode m_bgndMode = sbCenterTiled;
    bool m_defaultDrawing = false;
    bool m_ticks = true;
    bool m_plusMinus = false;
    bool m_thumbZoom = false;
    bool m_drawResetIcon = true;
    TBarStyle m_style = bsLowered;
    int m_thickness = 1;
    QColor m_thumbColor;
    QColor m_globalColor = Qt::white;
    int m_alpha = 255;
    bool m_autoRotateIcons = true;
    QColor m_activeColor = Qt::black;
    QColor m_inactiveColor{0xC0, 0xC0, 0xC0};
    QColor m_dividerColor{0x00, 0x80, 0x00};
    QColor m_dividerColorDisabled{0x80, 0x80, 0x80};
    QColor m_crossColor{0x00, 0x80, 0x00};
    QColor m_crossColorDisabled{0x80, 0x80, 0x80};
    QColor m_crossColorShadow{0x80, 0x80, 0x80};
    QColor m_crossColorShadowDisabled{0x80, 0x80, 0x80};
    QColor m_lineColor = Qt::white;
    QColor m_lineColorShadow{0x80, 0x80, 0x80};
    QString m_hintUp, m_hintDown, m_hintReset, m_hintPosition;
    QStringList m_labels;
    bool m_enabledMouseWheel = false;
    bool m_takeInputOnEnter = false;

    bool m_hot = false;
    bool m_dragging = false;
    bool m_firstMove = false;
    int m_lastDrag = 0;
    bool m_resetPressed = false;
    bool m_byUser = false;
    int m_thumbW = 16, m_thumbH = 16, m_halfW = 8, m_halfH = 8;
    QRect m_thumbRect;
    QTimer *m_repeat = nullptr;
    int m_repeatDirection = 0;
    QString m_lastHint;

    QImage m_divPic, m_resPic, m_tickPic, m_zeroTickPic, m_bgndPic, m_bgndLeft, m_bgndRight, m_plusMinusPic, m_thumbPic;
    QImage m_tintedThumb;
    QImage m_thumbBitmap; // line-drawn mode, with its mask as alpha
};

} // namespace korvane
