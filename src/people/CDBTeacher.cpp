/*
 * Builds the field table for teacher records and implements the teacher's computed fields,
 * validation, access rules, delete checks and copying. StaticHeads registers every stored, view
 * and computed column with its member offset, format and flags, and the computed columns call the
 * getters here. Most getters derive from one of two résumé lines, picked by GetEmploymentLine and
 * GetEducationLine. Validate first brings the rights rows and RightData into step, then checks
 * phones, résumé dates, duplicate names and login numbers, and ends by stating the employment
 * state before calling the base Validate. The helpers in the unnamed namespace ask the teacher
 * module for other login users to find name and number clashes.
 */
#include "CDBTeacher.h"
#include "RecordWriter.h"

#include "CommandIds.h"
#include "RecordCopy.h"
#include "CDBStudentAccount.h"
#include "CModule.h"
#include "CModuleTeacher.h"
#include "FormatString.h"
#include "IdentityChecks.h"
#include "LoginGrant.h"
#include "RecordLookups.h"
#include "ReferenceTables.h"
#include "ResourceIds.h"

#include <cmath>
#include <vector>

namespace {

// Member offset inside CDBTeacher, used both to register fields and to recognise a head by
// comparing it with head->m_nOffset in GetDefault, GetAccess and GetEmptyText.
#define T_OFFSET(member) XOFFSET(CDBTeacher, member)

// Used only by GetDefault: 9131 / 365.24 ≈ 25.0 years back from today.
constexpr int kDefaultAgeDays = 9131; // a new teacher is taken as 25 years old
// Divides a day difference into years: 730.48 days gives 2.0 years.
constexpr double kDaysPerYear = 365.24;

// Today as a WholeDay value, so that it is compared only with other WholeDay values below.
int Today() { return WholeDay(XDateTime::Today()); }

// The lines of a typed array as their class.
template <class T> std::vector<T*> Lines(const CXArrayT<T>& array)
{
    std::vector<T*> lines;
    lines.reserve(static_cast<std::size_t>(array.GetSize()));
    // The static_cast relies on every item of a CXArrayT<T> being a T.
    for (CXItem* item : array)
        lines.push_back(static_cast<T*>(item));
    return lines;
}

// What opens a teacher's login besides the grant: the numbers, and the employment here.
XLoginKeys TeacherLoginKeys(const CXItem& person)
{
    // The reader is registered only on the teacher field table in StaticHeads, so the item passed
    // in is a CDBTeacher.
    const auto& teacher = static_cast<const CDBTeacher&>(person);
    // The employment end keeps GetEmploymentEnd's convention: 0 while a line here is open, -1
    // without one, else the latest end day.
    return {LoginPhonesOf(teacher.m_accounts), teacher.GetEmploymentEnd()};
}

// Whether another teacher the desktop login finds by the teacher's name exists (none after a
// reported failure).
bool DeskLoginNameTaken(const CDBTeacher& teacher)
{
    // A missing module, or one that is not a CModuleTeacher, gives null, and then no clash is
    // reported.
    auto* module = dynamic_cast<CModuleTeacher*>(FindModule(MDU_TEACHER));
    CXArray users(nullptr, true);
    if (!module || !module->ReadLoginUsers(users, teacher.m_strRealName))
        return false;
    // The teacher's own record, matched by ID, is not a clash, so re-saving an existing teacher
    // passes.
    for (const CXItem* other : users)
        if (other->m_nID != teacher.m_nID)
            return true;
    return false;
}

// A number of the teacher's that another teacher who may log in has: a phone login (and an SMS
// login) by it would find two people, and lock the one who had it first out.
QString LoginNumberTaken(const CDBTeacher& teacher)
{
    // Without the teacher module no number is reported as taken.
    auto* module = dynamic_cast<CModuleTeacher*>(FindModule(MDU_TEACHER));
    if (!module)
        return QString();
    // Stops at the first clashing number and returns it, so Validate reports one number even when
    // several clash.
    for (const CDBTeacherAccount* account : Lines(teacher.m_accounts)) {
        // desk users (operators, administrators) and the other teachers
        for (const bool phoneOnly : {false, true}) {
            CXArray users(nullptr, true);
            // A failed read skips only this pass; the other pass and the other numbers are still
            // checked.
            if (!module->ReadLoginUsers(users, account->m_strName, phoneOnly))
                continue;
            for (const CXItem* other : users)
                if (other->m_nID != teacher.m_nID)
                    return account->m_strName;
        }
    }
    // An empty string means no clash; Validate tests it with isEmpty.
    return QString();
}

} // namespace

CHeads* CDBTeacher::StaticHeads()
{
    // The lambda fills the table.
    return BuildHeadsOnce<CDBTeacher>([](CHeads& heads) {
        using C = CDBTeacher;
        // Lets login code read the keys (phones and employment end) from any teacher item through
        // TeacherLoginKeys.
        SetLoginKeysReader(heads, TeacherLoginKeys);
        heads.m_strItemType = QStringLiteral("教师");
        heads.m_strItemUnit = QStringLiteral("名");
        heads.m_strTable = QStringLiteral("TB_TEACHER");
        heads.m_bGoodStatus = 1;
        heads.SetSqlResource(IDR_SQL_TEACHER);
        // Shared empty texts; `none` is an empty QString, passed wherever no format, empty text or
        // help is wanted.
        const QString none, nil = QStringLiteral("无"), noRecord = QStringLiteral("无记录"),
                            unknown = QStringLiteral("未登记"), unsure = QStringLiteral("未知"),
                            times = QStringLiteral("%d 次"), perWeek = QStringLiteral("%d 次/周");
        // The résumé group is named by its caption; the other groups come from resource IDs.
        const XGroup resume(u"简历"), sch(ID_REL_EDUSCH), rcd(ID_REL_EDURCD), wages(ID_REL_WAGES), oper(ID_REL_OPERLOG);
        // Registers a field backed by a getter instead of a member offset; the wrapper only
        // converts the UTF-16 literals to QString.
        const auto computed = [&](const XGroup& g, const char16_t* caption, int type, XFieldGetter getter,
                                  const QString& format, const QString& empty, unsigned list, unsigned cols, int width,
                                  const char16_t* help) {
            heads.AddComputedHead(g, QString::fromUtf16(caption), type, std::move(getter), format, empty, list, cols,
                                  width, QString::fromUtf16(help));
        };
        // Registers a read-only column filled from the named query column; the help text is always
        // empty.
        const auto view = [&](const XGroup& g, const char16_t* caption, const char* column, int type, int offset,
                              const QString& format, const QString& empty, unsigned list, unsigned cols, int width) {
            heads.AddViewColumnHead(g, QString::fromUtf16(caption), QString::fromUtf8(column), type, offset, format,
                                    empty, list, cols, width, none);
        };

        // Maps the ID column to m_nID with no edit, list or column flags.
        heads.AddViewColumnHead({}, QStringLiteral("PrimaryKey"), QStringLiteral("ID"), XIN, T_OFFSET(m_nID), none,
                                none, 0, 0, 0, none);
        heads.AddViewColumnHead({}, QStringLiteral("名称"), QStringLiteral("ItemTitle"), XSW, T_OFFSET(m_strName), none,
                                none, LIST_TITLE, COL_BRIEF | COL_VIEW, 0,
                                QStringLiteral("姓名，有重名时同时显示别名。"));
        // unique, but not a column of the table: checked in Validate over RealName||Petname
        heads.AddColumnHead({}, QStringLiteral("姓名和别名"), 0, QStringLiteral("FullName"), XSW,
                            T_OFFSET(m_strFullName), none, none, 0, 0, 0, none);
        heads.AddColumnHead({}, QStringLiteral("姓名"), IN_EDIT | IN_WEB_REQUIRED | IN_DUP_WARN,
                            QStringLiteral("RealName"), XSW, T_OFFSET(m_strRealName), none, none, 0, COL_DETAIL, 0,
                            none);
        heads.AddViewColumnHead({}, QStringLiteral("重名"), QStringLiteral("RptCount"), XIN, T_OFFSET(m_nRptCount),
                                QStringLiteral("%d 人"), nil, 0, COL_DETAIL, 0, QStringLiteral("不含自身的重名人数。"));
        heads.AddColumnHead({}, QStringLiteral("别名"), IN_EDIT | IN_WEB, QStringLiteral("Petname"), XSW,
                            T_OFFSET(m_strPetname), none, nil, 0, COL_DETAIL, 0,
                            QStringLiteral("小名、曾用名、英文名等，存在重名时可以以不同的别名区分。"));
        // The option text lists the values by index, separated by '|'.
        heads.AddHead({}, QStringLiteral("性别"), IN_EDIT | IN_WEB_REQUIRED, QStringLiteral("Sex"), XIN,
                      T_OFFSET(m_nSex), 0, 0, 1, QStringLiteral("男|女"), none, LIST_MARK, COL_SCHEMES, 0, none);
        heads.AddColumnHead({}, QStringLiteral("生日"), IN_EDIT | IN_WEB, QStringLiteral("Birthday"), XDT,
                            T_OFFSET(m_dtBirthday), none, none, 0, COL_SCHEMES, 0, none);
        heads.AddColumnHead({}, QStringLiteral("近似生日"), 0, QStringLiteral("BirthApprox"), XIN,
                            T_OFFSET(m_bBirthApprox), none, none, 0, 0, 0, none);
        // GetAge is not defined in this file; IsStudent also relies on it.
        computed({}, u"年龄", XNU, CHeads::Getter(&C::GetAge), QStringLiteral("≈%1.1f 岁"), none, LIST_MARK,
                 COL_SCHEMES, 4, u"");
        heads.AddColumnHead({}, QStringLiteral("民族"), IN_EDIT, QStringLiteral("Nation"), XSW, T_OFFSET(m_strNation),
                            none, unknown, 0, COL_DETAIL, 0, none);
        heads.AddColumnHead({}, QStringLiteral("政治面貌"), IN_EDIT | IN_WEB, QStringLiteral("Political"), XSW,
                            T_OFFSET(m_strPolitical), none, unknown, 0, COL_DETAIL, 0, none);
        heads.AddColumnHead({}, QStringLiteral("住址"), IN_EDIT | IN_WEB, QStringLiteral("AreaAddr"), XSW,
                            T_OFFSET(m_strAreaAddr), none, unknown, 0, COL_DETAIL, 0,
                            QStringLiteral("住址的大概位置，如小区名称。"));
        heads.AddColumnHead({}, QStringLiteral("详细住址"), IN_EDIT, QStringLiteral("ExactAddr"), XSW,
                            T_OFFSET(m_strExactAddr), none, unknown, 0, COL_DETAIL, 0,
                            QStringLiteral("住址的准确地址，如楼栋和门牌号。"));
        computed({}, u"身份证", XIN, CHeads::Getter(&C::HasIdCard), QStringLiteral("无|有"), none, 0, COL_VIEW, 0,
                 u"是否已登记身份证号。");
        heads.AddColumnHead({}, QStringLiteral("身份证号"), IN_EDIT | IN_WEB | IN_DUP_WARN, QStringLiteral("IDCard"),
                            XSW, T_OFFSET(m_strIDCard), none, unknown, 0, COL_DETAIL, 0,
                            QStringLiteral("输入身份证号后自动设定生日和性别。"));
        computed({}, u"籍贯", XSW, CHeads::Getter(&C::GetNativePlace), none, unknown, 0, COL_DETAIL, 0,
                 u"从身份证号（如有）中获取的籍贯。");
        // RightRole and RightData go through XRARE instead of T_OFFSET; SyncRights reaches them
        // through RightRole() and RightData().
        heads.AddHead({}, QStringLiteral("角色"), IN_EDIT, QStringLiteral("RightRole"), XIN, XRARE(m_nRightRole), 0, 0,
                      2, QStringLiteral("普通用户|操作员|管理员"), none, 0, COL_SCHEMES, 0, none);
        heads.AddColumnHead({}, QStringLiteral("权限数据"), 0, QStringLiteral("RightData"), XSW, XRARE(m_strRightData),
                            none, none, 0, 0, 0, none);
        // The editable form of RightData; GetAccess hides it from non-operators and GetEmptyText
        // picks its empty text by role.
        heads.AddColumnHead({}, QStringLiteral("权限"), IN_EDIT_OWN, none, XAR, T_OFFSET(m_rights), none,
                            QStringLiteral("全部"), 0, 0, 0, none);
        heads.AddHead({}, QStringLiteral("登录"), IN_EDIT, QStringLiteral("IsEnabled"), XIN, T_OFFSET(m_bEnabled), 1, 0,
                      1, QStringLiteral("禁止|允许"), none, 0, COL_SCHEMES, 0,
                      QStringLiteral("是否允许 Internet 登录访问。"));
        heads.AddViewColumnHead({}, QStringLiteral("微信用户"), QStringLiteral("WxBinds"), XIN, T_OFFSET(m_nWxBinds),
                                QStringLiteral("%d 名"), nil, 0, COL_VIEW | COL_DETAIL, 0,
                                QStringLiteral("绑定微信用户数量。"));

        // Every computed field of the résumé group reads either the employment line or the
        // education line.
        computed(resume, u"在职时间", XDR, CHeads::Getter(&C::GetWorkPeriod), none, unknown, 0, COL_VIEW | COL_DETAIL,
                 0, u"在本单位工作的入职日期和离职日期。");
        computed(resume, u"在职年限", XNU, CHeads::Getter(&C::GetWorkYears), QStringLiteral("%1.1f 年"), unknown, 0,
                 COL_DETAIL, 0, u"在本单位工作年限。");
        computed(resume, u"职务", XSW, CHeads::Getter(&C::GetPosition), none, unknown, 0, COL_DETAIL, 0,
                 u"在本单位工作的职务。");
        // Work type and education both show a line's m_nStage, so they share the same option list.
        computed(resume, u"类型", XIN, CHeads::Getter(&C::GetWorkType), TeacherStageOptions(), unsure, 0,
                 COL_VIEW | COL_DETAIL, 0, u"在本单位工作的类型。");
        // Shows GetEmployed: 0 left, 1 employed; -1 takes the empty text.
        computed(resume, u"在职", XIN, CHeads::Getter(&C::GetEmployed), QStringLiteral("离职|在职"), unsure,
                 LIST_MARK | LIST_GROUP_VIEW | LIST_GROUP_BRIEF, COL_SCHEMES, 0, u"在本单位工作的状态。");
        computed(resume, u"在校学生", XIN, CHeads::Getter(&C::IsStudent), QStringLiteral("否|是"), none, 0, COL_DETAIL,
                 0, u"根据登记最高学历自动判断的教师人才类型");
        computed(resume, u"毕业院校", XSW, CHeads::Getter(&C::GetSchool), none, unknown, 0, COL_VIEW | COL_DETAIL, 15,
                 u"最高学历的毕业院校。");
        computed(resume, u"专业", XSW, CHeads::Getter(&C::GetMajor), none, unknown, 0, COL_DETAIL, 6,
                 u"最高学历的毕业专业。");
        computed(resume, u"学历", XIN, CHeads::Getter(&C::GetEducation), TeacherStageOptions(), unknown, 0,
                 COL_VIEW | COL_DETAIL, 0, u"");
        computed(resume, u"学习时间", XDR, CHeads::Getter(&C::GetStudyPeriod), none, unknown, 0, COL_DETAIL, 0,
                 u"最高学历的学习时间。");
        computed(resume, u"毕业年限", XNU, CHeads::Getter(&C::GetGraduateYears), QStringLiteral("%1.1f 年"), unknown, 0,
                 COL_VIEW | COL_DETAIL, 3, u"最高学历的毕业年限。");
        computed({}, u"照片", XIN, CHeads::Getter(&C::GetPhotoCount), QStringLiteral("%d 张"), nil, 0,
                 COL_VIEW | COL_DETAIL, 1, u"已登记照片数量。");
        heads.AddColumnHead({}, QStringLiteral("照片"), IN_EDIT, none, XAR, T_OFFSET(m_photos), none, nil, 0, 0, 0,
                            none);
        // On the web a number is required; GetAccess can lock this list for staff with rights.
        heads.AddColumnHead({}, QStringLiteral("手机"), IN_EDIT | IN_WEB_REQUIRED, none, XAR, T_OFFSET(m_accounts),
                            none, unknown, 0, COL_SCHEMES, 16, none);
        heads.AddColumnHead({}, QStringLiteral("教授课程"), 0, none, XAR, T_OFFSET(m_courses), none, nil, 0,
                            COL_VIEW | COL_DETAIL, 0, none);

        // Schedule statistics read from the named query columns; MakeNewCopy zeroes them, and
        // Validate and GetDeleteError read m_nSchCur and m_nSchAll.
        view(sch, u"开始排课", "SchBgn", XDT, T_OFFSET(m_dtSchBgn), none, noRecord, 0, COL_DETAIL, 0);
        view(sch, u"结束排课", "SchEnd", XDT, T_OFFSET(m_dtSchEnd), none, noRecord, 0, COL_DETAIL, 0);
        view(sch, u"全部排课", "SchAll", XIN, T_OFFSET(m_nSchAll), perWeek, nil, 0, COL_DETAIL, 3);
        view(sch, u"当前排课", "SchCur", XIN, T_OFFSET(m_nSchCur), perWeek, nil, 0, COL_VIEW | COL_DETAIL, 2);
        view(sch, u"已排课", "schRcd", XIN, T_OFFSET(m_nSchRcd), times, nil, 0, COL_DETAIL, 2);
        // Attendance statistics; m_nRcdTimes counts every record line and blocks deletion in
        // GetDeleteError.
        view(rcd, u"首次考勤", "rcdMin", XDT, T_OFFSET(m_dtRcdMin), none, noRecord, 0, COL_DETAIL, 0);
        view(rcd, u"最近考勤", "rcdMax", XDT, T_OFFSET(m_dtRcdMax), none, noRecord, 0, COL_DETAIL, 0);
        view(rcd, u"已考勤", "rcdTimes", XIN, T_OFFSET(m_nRcdTimes), times, nil, 0, COL_DETAIL, 0);
        view(rcd, u"消课", "rcdCountIn", XIN, T_OFFSET(m_nRcdCountIn), times, nil, 0, COL_DETAIL, 0);
        view(rcd, u"请假", "rcdLeave", XIN, T_OFFSET(m_nRcdLeave), times, nil, 0, COL_DETAIL, 0);
        view(rcd, u"准时", "rcdMormal", XIN, T_OFFSET(m_nRcdMormal), times, nil, 0, COL_DETAIL, 0);
        view(rcd, u"迟到", "rcdLate", XIN, T_OFFSET(m_nRcdLate), times, nil, 0, COL_DETAIL, 0);
        view(rcd, u"缺勤", "rcdAbsent", XIN, T_OFFSET(m_nRcdAbsent), times, nil, 0, COL_DETAIL, 0);
        view(rcd, u"取消", "rcdCancel", XIN, T_OFFSET(m_nRcdCancel), times, nil, 0, COL_DETAIL, 0);
        view(rcd, u"待定", "rcdUncert", XIN, T_OFFSET(m_nRcdUncert), times, nil, 0, COL_DETAIL, 0);

        // No edit flags; MakeNewCopy clears the stored value.
        heads.AddColumnHead({}, QStringLiteral("密码"), 0, QStringLiteral("UserPassword"), XSW, XRARE(m_strPassword),
                            none, none, 0, 0, 0, none);
        heads.AddColumnHead({}, QStringLiteral("简历"), IN_EDIT | IN_WEB, none, XAR, T_OFFSET(m_resumes), none, none, 0,
                            0, 0, none);
        heads.AddColumnHead(wages, QStringLiteral("工资标准"), IN_EDIT, none, XAR, T_OFFSET(m_pays), none, none, 0, 0,
                            0, none);
        heads.AddColumnHead({}, QStringLiteral("备注"), IN_EDIT, QStringLiteral("RecordMemo"), XSW, T_OFFSET(m_strMemo),
                            none, QStringLiteral("空"), 0, COL_SCHEMES, 0, none);
        // Operation-log range; a non-zero end day blocks deletion in GetDeleteError.
        heads.AddViewColumnHead(oper, QStringLiteral("首次操作"), QStringLiteral("OperMin"), XDT, XRARE(m_oper.m_begin),
                                QStringLiteral("%Y-%#m-%#d %#H:%M"), noRecord, 0, COL_DETAIL, 0,
                                QStringLiteral("首次操作日期"));
        heads.AddViewColumnHead(oper, QStringLiteral("最近操作"), QStringLiteral("OperMax"), XDT, XRARE(m_oper.m_end),
                                QStringLiteral("%Y-%#m-%#d %#H:%M"), noRecord, LIST_SORT_DESC, COL_DETAIL, 0,
                                QStringLiteral("最近操作日期"));
        AddStampHeads(heads, STAMP_CREATED | STAMP_MODIFIED);
        // Row version field at m_nRowVersion.
        AddRowVersionHead(heads, T_OFFSET(m_nRowVersion));
    });
}

// The birthday default depends on the day it is asked for.
int CDBTeacher::GetDefault(const CHead* head) const
{
    // from the day the teacher is made, not the day the field table was first built
    if (head && head->m_nOffset == T_OFFSET(m_dtBirthday))
        return Today() - kDefaultAgeDays;
    // Every other head keeps the base default.
    return CXItem::GetDefault(head);
}

const CDBTeacherResume* CDBTeacher::GetEmploymentLine() const
{
    // Keeps the line here with the latest begin day; on a tie the earlier listed line stays, since
    // only a strictly later begin replaces it. Begins on days 100 and 200 give the day-200 line.
    const CDBTeacherResume* chosen = nullptr;
    for (const CDBTeacherResume* line : Lines(m_resumes))
        if (line->IsHere() && (!chosen || line->m_period.m_begin.Day() > chosen->m_period.m_begin.Day()))
            chosen = line;
    return chosen;
}

const CDBTeacherResume* CDBTeacher::GetEducationLine() const
{
    const CDBTeacherResume* chosen = nullptr;
    // Keeps the non-employment line with the lowest m_nStage; on a tie the earlier listed line
    // stays.
    for (const CDBTeacherResume* line : Lines(m_resumes))
        if (!line->IsEmployment() && (!chosen || line->m_nStage < chosen->m_nStage))
            chosen = line;
    return chosen;
}

double CDBTeacher::GetEmploymentEnd() const
{
    // Stays -1 when no line is here.
    double end = -1;
    for (const CDBTeacherResume* line : Lines(m_resumes)) {
        if (!line->IsHere())
            continue;
        // One open line returns 0 at once, whatever closed lines come after it: a line ending day
        // 500 plus an open line give 0.
        if (line->m_period.m_end.Day() == 0)
            return 0;
        // With every line here closed, the latest end wins: ends 500 and 800 give 800.
        end = std::max(end, line->m_period.m_end.Day());
    }
    return end;
}

CXDateRange CDBTeacher::GetWorkPeriod() const
{
    const CDBTeacherResume* line = GetEmploymentLine();
    // An empty range without an employment line.
    return line ? line->m_period : CXDateRange();
}

double CDBTeacher::GetWorkYears() const
{
    const CDBTeacherResume* line = GetEmploymentLine();
    // No line, or a line with no begin, counts as 0 years.
    if (!line || line->m_period.m_begin.Day() == 0)
        return 0;
    // An open line is measured up to today: begin 1000 and end 1730.48 give 2.0 years.
    const double end = line->m_period.m_end.Day() == 0 ? XDateTime::Today().Day() : line->m_period.m_end.Day();
    return (end - line->m_period.m_begin.Day()) / kDaysPerYear;
}

QString CDBTeacher::GetPosition() const
{
    const CDBTeacherResume* line = GetEmploymentLine();
    return line ? line->m_strDepartment : QString();
}

int CDBTeacher::GetWorkType() const
{
    const CDBTeacherResume* line = GetEmploymentLine();
    // -1 without an employment line, the same unknown value GetEmployed uses.
    return line ? line->m_nStage : -1;
}

int CDBTeacher::GetEmployed() const
{
    const CDBTeacherResume* line = GetEmploymentLine();
    if (!line)
        return -1;
    const XDateTime& end = line->m_period.m_end;
    // Open end means employed; an end before today means left; an end of today still counts as
    // employed for that day.
    return end.Day() != 0 && WholeDay(end) < Today() ? 0 : 1;
}

int CDBTeacher::IsStudent() const
{
    // A teacher with no résumé lines at all counts as a student.
    if (m_resumes.IsEmpty())
        return 1;
    const CDBTeacherResume* education = GetEducationLine();
    // An education line that ends after today still counts as studying.
    if (education && WholeDay(education->m_period.m_end) > Today())
        return 1;
    bool employed = false;
    // Any employment line counts here, not only one at this school.
    for (const CDBTeacherResume* line : Lines(m_resumes))
        employed = employed || line->IsEmployment();
    if (!employed)
        return 1;
    // Employed, with no education going on, the teacher is still a student under 22 by GetAge.
    return GetAge() < 22 ? 1 : 0;
}

QString CDBTeacher::GetSchool() const
{
    const CDBTeacherResume* line = GetEducationLine();
    return line ? line->m_strUnit : QString();
}

QString CDBTeacher::GetMajor() const
{
    const CDBTeacherResume* line = GetEducationLine();
    return line ? line->m_strDepartment : QString();
}

int CDBTeacher::GetEducation() const
{
    const CDBTeacherResume* line = GetEducationLine();
    return line ? line->m_nStage : -1;
}

CXDateRange CDBTeacher::GetStudyPeriod() const
{
    const CDBTeacherResume* line = GetEducationLine();
    return line ? line->m_period : CXDateRange();
}

double CDBTeacher::GetGraduateYears() const
{
    // a line without an end (still studying) has no years since graduation
    const CDBTeacherResume* line = GetEducationLine();
    if (!line || line->m_period.m_end.Day() == 0)
        return 0;
    // Today minus the end: 365.24 days after graduating gives 1.0 year.
    return (XDateTime::Today().Day() - line->m_period.m_end.Day()) / kDaysPerYear;
}

const CDBTeacherPay* CDBTeacher::GetPayOn(const XDateTime& day) const
{
    // Among the standards that apply on the day, the latest begin wins, so an overlap left in the
    // list is settled for the newer standard.
    const CDBTeacherPay* chosen = nullptr;
    for (const CDBTeacherPay* pay : Lines(m_pays))
        if (pay->AppliesOn(day) && (!chosen || pay->m_validity.m_begin.Day() > chosen->m_validity.m_begin.Day()))
            chosen = pay;
    return chosen;
}

void CDBTeacher::SyncRights(const CXItem* user)
{
    // With rows present, RightData is written from them; with none, rows are built from RightData.
    if (!m_rights.IsEmpty()) {
        // grants on modules this program run has no row for (not built here) are kept, so
        // saving a teacher never drops them
        CXMap map(RightRole() == ROLE_OPERATOR ? RightData() : QString());
        for (CDBTeacherRight* row : Lines(m_rights)) {
            // Each row is validated before its bits are read.
            row->Validate(user, false);
            if (RightRole() == ROLE_OPERATOR)
                map.SetText(row->m_nMduID, QString::number(row->GetBits()));
        }
        RightData() = map.ToXml();
        // Rows already exist, so none are built.
        return;
    }
    const CXMap map(RightData());
    // One row per module that is not hidden.
    for (const CModule* module : GetModules()) {
        if (module->IsHidden())
            continue;
        CDBTeacherRight* row = m_rights.CreateTyped();
        // The row's ID is the module ID, so each module has one row.
        row->m_nMduID = row->m_nID = module->GetMduID();
        row->m_nParentID = m_nID;
        // Only operators get stored bits; other roles keep a row's own default bits.
        if (RightRole() == ROLE_OPERATOR)
            row->SetBits(map.GetInt(module->GetMduID()));
        m_rights.Add(row);
        // Validated after Add, so the row is already in its array.
        row->Validate(user, false);
    }
}

int CDBTeacher::Validate(const CXItem* user, bool bCheckDuplicates)
{
    // Status from an earlier validation is dropped first.
    m_status.clear();
    // Runs first, so RightData is current before anything else is checked or saved.
    SyncRights(user);
    CheckPerson(true);
    // before the employment state below is judged from the lines
    if (bCheckDuplicates)
        for (CDBTeacherResume* line : Lines(m_resumes))
            line->ClearOwnSchoolName();
    // A teacher with current schedules but no pay standard is only warned, not stopped.
    if (m_nSchCur > 0 && m_pays.IsEmpty())
        AddStatusText(ST_WARN, nullptr, QStringLiteral("未制定工资标准！"));
    // Stops at the first bad number, so the message appears once.
    for (const CDBTeacherAccount* account : Lines(m_accounts)) {
        if (!IsMobileNumber(account->m_strName)) {
            AddStatusText(ST_STOP, &m_accounts, QStringLiteral("请输入 11 位数字的手机号！"));
            break;
        }
    }
    // a line that ends before it begins would count nowhere, or (read from one end) as employed
    for (const CDBTeacherResume* line : Lines(m_resumes)) {
        // GetPeriod, not m_period.
        const CXDateRange period = line->GetPeriod();
        // (an open line's end is day 0)
        if (!period.m_end.IsNull() && period.m_end.Day() != 0 && !period.m_begin.IsNull() &&
            std::floor(period.m_end.Day()) < std::floor(period.m_begin.Day())) {
            AddStatusText(ST_STOP, &m_resumes, QStringLiteral("简历中的“结束日期”不能早于“开始日期”！"));
            break;
        }
    }
    // Only when duplicates are checked and a name is given.
    if (bCheckDuplicates && !m_strRealName.isEmpty() &&
        FindDuplicate(m_nID, m_strFullName, QStringLiteral("TB_TEACHER"), QStringLiteral("RealName||Petname")))
        AddStatusText(ST_STOP, &m_strRealName, QStringLiteral("姓名和别名存在重复项。"));
    // the desktop login by name must find one user: a second desk user of a name would lock
    // the first out
    if (bCheckDuplicates && !m_strRealName.isEmpty() && CModuleTeacher::CanLogIn(*this) && DeskLoginNameTaken(*this))
        AddStatusText(ST_STOP, &m_strRealName, QStringLiteral("已有可登录的用户使用该姓名，请使用其它姓名！"));
    // Only teachers who may log in need unique login numbers.
    if (bCheckDuplicates && MayLogIn(*this))
        if (const QString taken = LoginNumberTaken(*this); !taken.isEmpty())
            AddStatusText(ST_STOP, &m_accounts,
                          QStringLiteral("手机号 %1 已是另一位可登录的教师的登录号码，请使用其它号码！").arg(taken));
    // -1 (no employment line here) falls to the default branch.
    switch (GetEmployed()) {
    case 1:
        AddStatusText(ST_GOOD, nullptr, QStringLiteral("在职"));
        break;
    case 0:
        AddStatusText(ST_GRAY, nullptr, QStringLiteral("离职"));
        break;
    default:
        // with lines listed, say what is missing: a line here, its unit left empty
        AddStatusText(ST_WARN, nullptr,
                      m_resumes.IsEmpty()
                          ? QStringLiteral("未填写工作简历！")
                          : QStringLiteral("简历中没有在本单位任职的全职或兼职记录（单位留空即为本单位）！"));
        // and what follows from it, which whoever saves him so is asked to accept
        AddStatusText(ST_WARN, nullptr, QStringLiteral("该教师不列为在职，不能排课，也不能登录。"));
        break;
    }
    // The base Validate's result is what the caller gets.
    return CXItem::Validate(user, bCheckDuplicates);
}

// Returning 0 hides the field from this user.
int CDBTeacher::GetAccess(const CHead* head, const CXItem* user) const
{
    // an operator's rights, and by an administrator only
    if (head && head->m_nOffset == T_OFFSET(m_rights) &&
        (RightRole() != ROLE_OPERATOR || (user && !MayDecideLogins(*user))))
        return 0;
    // the numbers of staff with rights are keys to their login
    if (head && head->m_nOffset == T_OFFSET(m_accounts) && GrantsRights(*this) && user && !MayDecideLogins(*user))
        return 0;
    // All other heads, and allowed users, follow the person base class.
    return CDBPersonT::GetAccess(head, user);
}

QString CDBTeacher::GetEmptyText(const CHead* head) const
{
    // Empty rights read by role: user, operator, and all other roles.
    if (head && head->m_nOffset == T_OFFSET(m_rights))
        return RightRole() == ROLE_USER       ? QStringLiteral("...")
               : RightRole() == ROLE_OPERATOR ? QStringLiteral("无")
                                              : QStringLiteral("全部");
    return CXItem::GetEmptyText(head);
}

QString CDBTeacher::GetDeleteError(const CXItem* user) const
{
    // Every blocking relation is collected, so one message names them all.
    QStringList names;
    if (Oper().m_end.Day() != 0)
        names << QStringLiteral("操作记录");
    if (m_nSchAll > 0)
        names << QStringLiteral("课程表");
    // any class-record line, not only consumed ones: leave, absence or pending lines would be
    // orphaned as well
    if (m_nRcdTimes > 0)
        names << QStringLiteral("课堂记录");
    // Names are joined with "、" into a single message.
    if (!names.isEmpty())
        return FormatString(u"已有关联的%s。", names.join(QStringLiteral("、")));
    // deleting staff with rights ends their login, which is an administrator's to end
    if (user && GrantsRights(*this) && !MayDecideLogins(*user))
        return LoginRefusalText(*this, XLoginAct::Delete);
    return CXItem::GetDeleteError(user);
}

void CDBTeacher::MakeNewCopy()
{
    // The person base class prepares the copy first.
    PrepareNewCopy(*this);
    // Empty stored password, so the copy does not take the source's login secret.
    StoredPassword().clear();
    m_nRptCount = 0;
    m_nWxBinds = 0;
    Oper() = CXDateRange();
    m_dtSchBgn = m_dtSchEnd = m_dtRcdMin = m_dtRcdMax = XDateTime(0.0);
    m_nSchAll = m_nSchCur = m_nSchRcd = 0;
    m_nRcdTimes = m_nRcdUncert = m_nRcdCountIn = m_nRcdLeave = m_nRcdMormal = m_nRcdLate = m_nRcdAbsent = m_nRcdCancel =
        0;
    // Taught courses belong to the source and are dropped.
    m_courses.RemoveAll();
    // A pay's m_nID is its teacher's ID; zeroing it unties the copied standards from the source
    // teacher until Validate sets it from the parent.
    for (CXItem* pay : m_pays)
        pay->m_nID = 0;
}
