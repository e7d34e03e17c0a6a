/*
 * Shows information on one image file in a frameless tool window: a caption panel to drag it by, a
 * toolbar for rating, rotation and sections, and a TfrInfo frame with the content. The setters
 * pass the file and thumbnail on to the frame, while rating and rotating go out through the OnRate
 * and OnRotate callbacks. While the window is shown, a timer gathers its state and
 * HintTimerDecision says whether to activate or close it. Every hide ends in FormClose, which
 * stops the timer, drops the pin and enables OwnerForm again. The size is read in the constructor
 * and stored in the destructor.
 */
#include "shared/widgets/HintForm.h"

#include "shared/CustUtils.h"
#include "shared/HintRules.h"
#include "shared/IniRegistry.h"
#include "shared/MultiLang.h"
#include "shared/widgets/InfoFrame.h"
#include "shared/widgets/Log.h"
#include "shared/widgets/img_collection.h"

#include <QButtonGroup>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace korvane {

namespace {

QIcon PinIcon(bool pinned)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(60, 60, 60), 1.5));
    painter.setBrush(pinned ? QColor(200, 40, 40) : QColor(240, 240, 240));
    if (pinned) {
        // Seen from above: the head pressed in.
        painter.drawEllipse(QPointF(8, 8), 4.5, 4.5);
    } else {
        painter.drawEllipse(QPointF(10, 6), 3.5, 3.5);
        painter.drawLine(QPointF(7.5, 8.5), QPointF(2, 14));
    }
    return QIcon(picture);
}

// A star with the rating in it; the empty star removes the rating.
QIcon RatingIcon(int rating)
{
    QPixmap picture(18, 18);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPolygonF star;
    // Ten points 36 degrees apart, taking turns between the outer radius 8.6 and the inner 3.8. As
    // y grows downwards, -M_PI / 2 points straight up: i = 0 gives the tip at (9, 0.9), and i = 5
    // gives the notch at the bottom, (9, 13.3).
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 ? 3.8 : 8.6;
        const double angle = -M_PI / 2 + i * M_PI / 5;
        star << QPointF(9 + radius * std::cos(angle), 9.5 + radius * std::sin(angle));
    }
    painter.setPen(QPen(QColor(150, 110, 0), 1));
    painter.setBrush(rating > 0 ? QColor(250, 200, 40) : QColor(255, 255, 255, 0));
    painter.drawPolygon(star);
    if (rating > 0) {
        QFont font = painter.font();
        font.setPixelSize(8);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(QColor(80, 50, 0));
        // The rectangle is centred on (9, 10), close to the star's centre at (9, 9.5), so the
        // digit sits in its body.
        painter.drawText(QRect(0, 2, 18, 16), Qt::AlignCenter, QString::number(rating));
    }
    return QIcon(picture);
}

// The sizes fall back to the defaults when a setting holds another type.
QSize StoredSize(TfmHint::TSizeSettings sizes)
{
    try {
        if (sizes == TfmHint::ssImporter) {
            TImporterRegestrySettings settings;
            return QSize(settings.GetInfoWidth(), settings.GetInfoHeight());
        }
        TRegestrySettings settings;
        const int height = settings.GetInfoHeight();
        // A height of -1 stands for no stored size; the width is then not read at all and both
        // defaults apply.
        return height == -1 ? QSize(400, 600) : QSize(settings.GetInfoWidth(), height);
    } catch (const std::exception &error) {
        qCWarning(lcWidgets, "information window size not read: %s", error.what());
        return QSize(400, 600);
    }
}

void StoreSize(TfmHint::TSizeSettings sizes, const QSize &size)
{
    // Must pick the same settings class as StoredSize, so that each kind of window finds its own
    // size again.
    if (sizes == TfmHint::ssImporter) {
        TImporterRegestrySettings settings;
        settings.SetInfoHeight(size.height());
        settings.SetInfoWidth(size.width());
        return;
    }
    TRegestrySettings settings;
    settings.SetInfoHeight(size.height());
    settings.SetInfoWidth(size.width());
}

} // namespace

TfmHint::TfmHint(QWidget *parent, TSizeSettings sizes) : TfmParentHint(parent), m_sizes(sizes)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setMinimumSize(310, 280);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);

    AdvPanel1 = new QFrame(this);
    auto *caption = new QHBoxLayout(AdvPanel1);
    caption->setContentsMargins(4, 2, 2, 2);
    btnMessageType = new QToolButton(AdvPanel1);
    btnMessageType->setAutoRaise(true);
    btnMessageType->setIcon(QIcon::fromTheme(QStringLiteral("dialog-information")));
    lbFileName = new QLabel(AdvPanel1);
    // Plain text keeps a file name that contains markup characters from being shown as rich text.
    lbFileName->setTextFormat(Qt::PlainText);
    QFont bold = lbFileName->font();
    bold.setBold(true);
    lbFileName->setFont(bold);
    gbtnPin = new QToolButton(AdvPanel1);
    gbtnPin->setAutoRaise(true);
    gbtnCloseWin = new QToolButton(AdvPanel1);
    gbtnCloseWin->setAutoRaise(true);
    gbtnCloseWin->setText(QStringLiteral("✕"));
    caption->addWidget(btnMessageType);
    caption->addWidget(lbFileName, 1);
    caption->addWidget(gbtnPin);
    caption->addWidget(gbtnCloseWin);
    layout->addWidget(AdvPanel1);
    // The label and the button lie on top of the panel, so each needs the filter for the window to
    // be dragged from there too.
    for (QWidget *grip : {static_cast<QWidget *>(AdvPanel1), static_cast<QWidget *>(lbFileName),
                          static_cast<QWidget *>(btnMessageType)})
        grip->installEventFilter(this);
    ImageListMenu[0] = PinIcon(false);
    ImageListMenu[1] = PinIcon(true);

    AdvDockPanel1 = new QWidget(this);
    auto *dock = new QHBoxLayout(AdvDockPanel1);
    dock->setContentsMargins(0, 0, 0, 0);
    AdvToolBar1 = new QToolBar(AdvDockPanel1);
    AdvToolBar1->setIconSize(QSize(18, 18));
    AdvToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    dock->addWidget(AdvToolBar1);
    layout->addWidget(AdvDockPanel1);
    GlBtnR1 = AddButton(QString(), nullptr);
    GlBtnR2 = AddButton(QString(), nullptr);
    GlBtnR3 = AddButton(QString(), nullptr);
    GlBtnR4 = AddButton(QString(), nullptr);
    GlBtnR5 = AddButton(QString(), nullptr);
    GlBtnR0 = AddButton(QString(), nullptr);
    // The buttons were added as 1 to 5 and then 0, which is their order on the toolbar. This list
    // sorts them by rating, so that the index serves as icon number, property and click argument:
    // index 0 is GlBtnR0, the one that removes the rating.
    const QList<QToolButton *> ratings = {GlBtnR0, GlBtnR1, GlBtnR2, GlBtnR3, GlBtnR4, GlBtnR5};
    for (int tag = 0; tag < ratings.size(); ++tag) {
        ratings[tag]->setIcon(RatingIcon(tag));
        ratings[tag]->setProperty("Tag", tag);
        connect(ratings[tag], &QToolButton::clicked, this, [this, tag] { GlBtnR1Click(tag); });
    }
    AdvToolBar1->addSeparator();
    GlBtnR90minus = AddButton(QStringLiteral("↶"), "object-rotate-left");
    GlBtnR90plus = AddButton(QStringLiteral("↷"), "object-rotate-right");
    connect(GlBtnR90minus, &QToolButton::clicked, this, [this] { GlBtnR90minusClick(); });
    connect(GlBtnR90plus, &QToolButton::clicked, this, [this] { GlBtnR90plusClick(); });
    AdvToolBar1->addSeparator();
    m_sections = new QButtonGroup(this);
    m_sections->setExclusive(true);
    gbPicture = AddButton(QStringLiteral("▣"), "image-x-generic");
    gbHistogram = AddButton(QStringLiteral("▂▅"), nullptr);
    gbInfo = AddButton(QStringLiteral("ℹ"), "document-properties");
    gbExif = AddButton(QStringLiteral("Ex"), nullptr);
    gbIPTC = AddButton(QStringLiteral("Ip"), nullptr);
    // Section numbers run from 1 to 5 and double as button ids. The group is exclusive, so
    // checking one button releases the previous one.
    for (int section = 1; section <= 5; ++section) {
        QToolButton *button = SectionButton(section);
        button->setCheckable(true);
        m_sections->addButton(button, section);
        // SelectSection unless that section is already current.
        connect(button, &QToolButton::clicked, this, [this, section] {
            if (GetSection() != section)
                SelectSection(section);
        });
    }

    m_frame = new TfrInfo(this);
    m_frame->LoadVisibleRows(GetInfoRecsPath());
    m_frame->SetIptcEditAllowed(true);
    // The callback captures this window, so the frame must not outlive it; the destructor deletes
    // the frame first.
    m_frame->OnTranslate = [this](const QString &key) { return TranslateText(key); };
    ApplyDesign(m_frame);
    layout->addWidget(m_frame, 1);

    Timer1 = new QTimer(this);
    Timer1->setInterval(50);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(gbtnPin, &QToolButton::clicked, this, [this] { gbtnPinClick(); });
    connect(gbtnCloseWin, &QToolButton::clicked, this, [this] { gbtnCloseWinClick(); });

    // The minimum size set above still applies: a stored 200 by 200 opens as 310 by 280.
    resize(StoredSize(m_sizes));
    gbtnPin->setIcon(ImageListMenu[0]);
}

TfmHint::~TfmHint()
{
    // Deleted here and not left to the base class, which would free it only after this object's
    // own members are gone, among them those its callback may use.
    delete m_frame; // writes its visible rows
    m_frame = nullptr;
    StoreSize(m_sizes, size());
}

QToolButton *TfmHint::AddButton(const QString &text, const char *icon)
{
    auto *button = new QToolButton(AdvToolBar1);
    button->setAutoRaise(true);
    // Without an icon name, or when the desktop theme lacks the icon, the button shows the text.
    // The rating buttons pass neither and get their drawn icon afterwards.
    const QIcon themed = icon ? QIcon::fromTheme(QString::fromLatin1(icon)) : QIcon();
    if (themed.isNull())
        button->setText(text);
    else
        button->setIcon(themed);
    AdvToolBar1->addWidget(button);
    return button;
}

QToolButton *TfmHint::SectionButton(int section) const
{
    QToolButton *buttons[] = {gbPicture, gbHistogram, gbInfo, gbExif, gbIPTC};
    // Section 4 gives buttons[3], which is gbExif. A number outside 1 to 5 gives null, which
    // SelectSection checks for.
    return section >= 1 && section <= 5 ? buttons[section - 1] : nullptr;
}

void TfmHint::SetFileName(const QString &value)
{
    m_frame->SetFileName(value);
    lbFileName->setText(QFileInfo(value).fileName());
    lbFileName->setToolTip(value);
}

QString TfmHint::GetFileName() const
{
    return m_frame->FileName();
}

void TfmHint::SetThumbnail(const QImage &bitmap)
{
    m_frame->SetThumbnail(bitmap);
}

void TfmHint::UpdateInfo()
{
    m_frame->UpdateInfo();
}

int TfmHint::GetSection() const
{
    return m_frame->CurrentSection();
}

void TfmHint::SelectSection(int section)
{
    m_frame->ScrollToSection(section);
    // setChecked does not emit clicked, so marking the button does not call SelectSection again.
    if (QToolButton *button = SectionButton(section))
        button->setChecked(true);
}

void TfmHint::RefreshLayout()
{
    m_frame->ArrangePanels();
}

void TfmHint::SetPinned(bool value)
{
    m_pinned = value;
    // Unpinned, the window blocks its owner much as a modal dialog does; pinned, both can be used
    // side by side. FormClose enables the owner again, so a hidden window does not leave it
    // blocked.
    if (OwnerForm)
        OwnerForm->setEnabled(value);
    gbtnPin->setIcon(ImageListMenu[value ? 1 : 0]);
}

QString TfmHint::TranslateText(const QString &key) const
{
    return LangText(key);
}

void TfmHint::Localize()
{
    const std::pair<QToolButton *, const char *> hints[] = {
        {gbPicture, "hint_picture"},
        {gbHistogram, "hint_histogram"},
        {gbInfo, "hint_info"},
        {gbExif, "hint_exif"},
        {gbIPTC, "hint_iptc"},
        {GlBtnR1, "hint_rate1"},
        {GlBtnR2, "hint_rate2"},
        {GlBtnR3, "hint_rate3"},
        {GlBtnR4, "hint_rate4"},
        {GlBtnR5, "hint_rate5"},
        {GlBtnR0, "hint_unrate"},
        {GlBtnR90plus, "hint_rotate90"},
        {GlBtnR90minus, "hint_rotate90minus"},
        {gbtnPin, "hint_fix_window"},
        {gbtnCloseWin, "hint_close_window"},
    };
    for (const auto &[button, key] : hints)
        button->setToolTip(TranslateText(QString::fromLatin1(key)));
}

void TfmHint::GlBtnR1Click(int tag)
{
    // An unpinned window closes before the callback runs. Closing hides it, and hideEvent calls
    // FormClose, so OwnerForm is already enabled when OnRate starts. A pinned window stays open
    // for the next rating.
    if (!m_pinned)
        close();
    if (OnRate)
        OnRate(tag);
}

void TfmHint::GlBtnR90minusClick()
{
    if (!m_pinned)
        close();
    // The flag is the direction: false for the left-turn button, true for the right-turn one.
    if (OnRotate)
        OnRotate(false);
}

void TfmHint::GlBtnR90plusClick()
{
    if (!m_pinned)
        close();
    if (OnRotate)
        OnRotate(true);
}

void TfmHint::gbtnPinClick()
{
    SetPinned(!m_pinned);
}

void TfmHint::gbtnCloseWinClick()
{
    close();
}

void TfmHint::AdvPanel1MouseDown()
{
    // The window is moved by its caption panel; where the desktop does not
    // let a program move windows, nothing happens.
    if (QWindow *window = windowHandle())
        window->startSystemMove();
}

void TfmHint::Timer1Timer()
{
    THintTimerState state;
    // The cursor is converted to window coordinates, as Client is the window's own rectangle
    // starting at (0, 0).
    state.Cursor = mapFromGlobal(QCursor::pos());
    state.Client = rect();
    state.Active = isActiveWindow();
    state.Visible = isVisible();
    state.Enabled = isEnabled();
    state.ApplicationActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    state.ButtonDown = QGuiApplication::mouseButtons() & (Qt::LeftButton | Qt::RightButton);
    state.Pinned = m_pinned;
    // The rule itself lies in HintTimerDecision; this method only gathers the state and carries
    // out the answer. After Close, FormClose stops the timer, so no further ticks follow.
    switch (HintTimerDecision(state)) {
    case THintTimerAction::Activate:
        activateWindow();
        break;
    case THintTimerAction::Close:
        close();
        break;
    case THintTimerAction::None:
        break;
    }
}

void TfmHint::showEvent(QShowEvent *event)
{
    // Done on each show, so that a language or design changed while the window was hidden takes
    // effect.
    m_frame->Localize();
    ApplyDesign(m_frame);
    Timer1->start();
    TfmParentHint::showEvent(event); // translates the window
    gbtnPin->setIcon(ImageListMenu[m_pinned ? 1 : 0]);
}

void TfmHint::FormClose()
{
    if (OwnerForm)
        OwnerForm->setEnabled(true);
    // A pin lasts only until the window is hidden; the next show starts unpinned, with the
    // matching icon.
    m_pinned = false;
    gbtnPin->setIcon(ImageListMenu[0]);
    Timer1->stop();
}

void TfmHint::hideEvent(QHideEvent *event)
{
    // Closing hides the window, and so does a dialog's Escape key, which
    // bypasses the close event.
    FormClose();
    TfmParentHint::hideEvent(event);
}

void TfmHint::wheelEvent(QWheelEvent *event)
{
    QScrollBar *bar = m_frame->ScrollBox1->verticalScrollBar();
    // One wheel notch is usually 120, so it moves the bar by 12. Turning away from the user gives
    // a positive delta and lowers the value, which scrolls up; the bar keeps the value within its
    // range. The division drops fractions, so a delta below 10 moves nothing.
    bar->setValue(bar->value() - event->angleDelta().y() / 10);
    event->accept();
}

bool TfmHint::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left press starts a move. Answering true uses the press up, so btnMessageType acts as
    // a handle and not as a button; other events take the normal way.
    if (event->type() == QEvent::MouseButtonPress &&
        (watched == AdvPanel1 || watched == lbFileName || watched == btnMessageType) &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        AdvPanel1MouseDown();
        return true;
    }
    return TfmParentHint::eventFilter(watched, event);
}

} // namespace korvane
