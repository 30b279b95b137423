// The student record without a database: computed fields, validation, access, formats,
// the remaining-lessons text and the delete check, over hand-built lines.
#include "CDBStudent.h"
#include "TestSupport.h"
#include "XDateTime.h"

#include <gtest/gtest.h>

namespace {

// Every test starts at 2026-03-15 10:00 on a fixed clock, so date defaults, ages, grades and day
// counts are computed against that day. The helpers fill collections by hand and read back fields
// and messages, so no database is involved.
class StudentRecord : public ::testing::Test
{
protected:
    // A test that calls SetFixed again moves the clock only until TearDown, and TearDown always
    // restores it.
    void SetUp() override { XClock::SetFixed(XDateTime(2026, 3, 15, 10, 0, 0)); }
    // Resetting here keeps a fixed day from leaking into later tests, including those in other
    // files.
    void TearDown() override { XClock::Reset(); }

    // Scans the static field table of CDBStudent in order and returns the first head whose caption
    // matches. With computed true, heads without a getter m_pfnGet are skipped, so a caption
    // shared with a stored field resolves to the computed one. Returns nullptr when nothing
    // matches.
    static const CHead* Head(const QString& caption, bool computed = false)
    {
        const CHeads* heads = CDBStudent::StaticHeads();
        for (int i = 0; i < heads->GetSize(); ++i) {
            const CHead* h = heads->GetAt(i);
            if (h->m_strName == caption && (!computed || h->m_pfnGet))
                return h;
        }
        return nullptr;
    }
    // Formats one field through the record's own FormatText with all three flags set. An unknown
    // caption reaches FormatText as nullptr.
    static QString Text(const CDBStudent& s, const QString& caption, bool computed = false)
    {
        return s.FormatText(Head(caption, computed), true, true, true);
    }
    // The line comes from the collection's CreateItem, so it has the collection's line type and
    // the static_cast matches it. The pointer is returned so the caller can set counters after the
    // line is already in m_courses.
    static CDBStudentCourse* AddCourse(CDBStudent& s, const QString& name, int status)
    {
        auto* line = static_cast<CDBStudentCourse*>(s.m_courses.CreateItem());
        line->m_strName = name;
        line->m_nItemStatus = status;
        s.m_courses.Add(line);
        return line;
    }
    // Resume lines are built the same way. The unit stays empty unless one is given, and only
    // GetSchool reads it here.
    static void AddResume(CDBStudent& s, int stage, const XDateTime& date, const QString& unit = QString())
    {
        auto* line = static_cast<CDBStudentResume*>(s.m_resumes.CreateItem());
        line->m_nStage = stage;
        line->m_dtDate = date;
        line->m_strUnit = unit;
        s.m_resumes.Add(line);
    }
    // True when any status message matches both the level and the exact text; the order and number
    // of messages play no part.
    static bool HasMessage(const CXItem& item, int level, const QString& text)
    {
        for (const CXStatus& st : item.m_status)
            if (st.m_nLevel == level && st.m_strText == text)
                return true;
        return false;
    }
};

TEST_F(StudentRecord, NewStudentTakesTodaysDefaults)
{
    CDBStudent s;
    EXPECT_EQ(s.m_bEnabled, 1);
    EXPECT_EQ(s.m_nSex, 0);
    // The default birthday is computed when the record is built, as 2191 days before the clock's
    // current day; both sides are compared as integer day numbers.
    EXPECT_EQ(static_cast<int>(s.m_dtBirthday.Day()), static_cast<int>(XDateTime(2026, 3, 15).Day()) - 2191);
    // the default follows the clock, not the day the field table was built
    XClock::SetFixed(XDateTime(2027, 1, 1));
    // This record is built after the clock moved, so its default is counted back from 2027-01-01
    // rather than from the fixture's day.
    CDBStudent later;
    EXPECT_EQ(static_cast<int>(later.m_dtBirthday.Day()), static_cast<int>(XDateTime(2027, 1, 1).Day()) - 2191);
    // A fresh resume line takes the clock's day as its date and stage 4.
    CDBStudentResume line;
    EXPECT_EQ(static_cast<int>(line.m_dtDate.Day()), static_cast<int>(XDateTime(2027, 1, 1).Day()));
    EXPECT_EQ(line.m_nStage, 4);
}

TEST_F(StudentRecord, TitleNamesThePetNameOnlyForRepeatedNames)
{
    CDBStudent s;
    s.m_strRealName = QStringLiteral("张三");
    s.m_strPetname = QStringLiteral("小明");
    // Validate is called with no context and false; it rebuilds m_strName and m_strFullName from
    // the real name and pet name, and its return level is not checked here.
    s.Validate(nullptr, false);
    EXPECT_EQ(s.m_strName, QStringLiteral("张三"));
    // The full name joins both parts with no separator, while the title uses the real name alone.
    EXPECT_EQ(s.m_strFullName, QStringLiteral("张三小明"));
    // A nonzero m_nRptCount adds the pet name in brackets after the real name.
    s.m_nRptCount = 1;
    s.Validate(nullptr, false);
    EXPECT_EQ(s.m_strName, QStringLiteral("张三 (小明)"));
    // With no pet name there is nothing to add, so the brackets disappear even while m_nRptCount
    // stays 1.
    s.m_strPetname.clear();
    s.Validate(nullptr, false);
    EXPECT_EQ(s.m_strName, QStringLiteral("张三"));
}

TEST_F(StudentRecord, IdentityCardSetsSexAndBirthdayAndLocksThem)
{
    CDBStudent s;
    s.m_strRealName = QStringLiteral("李四");
    s.m_bBirthApprox = 1;
    // With a valid number, Validate takes sex and birthday from the card and clears
    // m_bBirthApprox, since the date is no longer approximate.
    s.m_strIDCard = QStringLiteral("110105201503150021");
    EXPECT_LT(s.Validate(nullptr, false), ST_STOP);
    EXPECT_EQ(s.m_nSex, 1);
    EXPECT_EQ(s.m_dtBirthday.Day(), XDateTime(2015, 3, 15).Day());
    EXPECT_EQ(s.m_bBirthApprox, 0);
    // GetAccess returns 0 for both sex and birthday while a valid card is on record, so neither
    // can be edited by hand.
    EXPECT_EQ(s.GetAccess(Head(QStringLiteral("性别")), nullptr), 0);
    EXPECT_EQ(s.GetAccess(Head(QStringLiteral("生日")), nullptr), 0);
    EXPECT_EQ(s.HasIdCard(), 1);

    s.m_strIDCard = QStringLiteral("110105201503150022"); // wrong check digit
    // An invalid number stops validation with one fixed message and unlocks both fields again.
    EXPECT_EQ(s.Validate(nullptr, false), ST_STOP);
    EXPECT_TRUE(HasMessage(s, ST_STOP,
                           QStringLiteral("身份证号无效，请与身份证上的实际号码仔细核对！如果不知道，可以暂不填写。")));
    EXPECT_NE(s.GetAccess(Head(QStringLiteral("性别")), nullptr), 0);
    EXPECT_NE(s.GetAccess(Head(QStringLiteral("生日")), nullptr), 0);

    // the check character fits, but no one is born on a day that does not exist: refused
    // the same, and the birthday typed stays (no day 0, no age of 127 years)
    for (const char* noSuchDay : {"110105200102290029", "110105201513150025"}) {
        SCOPED_TRACE(noSuchDay);
        // Each round first clears the card and restores a plain birthday, and the ASSERT proves
        // that record validates. The ST_STOP that follows can then come only from the number just
        // set.
        s.m_strIDCard.clear();
        s.m_dtBirthday = XDateTime(2015, 3, 15);
        ASSERT_LT(s.Validate(nullptr, false), ST_STOP);
        s.m_strIDCard = QString::fromLatin1(noSuchDay);
        EXPECT_EQ(s.Validate(nullptr, false), ST_STOP);
        EXPECT_TRUE(HasMessage(
            s, ST_STOP, QStringLiteral("身份证号无效，请与身份证上的实际号码仔细核对！如果不知道，可以暂不填写。")));
        EXPECT_EQ(s.m_dtBirthday.Day(), XDateTime(2015, 3, 15).Day());
        // The age still comes from the typed 2015 birthday, so it stays below 12.
        EXPECT_LT(s.GetAge(), 12.0);
        EXPECT_NE(s.GetAccess(Head(QStringLiteral("生日")), nullptr), 0);
    }
}

TEST_F(StudentRecord, PhoneNumbersMustBeElevenDigitMobiles)
{
    const struct
    {
        const char* number;
        bool ok;
    } cases[] = {{"13912345678", true},
                 {"19912345678", true},
                 {"12912345678", false},
                 {"1391234567", false},
                 {"139123456789", false},
                 {"139 1234 5678", false},
                 {"", false}};
    // Each number is checked twice: inside a student through m_accounts, where the message is
    // looked up by text, and as a lone account line, where only the returned level is checked.
    for (const auto& c : cases) {
        CDBStudent s;
        s.m_strRealName = QStringLiteral("王五");
        auto* account = static_cast<CDBStudentAccount*>(s.m_accounts.CreateItem());
        account->m_strName = QString::fromUtf8(c.number);
        s.m_accounts.Add(account);
        s.Validate(nullptr, false);
        // The message must appear exactly for the rejected cases: prefix 12, ten or twelve digits,
        // embedded spaces and the empty string.
        EXPECT_EQ(HasMessage(s, ST_STOP, QStringLiteral("请输入 11 位数字的手机号！")), !c.ok) << c.number;
        CDBStudentAccount line;
        line.m_strName = QString::fromUtf8(c.number);
        EXPECT_EQ(line.Validate(nullptr, false) == ST_STOP, !c.ok) << c.number;
    }
}

// Both problems are reported in one pass. The missing name stops validation, while the disabled
// login only adds a warning beside it.
TEST_F(StudentRecord, MissingNameAndDisabledLogin)
{
    CDBStudent s;
    s.m_bEnabled = 0;
    EXPECT_EQ(s.Validate(nullptr, false), ST_STOP);
    EXPECT_TRUE(HasMessage(s, ST_STOP, QStringLiteral("请输入姓名！")));
    EXPECT_TRUE(HasMessage(s, ST_WARN, QStringLiteral("已禁止 Internet 访问！")));
}

TEST_F(StudentRecord, CurrentGradeFromTheNewestResumeLine)
{
    const struct
    {
        int stage;
        XDateTime registered;
        XDateTime today;
        int grade;
    } cases[] = {
        {7, XDateTime(2025, 10, 10), XDateTime(2026, 8, 31), 7}, // 三年级 stays until the school year ends
        {7, XDateTime(2025, 10, 10), XDateTime(2026, 9, 1), 8},  // 四年级 from September
        {16, XDateTime(2023, 9, 1), XDateTime(2026, 9, 1), 19},  // 高三 + 3 = 大三
        {20, XDateTime(2024, 9, 1), XDateTime(2026, 9, 1), 21},  // 大四 + 2 is capped at 社会人士
        {21, XDateTime(2000, 9, 1), XDateTime(2026, 9, 1), 21},  {4, XDateTime(2026, 8, 31), XDateTime(2026, 8, 31), 4},
    };
    for (const auto& c : cases) {
        XClock::SetFixed(c.today);
        // PredictGrade is checked directly and then through GetGrade on a student with that single
        // resume line, so both paths must agree. For example, stage 7 registered 2025-10-10 stays
        // 7 on 2026-08-31 and becomes 8 on 2026-09-01.
        EXPECT_EQ(PredictGrade(c.stage, c.registered, c.today), c.grade) << c.stage;
        CDBStudent s;
        AddResume(s, c.stage, c.registered);
        EXPECT_EQ(s.GetGrade(), c.grade) << c.stage;
    }
    // the newest line decides, even with a lower stage than an older line
    XClock::SetFixed(XDateTime(2026, 3, 15));
    CDBStudent s;
    // The older line has the higher stage, but the line dated 2025-09-01 is newer. It was
    // registered in the current school year, so its stage 6 is used unchanged.
    AddResume(s, 9, XDateTime(2024, 9, 1), QStringLiteral("实验小学"));
    AddResume(s, 6, XDateTime(2025, 9, 1), QStringLiteral("第二小学"));
    EXPECT_EQ(s.GetGrade(), 6);
    EXPECT_EQ(s.GetSchool(), QStringLiteral("第二小学"));
    // The computed grade 6 is shown as 二年级.
    EXPECT_EQ(Text(s, QStringLiteral("年级")), QStringLiteral("二年级"));
    // The newest line is now stage 21, and GetSchool returns an empty string for it rather than
    // the unit 某公司.
    AddResume(s, 21, XDateTime(2026, 1, 1), QStringLiteral("某公司"));
    EXPECT_EQ(s.GetSchool(), QString()); // adults have no school
    // The captions of the Unit and Department columns depend on the line's stage; for stage 21
    // they read 单位 and 部门.
    CDBStudentResume adult;
    adult.m_nStage = 21;
    EXPECT_EQ(adult.GetCaption(CDBStudentResume::StaticHeads()->FindByColumn(QStringLiteral("Unit"))),
              QStringLiteral("单位"));
    EXPECT_EQ(adult.GetCaption(CDBStudentResume::StaticHeads()->FindByColumn(QStringLiteral("Department"))),
              QStringLiteral("部门"));
}

TEST_F(StudentRecord, WithoutResumeTheBirthdayCountsAsGradeMinusThree)
{
    XClock::SetFixed(XDateTime(2026, 10, 1));
    CDBStudent s;
    s.m_dtBirthday = XDateTime(2020, 3, 15);
    EXPECT_EQ(s.GetGrade(), 4); // -3 + (2026 - 2019) = 大班
    // By the same count, a March 2025 birthday gives -3 + (2026 - 2024) = -1.
    s.m_dtBirthday = XDateTime(2025, 3, 15);
    EXPECT_EQ(s.GetGrade(), -1); // never raised to 0
}

TEST_F(StudentRecord, ApproximateBirthdayShowsMonthAndApproximateAge)
{
    CDBStudent s;
    s.m_dtBirthday = XDateTime(2016, 3, 15);
    // Exact birthdays show year, month and day, and the computed age has no ≈ prefix.
    EXPECT_EQ(Text(s, QStringLiteral("生日")), QStringLiteral("2016年3月15日"));
    EXPECT_FALSE(Text(s, QStringLiteral("年龄"), true).startsWith(u'≈'));
    s.m_bBirthApprox = 1;
    // An approximate birthday drops the day from the text and marks the age with ≈. From
    // 2016-03-15 to the fixed 2026-03-15 that is 10.0 years.
    EXPECT_EQ(Text(s, QStringLiteral("生日")), QStringLiteral("2016年3月"));
    EXPECT_EQ(Text(s, QStringLiteral("年龄"), true), QStringLiteral("≈10.0 岁"));
}

TEST_F(StudentRecord, RemainingLessonsBreakdown)
{
    // The arguments follow m_nLessonAc, m_nLessonCountIn, m_nLessonInvalid and m_nLessonRemained.
    // A positive invalid count appears as a subscript minus, a negative one as a subscript plus of
    // its size, and zero adds nothing.
    EXPECT_EQ(FormatLessonBreakdown(20, 5, 3, 12), QStringLiteral("20-5₋₃=12"));
    EXPECT_EQ(FormatLessonBreakdown(20, 5, -2, 17), QStringLiteral("20-5₊₂=17"));
    EXPECT_EQ(FormatLessonBreakdown(10, 4, 0, 6), QStringLiteral("10-4=6"));
    CDBStudent s;
    // A new student with all four counters at zero shows 无 instead of 0-0=0.
    EXPECT_EQ(Text(s, QStringLiteral("剩余课时")), QStringLiteral("无"));
    s.m_nLessonAc = 20;
    s.m_nLessonCountIn = 5;
    s.m_nLessonInvalid = 3;
    s.m_nLessonRemained = 12;
    EXPECT_EQ(Text(s, QStringLiteral("剩余课时")), QStringLiteral("20-5₋₃=12"));
    // A course line formats its rcp counters the same way; its head is found by column name
    // because the caption is not used here.
    CDBStudentCourse* line = AddCourse(s, QStringLiteral("钢琴"), CDBStudentCourse::Attending);
    line->m_rcpLessonAc = 20;
    line->m_rcpCountIn = 5;
    line->m_rcpInvalid = 3;
    line->m_rcpRemained = 12;
    EXPECT_EQ(line->FormatText(CDBStudentCourse::StaticHeads()->FindByColumn(QStringLiteral("rcpRemained")), true, true,
                               true),
              QStringLiteral("20-5₋₃=12"));
    // A default course line also shows 无.
    CDBStudentCourse empty;
    EXPECT_EQ(empty.FormatText(CDBStudentCourse::StaticHeads()->FindByColumn(QStringLiteral("rcpRemained")), true, true,
                               true),
              QStringLiteral("无"));
}

TEST_F(StudentRecord, CourseLineMessagesByStatus)
{
    // Sets the trial warning window to 60 days, which decides the levels of the trial messages
    // below.
    SetDemoWarnDays(60);
    CDBStudent s;
    s.m_strRealName = QStringLiteral("陈七");
    // An overdrawn line stops validation and reports the overdraft as a positive count, so -2
    // reads 超 2 次.
    CDBStudentCourse* math = AddCourse(s, QStringLiteral("数学"), CDBStudentCourse::Overdrawn);
    math->m_rcpRemained = -2;
    EXPECT_EQ(s.Validate(nullptr, false), ST_STOP);
    EXPECT_TRUE(HasMessage(s, ST_STOP, QStringLiteral("数学：超 2 次")));

    const struct
    {
        int status;
        int level;
        const char* text;
    } cases[] = {
        {CDBStudentCourse::Trial, ST_WARN, "美术：2026年3月1日试听"},
        {CDBStudentCourse::Paused, ST_WARN, "美术：余 4 次，停课中"},
        {CDBStudentCourse::Expired, ST_WARN, "美术：余 4 次，超有效期 14 天"},
        {CDBStudentCourse::Attending, ST_GOOD, "美术：余 4 次"},
        {CDBStudentCourse::Finished, ST_GRAY, "美术：2026年2月1日结课"},
        {CDBStudentCourse::Refunded, ST_GRAY, "美术：2026年3月10日退费"},
    };
    // Every line has all its dates set and only the status changes, so the status alone chooses
    // which date appears. Trial shows m_dmoMax, Finished m_rcdMax, and Refunded m_rcpRtrMax.
    // Expired counts days past m_rcpEndMax: 2026-03-01 to 2026-03-15 is 14.
    for (const auto& c : cases) {
        CDBStudent t;
        t.m_strRealName = QStringLiteral("赵六");
        CDBStudentCourse* line = AddCourse(t, QStringLiteral("美术"), c.status);
        line->m_dmoMax = XDateTime(2026, 3, 1);
        line->m_rcpRemained = 4;
        line->m_rcpEndMax = XDateTime(2026, 3, 1);
        line->m_rcdMax = XDateTime(2026, 2, 1);
        line->m_rcpRtrMax = XDateTime(2026, 3, 10);
        t.Validate(nullptr, false);
        EXPECT_TRUE(HasMessage(t, c.level, QString::fromUtf8(c.text))) << c.text;
    }
    // a trial older than the warning window is only greyed
    CDBStudent old;
    old.m_strRealName = QStringLiteral("赵六");
    // 2025-12-01 is 30 + 31 + 28 + 15 = 104 days before the fixed day, which is beyond the 60-day
    // window, so the trial is greyed instead of warned.
    AddCourse(old, QStringLiteral("美术"), CDBStudentCourse::Trial)->m_dmoMax = XDateTime(2025, 12, 1);
    old.Validate(nullptr, false);
    EXPECT_TRUE(HasMessage(old, ST_GRAY, QStringLiteral("美术：2025年12月1日试听")));
}

TEST_F(StudentRecord, RegisteredOnlyWarnsAfterTheTrialWindow)
{
    SetDemoWarnDays(60);
    CDBStudent s;
    s.m_strRealName = QStringLiteral("赵六");
    // Activity type 1 with no other record makes Validate add the registration note. The fraction
    // added to the day number keeps the time on that same day.
    s.m_nActiveType = 1;
    s.m_dtLastActive = XDateTime(XDateTime(2026, 3, 1).Day() + 0.01);
    // 2026-03-01 is 14 days back, inside the 60-day window, so the note is only grey.
    EXPECT_EQ(s.Validate(nullptr, false), ST_GRAY);
    EXPECT_TRUE(HasMessage(s, ST_GRAY, QStringLiteral("登记后任何无活动记录。")));
    s.m_dtLastActive = XDateTime(XDateTime(2025, 12, 1).Day() + 0.01);
    // 104 days back is past the window, so the same note is raised to a warning.
    EXPECT_EQ(s.Validate(nullptr, false), ST_WARN);
    // Validate reads m_dtLastActive but does not clear it.
    EXPECT_EQ(s.m_dtLastActive.Day() > 0, true);
    // any other message comes first and the registration note stays away
    s.m_bEnabled = 0;
    s.Validate(nullptr, false);
    EXPECT_FALSE(HasMessage(s, ST_WARN, QStringLiteral("登记后任何无活动记录。")));
}

TEST_F(StudentRecord, SumsAndRangesOverCourseLines)
{
    CDBStudent s;
    // SumOf adds one member over all course lines, and RangeOf takes the earliest start and latest
    // end across them.
    CDBStudentCourse* a = AddCourse(s, QStringLiteral("钢琴"), CDBStudentCourse::Attending);
    CDBStudentCourse* b = AddCourse(s, QStringLiteral("美术"), CDBStudentCourse::Trial);
    a->m_rcpPayTimes = 2;
    // Line a has a zero date, and RangeOf must skip it instead of taking it as the earliest.
    a->m_dmoMin = XDateTime(0.0);
    b->m_dmoMin = XDateTime(2026, 3, 1);
    b->m_dmoMax = XDateTime(2026, 3, 8);
    b->m_dmoTimes = 2;
    EXPECT_EQ(s.SumOf(&CDBStudentCourse::m_rcpPayTimes), 2);
    const CXDateRange trial = s.RangeOf(&CDBStudentCourse::m_dmoMin, &CDBStudentCourse::m_dmoMax);
    EXPECT_EQ(trial.m_begin.Day(), XDateTime(2026, 3, 1).Day()); // the empty first date is skipped
    EXPECT_EQ(trial.m_end.Day(), XDateTime(2026, 3, 8).Day());
    // The computed 试听 field shows the sum of m_dmoTimes; only line b has any, so the result is 2
    // 次.
    EXPECT_EQ(Text(s, QStringLiteral("试听"), true), QStringLiteral("2 次"));
    CDBStudent none;
    // With no course lines the date range has nothing to show and reads 无记录.
    EXPECT_EQ(Text(none, QStringLiteral("试听日期"), true), QStringLiteral("无记录"));
}

TEST_F(StudentRecord, LastActiveTextDecodesTheCodeByRounding)
{
    CDBStudent s;
    // The fraction keeps the time on 2026-03-31, and type 5 is shown as 试听 after the date.
    s.m_dtLastActive = XDateTime(XDateTime(2026, 3, 31).Day() + 0.05);
    s.m_nActiveType = 5;
    EXPECT_EQ(s.GetLastActiveText(), QStringLiteral("2026年3月31日 试听"));
    CDBStudent none;
    // With no activity recorded the text is empty, not a date of day zero.
    EXPECT_EQ(none.GetLastActiveText(), QString());
}

TEST_F(StudentRecord, DeleteIsRefusedWhileAnythingRefersToTheStudent)
{
    CDBStudent s;
    // A new student has nothing linked to it, so the delete check returns an empty string and the
    // delete may go ahead.
    EXPECT_EQ(s.GetDeleteError(nullptr), QString());
    s.m_bHasLessonLines = 1; // timetable or class lines without a trial or receipt
    EXPECT_EQ(s.GetDeleteError(nullptr), QStringLiteral("已有关联的课堂记录。"));
    s.m_bHasLessonLines = 0;
    // A trial course line counts as a class record on its own, even with m_bHasLessonLines
    // cleared.
    AddCourse(s, QStringLiteral("美术"), CDBStudentCourse::Trial);
    EXPECT_EQ(s.GetDeleteError(nullptr), QStringLiteral("已有关联的课堂记录。"));
    AddCourse(s, QStringLiteral("钢琴"), CDBStudentCourse::Attending)->m_rcpPayTimes = 1;
    s.m_nPayTimes = 1;
    // Once m_nPayTimes is set, the receipt part is added before the class part, joined by 、.
    EXPECT_EQ(s.GetDeleteError(nullptr), QStringLiteral("已有关联的报名收据、课堂记录。"));
}

} // namespace

#include "CFakeAppServices.h"
#include "StudentTexts.h"

namespace {

TEST(StudentTexts, SchoolYearResetPromptAndLoginButtons)
{
    // A resume of stage 6 is shown as the school year containing the given day, where the year
    // turns on 1 September; stage 21 has no school year and gets an empty string.
    EXPECT_EQ(ResumeSchoolYearText(6, XDateTime(2026, 3, 10)), QStringLiteral("(等效于2025年9月1日至2026年8月31日)"));
    EXPECT_EQ(ResumeSchoolYearText(6, XDateTime(2026, 9, 1)), QStringLiteral("(等效于2026年9月1日至2027年8月31日)"));
    EXPECT_EQ(ResumeSchoolYearText(21, XDateTime(2026, 3, 10)), QString());
    const QString prompt = ResetPasswordPrompt(QStringLiteral("学员"), QStringLiteral("张三"), QStringLiteral("123456"),
                                               QStringLiteral("学员"));
    EXPECT_TRUE(prompt.contains(QStringLiteral("并自动注销该学员的全部登录状态")));
    // The {@itemtype} placeholder must be replaced in the prompt, never left in its text.
    EXPECT_FALSE(prompt.contains(QStringLiteral("{@itemtype}")));
    EXPECT_TRUE(LoginButtonsEnabled(true));
    EXPECT_FALSE(LoginButtonsEnabled(false));
}

TEST(StudentTexts, TrialWindowComesFromThePreferences)
{
    // A window of 0 is set and the fake preferences are cleared, so GetDemoWarnDays falls back to
    // 60. A stored DemoWarnDays value then takes over.
    SetDemoWarnDays(0);
    CFakeAppServices::Installed().Clear();
    EXPECT_EQ(GetDemoWarnDays(), 60);
    CFakeAppServices::Installed().setup[QStringLiteral("DemoWarnDays")] = 30;
    EXPECT_EQ(GetDemoWarnDays(), 30);
    // Clears the fake preferences again so the stored 30 does not reach later tests.
    CFakeAppServices::Installed().Clear();
}

} // namespace
