/*
 * Puts one name clash to the user and keeps the answer for the caller. Each button leads to
 * Answer(), which stores the choice with the state of the check box and then closes the dialog, so
 * the caller reads Choice() once the dialog is done. Closing the window any other way skips
 * Answer() and leaves m_choice as it was constructed.
 */
#include "browser/widgets/NameClashDlg.h"

#include "shared/CustUtils.h"
#include "shared/MultiLang.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

TfmNameClash::TfmNameClash(const QString &source, const QString &target, QWidget *parent)
    : TfmParent(parent), m_target(target)
{
    setObjectName(QStringLiteral("fmNameClash"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    lbQuestion = new QLabel(this);
    lbQuestion->setObjectName(QStringLiteral("lbQuestion"));
    lbQuestion->setWordWrap(true);
    // File names may hold characters such as "<", which automatic format detection could take for
    // markup.
    lbQuestion->setTextFormat(Qt::PlainText);
    lbQuestion->setToolTip(source);
    cbForAll = new QCheckBox(this);
    cbForAll->setObjectName(QStringLiteral("cbForAll"));
    // The answer is captured by value, so each connection keeps its own after the constructor has
    // returned. The captions come from Localize().
    const auto button = [this](const char *name, TConflictAnswer answer) {
        auto *result = new QPushButton(this);
        result->setObjectName(QString::fromLatin1(name));
        connect(result, &QPushButton::clicked, this, [this, answer] { Answer(answer); });
        return result;
    };
    btnReplace = button("btnReplace", TConflictAnswer::Replace);
    btnSkip = button("btnSkip", TConflictAnswer::Skip);
    btnKeepBoth = button("btnKeepBoth", TConflictAnswer::KeepBoth);
    btnCancel = button("btnCancel", TConflictAnswer::Cancel);
    // Nothing is lost by the default: both files stay.
    btnKeepBoth->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {btnReplace, btnSkip, btnKeepBoth, btnCancel})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbQuestion);
    layout->addWidget(cbForAll);
    layout->addLayout(buttons);
    // Wide enough that a usual folder path and name sit on two lines.
    setMinimumWidth(460);
    // Comes last because Localize() uses the label, all four buttons and the check box.
    TfmNameClash::Localize();
}

void TfmNameClash::Localize()
{
    setWindowTitle(ApplicationTitle() + QStringLiteral(" - ") + LangText("IMP_EX_FILE1"));
    lbQuestion->setText(TFileQuestions::NameClashQuestion(m_target));
    btnReplace->setText(LangText("IMP_REPLACE"));
    btnReplace->setToolTip(LangText("IMP_REPLACE_HINT"));
    btnSkip->setText(LangText("IMP_SKIP"));
    btnSkip->setToolTip(LangText("IMP_SKIP_HINT"));
    btnKeepBoth->setText(LangText("mess_keep_both"));
    btnKeepBoth->setToolTip(LangText("mess_keep_both_hint"));
    btnCancel->setText(LangText("ALS_MESSAGE_BUTTON_CANCEL"));
    cbForAll->setText(LangText("mess_same_for_all"));
}

void TfmNameClash::Answer(TConflictAnswer answer)
{
    // Cancel also ends in accept(), so the dialog's result code does not tell the answers apart;
    // only Choice() does.
    m_choice.Answer = answer;
    m_choice.ForAll = cbForAll->isChecked();
    accept();
}

} // namespace korvane
