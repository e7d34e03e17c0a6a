/*
 * Builds text and blob values and converts values to numbers, strings or bytes, with m_type
 * telling which member holds the content. Conversions report no failure: a null or a blob reads as
 * 0, and a null gives a null string or empty bytes.
 */
#include "database/DbValue.h"

namespace korvane {

TDbValue TDbValue::Text(const QByteArray &utf8)
{
    TDbValue value;
    value.m_type = dtText;
    value.m_bytes = utf8;
    return value;
}

TDbValue TDbValue::Blob(const QByteArray &bytes)
{
    TDbValue value;
    value.m_type = dtBlob;
    value.m_bytes = bytes;
    // An empty QByteArray may have no data pointer; keep the value a blob of
    // length 0, not a null.
    if (value.m_bytes.isNull())
        value.m_bytes = QByteArray("", 0);
    return value;
}

qint64 TDbValue::ToInt64() const
{
    switch (m_type) {
    case dtInteger:
        return m_integer;
    case dtFloat:
        return static_cast<qint64>(m_float);
    case dtText: {
        bool ok = false;
        const qint64 n = m_bytes.trimmed().toLongLong(&ok);
        // Integers are tried first because a double would round those beyond 2^53. The text "12.7"
        // is no integer, so it is read as a double and cut to 12.
        if (ok)
            return n;
        const double d = m_bytes.trimmed().toDouble(&ok);
        return ok ? static_cast<qint64>(d) : 0;
    }
    default:
        return 0;
    }
}

double TDbValue::ToDouble() const
{
    switch (m_type) {
    case dtInteger:
        return static_cast<double>(m_integer);
    case dtFloat:
        return m_float;
    case dtText: {
        bool ok = false;
        const double d = m_bytes.trimmed().toDouble(&ok);
        return ok ? d : 0.0;
    }
    default:
        return 0.0;
    }
}

QString TDbValue::ToString() const
{
    switch (m_type) {
    case dtInteger:
        return QString::number(m_integer);
    case dtFloat:
        // 17 significant digits are enough to read the same double back; 0.1 becomes
        // "0.10000000000000001".
        return QString::number(m_float, 'g', 17);
    case dtText:
    case dtBlob:
        return QString::fromUtf8(m_bytes);
    default:
        return QString();
    }
}

QByteArray TDbValue::ToBytes() const
{
    switch (m_type) {
    case dtText:
    case dtBlob:
        return m_bytes;
    case dtNull:
        return QByteArray();
    default:
        return ToString().toUtf8();
    }
}

bool TDbValue::operator==(const TDbValue &other) const
{
    // Nothing is converted: integer 1 differs from float 1.0, and a text from a blob of the same
    // bytes. Unlike in SQL, two nulls are equal.
    if (m_type != other.m_type)
        return false;
    switch (m_type) {
    case dtNull:
        return true;
    case dtInteger:
        return m_integer == other.m_integer;
    case dtFloat:
        return m_float == other.m_float;
    default:
        return m_bytes == other.m_bytes;
    }
}

} // namespace korvane
