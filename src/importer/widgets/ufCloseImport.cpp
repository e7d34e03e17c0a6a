/*
 * Builds a fixed-size modal dialog that reports a finished copy and turns the user's answer into
 * modal result 1 or 2. The constructor creates the widgets without captions, and Localize fills in
 * the texts that stay the same between runs. Execute sets the message and the check box for one
 * run, waits in exec, and hands both answers back to its caller.
 */
#include "importer/widgets/ufCloseImport.h"

#include "importer/LangText.h"
#include "shared/widgets/ImageCollection.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace korvane {

TfrmCloseImport::TfrmCloseImport(QWidget *parent) : TfmParent(parent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(511, 163);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(16, 14, 479, 64);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    gbtnReturn = new QPushButton(this);
    gbtnReturn->setObjectName(QStringLiteral("gbtnReturn"));
    gbtnReturn->setGeometry(181, 86, 200, 30);
    gbtnReturn->setDefault(true);
    gbtnClose = new QPushButton(this);
    gbtnClose->setObjectName(QStringLiteral("gbtnClose"));
    gbtnClose->setGeometry(389, 86, 106, 30);
    // Focus on this button does not take the default role from gbtnReturn.
    gbtnClose->setAutoDefault(false);
    if (ImageCollection)
        gbtnReturn->setIcon(ImageCollection->Picture(15));
    auto *bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("pnlBottom"));
    bottom->setFrameShape(QFrame::StyledPanel);
    bottom->setGeometry(0, 129, 511, 34);
    // The frame is the parent, so positions count from its corner: y 7 here is 129 + 7 = 136 in
    // the dialog.
    chbRunQuillstead = new QCheckBox(bottom);
    chbRunQuillstead->setObjectName(QStringLiteral("chbRunQuillstead"));
    chbRunQuillstead->setGeometry(16, 7, 479, 20);
    connect(gbtnReturn, &QPushButton::clicked, this, [this] { done(1); });
    connect(gbtnClose, &QPushButton::clicked, this, [this] { done(2); });
}

void TfrmCloseImport::Localize()
{
    setWindowTitle(LangText(QStringLiteral("IMP_CAP_ENDCOPY")));
    gbtnReturn->setText(LangText(QStringLiteral("IMP_RETURN_ENDCOPY")));
    gbtnClose->setText(LangText(QStringLiteral("ALS_Exit")));
    gbtnClose->setToolTip(LangText(QStringLiteral("ALS_Exit_TT")));
    chbRunQuillstead->setText(LangText(QStringLiteral("IMP_RUN_QUILLSTEAD")));
}

bool TfrmCloseImport::Execute(int count, const QString &folder, bool &runMain)
{
    chbRunQuillstead->setChecked(runMain);
    Label1->setText(FormatLangText(QStringLiteral("IMP_MES_ENDCOPY"), {count, folder}));
    const int result = exec();
    runMain = chbRunQuillstead->isChecked();
    // Exit gives 2 and Escape gives QDialog's 0, so both answer false.
    return result == 1;
}

} // namespace korvane
