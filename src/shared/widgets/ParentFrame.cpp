#include "shared/widgets/ParentFrame.h"

#include "shared/widgets/Log.h"
#include "shared/widgets/img_collection.h"
#include "shared/zqSync.h"

namespace korvane {

TFrParent::TFrParent(QWidget *parent) : QFrame(parent)
{
    if (FormList)
        FormList->Add(this);
    // A frame made without a parent is styled when first shown, in the place
    // it was put by then.
    if (parent)
        ApplyDesign(this);
}

TFrParent::~TFrParent()
{
    if (FormList && FormList->Remove(this) < 0)
        qCWarning(lcWidgets, "formlist Index = -1");
}

void TFrParent::showEvent(QShowEvent *event)
{
    if (!m_designed) {
        ApplyDesign(this);
        m_designed = true;
    }
    QFrame::showEvent(event);
}

} // namespace korvane
