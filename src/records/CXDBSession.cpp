#include "CXDBSession.h"

#include "DatabaseIdentity.h"
#include "FormatString.h"
#include "JetFunctions.h"
#include "OperLog.h"
#include "ProgramPaths.h"
#include "XThread.h"
#include "XWorkState.h"

#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <set>

namespace {

// Long enough for a writer to wait out any other writer's transaction, short enough that a
// stuck lock ends in an error the user sees.
constexpr int kBusyTimeoutMs = 10000;
// Page cache of a connection: a school's database with years of class records and receipts
// runs to tens of megabytes, and SQLite's default of 2 MB made the lists read the file again
// on every request. The memory is taken only as pages are read.
constexpr int kCacheKiB = 16 * 1024;
constexpr int kAutoCheckpointFrames = 1000; // SQLite's own default

thread_local QString t_lastError;
// Whether the thread's last error is one the user is told in plain words: the disk is full, or
// the database file was replaced. Neither is helped by the statement that met it.
thread_local bool t_plainError = false;
// Set when a write found the disk full, cleared by the next commit that holds.
std::atomic<bool> g_diskFull{false};
// The snapshot whose connection the thread's handles share, if any.
thread_local XReadSnapshot* t_snapshot = nullptr;
thread_local std::shared_ptr<XDBConnection> t_snapshotConn;

std::mutex g_sharedMutex; // only guards the pointer: the connection itself is the UI thread's
std::shared_ptr<XDBConnection> g_shared;
// Raised when the shared connection is dropped, so that the threads' own connections to a
// file the program has left are not handed out again either.
std::atomic<int> g_generation{0};

// The connections a thread other than the UI thread keeps for its operations (in its work
// state, or the one of the turn it runs a task in): opening one (file, WAL, function
// registration) costs far more than a save, and a fresh one starts with a cold page cache and no
// statement prepared. A connection is lent to one handle (and the handle's copies) at a time; a
// handle asked for while the first is lent gets the next one, so that nested operations (a list
// reading its timetables and link titles while its own statements run) never share a
// transaction, as when every handle had a private connection, and yet find their statements and
// pages warm on the next request; only under a read snapshot (below) do they share one, for
// reading. Beyond the kept ones a handle gets a private connection. They close when the thread
// ends, or the turns do.

// A handle to one of the thread's connections; when the last copy goes, a transaction it left
// open is rolled back (as closing a private connection would) and the held reports are given
// on. A connection that still has statements of the handle's time is not lent again.
std::shared_ptr<XDBConnection> LendThreadConnection(const QString& path)
{
    const int generation = g_generation.load();
    XKeptConnection* const kept = CurrentWorkState().connections;
    int index = 0;
    while (index < XWorkState::kKeptConnections && !kept[index].lent.expired())
        ++index;
    if (index == XWorkState::kKeptConnections)
        return nullptr;
    XKeptConnection& own = kept[index];
    if (!own.conn || own.path != path || own.generation != generation) {
        own.conn.reset();
        auto conn = std::make_shared<XDBConnection>();
        if (!conn->Open(path))
            return nullptr;
        own.conn = std::move(conn);
        own.path = path;
        own.generation = generation;
    }
    std::shared_ptr<XDBConnection> keep = own.conn;
    XDBConnection* raw = keep.get();
    std::shared_ptr<XDBConnection> lease(raw, [keep = std::move(keep), index](XDBConnection* c) mutable {
        sqlite3* db = c->Handle();
        if (db && !sqlite3_get_autocommit(db))
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        c->HoldReports(false);
        // (the place of the thread that lets go: a handle handed to another thread and let go
        // there leaves the lending thread's place alone)
        XKeptConnection& place = CurrentWorkState().connections[index];
        if (db && c->StatementsInUse() && place.conn == keep)
            place.conn.reset();
    });
    own.lent = lease;
    return lease;
}

bool Exec(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    SetDbErrorFrom(db);
    return false;
}

// The journal mode a journal_mode pragma answers (the file's, read from its header, or the one
// it switched to), in lower case; empty when it gave no answer.
QByteArray JournalModeAfter(sqlite3* db, const char* pragma)
{
    sqlite3_stmt* st = nullptr;
    QByteArray mode;
    if (sqlite3_prepare_v2(db, pragma, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        mode = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).toLower();
    sqlite3_finalize(st);
    return mode;
}

} // namespace

QString GetConnectionString() { return GetExePath(u'\\', QStringLiteral("\\Lorvan.mdb")); }

QString GetOleDbErrorText() { return t_lastError; }

void SetDbErrorText(const QString& text)
{
    t_lastError = text;
    t_plainError = false;
}

namespace {

void SetPlainError(const QString& text)
{
    t_lastError = text;
    t_plainError = true;
}

// A write refused because the file under the program's name is not the one it opened.
bool RefuseIfReplaced(const QString& path)
{
    if (IsTheOpenedDatabaseFile(path))
        return false;
    SetPlainError(DatabaseFileReplacedText());
    return true;
}

} // namespace

void SetDbErrorFrom(sqlite3* db)
{
    if (!db) {
        SetDbErrorText(QString());
        return;
    }
    const int code = sqlite3_extended_errcode(db);
    if ((code & 0xFF) == SQLITE_FULL) {
        g_diskFull = true;
        SetPlainError(DiskFullText());
        return;
    }
    // the commit gate refused the write: the file was replaced
    if (code == SQLITE_CONSTRAINT_COMMITHOOK && DatabaseFileReplaced()) {
        SetPlainError(DatabaseFileReplacedText());
        return;
    }
    SetDbErrorText(FormatString(u"%s (0x%X)", QString::fromUtf8(sqlite3_errmsg(db)), static_cast<unsigned>(code)));
}

QString DiskFullText() { return QStringLiteral("磁盘已满，数据没有保存。请删除不需要的文件、腾出磁盘空间后再试。"); }

QString PlainDbErrorText()
{
    if (!t_plainError)
        return QString();
    // a full disk said by an earlier write of this thread, since freed: no longer the reason
    if (t_lastError == DiskFullText() && !g_diskFull)
        return QString();
    return t_lastError;
}

// ---------------------------------------------------------------------------------------
// XDBConnection

namespace {

// Every open connection, for ReleaseCachedPages. Never destroyed: the shared connection and
// the threads' own close after the program's static objects have gone.
struct XOpenConnections
{
    std::mutex lock;
    std::set<sqlite3*> handles;
};

XOpenConnections& OpenConnections()
{
    static auto* const open = new XOpenConnections;
    return *open;
}

} // namespace

void ReleaseCachedPages()
{
    XOpenConnections& open = OpenConnections();
    std::lock_guard lock(open.lock);
    for (sqlite3* db : open.handles) {
        // Only a connection that serialises its own use may be called from another thread,
        // and one at work is passed over rather than waited for.
        sqlite3_mutex* mutex = sqlite3_db_mutex(db);
        if (!mutex || sqlite3_mutex_try(mutex) != SQLITE_OK)
            continue;
        sqlite3_db_release_memory(db);
        sqlite3_mutex_leave(mutex);
    }
}

XDBConnection::~XDBConnection()
{
    if (m_statements)
        m_statements->Close();
    if (m_db) {
        {
            XOpenConnections& open = OpenConnections();
            std::lock_guard lock(open.lock);
            open.handles.erase(m_db);
        }
        // The last connection's close plays the journal into the file: a write of the program's
        // own, looked at first. Into a file set aside (or a copy put over it) nothing goes, and
        // the journal under the name stays.
        if (!WriteIntoOpenedFile(m_path, [db = m_db] { sqlite3_close_v2(db); })) {
            sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            sqlite3_close_v2(m_db);
        }
    }
}

bool XDBConnection::StatementsInUse() const
{
    for (sqlite3_stmt* st = m_db ? sqlite3_next_stmt(m_db, nullptr) : nullptr; st; st = sqlite3_next_stmt(m_db, st))
        if (!m_statements || !m_statements->Keeps(st))
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------
// XStatementCache

sqlite3_stmt* XStatementCache::Take(const QString& text)
{
    std::lock_guard lock(m_lock);
    for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
        if (it->first != text)
            continue;
        sqlite3_stmt* st = it->second;
        m_kept.erase(it);
        m_keptSet.erase(st);
        return st;
    }
    return nullptr;
}

void XStatementCache::Give(const QString& text, sqlite3_stmt* stmt)
{
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    sqlite3_stmt* dropped = stmt;
    {
        std::lock_guard lock(m_lock);
        if (!m_closed) {
            dropped = nullptr;
            m_kept.emplace_front(text, stmt);
            m_keptSet.insert(stmt);
            if (m_kept.size() > kMaxKept) {
                dropped = m_kept.back().second;
                m_keptSet.erase(dropped);
                m_kept.pop_back();
            }
        }
    }
    if (dropped)
        sqlite3_finalize(dropped);
}

void XStatementCache::Close()
{
    std::list<std::pair<QString, sqlite3_stmt*>> kept;
    {
        std::lock_guard lock(m_lock);
        m_closed = true;
        kept.swap(m_kept);
        m_keptSet.clear();
    }
    for (const auto& entry : kept)
        sqlite3_finalize(entry.second);
}

bool XStatementCache::Keeps(sqlite3_stmt* stmt) const
{
    std::lock_guard lock(m_lock);
    return m_keptSet.count(stmt) != 0;
}

void PrepareSqliteLibrary()
{
    // SQLite counts its memory under one lock of the whole process by default, taken on every
    // allocation of every connection: the pages built at once waited on each other for it. Nothing
    // here reads the count. (Set before the library is first used; later it changes nothing.)
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

bool XDBConnection::Open(const QString& path)
{
    PrepareSqliteLibrary();
    m_path = path;
    // (opening switches a file in rollback mode to WAL: a write of its own)
    if (RefuseIfReplaced(path))
        return false;
    const QByteArray file = path.toUtf8();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        if (db) {
            SetDbErrorFrom(db);
            sqlite3_close_v2(db);
        } else {
            SetDbErrorText(
                FormatString(u"%s (0x%X)", QString::fromUtf8(sqlite3_errstr(rc)), static_cast<unsigned>(rc)));
        }
        return false;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // A file in rollback mode (a restored copy, or the school's file after a proper end) is
    // switched with the switch's own journal in memory: it changes only bytes of the header, which
    // one sector holds, and a journal file for it, left by a kill in that moment, would stop the
    // next start (a journal beside a file is judged before the file is opened, read-only).
    if (JournalModeAfter(db, "PRAGMA journal_mode") != "wal")
        Exec(db, "PRAGMA journal_mode=MEMORY");
    // The journal mode is read back: a file that cannot switch to WAL would otherwise fail
    // later under concurrent writers with no hint why.
    const bool wal = JournalModeAfter(db, "PRAGMA journal_mode=WAL") == "wal";
    if (!wal)
        SetDbErrorFrom(db);
    const QByteArray cache = "PRAGMA cache_size=-" + QByteArray::number(kCacheKiB);
    if (!wal || !Exec(db, "PRAGMA foreign_keys=OFF") || !Exec(db, cache.constData()) || !RegisterJetFunctions(db)) {
        if (wal)
            SetDbErrorFrom(db);
        sqlite3_close_v2(db);
        return false;
    }
    // Every write commits through this gate, statements run alone too: a write into a file
    // that is no longer the one opened is rolled back.
    sqlite3_commit_hook(
        db, [](void* self) { return IsTheOpenedDatabaseFile(static_cast<XDBConnection*>(self)->m_path) ? 0 : 1; },
        this);
    // The automatic checkpoint, as SQLite's own does it (a passive one once the journal holds
    // kAutoCheckpointFrames), but as a write of the program's own into the file: looked at first
    // and its mark taken after, so that only another's change of the file counts as one.
    sqlite3_wal_hook(
        db,
        [](void* self, sqlite3* handle, const char* name, int frames) {
            if (frames >= kAutoCheckpointFrames)
                WriteIntoOpenedFile(static_cast<XDBConnection*>(self)->m_path, [handle, name] {
                    sqlite3_wal_checkpoint_v2(handle, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
                });
            return SQLITE_OK;
        },
        this);
    m_db = db;
    m_statements = std::make_shared<XStatementCache>();
    XOpenConnections& open = OpenConnections();
    std::lock_guard lock(open.lock);
    open.handles.insert(db);
    return true;
}

// ---------------------------------------------------------------------------------------
// CXDBSession

void CXDBSession::Connect()
{
    const QString path = GetConnectionString();
    if (IsUiThread()) {
        std::lock_guard lock(g_sharedMutex);
        if (!g_shared) {
            auto conn = std::make_shared<XDBConnection>();
            if (conn->Open(path))
                g_shared = std::move(conn);
        }
        m_conn = g_shared;
        return;
    }
    if (t_snapshotConn && t_snapshotConn->Path() == path) {
        m_conn = t_snapshotConn;
        return;
    }
    if (auto lent = LendThreadConnection(path)) {
        m_conn = std::move(lent);
        return;
    }
    auto conn = std::make_shared<XDBConnection>();
    if (conn->Open(path)) {
        m_conn = std::move(conn);
        return;
    }
    m_conn.reset();
    ReportDbError(QStringLiteral("连接数据库"), nullptr, QString());
}

bool CXDBSession::Open(const QString& path)
{
    auto conn = std::make_shared<XDBConnection>();
    if (!conn->Open(path)) {
        m_conn.reset();
        return false;
    }
    m_conn = std::move(conn);
    return true;
}

CXDBSession CXDBSession::Shared()
{
    CXDBSession s;
    std::lock_guard lock(g_sharedMutex);
    s.m_conn = g_shared;
    return s;
}

void XDBConnection::HoldReports(bool hold)
{
    if (hold && !m_heldReports)
        m_heldReports = std::make_unique<XDeferredReports>();
    else if (!hold)
        m_heldReports.reset();
}

void CXDBSession::CloseShared()
{
    std::shared_ptr<XDBConnection> old;
    std::lock_guard lock(g_sharedMutex);
    old.swap(g_shared);
    ++g_generation;
}

bool CXDBSession::BeginTransaction()
{
    if (!IsConnected()) {
        // (a connection refused because the file was replaced says why)
        if (!RefuseIfReplaced(GetConnectionString()))
            SetDbErrorText(QStringLiteral("没有连接数据库"));
        return false;
    }
    XReadSnapshot::EndOn(Handle()); // a write is not part of a read transaction
    if (RefuseIfReplaced(GetPath()) || !Exec(Handle(), "BEGIN IMMEDIATE"))
        return false;
    m_conn->HoldReports(true);
    return true;
}

namespace {
std::atomic<unsigned> g_commits{0};
} // namespace

unsigned CXDBSession::CommitCount() { return g_commits.load(); }

bool CXDBSession::Commit(bool dataChanged)
{
    if (!IsConnected())
        return false;
    const bool ok = Exec(Handle(), "COMMIT");
    if (ok)
        g_diskFull = false;
    if (ok && dataChanged)
        ++g_commits;
    if (ok || sqlite3_get_autocommit(Handle()))
        m_conn->HoldReports(false);
    return ok;
}

bool CXDBSession::Abort()
{
    if (!IsConnected())
        return false;
    // A statement error may already have rolled the transaction back.
    const bool ok = sqlite3_get_autocommit(Handle()) || Exec(Handle(), "ROLLBACK");
    m_conn->HoldReports(false);
    return ok;
}

XReadSnapshot::XReadSnapshot()
{
    if (IsUiThread())
        return; // the UI thread's one connection is every window's: nothing to share
    m_session.Connect();
    if (!m_session.IsConnected() || !sqlite3_get_autocommit(m_session.Handle()) || !Exec(m_session.Handle(), "BEGIN"))
        return;
    t_snapshot = this;
    t_snapshotConn = m_session.m_conn;
}

XReadSnapshot::~XReadSnapshot()
{
    if (t_snapshot == this)
        EndOn(m_session.Handle());
}

void XReadSnapshot::EndOn(sqlite3* db)
{
    XReadSnapshot* const snapshot = t_snapshot;
    if (!snapshot || !db || snapshot->m_session.Handle() != db)
        return;
    t_snapshot = nullptr;
    t_snapshotConn.reset();
    // (every write ends the snapshot before it begins, so this transaction has only read)
    if (!sqlite3_get_autocommit(db))
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

XReadInWrite::XReadInWrite(const CXDBSession& writer)
{
    if (IsUiThread() || !writer.IsConnected())
        return;
    m_bSet = true;
    m_previousSnapshot = t_snapshot;
    m_previous = t_snapshotConn;
    // no snapshot's transaction is to be ended through the writer's handle meanwhile
    t_snapshot = nullptr;
    t_snapshotConn = writer.m_conn;
}

XReadInWrite::~XReadInWrite()
{
    if (!m_bSet)
        return;
    t_snapshot = m_previousSnapshot;
    t_snapshotConn = std::move(m_previous);
}

bool CXDBSession::InTransaction() const { return IsConnected() && !sqlite3_get_autocommit(Handle()); }

bool CXDBSession::ExecuteSql(const QString& sql)
{
    if (!IsConnected()) {
        SetDbErrorText(QStringLiteral("没有连接数据库"));
        return false;
    }
    XReadSnapshot::EndOn(Handle()); // (a write outside a transaction of its own)
    if (RefuseIfReplaced(GetPath()))
        return false;
    return Exec(Handle(), RewriteJetSql(sql).toUtf8().constData());
}
