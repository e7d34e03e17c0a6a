#include "shared/widgets/ParentForm.h"

#include "shared/widgets/Log.h"
#include "shared/widgets/img_collection.h"
#include "shared/zqSync.h"

namespace korvane {

TfmParent::TfmParent(QWidget *parent) : QDialog(parent)
{
    if (FormList)
        FormList->Add(this);
    ApplyDesign(this);
}

TfmParent::~TfmParent()
{
    // A form missing from the list means a bookkeeping fault; it is logged
    // rather than shown, since no window may open while one is being freed.
    if (FormList && FormList->Remove(this) < 0)
        qCWarning(lcWidgets, "formlist Index = -1");
}

void TfmParent::showEvent(QShowEvent *event)
{
    if (!m_designed) {
        // The descendants' controls exist by now; style them once.
        ApplyDesign(this);
        m_designed = true;
    }
    Localize();
    QDialog::showEvent(event);
}

void LocalizeForms()
{
    if (!FormList)
        return;
    // A form may close another while it translates itself; walk a copy.
    const QList<QObject *> forms = FormList->All();
    for (QObject *form : forms)
        if (FormList->IndexOf(form) >= 0)
            if (auto *localizable = dynamic_cast<TLocalizable *>(form))
                localizable->Localize();
}

} // namespace korvane
