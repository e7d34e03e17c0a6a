#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One value going into or coming out of a catalogue statement. Text is held as
// UTF-8; bytes become a value only through Blob() or Text(), so that a
// thumbnail is never bound as text by accident, nor a path as a blob (a text
// column never equals a blob in a comparison).
class TDbValue
{
public:
    enum TType { dtNull, dtInteger, dtFloat, dtText, dtBlob };

    TDbValue() = default;
    TDbValue(int value) : m_type(dtInteger), m_integer(value) {}
    TDbValue(unsigned value) : m_type(dtInteger), m_integer(value) {}
    TDbValue(long value) : m_type(dtInteger), m_integer(value) {}
    TDbValue(long long value) : m_type(dtInteger), m_integer(value) {}
    TDbValue(unsigned long value) : m_type(dtInteger), m_integer(static_cast<qint64>(value)) {}
    TDbValue(unsigned long long value) : m_type(dtInteger), m_integer(static_cast<qint64>(value)) {}
    TDbValue(bool value) : m_type(dtInteger), m_integer(value ? 1 : 0) {}
    // Date-times (TDateTime) are doubles and stored as REAL.
    TDbValue(double value) : m_type(dtFloat), m_float(value) {}
    TDbValue(const QString &value) : m_type(dtText), m_bytes(value.toUtf8()) {}
    TDbValue(const char *utf8) : m_type(dtText), m_bytes(utf8) {}
    TDbValue(std::string_view utf8) : m_type(dtText), m_bytes(utf8.data(), static_cast<qsizetype>(utf8.size())) {}
    TDbValue(const std::string &utf8) : TDbValue(std::string_view(utf8)) {}

    static TDbValue Null() { return TDbValue(); }
    static TDbValue Text(const QByteArray &utf8);
    static TDbValue Blob(const QByteArray &bytes);

    TType Type() const { return m_type; }
    bool IsNull() const { return m_type == dtNull; }

    // Conversions as the engine does them: text that is not a number reads as 0.
    qint64 ToInt64() const;
    int ToInt() const { return static_cast<int>(ToInt64()); }
    double ToDouble() const;
    bool ToBool() const { return ToInt64() != 0; }
    QString ToString() const;
    // The raw bytes of a text (UTF-8) or a blob; a number as its decimal text.
    QByteArray ToBytes() const;

    bool operator==(const TDbValue &other) const;

private:
    TType m_type = dtNull;
    qint64 m_integer = 0;
    double m_float = 0;
    QByteArray m_bytes;
};

// A named parameter: ":ID" (the colon may be left out).
struct TDbParam
{
    std::string Name;
    TDbValue Value;
};

using TDbParams = std::vector<TDbParam>;

// One statement of a batch write.
struct TDbStatement
{
    std::string Sql;
    TDbParams Params;
};

} // namespace korvane
