/*
 * Supplies icons by number, message kind or check state, making each on first request and keeping
 * it for later ones. A request looks in its cache first, then finds a theme name and a glyph, and
 * Make pairs the theme icon with a set of hand-painted pixmaps as fallback. The getters are const
 * yet fill mutable caches, so they change shared state without any locking of their own. The
 * painting code works in fractions of the requested size, which lets one description serve every
 * resolution.
 */
#include "shared/widgets/ImageCollection.h"

#include "shared/widgets/ThemeIcon.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include <QPainter>
#include <QPainterPath>

namespace korvane {

// The constructor does not set this pointer, so it stays null until the creator of the store
// assigns it.
TImageCollection *ImageCollection = nullptr;

namespace {

// One row ties a picture number to the theme's name for it and to the glyph painted as its
// fallback. A new number needs just a new row, as both HasPicture and Picture search this table.
struct TPictureName
{
    const char *theme;
    int number;
    TImageCollection::TGlyph glyph;
};

// The numbers the windows ask for, with the theme names that mean the same.
const TPictureName k_Pictures[] = {
    {"dialog-cancel", 1, TImageCollection::glCancel}, {"dialog-ok", 4, TImageCollection::glOk},
    {"document-save", 5, TImageCollection::glSave},   {"go-next", 15, TImageCollection::glNext},
    {"process-stop", 16, TImageCollection::glStop},   {"edit-delete", 26, TImageCollection::glDelete},
};

} // namespace

// A picture is drawn when a window first asks for it: start-up shows few.
TImageCollection::TImageCollection(QObject *parent) : QObject(parent) {}

// The global is cleared only when it points to this object, so destroying another instance leaves
// the registered store in place.
TImageCollection::~TImageCollection()
{
    if (ImageCollection == this)
        ImageCollection = nullptr;
}

// Searches the table and not the cache, so asking draws nothing.
bool TImageCollection::HasPicture(int number) const
{
    return std::any_of(std::begin(k_Pictures), std::end(k_Pictures),
                       [number](const TPictureName &picture) { return picture.number == number; });
}

// For example, 5 finds the row with document-save and glSave, makes the icon and stores it under
// 5; the next call for 5 returns from the cache. A number without a row yields an empty icon,
// which is not stored.
QIcon TImageCollection::Picture(int number) const
{
    const auto made = m_pictures.constFind(number);
    if (made != m_pictures.cend())
        return *made;
    for (const TPictureName &picture : k_Pictures)
        if (picture.number == number)
            return *m_pictures.insert(number, Make(QString::fromLatin1(picture.theme), picture.glyph));
    return QIcon();
}

QIcon TImageCollection::MessagePicture(int kind) const
{
    static const std::pair<const char *, TGlyph> k_Messages[] = {{"dialog-question", glQuestion},
                                                                 {"dialog-warning", glWarning},
                                                                 {"dialog-information", glInformation},
                                                                 {"dialog-error", glError}};
    // The range check must come before the indexing, since both arrays have exactly four entries.
    if (kind < 0 || kind > 3)
        return QIcon();
    // A null icon marks a slot that has not been made yet.
    if (m_messages[kind].isNull())
        m_messages[kind] = Make(QString::fromLatin1(k_Messages[kind].first), k_Messages[kind].second);
    return m_messages[kind];
}

QIcon TImageCollection::CheckPicture(bool checked) const
{
    // Taken by reference, so the assignment below fills the cache slot itself.
    QIcon &icon = m_checks[checked ? 1 : 0];
    if (icon.isNull())
        icon = Make(QString(), checked ? glCheckOn : glCheckOff);
    return icon;
}

QIcon TImageCollection::Make(const QString &themeName, TGlyph glyph)
{
    QIcon fallback;
    // Several sizes are painted so that QIcon can pick a near one instead of stretching a small
    // pixmap. This happens before the theme is asked, so the cost is paid even where the theme has
    // the icon.
    for (int size : {16, 24, 32, 48, 64})
        fallback.addPixmap(DrawGlyph(glyph, size));
    return ThemeIcon(themeName, fallback);
}

void TImageCollection::PaintDisc(QPainter &painter, double size, const QColor &fill)
{
    const QRectF box(size * 0.08, size * 0.08, size * 0.84, size * 0.84);
    // The gradient's centre lies up and left of the disc's centre, which makes the disc look lit
    // from that corner.
    QRadialGradient gradient(box.center() - QPointF(size * 0.15, size * 0.15), size * 0.6);
    gradient.setColorAt(0, fill.lighter(150));
    gradient.setColorAt(1, fill);
    painter.setBrush(gradient);
    painter.setPen(QPen(fill.darker(140), std::max(1.0, size / 24)));
    painter.drawEllipse(box);
}

// Paints on a transparent square with coordinates given as fractions of the side, y growing
// downwards. An unpainted glNone returns before a painter is opened.
QPixmap TImageCollection::DrawGlyph(TGlyph glyph, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    if (glyph == glNone)
        return pixmap;
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    // The floor keeps strokes visible on tiny pictures: at 16 pixels the width is about 1.78, and
    // 1.5 takes over below 13.5 pixels.
    const double w = std::max(1.5, s / 9);
    const QRectF box(s * 0.08, s * 0.08, s * 0.84, s * 0.84);
    auto round = [&](const QColor &fill, const QString &text) {
        PaintDisc(p, s, fill);
        if (!text.isEmpty()) {
            QFont font;
            font.setBold(true);
            // A pixel size, unlike a point size, keeps the letter in proportion to the disc
            // whatever the screen's resolution: 32 gives 19.
            font.setPixelSize(static_cast<int>(s * 0.62));
            p.setFont(font);
            p.setPen(Qt::white);
            p.drawText(box, Qt::AlignCenter, text);
        }
    };
    switch (glyph) {
    case glOk: {
        QPainterPath tick;
        tick.moveTo(s * 0.18, s * 0.52);
        tick.lineTo(s * 0.42, s * 0.76);
        tick.lineTo(s * 0.84, s * 0.24);
        p.setPen(QPen(QColor(0x2e, 0x8b, 0x2e), w * 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(tick);
        break;
    }
    case glCancel:
    // Both glyphs share the cross; the delete form gets a darker colour and a thin frame around
    // it.
    case glDelete: {
        const QColor colour = glyph == glCancel ? QColor(0xc8, 0x28, 0x28) : QColor(0x80, 0x30, 0x30);
        p.setPen(QPen(colour, w * 1.3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.22, s * 0.22), QPointF(s * 0.78, s * 0.78));
        p.drawLine(QPointF(s * 0.78, s * 0.22), QPointF(s * 0.22, s * 0.78));
        if (glyph == glDelete) {
            p.setPen(QPen(colour, std::max(1.0, w / 2)));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(s * 0.12, s * 0.12, s * 0.76, s * 0.76));
        }
        break;
    }
    case glSave:
        p.setPen(QPen(QColor(0x20, 0x40, 0x80), std::max(1.0, s / 20)));
        p.setBrush(QColor(0x3a, 0x6e, 0xc8));
        p.drawRoundedRect(QRectF(s * 0.12, s * 0.12, s * 0.76, s * 0.76), s * 0.06, s * 0.06);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.26, s * 0.12, s * 0.48, s * 0.3));
        p.setBrush(QColor(0xd0, 0xd8, 0xe8));
        p.drawRect(QRectF(s * 0.24, s * 0.56, s * 0.52, s * 0.32));
        break;
    case glNext: {
        QPainterPath arrow;
        arrow.moveTo(s * 0.14, s * 0.38);
        arrow.lineTo(s * 0.5, s * 0.38);
        arrow.lineTo(s * 0.5, s * 0.16);
        arrow.lineTo(s * 0.88, s * 0.5);
        arrow.lineTo(s * 0.5, s * 0.84);
        arrow.lineTo(s * 0.5, s * 0.62);
        arrow.lineTo(s * 0.14, s * 0.62);
        arrow.closeSubpath();
        p.setPen(QPen(QColor(0x1e, 0x6e, 0x1e), std::max(1.0, s / 24)));
        p.setBrush(QColor(0x3c, 0xb0, 0x3c));
        p.drawPath(arrow);
        break;
    }
    case glStop: {
        QPolygonF octagon;
        for (int i = 0; i < 8; ++i) {
            // Starting at 22.5 degrees gives the octagon flat sides at top, bottom, left and
            // right. At size 32 the radius is 13.44, so the first corner lies near (28.4, 21.1).
            const double a = (22.5 + 45 * i) * M_PI / 180;
            octagon << QPointF(s / 2 + std::cos(a) * s * 0.42, s / 2 + std::sin(a) * s * 0.42);
        }
        p.setPen(QPen(QColor(0x80, 0x10, 0x10), std::max(1.0, s / 24)));
        p.setBrush(QColor(0xd0, 0x20, 0x20));
        p.drawPolygon(octagon);
        p.setPen(QPen(Qt::white, w));
        p.drawLine(QPointF(s * 0.3, s * 0.5), QPointF(s * 0.7, s * 0.5));
        break;
    }
    case glQuestion:
        round(QColor(0x2a, 0x5d, 0xb0), QStringLiteral("?"));
        break;
    case glInformation:
        round(QColor(0x2a, 0x5d, 0xb0), QStringLiteral("i"));
        break;
    case glError:
        round(QColor(0xc0, 0x20, 0x20), QStringLiteral("\u00d7"));
        break;
    case glWarning: {
        QPolygonF triangle;
        triangle << QPointF(s * 0.5, s * 0.08) << QPointF(s * 0.94, s * 0.88) << QPointF(s * 0.06, s * 0.88);
        p.setPen(QPen(QColor(0x90, 0x70, 0x00), std::max(1.0, s / 24), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(0xf5, 0xc2, 0x11));
        p.drawPolygon(triangle);
        QFont font;
        font.setBold(true);
        font.setPixelSize(static_cast<int>(s * 0.55));
        p.setFont(font);
        p.setPen(Qt::black);
        // The text box starts below the top so that the mark sits in the wide part of the
        // triangle.
        p.drawText(QRectF(0, s * 0.28, s, s * 0.6), Qt::AlignCenter, QStringLiteral("!"));
        break;
    }
    case glCheckOff:
    case glCheckOn:
        p.setPen(QPen(QColor(0x40, 0x40, 0x40), std::max(1.0, s / 16)));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8), s * 0.1, s * 0.1);
        if (glyph == glCheckOn) {
            QPainterPath tick;
            tick.moveTo(s * 0.25, s * 0.5);
            tick.lineTo(s * 0.43, s * 0.7);
            tick.lineTo(s * 0.76, s * 0.28);
            p.setPen(QPen(QColor(0x10, 0x70, 0x10), std::max(1.5, s / 8), Qt::SolidLine, Qt::RoundCap));
            // Without this the white brush of the box would also fill the area enclosed by the
            // open tick.
            p.setBrush(Qt::NoBrush);
            p.drawPath(tick);
        }
        break;
    case glRollUp:
    case glRollDown: {
        QPolygonF chevron;
        // Pointing up puts the tip at 0.32, above the ends at 0.62; pointing down mirrors this to
        // 0.68 and 0.38.
        const double top = glyph == glRollUp ? s * 0.62 : s * 0.38;
        const double tip = glyph == glRollUp ? s * 0.32 : s * 0.68;
        chevron << QPointF(s * 0.22, top) << QPointF(s * 0.5, tip) << QPointF(s * 0.78, top);
        p.setPen(QPen(QColor(0x30, 0x30, 0x40), std::max(1.5, s / 8), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(chevron);
        break;
    }
    case glGeneric:
    // Already handled by the early return, so this label just completes the switch; glGeneric
    // gives a plain grey disc.
    case glNone:
        round(QColor(0x80, 0x80, 0x80), QString());
        break;
    }
    return pixmap;
}

} // namespace korvane
