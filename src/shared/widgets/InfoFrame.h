#pragma once

#include "shared/ExifIptsObj.h"
#include "shared/Histogram.h"
#include "shared/InfoVisibleRows.h"
#include "shared/widgets/ParentFrame.h"

#include <QImage>

#include <functional>

class QLabel;
class QScrollArea;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvane {

class TSpkRollPanel;

// The information frame: the preview, the histogram and the three lists of
// one picture (file information, EXIF, IPTC) in roll panels, one below the
// other. Which rows show is the user's choice per list (click a row to keep
// or drop it, the toggle shows all). Lives in the hint windows, which give
// it the file, the preview and the actions.
class TfrInfo : public TFrParent
{
    Q_OBJECT

public:
    enum TSection { scImage = 1, scHistogram = 2, scInfo = 3, scExif = 4, scIptc = 5 };

    explicit TfrInfo(QWidget *parent = nullptr);
    ~TfrInfo() override;

    QString FileName() const { return m_fileName; }
    void SetFileName(const QString &value) { m_fileName = value; }
    void SetThumbnail(const QImage &bitmap);
    const QImage &Thumbnail() const { return m_thumbnail; }
    bool IptcEditAllowed() const { return m_iptcEditAllowed; }
    void SetIptcEditAllowed(bool value) { m_iptcEditAllowed = value; }
    int CurrentSection() const { return m_section; }
    bool ShowAll() const { return m_showAll; }

    void LoadVisibleRows(const QString &settingsPath);
    void SaveVisibleRows();
    void SetDefaultVisibleRows(int section);
    TInfoVisibleRows &VisibleRows() { return m_visible; }

    void UpdateInfo();
    void ScrollToSection(int section);
    void ArrangePanels();
    void CheckShowAll();
    void Localize() override;

    // Text key in, translated text out; without it the language object answers.
    std::function<QString(const QString &)> OnTranslate;
    // May replace the name to read (a safe file by its decrypted copy, which
    // the frame deletes after reading).
    std::function<void(QString &)> OnGetReadableFile;
    std::function<void()> OnEditIptc;
    std::function<void()> OnView;

    // Components
    QLabel *lbNoFiles = nullptr;
    QScrollArea *ScrollBox1 = nullptr;
    TSpkRollPanel *rpImage = nullptr;
    QLabel *ImThumb = nullptr;
    QToolButton *btnView = nullptr;
    TSpkRollPanel *rpHistogram = nullptr;
    QLabel *ImGistrogram = nullptr;
    QToolButton *btnColor = nullptr;
    TSpkRollPanel *rpInfo = nullptr;
    QTreeWidget *VSTInfo = nullptr;
    QToolButton *gbShow1 = nullptr;
    TSpkRollPanel *rpExif = nullptr;
    QTreeWidget *VSTExif = nullptr;
    QToolButton *gbShow2 = nullptr;
    TSpkRollPanel *rpIPTC = nullptr;
    QTreeWidget *VSTIptc = nullptr;
    QToolButton *btnEditIptc = nullptr;
    QToolButton *gbShow3 = nullptr;

    // Handlers
    void VSTInfoColumnClick(QTreeWidget *tree, QTreeWidgetItem *item);
    void gbShow1Click();
    void btnColorClick();
    void rpHistogramResize();
    void rpImageResize();
    void rpImageClick();
    void btnViewClick();
    void btnEditIptcClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString Translate(const QString &key) const;
    void FillInfoTrees();
    int FillTree(int section, QTreeWidget *tree, const QStringList &rows, QToolButton *toggle);
    void VSTInfoBeforeCellPaint(int section, QTreeWidgetItem *item);
    void UpdateToggles();
    void DrawThumbnail(bool adjust);
    void DrawHistogram();
    void PlaceButtons(TSpkRollPanel *panel);
    int SectionOf(const QTreeWidget *tree) const;
    QTreeWidget *TreeOf(int section) const;
    QToolButton *ToggleOf(int section) const;
    TSpkRollPanel *PanelOf(int section) const;
    bool HasPreview() const { return m_thumbnail.width() > 0 && m_thumbnail.height() > 0; }

    QString m_fileName;
    QImage m_thumbnail;
    TInfoVisibleRows m_visible;
    TExifIptsObj m_exifIpts;
    THistogram m_histogram;
    int m_section = 0;
    bool m_showAll = false;
    bool m_iptcEditAllowed = false;
    int m_imageInitialHeight = 0;
};

} // namespace korvane
