/*
 * Builds a one-page dialog in code, loads the stored preferences into its check box and spin box,
 * and writes them back when OK is clicked. The constructor leaves the widgets without text;
 * Localize fills it in and relies on the widgets made there. Between loading and OK the edits live
 * in the widgets alone, so Cancel has nothing to undo.
 */
#include "browser/widgets/Preferences.h"

#include "browser/PreferenceValues.h"
#include "shared/MultiLang.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace korvane {

TfmPreferences::TfmPreferences(QWidget *parent) : TfmParent(parent)
{
    setObjectName(QStringLiteral("fmPreferences"));
    resize(422, 288);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 0);

    AdvOfficePager1 = new QTabWidget(this);
    AdvOfficePager1->setObjectName(QStringLiteral("AdvOfficePager1"));
    opGeneral = new QWidget;
    opGeneral->setObjectName(QStringLiteral("opGeneral"));
    auto *page = new QVBoxLayout(opGeneral);
    cbShowCaptions = new QCheckBox(opGeneral);
    cbShowCaptions->setObjectName(QStringLiteral("cbShowCaptions"));
    lbMinSize = new QLabel(opGeneral);
    lbMinSize->setObjectName(QStringLiteral("lbMinSize"));
    sedMinSize = new QSpinBox(opGeneral);
    sedMinSize->setObjectName(QStringLiteral("sedMinSize"));
    // Set before FormCreate loads the stored size: a spin box clamps setValue to its range, and
    // the default maximum of 99 would cut larger sizes.
    sedMinSize->setRange(0, TPreferenceValues::k_MaxMinImageSize);
    sedMinSize->setValue(0);
    lbMinSize->setBuddy(sedMinSize);
    page->addWidget(cbShowCaptions);
    page->addSpacing(8);
    page->addWidget(lbMinSize);
    page->addWidget(sedMinSize, 0, Qt::AlignLeft);
    page->addStretch(1);
    AdvOfficePager1->addTab(opGeneral, QString());
    outer->addWidget(AdvOfficePager1, 1);

    AdvPanel1 = new QWidget(this);
    AdvPanel1->setObjectName(QStringLiteral("AdvPanel1"));
    auto *buttons = new QHBoxLayout(AdvPanel1);
    buttons->addStretch(1);
    BtnOk = new QPushButton(AdvPanel1);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(AdvPanel1);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    outer->addWidget(AdvPanel1);

    connect(BtnOk, &QPushButton::clicked, this, [this] { BtnOkClick(); });
    // Closes with 2 where OK closes with 1. Both are non-zero, so a caller has to compare the
    // result with 1 instead of testing it for truth.
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(2); });

    FormCreate();
}

void TfmPreferences::FormCreate()
{
    const TPreferenceValues values = TPreferenceValues::Read();
    cbShowCaptions->setChecked(values.ShowCaptions);
    // A stored size outside the spin box's range is clamped here, and OK then writes back the
    // clamped number.
    sedMinSize->setValue(values.MinImageSize);
}

void TfmPreferences::Localize()
{
    setWindowTitle(LangText("ALS_2PREFERENCES"));
    BtnOk->setText(LangText("ALS_OK"));
    BtnOk->setToolTip(LangText("ALS_OK"));
    BtnCancel->setText(LangText("ALS_FRM_CANCEL"));
    BtnCancel->setToolTip(LangText("hint_cancel"));
    cbShowCaptions->setText(LangText("cap_show_captions"));
    cbShowCaptions->setToolTip(LangText("hint_show_captions"));
    // Looked up by page, so the title still lands on the right tab if pages are added or
    // reordered.
    const int index = AdvOfficePager1->indexOf(opGeneral);
    AdvOfficePager1->setTabText(index, LangText("ALS_GENERAL"));
    AdvOfficePager1->setTabToolTip(index, LangText("hint_general"));
    lbMinSize->setText(LangText("ALS_MIN_FILE_SIZE"));
}

void TfmPreferences::BtnOkClick()
{
    TPreferenceValues values;
    values.ShowCaptions = cbShowCaptions->isChecked();
    values.MinImageSize = sedMinSize->value();
    values.Write();
    // Runs after Write, and only if a callback was set; it passes on the captions flag alone.
    if (SetShowCaptions)
        SetShowCaptions(values.ShowCaptions);
    done(1);
}

} // namespace korvane
