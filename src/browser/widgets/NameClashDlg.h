#pragma once

#include "browser/FileQuestions.h"
#include "shared/widgets/ParentForm.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace korvane {

// Asks what a copy or move does with one file whose name is taken at its
// target: replace the file there, skip this one, keep both (the new one gets
// a free name beside it) or cancel the rest; the check box makes the answer
// stand for every further clash of the same operation. Closing the window
// cancels.
class TfmNameClash : public TfmParent
{
    Q_OBJECT

public:
    TfmNameClash(const QString &source, const QString &target, QWidget *parent = nullptr);

    void Localize() override;
    TConflictChoice Choice() const { return m_choice; }

    QLabel *lbQuestion = nullptr;
    QPushButton *btnReplace = nullptr;
    QPushButton *btnSkip = nullptr;
    QPushButton *btnKeepBoth = nullptr;
    QPushButton *btnCancel = nullptr;
    QCheckBox *cbForAll = nullptr;

private:
    void Answer(TConflictAnswer answer);

    QString m_target;
    TConflictChoice m_choice;
};

} // namespace korvane
