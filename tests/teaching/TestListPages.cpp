// A page of a list read on its own against the whole list read and the page cut out of it: on
// the fixture school with a generated school added (teachers and students on weekly
// timetables, stored classes over planned days, cancelled and temporary ones, lines that end
// or start within the period, many records sharing a sort key), every page of every query
// holds the same records, written the same, in the same order, and the same count.
#include "CDBEduRcd.h"
#include "CDBEduRcdStudent.h"
#include "CDBEduSch.h"
#include "CDBEduSchStudent.h"
#include "CDBEduSchTeacher.h"
#include "CModuleEduRcd.h"
#include "CModuleEduSch.h"
#include "CXAccessor.h"
#include "CXDBSession.h"
#include "CXXmlDoc.h"
#include "SqlPrepare.h"
#include "CommandIds.h"
#include "FixtureSchool.h"
#include "FormatString.h"
#include "QueryKeys.h"
#include "TestModules.h"
#include "TypedLines.h"

#include <gtest/gtest.h>

#include <random>

namespace {

int Day(int y, int m, int d) { return static_cast<int>(XDateTime(y, m, d).Day()); }

int Last(const char* table)
{
    return static_cast<int>(QueryNumber(QStringLiteral("SELECT MAX(ID) FROM %1").arg(QLatin1String(table))));
}

// The record as the list page writes it, with everything it holds.
QString Written(CXItem& item)
{
    CXXmlDoc doc;
    doc.SetDocText(QStringLiteral("<r/>"));
    doc.FindElement();
    doc.IntoElement();
    item.WriteXml(doc, 1, 0, nullptr);
    return doc.GetDocText();
}

QString IdText(const QList<int>& list)
{
    QStringList parts;
    for (int id : list)
        parts << QString::number(id);
    return parts.join(u',');
}

struct ClassRecordCase
{
    const char* name;
    std::function<void(CXMap&)> set;
};

class ListPages : public SchoolTest
{
protected:
    void SetUp() override
    {
        m_teaching.Register({MDU_EDURCD, MDU_EDUSCH});
        SchoolTest::SetUp();
        ASSERT_TRUE(AddFixtureClassRecords(m_school));
        ASSERT_TRUE(Exec(QStringLiteral("BEGIN")));
        AddGeneratedSchool();
        ASSERT_TRUE(Exec(QStringLiteral("COMMIT")));
    }
    void TearDown() override
    {
        SchoolTest::TearDown();
        m_teaching.Unregister();
    }

    // Students, receipts, timetables and class records around the first quarter of 2026.
    void AddGeneratedSchool()
    {
        std::mt19937 rng(11);
        auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        const int start = Day(2026, 1, 5);
        const QList<int> teachers = {m_school.t1, m_school.t2, m_school.t3, m_school.t5};
        const QList<int> courses = {m_school.piano, m_school.art, m_school.english};
        const QList<int> packages = {m_school.p1, m_school.p2, m_school.p4};
        // (names and pay days repeat: many records share what their lists sort by)
        for (int s = 0; s < 45; ++s) {
            ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_STUDENT (RealName, Petname) VALUES ('学员%1', '%2')")
                                 .arg(s % 9)
                                 .arg(s % 2 ? QString() : QStringLiteral("小%1").arg(s))));
            m_students << Last("TB_STUDENT");
        }
        for (int r = 0; r < 70; ++r) {
            ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_RECEIPT (StudentID, ChargeID, PayDate, PayNum, AdjDcntVal) "
                                            "VALUES (%1, %2, %3, 1, 100)")
                                 .arg(m_students[pick(m_students.size())])
                                 .arg(packages[pick(packages.size())])
                                 .arg(start - 30 * pick(4))));
            m_receipts << Last("TB_RECEIPT");
        }
        // weekly timetables on a few weekdays, some ending or starting inside the quarter
        QList<QList<int>> lines; // per timetable: its student lines
        for (int t = 0; t < 9; ++t) {
            const int bgn = start + pick(5) + (t % 3 == 2 ? 28 : 0);
            const int end = t % 4 == 3 ? Day(2026, 2, 27) : 0;
            ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_EDUSCH (CourseID, ClassForm, DateBgn, DateEnd, TimeSpan) "
                                            "VALUES (%1, %2, %3, %4, 17001830)")
                                 .arg(courses[t % 3])
                                 .arg(t % 2)
                                 .arg(bgn)
                                 .arg(end)));
            const int sch = Last("TB_EDUSCH");
            m_timetables << sch;
            ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_EDUSCH_TEACHER (EduSchID, TeacherID) VALUES (%1, %2)")
                                 .arg(sch)
                                 .arg(teachers[t % teachers.size()])));
            if (t % 3 == 0) { // a second teacher who left in February
                ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_EDUSCH_TEACHER (EduSchID, TeacherID, EduEnd) VALUES "
                                                "(%1, %2, %3)")
                                     .arg(sch)
                                     .arg(teachers[(t + 1) % teachers.size()])
                                     .arg(Day(2026, 2, 10))));
            }
            lines.append(QList<int>());
            for (int n = 1 + pick(3); n > 0; --n) {
                ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_EDUSCH_STUDENT (EduSchID, StudentID, EduBgn, EduEnd) "
                                                "VALUES (%1, %2, %3, %4)")
                                     .arg(sch)
                                     .arg(m_students[pick(m_students.size())])
                                     .arg(pick(3) == 0 ? Day(2026, 2, 1) : 0)
                                     .arg(pick(4) == 0 ? Day(2026, 3, 1) : 0)));
                lines.last() << Last("TB_EDUSCH_STUDENT");
            }
        }
        // stored classes: most on a planned day of their timetable (held, cancelled or
        // pending, with their own lines), some temporary, one on a day its plan has not
        for (int k = 0; k < 80; ++k) {
            const int t = pick(m_timetables.size() + 3);
            const bool temporary = t >= m_timetables.size();
            const int sch = temporary ? 0 : m_timetables[t];
            int day = start + pick(84);
            if (!temporary) {
                const double bgn = QueryNumber(QStringLiteral("SELECT DateBgn FROM TB_EDUSCH WHERE ID=%1").arg(sch));
                day = static_cast<int>(bgn) + 7 * pick(12) + (k == 7 ? 1 : 0);
            }
            ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_EDURCD (ClassDate, CourseID, EduSchID, ClassStatus, "
                                            "ClassForm, TimeSpan) VALUES (%1, %2, %3, %4, 0, 17001830)")
                                 .arg(day)
                                 .arg(courses[pick(courses.size())])
                                 .arg(sch)
                                 .arg(pick(3))));
            const int record = Last("TB_EDURCD");
            ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_EDURCD_TEACHER (EduRcdID, TeacherID, Attence) VALUES "
                                            "(%1, %2, %3)")
                                 .arg(record)
                                 .arg(teachers[pick(teachers.size())])
                                 .arg(pick(4))));
            for (int n = pick(3); n > 0; --n) {
                const int subId = temporary || pick(3) == 0 ? 0 : lines[t][pick(lines[t].size())];
                ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_EDURCD_STUDENT (EduRcdID, StudentID, SchSubID, "
                                                "Attence, ReceiptID) VALUES (%1, %2, %3, %4, %5)")
                                     .arg(record)
                                     .arg(m_students[pick(m_students.size())])
                                     .arg(subId)
                                     .arg(pick(4))
                                     .arg(pick(2) ? m_receipts[pick(m_receipts.size())] : 0)));
            }
        }
    }

    // Pages of the query read on their own against the whole list with the page cut out.
    void ExpectSamePages(int mduId, const CXMap& query, int perPage)
    {
        CModule* module = FindModule(mduId);
        ASSERT_NE(module, nullptr);
        CXArray all(nullptr, true);
        ASSERT_TRUE(module->QueryItems(all, query, false, false));
        const int pages = (all.GetSize() + perPage - 1) / perPage;
        QStringList whole;
        for (CXItem* item : all)
            whole << Written(*item);
        // the first two pages (the first asked for as -1), one in the middle, the last, and
        // one after it
        for (int asked : {-1, 1, pages / 2, pages - 1, pages}) {
            SCOPED_TRACE(QStringLiteral("page %1 of %2 (%3 a page)").arg(asked).arg(pages).arg(perPage).toStdString());
            XListPage page;
            page.page = asked;
            page.perPage = perPage;
            CXArray items(nullptr, true);
            ASSERT_TRUE(module->QueryPage(items, query, page));
            EXPECT_EQ(page.total, all.GetSize());
            const int index = pages ? std::clamp(asked, 0, pages - 1) : 0;
            EXPECT_EQ(page.page, index);
            QStringList shown;
            for (CXItem* item : items)
                shown << Written(*item);
            EXPECT_EQ(shown, whole.mid(index * perPage, perPage));
        }
    }

    // Queries of class records: periods, people, states, kinds, weekdays and what finds nothing.
    std::vector<ClassRecordCase> ClassRecordCases() const
    {
        const auto ids = &IdText; // (the cases outlive this call: nothing local is captured)
        return {
            {"the quarter", [](CXMap&) {}},
            {"a teacher", [this](CXMap& q) { q.SetText(MDU_TEACHER, QString::number(m_school.t1)); }},
            {"a teacher who left a timetable",
             [this](CXMap& q) { q.SetText(MDU_TEACHER, QString::number(m_school.t2)); }},
            {"one student", [this](CXMap& q) { q.SetText(MDU_STUDENT, QString::number(m_students[3])); }},
            {"students", [this, ids](CXMap& q) { q.SetText(MDU_STUDENT, ids(m_students.mid(0, 12))); }},
            {"receipts", [this, ids](CXMap& q) { q.SetText(MDU_RECEIPT, ids(m_receipts.mid(0, 30))); }},
            {"timetables", [this, ids](CXMap& q) { q.SetText(MDU_EDUSCH, ids(m_timetables.mid(0, 4))); }},
            {"a course", [this](CXMap& q) { q.SetText(MDU_COURSE, QString::number(m_school.piano)); }},
            {"cancelled", [](CXMap& q) { q.SetPlainText(IDC_CHOICE_0, QStringLiteral("1")); }},
            {"pending or held", [](CXMap& q) { q.SetPlainText(IDC_CHOICE_0, QStringLiteral("0,2")); }},
            {"planned", [](CXMap& q) { q.SetPlainText(QKEY_PLANNED, QStringLiteral("1")); }},
            {"temporary", [](CXMap& q) { q.SetPlainText(QKEY_PLANNED, QStringLiteral("0")); }},
            {"Wednesdays and Saturdays", [](CXMap& q) { q.SetPlainText(QKEY_WEEKDAYS, QStringLiteral("2,5")); }},
            {"one to one", [](CXMap& q) { q.SetPlainText(IDC_FORM_MANY, QStringLiteral("1")); }},
            {"not these", [this](CXMap& q) { q.SetText(QKEY_NOT_IDS, QStringLiteral("1,2,3,4,5,6,7,8")); }},
            {"no first day", [](CXMap& q) { q.Remove(QKEY_DATE_FROM); }},
            {"nothing found", [](CXMap& q) { q.SetText(MDU_STUDENT, QStringLiteral("999999")); }},
            {"a find text (the whole list read)", [](CXMap& q) { q.SetPlainText(ID_FIND_WHAT, QStringLiteral("琴")); }},
        };
    }

    XTestModules m_teaching;
    QList<int> m_students, m_receipts, m_timetables;
};

CXMap Quarter()
{
    CXMap query;
    query.SetDate(QKEY_DATE_FROM, XDateTime(2026, 1, 1));
    query.SetDate(QKEY_DATE_TO, XDateTime(2026, 3, 31));
    return query;
}

// The figures a class-record line shows of its student's receipts, as none.
void ClearReceiptFigures(CDBEduRcdStudent& line)
{
    line.m_rcpPayTimes = line.m_rcpLessonAc = line.m_rcpCountIn = line.m_rcpRemained = line.m_rcpInvalid = 0;
    line.m_rcpEndMax = XDateTime();
}

TEST_F(ListPages, ClassRecordPagesAreThoseOfTheWholeList)
{
    const std::vector<ClassRecordCase> cases = ClassRecordCases();
    auto* classes = static_cast<CModuleEduRcd*>(FindModule(MDU_EDURCD));
    for (const ClassRecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        CXMap query = Quarter();
        c.set(query);
        // the days worked out from the light rows are those of the whole list
        CXArray all(nullptr, true);
        ASSERT_TRUE(classes->QueryItems(all, query, false, false));
        QList<int> days, expected;
        for (const CXItem* item : all)
            expected << static_cast<int>(static_cast<const CDBEduRcd*>(item)->m_dtDate.Day());
        if (classes->ListDays(query, days)) {
            std::sort(days.begin(), days.end(), std::greater<int>());
            EXPECT_EQ(days, expected);
        } else {
            EXPECT_TRUE(query.Has(ID_FIND_WHAT));
        }
        // (pages of 7 put more pages' edges among classes of one day)
        ExpectSamePages(MDU_EDURCD, query, 7);
        if (&c == &cases.front())
            ExpectSamePages(MDU_EDURCD, query, 30);
    }
}

// The timetables read to plan class records from are those of the full read, line for line
// and in the same order, but for the figures of their own class records (and, for list rows,
// the receipt figures of their student lines), which read as none.
TEST_F(ListPages, TimetablesReadToPlanFromLeaveOutOnlyTheirFigures)
{
    auto* timetables = static_cast<CModuleEduSch*>(FindModule(MDU_EDUSCH));
    const auto clearClassFigures = [](CDBEduSch& sch) {
        sch.m_nRcdTimes = sch.m_nRcdCountIn = 0;
        sch.m_rcd = CXDateRange();
        for (auto* line : Typed(sch.m_students)) {
            line->m_nRcdTimes = line->m_nRcdCountIn = 0;
            line->m_rcd = CXDateRange();
        }
        for (auto* line : Typed(sch.m_teachers)) {
            line->m_nRcdTimes = line->m_nRcdCountIn = 0;
            line->m_rcd = CXDateRange();
        }
    };
    const auto clearReceiptFigures = [](CDBEduSch& sch) {
        for (auto* line : Typed(sch.m_students)) {
            line->m_nRcpPayTimes = line->m_nRcpLessonAc = line->m_nRcpCountIn = line->m_nRcpRemained = 0;
            line->m_nRcpInvalid = 0;
            line->m_dtRcpEndMax = XDateTime();
        }
    };
    const std::function<void(CXMap&)> sets[] = {
        [](CXMap&) {},
        [this](CXMap& q) { q.SetText(MDU_TEACHER, QString::number(m_school.t1)); },
        [this](CXMap& q) { q.SetText(MDU_STUDENT, QString::number(m_students[3])); },
        [this](CXMap& q) { q.SetText(MDU_COURSE, QString::number(m_school.piano)); },
    };
    int lines = 0, figures = 0;
    for (const auto& set : sets) {
        CXMap query = Quarter();
        set(query);
        const CXMap plan = CModuleEduRcd::TimetableQuery(query, CModuleEduSch::SingleStudent(query));
        CXArray full(nullptr, true);
        ASSERT_TRUE(timetables->QueryItems(full, plan, true, false));
        for (const bool receipts : {true, false}) {
            SCOPED_TRACE(receipts ? "with receipt figures" : "without receipt figures");
            CXArray planned(nullptr, true);
            ASSERT_TRUE(timetables->QueryToPlan(planned, plan, receipts));
            ASSERT_EQ(planned.GetSize(), full.GetSize());
            for (int i = 0; i < full.GetSize(); ++i) {
                std::unique_ptr<CXItem> expected(full[i]->CopyTo(nullptr));
                auto& sch = static_cast<CDBEduSch&>(*expected);
                figures += sch.m_nRcdTimes;
                lines += sch.m_students.GetSize();
                clearClassFigures(sch);
                if (!receipts)
                    clearReceiptFigures(sch);
                sch.Validate(nullptr, false);
                planned[i]->Validate(nullptr, false);
                EXPECT_EQ(Written(*planned[i]), Written(sch));
            }
        }
    }
    // (the generated school's timetables have classes and students to leave figures out of)
    EXPECT_GT(figures, 0);
    EXPECT_GT(lines, 0);
}

// A page of class records shown as list rows holds the records of the full page in the same
// order, their student lines without their receipt figures (none of them shown in a row); a
// student's own list shows the lessons left, so it is read in full.
TEST_F(ListPages, ClassRecordRowsLeaveOutOnlyTheReceiptFigures)
{
    const std::vector<ClassRecordCase> cases = ClassRecordCases();
    CModule* classes = FindModule(MDU_EDURCD);
    int consuming = 0;
    for (const ClassRecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        CXMap query = Quarter();
        c.set(query);
        const bool spec = classes->IsChildListQuery(query);
        for (const int asked : {-1, 0, 1, 3, 99}) {
            XListPage fullPage, rowPage;
            fullPage.page = rowPage.page = asked;
            fullPage.perPage = rowPage.perPage = 7;
            rowPage.rowsOnly = true;
            CXArray full(nullptr, true), rows(nullptr, true);
            ASSERT_TRUE(classes->QueryPage(full, query, fullPage));
            ASSERT_TRUE(classes->QueryPage(rows, query, rowPage));
            EXPECT_EQ(rowPage.total, fullPage.total);
            EXPECT_EQ(rowPage.page, fullPage.page);
            ASSERT_EQ(rows.GetSize(), full.GetSize());
            for (int i = 0; i < full.GetSize(); ++i) {
                auto& record = static_cast<CDBEduRcd&>(*full[i]);
                for (auto* line : Typed(record.m_students)) {
                    consuming += line->m_rcpPayTimes;
                    if (!spec)
                        ClearReceiptFigures(*line);
                }
                record.Validate(nullptr, false);
                rows[i]->Validate(nullptr, false);
                EXPECT_EQ(Written(*rows[i]), Written(record));
            }
        }
    }
    EXPECT_GT(consuming, 0);
}

TEST_F(ListPages, OfficeListPagesAreThoseOfTheWholeList)
{
    struct Case
    {
        int mduId;
        const char* name;
        std::function<void(CXMap&)> set;
    };
    const Case cases[] = {
        {MDU_STUDENT, "every student", [](CXMap&) {}},
        {MDU_STUDENT, "a name found", [](CXMap& q) { q.SetPlainText(ID_FIND_WHAT, QStringLiteral("学员3")); }},
        {MDU_RECEIPT, "every receipt", [](CXMap&) {}},
        {MDU_RECEIPT, "a student's", [this](CXMap& q) { q.SetText(MDU_STUDENT, QString::number(m_students[1])); }},
        {MDU_TEACHER, "every teacher", [](CXMap&) {}},
        {MDU_COURSE, "every course", [](CXMap&) {}},
        {MDU_CHARGE, "every package", [](CXMap&) {}},
        {MDU_COLLECT, "every general receipt", [](CXMap&) {}},
        {MDU_EDUSCH, "every timetable", [](CXMap&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CXMap query;
        c.set(query);
        for (int perPage : {30, 7})
            ExpectSamePages(c.mduId, query, perPage);
    }
}

// A page of the student list is ordered from the students' latest activity alone and read with
// the figures of its own students; its students, their order and every figure are those of the
// whole list. Added to the generated school: names shared in other cases, students who were only
// registered or never did anything, and every kind of activity, many of them on the same days
// (the list sorts by day and kind, so ties are many and their order is the list's row order).
TEST_F(ListPages, StudentListPagesAreThoseOfTheWholeList)
{
    const int day = Day(2026, 1, 5);
    for (int s = 0; s < 24; ++s) {
        const char* names[] = {"Ann", "ann", "ANN", "Bob", "学员1", "学员10"};
        ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_STUDENT (RealName, Petname, Sex, Birthday) VALUES ('%1', '%2', "
                                        "%3, %4)")
                             .arg(QLatin1String(names[s % 6]), s % 4 ? QString() : QStringLiteral("p%1").arg(s))
                             .arg(s % 2)
                             .arg(Day(2012 + s % 7, 3, 1))));
        const int student = Last("TB_STUDENT");
        switch (s % 4) {
        case 0: // registered on a day others were active on, and nothing since
            ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_OPERLOG (OperTime, MduID, ItemID, TypeID) VALUES "
                                            "(%1.4, %2, %3, %4)")
                                 .arg(day - 30)
                                 .arg(MDU_STUDENT)
                                 .arg(student)
                                 .arg(OPER_ADD)));
            // and a WeChat login still open
            ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_OPERLOG (OperTime, UserMduID, UserID, TypeID, UserSession) "
                                            "VALUES (%1.6, %2, %3, %4, 'wx_%3')")
                                 .arg(day - 20 + s)
                                 .arg(MDU_STUDENT)
                                 .arg(student)
                                 .arg(OPER_LOGIN)));
            break;
        case 1: // a trial lesson on a stored class of its own
            ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_EDURCD_STUDENT (EduRcdID, StudentID, LessonType) VALUES "
                                            "((SELECT MIN(ID) FROM TB_EDURCD WHERE ClassDate>=%1), %2, 1)")
                                 .arg(day + 14 * (s % 3))
                                 .arg(student)));
            break;
        case 2: // a receipt altered later
            ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_RECEIPT (StudentID, ChargeID, PayDate, PayNum, AdjDcntVal) "
                                            "VALUES (%1, %2, %3, 1, 100)")
                                 .arg(student)
                                 .arg(m_school.p1)
                                 .arg(day - 60)));
            ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_RECEIPT_ALTER (ReceiptID, RecordDate, AlterLesson) VALUES "
                                            "(%1, %2.7, 2)")
                                 .arg(Last("TB_RECEIPT"))
                                 .arg(day - 30 * (s % 3))));
            break;
        default: // nothing at all
            break;
        }
    }
    const struct
    {
        const char* name;
        std::function<void(CXMap&)> set;
    } cases[] = {
        {"every student", [](CXMap&) {}},
        {"active since December", [](CXMap& q) { q.SetDate(QKEY_DATE_FROM, XDateTime(2025, 12, 10)); }},
        {"not active since December", [](CXMap& q) { q.SetDate(QKEY_DATE_TO, XDateTime(2025, 12, 10)); }},
        {"girls", [](CXMap& q) { q.SetPlainText(IDC_MALE, QStringLiteral("1")); }},
        {"some grades", [](CXMap& q) { q.SetPlainText(QKEY_STAGE, QStringLiteral("5,6,7,8")); }},
        {"open courses or none", [](CXMap& q) { q.SetPlainText(IDC_CHOICE_0, QStringLiteral("1,2,3,7")); }},
        {"some students", [this](CXMap& q) { q.SetText(QKEY_IDS, IdText(m_students.mid(3, 20))); }},
        {"nobody", [](CXMap& q) { q.SetText(QKEY_IDS, QStringLiteral("999999")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CXMap query;
        c.set(query);
        for (int perPage : {30, 7, 3})
            ExpectSamePages(MDU_STUDENT, query, perPage);
    }
}

// The class day a class line keeps (the student list's latest activity and a teacher's classes
// of a period are read by it) is its class record's whoever writes either: the fixture's records
// saved by the program, the generated ones written directly, and every later change of a record
// or a line, of either kind of line.
TEST_F(ListPages, ClassLinesKeepTheDayOfTheirClassRecord)
{
    const QString differing =
        QStringLiteral("SELECT (SELECT COUNT(*) FROM TB_EDURCD_STUDENT AS RS LEFT JOIN TB_EDURCD AS RD ON RD.ID = "
                       "RS.EduRcdID WHERE RS.ClassDate IS NOT RD.ClassDate) || ' ' || (SELECT COUNT(*) FROM "
                       "TB_EDURCD_TEACHER AS RT LEFT JOIN TB_EDURCD AS RD ON RD.ID = RT.EduRcdID WHERE RT.ClassDate "
                       "IS NOT RD.ClassDate)");
    const std::pair<QLatin1String, QLatin1String> kinds[] = {
        {QLatin1String("TB_EDURCD_STUDENT"), QLatin1String("StudentID")},
        {QLatin1String("TB_EDURCD_TEACHER"), QLatin1String("TeacherID")}};
    for (const auto& [lines, person] : kinds) {
        SCOPED_TRACE(lines.data());
        const int later = Last("TB_EDURCD") + 1;
        const struct
        {
            const char* change;
            QString sql;
        } steps[] = {
            {"as written", QStringLiteral("SELECT 1")},
            {"a class moved to another day", QStringLiteral("UPDATE TB_EDURCD SET ClassDate=ClassDate+3.5 WHERE ID IN "
                                                            "(SELECT EduRcdID FROM %1 LIMIT 5)")
                                                 .arg(lines)},
            {"a line moved to another class",
             QStringLiteral("UPDATE %1 SET EduRcdID=(SELECT MAX(ID) FROM TB_EDURCD) WHERE ID=(SELECT MIN(ID) FROM %1)")
                 .arg(lines)},
            {"a line written before its class", QStringLiteral("INSERT INTO %1 (EduRcdID, %2) VALUES (%3, %4)")
                                                    .arg(lines, person)
                                                    .arg(later)
                                                    .arg(m_students[0])},
            {"its class written",
             QStringLiteral("INSERT INTO TB_EDURCD (ID, ClassDate) VALUES (%1, %2)").arg(later).arg(Day(2026, 3, 30))},
            {"a class given another ID",
             QStringLiteral("UPDATE TB_EDURCD SET ID=%1 WHERE ID=%2").arg(later + 1).arg(later)},
            {"a class deleted before its lines",
             QStringLiteral("DELETE FROM TB_EDURCD WHERE ID=(SELECT MIN(EduRcdID) FROM %1)").arg(lines)},
        };
        for (const auto& step : steps) {
            SCOPED_TRACE(step.change);
            ASSERT_TRUE(Exec(step.sql));
            EXPECT_EQ(QueryText(differing), "0 0");
        }
        EXPECT_GT(QueryNumber(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ClassDate IS NULL").arg(lines)), 0);
    }
}

// The titles a list shows for its links, as the statements asked by ID read them, against the
// statements that counted every name and timetable line of the school first: on the generated
// school (repeated names, with and without petnames) and teachers who share names.
TEST_F(ListPages, LinkTitlesAreThoseOfTheWholeSchoolCounts)
{
    // (names compare without case; a petname of a name nobody shares is not shown)
    for (const char* values :
         {"'甲', '小甲'", "'甲', ''", "'乙', '小乙'", "'乙', '二'", "'Ann', 'A'", "'ann', ''", "'丙', '小丙'"})
        for (const char* table : {"TB_TEACHER", "TB_STUDENT"})
            ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO %1 (RealName, Petname) VALUES (%2)")
                                 .arg(QLatin1String(table), QString::fromUtf8(values))));
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE TB_EDUSCH_TEACHER SET TeacherID=(SELECT ID FROM TB_TEACHER WHERE "
                                    "Petname='A') WHERE ID IN (SELECT MIN(ID) FROM TB_EDUSCH_TEACHER GROUP BY EduSchID "
                                    "LIMIT 3)")));
    const auto person = [](const char* table) {
        return QStringLiteral(
                   "SELECT P.ID, CASE WHEN R.RptCount>0 AND P.Petname<>'' THEN P.RealName||' ('||P.Petname||')' "
                   "ELSE P.RealName END AS ItemTitle FROM %1 AS P INNER JOIN (SELECT RealName, COUNT(*)-1 "
                   "AS RptCount FROM %1 GROUP BY RealName) AS R ON R.RealName=P.RealName")
            .arg(QLatin1String(table));
    };
    const QString timetable = QString::fromUtf8(
        "SELECT * FROM ( "
        "  SELECT E.ID, "
        "    FORMATDATE(E.DateBgn, '%Y年%#m月%#d日') || "
        "    CASE WHEN E.DateEnd = 0 THEN '起' ELSE '至' || FORMATDATE(E.DateEnd, '%Y年%#m月%#d日') END || "
        "    ' ' || FORMATDATE(E.DateBgn, '%A') || IFNULL(' ' || C.RecordName, '') || "
        "    IFNULL(' ' || CASE WHEN TN.RptCount > 0 AND T.Petname <> '' THEN T.RealName || ' (' || T.Petname || ')' "
        "                       ELSE T.RealName END, '') || "
        "    CASE WHEN IFNULL(TC.LineCount, 0) > 1 THEN '等' ELSE '' END AS ItemTitle "
        "  FROM TB_EDUSCH AS E "
        "  LEFT JOIN TB_COURSE AS C ON C.ID = E.CourseID "
        "  LEFT JOIN (SELECT EduSchID, MIN(ID) AS FirstID, COUNT(*) AS LineCount FROM TB_EDUSCH_TEACHER GROUP BY "
        "EduSchID) AS TC "
        "    ON TC.EduSchID = E.ID "
        "  LEFT JOIN TB_EDUSCH_TEACHER AS ET ON ET.ID = TC.FirstID "
        "  LEFT JOIN TB_TEACHER AS T ON T.ID = ET.TeacherID "
        "  LEFT JOIN (SELECT RealName, COUNT(*) - 1 AS RptCount FROM TB_TEACHER GROUP BY RealName) AS TN "
        "    ON TN.RealName = T.RealName "
        ") AS EDUSCH_TITLES ");
    const auto titles = [](const QString& sql) {
        QMap<int, QString> read;
        CXDBSession session;
        session.Connect();
        CXAccessor cmd;
        EXPECT_TRUE(cmd.Open(session, PrepareSql(sql))) << sql.toStdString();
        while (cmd.MoveNext())
            read.insert(static_cast<int>(cmd.GetNumber(1)), cmd.GetText(2));
        EXPECT_FALSE(cmd.Failed());
        return read;
    };
    const struct
    {
        int mduId;
        const char* table;
        QString before;
    } cases[] = {{MDU_STUDENT, "TB_STUDENT", person("TB_STUDENT")},
                 {MDU_TEACHER, "TB_TEACHER", person("TB_TEACHER")},
                 {MDU_EDUSCH, "TB_EDUSCH", timetable}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        const QString now = FindModule(c.mduId)->GetItemTitleSql();
        const QMap<int, QString> whole = titles(c.before);
        ASSERT_GT(whole.size(), 3);
        EXPECT_EQ(titles(now), whole);
        // as a list asks for them: some IDs, one missing
        const QString some = QStringLiteral(" WHERE ID IN(%1,%2,%3,999999)")
                                 .arg(whole.firstKey())
                                 .arg(std::prev(whole.end(), 2).key())
                                 .arg(whole.lastKey());
        EXPECT_EQ(titles(now + some), titles(c.before + some));
    }
}

} // namespace
