/*
 * Builds the trailer of a safe file from a record, and reads one back by working from the end of
 * the file. The last 18 bytes give the magic and the length H, H gives the start of the trailer,
 * and a bounded cursor walks the fields forward from there. File access goes through a read-at
 * function, so the parser knows nothing of descriptors. The caller's record is replaced only once
 * every check has passed; a failed read leaves it as it was.
 */
#include "safes/SafeTrailer.h"

#include "platform/FileDescriptor.h"
#include "safes/CodePage.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

void AppendInt(QByteArray &out, int32_t value)
{
    // Shifting the unsigned value gives the same byte order on every machine; 107 becomes 6B 00 00
    // 00.
    const auto v = static_cast<uint32_t>(value);
    const char bytes[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
    out.append(bytes, 4);
}

int32_t ToInt(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return static_cast<int32_t>(uint32_t(u[0]) | (uint32_t(u[1]) << 8) | (uint32_t(u[2]) << 16) |
                                (uint32_t(u[3]) << 24));
}

// Walks the trailer from its start, never past its end.
class TTrailerCursor
{
public:
    TTrailerCursor(const TReadAt &readAt, int64_t start, int64_t end) : m_readAt(readAt), m_pos(start), m_end(end) {}

    bool Bytes(int64_t count, QByteArray &out)
    {
        // Compared with the bytes left, not by adding to the position, so that a huge count cannot
        // overflow. A failed read leaves the position where it was.
        if (count < 0 || count > m_end - m_pos)
            return false;
        out.resize(static_cast<qsizetype>(count));
        if (count > 0 && !m_readAt(m_pos, out.data(), count))
            return false;
        m_pos += count;
        return true;
    }

    bool Int(int32_t &value)
    {
        QByteArray bytes;
        if (!Bytes(4, bytes))
            return false;
        value = ToInt(bytes.constData());
        return true;
    }

    bool Skip(int64_t count)
    {
        if (count < 0 || count > m_end - m_pos)
            return false;
        m_pos += count;
        return true;
    }

private:
    const TReadAt &m_readAt;
    int64_t m_pos;
    int64_t m_end;
};

// The reader borrows the descriptor, which must stay open while it is used. pread may deliver
// fewer bytes than asked, hence the loop; 0 means the file ended early, which counts as failure.
TReadAt DescriptorReader(int fd)
{
    return [fd](int64_t offset, char *buffer, int64_t count) {
        int64_t done = 0;
        while (done < count) {
            const ssize_t got = pread(fd, buffer + done, static_cast<size_t>(count - done), offset + done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            done += got;
        }
        return true;
    };
}

} // namespace

bool EncodeTrailer(const TEncRec &rec, QByteArray &trailer)
{
    trailer.clear();
    if (rec.PasswordHash.size() != 40 || rec.Fingerprint.size() != 32)
        return false;
    const QByteArray password = CodePageBytes(rec.Password);
    const QByteArray name = rec.FileName.toUtf8();
    const QByteArray email = CodePageBytes(rec.Email);
    // Summed in 64 bits and kept 18 below the 32-bit limit, so that both H and the whole trailer
    // size fit an int32. With texts of 10, 8 and 0 bytes, H is 89 + 18 = 107 and the trailer takes
    // 125 bytes.
    const int64_t header = k_TrailerMinHeader + int64_t(password.size()) + name.size() + email.size();
    if (header > INT32_MAX - 18)
        return false;
    trailer.reserve(static_cast<qsizetype>(header) + 18);
    AppendInt(trailer, rec.Version);
    AppendInt(trailer, static_cast<int32_t>(password.size()));
    trailer.append(password);
    trailer.append(rec.PasswordHash);
    trailer.append(rec.Fingerprint);
    trailer.append(static_cast<char>(rec.Method));
    AppendInt(trailer, static_cast<int32_t>(name.size()));
    trailer.append(name);
    AppendInt(trailer, static_cast<int32_t>(email.size()));
    trailer.append(email);
    AppendInt(trailer, static_cast<int32_t>(header));
    trailer.append(k_SafeMagic, k_SafeMagicLength);
    return true;
}

bool ParseTrailer(const TReadAt &readAt, int64_t fileSize, TEncRec &rec)
{
    if (fileSize < k_TrailerMinSize)
        return false;
    char tail[18];
    if (!readAt(fileSize - 18, tail, 18) || std::memcmp(tail + 4, k_SafeMagic, k_SafeMagicLength) != 0)
        return false;
    // A length with the top bit set comes out negative and fails the minimum. H + 18 may equal the
    // file size: the body is then empty.
    const int64_t header = ToInt(tail);
    if (header < k_TrailerMinHeader || header + 18 > fileSize)
        return false;

    // In a file of 1125 bytes with H = 107 the trailer starts at 1000, and the cursor ends at
    // 1107, before H and the magic.
    const int64_t start = fileSize - (header + 18);
    TTrailerCursor cursor(readAt, start, fileSize - 18);
    TEncRec read;
    int32_t l1 = 0, l5 = 0, l6 = 0;
    QByteArray password, hash, fingerprint, method, name, email;
    if (!cursor.Int(read.Version) || !cursor.Int(l1) || l1 < 0 || l1 > k_TrailerFieldLimit ||
        !cursor.Bytes(l1, password) || !cursor.Bytes(40, hash) || !cursor.Bytes(32, fingerprint) ||
        !cursor.Bytes(1, method) || !cursor.Int(l5) || l5 < 0 || l5 > k_TrailerFieldLimit || !cursor.Bytes(l5, name) ||
        !cursor.Int(l6) || l6 < 0)
        return false;
    // H must account for exactly the fields read; anything else is not a trailer.
    if (int64_t(k_TrailerMinHeader) + l1 + l5 + l6 != header)
        return false;
    if (l6 < k_TrailerFieldLimit) {
        if (!cursor.Bytes(l6, email))
            return false;
    } else if (!cursor.Skip(l6)) {
        return false;
    }

    read.Password = CodePageText(password);
    read.PasswordHash = hash;
    read.Fingerprint = fingerprint;
    read.Method = static_cast<uint8_t>(method.at(0));
    read.TrailerSize = static_cast<int32_t>(header + 18);
    read.FileName = CodePageText(name);
    read.Email = CodePageText(email);
    // The item id is not stored in the trailer, so the caller's is carried over into the new
    // record.
    read.ItemId = rec.ItemId;
    rec = read;
    return true;
}

bool ReadTrailerFromDescriptor(int fd, TEncRec &rec)
{
    struct stat st
    {
    };
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return ParseTrailer(DescriptorReader(fd), st.st_size, rec);
}

bool ReadTrailerFromFile(const QString &fileName, TEncRec &rec)
{
    const TFileDescriptor fd(open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC));
    return fd.IsOpen() && ReadTrailerFromDescriptor(fd.Get(), rec);
}

bool HasSafeExtension(const QString &fileName)
{
    return fileName.endsWith(QLatin1String(".enc"), Qt::CaseInsensitive);
}

bool IsSafeFileWithTrailer(const QString &fileName)
{
    TEncRec rec;
    return HasSafeExtension(fileName) && ReadTrailerFromFile(fileName, rec);
}

QString PlainNameFromTrailer(const TEncRec &rec)
{
    QString name = rec.FileName;
    // NULs go first, so that a "." followed by a NUL is still caught below. In "a/b\c.jpg" the
    // separators are at 1 and 3; the later one wins and "c.jpg" is left. A name ending in a
    // separator comes out empty.
    name.remove(QChar(0));
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        name = name.mid(cut + 1);
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    return name;
}

} // namespace korvane
