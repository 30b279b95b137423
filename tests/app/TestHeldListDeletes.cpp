// A list the office keeps open while phones write: a delete from it judges the records as they
// are stored when the user deletes, as a fresh list would, and refuses in the fresh list's
// words; a refused delete deletes nothing.
#include "CDBCharge.h"
#include "CDBEduSch.h"
#include "CDBReceipt.h"
#include "CDBStudent.h"
#include "CFakeAppServices.h"
#include "CLorvanApp.h"
#include "CLorvanView.h"
#include "CMainFrame.h"
#include "CXDBSession.h"
#include "CXListCtrl.h"
#include "CommandIds.h"
#include "FixtureSchool.h"
#include "FrameFixture.h"
#include "FormatString.h"
#include "OperLog.h"
#include "OpenDatabase.h"
#include "ProgramModules.h"
#include "ProgramSeams.h"
#include "QueryKeys.h"
#include "RecordWriter.h"
#include "SchoolAudit.h"
#include "XUi.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

#include <functional>

namespace {

class HeldListDeletes : public FrameFixture
{
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        m_user.m_nID = m_school.t1;
        m_user.m_strName = QStringLiteral("刘芳");
        m_frame->resize(1280, 720);
        m_frame->show();
    }
    void TearDown() override
    {
        EXPECT_EQ(AuditSchool(), QStringList());
        FrameFixture::TearDown();
    }

    // The module's list, opened (or brought forward) as the user opens it.
    CXListCtrl* List(int mduId)
    {
        CLorvanApp::OpenModule(mduId);
        Pump();
        CModule* module = FindModule(mduId);
        auto* view = module ? qobject_cast<CLorvanView*>(module->GetView()) : nullptr;
        return view ? view->GetList() : nullptr;
    }
    // Deletes the record's row from the list, answering OK to whatever it asks; what it said.
    QString DeleteFromList(int mduId, int id)
    {
        CXListCtrl* list = List(mduId);
        int row = -1;
        for (int i = 0; list && i < list->GetItemCount(); ++i)
            if (list->GetItemData(i)->m_nID == id)
                row = i;
        if (row < 0) {
            ADD_FAILURE() << "record " << id << " not listed in " << mduId;
            return QString();
        }
        list->SelectOnly(row);
        m_ui.Clear();
        m_ui.answer = IDOK;
        list->OnCmdMsg(ID_EDIT_DELETE, XCN_COMMAND, nullptr);
        QStringList said;
        for (const auto& call : m_ui.Calls(QStringLiteral("MessageBox")))
            said << call.text;
        return said.join(QStringLiteral("\n--\n"));
    }
    static bool Stored(int mduId, int id)
    {
        const CModule* module = FindModule(mduId);
        return QueryNumber(FormatString(u"SELECT COUNT(*) FROM %s WHERE ID=%d", module->GetHeads()->m_strTable, id)) ==
               1;
    }

    int NewStudent(const QString& name)
    {
        CDBStudent s;
        s.m_strName = name;
        return SaveItem(nullptr, &s, nullptr, FixtureUser()) ? s.m_nID : 0;
    }
    int NewReceipt(int student, int package)
    {
        CDBReceipt r;
        r.m_dtDate = FixtureNow();
        r.m_student.m_nID = student;
        r.m_charge.m_nID = package;
        r.m_strPayType = QStringLiteral("现金");
        r.m_nPayNum = 1;
        r.m_nAdjDcntVal = 100;
        return SaveItem(nullptr, &r, nullptr, FixtureUser()) ? r.m_nID : 0;
    }
    int NewPackage()
    {
        CDBCharge c;
        c.m_strName = QStringLiteral("钢琴十课时");
        c.m_nLessonNum = 10;
        c.m_fUnitPrice = 180;
        c.m_nValidDays = 120;
        c.m_dtCheckBgn = XDateTime(2026, 3, 1);
        CXItem* line = c.m_courses.CreateItem();
        line->m_nID = m_school.piano;
        c.m_courses.Add(line);
        return SaveItem(nullptr, &c, nullptr, FixtureUser()) ? c.m_nID : 0;
    }
    int NewTimetable()
    {
        CDBEduSch e;
        e.m_course.m_nID = m_school.piano;
        e.m_nClassForm = CLASS_ONE_TO_MANY;
        e.m_date.m_begin = XDateTime(2026, 3, 2);
        e.m_time = 10001100;
        e.m_strLocation = QStringLiteral("琴房二");
        e.m_teachers.Add(e.NewTeacherLine(m_school.t3, QStringLiteral("周杰")));
        return SaveItem(nullptr, &e, nullptr, FixtureUser()) ? e.m_nID : 0;
    }
    // The student put on timetable E1, as a phone stores it.
    void OnTimetable(int student)
    {
        CXMap query;
        query.SetText(QKEY_IDS, QString::number(m_school.e1));
        CXArray read(nullptr, true);
        ASSERT_TRUE(FindModule(MDU_EDUSCH)->QueryItems(read, query, false, true));
        ASSERT_EQ(read.GetSize(), 1);
        auto* e = static_cast<CDBEduSch*>(read[0]);
        std::unique_ptr<CXItem> earlier(e->CopyTo(nullptr));
        CDBEduSchStudent* line = e->NewStudentLine(student, QStringLiteral("新生"));
        line->m_time = e->m_time;
        e->m_students.Add(line);
        ASSERT_TRUE(SaveItem(nullptr, e, earlier.get(), FixtureUser()));
    }
    // A class stored on 2026-03-16, of a timetable or none, with a line of the student that took
    // a lesson from the receipt (or none).
    void StoredClass(int timetable, int student, int receipt)
    {
        ASSERT_TRUE(Exec(FormatString(u"INSERT INTO TB_EDURCD (CourseID, ClassDate, ClassStatus, EduSchID) "
                                      u"VALUES (%d,%d,2,%d)",
                                      m_school.piano, static_cast<int>(XDateTime(2026, 3, 16).Day()), timetable)));
        if (student)
            ASSERT_TRUE(Exec(FormatString(u"INSERT INTO TB_EDURCD_STUDENT (EduRcdID, StudentID, Attence, ReceiptID) "
                                          u"VALUES ((SELECT MAX(ID) FROM TB_EDURCD),%d,2,%d)",
                                          student, receipt)));
    }

    XUiTestHooks m_ui;
};

// Each record is listed before anything names it; then a row naming it is stored behind the
// list's back, as a phone stores it. The delete from the held list is refused with what the
// list says after 刷新, and the record stays.
TEST_F(HeldListDeletes, ARecordNamedSinceTheListWasReadIsRefusedAsAFreshListRefusesIt)
{
    struct XCase
    {
        const char* what;
        int mduId;
        int id = 0;
        std::function<void(XCase&)> refer;
        const char* refusal;
    };
    const int forReceipt = NewStudent(QStringLiteral("收据生")), onTimetable = NewStudent(QStringLiteral("排课生")),
              sold = NewStudent(QStringLiteral("报名生"));
    std::vector<XCase> cases = {
        {"a receipt, then a class line taking a lesson from it", MDU_RECEIPT, NewReceipt(forReceipt, m_school.p1),
         [&](XCase& c) { StoredClass(0, forReceipt, c.id); }, "已有关联的课堂记录。"},
        {"a student, then a timetable line", MDU_STUDENT, onTimetable, [&](XCase& c) { OnTimetable(c.id); },
         "已有关联的课堂记录。"},
        // (the receipt gives the student a course line, which a fresh list reads and names too)
        {"a student, then a receipt", MDU_STUDENT, sold, [&](XCase& c) { ASSERT_GT(NewReceipt(c.id, m_school.p1), 0); },
         "已有关联的报名收据、课堂记录。"},
        {"a timetable, then its first class", MDU_EDUSCH, NewTimetable(), [&](XCase& c) { StoredClass(c.id, 0, 0); },
         "已有关联的课堂记录。"},
        {"a lesson package, then a receipt of it", MDU_CHARGE, NewPackage(),
         [&](XCase& c) { ASSERT_GT(NewReceipt(m_school.s3, c.id), 0); }, "已有关联的报名收据。"},
    };
    for (XCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.id, 0);
        ASSERT_NE(List(c.mduId), nullptr);
    }
    for (XCase& c : cases)
        c.refer(c);
    for (XCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString held = DeleteFromList(c.mduId, c.id);
        EXPECT_TRUE(held.contains(QString::fromUtf8(c.refusal))) << held.toStdString();
        EXPECT_TRUE(Stored(c.mduId, c.id));
        List(c.mduId);
        ASSERT_TRUE(m_frame->DispatchCommand(ID_EDIT_REFRESH));
        Pump();
        EXPECT_EQ(DeleteFromList(c.mduId, c.id), held);
        EXPECT_TRUE(Stored(c.mduId, c.id));
    }
}

// A record's printed and notified stamps are rows of the operation log, written while the list
// stands open (a print, a WeChat notice from a phone): the delete asks with the printed warning
// and, told to go on, deletes; a record whose notice was sent is refused and stays.
TEST_F(HeldListDeletes, APrintedRecordIsAskedAboutAndANotifiedOneIsRefused)
{
    struct XCase
    {
        const char* what;
        int mduId;
        int id;
        int stamp;
        const char* said;
        bool stays;
    };
    StoredClass(0, 0, 0);
    const int storedClass = static_cast<int>(QueryNumber(QStringLiteral("SELECT MAX(ID) FROM TB_EDURCD")));
    const XCase cases[] = {
        {"a printed receipt", MDU_RECEIPT, NewReceipt(m_school.s3, m_school.p1), OPER_PRT,
         "该报名收据已于2026年3月18日由刘芳打印，请谨慎删除！", false},
        {"a notified receipt", MDU_RECEIPT, NewReceipt(m_school.s3, m_school.p1), OPER_MSG,
         "已发送微信通知的报名收据不可删除或重置！", true},
        {"a notified class", MDU_EDURCD, storedClass, OPER_MSG, "已发送微信通知的课堂记录不可删除或重置！", true},
    };
    for (const XCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.id, 0);
        ASSERT_NE(List(c.mduId), nullptr);
    }
    // the class list shows the month of the class
    CXMap march;
    march.SetDate(QKEY_DATE_FROM, XDateTime(2026, 3, 1));
    march.SetDate(QKEY_DATE_TO, XDateTime(2026, 3, 31));
    FindModule(MDU_EDURCD)->ApplyQuery(march);
    Pump();
    for (const XCase& c : cases)
        ASSERT_TRUE(WriteOperLog(c.stamp, m_user, c.mduId, c.id, QString(), QString()));
    for (const XCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString said = DeleteFromList(c.mduId, c.id);
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.said))) << said.toStdString();
        EXPECT_EQ(Stored(c.mduId, c.id), c.stays);
    }
}

// What nothing names goes as before, asked as before; one someone else deleted meanwhile goes
// from the list without a word beyond the question.
TEST_F(HeldListDeletes, AFreeRecordGoesAsBeforeAndOneAlreadyGoneIsNoError)
{
    const int free = NewStudent(QStringLiteral("自由生")), gone = NewStudent(QStringLiteral("已删生"));
    CXListCtrl* list = List(MDU_STUDENT);
    ASSERT_NE(list, nullptr);
    const int rows = list->GetItemCount();
    EXPECT_EQ(DeleteFromList(MDU_STUDENT, free), QStringLiteral("确定要删除选中的 1 名学员吗？"));
    EXPECT_FALSE(Stored(MDU_STUDENT, free));
    CDBStudent deleted;
    deleted.m_nID = gone;
    deleted.m_strName = QStringLiteral("已删生");
    ASSERT_TRUE(DeleteItem(nullptr, &deleted, FixtureUser()));
    EXPECT_EQ(DeleteFromList(MDU_STUDENT, gone), QStringLiteral("确定要删除选中的 1 名学员吗？"));
    EXPECT_EQ(list->GetItemCount(), rows - 2);
}

} // namespace
