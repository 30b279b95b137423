/*
 * Builds the school the teaching benchmarks share and the fixture that holds it. BuildBenchSchool
 * writes courses, packages, teachers, students, timetables, yearly receipts and a weekly history
 * of classes in one transaction, then runs ANALYZE. Statement text goes through BenchExec, and the
 * per-class rows go through BenchInsert's bound parameters. XBenchSchoolSetUp::Open fixes the
 * clock, creates the database, builds the school and commits any extra rows. RegisterModules works
 * on the session Open connected, and the destructor unregisters the modules in reverse order.
 */
#include "BenchSchool.h"

#include "CModule.h"
#include "CXAccessor.h"
#include "CXDBSession.h"
#include "OpenDatabase.h"
#include "QueryKeys.h"
#include "XDateTime.h"

#include <algorithm>
#include <cstdio>
#include <random>

// On failure it prints at most the first 200 characters of the statement, then the database's
// error text. On success it prints nothing.
bool BenchExec(CXDBSession& s, const QString& sql)
{
    if (!s.ExecuteSql(sql)) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(sql.left(200)), qPrintable(GetOleDbErrorText()));
        return false;
    }
    return true;
}

namespace {

// One row of a statement the generator runs for every class: prepared once per connection
// and bound, as the program's writers run theirs. (Each text written out anew would be
// prepared anew, with every trigger on its table.)
bool BenchInsert(CXDBSession& s, const QString& sql, std::initializer_list<int> values)
{
    CXAccessor cmd;
    bool ok = cmd.Prepare(s, sql);
    int ordinal = 1;
    // Parameters are numbered from 1 in the order given. Once a prepare or bind fails, ok stays
    // false and later binds are skipped.
    for (int value : values)
        ok = ok && cmd.SetParamInt(ordinal++, value);
    if (!ok || !cmd.Execute()) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(sql.left(200)), qPrintable(GetOleDbErrorText()));
        return false;
    }
    return true;
}

} // namespace

bool BuildBenchSchool(CXDBSession& s, XBenchSchool& school)
{
    bool ok = true;
    // This must be the day the caller fixes the clock to, because classes are generated up to this
    // day and no further.
    const int today = static_cast<int>(XDateTime(2026, 6, 15).Day());
    // the first class day of the history; each later year of it starts 364 days on
    const int firstYear = today - 364 * std::max(1, school.years);
    const int years = std::max(1, school.years);
    // The seed is fixed, so every run builds the same school.
    std::mt19937 rng(11);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const int teachers = school.teachers, students = school.students, timetables = school.timetables,
              courses = school.courses, perClass = school.perClass;

    // The IDs used below assume empty tables numbered 1, 2, 3… in insertion order: course as
    // ChargeID, k as EduSchID, rcd as EduRcdID, and the receipt counter.
    s.BeginTransaction();
    for (int c = 1; c <= courses; ++c) {
        ok = ok && BenchExec(s, QStringLiteral("INSERT INTO TB_COURSE (RecordName) VALUES ('课程%1')").arg(c));
        ok = ok && BenchExec(s, QStringLiteral("INSERT INTO TB_CHARGE (RecordName, LessonNum, UnitPrice, ValidDays) "
                                               "VALUES ('课时包%1', 48, 100, 400)")
                                    .arg(c));
        ok = ok &&
             BenchExec(s, QStringLiteral("INSERT INTO TB_CHARGE_COURSE (ChargeID, CourseID) VALUES (%1,%1)").arg(c));
    }
    for (int t = 1; t <= teachers; ++t)
        ok = ok && BenchExec(s, QStringLiteral("INSERT INTO TB_TEACHER (RealName) VALUES ('教师%1')").arg(t));
    for (int i = 1; i <= students; ++i)
        ok = ok && BenchExec(s, QStringLiteral("INSERT INTO TB_STUDENT (RealName) VALUES ('学员%1')").arg(i));
    // each timetable: one course, one teacher, four students each with a receipt of that
    // course for every year; a class every week for the years, all on time, each consuming
    // the receipt of its year
    int rcd = 0, receipt = 0;
    for (int k = 1; k <= timetables; ++k) {
        // Courses cycle over the timetables: with 20 courses, timetables 1, 21, 41 and so on all
        // teach course 1.
        const int course = 1 + (k - 1) % courses;
        const int begin = firstYear + pick(7);
        // Each factor 8 + pick(12) lies in 8..19. For picks 2 and 3 the value is 10·1000000 +
        // 11·100 + 45 = 10001145, stored alike on the timetable, its classes and their lines.
        const int span = (8 + pick(12)) * 1000000 + (8 + pick(12)) * 100 + 45;
        ok = ok &&
             BenchExec(
                 s, QStringLiteral("INSERT INTO TB_EDUSCH (CourseID, ClassForm, DateBgn, TimeSpan) VALUES (%1,0,%2,%3)")
                        .arg(course)
                        .arg(begin)
                        .arg(span));
        const int teacher = 1 + (k - 1) % teachers;
        ok = ok && BenchExec(s, QStringLiteral("INSERT INTO TB_EDUSCH_TEACHER (EduSchID, TeacherID) VALUES (%1,%2)")
                                    .arg(k)
                                    .arg(teacher));
        std::vector<std::pair<int, int>> lines; // student, receipt of the first year
        for (int n = 0; n < perClass; ++n) {
            // Students are handed out in order and wrap at the student count. With 120 timetables
            // of 4, timetable 120 gets students 477–480, and students 481–500 are in none.
            const int student = 1 + ((k - 1) * perClass + n) % students;
            ok = ok && BenchExec(s, QStringLiteral("INSERT INTO TB_EDUSCH_STUDENT (EduSchID, StudentID) VALUES (%1,%2)")
                                        .arg(k)
                                        .arg(student));
            // Each student's receipts are consecutive, one per year, so receipt + 1 is the first
            // year's and first + year picks a later one. With 2 years, timetable 1's students hold
            // receipts 1–2, 3–4, 5–6 and 7–8.
            lines.emplace_back(student, receipt + 1);
            for (int y = 0; y < years; ++y) {
                ok = ok && BenchExec(s, QStringLiteral("INSERT INTO TB_RECEIPT (StudentID, ChargeID, PayDate, PayNum) "
                                                       "VALUES (%1,%2,%3,1)")
                                            .arg(student)
                                            .arg(course)
                                            .arg(firstYear - 10 + 364 * y));
                ++receipt;
            }
        }
        // Classes run weekly up to and including today. A timetable starting p days into a 364-day
        // history has (364 − p) / 7 + 1 classes: 53 when p = 0 and 52 otherwise.
        for (int day = begin; day <= today; day += 7) {
            ok = ok && BenchInsert(s,
                                   QStringLiteral("INSERT INTO TB_EDURCD (ClassDate, CourseID, ClassForm, TimeSpan, "
                                                  "EduSchID, ClassStatus) VALUES (?,?,0,?,?,2)"),
                                   {day, course, span, k});
            ++rcd;
            ok = ok && BenchInsert(s,
                                   QStringLiteral("INSERT INTO TB_EDURCD_TEACHER (EduRcdID, TeacherID, Attence) "
                                                  "VALUES (?,?,2)"),
                                   {rcd, teacher});
            // SchSubID follows the order the timetable's student lines were inserted; timetable 2
            // with four students uses 5 to 8.
            int sub = (k - 1) * perClass;
            // Only today itself gives (day − firstYear) / 364 = years; the clamp keeps that class
            // on the last year's receipt.
            const int year = std::min((day - firstYear) / 364, years - 1);
            for (const auto& [student, first] : lines)
                ok = ok && BenchInsert(s,
                                       QStringLiteral("INSERT INTO TB_EDURCD_STUDENT (EduRcdID, StudentID, SchSubID, "
                                                      "TimeSpan, Attence, ReceiptID) VALUES (?,?,?,?,2,?)"),
                                       {rcd, student, ++sub, span, first + year});
        }
    }
    // ANALYZE runs after the commit, so its statistics cover the generated rows.
    ok = ok && s.Commit() && BenchExec(s, QStringLiteral("ANALYZE"));
    school.storedClasses = rcd;
    return ok;
}

XBenchSchoolSetUp::~XBenchSchoolSetUp()
{
    // Modules are unregistered in reverse order of registration: the extras from RegisterModules
    // go first and the three fixed ones last.
    for (auto it = m_registered.rbegin(); it != m_registered.rend(); ++it)
        UnregisterModule(*it);
}

bool XBenchSchoolSetUp::Open(const std::function<bool(CXDBSession&, const XBenchSchool&)>& extraRows)
{
    if (!m_home.isValid())
        return false;
    qputenv("LORVAN_HOME", m_home.path().toLocal8Bit());
    // This is the day BuildBenchSchool takes as today, so the program's clock and the generated
    // history agree.
    XClock::SetFixed(XDateTime(2026, 6, 15, 10, 0, 0));
    if (!CreateDatabase(GetConnectionString())) {
        std::fprintf(stderr, "cannot make the database: %s\n", qPrintable(GetOleDbErrorText()));
        return false;
    }
    session.Connect();
    const auto t0 = std::chrono::steady_clock::now();
    if (!BuildBenchSchool(session, school))
        return false;
    // Extra rows get a transaction of their own after the school's commit. A false from the
    // callback, or a failed begin or commit, fails Open.
    if (extraRows) {
        if (!session.BeginTransaction())
            return false;
        if (!extraRows(session, school) || !session.Commit())
            return false;
    }
    std::printf("generated %d teachers, %d students, %d timetables, %d stored classes in %.1f s\n", school.teachers,
                school.students, school.timetables, school.storedClasses, Seconds(t0));
    return true;
}

bool XBenchSchoolSetUp::RegisterModules(std::initializer_list<CModule*> more)
{
    // The three fixture modules always register first. Each registered module is recorded for the
    // destructor.
    std::vector<CModule*> modules{&classes, &schedules, &receipts};
    modules.insert(modules.end(), more.begin(), more.end());
    for (CModule* m : modules) {
        RegisterModule(m);
        m_registered.push_back(m);
    }
    return MarkWritableColumns(session);
}

CXMap BenchMonthQuery()
{
    CXMap query;
    query.SetDate(QKEY_DATE_FROM, XDateTime(2026, 5, 1));
    query.SetDate(QKEY_DATE_TO, XDateTime(2026, 5, 31));
    return query;
}
