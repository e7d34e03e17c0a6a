/*
 * Turns message frames, answers and class-and-title identities into bytes and back without
 * touching a socket. Encoders return a finished byte array; decoders look at the bytes received so
 * far and return a TDecoded built by Failed or Decoded. A caller reading a stream keeps collecting
 * while NeedsMore() holds, then drops Used bytes before decoding again. Nothing is remembered
 * between calls, so each attempt starts from the first byte.
 */
#include "platform/MessageWire.h"

#include <QtEndian>

namespace korvane::MessageWire {

namespace {

// Written little-endian the low byte goes first, 4B 56 4D 50, which spells KVMP on the wire.
constexpr quint32 k_Magic = 0x504D564B; // "KVMP"

// Value stays empty and Used stays 0, so a failed decode consumes nothing.
template <typename T> TDecoded<T> Failed(TWireError error)
{
    TDecoded<T> result;
    result.Error = error;
    return result;
}

template <typename T> TDecoded<T> Decoded(T value, qsizetype used)
{
    TDecoded<T> result;
    result.Value = std::move(value);
    result.Error = TWireError::None;
    result.Used = used;
    return result;
}

void AppendText(QByteArray &out, const QByteArray &utf8)
{
    char lengthBytes[4];
    qToLittleEndian<quint32>(static_cast<quint32>(utf8.size()), lengthBytes);
    out.append(lengthBytes, 4);
    out.append(utf8);
}

// One length-prefixed text at offset `at`; the offset moves past it.
TWireError ReadText(QByteArrayView data, qsizetype &at, QString &text)
{
    if (data.size() - at < 4)
        return TWireError::Incomplete;
    const quint32 length = qFromLittleEndian<quint32>(data.data() + at);
    // The limit is checked before the wait for the text, so an announced length of FF FF FF FF is
    // refused at once instead of being answered with Incomplete.
    if (length > static_cast<quint32>(k_MaxTextBytes))
        return TWireError::TextTooLong;
    if (data.size() - at - 4 < static_cast<qsizetype>(length))
        return TWireError::Incomplete;
    text = QString::fromUtf8(data.data() + at + 4, static_cast<qsizetype>(length));
    // The offset moves only on success: from 0, a 2-byte text leaves it at 6, where the next
    // length begins.
    at += 4 + static_cast<qsizetype>(length);
    return TWireError::None;
}

} // namespace

const char *ErrorText(TWireError error)
{
    switch (error) {
    case TWireError::None:
        return "no error";
    case TWireError::Incomplete:
        return "incomplete";
    case TWireError::BadMagic:
        return "not a message (bad magic)";
    case TWireError::BadKind:
        return "unknown message kind";
    case TWireError::TextTooLong:
        return "text longer than allowed";
    }
    return "unknown error";
}

QByteArray EncodeMessage(const TMessageFrame &frame)
{
    if (frame.Text.size() > k_MaxTextBytes)
        return {};
    // The zero fill also sets the reserved bytes 5 to 7, which nothing below writes.
    QByteArray out(k_HeaderSize, '\0');
    char *p = out.data();
    qToLittleEndian<quint32>(k_Magic, p);
    p[4] = static_cast<char>(frame.Kind);
    qToLittleEndian<quint32>(frame.Number, p + 8);
    qToLittleEndian<qint64>(frame.WParam, p + 12);
    qToLittleEndian<qint64>(frame.LParam, p + 20);
    qToLittleEndian<quint32>(static_cast<quint32>(frame.Text.size()), p + 28);
    out.append(frame.Text);
    return out;
}

TDecoded<TMessageFrame> DecodeMessage(QByteArrayView data)
{
    if (data.size() < k_HeaderSize)
        return Failed<TMessageFrame>(TWireError::Incomplete);
    const char *p = data.data();
    if (qFromLittleEndian<quint32>(p) != k_Magic)
        return Failed<TMessageFrame>(TWireError::BadMagic);
    const quint8 kind = static_cast<quint8>(p[4]);
    // The cast to TKind below relies on this bound; a kind added after Identify must move it.
    if (kind > static_cast<quint8>(TKind::Identify))
        return Failed<TMessageFrame>(TWireError::BadKind);
    const quint32 textLength = qFromLittleEndian<quint32>(p + 28);
    if (textLength > static_cast<quint32>(k_MaxTextBytes))
        return Failed<TMessageFrame>(TWireError::TextTooLong);
    // With a 5-byte text this is 37: 36 received bytes give Incomplete, while 40 give a frame and
    // leave 3 for the next one.
    const qsizetype used = k_HeaderSize + static_cast<qsizetype>(textLength);
    if (data.size() < used)
        return Failed<TMessageFrame>(TWireError::Incomplete);
    TMessageFrame frame;
    frame.Kind = static_cast<TKind>(kind);
    frame.Number = qFromLittleEndian<quint32>(p + 8);
    frame.WParam = qFromLittleEndian<qint64>(p + 12);
    frame.LParam = qFromLittleEndian<qint64>(p + 20);
    // This constructor copies the bytes, so the frame stays valid after the caller's buffer is
    // gone.
    frame.Text = QByteArray(p + k_HeaderSize, static_cast<qsizetype>(textLength));
    return Decoded(std::move(frame), used);
}

QByteArray EncodeAnswer(qint64 answer)
{
    char bytes[k_AnswerSize];
    qToLittleEndian<qint64>(answer, bytes);
    return QByteArray(bytes, k_AnswerSize);
}

TDecoded<qint64> DecodeAnswer(QByteArrayView data)
{
    if (data.size() < k_AnswerSize)
        return Failed<qint64>(TWireError::Incomplete);
    return Decoded(qFromLittleEndian<qint64>(data.data()), k_AnswerSize);
}

QByteArray EncodeIdentity(const QString &className, const QString &title)
{
    QByteArray out;
    AppendText(out, className.toUtf8());
    AppendText(out, title.toUtf8());
    return out;
}

TDecoded<TIdentity> DecodeIdentity(QByteArrayView data)
{
    TIdentity identity;
    qsizetype at = 0;
    // The order must match EncodeIdentity. Class "A" with an empty title takes 4 + 1 + 4 = 9
    // bytes; if the title is cut short, the class already read is discarded.
    for (QString *text : {&identity.ClassName, &identity.Title}) {
        const TWireError error = ReadText(data, at, *text);
        if (error != TWireError::None)
            return Failed<TIdentity>(error);
    }
    return Decoded(std::move(identity), at);
}

} // namespace korvane::MessageWire
