/*
 * Builds the column table for a student's course line, formats its lesson-count breakdown and
 * derives its status text. StaticHeads binds most columns to member offsets, grouped by receipts,
 * schedule and class records, and adds computed date ranges. FormatText swaps in a breakdown
 * string for the remaining-lessons column. Validate rebuilds the status text from the line's
 * status, using the trial warning window from GetDemoWarnDays, and then hands over to the base
 * check.
 */
#include "CDBStudentCourse.h"

#include "CommandIds.h"
#include "FormatString.h"
#include "ResourceIds.h"
#include "TextUtils.h"
#include "XAppServices.h"

#include <QtCore/QVariant>

#include <atomic>

namespace {

// Overrides the stored preference while it is non-zero; SetDemoWarnDays(0) returns control to the
// preference.
std::atomic<int> g_demoWarnDays{0}; // 0: the preference decides

// A Day() of 0 marks an unset date, which yields empty text, so status messages read "试听" rather
// than showing a bogus date.
QString DateText(const XDateTime& date)
{
    return date.Day() == 0 ? QString() : date.Format(QStringLiteral("%Y年%#m月%#d日"));
}

} // namespace

// The in-memory override wins, then the "DemoWarnDays" setup value, then 60 days when the setting
// is absent.
int GetDemoWarnDays()
{
    if (const int days = g_demoWarnDays.load())
        return days;
    const QVariant value = AppServices().SetupValue(QStringLiteral("DemoWarnDays"));
    return value.isValid() ? value.toInt() : 60;
}
void SetDemoWarnDays(int days) { g_demoWarnDays.store(days); }

// Returns empty when all four counts are zero, so FormatText can fall back to the plain number.
// For example, total 20, consumed 5, invalid 3 and remained 12 give "20-5" plus "-3" in
// super/subscript form, then "=12". The invalid part is omitted when it is 0, and a negative
// invalid count shows with a "+" sign.
QString FormatLessonBreakdown(int total, int consumed, int invalid, int remained)
{
    if (total == 0 && consumed == 0 && invalid == 0 && remained == 0)
        return QString();
    const QString invalidPart = invalid == 0 ? QString() : AsciiToSupSub(FormatString(u"%+d", -invalid), false);
    return FormatString(u"%d-%d%s=%d", total, consumed, invalidPart, remained);
}

CHeads* CDBStudentCourse::StaticHeads()
{
    return BuildHeadsOnce<CDBStudentCourse>([](CHeads& heads) {
        using C = CDBStudentCourse;
        heads.m_strItemType = QStringLiteral("课程");
        heads.m_strItemUnit = QStringLiteral("门");
        heads.m_bGoodStatus = 1;
        heads.SetSqlResource(IDR_SQL_STUDENT_COURSE);
        const QString none, noRecord = QStringLiteral("无记录"), nil = QStringLiteral("无"),
                            times = QStringLiteral("%d 次");
        const XGroup rcp(ID_REL_RECEIPT), sch(ID_REL_EDUSCH), rcd(ID_REL_EDURCD);
        // Wraps AddViewColumnHead so captions and column names can be written as literals.
        const auto col = [&](const XGroup& g, const char16_t* caption, const char* column, int type, int offset,
                             const QString& format, const QString& empty, unsigned list, unsigned cols, int width,
                             const QString& help) {
            heads.AddViewColumnHead(g, QString::fromUtf16(caption), QString::fromUtf8(column), type, offset, format,
                                    empty, list, cols, width, help);
        };
        // Adds a display-only date-range column from a getter; "无记录" is shown when the range is
        // empty.
        const auto range = [&](const XGroup& g, const char16_t* caption, CXDateRange (C::*fn)() const, unsigned cols,
                               const QString& help) {
            heads.AddComputedHead(g, QString::fromUtf16(caption), XDR, CHeads::Getter(fn), none, noRecord, 0, cols, 0,
                                  help);
        };
        // Links the line to its student row. It has no caption flags, so it never shows in lists.
        col({}, u"ParentID", "StudentID", XIN, XOFFSET(C, m_nParentID), none, none, 0, 0, 0, none);
        // Course lookup column. Its offset of 0 means it is not bound to a member here.
        col({}, u"课程", "CourseID", XLK, 0, none, none, LIST_TITLE, COL_BRIEF | COL_DETAIL, 0, none);
        col({}, u"状态", "ItemStatus", XIN, XOFFSET(C, m_nItemStatus),
            QStringLiteral("试听|停课|超期|上课|超课|结课|退费|登记"), noRecord, LIST_MARK, COL_BRIEF | COL_DETAIL, 0,
            none);
        col(rcp, u"首次报名", "rcpPayMin", XDT, XOFFSET(C, m_rcpPayMin), none, noRecord, 0, 0, 0,
            QStringLiteral("首次报名日期"));
        col(rcp, u"最近报名", "rcpPayMax", XDT, XOFFSET(C, m_rcpPayMax), none, noRecord, 0, 0, 0,
            QStringLiteral("最近报名日期"));
        range(rcp, u"报名日期", &C::GetPayRange, COL_DETAIL, QStringLiteral("首次报名日期~最近报名日期"));
        col(rcp, u"已报名", "rcpPayTimes", XIN, XOFFSET(C, m_rcpPayTimes), times, nil, 0, COL_DETAIL, 0,
            QStringLiteral("累计报名次数"));
        col(rcp, u"报名金额", "rcpPaySum", XNU, XOFFSET(C, m_rcpPaySum), none, nil, 0, COL_DETAIL, 0,
            QStringLiteral("累计报名金额（已计入后期变更）"));
        col(rcp, u"最近变更", "rcpAltMax", XDT, XOFFSET(C, m_rcpAltMax), none, noRecord, 0, COL_DETAIL, 0, none);
        col(rcp, u"最近退费", "rcpRtrMax", XDT, XOFFSET(C, m_rcpRtrMax), none, noRecord, 0, COL_DETAIL, 0, none);
        col(rcp, u"退费次数", "rcpRtrTimes", XIN, XOFFSET(C, m_rcpRtrTimes), times, nil, 0, COL_DETAIL, 0, none);
        col(rcp, u"总课时", "rcpLessonAc", XIN, XOFFSET(C, m_rcpLessonAc), times, nil, 0, 0, 0,
            QStringLiteral("已计入后期变更的有效报名课时"));
        col(rcp, u"已消课时", "rcpCountIn", XIN, XOFFSET(C, m_rcpCountIn), times, nil, 0, 0, 0,
            QStringLiteral("累计已消课时"));
        col(rcp, u"失效课时", "rcpInvalid", XIN, XOFFSET(C, m_rcpInvalid), times, nil, 0, 0, 0,
            QStringLiteral("因退费或定期/短期课程超过有效期等原因失效的课时"));
        // FormatText replaces this column's text with the breakdown described in its help string.
        col(rcp, u"剩余课时", "rcpRemained", XIN, XOFFSET(C, m_rcpRemained), times, nil, LIST_MARK,
            COL_BRIEF | COL_DETAIL, 10, QStringLiteral("总课时-已消课时-当前消课(上标)±失效课时(下标)=剩余课时"));
        col(rcp, u"有效期", "rcpEndMax", XDT, XOFFSET(C, m_rcpEndMax), none, noRecord, 0, COL_BRIEF | COL_DETAIL, 0,
            QStringLiteral("计入后期变更的最终有效期，如果已退费，则是退费日期"));
        col(sch, u"开始排课", "SchBgn", XDT, XOFFSET(C, m_SchBgn), none, noRecord, 0, 0, 0, none);
        col(sch, u"结束排课", "SchEnd", XDT, XOFFSET(C, m_SchEnd), none, noRecord, 0, 0, 0, none);
        range(sch, u"排课日期", &C::GetSchRange, COL_DETAIL, none);
        col(sch, u"全部排课", "SchAll", XIN, XOFFSET(C, m_SchAll), QStringLiteral("%d 次/周"), nil, 0, COL_DETAIL, 3,
            none);
        col(sch, u"当前排课", "SchCur", XIN, XOFFSET(C, m_SchCur), QStringLiteral("%d 次/周"), nil, 0,
            COL_BRIEF | COL_DETAIL, 2, none);
        col(sch, u"已排课", "schRcd", XIN, XOFFSET(C, m_schRcd), times, nil, 0, COL_BRIEF | COL_DETAIL, 0, none);
        col(rcd, u"首次试听", "dmoMin", XDT, XOFFSET(C, m_dmoMin), none, noRecord, 0, 0, 0,
            QStringLiteral("首次试听日期"));
        col(rcd, u"最近试听", "dmoMax", XDT, XOFFSET(C, m_dmoMax), none, noRecord, 0, 0, 0,
            QStringLiteral("最近试听日期"));
        range(rcd, u"试听日期", &C::GetDemoRange, COL_BRIEF | COL_DETAIL, QStringLiteral("首次试听日期~最近试听日期"));
        col(rcd, u"试听", "dmoTimes", XIN, XOFFSET(C, m_dmoTimes), times, nil, 0, COL_BRIEF | COL_DETAIL, 0, none);
        col(rcd, u"首次考勤", "rcdMin", XDT, XOFFSET(C, m_rcdMin), none, noRecord, 0, 0, 0, none);
        col(rcd, u"最近考勤", "rcdMax", XDT, XOFFSET(C, m_rcdMax), none, noRecord, 0, 0, 0, none);
        range(rcd, u"考勤日期", &C::GetRcdRange, COL_DETAIL, none);
        col(rcd, u"已考勤", "rcdTimes", XIN, XOFFSET(C, m_rcdTimes), times, nil, 0, COL_BRIEF | COL_DETAIL, 0, none);
        col(rcd, u"消课", "rcdCountIn", XIN, XOFFSET(C, m_rcdCountIn), times, nil, 0, COL_BRIEF | COL_DETAIL, 0, none);
        col(rcd, u"请假", "rcdLeave", XIN, XOFFSET(C, m_rcdLeave), times, nil, 0, COL_BRIEF | COL_DETAIL, 0, none);
        col(rcd, u"准时", "rcdMormal", XIN, XOFFSET(C, m_rcdMormal), times, nil, 0, COL_BRIEF | COL_DETAIL, 0, none);
        col(rcd, u"迟到", "rcdLate", XIN, XOFFSET(C, m_rcdLate), times, nil, 0, COL_BRIEF | COL_DETAIL, 0, none);
        col(rcd, u"缺勤", "rcdAbsent", XIN, XOFFSET(C, m_rcdAbsent), times, nil, 0, COL_BRIEF | COL_DETAIL, 0, none);
        col(rcd, u"取消", "rcdCancel", XIN, XOFFSET(C, m_rcdCancel), times, nil, 0, COL_BRIEF | COL_DETAIL, 0, none);
        col(rcd, u"待定", "rcdUncert", XIN, XOFFSET(C, m_rcdUncert), times, nil, 0, COL_BRIEF | COL_DETAIL, 0, none);
    });
}

// Matches the head by member offset rather than by caption. The breakdown is used only when it is
// non-empty; otherwise the base formatter prints the number.
QString CDBStudentCourse::FormatText(const CHead* head, bool bUnit, bool bPrefix, bool bDisplay) const
{
    if (head && head->m_nOffset == XOFFSET(CDBStudentCourse, m_rcpRemained)) {
        const QString text = FormatLessonBreakdown(m_rcpLessonAc, m_rcpCountIn, m_rcpInvalid, m_rcpRemained);
        if (!text.isEmpty())
            return text;
    }
    return CXItem::FormatText(head, bUnit, bPrefix, bDisplay);
}

int CDBStudentCourse::Validate(const CXItem* user, bool bCheckDuplicates)
{
    // Cleared first so that repeated validation does not pile up status messages.
    m_status.clear();
    // A day number, so subtracting another Day() gives elapsed days.
    const int today = static_cast<int>(XDateTime::Today().Day());
    switch (m_nItemStatus) {
    case Trial:
        // Recent trials warn and old ones turn gray. For example, with a 60-day window and the
        // last trial 30 days ago, 30 < 60 gives ST_WARN. An unset m_dmoMax (Day 0) makes the
        // difference huge, so it shows gray.
        AddStatusText(today - static_cast<int>(m_dmoMax.Day()) < GetDemoWarnDays() ? ST_WARN : ST_GRAY, nullptr,
                      FormatString(u"%s试听", DateText(m_dmoMax)));
        break;
    case Paused:
        AddStatusText(ST_WARN, nullptr, QStringLiteral("停课！"));
        break;
    case Expired:
        // Counts the days since the final validity date. A refunded course takes the refund date
        // as its validity date.
        AddStatusText(ST_WARN, nullptr, FormatString(u"超有效期 %d 天！", today - static_cast<int>(m_rcpEndMax.Day())));
        break;
    case Overdrawn:
        // The remaining count is negative once overdrawn, so it is negated. A remaining count of
        // -3 shows as "超课时 3 次！".
        AddStatusText(ST_STOP, nullptr, FormatString(u"超课时 %d 次！", -m_rcpRemained));
        break;
    case Finished:
        AddStatusText(ST_GRAY, nullptr, FormatString(u"%s结课", DateText(m_rcdMax)));
        break;
    case Refunded:
        AddStatusText(ST_GRAY, nullptr, FormatString(u"%s退费！", DateText(m_rcpRtrMax)));
        break;
    // Other statuses add no status text.
    default:
        break;
    }
    // Runs after the status text is built, so the base check sees the fresh m_status.
    return CXItem::Validate(user, bCheckDuplicates);
}
