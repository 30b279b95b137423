// Issues general receipts one transaction each through the module's save path, against the
// same rows (number, receipt, three lines, log row) written bare through the SQLite C API one
// transaction each, on files of the same kind (the program's schema, WAL). Prints the ratio.
// Usage: bench_collects [receipts=1000]. Each commit waits for the disk on both sides; with
// TMPDIR=/dev/shm the files live in memory and the ratio shows the save path's own cost.
#include "CDBCollect.h"
#include "CModuleCollect.h"
#include "CXDBSession.h"
#include "OpenDatabase.h"
#include "RecordWriter.h"
#include "XDateTime.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// Seconds from t0 to now, as a double, on the steady clock so that clock changes cannot skew a
// run.
double Seconds(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The three receipt lines both sides write, so each receipt carries the same content, unit, count
// and price whichever path stores it.
const struct
{
    const char16_t* content;
    const char16_t* unit;
    int num;
    double price;
} kLines[] = {
    {u"立式钢琴 UP-121", u"台", 1, 12000.00},
    {u"电子节拍器", u"台", 2, 100.00},
    {u"钢琴基础教程", u"本", 1, 13.00},
};

// Returns the seconds taken to save all receipts through SaveItem as the user built here, or -1
// when the setup or any save fails; the clock starts only after that setup.
double ThroughModule(int receipts)
{
    CXItem user;
    user.m_nMduID = MDU_TEACHER;
    user.m_nID = 1;
    user.m_strName = QStringLiteral("校长");
    user.RightRole() = 2;
    {
        CXDBSession session;
        session.Connect();
        if (!MarkWritableColumns(session))
            return -1;
    }
    const auto t0 = std::chrono::steady_clock::now();
    // Each receipt is a fresh CDBCollect with the same payer, payment type and three lines, saved
    // on its own.
    for (int i = 0; i < receipts; ++i) {
        CDBCollect c;
        c.m_strPayer = QStringLiteral("王芳");
        c.m_strPayType = QStringLiteral("微信");
        for (const auto& l : kLines)
            c.AddItem(QString::fromUtf16(l.content), QString::fromUtf16(l.unit), l.num, l.price);
        if (!SaveItem(nullptr, &c, nullptr, user))
            return -1;
    }
    return Seconds(t0);
}

// Runs one SQL text with no result rows wanted; on failure the statement and SQLite's message go
// to stderr and false comes back.
bool Run(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
    return false;
}

// Returns the seconds for writing all receipts by hand, or -1 on any failure. The four statements
// are prepared once and reset after each step, so the loop measures binding and stepping, not
// parsing.
double Bare(const QString& path, int receipts)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK || !Run(db, "PRAGMA journal_mode=WAL"))
        return -1;
    sqlite3_stmt *number = nullptr, *receipt = nullptr, *line = nullptr, *log = nullptr;
    // The highest key in the range is what the next number is built from; COLLATE BINARY compares
    // the keys byte by byte.
    sqlite3_prepare_v2(db,
                       "SELECT MAX(KeyName COLLATE BINARY) FROM TB_COLLECT WHERE KeyName COLLATE BINARY BETWEEN "
                       "'T260001' AND 'T269999'",
                       -1, &number, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO TB_COLLECT (KeyName,PayDate,Payer,PayType,RecordMemo) VALUES (?,?,?,?,'')", -1,
                       &receipt, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO TB_COLLECT_ITEM (CollectID,Content,UnitPrice,PayNum,Unit) VALUES (?,?,?,?,?)",
                       -1, &line, nullptr);
    sqlite3_prepare_v2(
        db, "INSERT INTO TB_OPERLOG (OperTime,UserID,UserMduID,TypeID,MduID,ItemID) VALUES (?,1,322,4,332,?)", -1, &log,
        nullptr);
    // A failed prepare leaves its handle null, so this one check covers all four.
    if (!number || !receipt || !line || !log)
        return -1;
    // The receipt date is fixed once, outside the timed loop; the log time is taken per receipt
    // below.
    const double day = XDateTime::Today().Day();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < receipts; ++i) {
        // BEGIN IMMEDIATE takes the write lock at the start, so the number read and the inserts of
        // one receipt happen in one write transaction.
        if (!Run(db, "BEGIN IMMEDIATE"))
            return -1;
        int counter = 1;
        // The number is the text after its first three characters, plus one: a maximum of T260042
        // gives 42 + 1 = 43 and the key T260043; an empty range gives NULL and the counter stays
        // 1.
        if (sqlite3_step(number) == SQLITE_ROW && sqlite3_column_type(number, 0) != SQLITE_NULL)
            counter = std::atoi(reinterpret_cast<const char*>(sqlite3_column_text(number, 0)) + 3) + 1;
        sqlite3_reset(number);
        char key[16];
        std::snprintf(key, sizeof key, "T26%04d", counter);
        // The key lives in a stack buffer rewritten every receipt, so SQLite is told to copy it.
        sqlite3_bind_text(receipt, 1, key, -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(receipt, 2, day);
        sqlite3_bind_text(receipt, 3, "王芳", -1, SQLITE_STATIC);
        sqlite3_bind_text(receipt, 4, "微信", -1, SQLITE_STATIC);
        if (sqlite3_step(receipt) != SQLITE_DONE)
            return -1;
        sqlite3_reset(receipt);
        // The receipt's row id links its three lines and the log row to it.
        const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
        for (const auto& l : kLines) {
            // The QByteArrays die at the end of each pass, hence SQLITE_TRANSIENT for both texts.
            const QByteArray content = QString::fromUtf16(l.content).toUtf8();
            const QByteArray unit = QString::fromUtf16(l.unit).toUtf8();
            sqlite3_bind_int64(line, 1, id);
            sqlite3_bind_text(line, 2, content.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(line, 3, l.price);
            sqlite3_bind_int(line, 4, l.num);
            sqlite3_bind_text(line, 5, unit.constData(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(line) != SQLITE_DONE)
                return -1;
            sqlite3_reset(line);
        }
        sqlite3_bind_double(log, 1, XDateTime::Now().Day());
        sqlite3_bind_int64(log, 2, id);
        if (sqlite3_step(log) != SQLITE_DONE)
            return -1;
        sqlite3_reset(log);
        if (!Run(db, "COMMIT"))
            return -1;
    }
    // The clock stops before finalizing and closing, so only the writes are timed.
    const double seconds = Seconds(t0);
    for (sqlite3_stmt* st : {number, receipt, line, log})
        sqlite3_finalize(st);
    sqlite3_close(db);
    return seconds;
}

} // namespace

// The bare side runs first, each side in its own temporary directory. LORVAN_HOME is set before
// each GetConnectionString call, so each path follows the directory set just before it. The module
// is registered only around its own run.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int receipts = argc > 1 ? std::atoi(argv[1]) : 1000;
    QTemporaryDir moduleHome, bareHome;

    qputenv("LORVAN_HOME", bareHome.path().toLocal8Bit());
    const QString barePath = GetConnectionString();
    if (!CreateDatabase(barePath))
        return 1;
    const double bare = Bare(barePath, receipts);

    qputenv("LORVAN_HOME", moduleHome.path().toLocal8Bit());
    if (!CreateDatabase(GetConnectionString()))
        return 1;
    CModuleCollect collects;
    RegisterModule(&collects);
    const double module = ThroughModule(receipts);
    UnregisterModule(&collects);
    // Either side's -1 marks a failed save, and the program then ends with 1.
    if (bare <= 0 || module <= 0) {
        std::fprintf(stderr, "a save failed\n");
        return 1;
    }
    std::printf("%d general receipts, one transaction each (3 lines and a log row each)\n", receipts);
    std::printf("  module save path: %.3f s (%.2f ms each)\n", module, 1000 * module / receipts);
    std::printf("  bare SQLite:      %.3f s (%.2f ms each)\n", bare, 1000 * bare / receipts);
    std::printf("  ratio:            %.2f\n", module / bare);
    return 0;
}
