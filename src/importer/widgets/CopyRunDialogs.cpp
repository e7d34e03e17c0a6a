/*
 * Answers the questions and progress calls of a copy run on screen. The run calls in through the
 * TImportCopyUi methods; progress goes straight into the widgets of a borrowed progress window,
 * questions go through the prompts object with the owner as parent. The copy run holds the GUI
 * thread, so the progress methods pump the event loop to let clicks arrive and the window repaint.
 * One flag, set by the first delete report, marks the change from copying to deleting and alters
 * what StopRequested counts as a stop.
 */
#include "importer/widgets/CopyRunDialogs.h"

#include "importer/ExistsQuestion.h"
#include "importer/LangText.h"
#include "importer/Log.h"
#include "importer/widgets/FormCopyProgress.h"
#include "importer/widgets/FormRewrite.h"
#include "importer/widgets/ImportPrompts.h"
#include "importer/widgets/PaintBox.h"
#include "shared/widgets/vqz_messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>

namespace korvane {

namespace {

constexpr int k_FileSteps = 20;

void ShowShortened(QLabel *label, const QString &path)
{
    // The text is cut to the label's width at this moment, so a later resize does not cut it anew;
    // the tooltip keeps the full path.
    const QFontMetrics metrics = label->fontMetrics();
    label->setText(ShortenPathToWidth(path, label->width(),
                                      [&metrics](const QString &text) { return metrics.horizontalAdvance(text); }));
    label->setToolTip(path);
}

} // namespace

TCopyRunDialogs::TCopyRunDialogs(TfmCopyProgress &progress, QWidget *owner, TImportPrompts &prompts,
                                 std::function<QImage(const TStripItemDataObj &)> previewOf,
                                 std::function<bool()> externalStop)
    : m_progress(progress), m_owner(owner), m_prompts(prompts), m_previewOf(std::move(previewOf)),
      m_externalStop(std::move(externalStop))
{
}

TCopyRunDialogs::~TCopyRunDialogs() = default;

int TCopyRunDialogs::Message(const QString &key, const QString &captionKey, int kind, int defaultButton, int buttonSet)
{
    TPromptMessage message;
    message.Key = key;
    message.Text = LangText(key);
    message.Caption = LangText(captionKey);
    message.Kind = kind;
    message.DefaultButton = defaultButton;
    message.ButtonSet = buttonSet;
    return m_prompts.Message(message, m_owner);
}

bool TCopyRunDialogs::ConfirmLowSpace(qint64 needed, qint64 available)
{
    qCInfo(lcImporter, "copy: %lld bytes marked, %lld available", static_cast<long long>(needed),
           static_cast<long long>(available));
    // Yes alone lets the copy go on; a dialog closed in another way counts as a refusal.
    return Message(QString::fromLatin1(ImportCopyText::k_FreeSpace),
                   QString::fromLatin1(ImportCopyText::k_FreeSpaceCaption), 1, 2, 3) == mrYes;
}

void TCopyRunDialogs::ShowItem(const TStripItemDataObj &item, const QString &target, int done, int total)
{
    // The maximum goes first because QProgressBar ignores a value outside its range: with an old
    // maximum of 5, a value of 8 would be dropped.
    m_progress.pbProc->setMaximum(total);
    m_progress.pbProc->setValue(done);
    m_progress.Preview = m_previewOf ? m_previewOf(item) : QImage();
    m_progress.Orientation = item.Orientation;
    m_progress.PixelSize = QSize(item.Width, item.Height);
    ShowShortened(m_progress.lbSrc, item.Path);
    ShowShortened(m_progress.lbDest, target);
    m_progress.PaintBox1->update();
    QCoreApplication::processEvents();
}

void TCopyRunDialogs::FileProgress(int step)
{
    // A step of 5 out of 20 fills a quarter of the bar.
    m_progress.pbFile->setMaximum(k_FileSteps);
    m_progress.pbFile->setValue(step);
    QCoreApplication::processEvents();
}

bool TCopyRunDialogs::StopRequested()
{
    // Waiting clicks are delivered before the flags are read, so a stop just pressed counts now.
    // Once sources are being deleted, a hidden window is no longer taken as a stop; the Stopped
    // flag and the outside stop still are.
    QCoreApplication::processEvents();
    // The window closed by its title bar stops the run as well.
    return m_progress.Stopped || (!m_deleting && !m_progress.isVisible()) || (m_externalStop && m_externalStop());
}

TFileExistsReply TCopyRunDialogs::AskFileExists(const TStripItemDataObj &item, const QString &existing)
{
    if (!m_rewrite)
        m_rewrite = std::make_unique<TfmRewrite>(m_owner);
    // The same question window serves later conflicts, so each field is filled again for the
    // current pair of files.
    TfmRewrite &question = *m_rewrite;
    question.Item = item;
    question.TargetPath = existing;
    question.SourceSize = QSize(item.Width, item.Height);
    question.SourcePreview = m_previewOf ? m_previewOf(item) : QImage();
    question.Placeholder = m_progress.Placeholder;
    const int result = m_prompts.AskFileExists(question);
    const TFileExistsAnswer answer = FileExistsAnswerFromResult(result);
    // Rename is the one answer that needs a second prompt, which starts from the item's present
    // target name.
    if (answer != TFileExistsAnswer::Rename)
        return {answer, {}};
    const QString name =
        m_prompts.AskNewName(LangText(QString::fromLatin1(ImportCopyText::k_RenameCaption)),
                             LangText(QString::fromLatin1(ImportCopyText::k_RenamePrompt)), item.DestName, m_owner);
    return {answer, name};
}

void TCopyRunDialogs::CopyFailed(const QString &target, const QString &error)
{
    qCWarning(lcImporter, "copy to %s failed: %s", qPrintable(target), qPrintable(error));
    Message(QString::fromLatin1(ImportCopyText::k_CopyError), QString::fromLatin1(ImportCopyText::k_CopyErrorCaption),
            2, 1, 1);
}

bool TCopyRunDialogs::ConfirmDeleteCopies(const QStringList &created)
{
    (void)created;
    return Message(QString::fromLatin1(ImportCopyText::k_DeleteCopies),
                   QString::fromLatin1(ImportCopyText::k_DeleteCopiesCaption), 0, 2, 3) == mrYes;
}

void TCopyRunDialogs::ReportSkipped(const std::vector<TSkippedCopy> &skipped)
{
    for (const TSkippedCopy &file : skipped)
        qCInfo(lcImporter, "not copied: %s (%s)", qPrintable(file.Path), qPrintable(file.ReasonKey));
    TPromptMessage message;
    message.Key = QString::fromLatin1(ImportCopyText::k_Skipped);
    message.Text = TImportCopier::SkippedText(skipped);
    message.Caption = LangText(QString::fromLatin1(ImportCopyText::k_SkippedCaption));
    message.Kind = 1;
    m_prompts.Message(message, m_owner);
}

bool TCopyRunDialogs::DeleteSourcesWanted(bool preset)
{
    (void)preset;
    // A click on the delete box still waiting in the queue is handled before the box is read.
    QCoreApplication::processEvents();
    return m_progress.cbDelete->isChecked();
}

void TCopyRunDialogs::DeleteProgress(int done, int total)
{
    // The caption changes on the first report; later ones just move the bar.
    if (!m_deleting) {
        m_deleting = true;
        m_progress.lblCopy->setText(LangText(QString::fromLatin1(ImportCopyText::k_DeletingSources)));
    }
    m_progress.pbProc->setMaximum(total);
    m_progress.pbProc->setValue(done);
    QCoreApplication::processEvents();
}

} // namespace korvane
