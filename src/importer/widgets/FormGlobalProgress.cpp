#include "importer/widgets/FormGlobalProgress.h"

#include "importer/LangText.h"
#include "shared/widgets/img_collection.h"

#include <QLabel>
#include <QProgressBar>

namespace korvane {

QProgressBar *MakeImporterProgressBar(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setOrientation(Qt::Horizontal);
    bar->setRange(0, 1000);
    bar->setValue(0);
    bar->setAlignment(Qt::AlignCenter);
    bar->setFormat(QStringLiteral("%p%"));
    bar->setTextVisible(true);
    QFont font = bar->font();
    font.setBold(true);
    bar->setFont(font);
    // Red blocks of 5 pixels with 1 pixel between them on a light cream
    // ground (the colour 15793151 of the importer's bars).
    bar->setStyleSheet(QStringLiteral(
        "QProgressBar { background: #fffbf0; border: 1px solid #a0a0a0; border-radius: 3px; color: black; }"
        "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ff8080, "
        "stop:0.5 #ff0000, stop:1 #b00000); width: 5px; margin: 1px 1px 1px 0px; }"));
    return bar;
}

TfmProgress::TfmProgress(QWidget *parent) : TfmParent(parent)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    resize(407, 82);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(10, 8, 387, 16);
    Label1->setText(LangText(QStringLiteral("IMP_OVERALL")));
    ProgressBar = MakeImporterProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setGeometry(10, Label1->geometry().bottom() + 1 + 10, width() - 20, 29);
}

// The callers write their own text into the label before showing, so the
// default is set once at creation and not again on every showing.
void TfmProgress::Localize() {}

} // namespace korvane
