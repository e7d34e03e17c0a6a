#pragma once

#include "platform/SingleInstanceLock.h"
#include "shared/CustUtils.h"
#include "shared/InstanceStart.h"
#include "shared/ProgramContext.h"
#include "shared/widgets/ProgramDesign.h"

#include <QMessageBox>

#include <functional>
#include <memory>

namespace korvane {

// The start and the end of each windowed program, once its application
// object exists and its names are set:
//  1. the catalogue module opens before any window or thread exists; without
//     it the program cannot run, so it says why and ends with 1;
//  2. one instance per session: claim takes the lock named lockName or hands
//     over to the instance that holds it, and a start that handed over ends
//     with 0 without a window;
//  3. the program context takes the catalogue module (published in catalogue
//     while it lives) and makes the other program-wide objects; runWindow
//     builds the main window on it, runs the event loop and answers the
//     program's exit code;
//  4. the window has ended when runWindow returns; the context ends in its
//     written order, and the lock is let go last.
template <class TCatalogue>
int RunWindowedProgram(TCatalogue *&catalogue, const QString &lockName,
                       const std::function<InstanceStart::TInstanceStart(TSingleInstanceLock &)> &claim,
                       const std::function<int(TProgramContext &)> &runWindow)
{
    auto opened = std::make_unique<TCatalogue>();
    if (!opened->IsOpen()) {
        QMessageBox::critical(nullptr, ApplicationTitle(), opened->ErrorMessage());
        return 1;
    }
    TSingleInstanceLock lock(lockName);
    if (claim(lock) == InstanceStart::TInstanceStart::HandedOver)
        return 0;
    TProgramContext context(PublishPart(catalogue, std::move(opened)), std::make_unique<TProgramDesign>());
    return runWindow(context);
}

} // namespace korvane
