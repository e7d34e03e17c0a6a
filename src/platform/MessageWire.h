#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace korvane {

// The bytes the message port and its clients exchange, kept apart from the
// sockets so that every decoder of a peer's bytes can be driven (and fuzzed)
// without one. Other programs speak this format: it does not change.
//
// Little-endian throughout. A request is a 32-byte header and the text:
//   magic "KVMP", kind, 3 reserved bytes, number (u32), wParam (i64),
//   lParam (i64), text length (u32), text (UTF-8).
// A sent message is answered by one i64; an identity query by the class and
// the title, each as a u32 length and UTF-8 bytes. A posted message gets no
// answer.
namespace MessageWire {

constexpr int k_HeaderSize = 32;
// Longer texts are refused by both ends.
constexpr int k_MaxTextBytes = 1 << 20;
constexpr int k_MaxFrameBytes = k_HeaderSize + k_MaxTextBytes;
constexpr int k_AnswerSize = 8;

enum class TKind : quint8 { Post = 0, Send = 1, Identify = 2 };

struct TMessageFrame
{
    TKind Kind = TKind::Post;
    quint32 Number = 0;
    qint64 WParam = 0;
    qint64 LParam = 0;
    QByteArray Text; // UTF-8 as it travels
};

enum class TWireError {
    None,
    Incomplete, // more bytes may still make it whole
    BadMagic,
    BadKind,
    TextTooLong,
};

// What a decoder made of the bytes received so far: a value, or an error
// (Incomplete when the bytes end early but nothing is wrong yet). Used says
// how many bytes the value took.
template <typename T> struct TDecoded
{
    std::optional<T> Value;
    TWireError Error = TWireError::Incomplete;
    qsizetype Used = 0;

    bool NeedsMore() const { return Error == TWireError::Incomplete; }
};

struct TIdentity
{
    QString ClassName;
    QString Title;
};

const char *ErrorText(TWireError error);

// Empty when the text is longer than k_MaxTextBytes.
QByteArray EncodeMessage(const TMessageFrame &frame);
// Malformed headers are refused as soon as the header is there, before the
// text they announce has arrived.
TDecoded<TMessageFrame> DecodeMessage(QByteArrayView data);

QByteArray EncodeAnswer(qint64 answer);
TDecoded<qint64> DecodeAnswer(QByteArrayView data);

QByteArray EncodeIdentity(const QString &className, const QString &title);
TDecoded<TIdentity> DecodeIdentity(QByteArrayView data);

} // namespace MessageWire

} // namespace korvane
