#pragma once

#include "shared/widgets/HintForm.h"
#include "shared/zqSync.h"

#include <functional>
#include <optional>

namespace korvane {

// The main program's information window: the hint window with IPTC editing,
// viewing in the viewer and reading of safe files. While it is shown it holds
// the program-wide lock, so the scanner's catalogue work waits until it goes.
// The main program keeps one for its whole run and plugs in the safe-file,
// editor and viewer routines, which live above this library.
class TfmHintMy : public TfmHint
{
    Q_OBJECT

public:
    explicit TfmHintMy(QWidget *parent = nullptr);
    ~TfmHintMy() override;

    // A safe file of an open safe as a decrypted temporary copy
    // ("qsvt_temp_..."); false leaves the name as it is.
    std::function<bool(QString &)> DecryptToTemporaryCopy;
    // Runs the IPTC editor modally on the file (ItemId for a safe file's
    // catalogue row); true when the user confirmed.
    std::function<bool(const QString &, int)> RunIptcEditor;
    // Hands the file to the viewer and starts it; false when it could not.
    std::function<bool(const QString &)> OpenInViewer;

    void GetReadableFile(QString &fileName);
    void EditIptc();
    void ViewImage();
    bool HoldsCatalogueLock() const { return m_catalogueLock.has_value(); }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void FormClose() override;

private:
    void ReleaseCatalogueLock();

    // Taken when the window shows, given back when it hides, closes or is
    // freed, whichever comes first.
    std::optional<TDBLocker> m_catalogueLock;
};

} // namespace korvane
