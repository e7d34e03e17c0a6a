/*
 * Wraps one prepared statement, borrowed from the connection's cache for the life of the query, as
 * a forward-only cursor. Open resets the statement, binds the parameters and steps to the first
 * row; Next moves on until m_eof is set, and ExecSQL runs the same path to its end. The readers
 * look at the current row and answer null, zero or empty once m_eof is set. A failure also sets
 * m_eof, so a loop over the rows ends, and m_failed tells it from a normal end.
 */
#include "database/DbQuery.h"

#include "database/DbConnection.h"
#include "database/Log.h"

#include <sqlite3.h>

#include <cctype>

namespace korvane {

namespace {

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

TDbQuery::TDbQuery(TDbConnection &connection, std::string_view sql) : m_connection(connection), m_sql(sql)
{
    m_statement = m_connection.AcquireStatement(m_sql);
    if (!m_statement) {
        m_failed = true;
        m_error = m_connection.LastError();
    }
}

TDbQuery::~TDbQuery()
{
    // The same text as in AcquireStatement, since it is the cache key under which the statement is
    // found again. The connection object must still exist here.
    m_connection.ReleaseStatement(m_sql, m_statement);
}

void TDbQuery::Fail(int code, const QString &what)
{
    m_failed = true;
    m_eof = true;
    m_connection.SetError(code, what + QStringLiteral(" in: ") + QString::fromStdString(m_sql).left(300));
    // A copy of the message, so that a later failure of another query on the connection does not
    // replace it.
    m_error = m_connection.LastError();
}

bool TDbQuery::Bind(const TDbParams &params)
{
    const int count = sqlite3_bind_parameter_count(m_statement);
    // A bit per parameter of the statement; a parameter that is used twice
    // (":ID ... :ID") has one index and is bound once.
    std::vector<bool> given(static_cast<size_t>(count) + 1, false);
    std::string name;
    for (const TDbParam &p : params) {
        int index = 0;
        if (!p.Name.empty() && (p.Name[0] == ':' || p.Name[0] == '@' || p.Name[0] == '$')) {
            index = sqlite3_bind_parameter_index(m_statement, p.Name.c_str());
        } else {
            // A bare name gets the colon the SQL text uses: "ID" is looked up as ":ID".
            name.assign(1, ':');
            name += p.Name;
            index = sqlite3_bind_parameter_index(m_statement, name.c_str());
        }
        if (index <= 0) {
            Fail(SQLITE_RANGE, QStringLiteral("unknown parameter %1").arg(QString::fromStdString(p.Name)));
            return false;
        }
        const TDbValue &v = p.Value;
        int rc = SQLITE_OK;
        switch (v.Type()) {
        case TDbValue::dtNull:
            rc = sqlite3_bind_null(m_statement, index);
            break;
        case TDbValue::dtInteger:
            rc = sqlite3_bind_int64(m_statement, index, v.ToInt64());
            break;
        case TDbValue::dtFloat:
            rc = sqlite3_bind_double(m_statement, index, v.ToDouble());
            break;
        case TDbValue::dtText: {
            const QByteArray bytes = v.ToBytes();
            // SQLITE_TRANSIENT makes the engine copy the bytes at once; they are gone at the end
            // of this case, long before the statement is stepped.
            rc = sqlite3_bind_text64(m_statement, index, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        case TDbValue::dtBlob: {
            const QByteArray bytes = v.ToBytes();
            rc = sqlite3_bind_blob64(m_statement, index, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        }
        if (rc != SQLITE_OK) {
            Fail(rc, QStringLiteral("bind %1").arg(QString::fromStdString(p.Name)));
            return false;
        }
        given[static_cast<size_t>(index)] = true;
    }
    // The engine reads an unbound parameter as NULL, and "ID = NULL" matches no row without any
    // error. Demanding a value for each index turns that into a failure, and also keeps values of
    // an earlier run from being used again.
    for (int i = 1; i <= count; ++i) {
        if (!given[static_cast<size_t>(i)]) {
            const char *missing = sqlite3_bind_parameter_name(m_statement, i);
            Fail(SQLITE_RANGE,
                 QStringLiteral("parameter %1 not given").arg(QString::fromUtf8(missing ? missing : "?")));
            return false;
        }
    }
    return true;
}

bool TDbQuery::Step()
{
    const int rc = sqlite3_step(m_statement);
    m_stepped = true;
    if (rc == SQLITE_ROW) {
        m_eof = false;
        return true;
    }
    m_eof = true;
    // SQLITE_DONE is the normal end of the rows; other codes, such as a busy file, are failures.
    if (rc != SQLITE_DONE)
        Fail(rc, QStringLiteral("step"));
    return false;
}

bool TDbQuery::Open(const TDbParams &params)
{
    if (!m_statement) {
        m_failed = true;
        return false;
    }
    // The engine refuses to bind to a statement that has been stepped and not reset, so this comes
    // before Bind.
    Close();
    m_failed = false;
    m_error.clear();
    if (!Bind(params))
        return false;
    Step();
    // The result of Step is not used, because a query without rows has still opened well; the
    // caller finds m_eof set.
    return !m_failed;
}

bool TDbQuery::ExecSQL(const TDbParams &params)
{
    if (!Open(params))
        return false;
    // Stepping to the end matters for statements that also return rows: their work is complete
    // only when the engine reports the end.
    while (!m_eof)
        Step();
    if (m_failed)
        return false;
    // The engine changes this count only for INSERT, UPDATE and DELETE; after another kind of
    // statement it is still the count of the one before.
    m_rowsAffected = m_connection.Changes();
    // Reset at once: a finished statement must not pin a read snapshot.
    sqlite3_reset(m_statement);
    return true;
}

bool TDbQuery::Next()
{
    // Stepping a finished statement again would start it from the first row, so the end is checked
    // here.
    if (!m_statement || m_eof)
        return false;
    return Step();
}

void TDbQuery::Close()
{
    if (m_statement && m_stepped) {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    m_stepped = false;
    m_eof = true;
}

int TDbQuery::FieldCount() const
{
    return m_statement ? sqlite3_column_count(m_statement) : 0;
}

QString TDbQuery::FieldName(int index) const
{
    return m_statement ? QString::fromUtf8(sqlite3_column_name(m_statement, index)) : QString();
}

int TDbQuery::FieldIndex(std::string_view name) const
{
    if (!m_statement)
        return -1;
    // The names are read on the first lookup and kept, so reading by name in a row loop does not
    // ask the engine for them each time.
    if (m_columns.empty()) {
        const int n = sqlite3_column_count(m_statement);
        m_columns.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            const char *c = sqlite3_column_name(m_statement, i);
            m_columns.emplace_back(c ? c : "");
        }
    }
    // With equal names, as in a join of two tables that both have ID, the leftmost column wins.
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (SameName(m_columns[i], name))
            return static_cast<int>(i);
    return -1;
}

int TDbQuery::Column(std::string_view name) const
{
    const int index = FieldIndex(name);
    if (index < 0)
        qCWarning(lcCatalogue).noquote() << "no column"
                                         << QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))
                                         << "in:" << QString::fromStdString(m_sql).left(200);
    // The lookup comes before the m_eof test, so a misspelt name is logged even when there is no
    // row. The -1 makes the readers by index answer their default.
    return m_eof ? -1 : index;
}

bool TDbQuery::IsNull(int index) const
{
    return index < 0 || m_eof || sqlite3_column_type(m_statement, index) == SQLITE_NULL;
}

qint64 TDbQuery::AsInt64(int index) const
{
    // A NULL column also reads as 0; callers that must tell the two apart ask IsNull.
    return index < 0 || m_eof ? 0 : sqlite3_column_int64(m_statement, index);
}

double TDbQuery::AsFloat(int index) const
{
    return index < 0 || m_eof ? 0.0 : sqlite3_column_double(m_statement, index);
}

QString TDbQuery::AsString(int index) const
{
    if (index < 0 || m_eof)
        return QString();
    // The text is asked for before its length, because this call may convert the value, a number
    // for instance, and the length must be that of the converted text. The engine's pointer lasts
    // only until the next step or reset, so the result is a copy.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, index));
    return QString::fromUtf8(text, sqlite3_column_bytes(m_statement, index));
}

QByteArray TDbQuery::AsBlob(int index) const
{
    if (index < 0 || m_eof)
        return QByteArray();
    const void *data = sqlite3_column_blob(m_statement, index);
    const int size = sqlite3_column_bytes(m_statement, index);
    // The engine gives a null pointer for an empty blob as well as for NULL, so both end as an
    // empty array.
    return data ? QByteArray(static_cast<const char *>(data), size) : QByteArray();
}

TDbValue TDbQuery::Value(int index) const
{
    if (index < 0 || m_eof)
        return TDbValue();
    // The type is read before the value, since a conversion may change what the engine reports. An
    // integer 4 thus stays an integer here, where AsString would give "4".
    switch (sqlite3_column_type(m_statement, index)) {
    case SQLITE_INTEGER:
        return TDbValue(static_cast<qint64>(sqlite3_column_int64(m_statement, index)));
    case SQLITE_FLOAT:
        return TDbValue(sqlite3_column_double(m_statement, index));
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, index));
        return TDbValue::Text(QByteArray(text, sqlite3_column_bytes(m_statement, index)));
    }
    case SQLITE_BLOB:
        return TDbValue::Blob(AsBlob(index));
    default:
        return TDbValue();
    }
}

bool TDbQuery::IsNull(std::string_view name) const
{
    return IsNull(Column(name));
}

qint64 TDbQuery::AsInt64(std::string_view name) const
{
    return AsInt64(Column(name));
}

double TDbQuery::AsFloat(std::string_view name) const
{
    return AsFloat(Column(name));
}

QString TDbQuery::AsString(std::string_view name) const
{
    return AsString(Column(name));
}

QByteArray TDbQuery::AsUtf8(std::string_view name) const
{
    // Goes through AsBlob to hand out the stored bytes without a round trip through QString.
    return AsBlob(Column(name));
}

QByteArray TDbQuery::AsBlob(std::string_view name) const
{
    return AsBlob(Column(name));
}

TDbValue TDbQuery::Value(std::string_view name) const
{
    return Value(Column(name));
}

} // namespace korvane
