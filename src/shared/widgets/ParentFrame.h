#pragma once

#include "shared/widgets/ParentForm.h"

#include <QFrame>

namespace korvane {

// The base of the main program's frames: like the base form it joins the
// form list while it lives and takes the current design.
class TFrParent : public QFrame, public TLocalizable
{
    Q_OBJECT

public:
    explicit TFrParent(QWidget *parent = nullptr);
    ~TFrParent() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_designed = false;
};

} // namespace korvane
