// Times the student list with its statistics read through the module against the same SQL
// stepped bare, on a generated school.
// Usage: bench_students [students=20000] [receipts=60000] [lessons=600000]
//
// With "delete" first: times a user's delete of students from the list on the same school with
// `years` of operation log (each student added once, changed six times a year and logging in
// on the phone once a week), the deleted students being 500 registered last with nothing
// naming them. Each run judges the delete as the list does before it asks, then deletes in a
// transaction that is rolled back, so every run deletes the same; medians of `runs`.
// Usage: bench_students delete [students=20500] [years=10] [runs=5] [lessons a student=30]
#include "CDBOperLog.h"
#include "CModuleStudent.h"
#include "CXAccessor.h"
#include "CXDBSession.h"
#include "OpenDatabase.h"
#include "OperLog.h"
#include "QueryKeys.h"
#include "RecordWriter.h"
#include "Resources.h"
#include "SqlPrepare.h"
#include "XDateTime.h"
#include "XWriteScope.h"

#include <QtCore/QDir>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>
#include <algorithm>

namespace {

double Seconds(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

bool Exec(CXDBSession& s, const QString& sql)
{
    if (!s.ExecuteSql(sql)) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(sql.left(200)), qPrintable(GetOleDbErrorText()));
        return false;
    }
    return true;
}

// Steps every row and counts them. It returns -1 when the statement cannot be opened or a step
// failed, so 0 means an empty result.
long Step(CXDBSession& s, const QString& sql)
{
    CXAccessor cmd;
    if (!cmd.Open(s, sql))
        return -1;
    long rows = 0;
    while (cmd.MoveNext())
        ++rows;
    return cmd.Failed() ? -1 : rows;
}

// Reads the first column of the first row as a number, for COUNT queries. It returns -1 when the
// statement fails or yields no row.
long Count(CXDBSession& s, const QString& sql)
{
    CXAccessor cmd;
    return cmd.Open(s, sql) && cmd.MoveNext() ? static_cast<long>(cmd.GetNumber(1)) : -1;
}

// The generated school: students, receipts, timetable lines and class lines at random.
bool Generate(CXDBSession& s, int students, int receipts, int lessons)
{
    const int today = static_cast<int>(XDateTime(2026, 6, 15).Day());
    // The seed is fixed, so both modes generate the same school for the same sizes.
    std::mt19937 rng(7);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Both StudentID indexes exist before the data, so every insert below maintains them.
    if (!Exec(s, QStringLiteral("CREATE INDEX IF NOT EXISTS IX_ESS ON TB_EDUSCH_STUDENT (StudentID);"
                                "CREATE INDEX IF NOT EXISTS IX_ERS ON TB_EDURCD_STUDENT (StudentID);")))
        return 1;
    auto t0 = std::chrono::steady_clock::now();
    s.BeginTransaction();
    // Charges 1–20 and 21–40 both point at courses 1–20: charge 25 covers course 5, so each course
    // has two charges.
    for (int c = 1; c <= 40; ++c)
        Exec(s, QStringLiteral("INSERT INTO TB_CHARGE_COURSE (ChargeID, CourseID) VALUES (%1,%2)")
                    .arg(c)
                    .arg(c <= 20 ? c : c - 20));
    // There are twenty timetables, one per course, all begun 200 days before today.
    for (int c = 1; c <= 20; ++c)
        Exec(s, QStringLiteral("INSERT INTO TB_EDUSCH (CourseID, DateBgn) VALUES (%1,%2)").arg(c).arg(today - 200));
    for (int i = 1; i <= students; ++i)
        Exec(s, QStringLiteral("INSERT INTO TB_STUDENT (RealName, Birthday) VALUES ('学员%1',%2)")
                    .arg(i % (students / 2 + 1))
                    .arg(today - 3000 - pick(3000)));
    for (int i = 1; i <= receipts; ++i) {
        // no package rows: 20 lessons and ¥1000 as adjustments, the validity as a validity
        // adjustment from the payment day
        const int payDay = today - pick(700);
        // The payment falls within the last 700 days. The validity adjustment is measured from the
        // payment, so validity ends between 199 days before and 100 days after today, whatever the
        // payment day.
        Exec(s, QStringLiteral("INSERT INTO TB_RECEIPT (StudentID, ChargeID, PayDate, PayNum, AdjLsnVal, AdjPriceVal, "
                               "AdjValidVal) VALUES (%1,%2,%3,1,20,1000,%4)")
                    .arg(1 + pick(students))
                    .arg(1 + pick(40))
                    .arg(payDay)
                    .arg(today + 100 - pick(300) - payDay));
    }
    // Each student joins one random timetable of the twenty.
    for (int i = 1; i <= students; ++i)
        Exec(s, QStringLiteral("INSERT INTO TB_EDUSCH_STUDENT (EduSchID, StudentID) VALUES (%1,%2)")
                    .arg(1 + pick(20))
                    .arg(i));
    // There is one class per ten lines on average. Each line picks its class, student and receipt
    // independently, so a line's receipt need not belong to its student.
    const int classes = lessons / 10;
    for (int i = 1; i <= classes; ++i)
        Exec(s, QStringLiteral("INSERT INTO TB_EDURCD (CourseID, ClassDate) VALUES (%1,%2)")
                    .arg(1 + pick(20))
                    .arg(today - pick(700)));
    for (int i = 1; i <= lessons; ++i)
        Exec(s, QStringLiteral("INSERT INTO TB_EDURCD_STUDENT (EduRcdID, StudentID, LessonType, Attence, SchSubID, "
                               "ReceiptID) VALUES (%1,%2,%3,%4,1,%5)")
                    .arg(1 + pick(classes))
                    .arg(1 + pick(students))
                    .arg(pick(10) == 0 ? 1 : 0)
                    .arg(pick(5))
                    .arg(1 + pick(receipts)));
    s.Commit();
    // ANALYZE runs after the commit, so its statistics reflect the generated rows. The printed
    // time starts after the indexes were created.
    Exec(s, QStringLiteral("ANALYZE"));
    std::printf("generated %d students, %d receipts, %d class lines in %.1f s\n", students, receipts, lessons,
                Seconds(t0));
    return true;
}

// For an even count this is the upper middle. Callers pass only non-empty vectors: Deletes checks
// total and whole before calling.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The school's operation log over `years` up to today, spread over the days, each kind in one
// statement: every student added once and changed six times a year, and a phone login once a
// week (the last one of every fourth student still open, over WeChat).
bool OperationLog(CXDBSession& s, int students, int years)
{
    // Today comes from the fixed clock, so it matches the generator's day. The log covers 364 days
    // per year back from it.
    const double today = XDateTime::Today().Day(), first = today - 364.0 * years;
    // The recursive N yields 0 to count − 1, and row i gets time first + (i + 0.5)·step. For one
    // year and count 4, the step is 91 days and the times fall 45.5, 136.5, 227.5 and 318.5 days
    // after first. The columns text supplies the other seven values.
    const auto spread = [&](long count, const QString& columns) {
        return Exec(s, QStringLiteral("WITH RECURSIVE N(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM N WHERE i < %1) "
                                      "INSERT INTO TB_OPERLOG (OperTime, UserMduID, UserID, TypeID, SessionEnd, MduID, "
                                      "ItemID, UserSession) SELECT %2 + (i + 0.5) * %3, %4 FROM N")
                           .arg(count - 1)
                           .arg(first, 0, 'f', 1)
                           .arg((today - first) / count, 0, 'f', 6)
                           .arg(columns));
    };
    // Each student gets 52 logins a year; the rows cycle over user IDs 1..students.
    const long logins = 52L * years * students;
    s.BeginTransaction();
    // && stops at the first failed insert, and Commit still runs either way.
    const bool ok =
        spread(students, QStringLiteral("322, 2, %1, 0, %2, 1 + i, ''").arg(OPER_ADD).arg(MDU_STUDENT)) &&
        spread(6L * years * students,
               QStringLiteral("322, 2, %1, 0, %2, 1 + i % %3, ''").arg(OPER_MDF).arg(MDU_STUDENT).arg(students)) &&
        spread(logins, QStringLiteral("%1, 1 + i % %2, %3, CASE WHEN i >= %4 AND i % 4 = 0 THEN 0 ELSE %5 END, "
                                      "0, 0, 'wx_' || (100000000 + i)")
                           .arg(MDU_STUDENT)
                           .arg(students)
                           .arg(OPER_LOGIN)
                           .arg(logins - students)
                           .arg(static_cast<int>(today)));
    s.Commit();
    return ok;
}

// One delete as the list makes it: the judgement it asks on, then the delete judged again in
// its transaction (rolled back here). The seconds of each; false when it did not delete.
bool ListDelete(const std::vector<CXItem*>& items, double& asked, double& locked)
{
    auto t0 = std::chrono::steady_clock::now();
    std::vector<XDeleteJudgement> judged;
    {
        CXDBSession session;
        session.Connect();
        if (!JudgeDeletes(session, items, &BuiltInAdmin(), judged))
            return false;
    }
    asked = Seconds(t0);
    // A student already gone or carrying an error would make this run differ from the others, so
    // the run fails.
    for (const XDeleteJudgement& j : judged)
        if (j.gone || !j.error.isEmpty())
            return false;
    t0 = std::chrono::steady_clock::now();
    // The second timing covers opening the write, deleting with the judgement made again inside
    // it, and ending the scope.
    XWriteScope scope(nullptr);
    if (!scope.Begin(QStringLiteral("删除")))
        return false;
    std::vector<XDeleteRefusal> refused;
    const bool ok = DeleteAsStored(&scope.Session(), items, BuiltInAdmin(), &refused) && refused.empty();
    // false ends the scope without keeping the delete, so the next run finds the same students.
    scope.Finish(false);
    locked = Seconds(t0);
    return ok;
}

int Deletes(int argc, char** argv)
{
    // Missing arguments take the defaults; every argument but the student count is clamped to at
    // least 1.
    const int students = argc > 2 ? std::atoi(argv[2]) : 20500;
    const int years = argc > 3 ? std::max(1, std::atoi(argv[3])) : 10;
    const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;
    const int lessons = argc > 5 ? std::max(1, std::atoi(argv[5])) : 30;
    constexpr int kFresh = 500;
    QTemporaryDir home;
    qputenv("LORVAN_HOME", home.path().toLocal8Bit());
    XClock::SetFixed(XDateTime(2026, 6, 15, 10, 0, 0));
    if (!CreateDatabase(GetConnectionString()))
        return 1;
    CXDBSession s;
    s.Connect();
    // The first students − 500 get about three receipts each and class lines. The last 500 are
    // inserted afterwards with no receipts, timetable or class lines.
    const int old = students - kFresh;
    if (!Generate(s, old, 3 * old, lessons * old))
        return 1;
    auto t0 = std::chrono::steady_clock::now();
    s.BeginTransaction();
    for (int i = 1; i <= kFresh; ++i)
        Exec(s, QStringLiteral("INSERT INTO TB_STUDENT (RealName, Birthday) VALUES ('新生%1',%2)")
                    .arg(i)
                    .arg(static_cast<int>(XDateTime(2018, 1, 1).Day())));
    s.Commit();
    // The log covers every student, the fresh ones included.
    if (!OperationLog(s, students, years) || !Exec(s, QStringLiteral("ANALYZE")))
        return 1;
    std::printf("generated %d more students and %d years of operation log (%ld rows) in %.1f s\n", kFresh, years,
                Count(s, QStringLiteral("SELECT COUNT(*) FROM TB_OPERLOG")), Seconds(t0));

    CModuleStudent module;
    RegisterModule(&module);
    // Both the module's columns and the operation log's heads must be marked before any delete; a
    // failure ends the benchmark.
    if (!MarkWritableColumns(s) || !MarkWritableColumns(s, *CDBOperLog::StaticHeads()))
        return 1;
    CXArray fresh(nullptr, true);
    CXMap query;
    // The comma list old + 1 … students names the fresh students under numbering from 1. Reading
    // anything but exactly 500 stops the benchmark.
    query.SetText(QKEY_IDS, QStringLiteral("%1").arg(old + 1));
    for (int i = old + 2; i <= students; ++i)
        query.SetText(QKEY_IDS, query.GetText(QKEY_IDS) + u',' + QString::number(i));
    if (!module.QueryItems(fresh, query, false, false) || fresh.GetSize() != kFresh) {
        std::fprintf(stderr, "the fresh students were not read\n");
        return 1;
    }
    int failed = 0;
    // The benchmark runs one student first and then all 500, each count for `runs` repetitions.
    for (const int count : {1, kFresh}) {
        const std::vector<CXItem*> items(fresh.begin(), fresh.begin() + count);
        std::vector<double> asked, locked, total, whole;
        for (int run = 0; run < runs; ++run) {
            double a = 0, l = 0;
            if (!ListDelete(items, a, l)) {
                std::fprintf(stderr, "the delete of %d students did not go\n", count);
                ++failed;
                // A failed run ends this count's runs, but the next count still runs. Any failure
                // makes the exit code 1.
                break;
            }
            asked.push_back(a);
            locked.push_back(l);
            total.push_back(a + l);
            // the yardstick: the same students read through the list's whole statement with
            // their IDs applied outermost only
            QStringList ids;
            for (const CXItem* item : items)
                ids << QString::number(item->m_nID);
            CXMap byIds;
            byIds.SetText(QKEY_IDS, ids.join(u','));
            CXArray read(nullptr, true);
            const auto t0 = std::chrono::steady_clock::now();
            // The yardstick read must return exactly the deleted count, or the run fails.
            if (!module.QueryItems(read, byIds, true, false) || read.GetSize() != count) {
                ++failed;
                break;
            }
            whole.push_back(Seconds(t0));
        }
        // Medians are printed only when some run completed. whole can be empty when the first read
        // failed, and then 0 is printed.
        if (!total.empty())
            std::printf("delete %d student(s): %.1f ms (judged before asking %.1f ms, deleted with the write lock "
                        "held %.1f ms); one read of them through the whole list statement %.1f ms; medians of %d\n",
                        count, Median(total) * 1000, Median(asked) * 1000, Median(locked) * 1000,
                        whole.empty() ? 0.0 : Median(whole) * 1000, runs);
    }
    UnregisterModule(&module);
    return failed ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    // "delete" as the first argument selects the delete benchmark, whose sizes then start at the
    // second argument.
    if (argc > 1 && std::strcmp(argv[1], "delete") == 0)
        return Deletes(argc, argv);
    const int students = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int receipts = argc > 2 ? std::atoi(argv[2]) : 60000;
    const int lessons = argc > 3 ? std::atoi(argv[3]) : 600000;
    QTemporaryDir home;
    qputenv("LORVAN_HOME", home.path().toLocal8Bit());
    XClock::SetFixed(XDateTime(2026, 6, 15, 10, 0, 0));
    const QString path = GetConnectionString();
    if (!CreateDatabase(path))
        return 1;
    CXDBSession s;
    s.Connect();
    if (!Generate(s, students, receipts, lessons))
        return 1;

    CModuleStudent module;
    RegisterModule(&module);
    MarkWritableColumns(s);

    auto t0 = std::chrono::steady_clock::now();
    // SQL resources 438 and 439 are stepped to their last row. Their times added together form the
    // baseline the module is compared against.
    const long listRows = Step(s, PrepareSql(LoadResourceText(438, RT_SQL, 65001)));
    const double list = Seconds(t0);
    t0 = std::chrono::steady_clock::now();
    const long lineRows = Step(s, PrepareSql(LoadResourceText(439, RT_SQL, 65001)));
    const double lines = Seconds(t0);
    const double bare = list + lines;
    QStringList some;
    // IDs are spaced students / 1000 apart, giving 20, 40, …, 20000 for 20000 students. Below 1000
    // students the spacing is 1, and IDs pass the student count.
    for (int i = 1; i <= 1000; ++i)
        some << QString::number(i * (students / 1000 > 0 ? students / 1000 : 1));
    const QString someIds = some.join(u',');
    t0 = std::chrono::steady_clock::now();
    // This read is timed alone and is not part of the baseline.
    const long someRows = Step(s, PrepareSql(CDBStudentCourse::StaticHeads()->BuildSelect(&someIds, nullptr)));
    std::printf("SQL 439 for 1000 students: %ld course lines %.3f s\n", someRows, Seconds(t0));
    std::printf("bare SQL 438: %ld students %.3f s; 439: %ld course lines %.3f s\n", listRows, list, lineRows, lines);

    t0 = std::chrono::steady_clock::now();
    CXArray items(nullptr, true);
    // An empty query reads the whole list. A ratio above 1 means the module took longer than the
    // two bare statements together.
    const bool ok = module.QueryItems(items, CXMap(), false, false);
    const double through = Seconds(t0);
    std::printf("module QueryItems: %s, %d students  %.3f s  (ratio %.2f)\n", ok ? "ok" : "FAILED", items.GetSize(),
                through, through / bare);
    UnregisterModule(&module);
    return ok ? 0 : 1;
}
