#pragma once

#include "shared/widgets/ParentForm.h"
#include "shared/zqSync.h"

class QPushButton;

namespace korvane {

class TFrSafes;
class TSafesHost;

// The manage-safes dialog: a window around the safes list in manage mode.
// The main window shows it for one showing and frees it after.
//
// It holds the program-wide catalogue lock for its whole life, from before
// its list is first read until it is destroyed, whichever way it goes: the
// scanner waits at its next catalogue statement meanwhile, and cannot add or
// change a safe under the user's eyes.
class TfmSafes : public TfmParent
{
    Q_OBJECT

public:
    explicit TfmSafes(QWidget *parent = nullptr, TSafesHost *host = nullptr);
    ~TfmSafes() override;
    void Localize() override;
    void done(int result) override;

    TFrSafes *FrSafes;
    // The frame's own row carries the same commands in manage mode, so these
    // stay hidden; they work like it when pressed.
    QPushButton *btnCreateSafe;
    QPushButton *btnEditSafe;
    QPushButton *btnDeleteSafe;
    QPushButton *btnOpenSafe;
    QPushButton *btnCloseSafe;
    QPushButton *btnCancel;

private:
    TDBLocker m_lock;
    TSafesHost *m_host;
};

} // namespace korvane
