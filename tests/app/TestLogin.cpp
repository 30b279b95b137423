// Login, logout, switching user, idle logout, the password change and the update commands,
// headless: the login window is answered through the prompt hooks.
#include "BackgroundJobThread.h"
#include "CDlgAppAbout.h"
#include "CDlgAppExit.h"
#include "CDlgAppLogin.h"
#include "CDlgAppSerial.h"
#include "CDBTeacher.h"
#include "CLorvanApp.h"
#include "CMD5.h"
#include "CMainFrame.h"
#include "CommandIds.h"
#include "FakeHttpServer.h"
#include "FixtureSchool.h"
#include "LoginGrant.h"
#include "OperLog.h"
#include "ProgramModules.h"
#include "ProgramPaths.h"
#include "ProgramSeams.h"
#include "QueryKeys.h"
#include "RecordWriter.h"
#include "RecordConsts.h"
#include "Settings.h"
#include "UpdateServer.h"
#include "Version.h"
#include "VersionDocument.h"
#include "XBalloonTip.h"
#include "XDateTime.h"
#include "XUi.h"
#include "TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <thread>

namespace {

struct XAttempt
{
    const char* user; // nullptr: choose exit
    const char* password;
    bool keepUser = false; // the user as the window offers it, only the password typed
};

// Saves an offscreen picture of a window when LORVAN_SHOTS names a folder.
void Shot(QWidget& w, const char* name)
{
    const QByteArray folder = qgetenv("LORVAN_SHOTS");
    if (!folder.isEmpty())
        w.grab().save(QString::fromUtf8(folder) + u'/' + QString::fromUtf8(name));
}

// The application over the fixture school with its hidden frame, as start-up leaves it.
class Login : public SchoolTest
{
protected:
    void SetUp() override
    {
        SchoolTest::SetUp();
        m_previous = SetAppServices(&m_app);
        InstallModuleLayerSeams();
        m_app.m_pMainWnd = std::make_unique<CMainFrame>();
        CMainFrame* frame = m_app.m_pMainWnd.get();
        frame->m_pApp = &m_app;
        frame->m_onLoggedOut = [this] { m_app.ForgetUser(); };
        InstallFrameSeams(frame, frame, nullptr, {});
        m_ui.onModal = [this](QDialog* d) { return Answer(d); };
    }
    void TearDown() override
    {
        InstallFrameSeams(nullptr, nullptr, nullptr, {});
        m_app.m_pMainWnd.reset();
        RemoveModuleLayerSeams();
        SetAppServices(m_previous);
        SetLatestVersionXml(QString());
        SchoolTest::TearDown();
    }

    int Answer(QDialog* d)
    {
        if (auto* login = qobject_cast<CDlgAppLogin*>(d)) {
            m_listed.clear();
            for (int i = 0; i < login->m_pUser->count(); ++i)
                m_listed << login->m_pUser->itemText(i);
            m_offered << login->m_pUser->currentText();
            if (m_script.empty()) {
                ADD_FAILURE() << "unscripted login window";
                return QDialog::Rejected;
            }
            const std::vector<XAttempt> attempts = m_script.front();
            m_script.pop_front();
            for (const XAttempt& a : attempts) {
                if (!a.user) {
                    login->reject();
                    continue;
                }
                if (!a.keepUser)
                    login->m_pUser->setEditText(QString::fromUtf8(a.user));
                login->m_pPassword->setText(QString::fromUtf8(a.password));
                login->accept();
                if (login->result() == QDialog::Accepted)
                    break;
            }
            return login->result();
        }
        if (qobject_cast<CDlgAppExit*>(d))
            return IDOK;
        if (auto* serial = qobject_cast<CDlgAppSerial*>(d); serial && m_onSerial)
            return m_onSerial(*serial);
        ADD_FAILURE() << "unexpected window " << d->windowTitle().toStdString();
        return QDialog::Rejected;
    }
    QString UserName() const { return m_app.User() ? m_app.User()->m_strName : QString(); }
    // Whether a login window has come up (more than `before` so far) while the events queued
    // for the desk are handled.
    bool LoginWindowCameAfter(qsizetype before)
    {
        return WaitUntil([&] {
            QCoreApplication::processEvents();
            return m_offered.size() > before;
        });
    }
    // Fills the password dialog and presses OK; the dialog's result.
    static int TypeNewPassword(CDlgAppSerial& serial, const char* old, const char* changed)
    {
        serial.m_pOld->setText(QString::fromUtf8(old));
        serial.m_pNew->setText(QString::fromUtf8(changed));
        serial.m_pConfirm->setText(QString::fromUtf8(changed));
        serial.accept();
        return serial.result();
    }
    static int LogRows(int type, int userId)
    {
        return static_cast<int>(QueryNumber(
            QStringLiteral("SELECT COUNT(*) FROM TB_OPERLOG WHERE TypeID=%1 AND UserID=%2").arg(type).arg(userId)));
    }
    std::vector<QString> Balloons() const
    {
        std::vector<QString> texts;
        for (const auto& c : m_ui.Calls(QStringLiteral("Balloon")))
            texts.push_back(c.text);
        return texts;
    }

    CLorvanApp m_app;
    XAppServices* m_previous = nullptr;
    XUiTestHooks m_ui;
    std::deque<std::vector<XAttempt>> m_script;
    std::function<int(CDlgAppSerial&)> m_onSerial;
    QStringList m_listed;
    QStringList m_offered; // the user each login window came up with
};

// A wrong password keeps the window; the login shows the frame and writes the login row; a
// logout with another login switches the user.
TEST_F(Login, LoginLogoutAndSwitchUser)
{
    m_script = {{{"刘芳", "58392"}, {"刘芳", "583920"}}};
    m_app.OnAppCommand(ID_APP_LOGOUT);
    EXPECT_EQ(UserName(), QString::fromUtf8("刘芳"));
    EXPECT_TRUE(m_app.m_pMainWnd->isVisible());
    EXPECT_EQ(Balloons(), std::vector<QString>{QString::fromUtf8("密码不正确！")});
    EXPECT_EQ(LogRows(OPER_LOGIN, m_school.t1), 1);
    ASSERT_FALSE(m_listed.isEmpty());
    EXPECT_EQ(m_listed.last(), QStringLiteral("Admin"));
    QStringList teachers = m_listed.mid(0, m_listed.size() - 1);
    teachers.sort();
    EXPECT_EQ(teachers.join(u','), QString::fromUtf8("刘芳,孙丽,郑强"));
    const int generation = m_app.LoginGeneration();

    m_script = {{{"ADMIN", "583920"}}};
    m_app.OnAppCommand(ID_APP_LOGOUT);
    EXPECT_EQ(UserName(), QStringLiteral("Admin"));
    EXPECT_EQ(LogRows(OPER_LOGOUT, m_school.t1), 1);
    EXPECT_EQ(LogRows(OPER_LOGIN, 0), 1);
    EXPECT_GT(m_app.LoginGeneration(), generation);
}

// The idle job's logout reaches the frame as a posted command while a password change is
// open; someone else logs in meanwhile, and the open change is dropped, never stored for
// anybody. A change made by the logged-in user is stored and needed at the next login.
TEST_F(Login, IdleLogoutDuringAPasswordChangeDropsTheChange)
{
    const XJobHooks job = ProgramJobHooks();
    m_script = {{{"Admin", "583920"}}};
    m_app.OnAppCommand(ID_APP_LOGOUT);
    ASSERT_EQ(UserName(), QStringLiteral("Admin"));
    EXPECT_TRUE(job.mainWindowVisible());

    m_onSerial = [&](CDlgAppSerial& serial) {
        m_script = {{{"郑强", "583920"}}};
        job.postLogout();
        QCoreApplication::processEvents();
        EXPECT_EQ(UserName(), QString::fromUtf8("郑强"));
        return TypeNewPassword(serial, "583920", "n1");
    };
    m_app.OnAppCommand(ID_APP_SERIAL);
    EXPECT_EQ(ReadSetting(QStringLiteral("Global"), QStringLiteral("AdminMD5Pwd"), QString()), QString());
    EXPECT_TRUE(m_ui.Calls(QStringLiteral("MessageBox")).empty());

    m_onSerial = [](CDlgAppSerial& serial) { return TypeNewPassword(serial, "583920", "z-9"); };
    m_app.OnAppCommand(ID_APP_SERIAL);
    ASSERT_EQ(m_ui.Calls(QStringLiteral("MessageBox")).size(), 1u);
    EXPECT_EQ(m_ui.Calls(QStringLiteral("MessageBox"))[0].text, QString::fromUtf8("“郑强” 的密码已修改！"));
    m_ui.Clear();
    m_script = {{{"郑强", "583920"}, {"郑强", "z-9"}}};
    m_app.OnAppCommand(ID_APP_LOGOUT);
    EXPECT_EQ(UserName(), QString::fromUtf8("郑强"));
    EXPECT_EQ(Balloons(), std::vector<QString>{QString::fromUtf8("密码不正确！")});
}

// A teacher as stored, changed and stored again by the administrator as a phone's save does,
// on a thread of its own: the logins the change withdraws end with it.
void ChangeTeacherElsewhere(int id, const std::function<void(CDBTeacher&)>& change)
{
    std::thread([&] {
        CXArray found(nullptr, true);
        CXMap query;
        query.SetText(QKEY_IDS, QString::number(id));
        ASSERT_TRUE(FindModule(MDU_TEACHER)->QueryItems(found, query, false, true));
        ASSERT_EQ(found.GetSize(), 1);
        auto& teacher = *static_cast<CDBTeacher*>(found.GetAt(0));
        const std::unique_ptr<CXItem> earlier(teacher.CopyTo(nullptr));
        const CXItem& admin = BuiltInAdmin();
        const std::optional<XLoginGrant> granted = LoginGrantOf(*earlier, &admin);
        change(teacher);
        teacher.Validate(&admin, true);
        ASSERT_TRUE(SaveItem(nullptr, &teacher, earlier.get(), admin));
        EndLoginsIfRegranted(granted, teacher, &admin);
    }).join();
}

// The desk follows its user's login: when the administrator withdraws it from a phone (her
// role, her 登录, her employment ended), the desk returns to the login window within the
// events that follow; a password change she had open is dropped, never stored on the old
// grant. Her own password change keeps her at the desk.
TEST_F(Login, TheDeskReturnsToTheLoginWindowWhenItsUsersLoginIsWithdrawn)
{
    const int clerk = m_school.t5; // 郑强, an operator
    const QString stored = QueryText(QStringLiteral("SELECT UserPassword FROM TB_TEACHER WHERE ID=%1").arg(clerk));
    const struct
    {
        const char* what;
        std::function<void(CDBTeacher&)> change;
    } withdrawals[] = {
        {"made 普通用户", [](CDBTeacher& t) { t.RightRole() = ROLE_USER; }},
        {"登录 禁止", [](CDBTeacher& t) { t.m_bEnabled = 0; }},
        {"employment ended yesterday",
         [](CDBTeacher& t) {
             for (int i = 0; i < t.m_resumes.GetSize(); ++i)
                 if (t.m_resumes[i]->IsHere() && t.m_resumes[i]->m_period.m_end.Day() == 0)
                     t.m_resumes[i]->m_period.m_end = XClock::Today().AddDays(-1);
         }},
    };
    // an operator employed, logged in here
    const auto clerkAtTheDesk = [&] {
        ASSERT_TRUE(Exec(QStringLiteral("UPDATE TB_TEACHER SET RightRole=%1, IsEnabled=1 WHERE ID=%2")
                             .arg(ROLE_OPERATOR)
                             .arg(clerk)));
        ASSERT_TRUE(Exec(QStringLiteral("UPDATE TB_TEACHER_RESUME SET DateEnd=0 WHERE TeacherID=%1 AND DateBgn>%2")
                             .arg(clerk)
                             .arg(static_cast<int>(XDateTime(2023, 1, 1).Day()))));
        m_script = {{{"郑强", "583920"}}};
        m_app.OnAppCommand(ID_APP_LOGOUT);
        ASSERT_EQ(UserName(), QString::fromUtf8("郑强"));
    };
    for (const auto& w : withdrawals) {
        SCOPED_TRACE(w.what);
        clerkAtTheDesk();
        const qsizetype windows = m_offered.size();
        m_onSerial = [&](CDlgAppSerial& serial) {
            m_script = {{{"Admin", "583920"}}};
            ChangeTeacherElsewhere(clerk, w.change);
            EXPECT_TRUE(LoginWindowCameAfter(windows));
            EXPECT_EQ(UserName(), QStringLiteral("Admin"));
            return TypeNewPassword(serial, "583920", "n1");
        };
        m_app.OnAppCommand(ID_APP_SERIAL);
        EXPECT_EQ(UserName(), QStringLiteral("Admin"));
        EXPECT_EQ(QueryText(QStringLiteral("SELECT UserPassword FROM TB_TEACHER WHERE ID=%1").arg(clerk)), stored);
        EXPECT_TRUE(m_ui.Calls(QStringLiteral("MessageBox")).empty());
    }

    // her own change ends her logins in the log and keeps her here
    clerkAtTheDesk();
    m_onSerial = [](CDlgAppSerial& serial) { return TypeNewPassword(serial, "583920", "z-9"); };
    const qsizetype windows = m_offered.size();
    m_app.OnAppCommand(ID_APP_SERIAL);
    QCoreApplication::processEvents();
    EXPECT_EQ(UserName(), QString::fromUtf8("郑强"));
    EXPECT_EQ(m_offered.size(), windows);
}

// An end of employment recorded ahead ends the desk's login when its day comes while the
// program runs, even after her own password change ended her login in the log.
TEST_F(Login, TheDeskReturnsToTheLoginWindowWhenItsUsersEmploymentEndsOvernight)
{
    const int clerk = m_school.t5;
    const XDateTime today = XClock::Today();
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE TB_TEACHER_RESUME SET DateEnd=%1 WHERE TeacherID=%2 AND DateEnd=0")
                         .arg(TruncatedDay(today) + 1)
                         .arg(clerk)));
    m_script = {{{"郑强", "583920"}}};
    m_app.OnAppCommand(ID_APP_LOGOUT);
    ASSERT_EQ(UserName(), QString::fromUtf8("郑强"));
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE TB_OPERLOG SET SessionEnd=1 WHERE UserID=%1").arg(clerk)));
    const XJobHooks job = ProgramJobHooks();
    const qsizetype windows = m_offered.size();
    std::thread(job.dayTurned).join(); // the same day: she stays
    QCoreApplication::processEvents();
    EXPECT_EQ(m_offered.size(), windows);

    XClock::SetFixed(today.AddDays(1));
    m_script = {{{"郑强", "583920"}, {"Admin", "583920"}}};
    std::thread(job.dayTurned).join();
    EXPECT_TRUE(LoginWindowCameAfter(windows));
    EXPECT_EQ(UserName(), QStringLiteral("Admin"));
    EXPECT_EQ(Balloons(), std::vector<QString>{QString::fromUtf8("未找到 “姓名” ！")});
}

// An administrator who lowers her own role at the desk does not keep 管理员 there: the desk
// asks for her login again, which then grants what she is now.
TEST_F(Login, AnAdministratorWhoLowersHerOwnRoleDoesNotKeepIt)
{
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE TB_TEACHER SET UserPassword='%1' WHERE ID=%2")
                         .arg(Md5HexW(QStringLiteral("liufang")))
                         .arg(m_school.t1)));
    m_script = {{{"刘芳", "liufang"}}};
    m_app.OnAppCommand(ID_APP_LOGOUT);
    ASSERT_EQ(m_app.User()->RightRole(), ROLE_ADMIN);
    const qsizetype windows = m_offered.size();

    CXArray found(nullptr, true);
    CXMap query;
    query.SetText(QKEY_IDS, QString::number(m_school.t1));
    ASSERT_TRUE(FindModule(MDU_TEACHER)->QueryItems(found, query, false, true));
    ASSERT_EQ(found.GetSize(), 1);
    auto& self = *static_cast<CDBTeacher*>(found.GetAt(0));
    const std::unique_ptr<CXItem> earlier(self.CopyTo(nullptr));
    const std::optional<XLoginGrant> granted = LoginGrantOf(*earlier, m_app.User());
    self.RightRole() = ROLE_OPERATOR;
    self.Validate(m_app.User(), true);
    ASSERT_TRUE(SaveItem(nullptr, &self, earlier.get(), *m_app.User()));
    EXPECT_TRUE(EndLoginsIfRegranted(granted, self, m_app.User()));
    EXPECT_EQ(m_offered.size(), windows); // not inside the save that did it

    m_script = {{{"刘芳", "liufang"}}};
    EXPECT_TRUE(LoginWindowCameAfter(windows));
    ASSERT_EQ(UserName(), QString::fromUtf8("刘芳"));
    EXPECT_EQ(m_app.User()->RightRole(), ROLE_OPERATOR);
}

// After a logout the window offers the user who logged out, not the first teacher: the
// administrator's password alone logs the administrator in again. One who may no longer log
// in here is offered as typed, and told why.
TEST_F(Login, TheWindowOffersTheUserWhoLoggedOut)
{
    m_script = {{{"Admin", "583920"}}};
    m_app.OnAppCommand(ID_APP_LOGOUT);
    ASSERT_EQ(UserName(), QStringLiteral("Admin"));
    m_script = {{{"", "583920", true}}};
    m_app.OnAppCommand(ID_APP_LOGOUT);
    EXPECT_EQ(m_offered.last(), QStringLiteral("Admin"));
    EXPECT_EQ(UserName(), QStringLiteral("Admin"));

    m_script = {{{"郑强", "583920"}}};
    m_app.OnAppCommand(ID_APP_LOGOUT);
    ASSERT_EQ(UserName(), QString::fromUtf8("郑强"));
    m_script = {{{"", "583920", true}}};
    m_app.OnAppCommand(ID_APP_LOGOUT);
    EXPECT_EQ(m_offered.last(), QString::fromUtf8("郑强"));
    EXPECT_EQ(UserName(), QString::fromUtf8("郑强"));

    // made an ordinary user while logged in
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE TB_TEACHER SET RightRole=0 WHERE ID=%1").arg(m_school.t5)));
    m_script = {{{"", "583920", true}, {nullptr, nullptr}}};
    m_app.OnAppCommand(ID_APP_LOGOUT);
    EXPECT_EQ(m_offered.last(), QString::fromUtf8("郑强"));
    EXPECT_EQ(m_app.User(), nullptr);
    EXPECT_EQ(Balloons(), std::vector<QString>{QString::fromUtf8(
                              "“郑强” 是普通用户，只能在手机上登录！\r\n请用手机扫描右侧的二维码登录。")});
}

// Every refusal stays on the screen for the user to read, by Enter in either field and by
// the button: the balloon is shown, and the focus moved to its field does not close it.
TEST_F(Login, EveryRefusalStaysShownByKeyAndByButton)
{
    XBalloonTip::ShowUnderTestHooks(true);
    const QString phoneOnly = QString::fromUtf8("“周杰” 是普通用户，只能在手机上登录！\r\n请用手机扫描右侧的二维码登录。");
    enum How { Button, EnterInPassword, EnterInUser };
    const struct
    {
        const char* user;
        const char* password;
        How how;
        QString text;
    } cases[] = {
        {"刘芳", "x", Button, QString::fromUtf8("密码不正确！")},
        {"刘芳", "x", EnterInUser, QString::fromUtf8("密码不正确！")},
        {"刘芳", "x", EnterInPassword, QString::fromUtf8("密码不正确！")},
        {"刘芳芳", "583920", Button, QString::fromUtf8("未找到 “姓名” ！")},
        {"刘芳芳", "583920", EnterInPassword, QString::fromUtf8("未找到 “姓名” ！")},
        {"", "583920", Button, QString::fromUtf8("输入或下拉选择一个用户！")},
        {"", "583920", EnterInPassword, QString::fromUtf8("输入或下拉选择一个用户！")},
        {"周杰", "583920", Button, phoneOnly},
        {"周杰", "583920", EnterInPassword, phoneOnly},
        {"周杰", "x", Button, QString::fromUtf8("密码不正确！")},
    };
    CDlgAppLogin login(nullptr, m_app.m_admin, false);
    login.show();
    login.activateWindow();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.user << " " << c.how);
        login.m_pUser->setEditText(QString::fromUtf8(c.user));
        login.m_pPassword->setText(QString::fromUtf8(c.password));
        switch (c.how) {
        case Button:
            login.m_pPassword->setFocus();
            QTest::mouseClick(login.m_pLogin, Qt::LeftButton);
            break;
        case EnterInPassword:
            login.m_pPassword->setFocus();
            QTest::keyClick(login.m_pPassword, Qt::Key_Return);
            break;
        case EnterInUser:
            login.m_pUser->setFocus();
            QTest::keyClick(login.m_pUser, Qt::Key_Return);
            break;
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(XBalloonTip::CurrentText(), c.text);
        EXPECT_EQ(login.result(), 0);
        // the screen with the window and its balloon, for someone to look at
        if (const QByteArray folder = qgetenv("LORVAN_SHOTS"); !folder.isEmpty() && c.how == Button)
            if (QScreen* screen = QGuiApplication::primaryScreen())
                screen->grabWindow(0).save(QStringLiteral("%1/login_refused_%2.png")
                                               .arg(QString::fromUtf8(folder))
                                               .arg(&c - cases));
        XBalloonTip::CloseCurrent();
        QCoreApplication::processEvents();
    }

    // the password change's refusal at its old password, by its 确定 button
    CXItem user;
    user.m_nMduID = MDU_TEACHER;
    user.m_nID = m_school.t1;
    user.m_strName = QString::fromUtf8("刘芳");
    CDlgAppSerial serial(nullptr, user, m_app.m_admin);
    serial.show();
    serial.activateWindow();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    serial.m_pOld->setText(QStringLiteral("wrong"));
    serial.m_pNew->setText(QStringLiteral("n1"));
    serial.m_pConfirm->setText(QStringLiteral("n1"));
    serial.m_pConfirm->setFocus();
    QAbstractButton* ok = nullptr;
    for (QAbstractButton* b : serial.findChild<QDialogButtonBox*>()->buttons())
        if (b->text() == QString::fromUtf8("确定"))
            ok = b;
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(XBalloonTip::CurrentText(), QString::fromUtf8("旧密码不正确！"));
    XBalloonTip::CloseCurrent();
    XBalloonTip::ShowUnderTestHooks(false);
}

// A failed automatic backup is told at the next login (the folder, the reason and where to
// change it) until a backup succeeds.
TEST_F(Login, ALoginIsToldThatTheLastAutomaticBackupFailed)
{
    const XBackupFailure failure{static_cast<int>(XDateTime(2026, 3, 17).Day()), QStringLiteral("/home/old/backup"),
                                 QStringLiteral("Permission denied(0xD)")};
    StoreBackupFailure(failure);
    m_script = {{{"刘芳", "583920"}}};
    m_app.OnAppCommand(ID_APP_LOGOUT);
    const auto boxes = m_ui.Calls(QStringLiteral("MessageBox"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, BackupFailureNotice(failure));
    for (const char* part : {"2026年3月17日", "/home/old/backup", "Permission denied(0xD)", "[数据库备份]"})
        EXPECT_TRUE(boxes[0].text.contains(QString::fromUtf8(part))) << part;

    StoreBackupFailure({});
    m_ui.Clear();
    m_script = {{{"刘芳", "583920"}}};
    m_app.OnAppCommand(ID_APP_LOGOUT);
    EXPECT_TRUE(m_ui.Calls(QStringLiteral("MessageBox")).empty());
}

// Exit in the login window's exit question ends the program: the hidden frame closes
// without asking and logs the exit.
TEST_F(Login, ExitFromTheLoginWindowClosesTheProgram)
{
    m_script = {{{nullptr, nullptr}}};
    m_app.OnAppCommand(ID_APP_LOGOUT);
    EXPECT_EQ(m_app.User(), nullptr);
    EXPECT_EQ(m_ui.Calls(QStringLiteral("Modal")).size(), 2u); // the login window, the exit question
    EXPECT_EQ(QueryNumber(QString::fromUtf8("SELECT COUNT(*) FROM TB_OPERLOG WHERE TypeID=10 AND OperMemo='退出'")), 1);
}

// The window state: the default-password warning while the administrator is alone, hiding
// at once or after twice the login time-out idle, and the update link once a newer version
// is known.
TEST_F(Login, LoginWindowWarnsHidesAndOffersTheUpdate)
{
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE TB_TEACHER SET RightRole=0")));
    {
        CDlgAppLogin alone(nullptr, m_app.m_admin, false);
        EXPECT_FALSE(alone.m_pWarning->isHidden());
        EXPECT_EQ(alone.m_pWarning->text(), QString::fromUtf8("请及时修改默认登录密码 “583920”。"));
        EXPECT_EQ(alone.m_pUser->count(), 1);
        alone.show();
        QCoreApplication::processEvents();
        // the first user is chosen and the cursor waits in the password box
        EXPECT_EQ(alone.m_pUser->currentIndex(), 0);
        EXPECT_EQ(alone.focusWidget(), alone.m_pPassword);
        Shot(alone, "login.png");
    }
    m_app.m_admin.SetPassword(Md5HexW(QStringLiteral("x")));
    {
        CDlgAppLogin changed(nullptr, m_app.m_admin, false);
        EXPECT_TRUE(changed.m_pWarning->isHidden());
    }

    CDlgAppLogin atOnce(nullptr, m_app.m_admin, true);
    atOnce.show();
    atOnce.UpdateState();
    EXPECT_FALSE(atOnce.isVisible());

    CDlgAppLogin idle(nullptr, m_app.m_admin, false);
    std::uint32_t now = 10 * 60000; // LoginTimeout 5: hidden after more than 10 minutes
    idle.m_tickCount = [&now] { return now; };
    idle.m_lastInputTick = [] { return 0u; };
    idle.show();
    idle.UpdateState();
    EXPECT_TRUE(idle.isVisible());
    EXPECT_TRUE(idle.m_pLink->text().contains(QStringLiteral("href=\"xc:%1\"></a>").arg(ID_APP_UPDATE)));
    now += 1;
    idle.UpdateState();
    EXPECT_FALSE(idle.isVisible());

    SetLatestVersionXml(QStringLiteral("<r><files lastversion=\"200.0\"/></r>"));
    idle.UpdateState();
    EXPECT_TRUE(idle.m_pLink->text().contains(QString::fromUtf8("href=\"xc:%1\">更新</a>").arg(ID_APP_UPDATE)));
    EXPECT_TRUE(idle.m_pLink->text().startsWith(QStringLiteral("版本 %1 ").arg(FormatVersion(GetOwnFileVersion()))));
}

// The login window hidden to the tray while it waits (idle too long, or "hide" at the exit
// question) still waits for a login: its modal loop, the program's before anyone logs in, goes
// on, and the window shown again logs in.
TEST_F(Login, LoginWindowHiddenToTheTrayKeepsWaiting)
{
    for (const bool idleTooLong : {true, false}) {
        CDlgAppLogin login(nullptr, m_app.m_admin, false);
        login.m_tickCount = [] { return 11u * 60000u; }; // LoginTimeout 5: hidden after 10 minutes
        login.m_lastInputTick = [] { return 0u; };
        bool hiddenAndWaiting = false;
        QTimer::singleShot(0, &login, [&] {
            if (idleTooLong)
                login.UpdateState();
            else
                login.Minimize();
            QTimer::singleShot(0, &login, [&] {
                hiddenAndWaiting = !login.isVisible();
                login.Restore();
                login.done(QDialog::Accepted);
            });
        });
        EXPECT_EQ(login.exec(), QDialog::Accepted) << idleTooLong;
        EXPECT_TRUE(hiddenAndWaiting) << idleTooLong;
    }
}

TEST_F(Login, AboutBoxShowsTheNotesOfTheLatestDocument)
{
    {
        CDlgAppAbout about(nullptr);
        EXPECT_EQ(about.m_pName->text(), QStringLiteral("Lorvan Manager %1").arg(FormatVersion(GetOwnFileVersion())));
        EXPECT_FALSE(about.m_pUpdate->isEnabled());
        EXPECT_TRUE(about.m_pNotes->toPlainText().startsWith(QString::fromUtf8("版本：")));
        about.show();
        QCoreApplication::processEvents();
        Shot(about, "about.png");
    }
    SetLatestVersionXml(QString::fromUtf8("<r><files lastversion=\"200.1\"/><logs><log version=\"200.1\" "
                                          "date=\"2027年1月\"><list>更快</list><list>更稳</list></log></logs></r>"));
    CDlgAppAbout about(nullptr);
    EXPECT_TRUE(about.m_pName->text().endsWith(QString::fromUtf8("（发现新版本）")));
    EXPECT_TRUE(about.m_pUpdate->isEnabled());
    EXPECT_EQ(about.m_pNotes->toPlainText(), QString::fromUtf8("版本：200.1 更新日期：2027年1月\n1. 更快\n2. 更稳"));
}

// The update check's three answers against a server on the loopback; the update downloads
// the updater and hands it to the launcher, or says why not and keeps the program.
TEST_F(Login, UpdateCheckAndUpdateAgainstAFakeServer)
{
    FakeHttpServer server;
    const QByteArray previous = qgetenv("LORVAN_UPDATE_SERVER");
    qputenv("LORVAN_UPDATE_SERVER", server.BaseUrl().toUtf8());
    const std::string doc = "/lorvanmanager/download/lorvan.xml";
    auto lastMessage = [this] {
        const auto calls = m_ui.Calls(QStringLiteral("MessageBox"));
        return calls.empty() ? QString() : calls.back().text;
    };

    m_app.OnAppCommand(ID_APP_UPDATECHK); // 404
    EXPECT_EQ(lastMessage(), QString::fromUtf8("未能获取有效的最新版本信息"));
    const QString own = FormatVersion(GetOwnFileVersion());
    server.Answer(doc, 200, QStringLiteral("<r><files lastversion=\"%1\"/></r>").arg(own).toUtf8());
    m_app.OnAppCommand(ID_APP_UPDATECHK);
    EXPECT_EQ(lastMessage(), QString::fromUtf8("当前版本 %1 是最新版本！").arg(own));
    EXPECT_FALSE(IsNewerVersionKnown());
    server.Answer(doc, 200, QByteArray("<r><files lastversion=\"200.2\"/></r>"));
    m_app.OnAppCommand(ID_APP_UPDATECHK);
    EXPECT_EQ(lastMessage(), QString::fromUtf8("发现新版本 200.2 ！"));
    EXPECT_EQ(GetLatestVersion(), PackVersion(200, 2, 0, 0));

    QStringList launched;
    auto previousLauncher = CLorvanApp::UpdaterLauncher().Install([&launched](const QString& path) {
        launched << path;
        return true;
    });
    m_ui.Clear();
    m_app.OnAppCommand(ID_APP_UPDATE); // the updater is not there: 404
    ASSERT_EQ(m_ui.Calls(QStringLiteral("MessageBox")).size(), 2u);
    EXPECT_EQ(m_ui.Calls(QStringLiteral("MessageBox"))[0].text, QString::fromUtf8("确定到更新到最新版本 200.2 吗？"));
    EXPECT_EQ(lastMessage(), QString::fromUtf8("下载 “%1” 失败！").arg(UpdaterUrl()));
    EXPECT_TRUE(launched.isEmpty());

    server.Answer("/lorvanmanager/download/lorvanu.exe", 200, QByteArray(5000, 'u'));
    m_app.OnAppCommand(ID_APP_UPDATE);
    EXPECT_EQ(launched, QStringList{UpdaterPath()});
    EXPECT_FALSE(m_app.m_pMainWnd->isVisible());
    CLorvanApp::UpdaterLauncher().Install(previousLauncher);

    // here the updater cannot run: its folder is opened and the user told so
    m_ui.Clear();
    EXPECT_FALSE(CLorvanApp::UpdaterLauncher()(UpdaterPath()));
    ASSERT_EQ(m_ui.Calls(QStringLiteral("Shell")).size(), 1u);
    EXPECT_EQ(m_ui.Calls(QStringLiteral("Shell"))[0].text, GetExeFolder());
    EXPECT_TRUE(lastMessage().contains(UpdaterPath()));
    qputenv("LORVAN_UPDATE_SERVER", previous);
}

} // namespace
