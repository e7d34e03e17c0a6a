#pragma once

#include <QString>

class QWidget;

namespace korvane {

// What the information window needs from the program that shows it: reading
// safe files, the IPTC editor and the viewer live above this library. The
// main program hands one to the window when it makes it.
class TInfoWindowActions
{
public:
    virtual ~TInfoWindowActions() = default;

    // A safe file of an open safe becomes a decrypted temporary copy
    // ("qsvt_temp_..."); false leaves the name as it is.
    virtual bool GetReadableFile(QString &fileName) = 0;
    // Runs the IPTC editor modally on the file (itemId: the catalogue row of
    // a safe file) in front of `owner`, the pinned information window that
    // stays on top of everything else, or of the program's window when it is
    // null; true when the user confirmed.
    virtual bool RunIptcEditor(const QString &fileName, int itemId, QWidget *owner) = 0;
    // Hands the file to the viewer and starts it; false when it could not.
    virtual bool OpenInViewer(const QString &fileName) = 0;
};

} // namespace korvane
