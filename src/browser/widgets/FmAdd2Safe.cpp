/*
 * Lets the user choose a target safe and then runs a TSafeMover over the items or file names it
 * was given. The mode lives in the mover, and SetMode derives the start button's picture and
 * texts, the caption and the visibility of the safes list from it. A press of the start button
 * goes through the questions in BtnNextClick to EncryptItems or DecryptItems, which share Run. The
 * mover must have its mode and its items before a run starts. A host, when given, hears of the end
 * through the gauge's after-run callback and again in done.
 */
#include "browser/widgets/FmAdd2Safe.h"
#include "shared/CustUtils.h"
#include "shared/widgets/WaitCursor.h"

#include "browser/widgets/FrameSafes.h"
#include "browser/widgets/GougeForm.h"
#include "browser/widgets/SafeMoveGouge.h"
#include "browser/widgets/SafesPictures.h"
#include "database/DM.h"
#include "shared/IniRegistry.h"
#include "shared/widgets/img_collection.h"
#include "shared/widgets/vqz_messages.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace korvane {

namespace {

// Null when there is no data module; the mover is then built with a null connection.
TDbConnection *CatalogueConnection()
{
    return DM ? DM->ArchDatabase() : nullptr;
}

const TOpenSafeList *OpenSafeList()
{
    return DM ? DM->OpenSafes() : nullptr;
}

} // namespace

TfmAdd2Safe::TfmAdd2Safe(QWidget *parent, TSafesHost *host)
    : TfmParent(parent), m_mover(CatalogueConnection(), OpenSafeList()), m_host(host)
{
    plMain = new QWidget(this);
    plMain->setObjectName(QStringLiteral("plMain"));
    FrSafes = new TFrSafes(plMain, host);
    FrSafes->setObjectName(QStringLiteral("FrSafes"));
    FrSafes->SetManageMode(true);
    // The dialog's own start button ends it; a second way out would leave
    // the user unsure whether anything was moved.
    FrSafes->btnClose->hide();
    FrSafes->FillSafes(false);
    auto *mainLayout = new QVBoxLayout(plMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->addWidget(FrSafes);

    AdvPanel1 = new QWidget(this);
    AdvPanel1->setObjectName(QStringLiteral("AdvPanel1"));
    BtnNext = new QPushButton(AdvPanel1);
    BtnNext->setObjectName(QStringLiteral("BtnNext"));
    // Push buttons in a dialog are auto-default, so without this an Enter pressed elsewhere in it
    // could start the move.
    BtnNext->setAutoDefault(false);
    BtnNext->setMinimumHeight(32);
    // In its own style sheet: the dialog's design sets the fonts of all its
    // buttons again when it is shown.
    BtnNext->setStyleSheet(QStringLiteral("font-weight: bold;"));
    connect(BtnNext, &QPushButton::clicked, this, &TfmAdd2Safe::BtnNextClick);
    auto *bottom = new QHBoxLayout(AdvPanel1);
    bottom->setContentsMargins(6, 6, 6, 6);
    bottom->addStretch();
    bottom->addWidget(BtnNext);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(plMain, 1);
    layout->addWidget(AdvPanel1);

    TRegestrySettings settings;
    resize(settings.GetSafesFormWidth(), settings.GetSafesFormHeight());
    // Comes last because SetMode reaches for BtnNext and plMain, which must exist by then.
    SetMode(TSafeMoveMode::EncryptItems);
}

TfmAdd2Safe::~TfmAdd2Safe()
{
    // The list goes while the lock is still held; the size is the manage
    // dialog's too.
    delete FrSafes;
    // Localize tests this pointer, so it must not go on pointing at the deleted frame.
    FrSafes = nullptr;
    TRegestrySettings settings;
    settings.SetSafesFormWidth(width());
    settings.SetSafesFormHeight(height());
}

void TfmAdd2Safe::SetMode(TSafeMoveMode mode)
{
    m_mover.SetMode(mode);
    const bool encrypting = m_mover.IsEncrypting();
    BtnNext->setIcon(SafesPicture(encrypting ? spClosedSafe : spOpenSafe));
    // Only an encryption needs a target safe; a decryption finds each file's
    // safe by the password hash in the file.
    plMain->setVisible(encrypting);
    ModeTexts();
}

void TfmAdd2Safe::Localize()
{
    ModeTexts();
    if (FrSafes)
        FrSafes->Localize();
}

void TfmAdd2Safe::ModeTexts()
{
    const bool encrypting = m_mover.IsEncrypting();
    BtnNext->setText(GetDesignText(QLatin1String(encrypting ? "menu_encrypt_files" : "menu_decrypt_files")));
    BtnNext->setToolTip(GetDesignText(QLatin1String(encrypting ? "hint_encrypt_files" : "hint_decrypt_files")));
    UpdateCaption();
}

void TfmAdd2Safe::UpdateCaption()
{
    setWindowTitle(
        GetDesignTextCap(QLatin1String(m_mover.IsEncrypting() ? "menu_encrypt_files" : "menu_decrypt_files")));
}

void TfmAdd2Safe::SetItems(const TItemStructArr &items)
{
    const TWaitCursor wait;
    m_mover.SetItems(items);
}

void TfmAdd2Safe::SetFileNames(const QStringList &names)
{
    const TWaitCursor wait;
    m_mover.SetFileNames(names);
}

void TfmAdd2Safe::SelectSafe(int safeId)
{
    FrSafes->SelectSafe(safeId);
}

// Looks at the selection twice, before and after the opening, and compares the ids. If safe 3 was
// selected and the refilled list has safe 5 selected, the answer is false although a safe is open.
// An already open safe skips the opening and passes the second look as it is.
bool TfmAdd2Safe::EnsureSafeOpen()
{
    TNodeData node;
    if (!FrSafes->GetSelectedSafe(node))
        return false;
    if (!node.Open && !FrSafes->OpenSelectedSafe(false))
        return false;
    // Opening refills the list; the selection must still be the safe the
    // user chose.
    TNodeData now;
    return FrSafes->GetSelectedSafe(now) && now.Id == node.Id && now.Open;
}

TSafeMoveResult TfmAdd2Safe::EncryptItems(bool byNames)
{
    return Run(true, byNames);
}

TSafeMoveResult TfmAdd2Safe::DecryptItems(bool byNames)
{
    return Run(false, byNames);
}

TSafeMoveResult TfmAdd2Safe::Run(bool encrypting, bool byNames)
{
    TNodeData node;
    // With -1 the mover is told of no safe. A decryption can come here that way, since
    // BtnNextClick insists on a selection only when encrypting.
    m_mover.SelectSafe(FrSafes->GetSelectedSafe(node) ? node.Id : -1);
    TSafeMoveGouge gouge(this);
    if (m_ask)
        gouge.SetAsk(m_ask);
    gouge.SetAfterRun([this] {
        if (m_host)
            m_host->RefillPanels();
    });
    TSafeMoveHooks hooks = gouge.Hooks();
    if (m_fileCheck)
        hooks.FileExists = m_fileCheck;
    m_mover.SetHooks(hooks);
    // The hooks refer to the gauge of this run only.
    const auto forget = qScopeGuard([this] { m_mover.SetHooks({}); });
    TSafeMoveResult result = encrypting ? m_mover.EncryptItems(byNames) : m_mover.DecryptItems(byNames);
    UpdateCaption();
    // A run that was not refused ends the dialog through the virtual done, which also has the host
    // refresh its safes lists.
    if (!result.Refused)
        done(mrOk);
    return result;
}

// Both directions start here, but they ask differently. EncryptItems needs a selected, open safe
// and a yes; another encrypting mode needs the open safe and starts without a question; decrypting
// needs a yes and no safe.
void TfmAdd2Safe::BtnNextClick()
{
    const TSafeMoveMode mode = m_mover.Mode();
    const bool encrypting = m_mover.IsEncrypting();
    TNodeData node;
    if (encrypting && !FrSafes->GetSelectedSafe(node)) {
        Ask(GetDesignText(QStringLiteral("mess_sel_safe")), 0, 1);
        return;
    }
    if (encrypting && !EnsureSafeOpen())
        return;
    if (mode == TSafeMoveMode::EncryptItems) {
        // Read again because EnsureSafeOpen may have refilled the list, and the name goes into the
        // question.
        FrSafes->GetSelectedSafe(node);
        const QString question = GetDesignText(QStringLiteral("mess_add_to_safe")) + QStringLiteral("  \"") +
                                 node.Name + QStringLiteral("\" ?");
        if (Ask(question, 0, 2) != mrOk)
            return;
    } else if (!encrypting) {
        if (Ask(GetDesignText(QStringLiteral("mess_remove_from_safe")), 0, 2) != mrOk)
            return;
    }
    // Placed after the last early return, so that a cancelled question leaves the dialog on the
    // screen.
    hide();
    const bool byNames = mode == TSafeMoveMode::EncryptNames || mode == TSafeMoveMode::DecryptNames;
    if (encrypting)
        EncryptItems(byNames);
    else
        DecryptItems(byNames);
}

void TfmAdd2Safe::done(int result)
{
    // The lists are refreshed whatever the result, since a safe may have been opened here before
    // the user cancelled.
    TfmParent::done(result);
    if (m_host)
        m_host->RefreshSafesLists();
}

// The two questions go on with mrOk alone, so any other answer from the callback or the message
// dialog counts as no.
int TfmAdd2Safe::Ask(const QString &text, int kind, int buttonSet)
{
    if (m_ask)
        return m_ask(text, kind, buttonSet);
    return ShowMessageDlg(text, ApplicationTitle(), kind, nullptr, 0, 1, buttonSet, this);
}

} // namespace korvane
