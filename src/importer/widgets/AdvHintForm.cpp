#include "importer/widgets/AdvHintForm.h"

namespace korvane {

TAdvHintForm::TAdvHintForm(QWidget *parent, bool sizeable) : TfmHint(parent, ssImporter)
{
    SetPinned(false);
    if (sizeable) {
        // Sizeable without the system's caption bar: the window's own
        // caption panel moves it.
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        setSizeGripEnabled(true);
    }
}

} // namespace korvane
