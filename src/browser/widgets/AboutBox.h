#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QWidget;

namespace korvane {

// The about box: the program's name, its version and release, and the notices
// of its makers. It closes on any key and fades out on every close.
class TAboutBox1 : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutBox1(QWidget *parent = nullptr);

    // "Version 2.02  Release 25 May 2009" in the current language and the
    // system's month names.
    static QString VersionLine();
    static QString MemoText();

    QWidget *Image1;
    QLabel *Label3;
    QLabel *Label1;
    QPlainTextEdit *MemoDoAbout1;

protected:
    void keyReleaseEvent(QKeyEvent *event) override;
    void done(int result) override;

private:
    void FormCreate();
    // The opacity falls in steps of 8 of 255, the events pending after each
    // step running, before the box goes.
    void FadeOut();

    bool m_closing = false;
};

} // namespace korvane
