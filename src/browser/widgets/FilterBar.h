#pragma once

#include "browser/ItemFilter.h"
#include "shared/widgets/ParentFrame.h"

#include <array>

class QAction;
class QActionGroup;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace korvane {

class TDbConnection;
class TFilterList;

// The filter bar of a thumbnail view: the button tbFilter with its menu of
// criteria, and the eight small panels above the list where the user sets a
// criterion's values and applies them with "Update" or Enter. The view makes
// it, hands itself over as the list to filter and keeps it for its own life;
// the bar owns the view's filter.
//
// Every view has a bar but few views ever show a panel, so the panels and
// their controls are made the first time a criterion is chosen or a panel is
// asked for; until then the control members below are null. Code that
// reaches into a control before choosing a criterion calls BuildPanels.
class TFilterBar : public TFrParent
{
    Q_OBJECT

public:
    // tbFilter goes into the view's tool bar when one is given, else to the
    // left of the panels. The catalogue is the data module's unless a
    // connection is given (tests).
    explicit TFilterBar(TFilterList *list, QWidget *parent = nullptr, QToolBar *toolBar = nullptr,
                        TDbConnection *connection = nullptr);
    ~TFilterBar() override;
    void Localize() override;

    TItemFilter &Filter() { return m_filter; }
    // The panel of a criterion (1 to 8), made first if need be; none for 0.
    QWidget *Panel(int kind);
    // Makes the panels and their controls, hidden, unless they exist.
    void BuildPanels();

    void btnFilterClick();
    void miFilterDuplicatesClick(QAction *entry);
    void pmFilterChange();
    void cbExifDateChange(int index);
    void tbFilterClick();
    void CollapseFilterPanels();

    QToolButton *tbFilter;
    QMenu *pmFilter;
    QAction *miFilterShowAll;
    QAction *miFilterFileName;
    QAction *miFilterKeyWords;
    QAction *miFilterRating;
    QAction *miFilterDate;
    QAction *miFilterCamera;
    QAction *miFilterType;
    QAction *miFilterSize;
    QAction *miFilterDuplicates;

    QWidget *plFileName = nullptr;
    QLabel *lbFileName = nullptr;
    QComboBox *cbCaption = nullptr;
    QLineEdit *EdFileName = nullptr;
    QPushButton *BtnUpdate1 = nullptr;

    QWidget *plKeywords = nullptr;
    QLabel *lbKeyWords = nullptr;
    QLineEdit *edKeyWord1 = nullptr;
    QComboBox *cbCond1 = nullptr;
    QLineEdit *edKeyWord2 = nullptr;
    QComboBox *cbCond2 = nullptr;
    QLineEdit *edKeyWord3 = nullptr;
    QPushButton *BtnUpdate2 = nullptr;

    QWidget *plRating = nullptr;
    QLabel *lbRating = nullptr;
    QComboBox *cbRating = nullptr;
    QComboBox *cvRatingVal = nullptr;
    QPushButton *BtnUpdate3 = nullptr;

    QWidget *plExifDate = nullptr;
    QLabel *lbExifDate = nullptr;
    QComboBox *cbExifDate = nullptr;
    QLineEdit *EdDate = nullptr;
    QComboBox *cbDate = nullptr;
    QDateTimeEdit *seExifDate1 = nullptr;
    QDateTimeEdit *seExifDate2 = nullptr;
    QPushButton *BtnUpdate4 = nullptr;

    QWidget *plCameraModel = nullptr;
    QLabel *lbCamera = nullptr;
    QComboBox *cbCameraModel = nullptr;
    QPushButton *BtnUpdate5 = nullptr;

    QWidget *plImageExt = nullptr;
    QLabel *lbImage = nullptr;
    QComboBox *cbFileExt = nullptr;
    QPushButton *BtnUpdate6 = nullptr;

    QWidget *plFileSize = nullptr;
    QLabel *lbSize = nullptr;
    QComboBox *cbFileSize = nullptr;
    QLineEdit *EdFileSize = nullptr;
    QLabel *Label9 = nullptr;
    QPushButton *BtnUpdate7 = nullptr;

    QWidget *plDublicates = nullptr;
    QLabel *lbDublicates = nullptr;
    QComboBox *cbDublicates = nullptr;
    QPushButton *BtnUpdate8 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildMenu();
    void MakePanels();
    void ConnectPanels();
    void LocalizeMenu();
    void LocalizePanels();
    QWidget *NewPanel(const char *name, QLabel *&label, QPushButton *&update);
    void ReadPanel();
    void FillCameras();
    static void SetEntries(QComboBox *box, const QStringList &keys);

    TFilterList *m_list;
    TItemFilter m_filter;
    QActionGroup *m_criteria;
    QVBoxLayout *m_panelSlot;
    std::array<QWidget *, 9> m_panels{};
};

} // namespace korvane
