/*
 * Builds a one-line input dialog and wraps it in a blocking call. ShowEditBox creates the box,
 * fills its field from the caller's string, runs it modally and copies the field back. The buttons
 * end the run through done, with 1 for OK and 2 for Cancel.
 */
#include "shared/widgets/EditBoxes.h"

#include "shared/widgets/img_collection.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace korvane {

TfmEditBox::TfmEditBox(QWidget *parent) : TfmParent(parent)
{
    Edit = new QLineEdit(this);
    Edit->setObjectName(QStringLiteral("Edit"));
    Edit->setMinimumWidth(320);
    DateEdit = new QDateEdit(this);
    DateEdit->setObjectName(QStringLiteral("DateEdit"));
    // A hidden widget takes no room in the layout, so only the line edit shows.
    DateEdit->hide();
    TimeEdit = new QTimeEdit(this);
    TimeEdit->setObjectName(QStringLiteral("TimeEdit"));
    TimeEdit->hide();
    btnOk = new QPushButton(this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOk, &QPushButton::clicked, this, [this] { done(1); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(2); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 26, 12, 12);
    layout->addWidget(Edit);
    layout->addWidget(DateEdit);
    layout->addWidget(TimeEdit);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
}

void TfmEditBox::Localize()
{
    btnOk->setText(GetDesignText(QStringLiteral("ALS_OK")));
    btnOk->setToolTip(GetDesignText(QStringLiteral("cap_ok")));
    btnCancel->setText(GetDesignText(QStringLiteral("ALS_FRM_CANCEL")));
    btnCancel->setToolTip(GetDesignText(QStringLiteral("cap_cancel")));
    Edit->setToolTip(GetDesignText(QStringLiteral("hint_input_text")));
    DateEdit->setToolTip(GetDesignText(QStringLiteral("hint_input_date")));
    TimeEdit->setToolTip(GetDesignText(QStringLiteral("hint_input_time")));
}

int ShowEditBox(const QString &caption, QString &text, QWidget *parent, int maxLength)
{
    // On the heap and watched: the owner may be freed while the box is open,
    // and it takes the box with it.
    QPointer<TfmEditBox> box = new TfmEditBox(parent);
    box->setWindowTitle(caption);
    // The limit is set before the text because setText cuts to it: with maxLength 3, "abcde" goes
    // in as "abc".
    if (maxLength > 0)
        box->Edit->setMaxLength(maxLength);
    box->Edit->setText(text);
    box->Edit->selectAll();
    box->Edit->show();
    const int result = box->exec();
    // If the owner was freed during exec, the box is gone and the pointer is null. The answer is
    // then the same as for Cancel, and text keeps its old value.
    if (!box)
        return 2;
    text = box->Edit->text();
    delete box;
    return result;
}

} // namespace korvane
