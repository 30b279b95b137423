// The keys to a login on the fixture school: who may log in, which changes of a person only an
// administrator may store, the staff a delete may not remove, the
// name two desk users may not share and the rights rows a line cannot add.
#include "CDBStudent.h"
#include "CDBTeacher.h"
#include "LoginGrant.h"
#include "PeopleTestSupport.h"
#include "RecordWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

XDateTime Date(int y, int m, int d) { return XDateTime(y, m, d); }

class LoginKeys : public SchoolBeforeTimetablesTest
{
protected:
    // an operator allowed to change teachers and students, and an administrator
    static std::unique_ptr<CXItem> User(int role)
    {
        auto user = std::make_unique<CXItem>();
        user->m_nMduID = MDU_TEACHER;
        user->m_nID = 5;
        user->RightRole() = role;
        return user;
    }
    static CDBTeacherResume* AddLine(CDBTeacher& t, int stage, const XDateTime& begin, const XDateTime& end,
                                     const QString& unit = QString())
    {
        CDBTeacherResume* line = t.m_resumes.CreateTyped();
        line->m_nStage = stage;
        line->m_period = {begin, end};
        line->m_strUnit = unit;
        t.m_resumes.Add(line);
        return line;
    }
    static void AddPhone(CXArray& accounts, const char* number)
    {
        CXItem* account = accounts.CreateItem();
        account->m_strName = QString::fromLatin1(number);
        accounts.Add(account);
    }
    // the employment line here with the latest begin
    static CDBTeacherResume& Job(CDBTeacher& t) { return *const_cast<CDBTeacherResume*>(t.GetEmploymentLine()); }
};

// Today is 2026-03-18. A teacher may log in while 登录 is allowed and her employment here has
// not ended by today; a student while 登录 is allowed.
TEST_F(LoginKeys, WhoMayLogInToday)
{
    const struct
    {
        const char* what;
        int id;
        std::function<void(CDBTeacher&)> change;
        bool may;
    } cases[] = {
        {"the administrator", m_school.t1, {}, true},
        {"an ordinary teacher", m_school.t3, {}, true},
        {"an operator who left", m_school.t4, {}, false},
        {"an operator rehired", m_school.t5, {}, true},
        {"登录 禁止", m_school.t1, [](CDBTeacher& t) { t.m_bEnabled = 0; }, false},
        {"leaving today", m_school.t1, [](CDBTeacher& t) { Job(t).m_period.m_end = Date(2026, 3, 18); }, false},
        {"leaving tomorrow", m_school.t1, [](CDBTeacher& t) { Job(t).m_period.m_end = Date(2026, 3, 19); }, true},
        {"no employment line", m_school.t1, [](CDBTeacher& t) { t.m_resumes.RemoveAll(); }, false},
        {"only another employer's line", m_school.t1,
         [](CDBTeacher& t) { Job(t).m_strUnit = QStringLiteral("某琴行"); }, false},
        {"rehired after leaving", m_school.t4, [](CDBTeacher& t) { AddLine(t, 8, Date(2026, 3, 1), XDateTime(0.0)); },
         true},
    };
    for (const auto& c : cases) {
        const auto teacher = ReadOne<CDBTeacher>(c.id);
        if (c.change)
            c.change(*teacher);
        EXPECT_EQ(MayLogIn(*teacher), c.may) << c.what;
    }
    auto student = ReadOne<CDBStudent>(m_school.s1);
    EXPECT_TRUE(MayLogIn(*student));
    student->m_bEnabled = 0;
    EXPECT_FALSE(MayLogIn(*student));
    // the built-in administrator has no record
    const auto admin = User(ROLE_ADMIN);
    admin->m_nID = 0;
    EXPECT_TRUE(MayLogIn(*admin));
}

// Besides the role, rights, password and 登录, the numbers and the employment of staff with
// rights open their login: changing them is an administrator's. The numbers of students and
// ordinary teachers, and résumé lines that change no login, stay the operator's.
TEST_F(LoginKeys, TheKeysOfStaffWithRightsAreAnAdministrators)
{
    const auto keys = std::optional<XLoginAct>(XLoginAct::ChangeKeys);
    const auto none = std::optional<XLoginAct>();
    const struct
    {
        const char* what;
        int id;
        std::function<void(CDBTeacher&)> change;
        std::optional<XLoginAct> refusal; // for the operator; the administrator always may
    } cases[] = {
        {"a number added to the administrator's", m_school.t1,
         [](CDBTeacher& t) { AddPhone(t.m_accounts, "13912345678"); }, keys},
        {"the administrator's number changed", m_school.t1,
         [](CDBTeacher& t) { t.m_accounts[0]->m_strName = QStringLiteral("13912345678"); }, keys},
        {"the administrator's number removed", m_school.t1, [](CDBTeacher& t) { t.m_accounts.RemoveAll(); }, keys},
        {"an operator's own number added", m_school.t5, [](CDBTeacher& t) { AddPhone(t.m_accounts, "13912345678"); },
         keys},
        {"a number added to an operator who left", m_school.t4,
         [](CDBTeacher& t) { AddPhone(t.m_accounts, "13912345678"); }, keys},
        {"the administrator's employment ended yesterday", m_school.t1,
         [](CDBTeacher& t) { Job(t).m_period.m_end = Date(2026, 3, 17); }, keys},
        {"the administrator's employment ending next month", m_school.t1,
         [](CDBTeacher& t) { Job(t).m_period.m_end = Date(2026, 4, 30); }, keys},
        {"the administrator's line given to another employer", m_school.t1,
         [](CDBTeacher& t) { Job(t).m_strUnit = QStringLiteral("某琴行"); }, keys},
        {"the administrator's employment lines removed", m_school.t1, [](CDBTeacher& t) { t.m_resumes.RemoveAll(); },
         keys},
        {"a part-time line for an operator who left", m_school.t4,
         [](CDBTeacher& t) { AddLine(t, 8, Date(2026, 3, 1), XDateTime(0.0)); }, keys},
        // no login changes
        {"the number's owner", m_school.t1,
         [](CDBTeacher& t) {
             static_cast<CDBTeacherAccount*>(t.m_accounts[0])->m_strRelation = QStringLiteral("母亲");
         },
         none},
        {"the administrator's position", m_school.t1,
         [](CDBTeacher& t) { Job(t).m_strDepartment = QStringLiteral("校长"); }, none},
        {"an education line", m_school.t1,
         [](CDBTeacher& t) { AddLine(t, 4, Date(2010, 9, 1), Date(2014, 6, 30), QStringLiteral("某大学")); }, none},
        {"another employer's line", m_school.t1,
         [](CDBTeacher& t) { AddLine(t, 7, Date(2020, 1, 1), XDateTime(0.0), QStringLiteral("某琴行")); }, none},
        {"an old closed line here beside the open one", m_school.t5,
         [](CDBTeacher& t) { AddLine(t, 7, Date(2018, 1, 1), Date(2018, 12, 31)); }, none},
        {"a past leave moved to another past day", m_school.t4,
         [](CDBTeacher& t) { Job(t).m_period.m_end = Date(2025, 11, 30); }, none},
        {"an ordinary teacher's number", m_school.t3, [](CDBTeacher& t) { AddPhone(t.m_accounts, "13912345678"); },
         none},
        {"an ordinary teacher leaving", m_school.t3, [](CDBTeacher& t) { Job(t).m_period.m_end = Date(2026, 3, 17); },
         none},
        // the grant stays the grant's own refusal
        {"the role", m_school.t3, [](CDBTeacher& t) { t.RightRole() = ROLE_ADMIN; }, XLoginAct::Change},
    };
    const auto clerkUser = User(ROLE_OPERATOR), adminUser = User(ROLE_ADMIN);
    const CXItem &clerk = *clerkUser, &admin = *adminUser;
    for (const auto& c : cases) {
        const auto before = ReadOne<CDBTeacher>(c.id);
        std::unique_ptr<CDBTeacher> after(static_cast<CDBTeacher*>(before->CopyTo(nullptr)));
        c.change(*after);
        EXPECT_EQ(LoginRefusal(clerk, before.get(), *after), c.refusal) << c.what;
        EXPECT_EQ(LoginRefusal(admin, before.get(), *after), none) << c.what;
    }
    EXPECT_EQ(LoginRefusalText(*ReadOne<CDBTeacher>(m_school.t1), XLoginAct::ChangeKeys),
              QStringLiteral("只有管理员可以修改管理员的手机和在职简历！"));

    // a student's numbers are the front desk's
    const auto student = ReadOne<CDBStudent>(m_school.s1);
    std::unique_ptr<CDBStudent> changed(static_cast<CDBStudent*>(student->CopyTo(nullptr)));
    AddPhone(changed->m_accounts, "13912345678");
    EXPECT_EQ(LoginRefusal(clerk, student.get(), *changed), none);
}

// Deleting staff with rights ends a login, which is an administrator's to end.
TEST_F(LoginKeys, OnlyAnAdministratorDeletesStaffWithRights)
{
    // staff who never logged in, of each role
    const auto clerkUser = User(ROLE_OPERATOR), adminUser = User(ROLE_ADMIN);
    const CXItem &clerk = *clerkUser, &admin = *adminUser;
    for (const int role : {ROLE_USER, ROLE_OPERATOR, ROLE_ADMIN}) {
        CDBTeacher t;
        t.m_strRealName = QStringLiteral("新人%1").arg(role);
        t.RightRole() = role;
        AddLine(t, 7, Date(2026, 3, 1), XDateTime(0.0));
        t.Validate(&admin, true);
        ASSERT_TRUE(SaveItem(nullptr, &t, nullptr, FixtureUser()));
        const auto stored = ReadOne<CDBTeacher>(t.m_nID);
        EXPECT_EQ(stored->GetDeleteError(&clerk), role == ROLE_USER ? QString()
                                                  : role == ROLE_OPERATOR
                                                      ? QStringLiteral("只有管理员可以删除操作员！")
                                                      : QStringLiteral("只有管理员可以删除管理员！"))
            << role;
        EXPECT_EQ(stored->GetDeleteError(&admin), QString()) << role;
    }
}

// The desktop login by name finds one user: a desk user may not take the name of another
// desk user; a teacher who cannot log in at the desk may share it.
TEST_F(LoginKeys, TwoDeskUsersDoNotShareAName)
{
    const QString taken = QStringLiteral("已有可登录的用户使用该姓名，请使用其它姓名！");
    const auto adminUser = User(ROLE_ADMIN);
    const CXItem& admin = *adminUser;
    const struct
    {
        const char* what;
        int id;
        const char* name;
        bool refused;
    } cases[] = {
        {"an operator taking the administrator's name", m_school.t5, "刘芳", true},
        {"an operator taking another operator's", m_school.t5, "孙丽", true},
        {"an ordinary teacher", m_school.t3, "刘芳", false},
        {"an operator who left", m_school.t4, "刘芳", false},
        {"a name nobody logs in with", m_school.t5, "吴敏", false},
        {"her own name", m_school.t1, "刘芳", false},
    };
    for (const auto& c : cases) {
        const auto t = ReadOne<CDBTeacher>(c.id);
        t->m_strRealName = QString::fromUtf8(c.name);
        t->Validate(&admin, true);
        EXPECT_EQ(t->GetErrorText().contains(taken), c.refused) << c.what << ": " << t->GetErrorText().toStdString();
    }
    // promoting an ordinary teacher who shares a desk user's name is refused too
    const auto t3 = ReadOne<CDBTeacher>(m_school.t3);
    t3->m_strRealName = QStringLiteral("刘芳");
    t3->RightRole() = ROLE_OPERATOR;
    t3->Validate(&admin, true);
    EXPECT_TRUE(t3->GetErrorText().contains(taken));
}

// A phone login by number finds one teacher: a number a teacher who may log in has is refused
// for another who may, whatever their roles; one who cannot log in, or a student, may share it.
TEST_F(LoginKeys, TwoTeachersWhoMayLogInDoNotShareANumber)
{
    const QString taken = QStringLiteral("已是另一位可登录的教师的登录号码");
    const auto adminUser = User(ROLE_ADMIN);
    const struct
    {
        const char* what;
        int id;
        const char* number;
        bool refused;
    } cases[] = {
        {"an ordinary teacher given the administrator's number", m_school.t3, "13700137000", true},
        {"an operator given another operator's", m_school.t5, "13600136000", true},
        {"the administrator given an operator's", m_school.t1, "13600136000", true},
        {"one who left", m_school.t4, "13700137000", false},
        {"a student's number", m_school.t3, "13800138000", false},
        {"a number nobody has", m_school.t3, "13511112222", false},
        {"her own number again", m_school.t1, "13700137000", false},
    };
    for (const auto& c : cases) {
        const auto t = ReadOne<CDBTeacher>(c.id);
        t->m_accounts.RemoveAll();
        AddPhone(t->m_accounts, c.number);
        t->Validate(adminUser.get(), true);
        EXPECT_EQ(t->GetErrorText().contains(taken), c.refused) << c.what << ": " << t->GetErrorText().toStdString();
    }
}

// An employment line that ends before it begins is refused; one of a single day is not.
TEST_F(LoginKeys, AnEmploymentLineEndsNoEarlierThanItBegins)
{
    const QString refused = QStringLiteral("“结束日期”不能早于“开始日期”");
    for (const auto& [end, bad] : {std::pair{Date(2026, 5, 31), true}, std::pair{Date(2026, 6, 1), false}}) {
        const auto t = ReadOne<CDBTeacher>(m_school.t3);
        AddLine(*t, 8, Date(2026, 6, 1), end);
        t->Validate(nullptr, true);
        EXPECT_EQ(t->GetErrorText().contains(refused), bad) << t->GetErrorText().toStdString();
    }
}

// The rights rows are the program's modules: a row of no module, as a line added to the list
// makes one, is refused; the rows the record holds are not.
TEST_F(LoginKeys, ARightsRowOfNoModuleIsRefused)
{
    const auto t2 = ReadOne<CDBTeacher>(m_school.t2);
    for (CXItem* row : t2->m_rights)
        EXPECT_LT(row->Validate(nullptr, false), ST_STOP) << row->m_nMduID;
    CXItem* added = t2->m_rights.CreateItem();
    t2->m_rights.Add(added);
    EXPECT_EQ(added->Validate(nullptr, false), ST_STOP);
    EXPECT_FALSE(added->GetErrorText().isEmpty());
}

} // namespace
