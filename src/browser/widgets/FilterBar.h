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

namespace korvane {

class TDbConnection;
class TFilterList;

// The filter bar of a thumbnail view: the button tbFilter with its menu of
// criteria, and the eight small panels above the list where the user sets a
// criterion's values and applies them with "Update" or Enter. The view makes
// it, hands itself over as the list to filter and keeps it for its own life;
// the bar owns the view's filter.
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
    // The panel of a criterion (1 to 8); none for 0.
    QWidget *Panel(int kind) const;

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

    QWidget *plFileName;
    QLabel *lbFileName;
    QComboBox *cbCaption;
    QLineEdit *EdFileName;
    QPushButton *BtnUpdate1;

    QWidget *plKeywords;
    QLabel *lbKeyWords;
    QLineEdit *edKeyWord1;
    QComboBox *cbCond1;
    QLineEdit *edKeyWord2;
    QComboBox *cbCond2;
    QLineEdit *edKeyWord3;
    QPushButton *BtnUpdate2;

    QWidget *plRating;
    QLabel *lbRating;
    QComboBox *cbRating;
    QComboBox *cvRatingVal;
    QPushButton *BtnUpdate3;

    QWidget *plExifDate;
    QLabel *lbExifDate;
    QComboBox *cbExifDate;
    QLineEdit *EdDate;
    QComboBox *cbDate;
    QDateTimeEdit *seExifDate1;
    QDateTimeEdit *seExifDate2;
    QPushButton *BtnUpdate4;

    QWidget *plCameraModel;
    QLabel *lbCamera;
    QComboBox *cbCameraModel;
    QPushButton *BtnUpdate5;

    QWidget *plImageExt;
    QLabel *lbImage;
    QComboBox *cbFileExt;
    QPushButton *BtnUpdate6;

    QWidget *plFileSize;
    QLabel *lbSize;
    QComboBox *cbFileSize;
    QLineEdit *EdFileSize;
    QLabel *Label9;
    QPushButton *BtnUpdate7;

    QWidget *plDublicates;
    QLabel *lbDublicates;
    QComboBox *cbDublicates;
    QPushButton *BtnUpdate8;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildMenu();
    void BuildPanels();
    QWidget *NewPanel(const char *name, QLabel *&label, QPushButton *&update);
    void ReadPanel();
    void FillCameras();
    static void SetEntries(QComboBox *box, const QStringList &keys);

    TFilterList *m_list;
    TItemFilter m_filter;
    QActionGroup *m_criteria;
    std::array<QWidget *, 9> m_panels{};
};

} // namespace korvane
