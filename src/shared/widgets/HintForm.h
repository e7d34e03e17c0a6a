#pragma once

#include "shared/widgets/ParentHintForm.h"

#include <QIcon>
#include <QImage>
#include <QPointer>

#include <functional>

class QButtonGroup;
class QFrame;
class QLabel;
class QTimer;
class QToolBar;
class QToolButton;

namespace korvane {

class TfrInfo;

// The information window: a caption panel with the file name, pin and close
// button, a tool bar with rating, rotation and section buttons, and the
// information frame filling the rest. Unpinned it closes when the cursor
// leaves it or after a rating, rotation or view; pinned it stays.
class TfmHint : public TfmParentHint
{
    Q_OBJECT

public:
    // Whose size settings the window keeps: the main program's or the importer's.
    enum TSizeSettings { ssMain, ssImporter };

    explicit TfmHint(QWidget *parent = nullptr, TSizeSettings sizes = ssMain);
    ~TfmHint() override;

    TfrInfo *Frame() const { return m_frame; }
    void SetFileName(const QString &value);
    QString GetFileName() const;
    void SetThumbnail(const QImage &bitmap);
    void UpdateInfo();
    int GetSection() const;
    void SelectSection(int section);
    void RefreshLayout() override;
    bool Pinned() const { return m_pinned; }
    void SetPinned(bool value);
    QString TranslateText(const QString &key) const;
    void Localize() override;

    // Disabled while the window is open and unpinned.
    QPointer<QWidget> OwnerForm;
    // Becomes active again when the window closes.
    QPointer<QWidget> ReturnControl;
    int ItemId = -1;
    std::function<void(int)> OnRate;
    std::function<void(bool)> OnRotate;

    // Components
    QWidget *AdvDockPanel1 = nullptr;
    QToolBar *AdvToolBar1 = nullptr;
    QToolButton *GlBtnR1 = nullptr, *GlBtnR2 = nullptr, *GlBtnR3 = nullptr, *GlBtnR4 = nullptr, *GlBtnR5 = nullptr;
    QToolButton *GlBtnR0 = nullptr;
    QToolButton *GlBtnR90minus = nullptr, *GlBtnR90plus = nullptr;
    QToolButton *gbPicture = nullptr, *gbHistogram = nullptr, *gbInfo = nullptr, *gbExif = nullptr, *gbIPTC = nullptr;
    QFrame *AdvPanel1 = nullptr;
    QLabel *lbFileName = nullptr;
    QToolButton *gbtnCloseWin = nullptr, *gbtnPin = nullptr, *btnMessageType = nullptr;
    QTimer *Timer1 = nullptr;
    QIcon ImageListMenu[2]; // the pin: unpinned, pinned

    // Handlers
    void GlBtnR1Click(int tag);
    void GlBtnR90minusClick();
    void GlBtnR90plusClick();
    void gbtnPinClick();
    void gbtnCloseWinClick();
    void AdvPanel1MouseDown();
    void Timer1Timer();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // What both closing paths share: the owner back, unpinned, timer stopped.
    virtual void FormClose();

private:
    QToolButton *AddButton(const QString &text, const char *icon);
    QToolButton *SectionButton(int section) const;

    TfrInfo *m_frame = nullptr;
    QButtonGroup *m_sections = nullptr;
    TSizeSettings m_sizes;
    bool m_pinned = false;
};

} // namespace korvane
