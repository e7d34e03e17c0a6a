#pragma once

#include "shared/widgets/ParentForm.h"

#include <QRect>

namespace korvane {

// The base of the floating hint windows: placed beside a point inside the
// work area, faded in, with a drawn sunken edge instead of a window frame.
class TfmParentHint : public TfmParent
{
    Q_OBJECT

public:
    explicit TfmParentHint(QWidget *parent = nullptr);

    // Places and shows the window, then fades it in over 200 ms on the
    // calling thread.
    void ShowFaded(const QPoint &point);
    void PlaceInWorkArea(const QPoint &point);
    // Called when the window is shown, after it became visible.
    virtual void RefreshLayout() = 0;

protected:
    // The desktop's work area at the point (tests give their own).
    virtual QRect WorkArea(const QPoint &point) const;
    void paintEvent(QPaintEvent *event) override;
};

} // namespace korvane
