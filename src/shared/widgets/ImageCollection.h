#pragma once

#include <QHash>
#include <QIcon>
#include <QObject>

class QPainter;

namespace korvane {

// The store of button, message and check pictures that every window of a
// program draws from, addressed by number. Pictures come from the desktop's
// icon theme; where the theme has none, the store draws its own, so a window
// never shows an empty button. One per program, owned by the program
// context; global ImageCollection.
class TImageCollection : public QObject
{
    Q_OBJECT

public:
    enum TGlyph {
        glNone,
        glOk,
        glCancel,
        glSave,
        glNext,
        glStop,
        glDelete,
        glQuestion,
        glWarning,
        glInformation,
        glError,
        glCheckOff,
        glCheckOn,
        glGeneric,
        glRollUp,
        glRollDown,
    };

    explicit TImageCollection(QObject *parent = nullptr);
    ~TImageCollection() override;

    // Whether the store holds "Picture_" + number (with its disabled "_off"
    // and hot "_on" forms, which QIcon carries as modes).
    bool HasPicture(int number) const;
    QIcon Picture(int number) const;
    // The pictures of the four message kinds: 0 question, 1 warning,
    // 2 information, 3 error; an empty icon for any other kind.
    QIcon MessagePicture(int kind) const;
    QIcon CheckPicture(bool checked) const;

    // The project's own drawing of a glyph, used where the theme has none.
    static QPixmap DrawGlyph(TGlyph glyph, int size);
    // The shaded round face of the round pictures, filling most of a square
    // of the given size.
    static void PaintDisc(QPainter &painter, double size, const QColor &fill);

private:
    static QIcon Make(const QString &themeName, TGlyph glyph);

    mutable QHash<int, QIcon> m_pictures;
    mutable QIcon m_messages[4];
    mutable QIcon m_checks[2];
};

extern TImageCollection *ImageCollection;

} // namespace korvane
