// Who a login text names, whether the password fits, and the password change, on the
// fixture school's teachers.
#include "CDBTeacher.h"
#include "CFakeAppServices.h"
#include "CMD5.h"
#include "CModuleTeacher.h"
#include "LoginRules.h"
#include "PeopleTestSupport.h"
#include "RecordWriter.h"
#include "Settings.h"

#include <gtest/gtest.h>

namespace {

// Each test runs on the fixture school with the default password set to 583920. m_admin is an
// unsaved administrator item named "Admin" that Decide hands to DecideLogin, and m_found collects
// the users each lookup reads.
class LoginRules : public SchoolTest
{
protected:
    void SetUp() override
    {
        SchoolTest::SetUp();
        // Every case below that logs in with "583920" depends on this default. TearDown erases the
        // key so the value does not carry over into other tests.
        CFakeAppServices::Installed().setup[QStringLiteral("DefaultPwd0")] = QStringLiteral("583920");
        m_admin.m_nMduID = MDU_TEACHER;
        m_admin.m_strName = QStringLiteral("Admin");
        m_admin.RightRole() = ROLE_ADMIN;
    }
    void TearDown() override
    {
        CFakeAppServices::Installed().setup.erase(QStringLiteral("DefaultPwd0"));
        SchoolTest::TearDown();
    }
    // DecideLogin receives two lookups over the teacher module. find reads the login users for the
    // text, and phoneOnly passes true as ReadLoginUsers' third argument. Both fill m_found, which
    // the password-change test reads back with GetAt(0).
    XLoginDecision Decide(const char* user, const char* password)
    {
        auto find = [](const QString& text, CXArray& found) {
            return static_cast<CModuleTeacher*>(FindModule(MDU_TEACHER))->ReadLoginUsers(found, text);
        };
        auto phoneOnly = [](const QString& text, CXArray& found) {
            return static_cast<CModuleTeacher*>(FindModule(MDU_TEACHER))->ReadLoginUsers(found, text, true);
        };
        return DecideLogin(QString::fromUtf8(user), QString::fromUtf8(password), m_admin, find, m_found, phoneOnly);
    }
    // Never saved. When the text names the administrator, Decide returns this object's own
    // address, as the last check of the first test shows.
    CXItem m_admin;
    CXArray m_found{nullptr, true};
};

TEST_F(LoginRules, TheTextNamesOneUserWhosePasswordMustFit)
{
    // a second login teacher with 刘芳's mobile number
    CDBTeacher twin;
    twin.m_strRealName = QString::fromUtf8("刘芳芳");
    twin.RightRole() = ROLE_OPERATOR;
    CXItem* account = twin.m_accounts.CreateItem();
    account->m_strName = QStringLiteral("13700137000");
    twin.m_accounts.Add(account);
    CDBTeacherResume* job = twin.m_resumes.CreateTyped();
    job->m_nStage = 7;
    job->m_period = {XDateTime(2025, 1, 1), XDateTime(0.0)};
    twin.m_resumes.Add(job);
    // The twin is an operator with an employment line beginning 2025-01-01 and the number
    // 13700137000. That number is also 刘芳's, so a login by it matches two users.
    ASSERT_TRUE(SaveItem(nullptr, &twin, nullptr, m_admin));
    // an ordinary user whose login is 禁止 may not log in on a phone either
    CDBTeacher barred;
    barred.m_strRealName = QString::fromUtf8("王五");
    barred.RightRole() = ROLE_USER;
    barred.m_bEnabled = 0;
    // The barred teacher is saved with role 0 and 登录 禁止. Both passwords then give NotFound, rather
    // than the PhoneOnly message that role 0 alone gives.
    ASSERT_TRUE(SaveItem(nullptr, &barred, nullptr, m_admin));
    // 孙丽 disabled
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE TB_TEACHER SET IsEnabled=0 WHERE ID=%1").arg(m_school.t2)));

    using D = XLoginDecision;
    const struct
    {
        const char* user;
        const char* password;
        D::Outcome outcome;
        const char* message;
        const char* name; // who logged in
    } cases[] = {
        {"", "583920", D::NoUser, "输入或下拉选择一个用户！", ""},
        {"ADMIN", "583920", D::LoggedIn, "", "Admin"},
        {"admin", "583920", D::LoggedIn, "", "Admin"},
        {"Admin", "58392", D::WrongPassword, "密码不正确！", ""},
        {"郑强", "583920", D::LoggedIn, "", "郑强"},
        {"郑强", "", D::WrongPassword, "密码不正确！", ""},
        {"13700137000", "583920", D::Several, "存在多个用户登记了该手机号 ，请尝试使用其它登录方式！", ""},
        // role 0: told to use a phone, but only with the password; a wrong one as anyone's
        {"周杰", "583920", D::PhoneOnly, "“周杰” 是普通用户，只能在手机上登录！\r\n请用手机扫描右侧的二维码登录。", ""},
        {"周杰", "58392", D::WrongPassword, "密码不正确！", ""},
        {"王五", "58392", D::NotFound, "未找到 “姓名” ！", ""}, // role 0 and 禁止, as with the password
        {"王五", "583920", D::NotFound, "未找到 “姓名” ！", ""},
        {"孙丽", "583920", D::NotFound, "未找到 “姓名” ！", ""}, // disabled
        {"吴敏", "583920", D::NotFound, "未找到 “姓名” ！", ""}, // left
        {"13600136000", "583920", D::NotFound, "未找到 “手机号” ！", ""},
    };
    // Each case checks four things: the outcome, the exact message, that atPassword is set exactly
    // for WrongPassword, and the name of the returned user. The name is empty when no user is
    // returned.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        const XLoginDecision d = Decide(c.user, c.password);
        EXPECT_EQ(d.outcome, c.outcome);
        EXPECT_EQ(d.message, QString::fromUtf8(c.message));
        EXPECT_EQ(d.atPassword, c.outcome == D::WrongPassword);
        EXPECT_EQ(d.user ? d.user->m_strName : QString(), QString::fromUtf8(c.name));
    }
    EXPECT_EQ(Decide("Admin", "583920").user, &m_admin);
}

// An empty password fits only while both the stored and the default password are empty.
TEST_F(LoginRules, AnEmptyPasswordFitsOnlyAnEmptyStoredAndDefaultPassword)
{
    // Three steps, one per condition. Both passwords empty logs in. A stored digest of "x" makes
    // the empty password wrong. Clearing the digest but restoring the default makes it wrong
    // again.
    CFakeAppServices::Installed().setup[QStringLiteral("DefaultPwd0")] = QString();
    EXPECT_EQ(Decide("Admin", "").outcome, XLoginDecision::LoggedIn);
    m_admin.SetPassword(Md5HexW(QStringLiteral("x")));
    EXPECT_EQ(Decide("Admin", "").outcome, XLoginDecision::WrongPassword);
    m_admin.SetPassword(QString());
    CFakeAppServices::Installed().setup[QStringLiteral("DefaultPwd0")] = QStringLiteral("583920");
    EXPECT_EQ(Decide("Admin", "").outcome, XLoginDecision::WrongPassword);
}

// The warning text carries the default itself. It comes only with a first argument of 0 and no
// stored digest. A first argument of 3, or a stored digest, gives an empty string.
TEST_F(LoginRules, DefaultPasswordWarningOnlyForALoneAdministratorWithTheDefault)
{
    EXPECT_EQ(DefaultPasswordWarning(0, QString(), QStringLiteral("583920")),
              QString::fromUtf8("[w] 请及时修改默认登录密码 “583920”。"));
    EXPECT_EQ(DefaultPasswordWarning(3, QString(), QStringLiteral("583920")), QString());
    EXPECT_EQ(DefaultPasswordWarning(0, Md5HexW(QStringLiteral("x")), QStringLiteral("583920")), QString());
}

// The checks run in their order, the blank first (before the old password is compared);
// after a change the next login needs the new password, for a teacher and the administrator.
TEST_F(LoginRules, PasswordChangeChecksInOrderThenTheNewPasswordIsNeeded)
{
    // The stored digest is that of "old1". The first three cases give a wrong or matching old
    // password yet fail on the new or confirm field with error false. This shows those checks run
    // before the old password is compared. Only the Old field reports error true, and "OLD1" shows
    // the comparison keeps case.
    m_admin.SetPassword(Md5HexW(QStringLiteral("old1")));
    using P = XPasswordCheck;
    const struct
    {
        const char *oldPw, *newPw, *confirm;
        P::Field field;
        bool error;
        const char* message;
    } cases[] = {
        {"zzz", "a b", "a b", P::New, false, "密码中不能有空格！"},
        {"zzz", "new1", "new2", P::Confirm, false, "新密码和确认密码不同！"},
        {"old1", "old1", "old1", P::New, false, "新密码与原密码相同！"},
        {"zzz", "new1", "new1", P::Old, true, "旧密码不正确！"},
        {"OLD1", "new1", "new1", P::Old, true, "旧密码不正确！"},
        {"old1", "new1", "new1", P::None, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.newPw);
        const P r = CheckPasswordChange(QString::fromUtf8(c.oldPw), QString::fromUtf8(c.newPw),
                                        QString::fromUtf8(c.confirm), m_admin);
        EXPECT_EQ(r.field, c.field);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.message, QString::fromUtf8(c.message));
    }

    CXItem* teacher = nullptr;
    // The teacher is logged in first so m_found holds the record that ChangePassword then changes.
    // After the change, the default password no longer fits.
    ASSERT_EQ(Decide("郑强", "583920").outcome, XLoginDecision::LoggedIn);
    teacher = m_found.GetAt(0);
    ASSERT_TRUE(ChangePassword(*teacher, QStringLiteral("t-new"), m_admin));
    EXPECT_EQ(Decide("郑强", "583920").outcome, XLoginDecision::WrongPassword);
    EXPECT_EQ(Decide("郑强", "t-new").outcome, XLoginDecision::LoggedIn);

    // This item only carries the administrator's name and digest. Its change still writes
    // Global/AdminMD5Pwd. The later Decide calls go through m_admin, so the new password reached
    // m_admin as well.
    CXItem user; // the logged-in copy of the administrator
    user.m_nMduID = MDU_TEACHER;
    user.m_strName = QStringLiteral("Admin");
    user.StoredPassword() = m_admin.StoredPassword();
    ASSERT_TRUE(ChangePassword(user, QStringLiteral("a-new"), m_admin));
    EXPECT_EQ(ReadSetting(QStringLiteral("Global"), QStringLiteral("AdminMD5Pwd"), QString()),
              Md5HexW(QStringLiteral("a-new")));
    EXPECT_EQ(Decide("admin", "old1").outcome, XLoginDecision::WrongPassword);
    EXPECT_EQ(Decide("admin", "a-new").outcome, XLoginDecision::LoggedIn);

    // a teacher who happens to be called "Admin" changes only their own password
    ASSERT_EQ(Decide("郑强", "t-new").outcome, XLoginDecision::LoggedIn);
    teacher = m_found.GetAt(0);
    // Renaming the teacher's item to "ADMIN" checks that the name alone does not make
    // ChangePassword update the administrator. m_admin's digest and the setting keep "a-new".
    teacher->m_strName = QStringLiteral("ADMIN");
    const QString adminDigest = m_admin.StoredPassword();
    ASSERT_TRUE(ChangePassword(*teacher, QStringLiteral("t-newer"), m_admin));
    EXPECT_EQ(m_admin.StoredPassword(), adminDigest);
    EXPECT_EQ(ReadSetting(QStringLiteral("Global"), QStringLiteral("AdminMD5Pwd"), QString()),
              Md5HexW(QStringLiteral("a-new")));
    EXPECT_EQ(Decide("admin", "a-new").outcome, XLoginDecision::LoggedIn);
    EXPECT_EQ(Decide("郑强", "t-newer").outcome, XLoginDecision::LoggedIn);
}

} // namespace
