#pragma once

#include <QtCore/QString>

#include <list>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;
class XDeferredReports;

// Statements of one connection kept prepared for the next accessor of the same text, the most
// recently used first. Shared by the connection and the accessors holding its statements: a
// statement given back after its connection closed is finalised instead.
class XStatementCache
{
public:
    // A kept statement of the text, ready to bind; null when none is kept.
    sqlite3_stmt* Take(const QString& text);
    // Takes a statement back: reset, its parameters cleared, and kept unless the cache is
    // closed or full (then the least recently used goes).
    void Give(const QString& text, sqlite3_stmt* stmt);
    // Finalises every kept statement; statements given back later are finalised too.
    void Close();
    // Whether the statement is one kept here, unused.
    bool Keeps(sqlite3_stmt* stmt) const;

private:
    static constexpr std::size_t kMaxKept = 96;
    mutable std::mutex m_lock;
    bool m_closed = false;
    std::list<std::pair<QString, sqlite3_stmt*>> m_kept;
    std::unordered_set<sqlite3_stmt*> m_keptSet;
};

// The database file: "Lorvan.mdb" in the program's folder (an SQLite file; the name stays).
QString GetConnectionString();

// One open SQLite connection, set up the way every statement of the program expects it:
// WAL journal, a busy timeout, and the Jet-style functions registered.
class XDBConnection
{
public:
    XDBConnection() = default;
    XDBConnection(const XDBConnection&) = delete;
    XDBConnection& operator=(const XDBConnection&) = delete;
    ~XDBConnection();

    // Opens an existing file (never creates one). False with the thread's error text set.
    bool Open(const QString& path);
    sqlite3* Handle() const { return m_db; }
    const QString& Path() const { return m_path; }
    const std::shared_ptr<XStatementCache>& Statements() const { return m_statements; }
    // Whether a statement of this connection is in use (prepared and not kept in the cache).
    bool StatementsInUse() const;

    // While a transaction of this connection is open, the thread's database reports wait:
    // a report may become a log row on another connection, which would wait for this
    // connection's write lock and be lost. They are given on when the transaction ends.
    void HoldReports(bool hold);

private:
    sqlite3* m_db = nullptr;
    QString m_path;
    std::unique_ptr<XDeferredReports> m_heldReports;
    std::shared_ptr<XStatementCache> m_statements;
};

// A handle to the connection an operation works on. The UI thread always gets the one
// shared connection (opened on first use, retried silently at the next connect). Every other
// thread keeps up to XWorkState::kKeptConnections connections in its work state (its own, or
// the page turn's it runs a task in; opened on first use, closed when the thread or the turns
// end) and lends each to one handle and its copies at a time: a handle connected while all of
// them are lent gets a private connection that lives as long as the handles that copy it.
// Under a read snapshot (XReadSnapshot, below) every handle the thread connects to the same
// file shares the snapshot's connection instead. A transaction a handle leaves open is rolled
// back when its last copy goes.
class CXDBSession
{
public:
    CXDBSession() = default;

    // Fills the handle for the calling thread. A private connection that cannot be opened
    // is reported ("连接数据库") and leaves the handle not connected.
    void Connect();
    // Opens a private connection to a file of the caller's choosing (backups, tests).
    bool Open(const QString& path);
    bool IsConnected() const { return m_conn && m_conn->Handle(); }
    sqlite3* Handle() const { return m_conn ? m_conn->Handle() : nullptr; }
    // The connection's statement cache; null when not connected.
    std::shared_ptr<XStatementCache> Statements() const { return m_conn ? m_conn->Statements() : nullptr; }
    QString GetPath() const { return m_conn ? m_conn->Path() : QString(); }

    // Writers take the write lock at the start (BEGIN IMMEDIATE), so two transactions never
    // both read and then both wait to write. Failures set the thread's error text.
    bool BeginTransaction();
    // dataChanged false: the transaction wrote only what no window lists (the log).
    bool Commit(bool dataChanged = true);
    bool Abort();
    bool InTransaction() const;
    // How many transactions that changed data have been committed in this process, by any
    // thread: a window that remembers the count it showed knows whether a save may have
    // changed what it lists.
    static unsigned CommitCount();

    // Runs statements that return no rows (after the Jet rewrite); false on the first error.
    bool ExecuteSql(const QString& sql);

    // The shared connection of the UI thread, or null when it is not open.
    static CXDBSession Shared();
    // Drops the shared connection (at exit, after the other threads stopped; tests between
    // databases). Handles that still hold it keep it open until they go.
    static void CloseShared();

private:
    friend class XReadSnapshot;
    friend class XReadInWrite;
    std::shared_ptr<XDBConnection> m_conn;
};

// One read transaction for the reads of one answer on a thread other than the UI thread:
// while it lives, every handle the thread connects to the same file shares its connection, so
// the answer's statements see one state of the database (a list's count and its page's rows
// agree) and begin and end one transaction between them instead of one each. A handle that
// writes on the shared connection (a transaction of its own, or a statement run alone) ends the
// read transaction first and the sharing with it; the handles connected after that get their
// own connections again. A snapshot made while another is on joins it.
class XReadSnapshot
{
public:
    XReadSnapshot();
    ~XReadSnapshot();
    XReadSnapshot(const XReadSnapshot&) = delete;
    XReadSnapshot& operator=(const XReadSnapshot&) = delete;

    // Ends the read transaction and the sharing, if this thread's snapshot is on the
    // connection: whatever writes on it (a transaction, a statement run alone or prepared)
    // calls it first.
    static void EndOn(sqlite3* db);

private:
    CXDBSession m_session;
};

// While one lives on a thread other than the UI thread, every handle the thread connects to
// the writer's file reads on the writer's connection: a check made inside a write (a delete's
// judgement) reads what the write did so far, as every read does on the UI thread's one
// connection. Nothing is begun or ended: the writer's transaction decides.
class XReadInWrite
{
public:
    explicit XReadInWrite(const CXDBSession& writer);
    ~XReadInWrite();
    XReadInWrite(const XReadInWrite&) = delete;
    XReadInWrite& operator=(const XReadInWrite&) = delete;

private:
    bool m_bSet = false;
    XReadSnapshot* m_previousSnapshot = nullptr;
    std::shared_ptr<XDBConnection> m_previous;
};

// Sets SQLite up for the program before its first use (any opening of a file calls it).
void PrepareSqliteLibrary();

// Gives the pages the open connections keep in their caches back to the heap, for a
// program that has been quiet for a while: every page turn keeps a school's database in
// its cache otherwise. A connection at work keeps the pages it uses. Safe from any thread.
void ReleaseCachedPages();

// The provider's text of the calling thread's last database error: SQLite's message and
// " (0x%X)" with the extended result code; empty when there was none.
QString GetOleDbErrorText();
// Sets the thread's error text from a connection's last error (or clears it for null).
void SetDbErrorFrom(sqlite3* db);
void SetDbErrorText(const QString& text);
