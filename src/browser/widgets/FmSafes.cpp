/*
 * Wraps the safes frame in a window for managing safes. The frame does the work: button clicks are
 * passed to its commands, and the window adds the title, a remembered size and a refresh of the
 * host's lists on closing. The host is optional and not owned, so one that is given must outlive
 * the window's closing.
 */
#include "browser/widgets/FmSafes.h"

#include "browser/widgets/FrameSafes.h"
#include "shared/IniRegistry.h"
#include "shared/widgets/img_collection.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

// The explicit hide() matters: Qt shows a window's children along with it unless they were hidden
// by hand. A hidden button also takes no room in the layout.
QPushButton *NewButton(QWidget *parent, const char *name)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    button->hide();
    return button;
}

} // namespace

// The frame is created before the buttons because their connections need it as receiver.
TfmSafes::TfmSafes(QWidget *parent, TSafesHost *host) : TfmParent(parent), m_host(host)
{
    FrSafes = new TFrSafes(this, host);
    FrSafes->setObjectName(QStringLiteral("FrSafes"));
    FrSafes->SetManageMode(true);
    FrSafes->FillSafes(false);
    btnCreateSafe = NewButton(this, "btnCreateSafe");
    btnEditSafe = NewButton(this, "btnEditSafe");
    btnDeleteSafe = NewButton(this, "btnDeleteSafe");
    btnOpenSafe = NewButton(this, "btnOpenSafe");
    btnCloseSafe = NewButton(this, "btnCloseSafe");
    btnCancel = NewButton(this, "btnCancel");
    connect(btnCreateSafe, &QPushButton::clicked, FrSafes, &TFrSafes::CreateSafe);
    connect(btnEditSafe, &QPushButton::clicked, FrSafes, &TFrSafes::EditSelectedSafe);
    connect(btnDeleteSafe, &QPushButton::clicked, FrSafes, &TFrSafes::DeleteSelectedSafe);
    // A lambda supplies the two fixed arguments, which clicked cannot. Naming FrSafes as context
    // ends the connection when the frame is destroyed.
    connect(btnOpenSafe, &QPushButton::clicked, FrSafes, [this] { FrSafes->OpenSafeByPassword(true, false); });
    connect(btnCloseSafe, &QPushButton::clicked, FrSafes, &TFrSafes::CloseSelectedSafe);
    connect(btnCancel, &QPushButton::clicked, this, &TfmSafes::reject);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FrSafes, 1);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {btnCreateSafe, btnEditSafe, btnDeleteSafe, btnOpenSafe, btnCloseSafe, btnCancel})
        buttons->addWidget(button);
    layout->addLayout(buttons);

    TRegestrySettings settings;
    resize(settings.GetSafesFormWidth(), settings.GetSafesFormHeight());
}

// Saves the size however the window was closed. width() and resize() both leave out the window
// frame, so 600 saved is 600 restored and the window does not grow from one use to the next.
TfmSafes::~TfmSafes()
{
    TRegestrySettings settings;
    settings.SetSafesFormWidth(width());
    settings.SetSafesFormHeight(height());
}

// The constructor gives the buttons no text, so their captions first appear when this runs. The
// frame is passed the call to renew its own.
void TfmSafes::Localize()
{
    setWindowTitle(GetDesignTextCap(QStringLiteral("cap_safes")));
    btnCancel->setText(GetDesignText(QStringLiteral("ALS_FRM_CANCEL")));
    btnDeleteSafe->setText(GetDesignText(QStringLiteral("ALS_DELETE")));
    btnEditSafe->setText(GetDesignText(QStringLiteral("ALS_EDIT")));
    btnCreateSafe->setText(GetDesignText(QStringLiteral("cap_create")));
    btnOpenSafe->setText(GetDesignText(QStringLiteral("ALS_OPEN")));
    btnCloseSafe->setText(GetDesignText(QStringLiteral("ALS_FRM_CLOSE")));
    FrSafes->Localize();
}

// The refresh runs for every result, Cancel included, because the frame's commands act while the
// window is still open. It follows the base call, so the dialog is already finished when the host
// rebuilds its lists.
void TfmSafes::done(int result)
{
    TfmParent::done(result);
    if (m_host)
        m_host->RefreshSafesLists();
}

} // namespace korvane
