/*
 * Builds a fixed-size question dialog with a picture, a text, two answers and a check box. The
 * buttons end it with modal result 1 or 2, while Escape gives QDialog's 0. Localize fills in the
 * buttons and the check box only; the window title and lblText are left to the code that opens the
 * dialog, which also reaches the check box through its public member.
 */
#include "importer/widgets/ufMessageCopy.h"

#include "importer/LangText.h"
#include "shared/widgets/ImageCollection.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace korvane {

TfrmMessageCopy::TfrmMessageCopy(QWidget *parent) : TfmParent(parent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(551, 182);
    imgQuestion = new QToolButton(this);
    imgQuestion->setObjectName(QStringLiteral("imgQuestion"));
    imgQuestion->setGeometry(14, 14, 48, 48);
    imgQuestion->setIconSize(QSize(40, 40));
    // Auto-raise and no focus make the tool button look like a plain picture and keep it out of
    // the Tab order. The 40 pixel icon leaves 4 pixels on each side of the 48 pixel button.
    imgQuestion->setAutoRaise(true);
    imgQuestion->setFocusPolicy(Qt::NoFocus);
    if (ImageCollection)
        imgQuestion->setIcon(ImageCollection->MessagePicture(0));
    lblText = new QLabel(this);
    lblText->setObjectName(QStringLiteral("lblText"));
    lblText->setGeometry(76, 14, 461, 90);
    lblText->setWordWrap(true);
    lblText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    btnCopy = new QPushButton(this);
    btnCopy->setObjectName(QStringLiteral("btnCopy"));
    btnCopy->setGeometry(217, 108, 180, 30);
    btnCopy->setDefault(true);
    btnExit = new QPushButton(this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    btnExit->setGeometry(405, 108, 132, 30);
    // Keeps btnCopy the default even when this button has the focus.
    btnExit->setAutoDefault(false);
    auto *bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("pnlBottom"));
    bottom->setFrameShape(QFrame::StyledPanel);
    bottom->setGeometry(0, 148, 551, 34);
    CheckBox = new QCheckBox(bottom);
    CheckBox->setObjectName(QStringLiteral("CheckBox"));
    CheckBox->setGeometry(16, 7, 519, 20);
    connect(btnCopy, &QPushButton::clicked, this, [this] { done(1); });
    connect(btnExit, &QPushButton::clicked, this, [this] { done(2); });
}

void TfrmMessageCopy::Localize()
{
    btnCopy->setText(LangText(QStringLiteral("IMP_COPY_FILES")) + QStringLiteral("..."));
    CheckBox->setText(LangText(QStringLiteral("ALS_MESSAGE_CHECKBOX_DONTSHOW")));
    btnExit->setText(LangText(QStringLiteral("IMP_MARK_FILES")));
}

} // namespace korvane
