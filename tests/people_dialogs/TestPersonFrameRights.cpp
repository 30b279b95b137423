// The writes of the student and teacher frames, tried by an operator who may only look at
// people: every one is refused with the rights message and nothing is stored, whatever state
// its button or page is in.
#include "CDBTeacher.h"
#include "CDlgEdit.h"
#include "CDlgEditRelate.h"
#include "CDlgEditStudent.h"
#include "CDlgEditTeacher.h"
#include "CDlgEditTeacherRight.h"
#include "CFakeAppServices.h"
#include "CXMap.h"
#include "CommandIds.h"
#include "DialogIds.h"
#include "DialogIds_People.h"
#include "EditFrame.h"
#include "FixtureSchool.h"
#include "FormatString.h"
#include "LoginGrant.h"
#include "PeopleDialogs.h"
#include "QueryKeys.h"
#include "TeacherDialogs.h"
#include "XCmdTarget.h"
#include "XReadOnly.h"
#include "XUi.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include <algorithm>
#include <functional>
#include <tuple>

namespace {

class PersonFrameRights : public SchoolTest
{
protected:
    void SetUp() override
    {
        SchoolTest::SetUp();
        RegisterPeopleEditPages();
        RegisterTeacherEditPages();
    }
    void TearDown() override
    {
        for (int mdu : {MDU_COURSE, MDU_CHARGE, MDU_STUDENT, MDU_TEACHER})
            SetEditPageMaker(mdu, {});
        CFakeAppServices::Installed().user = nullptr;
        SchoolTest::TearDown();
    }

    // An operator (teacher 5) with the given rights on the student and teacher modules.
    static void MakeOperator(CXItem& user, int bits)
    {
        user.m_nMduID = MDU_TEACHER;
        user.m_nID = 5;
        user.m_strName = QStringLiteral("郑强");
        user.RightRole() = ROLE_OPERATOR;
        CXMap rights;
        rights.SetText(MDU_STUDENT, QString::number(bits));
        rights.SetText(MDU_TEACHER, QString::number(bits));
        user.RightData() = rights.ToXml();
    }

    // Opens the record in the frame the program opens for it, view-only or not, and runs the
    // test's steps while the frame is up.
    void WhileOpen(int mdu, int id, bool viewOnly, const std::function<void(CDlgEdit&)>& steps)
    {
        CXArray items(nullptr, true);
        CXMap query;
        query.SetText(QKEY_IDS, QString::number(id));
        ASSERT_TRUE(FindModule(mdu)->QueryItems(items, query, false, true));
        ASSERT_EQ(items.GetSize(), 1);
        CDlgEdit* frame = nullptr;
        m_ui.onModal = [&](QDialog* d) {
            if (frame)
                return int(IDOK); // a dialog a command opened over the frame: go on, as a user would
            frame = dynamic_cast<CDlgEdit*>(d);
            if (frame) {
                frame->show();
                QApplication::processEvents();
                steps(*frame);
            }
            return int(IDCANCEL);
        };
        OpenItems(FindModule(mdu), items, viewOnly);
        m_ui.onModal = {};
        EXPECT_TRUE(frame) << "no frame opened";
    }

    // Runs the command as a key or a script would, past its button, and gives the message
    // boxes it showed.
    std::vector<XUiTestHooks::Call> Run(QObject* target, int command)
    {
        m_ui.Clear();
        XPostCommand(target, command);
        QApplication::processEvents();
        QApplication::processEvents();
        return m_ui.Calls(QStringLiteral("MessageBox"));
    }

    // What of a person is stored: every column but the bookkeeping ones, the open logins and
    // the log rows written about it.
    QString Stored(const QString& table, int mdu, int id)
    {
        return QueryText(FormatString(u"SELECT IFNULL(UserPassword,'') || '|' || IFNULL(RecordMemo,'') || '|' || "
                                      u"IFNULL(ExactAddr,'') FROM %s WHERE ID=%d",
                                      table, id)) +
               QueryText(FormatString(u"SELECT '|' || COUNT(*) FROM TB_OPERLOG WHERE UserMduID=%d AND UserID=%d AND "
                                      u"TypeID=%d AND SessionEnd=0",
                                      mdu, id, int(OPER_LOGIN))) +
               QueryText(FormatString(u"SELECT '|' || COUNT(*) FROM TB_OPERLOG WHERE MduID=%d AND ItemID=%d", mdu, id));
    }

    void OpenLogin(int mdu, int id)
    {
        ASSERT_TRUE(Exec(FormatString(u"INSERT INTO TB_OPERLOG (OperTime, UserMduID, UserID, TypeID, UserSession, "
                                      u"SessionEnd) VALUES (%d,%d,%d,%d,'w%d',0)",
                                      int(FixtureNow().Day()), mdu, id, int(OPER_LOGIN), id)));
    }

    XUiTestHooks m_ui;
};

// 周校长's case: the administrator 刘芳 and the student 张三 opened by an operator who may only
// look. Every write of their frames is refused with the rights message (Enter, which stores
// nothing in a frame opened to look, closes it), the pages take no typing, and neither
// password, login, field nor the duplicate student changes.
TEST_F(PersonFrameRights, AViewerIsRefusedEveryWriteOfThePersonFrames)
{
    CXItem viewer;
    MakeOperator(viewer, RIGHT_QRY);
    CFakeAppServices::Installed().user = &viewer;
    const int t1 = m_school.t1, s1 = m_school.s1, s2 = m_school.s2;
    for (const auto& [table, mdu, id] : {std::tuple{QStringLiteral("TB_TEACHER"), int(MDU_TEACHER), t1},
                                         std::tuple{QStringLiteral("TB_STUDENT"), int(MDU_STUDENT), s1}}) {
        ASSERT_TRUE(Exec(FormatString(u"UPDATE %s SET UserPassword='0123456789abcdef0123456789abcdef' WHERE ID=%d",
                                      table, id)));
        OpenLogin(mdu, id);
    }
    const QString teacherBefore = Stored(QStringLiteral("TB_TEACHER"), MDU_TEACHER, t1);
    const QString studentBefore = Stored(QStringLiteral("TB_STUDENT"), MDU_STUDENT, s1);

    const QString teacherText = QStringLiteral("您没有修改教师的权限！");
    const QString studentText = QStringLiteral("您没有修改学员的权限！");
    struct Write
    {
        int mdu;
        int command;     // sent to the first page, or IDOK to the frame (Enter in a field)
        QString text;    // the refusal; none: the frame, opened to look, just closes
        QString caption; // the command's
    };
    const Write writes[] = {
        {MDU_TEACHER, IDC_RESET_PASSWORD, teacherText, QStringLiteral("重置密码")},
        {MDU_TEACHER, IDC_LOGOUT_ALL, teacherText, QStringLiteral("注销登录")},
        {MDU_TEACHER, IDOK, QString(), QString()},
        {MDU_STUDENT, IDC_RESET_PASSWORD, studentText, QStringLiteral("重置密码")},
        {MDU_STUDENT, IDC_LOGOUT_ALL, studentText, QStringLiteral("注销登录")},
        {MDU_STUDENT, ID_EDIT_MERGE, QStringLiteral("您没有修改、删除学员的权限！"), QStringLiteral("合并重名")},
        {MDU_STUDENT, IDOK, QString(), QString()},
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(testing::Message() << w.mdu << " command " << w.command);
        WhileOpen(w.mdu, w.mdu == MDU_TEACHER ? t1 : s1, true, [&](CDlgEdit& frame) {
            CXDialogEx& page = *frame.m_pages.at(0);
            // every page of the record takes no input, and the buttons say so
            for (CXDialogEx* p : frame.m_pages)
                if (!dynamic_cast<CDlgEditRelate*>(p))
                    EXPECT_TRUE(IsWndReadOnly(p)) << p->m_strCaption.toStdString();
            for (int button : {IDC_RESET_PASSWORD, IDC_LOGOUT_ALL})
                EXPECT_FALSE(page.GetDlgItem(button)->isEnabled()) << button;
            auto* memo = qobject_cast<QLineEdit*>(page.GetDlgItem(IDC_MEMO));
            ASSERT_TRUE(memo);
            memo->setFocus();
            QTest::keyClicks(memo, QStringLiteral("typed"));
            EXPECT_FALSE(memo->text().contains(QStringLiteral("typed")));
            // a value that reached the field all the same is still not the viewer's to store
            memo->setText(QStringLiteral("改"));
            const auto boxes = Run(w.command == IDOK ? static_cast<QObject*>(&frame) : &page, w.command);
            if (w.text.isEmpty()) {
                EXPECT_TRUE(boxes.empty());
                EXPECT_EQ(frame.result(), IDCANCEL);
                return;
            }
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, w.text);
            EXPECT_EQ(boxes[0].caption, w.caption);
        });
    }
    EXPECT_EQ(Stored(QStringLiteral("TB_TEACHER"), MDU_TEACHER, t1), teacherBefore);
    EXPECT_EQ(Stored(QStringLiteral("TB_STUDENT"), MDU_STUDENT, s1), studentBefore);
    EXPECT_EQ(QueryNumber(FormatString(u"SELECT COUNT(*) FROM TB_STUDENT WHERE ID=%d", s2)), 1);
}

// Who decides a login: an operator allowed to change teachers keeps their records, but gives no
// role, right or login and resets no password, her own record included; her frame shows that
// page read-only, and a value that reached it all the same is refused with nothing stored. The
// administrator does each of them, and the person's open logins end with the change, not with
// a save that leaves the login as it was.
TEST_F(PersonFrameRights, OnlyAnAdministratorDecidesATeachersLogin)
{
    CXItem clerk;
    MakeOperator(clerk, RIGHT_QRY | RIGHT_MDF);
    clerk.m_nID = m_school.t5;
    CXItem admin;
    admin.m_nMduID = MDU_TEACHER;
    admin.m_strName = QStringLiteral("Admin");
    admin.RightRole() = ROLE_ADMIN;
    const int t1 = m_school.t1;
    const auto rightsPage = [](CDlgEdit& frame) { return dynamic_cast<CDlgEditTeacherRight*>(frame.m_pages.at(1)); };
    const auto check = [](CXDialogEx& page, int id, bool on) {
        qobject_cast<QAbstractButton*>(page.GetDlgItem(id))->setChecked(on);
    };
    struct Act
    {
        const char* what;
        int command; // sent to the first page; IDOK: a save of the frame
        std::function<void(CDlgEdit&, int id)> change;
        QString refusal; // what the operator is told
        QString caption;
        bool login; // a change of the login: it ends the person's logins
    };
    const QString changeText = QStringLiteral("只有管理员可以修改教师的角色、权限和登录！");
    QString memo; // each user's own
    const Act acts[] = {
        {"a memo", IDOK,
         [&](CDlgEdit& f, int) { qobject_cast<QLineEdit*>(f.m_pages.at(0)->GetDlgItem(IDC_MEMO))->setText(memo); },
         QString(), QStringLiteral("保存"), false},
        // own role to 管理员, the administrator to 普通用户
        {"the role", IDOK,
         [&](CDlgEdit& f, int id) {
             check(*rightsPage(f), id == t1 ? IDC_ROLE_USER : IDC_ROLE_ADMIN, true);
             check(*rightsPage(f), id == t1 ? IDC_ROLE_ADMIN : IDC_ROLE_USER, false);
             check(*rightsPage(f), IDC_ROLE_OPERATOR, false);
         },
         changeText, QStringLiteral("保存"), true},
        // every right of an operator, as 全选 would tick them
        {"the rights", IDOK,
         [&](CDlgEdit& f, int) {
             for (int id : {IDC_ROLE_USER, IDC_ROLE_ADMIN})
                 check(*rightsPage(f), id, false);
             check(*rightsPage(f), IDC_ROLE_OPERATOR, true);
             auto* t = static_cast<CDBTeacher*>(f.GetItem());
             t->RightRole() = ROLE_OPERATOR;
             t->Validate(nullptr, false);
             for (CXItem* row : t->m_rights)
                 static_cast<CDBTeacherRight*>(row)->SetBits(static_cast<CDBTeacherRight*>(row)->GetCaps());
         },
         changeText, QStringLiteral("保存"), true},
        {"登录 禁止", IDOK, [&](CDlgEdit& f, int) { check(*f.m_pages.at(0), IDC_LOGIN, false); }, changeText,
         QStringLiteral("保存"), true},
        {"重置密码", IDC_RESET_PASSWORD, {}, QStringLiteral("只有管理员可以重置教师的密码！"), QStringLiteral("重置密码"),
         true},
        {"注销", IDC_LOGOUT_ALL, {}, QStringLiteral("只有管理员可以注销教师的登录！"), QStringLiteral("注销登录"), true},
    };
    // what the stored teacher grants, the rights data as the record reads it
    const auto login = [&](int id) {
        CXArray items(nullptr, true);
        CXMap query;
        query.SetText(QKEY_IDS, QString::number(id));
        EXPECT_TRUE(FindModule(MDU_TEACHER)->QueryItems(items, query, false, true));
        return items.GetSize() == 1 ? LoginGrantOf(*items.GetAt(0), nullptr) : std::nullopt;
    };
    const auto openLogins = [&](int id) {
        return QueryNumber(FormatString(u"SELECT COUNT(*) FROM TB_OPERLOG WHERE UserMduID=%d AND UserID=%d AND "
                                        u"TypeID=%d AND SessionEnd=0",
                                        int(MDU_TEACHER), id, int(OPER_LOGIN)));
    };
    m_ui.answer = IDOK;
    for (CXItem* user : {&clerk, &admin}) {
        CFakeAppServices::Installed().user = user;
        const bool decides = user == &admin;
        memo = decides ? QStringLiteral("校长室") : QStringLiteral("前台");
        // herself, the administrator and an ordinary teacher
        for (int id : {m_school.t5, t1, m_school.t3}) {
            for (const Act& act : acts) {
                SCOPED_TRACE(testing::Message() << (decides ? "admin" : "operator") << " on " << id << ": " << act.what);
                ASSERT_TRUE(Exec(FormatString(
                    u"UPDATE TB_TEACHER SET UserPassword='0123456789abcdef0123456789abcdef', IsEnabled=1 WHERE ID=%d",
                    id)));
                OpenLogin(MDU_TEACHER, id);
                const std::optional<XLoginGrant> before = login(id);
                std::vector<XUiTestHooks::Call> boxes;
                WhileOpen(MDU_TEACHER, id, false, [&](CDlgEdit& frame) {
                    CXDialogEx& page = *frame.m_pages.at(0);
                    CDlgEditTeacherRight* rights = rightsPage(frame);
                    ASSERT_TRUE(rights);
                    EXPECT_EQ(IsWndReadOnly(rights), !decides);
                    EXPECT_EQ(IsWndReadOnly(page.GetDlgItem(IDC_LOGIN)), !decides);
                    EXPECT_EQ(page.GetDlgItem(IDC_RESET_PASSWORD)->isEnabled(), decides);
                    if (act.change)
                        act.change(frame, id);
                    boxes = Run(act.command == IDOK ? static_cast<QObject*>(&frame) : &page, act.command);
                });
                const bool refused = !decides && !act.refusal.isEmpty();
                if (refused) {
                    ASSERT_FALSE(boxes.empty());
                    EXPECT_EQ(boxes.back().text, act.refusal);
                    EXPECT_EQ(boxes.back().caption, act.caption);
                    EXPECT_EQ(login(id), before);
                } else if (act.command == IDOK) {
                    EXPECT_EQ(login(id) != before, act.login);
                }
                // a save that changes no login is anyone's with the modify right, whoever it shows
                if (!act.login) {
                    EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
                    EXPECT_EQ(QueryText(FormatString(u"SELECT RecordMemo FROM TB_TEACHER WHERE ID=%d", id)), memo);
                }
                EXPECT_EQ(openLogins(id), refused || !act.login ? 1 : 0);
                ASSERT_TRUE(Exec(FormatString(u"UPDATE TB_OPERLOG SET SessionEnd=1 WHERE UserID=%d", id)));
            }
        }
    }
}

// The 登录 box of a student's and a teacher's page shows the login to an operator but takes
// neither her click nor her key: the login is not hers to decide.
TEST_F(PersonFrameRights, TheLoginBoxTakesNoClickOfAnOperator)
{
    CXItem clerk;
    MakeOperator(clerk, RIGHT_QRY | RIGHT_MDF);
    CFakeAppServices::Installed().user = &clerk;
    for (const auto& [mdu, id] : {std::pair{int(MDU_STUDENT), m_school.s1}, std::pair{int(MDU_TEACHER), m_school.t3}}) {
        SCOPED_TRACE(mdu);
        WhileOpen(mdu, id, false, [&](CDlgEdit& frame) {
            auto* box = qobject_cast<QAbstractButton*>(frame.m_pages.at(0)->GetDlgItem(IDC_LOGIN));
            ASSERT_TRUE(box);
            ASSERT_TRUE(box->isChecked());
            QTest::mouseClick(box, Qt::LeftButton);
            EXPECT_TRUE(box->isChecked());
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Space);
            EXPECT_TRUE(box->isChecked());
        });
    }
}

// The numbers and the employment of staff with rights open their login: an operator who may
// change teachers sees the administrator's 手机 list read-only, and a number or an end of his
// employment that reached the record all the same is refused with nothing stored. An education
// line of his, and an ordinary teacher's number, are hers to store.
TEST_F(PersonFrameRights, TheKeysOfAStaffLoginAreAnAdministratorsAtTheDesk)
{
    CXItem clerk;
    MakeOperator(clerk, RIGHT_QRY | RIGHT_MDF);
    clerk.m_nID = m_school.t5;
    CFakeAppServices::Installed().user = &clerk;
    m_ui.answer = IDOK;
    const auto keys = [](int id) {
        return QueryText(FormatString(u"SELECT IFNULL((SELECT GROUP_CONCAT(Content) FROM TB_ACCOUNT WHERE MduID=%d "
                                      u"AND PersonID=%d),'') || '|' || (SELECT GROUP_CONCAT(Stage || ':' || DateEnd) "
                                      u"FROM TB_TEACHER_RESUME WHERE TeacherID=%d)",
                                      int(MDU_TEACHER), id, id));
    };
    const auto addPhone = [](CDBTeacher& t) {
        CXItem* account = t.m_accounts.CreateItem();
        account->m_strName = QStringLiteral("13912345678");
        t.m_accounts.Add(account);
    };
    const QString refusal = QStringLiteral("只有管理员可以修改管理员的手机和在职简历！");
    const struct
    {
        const char* what;
        int id;
        std::function<void(CDBTeacher&)> change;
        bool refused;
    } acts[] = {
        {"a number of the administrator", m_school.t1, addPhone, true},
        {"the administrator's employment ended", m_school.t1,
         [](CDBTeacher& t) {
             const_cast<CDBTeacherResume*>(t.GetEmploymentLine())->m_period.m_end = XDateTime(2026, 3, 17);
         },
         true},
        {"an education line of the administrator", m_school.t1,
         [](CDBTeacher& t) {
             CDBTeacherResume* line = t.m_resumes.CreateTyped();
             line->m_nStage = 4;
             line->m_strUnit = QStringLiteral("某大学");
             t.m_resumes.Add(line);
         },
         false},
        {"an ordinary teacher's number", m_school.t3, addPhone, false},
    };
    for (const auto& act : acts) {
        SCOPED_TRACE(act.what);
        const QString before = keys(act.id);
        std::vector<XUiTestHooks::Call> boxes;
        WhileOpen(MDU_TEACHER, act.id, false, [&](CDlgEdit& frame) {
            EXPECT_EQ(IsWndReadOnly(frame.m_pages.at(0)->GetDlgItem(IDC_ACCOUNT_LIST)), act.id == m_school.t1);
            act.change(*static_cast<CDBTeacher*>(frame.GetItem()));
            boxes = Run(&frame, IDOK);
        });
        const bool toldRefusal =
            std::any_of(boxes.begin(), boxes.end(), [&](const auto& b) { return b.text == refusal; });
        EXPECT_EQ(toldRefusal, act.refused);
        EXPECT_EQ(keys(act.id) == before, act.refused) << keys(act.id).toStdString();
    }
}

// An administrator who lowers her own role, forbids her own login or ends her own employment
// could not undo it: she is asked first, and her answer decides whether it is stored. A save
// that leaves her an administrator who may log in asks nothing.
TEST_F(PersonFrameRights, AnAdministratorIsAskedBeforeGivingUpHerOwnAdministration)
{
    CXItem admin;
    admin.m_nMduID = MDU_TEACHER;
    admin.m_nID = m_school.t1;
    admin.m_strName = QStringLiteral("刘芳");
    admin.RightRole() = ROLE_ADMIN;
    CFakeAppServices::Installed().user = &admin;
    const int t1 = m_school.t1;
    const QString stored = FormatString(u"SELECT RightRole || IsEnabled || IFNULL(RecordMemo,'') || (SELECT "
                                        u"MAX(DateEnd) FROM TB_TEACHER_RESUME WHERE TeacherID=%d) FROM TB_TEACHER "
                                        u"WHERE ID=%d",
                                        t1, t1);
    const struct
    {
        const char* what;
        std::function<void(CDlgEdit&)> change;
        bool asked;
    } acts[] = {
        {"a memo",
         [](CDlgEdit& f) {
             qobject_cast<QLineEdit*>(f.m_pages.at(0)->GetDlgItem(IDC_MEMO))->setText(QStringLiteral("校长室"));
         },
         false},
        {"her role to 操作员",
         [](CDlgEdit& f) {
             auto* rights = dynamic_cast<CDlgEditTeacherRight*>(f.m_pages.at(1));
             qobject_cast<QAbstractButton*>(rights->GetDlgItem(IDC_ROLE_OPERATOR))->setChecked(true);
             qobject_cast<QAbstractButton*>(rights->GetDlgItem(IDC_ROLE_ADMIN))->setChecked(false);
         },
         true},
        {"her login 禁止",
         [](CDlgEdit& f) { qobject_cast<QAbstractButton*>(f.m_pages.at(0)->GetDlgItem(IDC_LOGIN))->setChecked(false); },
         true},
        {"her employment ended",
         [](CDlgEdit& f) {
             auto* t = static_cast<CDBTeacher*>(f.GetItem());
             const_cast<CDBTeacherResume*>(t->GetEmploymentLine())->m_period.m_end = XDateTime(2026, 3, 17);
         },
         true},
    };
    for (const auto& act : acts) {
        for (const int answer : {IDCANCEL, IDOK}) {
            SCOPED_TRACE(testing::Message() << act.what << " answered " << answer);
            const QString before = QueryText(stored);
            m_ui.answer = answer;
            std::vector<XUiTestHooks::Call> boxes;
            WhileOpen(MDU_TEACHER, t1, false, [&](CDlgEdit& frame) {
                act.change(frame);
                boxes = Run(&frame, IDOK);
            });
            const bool asked = std::any_of(boxes.begin(), boxes.end(), [](const auto& b) {
                return b.text == OwnAdministrationQuestion() && b.caption == QStringLiteral("保存");
            });
            EXPECT_EQ(asked, act.asked);
            EXPECT_EQ(QueryText(stored) != before, !act.asked || answer == IDOK);
            if (act.asked && answer == IDOK) { // she is made the administrator again for the next act
                ASSERT_TRUE(Exec(FormatString(u"UPDATE TB_TEACHER SET RightRole=2, IsEnabled=1 WHERE ID=%d", t1)));
                ASSERT_TRUE(Exec(FormatString(u"UPDATE TB_TEACHER_RESUME SET DateEnd=0 WHERE TeacherID=%d", t1)));
            }
            if (!act.asked)
                break;
        }
    }
}

} // namespace
