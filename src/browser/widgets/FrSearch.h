#pragma once

#include "browser/SearchCondition.h"
#include "browser/ViewRequest.h"
#include "shared/widgets/ParentFrame.h"

#include <functional>

class QAction;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace korvane {

class TDbConnection;

// The search form of a browser panel: a panel per criterion the user chose
// from the criteria menu, "and" or "or" between them, and the start button
// that asks the panel to show what the criteria find.
class TfrSearch : public TFrParent
{
    Q_OBJECT

public:
    // On the data module's connection unless one is given (tests).
    explicit TfrSearch(QWidget *parent = nullptr, TDbConnection *connection = nullptr);
    ~TfrSearch() override;

    void Localize() override;

    TSearchCriteria Criteria() const;
    TDbStatement BuildCondition() const { return TSearchCondition::Build(Criteria()); }
    TViewRequest ViewRequest() const;

    void BtnStartSearchClick();
    // Toggles the criterion of a menu item: its panel shows or hides.
    void ToggleCriterion(QAction *item);
    // The close button of a criterion panel.
    void sbtnFileNameClick(QWidget *panel);
    // Presets: the end date becomes now, the begin date now minus the span.
    enum TPreset { prLast24Hours, prLast2Days, prLastWeek, prLastMonth, prLastYear };
    void ApplyDatePreset(bool exif, TPreset preset);

    // How an error is shown; the message dialog unless set (tests).
    void SetErrorReporter(std::function<void(const QString &key)> reporter) { m_reportError = std::move(reporter); }

    QScrollArea *sbSearch;
    QWidget *plFileName, *plFileDate, *plFileSize, *plFileFormat, *plExifdate, *plIptcKeywords, *plCameraModel;
    QLineEdit *EdFileName;
    QDateTimeEdit *dtpBegDate, *dtpEndDate, *dtpExifBegDate, *dtpExifEndDate;
    QToolButton *BtnDataPreset, *BtnExifDataPreset;
    QLineEdit *EdMinSize, *EdMaxSize;
    QComboBox *cbFileFormat;
    QLineEdit *EdIptcKeywords;
    QComboBox *cbCameraModel;
    QWidget *plSelect;
    QLabel *LbSearchType;
    QPushButton *BtnSelect;
    QRadioButton *rbAnd, *rbOR;
    QPushButton *BtnStartSearch;
    QMenu *MainMenu, *pmDatePreset, *pmExifDatePreset;
    QAction *miFileName, *miFileDate, *miFileSize, *miFileFormat, *miExifdate, *miIptckeywords, *miCameramodel;

signals:
    void SearchStarted(const korvane::TViewRequest &request);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TCriterion
    {
        QAction *Item;
        QWidget *Panel;
        QLabel *Label;
        QLabel *Label2 = nullptr;
    };

    QWidget *NewPanel(const char *name, int tag, QLabel *&label);
    QDateTimeEdit *NewDateEdit(const char *name);
    QMenu *NewPresetMenu(bool exif);
    void ShowCriterion(int tag, bool shown);
    void FillCameraList();
    void Relayout();

    TDbConnection *m_connection;
    QVBoxLayout *m_panels = nullptr;
    std::vector<TCriterion> m_criteria;
    std::vector<QAction *> m_presetItems[2];
    std::function<void(const QString &)> m_reportError;
};

} // namespace korvane
