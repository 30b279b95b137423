/*
 * Wraps one SQLite prepared statement so callers bind parameters by 1-based ordinal, step through
 * rows and read columns by ordinal or by case-folded name. Prepare either takes a statement from
 * the session's cache, found under the caller's text, or compiles the Jet-rewritten text.
 * ReleaseStatement hands the statement back to that cache or finalises it, on the next Prepare or
 * on destruction. Execute resets and steps once, parking the first row in m_bPending so MoveNext
 * can hand it out without stepping. Errors set m_bFailed and leave the database's message as the
 * error text.
 */
#include "CXAccessor.h"

#include "CXDBSession.h"
#include "JetFunctions.h"

#include <sqlite3.h>

CXAccessor::~CXAccessor() { ReleaseStatement(); }

void CXAccessor::ReleaseStatement()
{
    if (m_stmt) {
        // A statement that came from a cache, or was prepared while the session had one, goes back
        // under m_cacheKey. Only a statement prepared with no cache is finalised.
        if (m_cache)
            m_cache->Give(m_cacheKey, m_stmt);
        else
            sqlite3_finalize(m_stmt);
    }
    m_stmt = nullptr;
    m_cache.reset();
    m_cacheKey.clear();
}

void CXAccessor::SetParamType(int index, int type) { m_paramTypes[index] = type; }

bool CXAccessor::Prepare(CXDBSession& session, const QString& sql)
{
    ReleaseStatement();
    m_strSql = sql;
    // The name lookup belongs to the previous statement's columns, so it is rebuilt lazily by
    // GetOrdinal.
    m_names.clear();
    m_bRow = m_bPending = m_bFailed = false;
    if (!session.IsConnected()) {
        SetDbErrorText(QStringLiteral("没有连接数据库"));
        m_bFailed = true;
        return false;
    }
    // Lists run the same statements request after request: parsing them again cost more
    // than reading a page's rows. They are kept by the text given (rewriting it is the same
    // every time, and costs as much as finding it).
    std::shared_ptr<XStatementCache> cache = session.Statements();
    if (cache && (m_stmt = cache->Take(sql))) {
        m_cache = std::move(cache);
        m_cacheKey = sql;
        return true;
    }
    const QString text = RewriteJetSql(sql);
    if (sqlite3_prepare16_v2(session.Handle(), text.utf16(), -1, &m_stmt, nullptr) != SQLITE_OK || !m_stmt) {
        SetDbErrorFrom(session.Handle());
        if (m_stmt) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
        }
        m_bFailed = true;
        return false;
    }
    // The cache is kept even for a freshly compiled statement, so the next Prepare or the
    // destructor gives it to the cache instead of finalising it.
    m_cache = std::move(cache);
    m_cacheKey = sql;
    return true;
}

bool CXAccessor::Open(CXDBSession& session, const QString& sql) { return Prepare(session, sql) && Execute(); }

bool CXAccessor::SetParamInt(int ordinal, int value)
{
    if (!m_stmt || ordinal < 1 || ordinal > sqlite3_bind_parameter_count(m_stmt))
        return false;
    // Types are keyed by the 0-based index, so ordinal 1 looks up index 0. For example,
    // SetParamType(0, DBTYPE_DATE) followed by SetParamInt(1, 5) binds 5.0 as a double.
    const auto it = m_paramTypes.find(ordinal - 1);
    if (it != m_paramTypes.end() && (it->second == DBTYPE_R8 || it->second == DBTYPE_DATE))
        return sqlite3_bind_double(m_stmt, ordinal, value) == SQLITE_OK;
    return sqlite3_bind_int(m_stmt, ordinal, value) == SQLITE_OK;
}

bool CXAccessor::SetParamDouble(int ordinal, double value)
{
    if (!m_stmt || ordinal < 1 || ordinal > sqlite3_bind_parameter_count(m_stmt))
        return false;
    const auto it = m_paramTypes.find(ordinal - 1);
    // A DBTYPE_I4 parameter truncates toward zero, so 2.7 binds as the integer 2.
    if (it != m_paramTypes.end() && it->second == DBTYPE_I4)
        return sqlite3_bind_int(m_stmt, ordinal, static_cast<int>(value)) == SQLITE_OK;
    return sqlite3_bind_double(m_stmt, ordinal, value) == SQLITE_OK;
}

bool CXAccessor::SetParamText(int ordinal, const QString& text)
{
    if (!m_stmt || ordinal < 1 || ordinal > sqlite3_bind_parameter_count(m_stmt))
        return false;
    static const char16_t empty[1] = {0};
    const void* data = text.isNull() ? static_cast<const void*>(empty) : static_cast<const void*>(text.utf16());
    // The length is in bytes because the text is UTF-16, and "ab" passes 4. SQLITE_TRANSIENT makes
    // SQLite copy the buffer, so the QString may go away after the call.
    return sqlite3_bind_text16(m_stmt, ordinal, data, static_cast<int>(text.size() * 2), SQLITE_TRANSIENT) == SQLITE_OK;
}

bool CXAccessor::SetParamBytes(int ordinal, const QByteArray& bytes)
{
    if (!m_stmt || ordinal < 1 || ordinal > sqlite3_bind_parameter_count(m_stmt))
        return false;
    // A non-null but empty array is not caught here and binds a zero-length blob rather than NULL.
    if (bytes.isNull())
        return sqlite3_bind_null(m_stmt, ordinal) == SQLITE_OK;
    return sqlite3_bind_blob(m_stmt, ordinal, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT) ==
           SQLITE_OK;
}

int CXAccessor::GetParamOrdinal(const QString& name) const
{
    // SQLite gives 0 for an unknown name, the same value returned when no statement is prepared.
    return m_stmt ? sqlite3_bind_parameter_index(m_stmt, name.toUtf8().constData()) : 0;
}

bool CXAccessor::Fail()
{
    SetDbErrorFrom(sqlite3_db_handle(m_stmt));
    m_bFailed = true;
    m_bRow = m_bPending = false;
    return false;
}

bool CXAccessor::Execute()
{
    m_bRow = m_bPending = m_bFailed = false;
    if (!m_stmt) {
        m_bFailed = true;
        return false;
    }
    // The reset rewinds a statement left mid-rows by an earlier run; SQLite keeps the bound
    // parameters across it.
    sqlite3_reset(m_stmt);
    if (!sqlite3_stmt_readonly(m_stmt))
        XReadSnapshot::EndOn(sqlite3_db_handle(m_stmt)); // a write is not part of a read transaction
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        m_bPending = true;
        return true;
    }
    if (rc == SQLITE_DONE) {
        // Ends the statement's read at once, so a finished SELECT holds no snapshot.
        sqlite3_reset(m_stmt);
        return true;
    }
    return Fail();
}

bool CXAccessor::MoveNext()
{
    if (m_bPending) {
        m_bPending = false;
        m_bRow = true;
        return true;
    }
    // Before Execute, after the last row or after a failure m_bRow is false, so no step is taken.
    if (!m_bRow || !m_stmt)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    m_bRow = false;
    if (rc == SQLITE_DONE) {
        sqlite3_reset(m_stmt);
        return false;
    }
    return Fail();
}

void CXAccessor::Close()
{
    if (m_stmt)
        sqlite3_reset(m_stmt);
    // Only the read is ended; bindings stay, so Execute can run the statement again with the same
    // values.
    m_bRow = m_bPending = false;
}

// sqlite3_changes counts the connection's most recent INSERT, UPDATE or DELETE, which may belong
// to another statement.
int CXAccessor::GetChanges() const { return m_stmt ? sqlite3_changes(sqlite3_db_handle(m_stmt)) : 0; }

int CXAccessor::GetColumnCount() const { return m_stmt ? sqlite3_column_count(m_stmt) : 0; }

QString CXAccessor::GetColumnName(int ordinal) const
{
    if (!m_stmt || ordinal < 1 || ordinal > GetColumnCount())
        return QString();
    return QString::fromUtf16(static_cast<const char16_t*>(sqlite3_column_name16(m_stmt, ordinal - 1)));
}

int CXAccessor::GetOrdinal(const QString& column) const
{
    if (m_names.isEmpty()) {
        // The first column of a name wins, as a lookup by name always did.
        for (int i = GetColumnCount(); i >= 1; --i)
            m_names.insert(GetColumnName(i).toCaseFolded(), i);
    }
    return m_names.value(column.toCaseFolded(), 0);
}

bool CXAccessor::ValidColumn(int ordinal) const
{
    // Columns are readable only while a row is current, so every getter returns its empty value
    // after the end or before the first MoveNext.
    return m_stmt && m_bRow && ordinal >= 1 && ordinal <= GetColumnCount();
}

bool CXAccessor::IsNull(int ordinal) const
{
    return !ValidColumn(ordinal) || sqlite3_column_type(m_stmt, ordinal - 1) == SQLITE_NULL;
}

QString CXAccessor::GetText(int ordinal) const
{
    if (IsNull(ordinal))
        return QString();
    const auto* data = static_cast<const char16_t*>(sqlite3_column_text16(m_stmt, ordinal - 1));
    const int bytes = sqlite3_column_bytes16(m_stmt, ordinal - 1);
    // An empty text is empty, not null.
    static const char16_t empty[1] = {0};
    // The byte count is halved to get UTF-16 units, so 'abc' gives 6 bytes and 3 characters.
    return QString(reinterpret_cast<const QChar*>(data ? data : empty), data ? bytes / 2 : 0);
}

QString CXAccessor::GetText(const QString& column) const { return GetText(GetOrdinal(column)); }

double CXAccessor::GetNumber(int ordinal) const
{
    if (!ValidColumn(ordinal))
        return 0;
    switch (sqlite3_column_type(m_stmt, ordinal - 1)) {
    case SQLITE_INTEGER:
        // Integers are widened to double, so values beyond 2^53 lose precision; text and blob
        // values fall to the default case and give 0.
        return static_cast<double>(sqlite3_column_int64(m_stmt, ordinal - 1));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_stmt, ordinal - 1);
    default:
        return 0;
    }
}

double CXAccessor::GetNumber(const QString& column) const { return GetNumber(GetOrdinal(column)); }

QByteArray CXAccessor::GetBytes(int ordinal) const
{
    // IsNull also covers an invalid ordinal or no current row, so those give an empty array as
    // well.
    if (IsNull(ordinal))
        return QByteArray();
    const void* data = sqlite3_column_blob(m_stmt, ordinal - 1);
    const int bytes = sqlite3_column_bytes(m_stmt, ordinal - 1);
    return QByteArray(static_cast<const char*>(data), bytes);
}
