#pragma once

// JPEG files with an EXIF block laid out byte by byte, in either byte order,
// so that a test can put a directory, an offset or a length exactly where
// its case needs it.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

namespace korvane::test {

struct TTiffEntry
{
    uint16_t Tag = 0;
    uint16_t Type = 0;
    uint32_t Count = 0;
    QByteArray Data; // the value bytes, already in the file's order
};

class TExifBuilder
{
public:
    explicit TExifBuilder(bool motorola = false) : m_motorola(motorola) {}

    bool Motorola() const { return m_motorola; }

    QByteArray U16(uint32_t v) const
    {
        QByteArray b;
        if (m_motorola) {
            b.append(char(v >> 8)).append(char(v));
        } else {
            b.append(char(v)).append(char(v >> 8));
        }
        return b;
    }
    QByteArray U32(uint32_t v) const
    {
        return m_motorola ? U16(v >> 16) + U16(v & 0xFFFF) : U16(v & 0xFFFF) + U16(v >> 16);
    }

    TExifBuilder &Ascii(QList<TTiffEntry> &ifd, uint16_t tag, const QByteArray &text)
    {
        ifd.append({tag, 2, uint32_t(text.size() + 1), text + QByteArray(1, '\0')});
        return *this;
    }
    TExifBuilder &Short(QList<TTiffEntry> &ifd, uint16_t tag, uint16_t v)
    {
        ifd.append({tag, 3, 1, U16(v) + QByteArray(2, '\0')});
        return *this;
    }
    TExifBuilder &Long(QList<TTiffEntry> &ifd, uint16_t tag, uint32_t v)
    {
        ifd.append({tag, 4, 1, U32(v)});
        return *this;
    }
    TExifBuilder &Rational(QList<TTiffEntry> &ifd, uint16_t tag, uint32_t n, uint32_t d)
    {
        ifd.append({tag, 5, 1, U32(n) + U32(d)});
        return *this;
    }

    QList<TTiffEntry> Ifd0;
    QList<TTiffEntry> Sub;
    // Where IFD0 starts in the TIFF block (8 right after the header).
    uint32_t Ifd0Offset = 8;
    // Written as IFD0's entry count instead of the real one when set.
    int Ifd0CountOverride = -1;
    // Leaves the EXIF sub-directory pointer out even when Sub has entries.
    bool OmitSubPointer = false;
    // Points the sub-directory pointer here instead of at the sub-directory.
    int64_t SubOffsetOverride = -1;

    // The TIFF block: header, IFD0 (plus its pointer to the sub-directory),
    // the sub-directory, then the values that do not fit into 4 bytes.
    QByteArray Tiff() const
    {
        QList<TTiffEntry> first = Ifd0;
        const bool withSub = !Sub.isEmpty() && !OmitSubPointer;
        if (withSub || SubOffsetOverride >= 0)
            first.append({34665, 4, 1, QByteArray(4, '\0')});
        const uint32_t ifd0Size = 2 + 12 * uint32_t(first.size()) + 4;
        const uint32_t subStart = Ifd0Offset + ifd0Size;
        const uint32_t subSize = Sub.isEmpty() ? 0 : 2 + 12 * uint32_t(Sub.size()) + 4;
        uint32_t dataPos = subStart + subSize;
        QByteArray data;

        auto directory = [&](const QList<TTiffEntry> &entries, int countOverride) {
            QByteArray out = U16(countOverride >= 0 ? uint32_t(countOverride) : uint32_t(entries.size()));
            for (const TTiffEntry &e : entries) {
                QByteArray field = e.Data;
                if (e.Tag == 34665)
                    field = U32(SubOffsetOverride >= 0 ? uint32_t(SubOffsetOverride) : subStart);
                if (field.size() > 4) {
                    const uint32_t at = dataPos + uint32_t(data.size());
                    data += field;
                    if (data.size() % 2)
                        data.append('\0');
                    field = U32(at);
                }
                field.resize(4, '\0');
                out += U16(e.Tag) + U16(e.Type) + U32(e.Count) + field;
            }
            out += U32(0);
            return out;
        };

        QByteArray tiff = m_motorola ? QByteArray("MM") : QByteArray("II");
        tiff += U16(42) + U32(Ifd0Offset);
        tiff.resize(Ifd0Offset, '\0');
        tiff += directory(first, Ifd0CountOverride);
        if (!Sub.isEmpty())
            tiff += directory(Sub, -1);
        return tiff + data;
    }

    // A JPEG: SOI, an APP0 (JFIF) when asked, APP1 with the EXIF block, then
    // a start of scan with a few bytes and EOI, which is all a date reader sees.
    QByteArray Jpeg(bool withApp0 = true) const
    {
        QByteArray jpeg("\xFF\xD8", 2);
        if (withApp0)
            jpeg += Segment(0xE0, QByteArray("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14));
        jpeg += Segment(0xE1, QByteArray("Exif\0\0", 6) + Tiff());
        jpeg += QByteArray("\xFF\xDA\x00\x02\x11\x22\x33\xFF\xD9", 9);
        return jpeg;
    }

    static QByteArray Segment(uint8_t marker, const QByteArray &body)
    {
        const int length = int(body.size()) + 2;
        QByteArray s;
        s.append(char(0xFF)).append(char(marker)).append(char(length >> 8)).append(char(length & 0xFF));
        return s + body;
    }

    // A camera's usual entries: make, model, orientation, resolution, the three
    // dates, exposure, aperture, ISO, flash, metering and pixel size.
    TExifBuilder &Camera()
    {
        Ascii(Ifd0, 271, "Lumenar");
        Ascii(Ifd0, 272, "LX-7 Mark II");
        Short(Ifd0, 274, 6);
        Rational(Ifd0, 282, 300, 1);
        Ascii(Ifd0, 306, "2009:06:03 12:42:56");
        Rational(Sub, 33434, 1, 250);
        Rational(Sub, 33437, 28, 10);
        Short(Sub, 34850, 3);
        Short(Sub, 34855, 400);
        Ascii(Sub, 36867, "2009:06:01 08:15:00");
        Ascii(Sub, 36868, "2009:06:02 09:00:00");
        Rational(Sub, 37377, 8, 1);
        Short(Sub, 37383, 5);
        Short(Sub, 37384, 255);
        Short(Sub, 37385, 25);
        Short(Sub, 40962, 4000);
        Long(Sub, 40963, 3000);
        return *this;
    }

private:
    bool m_motorola;
};

} // namespace korvane::test
