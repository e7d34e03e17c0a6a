#pragma once

#include "shared/widgets/HintForm.h"
#include "shared/widgets/InfoWindowActions.h"
#include "shared/zqSync.h"

#include <optional>

namespace korvane {

// The main program's information window: the hint window with IPTC editing,
// viewing in the viewer and reading of safe files. While it is shown it holds
// the program-wide lock, so the scanner's catalogue work waits until it goes.
// The main program keeps one for its whole run; the safe-file, editor and
// viewer routines, which live above this library, come with its actions.
class TfmHintMy : public TfmHint
{
    Q_OBJECT

public:
    explicit TfmHintMy(TInfoWindowActions &actions, QWidget *parent = nullptr);
    ~TfmHintMy() override;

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

    TInfoWindowActions &m_actions;

    // Taken when the window shows, given back when it hides, closes or is
    // freed, whichever comes first.
    std::optional<TDBLocker> m_catalogueLock;
};

} // namespace korvane
