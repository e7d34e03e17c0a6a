// Any process of the session can write to a message port, and a port that
// answers can say anything back: every decoder of the wire must survive any
// bytes, and what it accepts must encode back to the same bytes.
#include "platform/MessageWire.h"

#include <cstddef>
#include <cstdint>

using namespace korvane::MessageWire;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    const TDecoded<TMessageFrame> message = DecodeMessage(bytes);
    if (message.Value.has_value() != (message.Error == TWireError::None))
        __builtin_trap();
    if (message.Value) {
        if (message.Used < k_HeaderSize || message.Used > bytes.size())
            __builtin_trap();
        // The three reserved header bytes are ignored on reading and zero on writing.
        QByteArray expected = bytes.first(message.Used).toByteArray();
        expected[5] = expected[6] = expected[7] = '\0';
        if (EncodeMessage(*message.Value) != expected)
            __builtin_trap();
    } else if (message.NeedsMore() && bytes.size() >= k_MaxFrameBytes) {
        __builtin_trap(); // no well-formed frame is longer
    }

    const TDecoded<TIdentity> identity = DecodeIdentity(bytes);
    if (identity.Value && (identity.Used > bytes.size() || identity.Value->ClassName.size() > k_MaxTextBytes))
        __builtin_trap();

    const TDecoded<qint64> answer = DecodeAnswer(bytes);
    if (answer.Value && EncodeAnswer(*answer.Value) != bytes.first(k_AnswerSize))
        __builtin_trap();
    return 0;
}
