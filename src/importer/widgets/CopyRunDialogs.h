#pragma once

#include "importer/ImportCopier.h"

#include <QImage>

#include <functional>
#include <memory>

class QWidget;

namespace korvane {

class TfmCopyProgress;
class TfmRewrite;
class TImportPrompts;

// The copy run's questions and progress as the importer shows them: the
// copy-progress window, the file-exists question, the rename input and the
// message boxes. The run itself stays GUI-free; this only answers it.
class TCopyRunDialogs final : public TImportCopyUi
{
public:
    // previewOf: the strip's cached preview of an item, null when none;
    // externalStop: a stop asked from outside the window (the importer
    // closing, its card removed).
    TCopyRunDialogs(TfmCopyProgress &progress, QWidget *owner, TImportPrompts &prompts,
                    std::function<QImage(const TStripItemDataObj &)> previewOf, std::function<bool()> externalStop);
    ~TCopyRunDialogs() override;

    bool ConfirmLowSpace(qint64 needed, qint64 available) override;
    void ShowItem(const TStripItemDataObj &item, const QString &target, int done, int total) override;
    void FileProgress(int step) override;
    bool StopRequested() override;
    TFileExistsReply AskFileExists(const TStripItemDataObj &item, const QString &existing) override;
    void CopyFailed(const QString &target, const QString &error) override;
    bool ConfirmDeleteCopies(const QStringList &created) override;
    // The progress window's delete box as it stands when the copies are done.
    bool DeleteSourcesWanted(bool preset) override;
    void DeleteProgress(int done, int total) override;
    void ReportSkipped(const std::vector<TSkippedCopy> &skipped) override;

    // The file-exists question, made on its first use; tests answer it.
    TfmRewrite *Rewrite() const { return m_rewrite.get(); }

private:
    int Message(const QString &key, const QString &captionKey, int kind, int defaultButton, int buttonSet);

    TfmCopyProgress &m_progress;
    QWidget *m_owner;
    TImportPrompts &m_prompts;
    std::function<QImage(const TStripItemDataObj &)> m_previewOf;
    std::function<bool()> m_externalStop;
    std::unique_ptr<TfmRewrite> m_rewrite;
    bool m_deleting = false;
};

} // namespace korvane
