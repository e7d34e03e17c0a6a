#pragma once

#include <QDialog>

namespace korvane {

// A window or frame whose captions come from the language object. The main
// window has every one of them translate itself again after a change of
// language (LocalizeForms).
class TLocalizable
{
public:
    virtual ~TLocalizable() = default;
    // Reads every caption and hint again from the language object.
    virtual void Localize() = 0;
};

// The base of most dialogs: it joins the form list while it lives, takes the
// current design and translates its captions when shown.
class TfmParent : public QDialog, public TLocalizable
{
    Q_OBJECT

public:
    explicit TfmParent(QWidget *parent = nullptr);
    ~TfmParent() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_designed = false;
};

// Has every form and frame of the form list translate its captions again.
void LocalizeForms();

} // namespace korvane
