/*
 * Edits the IPTC fields of a list of image files in one dialog, with a grid of presets for the
 * field in focus. LoadIptc fills the controls and keeps the loaded values in m_shown, Fields reads
 * the controls back, and both go into a TIptcWritePlan that writes the files, on OK or one at a
 * time for the caller. The event filter and the signals tie focus, typing and keys to the history:
 * entering a field shows its presets, leaving it stores its value. m_presetField says whose
 * presets the grid holds, so the two must change together.
 */
#include "shared/widgets/EditIPTC.h"

#include "shared/IptcWritePlan.h"
#include "shared/MultiLang.h"
#include "shared/widgets/img_collection.h"
#include "shared/widgets/vqz_messages.h"

#include <QCompleter>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QStringListModel>
#include <QTableWidget>
#include <QTextBlock>

#include <memory>

namespace korvane {

namespace {

constexpr int k_GridRowHeight = 21;
// Files written before the progress window appears for a long list.
constexpr int k_ProgressFrom = 2;

// The dialog serves both programs; the importer's design texts arrive
// unlooked-up, so the key is looked up first there.
QString Lang(const QString &key)
{
    if (DesignVariant() == dvImporter && MultiLangObj)
        return GetDesignText(MultiLangObj->GetText(key));
    return GetDesignText(key);
}

} // namespace

TfmEditIPTC::TfmEditIPTC(QWidget *parent) : TfmParent(parent)
{
    setObjectName(QStringLiteral("fmEditIPTC"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    const auto label = [this](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    lbCreator = label("lbCreator");
    lbCaption = label("lbCaption");
    lbCopyright = label("lbCopyright");
    lbKeyword = label("lbKeyword");
    lbTitle = label("lbTitle");
    lbLocation = label("lbLocation");
    lbHistory = label("lbHistory");
    cbCreator = MakeEdit("cbCreator");
    cbCaption = MakeEdit("cbCaption");
    cbCopyright = MakeEdit("cbCopyright");
    cbTitle = MakeEdit("cbTitle");
    cbLocation = MakeEdit("cbLocation");
    memKeywords = new QPlainTextEdit(this);
    memKeywords->setObjectName(QStringLiteral("memKeywords"));
    memKeywords->setTabChangesFocus(true);
    memKeywords->installEventFilter(this);
    connect(memKeywords, &QPlainTextEdit::textChanged, this, &TfmEditIPTC::memKeywordsChange);
    // The selected preset follows the line the cursor is on, so moving the cursor has to trigger
    // the same lookup as typing.
    connect(memKeywords, &QPlainTextEdit::cursorPositionChanged, this, &TfmEditIPTC::memKeywordsChange);

    Grid = new QTableWidget(0, 1, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->horizontalHeader()->hide();
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->verticalHeader()->hide();
    Grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Grid->verticalHeader()->setDefaultSectionSize(k_GridRowHeight);
    Grid->setShowGrid(false);
    Grid->installEventFilter(this);
    connect(Grid, &QTableWidget::cellClicked, this, [this](int row, int) { GridClickCell(row); });

    BtnOk = new QPushButton(this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(BtnOk, &QPushButton::clicked, this, &TfmEditIPTC::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TfmEditIPTC::reject);
    BuildLayout();
    // Comes last because it fills Grid and reads a label, so both must exist by now. The label is
    // still empty; Localize calls ShowPresets again once the texts are set.
    ShowPresets(efCreator);
}

TfmEditIPTC::~TfmEditIPTC()
{
    // The base class frees the controls after this object's members are gone,
    // and a control losing focus then would run a handler on them.
    for (QObject *child : findChildren<QObject *>()) {
        child->removeEventFilter(this);
        QObject::disconnect(child, nullptr, this, nullptr);
    }
}

QLineEdit *TfmEditIPTC::MakeEdit(const char *name)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    auto *completer = new QCompleter(new QStringListModel(edit), edit);
    completer->setCaseSensitivity(Qt::CaseSensitive);
    completer->setCompletionMode(QCompleter::InlineCompletion);
    edit->setCompleter(completer);
    edit->installEventFilter(this);
    // textEdited comes only from the user's typing, not from setText, so loading a file or
    // applying a preset to this edit does not move the grid's selection. editingFinished comes
    // when the edit loses the focus, and cbCreatorAccept then stores the value.
    connect(edit, &QLineEdit::textEdited, this, [this, edit] { cbCreatorChange(edit); });
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] { cbCreatorAccept(edit); });
    return edit;
}

void TfmEditIPTC::BuildLayout()
{
    auto *fields = new QGridLayout;
    fields->setColumnStretch(1, 1);
    const QList<QPair<QLabel *, QLineEdit *>> rows = {{lbCreator, cbCreator},
                                                      {lbCaption, cbCaption},
                                                      {lbCopyright, cbCopyright},
                                                      {lbTitle, cbTitle},
                                                      {lbLocation, cbLocation}};
    int row = 0;
    for (const auto &[caption, edit] : rows) {
        caption->setBuddy(edit);
        fields->addWidget(caption, row, 0);
        fields->addWidget(edit, row, 1);
        ++row;
    }
    lbKeyword->setBuddy(memKeywords);
    fields->addWidget(lbKeyword, row, 0, Qt::AlignTop);
    fields->addWidget(memKeywords, row, 1);
    fields->setRowStretch(row, 1);

    auto *presets = new QVBoxLayout;
    presets->addWidget(lbHistory);
    presets->addWidget(Grid, 1);

    auto *top = new QHBoxLayout;
    top->addLayout(fields, 3);
    top->addLayout(presets, 2);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    cbCreator->setMinimumWidth(300);
    Grid->setMinimumWidth(200);
    memKeywords->setMinimumHeight(110);
    // This order also decides where Enter goes, since cbCreatorKeyPress uses focusNextChild: from
    // cbCreator to cbCaption, and from cbLocation into the keywords.
    setTabOrder(cbCreator, cbCaption);
    setTabOrder(cbCaption, cbCopyright);
    setTabOrder(cbCopyright, cbTitle);
    setTabOrder(cbTitle, cbLocation);
    setTabOrder(cbLocation, memKeywords);
    setTabOrder(memKeywords, Grid);
    setTabOrder(Grid, BtnOk);
    setTabOrder(BtnOk, BtnCancel);
}

void TfmEditIPTC::SetHistoryKey(const QString &path)
{
    // The file name goes in first so that the completers and the grid are filled from the new
    // file's presets. For efKeywords the loop has no effect, because UpdateCompleter finds no line
    // edit for it.
    m_history.SetFileName(path);
    for (int field = 0; field < k_IptcEditFieldCount; ++field)
        UpdateCompleter(static_cast<TIptcEditField>(field));
    ShowPresets(static_cast<TIptcEditField>(m_presetField));
}

void TfmEditIPTC::LoadIptc(const QString &file)
{
    m_imageInfo.SetFileName(file);
    m_imageInfo.LoadFromFile();
    // This is the baseline that WriteFields and WriteIPTCToFiles hand to their plans. It is not
    // refreshed after a write, so it stays at the values of the file loaded last.
    m_shown = TIptcEditFields::FromHandler(m_imageInfo.IptcHandler());
    cbCreator->setText(m_shown.Creator);
    cbCaption->setText(m_shown.Caption);
    cbCopyright->setText(m_shown.Copyright);
    cbTitle->setText(m_shown.Title);
    cbLocation->setText(m_shown.Location);
    // One keyword per line; Fields and memKeywordsExit turn the lines back into a list with
    // MemoLinesToKeywords. setPlainText emits textChanged, so memKeywordsChange runs here too.
    memKeywords->setPlainText(m_shown.Keywords.join(QLatin1Char('\n')));
}

void TfmEditIPTC::LoadFromFirstFile()
{
    if (!m_fileList.isEmpty())
        LoadIptc(m_fileList.first());
}

TIptcEditFields TfmEditIPTC::Fields() const
{
    TIptcEditFields fields;
    fields.Creator = cbCreator->text();
    fields.Caption = cbCaption->text();
    fields.Copyright = cbCopyright->text();
    fields.Title = cbTitle->text();
    fields.Location = cbLocation->text();
    fields.Keywords = MemoLinesToKeywords(memKeywords->toPlainText());
    return fields;
}

void TfmEditIPTC::Localize()
{
    setWindowTitle(Lang(QStringLiteral("cap_edit_iptc")));
    // The labels are set before the closing ShowPresets, which builds its heading from a label's
    // text.
    lbCreator->setText(Lang(QStringLiteral("cap_creator")));
    lbCaption->setText(Lang(QStringLiteral("cap_caption")));
    lbCopyright->setText(Lang(QStringLiteral("ALS_COPYRIGHT")));
    lbKeyword->setText(Lang(QStringLiteral("cap_keyword")));
    lbTitle->setText(Lang(QStringLiteral("ALS_TITLE")));
    lbLocation->setText(Lang(QStringLiteral("cap_location")));
    lbHistory->setText(Lang(QStringLiteral("ALS_HISTORY")));
    BtnOk->setText(Lang(QStringLiteral("ALS_OK")));
    BtnCancel->setText(Lang(QStringLiteral("ALS_FRM_CANCEL")));
    cbCreator->setToolTip(Lang(QStringLiteral("hint_creator")));
    cbCaption->setToolTip(Lang(QStringLiteral("hint_caption")));
    cbCopyright->setToolTip(Lang(QStringLiteral("hint_copyright")));
    memKeywords->setToolTip(Lang(QStringLiteral("hint_keyword")));
    cbTitle->setToolTip(Lang(QStringLiteral("hint_title")));
    cbLocation->setToolTip(Lang(QStringLiteral("hint_location")));
    Grid->setToolTip(Lang(QStringLiteral("hint_history")));
    BtnOk->setToolTip(Lang(QStringLiteral("ALS_OK")));
    BtnCancel->setToolTip(Lang(QStringLiteral("hint_cancel")));
    // The presets heading names the field being edited.
    ShowPresets(static_cast<TIptcEditField>(m_presetField));
}

QLineEdit *TfmEditIPTC::EditOf(TIptcEditField field) const
{
    switch (field) {
    case efCreator:
        return cbCreator;
    case efCaption:
        return cbCaption;
    case efCopyright:
        return cbCopyright;
    case efTitle:
        return cbTitle;
    case efLocation:
        return cbLocation;
    case efKeywords:
        // Keywords live in a memo, not in a line edit. Callers take the null as the sign to use
        // memKeywords or to do nothing.
        break;
    }
    return nullptr;
}

TIptcEditField TfmEditIPTC::FieldOf(const QLineEdit *edit) const
{
    for (const TIptcEditField field : {efCreator, efCaption, efCopyright, efTitle, efLocation})
        if (EditOf(field) == edit)
            return field;
    return efKeywords;
}

QLabel *TfmEditIPTC::LabelOf(TIptcEditField field) const
{
    // The order has to match the values of TIptcEditField, because the field is the index: the
    // keywords label is at 3, ahead of title and location. The index must lie between 0 and 5.
    const QList<QLabel *> labels = {lbCreator, lbCaption, lbCopyright, lbKeyword, lbTitle, lbLocation};
    return labels.at(field);
}

void TfmEditIPTC::ShowPresets(TIptcEditField field)
{
    // The field and the grid change together, since SavePresets writes the grid's rows to the
    // field named here. A label "Title" gives the heading "Title (Presets)".
    m_presetField = field;
    FillGrid(m_history.Presets(field));
    lbHistory->setText(LabelOf(field)->text() + QStringLiteral(" (Presets)"));
}

void TfmEditIPTC::FillGrid(const QStringList &rows)
{
    // The row number is kept over the refill, not the row's text. With row 2 current, a new list
    // of 5 rows gets row 2 selected again, while a list of 2 rows fails the check below, as its
    // last row is 1. A value of -1 means that no row was current.
    const int current = Grid->currentRow();
    Grid->clearContents();
    Grid->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < rows.size(); ++row)
        Grid->setItem(row, 0, new QTableWidgetItem(rows.at(row)));
    if (current >= 0 && current < Grid->rowCount())
        Grid->setCurrentCell(current, 0);
}

QStringList TfmEditIPTC::GridRows() const
{
    QStringList rows;
    for (int row = 0; row < Grid->rowCount(); ++row)
        if (const QTableWidgetItem *item = Grid->item(row, 0))
            rows << item->text();
    return rows;
}

void TfmEditIPTC::UpdateCompleter(TIptcEditField field)
{
    if (QLineEdit *edit = EditOf(field))
        if (auto *model = qobject_cast<QStringListModel *>(edit->completer()->model()))
            model->setStringList(m_history.Presets(field));
}

void TfmEditIPTC::cbCreatorChange(QLineEdit *edit)
{
    // While the grid holds another field's presets, a match in it would select a row that has
    // nothing to do with this edit.
    if (FieldOf(edit) != m_presetField)
        return;
    const int row = TIptcHistory::FindPresetRow(GridRows(), edit->text());
    if (row >= 0)
        Grid->setCurrentCell(row, 0);
}

QString TfmEditIPTC::CurrentKeywordLine() const
{
    return memKeywords->textCursor().block().text();
}

void TfmEditIPTC::memKeywordsChange()
{
    if (m_presetField != efKeywords)
        return;
    const int row = TIptcHistory::FindPresetRow(GridRows(), CurrentKeywordLine());
    if (row >= 0)
        Grid->setCurrentCell(row, 0);
}

void TfmEditIPTC::cbCreatorAccept(QLineEdit *edit)
{
    const TIptcEditField field = FieldOf(edit);
    if (field == efKeywords)
        return;
    m_history.Accept(field, edit->text());
    UpdateCompleter(field);
    if (m_presetField == field)
        FillGrid(m_history.Presets(field));
}

bool TfmEditIPTC::cbCreatorKeyPress(const QKeyEvent &key)
{
    if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter)
        return false;
    // Enter walks through the fields instead of closing the dialog.
    focusNextChild();
    return true;
}

bool TfmEditIPTC::memKeywordsKeyDown(const QKeyEvent &key)
{
    // Only Alt with Enter is taken; plain Enter goes on to the memo and starts a new keyword line.
    if ((key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter) || !key.modifiers().testFlag(Qt::AltModifier))
        return false;
    ReplaceKeywordLine();
    return true;
}

void TfmEditIPTC::ReplaceKeywordLine()
{
    const QTableWidgetItem *item = Grid->currentItem();
    if (!item)
        return;
    // textCursor gives a copy, so the moves select the line without touching the visible cursor.
    // insertText replaces that selection, and EndOfBlock stops before the line break: with the
    // lines "sea" and "sky" and the cursor in the first, the preset "beach" leaves "beach" and
    // "sky".
    QTextCursor cursor = memKeywords->textCursor();
    cursor.movePosition(QTextCursor::StartOfBlock);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(item->text());
    memKeywords->setTextCursor(cursor);
}

void TfmEditIPTC::memKeywordsExit()
{
    m_history.AddKeywords(MemoLinesToKeywords(memKeywords->toPlainText()));
    if (m_presetField == efKeywords)
        FillGrid(m_history.Presets(efKeywords));
}

void TfmEditIPTC::ApplyPreset(int row)
{
    const QTableWidgetItem *item = Grid->item(row, 0);
    if (!item)
        return;
    const QString text = item->text();
    // In a line edit the preset replaces the whole text. For keywords there is no line edit, and
    // AddKeywordPreset works on the memo's lines instead.
    if (QLineEdit *edit = EditOf(static_cast<TIptcEditField>(m_presetField))) {
        edit->setText(text);
        return;
    }
    const QStringList lines = memKeywords->toPlainText().split(QLatin1Char('\n'));
    const QStringList result = TIptcHistory::AddKeywordPreset(lines, text);
    // setPlainText resets the cursor and the undo history, so an unchanged list is not written
    // back.
    if (result != lines)
        memKeywords->setPlainText(result.join(QLatin1Char('\n')));
}

void TfmEditIPTC::SavePresets()
{
    // m_presetField must still name the field the rows came from. That holds on leaving the grid,
    // because its FocusOut arrives before the next field's FocusIn calls ShowPresets.
    m_history.SetPresets(static_cast<TIptcEditField>(m_presetField), GridRows());
}

bool TfmEditIPTC::eventFilter(QObject *watched, QEvent *event)
{
    const auto *edit = qobject_cast<QLineEdit *>(watched);
    switch (event->type()) {
    case QEvent::FocusIn:
        // Focus on the grid changes nothing here, so it keeps the presets of the field the user
        // came from, and a click applies to that field.
        if (edit)
            ShowPresets(FieldOf(edit));
        else if (watched == memKeywords)
            memKeywordsEnter();
        break;
    case QEvent::FocusOut:
        if (watched == memKeywords)
            memKeywordsExit();
        else if (watched == Grid)
            GridExit();
        break;
    case QEvent::KeyPress: {
        const auto &key = static_cast<const QKeyEvent &>(*event);
        if (edit && cbCreatorKeyPress(key))
            return true;
        if (watched == memKeywords && memKeywordsKeyDown(key))
            return true;
        break;
    }
    default:
        break;
    }
    // Focus events are only observed and still go on to the control, which needs them for its
    // cursor and for editingFinished.
    return TfmParent::eventFilter(watched, event);
}

void TfmEditIPTC::WriteFields()
{
    // One file gets wmReplace, two or more get wmChangedOnly, where m_shown against Fields tells
    // what the user changed. The plan is built once, so the whole run works from the same values.
    const TIptcWritePlan plan(m_fileList.size() > 1 ? wmChangedOnly : wmReplace, m_shown, Fields());
    m_writeResult.Clear();
    std::unique_ptr<QProgressDialog> progress;
    if (m_fileList.size() >= k_ProgressFrom) {
        progress = std::make_unique<QProgressDialog>(this);
        progress->setLabelText(Lang(QStringLiteral("cap_edit_iptc")));
        progress->setCancelButton(nullptr);
        progress->setRange(0, static_cast<int>(m_fileList.size()));
        progress->setWindowModality(Qt::WindowModal);
    }
    int done = 0;
    for (const QString &file : std::as_const(m_fileList)) {
        plan.WriteFile(file, m_imageInfo, m_writeResult);
        if (progress)
            progress->setValue(++done);
    }
    progress.reset();
    ReportWriteFailures();
}

void TfmEditIPTC::BtnOkClick()
{
    // With writing off the dialog only closes; its controls keep their values, which
    // WriteIPTCToFiles reads afterwards.
    if (m_writeOnOk)
        WriteFields();
    done(mrOk);
}

bool TfmEditIPTC::WriteIPTCToFiles(const QString &file, TIptcWriteResult *result)
{
    // A separate TImageInfo keeps m_imageInfo out of this write. Without a result argument the
    // outcomes of many calls gather in m_writeResult, as nothing clears it here.
    TImageInfo info;
    const TIptcWritePlan plan(wmMerge, m_shown, Fields());
    return plan.WriteFile(file, info, result ? *result : m_writeResult);
}

void TfmEditIPTC::ReportWriteFailures()
{
    if (!m_writeResult.HasFailures())
        return;
    const QString text = m_writeResult.FailureText(Lang(QStringLiteral("mess_iptc_not_written")),
                                                   Lang(QStringLiteral("mess_iptc_not_written_more")));
    m_writeResult.Clear();
    ShowMessageDlg(text, QString(), 3, nullptr, 0, 1, 1, this);
}

void TfmEditIPTC::done(int result)
{
    // OK, Cancel and reject all pass through here, so the history is stored for a cancelled edit
    // as well. This has to run before the base closes the window, while the focus still tells
    // which field was being edited.
    FormClose();
    TfmParent::done(result);
}

void TfmEditIPTC::FormClose()
{
    // The field being edited stores its history as it is left, also when the
    // dialog closes from within it.
    QWidget *focused = focusWidget();
    // The window's own focus widget is known even while the window is inactive, so the value is
    // stored without waiting for a focus event.
    if (auto *edit = qobject_cast<QLineEdit *>(focused))
        cbCreatorAccept(edit);
    else if (focused == memKeywords)
        memKeywordsExit();
    else if (focused == Grid)
        GridExit();
    BtnOk->setFocus();
}

void TfmEditIPTC::reject()
{
    done(mrCancel);
}

} // namespace korvane
