// Serves the generated school of the teaching benchmarks from the web service on loopback, for
// a load tool to drive the phone list page a teacher opens: ten weeks of her class records
// (three weekly classes, 30 records), as the list sheet renders it. See bench_web.sh, which
// logs in as a browser does, fetches the page and sets the same bytes beside it in nginx.
// The school has one year of history, or as many as the second argument says (the same
// timetables, each year's classes and receipts added): the page shows the same 30 classes.
// The office's lists of students and receipts are served too, to an administrator.
// Usage: bench_web <port> [years=1]   - prints "port N", the accounts to log in with ("login
// <name> <password digest>" for the teacher, "admin <name> <password digest>" for the
// administrator) and the pages' paths ("list <path and query>" for the class records,
// "students <path>" and "receipts <path>") once listening; ends at end of input, after
// printing the threads and memory the process used.
#include "BenchSchool.h"
#include "CDBOperLog.h"
#include "CMD5.h"
#include "CXDBSession.h"
#include "CModulePrjQuery.h"
#include "OpenDatabase.h"
#include "ModuleMakers.h"
#include "QueryKeys.h"
#include "WebService.h"
#include "WebState.h"
#include "XDateTime.h"

#include <QtCore/QFile>
#include <QtCore/QUrl>
#include <QtGui/QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

namespace {

// "Threads", "VmRSS" and "VmHWM" of this process.
void PrintProcessStatus()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("Threads:") || line.startsWith("VmRSS:") || line.startsWith("VmHWM:"))
            std::printf("%s\n", line.simplified().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    // a GUI application as in the program: the records' text colours come from its palette
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int port = argc > 1 ? std::atoi(argv[1]) : 18480;
    const int years = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;

    // The first teacher logs in with a password of her own; her classes are those of the
    // timetables 1, 51 and 101, one each week.
    const QString teacherName = QStringLiteral("教师1"), adminName = QStringLiteral("教师2");
    const QString digest = Md5HexW(QStringLiteral("bench"));
    // the other modules a running program has, whose names and lines the records show;
    // registered after the set-up's own modules and unregistered before them, so made first
    const std::unique_ptr<CModule> teachers = MakeModule(MDU_TEACHER), students = MakeModule(MDU_STUDENT),
                                   courses = MakeModule(MDU_COURSE), charges = MakeModule(MDU_CHARGE);
    CModulePrjQuery schemes;
    XBenchSchoolSetUp setUp;
    // The school's operation log over its history, a year's worth per year: every student
    // added once and changed six times a year, logging in on the phone once a week (the last
    // login of every fourth student still open, over WeChat), every receipt and stored class
    // added once. Each insert makes its rows in one statement, spread over the history's days.
    const auto history = [](CXDBSession& s, const XBenchSchool& school) {
        const int years = std::max(1, school.years);
        const double today = XDateTime::Today().Day(), first = today - 364.0 * years;
        const auto spread = [&](int count, const QString& columns) {
            return BenchExec(
                s, QStringLiteral("WITH RECURSIVE N(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM N WHERE i < %1) "
                                  "INSERT INTO TB_OPERLOG (OperTime, UserMduID, UserID, TypeID, SessionEnd, MduID, "
                                  "ItemID, UserSession) SELECT %2 + (i + 0.5) * %3, %4 FROM N")
                       .arg(count - 1)
                       .arg(first, 0, 'f', 1)
                       .arg((today - first) / count, 0, 'f', 6)
                       .arg(columns));
        };
        const int students = school.students, logins = 52 * years * students;
        return spread(students, QStringLiteral("322, 2, %1, 0, %2, 1 + i, ''").arg(OPER_ADD).arg(MDU_STUDENT)) &&
               spread(
                   6 * years * students,
                   QStringLiteral("322, 2, %1, 0, %2, 1 + i % %3, ''").arg(OPER_MDF).arg(MDU_STUDENT).arg(students)) &&
               spread(logins, QStringLiteral("%1, 1 + i % %2, %3, CASE WHEN i >= %4 AND i % 4 = 0 THEN 0 ELSE %5 END, "
                                             "0, 0, 'wx_' || (100000000 + i)")
                                  .arg(MDU_STUDENT)
                                  .arg(students)
                                  .arg(OPER_LOGIN)
                                  .arg(logins - students)
                                  .arg(static_cast<int>(today))) &&
               spread(years * school.timetables * school.perClass,
                      QStringLiteral("322, 2, %1, 0, %2, 1 + i, ''").arg(OPER_ADD).arg(MDU_RECEIPT)) &&
               spread(school.storedClasses,
                      QStringLiteral("322, 2, %1, 0, %2, 1 + i, ''").arg(OPER_ADD).arg(MDU_EDURCD));
    };
    const auto account = [&digest, &history](CXDBSession& s, const XBenchSchool& school) {
        if (!history(s, school))
            return false;
        // logging in needs an open employment line
        return BenchExec(s,
                         QStringLiteral("INSERT INTO TB_TEACHER_RESUME (TeacherID, DateBgn, Stage) VALUES (1, %1, 7)")
                             .arg(static_cast<int>(XDateTime(2025, 6, 1).Day()))) &&
               BenchExec(
                   s, QStringLiteral("UPDATE TB_TEACHER SET UserPassword='%1', IsEnabled=1 WHERE ID=1").arg(digest)) &&
               // the second teacher runs the office: an administrator's account
               BenchExec(s,
                         QStringLiteral("INSERT INTO TB_TEACHER_RESUME (TeacherID, DateBgn, Stage) VALUES (2, %1, 7)")
                             .arg(static_cast<int>(XDateTime(2025, 6, 1).Day()))) &&
               BenchExec(s,
                         QStringLiteral("UPDATE TB_TEACHER SET UserPassword='%1', IsEnabled=1, RightRole=2 WHERE ID=2")
                             .arg(digest));
    };
    setUp.school.years = years;
    if (!setUp.Open(account) ||
        !setUp.RegisterModules({teachers.get(), students.get(), courses.get(), charges.get(), &schemes}))
        return 1;
    if (!MarkWritableColumns(setUp.session, *CDBOperLog::StaticHeads()))
        return 1;

    // ten whole weeks, Monday 2 March to Sunday 10 May 2026, all of them stored classes
    CXMap query;
    query.SetDate(QKEY_DATE_FROM, XDateTime(2026, 3, 2));
    query.SetDate(QKEY_DATE_TO, XDateTime(2026, 5, 10));
    const QByteArray path = "/query?mduid=" + QByteArray::number(setUp.classes.GetMduID()) +
                            "&xsl=items&query=" + QUrl::toPercentEncoding(query.ToXml());

    xInternet::SetWebPortRange(port, port);
    xInternet::StartWebService();
    for (int i = 0; i < 500 && !xInternet::GetWebServiceState().port; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::printf("port %d\n", xInternet::GetWebServiceState().port);
    std::printf("login %s %s\n", qPrintable(teacherName), qPrintable(digest));
    std::printf("admin %s %s\n", qPrintable(adminName), qPrintable(digest));
    std::printf("list %s\n", path.constData());
    // the office's whole lists, the first page of each
    for (const auto& [name, mduId] :
         {std::pair{"students", students->GetMduID()}, {"receipts", setUp.receipts.GetMduID()}})
        std::printf("%s /query?mduid=%d&xsl=items&query=\n", name, mduId);
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line))
        if (line == "status")
            PrintProcessStatus();
    PrintProcessStatus();
    const auto t0 = std::chrono::steady_clock::now();
    xInternet::StopWebService();
    std::printf("stopped in %.3f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    return 0;
}
