/*
 * Asks what to do when a copy's target file already exists, showing the source and the existing
 * file side by side. Each button closes the dialog with its TFileExistsAnswer value as the result
 * code. Item, SourcePreview, SourceSize and TargetPath must be set before the window is shown,
 * because showing it runs ShowFiles, which composes the question and reads the existing file. The
 * two paint handlers then draw only from these fields and do no file access.
 */
#include "importer/widgets/FormRewrite.h"

#include "importer/ExistsQuestion.h"
#include "importer/LangText.h"
#include "importer/widgets/PaintBox.h"
#include "platform/image/ImageFileInfo.h"
#include "shared/ThumbnailStreams.h"
#include "shared/ZQImgUtils.h"
#include "shared/widgets/img_collection.h"

#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace korvane {

namespace {

constexpr int k_Margin = 10;
// Width in pixels of both path labels, and so the limit to which ShowFiles shortens the paths.
constexpr int k_PathWidth = 265;

// The existing file's picture is its catalogue thumbnail (the 300-pixel
// JPEG), so the question shows what the catalogue will show; null when none
// can be made.
QImage ReadThumbnail(const QString &path)
{
    TThumbnailStreams streams;
    QImage thumbnail;
    // The large stream is decoded only if the streams could be made. A failure of either step
    // gives a null image, never a partly loaded one.
    if (!CreateThumbnailStreams(path, streams) || !LoadBitmapFromJpegStream(streams.Large, thumbnail))
        return QImage();
    return thumbnail;
}

} // namespace

TfmRewrite::TfmRewrite(QWidget *parent) : TfmParent(parent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    resize(707, 378);
    auto button = [this](QPushButton *&target, const char *name, int result) {
        target = new QPushButton(this);
        target->setObjectName(QString::fromLatin1(name));
        // An auto-default button would take over Enter once it has the focus. With this off, Enter
        // still goes to the default button set below.
        target->setAutoDefault(false);
        // The result is captured by value because the connection outlives this call.
        connect(target, &QPushButton::clicked, this, [this, result] { done(result); });
    };
    button(btnSkip, "btnSkip", static_cast<int>(TFileExistsAnswer::Skip));
    button(btnSkipAll, "btnSkipAll", static_cast<int>(TFileExistsAnswer::SkipAll));
    button(btnReplace, "btnReplace", static_cast<int>(TFileExistsAnswer::Replace));
    button(btnReplaceAll, "btnReplaceAll", static_cast<int>(TFileExistsAnswer::ReplaceAll));
    button(btnRename, "btnRename", static_cast<int>(TFileExistsAnswer::Rename));
    button(BtnStop, "BtnStop", static_cast<int>(TFileExistsAnswer::Stop));
    // Enter keeps the existing file: the answer that loses nothing.
    btnSkip->setDefault(true);

    auto label = [](QLabel *&target, QWidget *owner, const char *name) {
        target = new QLabel(owner);
        target->setObjectName(QString::fromLatin1(name));
    };
    label(lblFileAlrExists, this, "lblFileAlrExists");
    // Never shown: the label only holds the translated text from which ShowFiles composes the
    // visible question.
    lblFileAlrExists->hide();
    label(lbExist, this, "lbExist");
    lbExist->setWordWrap(true);
    lbExist->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    label(lblSourceFile, GroupBox1, "lblSourceFile");
    label(lblExFile, GroupBox1, "lblExFile");
    label(Label1, GroupBox1, "Label1");
    label(Label2, GroupBox1, "Label2");
    PaintBox1 = new TPaintBox(GroupBox1);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    PaintBox1->OnPaint = [this](QPainter &painter) { PaintSource(painter); };
    PaintBox2 = new TPaintBox(GroupBox1);
    PaintBox2->setObjectName(QStringLiteral("PaintBox2"));
    PaintBox2->OnPaint = [this](QPainter &painter) { PaintExisting(painter); };
    Bevel1 = new QFrame(GroupBox1);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::VLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    // ShowFiles repeats this layout, so these first positions need not be final.
    LayoutControls();
}

void TfmRewrite::Localize()
{
    const auto set = [](QPushButton *target, const char *caption, const char *hint) {
        target->setText(LangText(QString::fromLatin1(caption)));
        target->setToolTip(LangText(QString::fromLatin1(hint)));
    };
    set(btnSkip, "IMP_SKIP", "IMP_SKIP_HINT");
    set(btnSkipAll, "IMP_SKIP_ALL", "IMP_SKIP_ALL_HINT");
    set(btnReplace, "IMP_REPLACE", "IMP_REPLACE_HINT");
    set(btnReplaceAll, "IMP_REPLACE_ALL", "IMP_REPLACE_ALL_HINT");
    set(btnRename, "ALS_NAVPANEL_RENAME", "IMP_INPUT_NEW_FILE_NAME");
    set(BtnStop, "ALS_STOP", "ALS_STOP");
    lblSourceFile->setText(LangText(QStringLiteral("IMP_SOURCE_FILE")));
    lblExFile->setText(LangText(QStringLiteral("IMP_EX_FILE")));
    // ShowFiles reads this text back, so it must be set before the window is shown; otherwise the
    // question is composed from an empty string.
    lblFileAlrExists->setText(LangText(QStringLiteral("IMP_FILE_ALR_EXISTS")));
    setWindowTitle(LangText(QStringLiteral("IMP_EX_FILE1")));
}

// Places the buttons from the bottom edge and the question from the top, then gives the group box
// the height left between them. The order matters, since each step uses positions worked out
// before it.
void TfmRewrite::LayoutControls()
{
    const int buttonTop = height() - k_Margin - 30;
    const QList<QPushButton *> buttons = {btnSkip, btnSkipAll, btnReplace, btnReplaceAll, btnRename, BtnStop};
    // Six buttons share the width left by two margins and five gaps of 6. At a width of 707 that
    // is 657 / 6 = 109, and the rounding leaves 3 pixels spare at the right.
    const int buttonWidth = (width() - 2 * k_Margin - 5 * 6) / 6;
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setGeometry(k_Margin + i * (buttonWidth + 6), buttonTop, buttonWidth, 30);

    const int lineHeight = lbExist->fontMetrics().lineSpacing();
    lbExist->setGeometry(k_Margin, k_Margin, width() - 2 * k_Margin, 4 * lineHeight + 5);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 before the gap of 5.
    // With a line height of 16 the question is 69 high, its bottom is 78 and the group starts at
    // 84.
    const int groupTop = lbExist->geometry().bottom() + 1 + 5;
    GroupBox1->setGeometry(k_Margin, groupTop, width() - 2 * k_Margin, buttonTop - 5 - groupTop);

    const int groupHeight = GroupBox1->height();
    const int middle = GroupBox1->width() / 2;
    const int labelHeight = lineHeight + 2;
    // The pictures start below two label rows, the heading and the path. With a line height of 16
    // a row is 18, so boxTop is 12 + 36 + 4 = 52.
    const int boxTop = 12 + 2 * labelHeight + 4;
    // Each half loses 5 pixels on both sides. A group 687 wide has its middle at 343, giving boxes
    // 333 wide that start at 5 and 348.
    const int boxWidth = middle - 5 - 5;
    const int boxHeight = groupHeight - boxTop - 5;
    Bevel1->setGeometry(middle - 1, 12, 2, groupHeight - 12 - 5);
    PaintBox1->setGeometry(5, boxTop, boxWidth, boxHeight);
    PaintBox2->setGeometry(middle + 5, boxTop, boxWidth, boxHeight);
    lblSourceFile->setGeometry(5, 12, boxWidth, labelHeight);
    Label1->setGeometry(5, 12 + labelHeight, k_PathWidth, labelHeight);
    lblExFile->setGeometry(PaintBox2->x(), 12, boxWidth, labelHeight);
    Label2->setGeometry(PaintBox2->x(), 12 + labelHeight, k_PathWidth, labelHeight);
}

void TfmRewrite::ShowFiles()
{
    // Must come before the paths are shortened, because they are measured against the label widths
    // set here. It also picks up a window size or font changed since construction.
    LayoutControls();
    lbExist->setText(ComposeExistsQuestion(lblFileAlrExists->text(), TargetPath));
    const auto shorten = [](QLabel *label, const QString &path) {
        const QFontMetrics metrics = label->fontMetrics();
        label->setText(ShortenPathToWidth(path, label->contentsRect().width(),
                                          [&metrics](const QString &text) { return metrics.horizontalAdvance(text); }));
        // The tool tip keeps the full path, which the label may show only in part.
        label->setToolTip(path);
    };
    shorten(Label1, Item.Path);
    shorten(Label2, TargetPath);
    // Replaces the picture of an earlier showing even when reading fails, so an old thumbnail
    // cannot stay beside a new path.
    ExistingThumbnail = ReadThumbnail(TargetPath);
    // Size and pixel size are read even when no thumbnail could be made.
    TImageFileInfo info;
    // An unreadable file gets an invalid size, -1 by -1, instead of keeping the previous file's
    // size.
    ExistingSize = GetImageFileInfo(TargetPath, info) ? QSize(int(info.Width), int(info.Height)) : QSize();
    const QFileInfo existing(TargetPath);
    // -1 marks a missing file and so keeps it apart from an existing file of 0 bytes.
    ExistingBytes = existing.exists() ? existing.size() : -1;
    PaintBox1->update();
    PaintBox2->update();
}

// The files are read again on each show event, so a reused window follows the fields' current
// values.
void TfmRewrite::showEvent(QShowEvent *event)
{
    TfmParent::showEvent(event);
    ShowFiles();
}

void TfmRewrite::PaintSource(QPainter &painter)
{
    // The source is drawn with the item's orientation, so a turn chosen for it is passed on to the
    // drawing.
    DrawPreview(painter, SourcePreview, SourceSize, PaintBox1->rect(), Item.Orientation);
}

void TfmRewrite::PaintExisting(QPainter &painter)
{
    // The existing file has no orientation from the strip, so a fixed 0 is passed, whatever the
    // source item's value is.
    DrawPreview(painter, ExistingThumbnail, ExistingSize, PaintBox2->rect(), 0);
}

} // namespace korvane
