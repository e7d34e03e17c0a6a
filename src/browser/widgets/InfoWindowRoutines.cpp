#include "browser/widgets/InfoWindowRoutines.h"

#include "browser/ViewerLauncher.h"
#include "safes/EncRec.h"
#include "shared/CustUtils.h"
#include "shared/widgets/EditIPTC.h"
#include "shared/widgets/vqz_messages.h"

#include <QFileInfo>

namespace korvane {

namespace {

bool IsSafeFile(const QString &fileName)
{
    return QFileInfo(fileName).suffix().compare(QLatin1String("enc"), Qt::CaseInsensitive) == 0;
}

} // namespace

TInfoWindowRoutines::TInfoWindowRoutines(TViewerLauncher &launcher, QWidget *dialogParent)
    : m_launcher(launcher), m_dialogParent(dialogParent)
{
}

bool TInfoWindowRoutines::GetReadableFile(QString &fileName)
{
    TWorkingCopy copy;
    if (!m_launcher.DecryptForViewer(fileName, copy))
        return false;
    m_readable = std::move(copy);
    return true;
}

bool TInfoWindowRoutines::RunIptcEditor(const QString &fileName, int itemId, QWidget *owner)
{
    Q_UNUSED(itemId) // the safe file's trailer names its catalogue row
    QString edited = fileName;
    TWorkingCopy copy;
    TEncRec trailer;
    const bool fromSafe = IsSafeFile(fileName);
    // A safe file of a closed safe cannot be read: there is nothing to edit.
    if (fromSafe && !m_launcher.DecryptForViewer(edited, copy, &trailer))
        return false;
    TfmEditIPTC editor(owner ? owner : m_dialogParent);
    editor.SetHistoryKey(GetInfoRecsPath());
    editor.FileList().clear();
    editor.FileList().append(edited);
    editor.LoadFromFirstFile();
    const bool confirmed = editor.exec() == mrOk;
    // The edited copy goes back into the safe file; a cancelled one just goes.
    if (confirmed && fromSafe)
        m_launcher.ReencryptViewedFile(copy, trailer);
    return confirmed;
}

bool TInfoWindowRoutines::OpenInViewer(const QString &fileName)
{
    return m_launcher.ViewImages(fileName);
}

} // namespace korvane
