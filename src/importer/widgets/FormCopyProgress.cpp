/*
 * Builds the copy window from controls at fixed places and passes state between it and the copy
 * run through public fields. Stop only raises a flag and the other button only calls a stored
 * callback, so neither ends the run or closes the window by itself. The picture area draws from
 * Preview, Placeholder, PixelSize and Orientation at paint time; nothing here requests a repaint
 * when they change, so whoever sets them must do that. Captions stay empty until Localize has run.
 */
#include "importer/widgets/FormCopyProgress.h"

#include "importer/LangText.h"
#include "importer/widgets/FormGlobalProgress.h"
#include "importer/widgets/PaintBox.h"
#include "shared/ZQImgUtils.h"
#include "shared/widgets/ImageCollection.h"
#include "shared/widgets/img_collection.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

namespace korvane {

TfmCopyProgress::TfmCopyProgress(QWidget *parent) : TfmParent(parent)
{
    setWindowFlags(Qt::Tool);
    resize(552, 411);
    auto make = [this](QLabel *&label, const char *name, QRect place) {
        label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        label->setGeometry(place);
    };
    make(lblCopy, "lblCopy", {12, 10, 528, 16});
    make(lbSrc, "lbSrc", {12, 28, 528, 16});
    make(Label3, "Label3", {12, 46, 528, 16});
    make(lbDest, "lbDest", {12, 64, 528, 16});
    // Both labels are hidden because the overall bar covers their place: it spans y 50 to 74,
    // while they start at y 46 and y 64.
    Label3->hide();
    lbDest->hide();
    pbProc = MakeImporterProgressBar(this);
    pbProc->setObjectName(QStringLiteral("pbProc"));
    pbProc->setGeometry(12, 50, 528, 24);
    pbFile = MakeImporterProgressBar(this);
    pbFile->setObjectName(QStringLiteral("pbFile"));
    pbFile->setGeometry(12, 80, 528, 24);
    PaintBox1 = new TPaintBox(this);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    PaintBox1->setGeometry(12, 114, 528, 236);
    PaintBox1->OnPaint = [this](QPainter &painter) { PaintBox1Paint(painter); };
    cbDelete = new QCheckBox(this);
    cbDelete->setObjectName(QStringLiteral("cbDelete"));
    cbDelete->setGeometry(12, 368, 18, 18);
    make(Label2, "Label2", {32, 369, 250, 16});
    Label2->setCursor(Qt::PointingHandCursor);
    // The check box has no text of its own and a QLabel has no clicked signal, so the event filter
    // makes the caption clickable.
    Label2->installEventFilter(this);
    btnRunQuillstead = new QPushButton(this);
    btnRunQuillstead->setObjectName(QStringLiteral("btnRunQuillstead"));
    btnRunQuillstead->setGeometry(286, 362, 160, 32);
    btnRunQuillstead->setIcon(QIcon::fromTheme(QStringLiteral("applications-graphics"),
                                               QIcon(TImageCollection::DrawGlyph(TImageCollection::glGeneric, 16))));
    gbtnStop = new QPushButton(this);
    gbtnStop->setObjectName(QStringLiteral("gbtnStop"));
    gbtnStop->setGeometry(452, 362, 88, 32);
    // Without the shared collection the button simply has no icon.
    if (ImageCollection)
        gbtnStop->setIcon(ImageCollection->Picture(16));
    connect(gbtnStop, &QPushButton::clicked, this, [this] { gbtnStopClick(); });
    connect(btnRunQuillstead, &QPushButton::clicked, this, [this] { btnRunQuillsteadClick(); });
}

void TfmCopyProgress::Localize()
{
    lblCopy->setText(LangText(QStringLiteral("IMP_COPY")));
    gbtnStop->setText(LangText(QStringLiteral("ALS_STOP")));
    Label3->setText(LangText(QStringLiteral("IMP_TO_FILE")));
    Label2->setText(LangText(QStringLiteral("IMP_DEL_SRC_FILES")));
    btnRunQuillstead->setText(LangText(QStringLiteral("IMP_RUN_QUILLSTEAD")));
    setWindowTitle(LangText(QStringLiteral("IMP_FILE_COPYING")));
}

void TfmCopyProgress::btnRunQuillsteadClick()
{
    // Calling an empty std::function throws, so a click without a callback does nothing.
    if (m_runMain)
        m_runMain();
}

void TfmCopyProgress::Label2Click()
{
    cbDelete->setChecked(!cbDelete->isChecked());
}

void TfmCopyProgress::PaintBox1Paint(QPainter &painter)
{
    const QRect box = PaintBox1->rect();
    if (!Preview.isNull()) {
        DrawPreview(painter, Preview, PixelSize, box, Orientation);
        return;
    }
    // With neither image set, the area is left unpainted.
    if (Placeholder.isNull())
        return;
    // A small item shows the placeholder at the placeholder's own size.
    const QRect fitted = FitRect(Placeholder.width(), Placeholder.height(), box, true, 0);
    // Both sides must be smaller. If the fitted placeholder is 236 by 236, an item of 100 by 80
    // counts as small, but one of 1000 by 80 does not. An unset PixelSize is -1 by -1 and so
    // counts as small too.
    const bool small = PixelSize.width() < fitted.width() && PixelSize.height() < fitted.height();
    DrawPreview(painter, Placeholder, small ? Placeholder.size() : fitted.size(), box, 0);
}

bool TfmCopyProgress::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Label2 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // Returning true keeps the handled release from the label itself; other events go on to
        // the base class.
        Label2Click();
        return true;
    }
    return TfmParent::eventFilter(watched, event);
}

} // namespace korvane
