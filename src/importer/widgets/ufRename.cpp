/*
 * Asks for a file name in a small modal dialog and checks the text whenever it changes. EditChange
 * ties the edit field to the OK button, so a text that IsValidNewName refuses cannot be confirmed.
 * InputNewName drives one run: it fills in the texts, waits in exec, and takes the edited name
 * only for modal result 1.
 */
#include "importer/widgets/ufRename.h"

#include "importer/ExistsQuestion.h"
#include "importer/LangText.h"
#include "shared/widgets/ImageCollection.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace korvane {

TfrmRename::TfrmRename(QWidget *parent) : TfmParent(parent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(302, 133);
    lblCaption = new QLabel(this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblCaption->setGeometry(12, 12, 278, 18);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(12, 36, 278, 26);
    gbtnOk = new QPushButton(this);
    gbtnOk->setObjectName(QStringLiteral("gbtnOk"));
    gbtnOk->setGeometry(104, 89, 90, 30);
    // Enter clicks the default button only while it is enabled, so a refused name cannot be
    // confirmed from the keyboard either.
    gbtnOk->setDefault(true);
    gbtnCancel = new QPushButton(this);
    gbtnCancel->setObjectName(QStringLiteral("gbtnCancel"));
    gbtnCancel->setGeometry(200, 89, 90, 30);
    gbtnCancel->setAutoDefault(false);
    if (ImageCollection) {
        gbtnOk->setIcon(ImageCollection->Picture(4));
        gbtnCancel->setIcon(ImageCollection->Picture(1));
    }
    connect(gbtnOk, &QPushButton::clicked, this, [this] { done(1); });
    connect(gbtnCancel, &QPushButton::clicked, this, [this] { done(2); });
    connect(Edit1, &QLineEdit::textChanged, this, [this] { EditChange(); });
    // textChanged stays silent when an empty field is set to an empty text, so the first state of
    // OK is set here.
    EditChange();
}

void TfrmRename::Localize()
{
    gbtnOk->setText(LangText(QStringLiteral("ALS_OK")));
    gbtnOk->setToolTip(LangText(QStringLiteral("hint_ok")));
    gbtnCancel->setText(LangText(QStringLiteral("ALS_FRM_CANCEL")));
    gbtnCancel->setToolTip(LangText(QStringLiteral("hint_Cancel")));
}

void TfrmRename::EditChange()
{
    // A separator would put the copy outside its target folder.
    gbtnOk->setEnabled(IsValidNewName(Edit1->text()));
}

QString InputNewName(const QString &caption, const QString &prompt, const QString &name, QWidget *parent)
{
    // On the heap and watched: the owner may be freed while the input is
    // open, and it takes the dialog with it.
    QPointer<TfrmRename> dialog = new TfrmRename(parent);
    dialog->setWindowTitle(caption);
    dialog->lblCaption->setText(prompt);
    // Setting the text from code also emits textChanged, so the proposed name is checked at once.
    dialog->Edit1->setText(name);
    dialog->Edit1->selectAll();
    const int result = dialog->exec();
    if (!dialog)
        return name;
    // The text is copied out before the dialog is deleted. Cancel (2) and Escape (0) both give the
    // old name back, so the caller cannot tell them from OK on an unchanged name.
    QString answer = result == 1 ? dialog->Edit1->text() : name;
    delete dialog;
    return answer;
}

} // namespace korvane
