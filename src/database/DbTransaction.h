#pragma once

namespace korvane {

class TDbConnection;

// A write transaction for a scope: BEGIN IMMEDIATE at construction, so that
// the write lock of the file is taken before anything is read and a writer
// never fails half-way because the other program wrote in between; rolled
// back at destruction unless committed. Inside a transaction that is already
// running it becomes a savepoint, whose failure undoes only its own work.
class TDbTransaction
{
public:
    explicit TDbTransaction(TDbConnection &connection);
    ~TDbTransaction();
    TDbTransaction(const TDbTransaction &) = delete;
    TDbTransaction &operator=(const TDbTransaction &) = delete;

    // False when BEGIN failed (the file stayed locked past the busy timeout).
    bool IsActive() const { return m_active; }
    bool IsNested() const { return m_savepoint != 0; }
    bool Commit();
    void Rollback();

private:
    TDbConnection &m_connection;
    int m_savepoint = 0;
    bool m_active = false;
};

} // namespace korvane
