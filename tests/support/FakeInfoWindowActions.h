#pragma once

#include "shared/widgets/InfoWindowActions.h"

#include <functional>

namespace korvane::test {

// Information-window actions that a test answers; each does nothing and
// answers false unless the test sets it.
class TFakeInfoWindowActions : public TInfoWindowActions
{
public:
    std::function<bool(QString &)> ReadableFile;
    std::function<bool(const QString &, int)> IptcEditor;
    QWidget *IptcOwner = nullptr;
    std::function<bool(const QString &)> Viewer;

    bool GetReadableFile(QString &fileName) override { return ReadableFile && ReadableFile(fileName); }
    bool RunIptcEditor(const QString &fileName, int itemId, QWidget *owner) override
    {
        IptcOwner = owner;
        return IptcEditor && IptcEditor(fileName, itemId);
    }
    bool OpenInViewer(const QString &fileName) override { return Viewer && Viewer(fileName); }
};

} // namespace korvane::test
