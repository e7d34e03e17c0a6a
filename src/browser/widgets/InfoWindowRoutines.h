#pragma once

#include "safes/WorkingCopy.h"
#include "shared/widgets/InfoWindowActions.h"

class QWidget;

namespace korvane {

class TViewerLauncher;

// The main program's routines behind the information window: safe files of
// open safes are read, edited and viewed through decrypted working copies,
// the IPTC editor keeps its presets in "InfoRecs.ini", and pictures go to
// the viewer through the launcher. The main window owns it beside the window.
class TInfoWindowRoutines : public TInfoWindowActions
{
public:
    // dialogParent: the window the IPTC editor is modal to.
    TInfoWindowRoutines(TViewerLauncher &launcher, QWidget *dialogParent);

    bool GetReadableFile(QString &fileName) override;
    bool RunIptcEditor(const QString &fileName, int itemId, QWidget *owner) override;
    bool OpenInViewer(const QString &fileName) override;

private:
    TViewerLauncher &m_launcher;
    QWidget *m_dialogParent;
    // The copy the window reads last: it goes with the next one, or with
    // this object (the window removes the file itself once read).
    TWorkingCopy m_readable;
};

} // namespace korvane
