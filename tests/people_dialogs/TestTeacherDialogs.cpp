// The teacher's edit frame offscreen: its two pages, the rights grid, the résumé dialog's
// labels, a pay line added through its dialog, and the password reset's log rows.
#include "CDBEduSch.h"
#include "CDBTeacher.h"
#include "CDlgEdit.h"
#include "CDlgEditTeacher.h"
#include "CDlgEditTeacherPay.h"
#include "CDlgEditTeacherResume.h"
#include "CDlgEditTeacherRight.h"
#include "CDlgSelHistory.h"
#include "CFakeAppServices.h"
#include "CXEditNumber.h"
#include "CXListCtrl.h"
#include "CommandIds.h"
#include "DialogIds.h"
#include "DialogIds_People.h"
#include "EditFrame.h"
#include "FixtureSchool.h"
#include "QueryKeys.h"
#include "RecordWriter.h"
#include "TeacherDialogs.h"
#include "WebLogins.h"
#include "XCmdUpdater.h"
#include "XIconStatic.h"
#include "XUi.h"

#include "StandInModule.h"

#include <gtest/gtest.h>

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>

#include <map>
#include <memory>
#include <vector>

namespace {

class TeacherDialogs : public SchoolBeforeTimetablesTest
{
protected:
    void SetUp() override
    {
        SchoolTest::SetUp();
        // receipts and general receipts print; class records do not
        for (int id : {MDU_RECEIPT, MDU_COLLECT, MDU_EDURCD}) {
            m_more.push_back(std::make_unique<CStandInModule>(id));
            RegisterModule(m_more.back().get());
        }
        RegisterTeacherEditPages();
        CFakeAppServices::Installed().user = &FixtureUser();
    }
    void TearDown() override
    {
        SetEditPageMakers(MDU_TEACHER, {});
        CFakeAppServices::Installed().user = nullptr;
        for (auto& m : m_more)
            UnregisterModule(m.get());
        SchoolTest::TearDown();
    }
    std::unique_ptr<CDlgEdit> Open(int id)
    {
        CXArray items(nullptr, true);
        CXMap query;
        query.SetText(QKEY_IDS, QString::number(id));
        EXPECT_TRUE(FindModule(MDU_TEACHER)->QueryItems(items, query, false, true));
        std::unique_ptr<CDlgEdit> frame(CreateEditDialog(*FindModule(MDU_TEACHER), false, items.GetAt(0)));
        if (frame) {
            frame->Create();
            frame->resize(QSize(720, 620));
            frame->show();
            QApplication::processEvents();
        }
        return frame;
    }
    // Renames a school everywhere from the history list of the résumé line dialog's school.
    void RenameUnit(CXDialogEx& line, const QString& from, const QString& to)
    {
        m_ui.onModal = [&](QDialog* d) {
            if (auto* edit = dynamic_cast<CDlgEditHistory*>(d)) {
                edit->m_strText = to;
                return int(IDOK);
            }
            if (auto* list = dynamic_cast<CDlgSelHistory*>(d))
                list->OnModify();
            return int(IDCANCEL);
        };
        CDlgSelHistory history;
        history.m_pFrom = line.GetDlgItem(IDC_RESUME_UNIT);
        history.m_strTable = QStringLiteral("TB_TEACHER_RESUME");
        history.m_strColumn = QStringLiteral("Unit");
        history.m_strValue = from;
        history.RunHistory();
        m_ui.onModal = {};
    }
    static CDBTeacherRight* Row(CDBTeacher& t, int mdu)
    {
        for (CXItem* item : t.m_rights)
            if (item->m_nMduID == mdu)
                return static_cast<CDBTeacherRight*>(item);
        return nullptr;
    }
    static int RowIndex(CXListCtrl& list, int mdu)
    {
        for (int i = 0; i < list.GetItemCount(); ++i)
            if (list.GetItemData(i)->m_nMduID == mdu)
                return i;
        return -1;
    }
    static bool Enabled(CXDialogEx& page, int id)
    {
        QWidget* w = page.GetDlgItem(id);
        return w && w->isEnabled();
    }
    static void Refresh(CXDialogEx& page)
    {
        page.UpdateControls();
        XCmdUpdater::Instance().UpdateNow();
        QApplication::processEvents();
    }

    XUiTestHooks m_ui;
    std::vector<std::unique_ptr<CModule>> m_more;
};

TEST_F(TeacherDialogs, RightsGridFollowsTheRole)
{
    auto frame = Open(m_school.t2);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->m_pages.size(), 2u);
    auto* page = dynamic_cast<CDlgEditTeacherRight*>(frame->m_pages[1]);
    ASSERT_TRUE(page && page->m_list);
    CDBTeacher* t = page->Teacher();
    ASSERT_TRUE(t);
    EXPECT_EQ(t, frame->GetItem());
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(page->GetDlgItem(IDC_ROLE_OPERATOR))->isChecked());
    Refresh(*page);
    EXPECT_TRUE(Enabled(*page, IDC_CHECKALL));

    // 新建 on class records, whose 查询 is granted: on; on courses, without 查询: stays off
    CXListCtrl& list = *page->m_list;
    EXPECT_EQ(Row(*t, MDU_EDURCD)->GetBits(), RIGHT_QRY);
    EXPECT_TRUE(page->ClickCell(RowIndex(list, MDU_EDURCD), 2));
    EXPECT_EQ(Row(*t, MDU_EDURCD)->GetBits(), RIGHT_QRY | RIGHT_ADD);
    EXPECT_FALSE(page->ClickCell(RowIndex(list, MDU_COURSE), 2));
    EXPECT_EQ(Row(*t, MDU_COURSE)->GetBits(), 0);

    // 全选: every capability, 打印 only where a module prints
    page->OnSelectAll();
    EXPECT_EQ(Row(*t, MDU_RECEIPT)->GetBits(), 0x5e);
    EXPECT_EQ(Row(*t, MDU_COLLECT)->GetBits(), 0x5e);
    EXPECT_EQ(Row(*t, MDU_EDURCD)->GetBits(), 0x1e);
    page->OnClearAll();
    EXPECT_EQ(Row(*t, MDU_RECEIPT)->GetBits(), 0);
    page->OnResetAll();
    EXPECT_EQ(Row(*t, MDU_COURSE)->GetBits(), RIGHT_QRY); // the operator default

    // 教师 and 管理员: buttons off, clicks change nothing
    for (int role : {IDC_ROLE_USER, IDC_ROLE_ADMIN}) {
        qobject_cast<QAbstractButton*>(page->GetDlgItem(role))->click();
        page->OnRoleChanged();
        Refresh(*page);
        EXPECT_FALSE(Enabled(*page, IDC_CHECKALL)) << role;
        EXPECT_FALSE(Enabled(*page, IDC_RESET)) << role;
        const int before = Row(*t, MDU_EDURCD)->GetBits();
        EXPECT_FALSE(page->ClickCell(RowIndex(list, MDU_EDURCD), 1)) << role;
        EXPECT_EQ(Row(*t, MDU_EDURCD)->GetBits(), before) << role;
    }
    EXPECT_EQ(t->RightRole(), ROLE_ADMIN);
    EXPECT_TRUE(t->RightData().isEmpty());

    // the pages as the user sees them, side by side, for a look by eye
    if (const QByteArray path = qgetenv("LORVAN_TEACHER_SNAPSHOT"); !path.isEmpty()) {
        qobject_cast<QAbstractButton*>(page->GetDlgItem(IDC_ROLE_OPERATOR))->click();
        page->OnRoleChanged();
        page->OnResetAll();
        page->ClickCell(RowIndex(list, MDU_RECEIPT), 5);
        frame->m_tab->setCurrentIndex(0);
        QApplication::processEvents();
        const QPixmap first = frame->grab();
        frame->m_tab->setCurrentIndex(1);
        QApplication::processEvents();
        const QPixmap second = frame->grab();
        QPixmap both(first.width() + second.width(), std::max(first.height(), second.height()));
        both.fill(Qt::white);
        QPainter p(&both);
        p.drawPixmap(0, 0, first);
        p.drawPixmap(first.width(), 0, second);
        p.end();
        EXPECT_TRUE(both.save(QString::fromLocal8Bit(path)));
    }
}

// A teacher made an operator holds what the administrator ticked as an operator's rights,
// nothing the rows showed for his earlier role: an ordinary user's query on the wages (his own)
// would be everybody's wages for an operator, and an administrator's every right would be all
// of them. An operator sent to another role and back keeps what was ticked for him.
TEST_F(TeacherDialogs, BecomingAnOperatorGrantsNothingUnticked)
{
    // an ordinary user may query his own wages
    m_more.push_back(std::make_unique<CStandInModule>(MDU_WAGES));
    RegisterModule(m_more.back().get());
    const CModule& wages = *m_more.back();
    const std::map<int, int> operatorT2 = {{MDU_RECEIPT, RIGHT_QRY | RIGHT_ADD}, {MDU_EDURCD, RIGHT_QRY}};
    const struct
    {
        int teacher;
        std::vector<int> roles; // the radios clicked, in order
        std::map<int, int> granted;
    } cases[] = {
        {m_school.t3, {IDC_ROLE_OPERATOR}, {}},
        {m_school.t1, {IDC_ROLE_OPERATOR}, {}},
        {m_school.t2, {IDC_ROLE_ADMIN, IDC_ROLE_OPERATOR}, operatorT2},
        {m_school.t2, {IDC_ROLE_USER, IDC_ROLE_OPERATOR}, operatorT2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "teacher " << c.teacher << " through " << c.roles.size() << " roles");
        auto frame = Open(c.teacher);
        ASSERT_TRUE(frame);
        auto* page = dynamic_cast<CDlgEditTeacherRight*>(frame->m_pages[1]);
        ASSERT_TRUE(page);
        for (int role : c.roles) {
            qobject_cast<QAbstractButton*>(page->GetDlgItem(role))->click();
            page->OnRoleChanged();
        }
        CDBTeacher& t = *page->Teacher();
        ASSERT_EQ(t.RightRole(), ROLE_OPERATOR);
        for (CXItem* row : t.m_rights) {
            const auto it = c.granted.find(row->m_nMduID);
            EXPECT_EQ(static_cast<CDBTeacherRight*>(row)->GetBits(), it == c.granted.end() ? 0 : it->second)
                << "module " << row->m_nMduID;
        }
        ASSERT_TRUE(frame->SaveAndRefresh());
        CDBTeacher stored;
        stored.RightRole() = ROLE_OPERATOR;
        stored.RightData() = QueryText(QStringLiteral("SELECT RightData FROM TB_TEACHER WHERE ID=%1").arg(c.teacher));
        EXPECT_FALSE(wages.HasRight(stored, RIGHT_QRY));
        EXPECT_EQ(FindModule(MDU_RECEIPT)->HasRight(stored, RIGHT_QRY | RIGHT_ADD), c.granted.count(MDU_RECEIPT) > 0);
    }

    // a form that posts the new role and the rights together keeps the rights it posted
    auto frame = Open(m_school.t3);
    ASSERT_TRUE(frame);
    CDBTeacher& t = *dynamic_cast<CDlgEditTeacherRight*>(frame->m_pages[1])->Teacher();
    t.RightRole() = ROLE_OPERATOR;
    Row(t, MDU_RECEIPT)->SetBits(RIGHT_QRY | RIGHT_ADD);
    t.Validate(&FixtureUser(), false);
    EXPECT_EQ(Row(t, MDU_RECEIPT)->GetBits(), RIGHT_QRY | RIGHT_ADD);
    EXPECT_EQ(Row(t, MDU_WAGES)->GetBits(), 0);
}

TEST_F(TeacherDialogs, ResumeDialogLabelsFollowTheStage)
{
    CDBTeacher t;
    CDlgEditTeacherResume dlg(nullptr, &t.m_resumes, true);
    dlg.Create();
    const auto label = [&](int id) { return qobject_cast<QLabel*>(dlg.PrevInZOrder(dlg.GetDlgItem(id)))->text(); };
    EXPECT_EQ(dlg.m_line.m_nStage, 7);
    EXPECT_EQ(label(IDC_RESUME_UNIT), QStringLiteral("单位："));
    qobject_cast<QAbstractButton*>(dlg.GetDlgItem(IDC_STAGE_4))->click();
    dlg.UpdateData(true);
    dlg.UpdateControls();
    EXPECT_EQ(label(IDC_RESUME_UNIT), QStringLiteral("学校："));
    EXPECT_EQ(label(IDC_DEPARTMENT), QStringLiteral("专业："));
    qobject_cast<QAbstractButton*>(dlg.GetDlgItem(IDC_STAGE_8))->click();
    dlg.UpdateData(true);
    dlg.UpdateControls();
    EXPECT_EQ(dlg.m_line.m_nStage, 8);
    EXPECT_EQ(label(IDC_RESUME_UNIT), QStringLiteral("单位："));
    EXPECT_EQ(label(IDC_DEPARTMENT), QStringLiteral("职务："));
}

// A new employment line is open ("至今") until its end is set: stored through the dialog's
// controls it keeps no end date, so the teacher stays employed.
TEST_F(TeacherDialogs, ANewEmploymentLineStaysOpen)
{
    CDBTeacher t;
    CDlgEditTeacherResume dlg(nullptr, &t.m_resumes, true);
    dlg.Create();
    dlg.m_line.m_period.m_begin = XDateTime(2026, 3, 1);
    dlg.UpdateData(false);
    dlg.UpdateData(true);
    EXPECT_EQ(static_cast<int>(dlg.m_line.m_period.m_begin.Day()), static_cast<int>(XDateTime(2026, 3, 1).Day()));
    EXPECT_EQ(dlg.m_line.m_period.m_end.Day(), 0);
}

// A new teacher whose résumé line names the school itself as 单位 (the list shows an empty
// one as the school's name, so it is natural to type): saved without a warning, stored as a
// line here, 在职, and offered by the timetable's teacher picker.
TEST_F(TeacherDialogs, ATeacherWhoseLineNamesTheSchoolIsEmployedAndCanBeScheduled)
{
    CFakeAppServices& app = CFakeAppServices::Installed();
    app.setup[QStringLiteral("RecordName")] = QStringLiteral("阳光艺校");
    std::unique_ptr<CDlgEdit> frame(CreateEditDialog(*FindModule(MDU_TEACHER), true, nullptr));
    ASSERT_TRUE(frame);
    frame->Create();
    frame->show();
    QApplication::processEvents();
    auto* page = dynamic_cast<CDlgEditTeacher*>(frame->m_pages[0]);
    ASSERT_TRUE(page && page->m_resumeList);
    qobject_cast<QLineEdit*>(page->GetDlgItem(IDC_REAL_NAME))->setText(QStringLiteral("吴新"));
    m_ui.onModal = [](QDialog* d) {
        auto* line = dynamic_cast<CDlgEditTeacherResume*>(d);
        if (!line)
            return int(IDCANCEL);
        qobject_cast<QComboBox*>(line->GetDlgItem(IDC_RESUME_UNIT))->setEditText(QStringLiteral("阳光艺校"));
        qobject_cast<QPushButton*>(line->GetDlgItem(IDOK))->click();
        return line->result();
    };
    ASSERT_TRUE(page->AddLine(page->m_resumeList));
    ASSERT_EQ(page->m_teacher.m_resumes.GetSize(), 1);
    m_ui.Clear();
    qobject_cast<QAbstractButton*>(frame->GetDlgItem(IDOK))->click();
    EXPECT_TRUE(m_ui.Calls(QStringLiteral("MessageBox")).empty()) << "no warning: the line is here";
    const int id = frame->GetItem()->m_nID;
    ASSERT_GT(id, 0);
    EXPECT_EQ(QueryText(QStringLiteral("SELECT '[' || Unit || ']' FROM TB_TEACHER_RESUME WHERE TeacherID=%1").arg(id)),
              QStringLiteral("[]"));

    // read as the list reads him: employed
    CXArray read(nullptr, true);
    CXMap one;
    one.SetText(QKEY_IDS, QString::number(id));
    ASSERT_TRUE(FindModule(MDU_TEACHER)->QueryItems(read, one, false, false));
    ASSERT_EQ(read.GetSize(), 1);
    EXPECT_EQ(static_cast<CDBTeacher*>(read.GetAt(0))->GetEmployed(), 1);
    // the timetable's teacher picker asks for the teachers employed after its first day
    CDBEduSch timetable;
    const CHead* teachers = CDBEduSch::StaticHeads()->FindByOffset(XOFFSET(CDBEduSch, m_teachers));
    ASSERT_TRUE(teachers);
    CXArray offered(nullptr, true);
    ASSERT_TRUE(
        FindModule(MDU_TEACHER)->QueryItems(offered, timetable.GetRelateQuery(teachers, nullptr), false, false));
    bool found = false;
    for (const CXItem* teacher : offered)
        found = found || teacher->m_nID == id;
    EXPECT_TRUE(found);
    app.setup.erase(QStringLiteral("RecordName"));
}

// 复制新建 of a teacher keeps none of the source's numbers: two people would answer one SMS
// login, and the desktop login by number would find neither.
TEST_F(TeacherDialogs, ACopyKeepsNoNumberOfItsSource)
{
    CXArray items(nullptr, true);
    CXMap query;
    query.SetText(QKEY_IDS, QString::number(m_school.t1));
    ASSERT_TRUE(FindModule(MDU_TEACHER)->QueryItems(items, query, false, true));
    ASSERT_EQ(static_cast<CDBTeacher*>(items.GetAt(0))->m_accounts.GetSize(), 1);
    CDlgEditTeacher copy(true, items.GetAt(0));
    EXPECT_EQ(copy.m_teacher.m_accounts.GetSize(), 0);
    EXPECT_EQ(copy.m_teacher.m_resumes.GetSize(), 1); // the rest is copied
}

// A newcomer saved without an employment line here is not listed as employed, gets no classes
// and cannot log in: the question before the save says so, and the answer decides.
TEST_F(TeacherDialogs, SavingATeacherWithoutEmploymentSaysWhatFollows)
{
    const QString follows = QStringLiteral("该教师不列为在职，不能排课，也不能登录。");
    const QString count = QStringLiteral("SELECT COUNT(*) FROM TB_TEACHER WHERE RealName='吴新'");
    for (const int answer : {IDCANCEL, IDOK}) {
        std::unique_ptr<CDlgEdit> frame(CreateEditDialog(*FindModule(MDU_TEACHER), true, nullptr));
        ASSERT_TRUE(frame);
        frame->Create();
        frame->show();
        QApplication::processEvents();
        qobject_cast<QLineEdit*>(frame->m_pages[0]->GetDlgItem(IDC_REAL_NAME))->setText(QStringLiteral("吴新"));
        m_ui.Clear();
        m_ui.answer = answer;
        qobject_cast<QAbstractButton*>(frame->GetDlgItem(IDOK))->click();
        const auto boxes = m_ui.Calls(QStringLiteral("MessageBox"));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("未填写工作简历！\r\n") + follows))
            << boxes[0].text.toStdString();
        EXPECT_EQ(QueryText(count), answer == IDOK ? "1" : "0");
    }
}

TEST_F(TeacherDialogs, PayLinesThroughTheirDialogAndSaved)
{
    auto frame = Open(m_school.t3);
    ASSERT_TRUE(frame);
    auto* page = dynamic_cast<CDlgEditTeacher*>(frame->m_pages[0]);
    ASSERT_TRUE(page && page->m_payList);
    EXPECT_EQ(page->m_payList->GetItemCount(), 2);
    m_ui.onModal = [](QDialog* d) {
        auto* pay = dynamic_cast<CDlgEditTeacherPay*>(d);
        if (!pay)
            return IDCANCEL;
        pay->m_line.m_validity.m_begin = XDateTime(2026, 10, 15);
        pay->m_line.m_fMonthlyPay = 4000;
        return IDOK;
    };
    ASSERT_TRUE(page->AddLine(page->m_payList));
    EXPECT_EQ(page->m_payList->GetItemCount(), 3);
    // the July standard now ends before October's
    EXPECT_EQ(static_cast<int>(page->m_teacher.m_pays[1]->m_validity.m_end.Day()),
              static_cast<int>(XDateTime(2026, 9, 30).Day()));
    qobject_cast<QAbstractButton*>(frame->GetDlgItem(IDOK))->click();
    EXPECT_EQ(QueryText(QStringLiteral("SELECT COUNT(*) FROM TB_TEACHER_PAY WHERE TeacherID=%1").arg(m_school.t3)),
              QStringLiteral("3"));
    EXPECT_EQ(QueryText(QStringLiteral("SELECT MonthlyPay FROM TB_TEACHER_PAY WHERE DateBgn=%1")
                            .arg(static_cast<int>(XDateTime(2026, 10, 1).Day()))),
              QStringLiteral("4000.0"));
}

// The deductions are typed as a person types them: each edit left for the next shows its
// "-¥ /次" form, and OK stores what was typed; the saved line holds it and reads back.
TEST_F(TeacherDialogs, TypedDeductionsAreStoredAsTyped)
{
    auto frame = Open(m_school.t3);
    ASSERT_TRUE(frame);
    auto* page = dynamic_cast<CDlgEditTeacher*>(frame->m_pages[0]);
    ASSERT_TRUE(page && page->m_payList);
    const struct
    {
        int id;
        const char* typed;
        const char* shown;
    } typed[] = {
        {IDC_PER_LEAVE, "20", "-¥20 /次"}, {IDC_PER_LATE, "30", "-¥30 /次"}, {IDC_PER_CUT, "12.5", "-¥12.5 /次"}};
    m_ui.onModal = [&](QDialog* d) {
        auto* pay = dynamic_cast<CDlgEditTeacherPay*>(d);
        if (!pay)
            return int(IDCANCEL);
        pay->show();
        QApplication::setActiveWindow(pay);
        EXPECT_TRUE(QTest::qWaitForWindowActive(pay));
        pay->m_line.m_validity.m_begin = XDateTime(2026, 10, 1);
        pay->UpdateData(false);
        for (const auto& t : typed) {
            auto* edit = qobject_cast<CXEditNumber*>(pay->GetDlgItem(t.id));
            EXPECT_NE(edit, nullptr);
            if (!edit)
                return int(IDCANCEL);
            edit->setFocus();
            EXPECT_TRUE(edit->hasFocus());
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromUtf8(t.typed));
            QTest::keyClick(edit, Qt::Key_Tab); // leaving the edit
            EXPECT_FALSE(edit->hasFocus());
            EXPECT_EQ(edit->text(), QString::fromUtf8(t.shown));
        }
        qobject_cast<QAbstractButton*>(pay->GetDlgItem(IDOK))->click();
        return pay->result();
    };
    ASSERT_TRUE(page->AddLine(page->m_payList));
    qobject_cast<QAbstractButton*>(frame->GetDlgItem(IDOK))->click();
    const int october = static_cast<int>(XDateTime(2026, 10, 1).Day());
    EXPECT_EQ(QueryText(QStringLiteral("SELECT PerLeave||' '||PerLate||' '||PerCut FROM TB_TEACHER_PAY "
                                       "WHERE TeacherID=%1 AND DateBgn=%2")
                            .arg(m_school.t3)
                            .arg(october)),
              QStringLiteral("20.0 30.0 12.5"));

    // opened again, the line's dialog shows what was typed
    frame = Open(m_school.t3);
    page = dynamic_cast<CDlgEditTeacher*>(frame->m_pages[0]);
    ASSERT_TRUE(page);
    const CDBTeacherPay* stored = nullptr;
    for (const CXItem* line : page->m_teacher.m_pays)
        if (static_cast<int>(static_cast<const CDBTeacherPay*>(line)->m_validity.m_begin.Day()) == october)
            stored = static_cast<const CDBTeacherPay*>(line);
    ASSERT_NE(stored, nullptr);
    CDlgEditTeacherPay again(stored, &page->m_teacher.m_pays, false);
    ASSERT_TRUE(again.Create());
    for (const auto& t : typed)
        EXPECT_EQ(qobject_cast<CXEditNumber*>(again.GetDlgItem(t.id))->text(), QString::fromUtf8(t.shown));
}

// The pay standard's help lines show their tip icon and text, never the raw marker, and the
// field captions beside them stay plain captions.
TEST_F(TeacherDialogs, PayStandardTipsShowTheirTextWithoutTheMarker)
{
    CDlgEditTeacherPay dlg(nullptr, nullptr, true);
    ASSERT_TRUE(dlg.Create());
    if (const QByteArray shots = qgetenv("LORVAN_SHOTS"); !shots.isEmpty()) {
        dlg.show();
        QApplication::processEvents();
        dlg.grab().save(QString::fromUtf8(shots) + QStringLiteral("/teacher-pay-standard.png"));
    }
    int tips = 0;
    QStringList captions;
    for (const QLabel* label : dlg.findChildren<QLabel*>()) {
        if (qobject_cast<const XIconStatic*>(label)) {
            ++tips;
            continue;
        }
        EXPECT_FALSE(label->text().startsWith(u'[')) << label->text().toStdString();
        captions << label->text();
    }
    EXPECT_EQ(tips, 13);
    EXPECT_TRUE(captions.contains(QStringLiteral("生效月份："))) << captions.join(u' ').toStdString();
    EXPECT_TRUE(captions.contains(QStringLiteral("固定工资：")));
}

TEST_F(TeacherDialogs, PasswordResetIsLoggedTwice)
{
    auto frame = Open(m_school.t1);
    ASSERT_TRUE(frame);
    auto* page = dynamic_cast<CDlgEditTeacher*>(frame->m_pages[0]);
    ASSERT_TRUE(page);
    Refresh(*page);
    EXPECT_TRUE(Enabled(*page, IDC_RESET_PASSWORD));
    const QString rows = QStringLiteral("SELECT COUNT(*) FROM TB_OPERLOG WHERE MduID=322 AND ItemID=%1 AND TypeID=%2");
    const int before = QueryText(rows.arg(m_school.t1).arg(OPER_MDF)).toInt();
    m_ui.answer = IDOK;
    page->OnResetPassword();
    const auto boxes = m_ui.Calls(QStringLiteral("MessageBox"));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("的密码将重置为默认密码")));
    EXPECT_EQ(boxes[1].text, QStringLiteral("教师 “刘芳” 的密码已重置！"));
    // the password store's reset row, then the teacher's own edit row with the message
    EXPECT_EQ(QueryText(rows.arg(m_school.t1).arg(OPER_MDF)).toInt(), before + 2);
    EXPECT_EQ(QueryText(QStringLiteral("SELECT OperMemo FROM TB_OPERLOG WHERE MduID=322 AND ItemID=%1 AND TypeID=%2 "
                                       "ORDER BY ID DESC LIMIT 1")
                            .arg(m_school.t1)
                            .arg(OPER_MDF)),
              boxes[1].text);

    // login switched off: neither button
    qobject_cast<QAbstractButton*>(page->GetDlgItem(IDC_LOGIN))->click();
    page->UpdateData(true);
    Refresh(*page);
    EXPECT_FALSE(Enabled(*page, IDC_RESET_PASSWORD));
    EXPECT_FALSE(Enabled(*page, IDC_LOGOUT_ALL));
}

// A password reset from the teacher's own frame is the frame's own write: the frame saves
// afterwards as before, unrefused, and the reset stays.
TEST_F(TeacherDialogs, APasswordResetFromTheFrameLeavesItsSaveUnrefused)
{
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE TB_TEACHER SET UserPassword='0123456789abcdef0123456789abcdef' WHERE ID=%1")
                         .arg(m_school.t1)));
    auto frame = Open(m_school.t1);
    ASSERT_TRUE(frame);
    auto* page = dynamic_cast<CDlgEditTeacher*>(frame->m_pages[0]);
    ASSERT_TRUE(page);
    Refresh(*page);
    m_ui.answer = IDOK;
    page->OnResetPassword();
    m_ui.Clear();
    m_ui.answer = IDNO; // a question about a changed record would keep the frame's values
    EXPECT_TRUE(frame->SaveAndRefresh());
    for (const auto& box : m_ui.Calls(QStringLiteral("MessageBox")))
        ADD_FAILURE() << box.text.toStdString();
    EXPECT_EQ(QueryText(QStringLiteral("SELECT IFNULL(UserPassword,'') FROM TB_TEACHER WHERE ID=%1").arg(m_school.t1)),
              QString());
}

// A text renamed everywhere from a line's dialog is a write of the frame under it too: the
// frame's next save goes through, unrefused, and keeps the rename in the frame's own lines.
TEST_F(TeacherDialogs, ARenameFromALinesDialogLeavesTheFramesSaveUnrefused)
{
    const QString unitOf = QStringLiteral("SELECT GROUP_CONCAT(Unit) FROM TB_TEACHER_RESUME WHERE TeacherID=%1");
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE TB_TEACHER_RESUME SET Unit='甲校' WHERE TeacherID=%1").arg(m_school.t3)));
    ASSERT_EQ(QueryText(unitOf.arg(m_school.t3)), QStringLiteral("甲校"));
    auto frame = Open(m_school.t3);
    ASSERT_TRUE(frame);
    auto* teacher = dynamic_cast<CDBTeacher*>(frame->GetItem());
    ASSERT_TRUE(teacher && teacher->m_resumes.GetSize() == 1);
    CDlgEditTeacherResume line(teacher->m_resumes[0], &teacher->m_resumes, false, frame->m_pages[0]);
    line.Create();
    // the administrator renames the school in the line dialog's history list
    RenameUnit(line, QStringLiteral("甲校"), QStringLiteral("乙校"));
    ASSERT_EQ(QueryText(unitOf.arg(m_school.t3)), QStringLiteral("乙校"));
    line.close();

    m_ui.Clear();
    qobject_cast<QLineEdit*>(frame->m_pages[0]->GetDlgItem(IDC_MEMO))->setText(QStringLiteral("改过"));
    m_ui.answer = IDOK; // (the frame asks about the résumé it lacks)
    EXPECT_TRUE(frame->SaveAndRefresh());
    for (const auto& box : m_ui.Calls(QStringLiteral("MessageBox")))
        EXPECT_FALSE(box.text.contains(ChangedMeanwhileText())) << box.text.toStdString();
    EXPECT_EQ(QueryText(QStringLiteral("SELECT RecordMemo FROM TB_TEACHER WHERE ID=%1").arg(m_school.t3)),
              QStringLiteral("改过"));
    // the frame's copy took the rename: its save neither writes the old text back nor logs it
    EXPECT_EQ(QueryText(unitOf.arg(m_school.t3)), QStringLiteral("乙校"));
    const QString logged = QueryText(QStringLiteral("SELECT OperMemo FROM TB_OPERLOG WHERE MduID=%1 AND ItemID=%2 "
                                                    "AND TypeID=%3 ORDER BY ID DESC LIMIT 1")
                                         .arg(MDU_TEACHER)
                                         .arg(m_school.t3)
                                         .arg(OPER_MDF));
    EXPECT_TRUE(logged.contains(QStringLiteral("改过"))) << logged.toStdString();
    EXPECT_FALSE(logged.contains(QStringLiteral("甲校"))) << logged.toStdString();
}

// A write from a line's dialog outside the frame's save (here the teacher's password reset) is
// the frame's own write too: the line's dialog passes it to the frame under it, whose next save
// goes through, unrefused, and keeps the write.
TEST_F(TeacherDialogs, AWriteFromALinesDialogLeavesTheFramesSaveUnrefused)
{
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE TB_TEACHER SET UserPassword='0123456789abcdef0123456789abcdef' WHERE ID=%1")
                         .arg(m_school.t3)));
    auto frame = Open(m_school.t3);
    ASSERT_TRUE(frame);
    auto* teacher = dynamic_cast<CDBTeacher*>(frame->GetItem());
    ASSERT_TRUE(teacher && teacher->m_resumes.GetSize() == 1);
    CDlgEditTeacherResume line(teacher->m_resumes[0], &teacher->m_resumes, false, frame->m_pages[0]);
    line.Create();
    // the reset as a page makes it: on the frame's record, stored outside the frame's save
    teacher->StoredPassword().clear();
    XAdvancedRows advanced;
    ASSERT_TRUE(SavePassword(*teacher, FixtureUser(), &advanced));
    line.AfterOwnWrite(advanced);
    line.close();

    m_ui.Clear();
    qobject_cast<QLineEdit*>(frame->m_pages[0]->GetDlgItem(IDC_MEMO))->setText(QStringLiteral("改过"));
    m_ui.answer = IDOK; // (the frame asks about the résumé it lacks; not "yes" to reading the record again)
    EXPECT_TRUE(frame->SaveAndRefresh());
    for (const auto& box : m_ui.Calls(QStringLiteral("MessageBox")))
        EXPECT_FALSE(box.text.contains(ChangedMeanwhileText())) << box.text.toStdString();
    EXPECT_EQ(QueryText(QStringLiteral("SELECT RecordMemo FROM TB_TEACHER WHERE ID=%1").arg(m_school.t3)),
              QStringLiteral("改过"));
    EXPECT_EQ(QueryText(QStringLiteral("SELECT IFNULL(UserPassword,'') FROM TB_TEACHER WHERE ID=%1").arg(m_school.t3)),
              QString());
}

// A rename from a line's dialog of a text only another teacher holds is no write of the frame:
// a change another writer made to the frame's teacher meanwhile is not taken for the frame's
// own, so the frame's save is refused and the other's change stays.
TEST_F(TeacherDialogs, ARenameOfAnotherTeachersTextLeavesAnotherWritersChangeRefused)
{
    const QString unitOf = QStringLiteral("SELECT GROUP_CONCAT(Unit) FROM TB_TEACHER_RESUME WHERE TeacherID=%1");
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE TB_TEACHER_RESUME SET Unit='丙校' WHERE TeacherID=%1").arg(m_school.t1)));
    ASSERT_FALSE(QueryText(unitOf.arg(m_school.t1)).isEmpty());
    auto frame = Open(m_school.t3);
    ASSERT_TRUE(frame);
    auto* teacher = dynamic_cast<CDBTeacher*>(frame->GetItem());
    ASSERT_TRUE(teacher && teacher->m_resumes.GetSize() == 1);
    // a phone changes the teacher's memo, saved from a copy of its own
    {
        CXArray items(nullptr, true);
        CXMap query;
        query.SetText(QKEY_IDS, QString::number(m_school.t3));
        ASSERT_TRUE(FindModule(MDU_TEACHER)->QueryItems(items, query, false, true));
        std::unique_ptr<CXItem> earlier(items.GetAt(0)->CopyTo(nullptr));
        items.GetAt(0)->m_strMemo = QStringLiteral("手机上改的");
        ASSERT_TRUE(SaveItem(nullptr, items.GetAt(0), earlier.get(), FixtureUser()));
    }
    CDlgEditTeacherResume line(teacher->m_resumes[0], &teacher->m_resumes, false, frame->m_pages[0]);
    line.Create();
    RenameUnit(line, QStringLiteral("丙校"), QStringLiteral("丁校"));
    ASSERT_TRUE(QueryText(unitOf.arg(m_school.t1)).contains(QStringLiteral("丁校")));
    ASSERT_FALSE(QueryText(unitOf.arg(m_school.t1)).contains(QStringLiteral("丙校")));
    line.close();

    m_ui.Clear();
    qobject_cast<QLineEdit*>(frame->m_pages[0]->GetDlgItem(IDC_MEMO))->setText(QStringLiteral("桌面改的"));
    m_ui.answer = IDOK; // (the frame asks about the résumé it lacks; not "yes" to reading the record again)
    EXPECT_FALSE(frame->SaveAndRefresh());
    bool told = false;
    for (const auto& box : m_ui.Calls(QStringLiteral("MessageBox")))
        told = told || box.text.contains(ChangedMeanwhileText());
    EXPECT_TRUE(told);
    EXPECT_EQ(QueryText(QStringLiteral("SELECT RecordMemo FROM TB_TEACHER WHERE ID=%1").arg(m_school.t3)),
              QStringLiteral("手机上改的"));
}

} // namespace

// A line list's own menu and its Insert key act on that list, whichever list has the focus.
TEST_F(TeacherDialogs, ALineListsMenuAndInsertKeyActOnThatList)
{
    auto frame = Open(m_school.t3);
    ASSERT_TRUE(frame);
    auto* page = dynamic_cast<CDlgEditTeacher*>(frame->m_pages[0]);
    ASSERT_TRUE(page && page->m_resumeList && page->m_payList);
    QStringList opened;
    m_ui.onModal = [&opened](QDialog* d) {
        opened << (dynamic_cast<CDlgEditTeacherPay*>(d)      ? QStringLiteral("pay")
                   : dynamic_cast<CDlgEditTeacherResume*>(d) ? QStringLiteral("resume")
                                                             : QStringLiteral("other"));
        return IDCANCEL;
    };
    frame->activateWindow();
    page->m_resumeList->setFocus();
    QApplication::processEvents();
    // the menu of the pay standards, opened on a row, while the résumé list has the focus
    m_ui.menuChoice = ID_LIST_ADDITEM;
    const QRect row = page->m_payList->visualRect(page->m_payList->model()->index(0, 0));
    page->m_payList->ShowContextMenu(page->m_payList->viewport()->mapToGlobal(row.center()));
    QApplication::processEvents();
    EXPECT_EQ(opened, QStringList{QStringLiteral("pay")});

    opened.clear();
    QKeyEvent insert(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
    QApplication::sendEvent(page->m_resumeList, &insert);
    QApplication::processEvents();
    EXPECT_EQ(opened, QStringList{QStringLiteral("resume")});
}
