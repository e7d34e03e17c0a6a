#pragma once

#include "shared/ReadablePicture.h"
#include "shared/widgets/ParentForm.h"

#include <QRect>
#include <QString>

class QLabel;
class QTimer;

namespace korvane {

// The quick view: a stay-on-top popup that shows one picture as large as the
// desktop allows, its caption naming the file and summing up its facts. The
// thumbnail view creates it, calls ShowImage and shows it; it closes when the
// cursor leaves it, on Esc or on a click, and frees itself on closing.
//
// A safe file's picture is read through the opener it is given (the safes
// live above this library): from memory where possible, else from a private
// working copy that is gone as soon as the picture is loaded.
class TfmQuickView : public TfmParent
{
    Q_OBJECT

public:
    explicit TfmQuickView(QWidget *parent = nullptr);
    ~TfmQuickView() override;

    void Localize() override;

    void SetSafePictureOpener(TSafePictureOpener opener) { m_safeOpener = std::move(opener); }
    // The desktop area the window is placed in; the screen's available area
    // unless set (tests).
    void SetWorkArea(const QRect &area) { m_workArea = area; }

    // Sizes the window, loads and draws the picture and sets the caption; the
    // caller shows the window afterwards.
    void ShowImage(const QString &name);
    // The information part of the caption for the file read under readName.
    QString GetInfoCaption(const QString &readName, const QString &plainName) const;

    QString FileName() const { return m_fileName; }
    QLabel *Image() const { return ImQuickView; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The language's caption and the shown file's facts.
    void SetCaption();
    void FormShow();
    void Timer1Timer();
    QRect WorkArea() const;
    QRect ClientRectOnScreen() const;

    QLabel *ImQuickView = nullptr;
    QTimer *Timer1 = nullptr;
    QString m_fileName;
    QString m_captionInfo;
    QRect m_workArea;
    TSafePictureOpener m_safeOpener;
};

} // namespace korvane
