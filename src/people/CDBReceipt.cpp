/*
 * Defines the enrolment receipt: its field table, its reset and copy, the figures it computes from
 * its package, its adjustments and its later alterations, its validation, and its printing. A save
 * runs Validate, which calls ReadPackage, puts the value of every switched-off adjustment back to
 * its no-adjustment value, then calls Calculate, then runs the checks. Calculate must run before
 * CheckFigures and before the status messages, because both read the sums and the status it
 * writes. The kAdjusts table drives every place that deals with adjustments: Reset, the adjustment
 * texts, GetAccess, SetAdjustFlagsFromValues and the checks. MayCharge and ChargeRefusalText
 * decide whether a class day may be charged to a receipt, and explain why not.
 */
#include "CDBReceipt.h"
#include "RecordWriter.h"

#include "CModule.h"
#include "CXAccessor.h"
#include "CXDBSession.h"
#include "CommandIds.h"
#include "FieldRange.h"
#include "FormatString.h"
#include "QueryKeys.h"
#include "ResourceIds.h"
#include "Resources.h"
#include "TextUtils.h"
#include "OperLog.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

// Fields are identified by their byte offset in the receipt. The heads store these offsets,
// kAdjusts holds them, and GetAccess, GetRange and GetDefault compare head->m_nOffset against
// them.
#define RCP_OFFSET(member) XOFFSET(CDBReceipt, member)
// A member of the embedded package, as an offset in the receipt.
#define RCP_CHG(member) (XOFFSET(CDBReceipt, m_charge) + XOFFSET(CDBCharge, member))

namespace {

// The one long date format, shared by DateText and LongDateText.
const QString kLongDate = QStringLiteral("%Y年%#m月%#d日");

// A day number of 0 means no date, so it gives an empty text instead of a formatted zero date.
QString DateText(const XDateTime& date) { return date.Day() == 0 ? QString() : date.Format(kLongDate); }

// The parts of one adjustment: its flag, its value (of the type given) and its note, and the
// value that stands for no adjustment. The flag is not stored: the receipt view sets it where
// the value is another one, and validation puts that value back where the flag is off.
struct XAdjust
{
    // The caption listed by GetAdjustNames when the flag is on.
    const char16_t* name;
    // Offsets of the flag (an int), of the value and of the note (a QString), all read and written
    // through Member<T>.
    int flag, value, memo;
    int type; // XIN, XNU or XDT (its day number)
    // Compared with AdjustValue to derive the flag, and written back by Validate and Reset while
    // the flag is off.
    double none;
};

// The order of the rows fixes the order of the lines in the adjustment name, value and note texts.
// For the discount, no adjustment is 100 (percent, full price). For every other row it is 0, which
// for the start date is the day number that means no date.
const XAdjust kAdjusts[] = {
    {u"折扣", RCP_OFFSET(m_nAdjDcnt), RCP_OFFSET(m_nAdjDcntVal), RCP_OFFSET(m_strAdjDcntMemo), XIN, 100},
    {u"价格", RCP_OFFSET(m_nAdjPrice), RCP_OFFSET(m_fAdjPriceVal), RCP_OFFSET(m_strAdjPriceMemo), XNU, 0},
    {u"课时", RCP_OFFSET(m_nAdjLsn), RCP_OFFSET(m_nAdjLsnVal), RCP_OFFSET(m_strAdjLsnMemo), XIN, 0},
    {u"礼品", RCP_OFFSET(m_nAdjGift), RCP_OFFSET(m_fAdjGiftVal), RCP_OFFSET(m_strAdjGiftMemo), XNU, 0},
    {u"开课日期", RCP_OFFSET(m_nAdjBgn), RCP_OFFSET(m_dtAdjBgnVal), RCP_OFFSET(m_strAdjBgnMemo), XDT, 0},
    {u"有效期", RCP_OFFSET(m_nAdjValid), RCP_OFFSET(m_nAdjValidVal), RCP_OFFSET(m_strAdjValidMemo), XIN, 0},
};

// Reads any value as a double so that a single comparison with a.none serves all three types.
double AdjustValue(const CDBReceipt& r, const XAdjust& a)
{
    switch (a.type) {
    case XNU:
        return r.Member<double>(a.value);
    case XDT:
        // A date counts by its day number, so an unset date reads as 0 and equals its none.
        return r.Member<XDateTime>(a.value).Day();
    default:
        return r.Member<int>(a.value);
    }
}

// The inverse of AdjustValue: writes a double back into the member in its own type.
void SetAdjustValue(CDBReceipt& r, const XAdjust& a, double value)
{
    switch (a.type) {
    case XNU:
        r.Member<double>(a.value) = value;
        break;
    case XDT:
        // Rebuilds the date from its day number; a value of 0 gives the empty date.
        r.Member<XDateTime>(a.value) = XDateTime(value);
        break;
    default:
        // The conversion truncates toward zero. The values that reach it are the none values or
        // values held within their ranges.
        r.Member<int>(a.value) = static_cast<int>(value);
        break;
    }
}

// The most lessons a receipt's own adjustment adds, and the most days its validity adjustment
// adds: far beyond any school's gift, and small enough that no figure built on them overflows.
constexpr int kMostLessonsAdded = 9999;
constexpr int kMostDaysAdded = 36500;

// A wide figure as the int member that shows it, held where its negation is one too (the
// overdrawn lessons are said as a positive count).
int ClampedInt(long long value) { return static_cast<int>(std::clamp<long long>(value, -INT_MAX, INT_MAX)); }

// The lessons and validity days the periods bought give, before any adjustment; in a wide type,
// so that a package or quantity from an older file or a book cannot overflow them.
long long StandardLessons(const CDBReceipt& r) { return static_cast<long long>(r.m_nPayNum) * r.m_charge.m_nLessonNum; }
// With the demo package, 2 periods of 183 days give 366 days.
long long StandardDays(const CDBReceipt& r) { return static_cast<long long>(r.m_nPayNum) * r.m_charge.m_nValidDays; }

// Unlike DateText, a day of 0 is still formatted. The callers pass only kLastCalendarDay or a
// start day that has been checked to be nonzero.
QString LongDateText(double day) { return XDateTime(day).Format(kLongDate); }

// a <= b for dates, equal within half a second counting as equal
bool NotAfter(const XDateTime& a, const XDateTime& b) { return a < b || a == b; }

// Whether the receipt was refunded before the day.
bool RefundedBefore(const CDBReceipt& receipt, const XDateTime& day)
{
    // True only when a refund date exists and the day falls strictly after it. With a refund on
    // day 100, a class on day 100 gives NotAfter(100, 100), which is true, so the day is not
    // refunded. Day 101 is refunded.
    return receipt.m_dtAltRtr.Day() != 0 && !NotAfter(day.DateOnly(), receipt.m_dtAltRtr.DateOnly());
}

} // namespace

bool PeriodHolds(const CDBReceipt& receipt, const XDateTime& day)
{
    // Both bounds are inclusive. The start is the one set when the receipt was made. The end is
    // m_dtValidEnd, which includes the alterations and is cut short by a refund. The caller passes
    // a day already reduced to its date.
    return NotAfter(receipt.m_validity.m_begin.DateOnly(), day) && NotAfter(day, receipt.m_dtValidEnd.DateOnly());
}

// The refund is checked first, for any package. Only a periodic or short-term package is then held
// to its period, so a counted long-term package may charge a day outside its validity.
bool MayCharge(const CDBReceipt& receipt, const XDateTime& classDate)
{
    const XDateTime day = classDate.DateOnly();
    if (RefundedBefore(receipt, day))
        return false;
    // A nonzero class type is the "定期" (periodic) setting, and a nonzero fixed-date flag is the
    // short-term setting; see the help texts of these heads.
    const bool periodic = receipt.m_charge.m_nClassType != 0 || receipt.m_charge.m_nFixedDate != 0;
    return !periodic || PeriodHolds(receipt, day);
}

// Follows the order of MayCharge's tests, so it names the reason MayCharge refused. A day that is
// neither refunded nor before the start is reported as past the end, so the function only makes
// sense for a day that MayCharge refused.
QString ChargeRefusalText(const CDBReceipt& receipt, const XDateTime& classDate)
{
    const XDateTime day = classDate.DateOnly();
    if (RefundedBefore(receipt, day))
        return FormatString(u"收据%s已于%s退费，不能消此课！", receipt.m_strName, DateText(receipt.m_dtAltRtr));
    // Only the start needs a test here; the end is what remains once the refund and the start are
    // ruled out.
    if (day < receipt.m_validity.m_begin.DateOnly())
        return FormatString(u"收据%s有效期自%s起，不能消此课！", receipt.m_strName,
                            DateText(receipt.m_validity.m_begin));
    return FormatString(u"收据%s有效期至%s，不能消此课！", receipt.m_strName, DateText(receipt.m_dtValidEnd));
}

// ---------------------------------------------------------------------------------------
// The receipt's field table

CHeads* CDBReceipt::StaticHeads()
{
    // The table is built once per class. The order of the Add calls is the field order, which the
    // row-version head at the end depends on.
    return BuildHeadsOnce<CDBReceipt>([](CHeads& heads) {
        heads.m_strItemType = QStringLiteral("报名收据");
        heads.m_strItemUnit = QStringLiteral("项");
        heads.m_strTable = QStringLiteral("TB_RECEIPT");
        heads.m_bGoodStatus = 1;
        heads.SetSqlResource(IDR_SQL_RECEIPT);
        // Shared texts: none leaves a format or an empty-text unset. The others are what a field
        // shows when it has no value, or count formats reused by several heads.
        const QString none, nothing = QStringLiteral("无"), empty = QStringLiteral("空"),
                            noRecord = QStringLiteral("无记录"), pending = QStringLiteral("..."),
                            longTerm = QStringLiteral("长期"), lessons = QStringLiteral("%d 次"),
                            weekly = QStringLiteral("%d 次/周");
        // Flag format: index 0 shows 无 (off) and index 1 shows 有 (on).
        const QString onOff = QStringLiteral("无|有");
        const XGroup charge(u"课时包"), adjust(u"调整"), alter(u"后期变更"), stats(u"统计"), print(u"打印");
        const QString pkgHelp = QStringLiteral("课时包设定");
        // Adds the three heads of one adjustment to the adjust group: the switch, the value with
        // its default and range, and the note. The calls below add the adjustments in the same
        // order as kAdjusts.
        const auto adjustHeads = [&](const char16_t* flagCaption, const char* flagColumn, int flag,
                                     const char16_t* valueCaption, const char* valueColumn, int type, int value,
                                     int def, int min, int max, const QString& format, const char16_t* memoCaption,
                                     const char* memoColumn, int memo) {
            // the flags are the view's: derived from the values, never stored
            heads.AddColumnHead(adjust, QString::fromUtf16(flagCaption), IN_EDIT | IN_WEB,
                                QString::fromUtf8(flagColumn), XIN, flag, onOff, none, 0, COL_DETAIL | COL_PRINT, 0,
                                none);
            // def, min and max here are the value's default and range. GetDefault and GetRange
            // replace these for the start date, the lessons and the validity.
            Decisive(heads.AddHead(adjust, QString::fromUtf16(valueCaption), IN_EDIT | IN_WEB,
                                   QString::fromUtf8(valueColumn), type, value, def, min, max, format, nothing, 0,
                                   COL_DETAIL | COL_PRINT, 0, none));
            heads.AddColumnHead(adjust, QString::fromUtf16(memoCaption), IN_EDIT | IN_WEB,
                                QString::fromUtf8(memoColumn), XSW, memo, none, empty, 0, COL_DETAIL | COL_PRINT, 0,
                                QString::fromUtf16(memoCaption));
        };

        // The primary key is a view column and is not edited.
        heads.AddViewColumnHead({}, QStringLiteral("PrimaryKey"), QStringLiteral("ID"), XIN, RCP_OFFSET(m_nID), none,
                                none, 0, 0, 0, none);
        heads.AddColumnHead({}, QStringLiteral("编号"), IN_EDIT | IN_DUP_REFUSE, QStringLiteral("KeyName"), XSW,
                            RCP_OFFSET(m_strName), none, empty, 0, COL_ALL | COL_PRINT, 0, none);
        // The payment day defaults to today and its upper bound is today. GetAccess locks it once
        // the receipt is saved.
        Decisive(heads.AddHead({}, QStringLiteral("日期"), IN_EDIT | IN_WEB, QStringLiteral("PayDate"), XDT,
                               RCP_OFFSET(m_dtDate), kToday, 0, kToday, none, none,
                               LIST_TITLE | LIST_GROUP_VIEW | LIST_SORT_DESC, COL_ALL | COL_PRINT, 0, none));
        // Locked by GetAccess once the receipt is saved, together with the date.
        heads.AddColumnHead({}, QStringLiteral("学员"), IN_EDIT | IN_WEB_REQUIRED, QStringLiteral("StudentID"), XLK,
                            RCP_OFFSET(m_student), none, none, LIST_TITLE, COL_SCHEMES | COL_PRINT, 0,
                            QStringLiteral("交款学员"));
        heads.AddColumnHead({}, QStringLiteral("交款人"), IN_EDIT | IN_WEB, QStringLiteral("Payer"), XSW,
                            RCP_OFFSET(m_strPayer), none, QStringLiteral("本人"), 0, COL_DETAIL | COL_PRINT, 0,
                            QStringLiteral("未成年学员报名时应指定实际交款人"));
        // This head has no column of its own. ReadPackage fills it from the package's course
        // lines, and GetRelateQuery reads it back.
        heads.AddColumnHead({}, QStringLiteral("课程"), IN_WEB, QString(), XAR, RCP_OFFSET(m_courses), none, none,
                            LIST_TITLE, COL_SCHEMES | COL_PRINT, 10,
                            QStringLiteral("此报名收据的适用课程，通常是一个，允许多门适用课程，此时这此课程可 "
                                           "“共用课时”"));
        // GetRelateQuery narrows the choice to packages on sale on the payment day, and, once
        // lessons are bound, to these courses.
        heads.AddColumnHead(charge, QStringLiteral("课时包"), IN_EDIT | IN_WEB_REQUIRED, QStringLiteral("ChargeID"),
                            XLK, RCP_OFFSET(m_charge), none, none, 0, COL_SCHEMES | COL_PRINT, 20,
                            QStringLiteral("此报名收据所执行的课时包"));
        // The package's settings are shown from the copy held inside the receipt (the RCP_CHG
        // offsets), not from the package record itself.
        heads.AddViewColumnHead(
            charge, QStringLiteral("计费"), QStringLiteral("ClassType"), XIN, RCP_CHG(m_nClassType),
            QStringLiteral("计次|定期"), none, 0, COL_SCHEMES | COL_PRINT, 0,
            QStringLiteral(
                "课时包设定：计次或定期。计次时当上课达到规定的次数后结课，定期时不计上课次数，报名收据在超出 "
                "“有效期” 或 “排课日” 后结课"));
        heads.AddViewColumnHead(
            charge, QStringLiteral("排课"), QStringLiteral("FixedDate"), XIN, RCP_CHG(m_nFixedDate),
            QStringLiteral("长期|短期"), none, 0, COL_SCHEMES | COL_PRINT, 0,
            QStringLiteral("课时包设定：长期或短期。长期指长年开设无中断的课程，例如多数艺术类课程，“计费方式” 为 "
                           "“计次” 时，报名收据在超出 “有效期” "
                           "后不会自动结课，短期指在固定时期开设的课程、例如多数文化类课程，此时无论何种 "
                           "“计费方式”，报名收据在超出 “排课日” 后结课"));
        heads.AddViewColumnHead(charge, QStringLiteral("单价"), QStringLiteral("UnitPrice"), XNU, RCP_CHG(m_fUnitPrice),
                                QStringLiteral("¥%1.2f /次"), none, 0, COL_DETAIL | COL_PRINT, 0, pkgHelp);
        heads.AddViewColumnHead(charge, QStringLiteral("每期课时"), QStringLiteral("LessonNum"), XIN,
                                RCP_CHG(m_nLessonNum), QStringLiteral("%d 次/期"), none, 0, COL_DETAIL | COL_PRINT, 0,
                                pkgHelp);
        heads.AddViewColumnHead(charge, QStringLiteral("每期价格"), QStringLiteral("ChgPrice"), XNU,
                                RCP_CHG(m_fChgPrice), none, none, 0, COL_DETAIL | COL_PRINT, 0, pkgHelp);
        heads.AddComputedHead({}, QStringLiteral("开结课日期"), XDR, CHeads::Getter(&CDBReceipt::GetUsefulRange), none,
                              longTerm, 0, COL_DETAIL, 0, QStringLiteral("短期排课方式时的开课日期和结课日期"));
        heads.AddViewColumnHead(charge, QStringLiteral("开课日期"), QStringLiteral("UsefulBgn"), XDT,
                                RCP_CHG(m_dtUsefulBgn), none, longTerm, 0, COL_DETAIL | COL_PRINT, 0,
                                QStringLiteral("短期排课方式时的开课日期"));
        heads.AddViewColumnHead(charge, QStringLiteral("结课日期"), QStringLiteral("UsefulEnd"), XDT,
                                RCP_CHG(m_dtUsefulEnd), none, longTerm, 0, COL_DETAIL | COL_PRINT, 0,
                                QStringLiteral("短期排课方式时的结课日期"));
        heads.AddViewColumnHead(charge, QStringLiteral("有效期长"), QStringLiteral("ValidDays"), XIN,
                                RCP_CHG(m_nValidDays), QStringLiteral("%d 天"), none, 0, COL_DETAIL | COL_PRINT, 0,
                                QStringLiteral("长期排课方式时的有效期长"));
        // These three computed texts walk kAdjusts and list one line for each switched-on
        // adjustment. Their lines match up row by row.
        heads.AddComputedHead(adjust, QStringLiteral("调整项"), XSW, CHeads::Getter(&CDBReceipt::GetAdjustNames), none,
                              none, 0, COL_PRINT, 0,
                              QStringLiteral("开具本收据时有调整的项，包括折扣、价格、课时、有效期、开课日期、礼品"));
        heads.AddComputedHead(adjust, QStringLiteral("调整"), XSW, CHeads::Getter(&CDBReceipt::GetAdjustValues), none,
                              nothing, 0, COL_VIEW | COL_PRINT, 10,
                              QStringLiteral("开具本收据时的调整值，包括折扣、价格、课时、有效期、上课日期、礼品"));
        heads.AddComputedHead(adjust, QStringLiteral("调整说明"), XSW, CHeads::Getter(&CDBReceipt::GetAdjustMemos),
                              none, none, 0, COL_PRINT, 0,
                              QStringLiteral("开具本收据时的调整说明，包括折扣、价格、课时、有效期、上课日期、礼品"));
        // The discount is a percentage: its default 100 is full price, and its range of 10 to 100
        // takes off at most 90%.
        adjustHeads(u"折扣", "AdjDcnt", RCP_OFFSET(m_nAdjDcnt), u"折扣值", "AdjDcntVal", XIN, RCP_OFFSET(m_nAdjDcntVal),
                    100, 10, 100, QStringLiteral("%d %"), u"折扣说明", "AdjDcntMemo", RCP_OFFSET(m_strAdjDcntMemo));
        // The format prints the sign, because a price adjustment may raise or lower the amount.
        adjustHeads(u"价格调整", "AdjPrice", RCP_OFFSET(m_nAdjPrice), u"价格调整值", "AdjPriceVal", XNU,
                    RCP_OFFSET(m_fAdjPriceVal), 0, 0, 0, QStringLiteral("¥%+1.2f"), u"价格调整说明", "AdjPriceMemo",
                    RCP_OFFSET(m_strAdjPriceMemo));
        adjustHeads(u"课时调整", "AdjLsn", RCP_OFFSET(m_nAdjLsn), u"课时调整值", "AdjLsnVal", XIN,
                    RCP_OFFSET(m_nAdjLsnVal), 0, 0, 0, QStringLiteral("%+d 次"), u"课时调整说明", "AdjLsnMemo",
                    RCP_OFFSET(m_strAdjLsnMemo));
        adjustHeads(u"礼品", "AdjGift", RCP_OFFSET(m_nAdjGift), u"礼品价值", "AdjGiftVal", XNU,
                    RCP_OFFSET(m_fAdjGiftVal), 0, 0, 0, QStringLiteral("礼 ¥%1.2f"), u"礼品说明", "AdjGiftMemo",
                    RCP_OFFSET(m_strAdjGiftMemo));
        // Without a format of its own, the date shows as a plain date. GetRange keeps it within
        // the package's course period, and GetDefault offers the payment day.
        adjustHeads(u"上课日调整", "AdjBgn", RCP_OFFSET(m_nAdjBgn), u"上课日调整至", "AdjBgnVal", XDT,
                    RCP_OFFSET(m_dtAdjBgnVal), 0, 0, 0, none, u"上课日调整说明", "AdjBgnMemo",
                    RCP_OFFSET(m_strAdjBgnMemo));
        // GetRange sets the real bounds from the standard days and the calendar. GetAccess hides
        // this field for a short-term package.
        adjustHeads(u"有效期调整", "AdjValid", RCP_OFFSET(m_nAdjValid), u"有效期调整值", "AdjValidVal", XIN,
                    RCP_OFFSET(m_nAdjValidVal), 0, 0, 0, QStringLiteral("%+d 天"), u"有效期调整说明", "AdjValidMemo",
                    RCP_OFFSET(m_strAdjValidMemo));
        // Between 1 and 99 periods. For a short-term package, Calculate forces 1 and GetAccess
        // allows reading only.
        heads.AddHead({}, QStringLiteral("数量"), IN_EDIT | IN_WEB, QStringLiteral("PayNum"), XIN,
                      RCP_OFFSET(m_nPayNum), 1, 1, 99, QStringLiteral("%d 期"), none, 0,
                      COL_VIEW | COL_DETAIL | COL_PRINT, 0, none);
        // Written by Calculate as standard lessons plus the lesson adjustment.
        heads
            .AddViewColumnHead({}, QStringLiteral("课时"), QStringLiteral("Lesson"), XIN, RCP_OFFSET(m_nLesson),
                               lessons, pending, LIST_TITLE, COL_BRIEF | COL_DETAIL | COL_PRINT, 0,
                               QStringLiteral("开具收据时的实际课时=标准课时+课时调整（未计入后期变更）"))
            ->m_nHttpNew = 1;
        const QString bgnHelp = QStringLiteral("开具收据时根据课时包和调整确定的开始上课日期（未计入后期变更）");
        // Calculate sets both ends. The two view columns that follow show the same start and end
        // separately.
        heads
            .AddMemberHead({}, QStringLiteral("有效期"), XDR, RCP_OFFSET(m_validity), none, pending, 0, COL_PRINT, 0,
                           bgnHelp)
            ->m_nHttpNew = 1;
        heads.AddViewColumnHead({}, QStringLiteral("生效日期"), QStringLiteral("Bgn"), XDT,
                                RCP_OFFSET(m_validity.m_begin), none, pending, 0, COL_PRINT, 0, bgnHelp);
        heads.AddViewColumnHead({}, QStringLiteral("失效日期"), QStringLiteral("PayValid"), XDT,
                                RCP_OFFSET(m_validity.m_end), none, pending, 0, COL_PRINT, 0,
                                QStringLiteral("开具收据时根据课时包和调整确定的报名有效期（未计入后期变更）"));
        // Written by Calculate; GetPayUpper spells this amount in Chinese capital figures.
        heads
            .AddViewColumnHead({}, QStringLiteral("金额"), QStringLiteral("Pay"), XNU, RCP_OFFSET(m_fPay), none,
                               pending, 0, COL_BRIEF | COL_DETAIL | COL_PRINT, 0,
                               QStringLiteral("开具收据时的实收金额=标准价格*折扣+价格调整（未计入后期变更）"))
            ->m_nHttpNew = 1;
        heads.AddComputedHead({}, QStringLiteral("大写金额"), XSW, CHeads::Getter(&CDBReceipt::GetPayUpper), none,
                              pending, 0, COL_DETAIL | COL_PRINT, 0, none);
        heads.AddColumnHead({}, QStringLiteral("支付方式"), IN_EDIT | IN_WEB_REQUIRED, QStringLiteral("PayType"), XSW,
                            RCP_OFFSET(m_strPayType), none, empty, 0, COL_DETAIL | COL_PRINT, 0,
                            QStringLiteral("现金、支付宝、微信、POS 等"));
        // The user comes from the creation stamp, so it names the user who issued the receipt, not
        // the one who last edited it.
        heads.AddComputedHead(
            {}, QStringLiteral("经手人"), XSW,
            [](const CXItem& r, int) -> XFieldValue { return StampUser(r.Created()); }, none, nothing, 0,
            COL_VIEW | COL_DETAIL | COL_PRINT, 0, QStringLiteral("开具此收据的用户"));
        heads.AddViewColumnHead({}, QStringLiteral("新报名"), QStringLiteral("NewCheckIn"), XIN,
                                RCP_OFFSET(m_nNewCheckIn), QStringLiteral("否|是"), none, 0, COL_SCHEMES, 0,
                                QStringLiteral("本报名收据对应的课程是否是该学员首次报名"));
        heads.AddViewColumnHead({}, QStringLiteral("已续费"), QStringLiteral("HasRenew"), XIN, RCP_OFFSET(m_nHasRenew),
                                QStringLiteral("否|是"), none, 0, COL_SCHEMES, 0,
                                QStringLiteral("本报名收据对应的课程是否已有续费"));
        heads.AddColumnHead({}, QStringLiteral("备注"), IN_EDIT | IN_WEB, QStringLiteral("RecordMemo"), XSW,
                            RCP_OFFSET(m_strMemo), none, empty, 0, COL_SCHEMES | COL_PRINT, 0, none);
        // Alterations exist only on a saved receipt: GetAccess hides them while m_nID is 0.
        // Calculate sums them into the fields below.
        heads.AddColumnHead(alter, QStringLiteral("后期变更"), IN_EDIT, QString(), XAR, RCP_OFFSET(m_alters), none,
                            noRecord, 0, COL_SCHEMES, 15,
                            QStringLiteral("开具收据之后的变更项，包括价格、课时、有效期、退费"));
        heads.AddViewColumnHead(alter, QStringLiteral("变更金额"), QStringLiteral("AltPrice"), XNU,
                                RCP_OFFSET(m_fAltPrice), QStringLiteral("¥+%1.2f"), nothing, 0, COL_DETAIL, 0,
                                QStringLiteral("开具收据之后变更的价格"));
        heads.AddViewColumnHead(alter, QStringLiteral("变更课时"), QStringLiteral("AltLesson"), XIN,
                                RCP_OFFSET(m_nAltLesson), QStringLiteral("%+d 次"), nothing, 0, COL_DETAIL, 0,
                                QStringLiteral("开具收据之后变更的课时数"));
        heads.AddViewColumnHead(alter, QStringLiteral("变更有效期"), QStringLiteral("AltValid"), XIN,
                                RCP_OFFSET(m_nAltValid), QStringLiteral("%+d 天"), nothing, 0, COL_DETAIL, 0,
                                QStringLiteral("开具收据之后变更的有效期长"));
        heads.AddViewColumnHead(alter, QStringLiteral("最近变更"), QStringLiteral("AltMax"), XDT,
                                RCP_OFFSET(m_dtAltMax), none, noRecord, 0, COL_DETAIL, 0,
                                QStringLiteral("最近变更日期"));
        heads.AddViewColumnHead(alter, QStringLiteral("最近退费"), QStringLiteral("AltRtr"), XDT,
                                RCP_OFFSET(m_dtAltRtr), none, noRecord, 0, COL_DETAIL, 0,
                                QStringLiteral("最近退费日期"));
        // These schedule and attendance counts are not computed in this file. Calculate,
        // GetDeleteError and GetRelateQuery read m_nSchCur and m_nCountIn.
        heads.AddViewColumnHead(ID_REL_EDUSCH, QStringLiteral("全部排课"), QStringLiteral("SchAll"), XIN,
                                RCP_OFFSET(m_nSchAll), weekly, nothing, 0, COL_DETAIL, 0,
                                QStringLiteral("报名学员对应课程的全部课程表"));
        heads.AddViewColumnHead(ID_REL_EDUSCH, QStringLiteral("当前排课"), QStringLiteral("SchCur"), XIN,
                                RCP_OFFSET(m_nSchCur), weekly, nothing, 0, COL_DETAIL, 0,
                                QStringLiteral("报名学员对应课程的当前课程表"));
        heads.AddViewColumnHead(ID_REL_EDURCD, QStringLiteral("已消课时"), QStringLiteral("CountIn"), XIN,
                                RCP_OFFSET(m_nCountIn), lessons, nothing, 0, 0, 0, QStringLiteral("累计已消课时"));
        heads.AddViewColumnHead(ID_REL_EDURCD, QStringLiteral("失效课时"), QStringLiteral("LsnInvalid"), XIN,
                                RCP_OFFSET(m_nLsnInvalid), lessons, nothing, 0, 0, 0,
                                QStringLiteral("因退费或定期/短期课程超过有效期等原因失效的课时"));
        heads.AddViewColumnHead(ID_REL_EDURCD, QStringLiteral("首次考勤"), QStringLiteral("rcdMin"), XDT,
                                RCP_OFFSET(m_rcd.m_begin), none, noRecord, 0, COL_DETAIL, 0, none);
        heads.AddViewColumnHead(ID_REL_EDURCD, QStringLiteral("最近考勤"), QStringLiteral("rcdMax"), XDT,
                                RCP_OFFSET(m_rcd.m_end), none, noRecord, 0, COL_DETAIL, 0, none);
        // The statistics group is entirely Calculate's output: the amount, lessons, zeroing,
        // remaining lessons, final end and status.
        heads.AddViewColumnHead(stats, QStringLiteral("有效金额"), QStringLiteral("PayEnd"), XNU, RCP_OFFSET(m_fPayEnd),
                                none, none, 0, COL_VIEW | COL_DETAIL, 0, QStringLiteral("计入后期变更后的有效金额"));
        heads.AddViewColumnHead(stats, QStringLiteral("实际课时"), QStringLiteral("LessonEnd"), XIN,
                                RCP_OFFSET(m_nLessonEnd), lessons, nothing, 0, COL_DETAIL, 0,
                                QStringLiteral("计入后期变更后的有效课时"));
        heads.AddViewColumnHead(stats, QStringLiteral("已清零"), QStringLiteral("ZeroLesson"), XIN,
                                RCP_OFFSET(m_nZeroLesson), none, none, 0, 0, 0,
                                QStringLiteral("本报名收据的剩余课时是否因退费或超期原因清零"));
        // FormatText writes this field out as a sum that takes the current selection into account.
        heads.AddViewColumnHead(stats, QStringLiteral("剩余课时"), QStringLiteral("Remained"), XIN,
                                RCP_OFFSET(m_nRemained), lessons, nothing, 0, COL_ALL, 10,
                                QStringLiteral("总课时-已消课时-当前消课(上标)±失效课时(下标)=剩余课时"));
        heads.AddViewColumnHead(stats, QStringLiteral("最终有效期"), QStringLiteral("ValidEnd"), XDT,
                                RCP_OFFSET(m_dtValidEnd), none, noRecord, 0, COL_ALL, 0,
                                QStringLiteral("计入后期变更后的有效期，如果已退费，则是退费日期"));
        // The status format is indexed by m_nItemStatus, and its first entry is empty.
        heads.AddViewColumnHead(stats, QStringLiteral("状态"), QStringLiteral("ItemStatus"), XIN,
                                RCP_OFFSET(m_nItemStatus), QStringLiteral("|停课|超期|上课|超课|结课|退费"), none,
                                LIST_MARK | LIST_GROUP_BRIEF, COL_ALL, 0, none);
        // A print-only row getter; AddRowCountKeyword tells the renderer how many rows to make
        // from it.
        heads.AddComputedHead(print, QStringLiteral("ID"), XRW, CHeads::RowGetter(&CDBReceipt::GetRowNumber), none,
                              none, 0, COL_PRINT, 0,
                              QStringLiteral("报名课时数。仅用于打印，所在的表格行将被复制出多行，行数量对应于报名课时"
                                             "数，其所在位置被替换成从 1 开始递增的序号。"));
        AddStampHeads(heads, STAMP_CREATED | STAMP_PRINTED | STAMP_MODIFIED | STAMP_NOTIFIED);
        // m_bSelected and m_bOrgSelected change what FormatText shows for the remaining lessons.
        heads.AddValueHead({}, QStringLiteral("选中状态"), XIN, RCP_OFFSET(m_bSelected), 0);
        heads.AddValueHead({}, QStringLiteral("原选中状态"), XIN, RCP_OFFSET(m_bOrgSelected), 0);
        AddRowVersionHead(heads, RCP_OFFSET(m_nRowVersion)); // last: the web forms' field positions stay
    });
}

// ---------------------------------------------------------------------------------------
// Creation and copies

void CDBReceipt::Reset()
{
    // the package first: the receipt's own reset then clears the package figures it shows
    m_charge.Reset();
    // The base reset runs after the package reset, as the comment above explains.
    CXItem::Reset();
    // The student link is cleared and then pointed back at the student module, so a later choice
    // looks up students.
    m_student.Reset();
    m_student.m_nMduID = MDU_STUDENT;
    m_student.m_strName.clear();
    m_courses.RemoveAll();
    m_alters.RemoveAll();
    m_validity = CXDateRange();
    m_rcd = CXDateRange();
    // Zero marks the package as not yet read, so the next ReadPackage loads it.
    m_nChargeRead = 0;
    // every adjustment is off, so none holds a value: the start's default (the payment date)
    // is only what its date box offers once it is switched on
    for (const XAdjust& a : kAdjusts)
        SetAdjustValue(*this, a, a.none);
}

// The base copy is made first. Only a receipt target also receives the embedded package and the
// read marker, so a copy of a saved receipt keeps its figures instead of reading the package
// again.
CXItem* CDBReceipt::CopyTo(CXItem* target) const
{
    CXItem* copy = CXItem::CopyTo(target);
    if (auto* receipt = dynamic_cast<CDBReceipt*>(copy)) {
        m_charge.CopyTo(&receipt->m_charge);
        receipt->m_nChargeRead = m_nChargeRead;
    }
    return copy;
}

// ---------------------------------------------------------------------------------------
// Texts

QString CDBReceipt::GetAdjustNames() const
{
    QStringList lines;
    for (const XAdjust& a : kAdjusts)
        if (Member<int>(a.flag))
            lines << QString::fromUtf16(a.name);
    // Lines joined with CRLF, one line per switched-on adjustment.
    return lines.join(QStringLiteral("\r\n"));
}

QString CDBReceipt::GetAdjustValues() const
{
    // Each value is formatted by its own head with unit and prefix. A 95 discount goes through "%d
    // %", and a price change goes through "¥%+1.2f".
    const CHeads* heads = StaticHeads();
    QStringList lines;
    for (const XAdjust& a : kAdjusts)
        if (Member<int>(a.flag))
            lines << FormatText(heads->FindByOffset(a.value), true, true, true);
    return lines.join(QStringLiteral("\r\n"));
}

// An empty note still gives a line, so the notes stay aligned with the names and values.
QString CDBReceipt::GetAdjustMemos() const
{
    QStringList lines;
    for (const XAdjust& a : kAdjusts)
        if (Member<int>(a.flag))
            lines << Member<QString>(a.memo);
    return lines.join(QStringLiteral("\r\n"));
}

QString CDBReceipt::GetPayUpper() const { return FormatMoneyUpper(m_fPay); }

// Example: 32 total lessons, 10 charged with the current lesson newly selected (original 0,
// selected 1), and 22 remaining give "32-10⁻¹=21". The superscript shows this selection, and the
// last figure is what would remain after it.
QString CDBReceipt::FormatText(const CHead* head, bool bUnit, bool bPrefix, bool bDisplay) const
{
    if (!head || head->m_pfnGet || head->m_nOffset != RCP_OFFSET(m_nRemained))
        return CXItem::FormatText(head, bUnit, bPrefix, bDisplay);
    // total - consumed elsewhere [this selection as superscript][invalid as signed
    // subscript] = remaining after this selection
    QString suffix;
    if (m_bSelected || m_bOrgSelected)
        suffix += AsciiToSupSub(FormatString(u"-%d", m_bSelected), true);
    if (m_nLsnInvalid != 0)
        suffix += AsciiToSupSub(FormatString(u"%+1.0f", -m_nLsnInvalid - 0.1), false);
    return FormatString(u"%d-%d%s=%d", m_nLessonEnd, m_nCountIn - m_bOrgSelected, suffix,
                        m_nRemained + m_bOrgSelected - m_bSelected);
}

// A receipt with charged lessons cannot be deleted. A first enrolment with a current schedule
// cannot be deleted either.
QString CDBReceipt::GetDeleteError(const CXItem* user) const
{
    if (m_nCountIn >= 1)
        return FormatString(u"已有关联的%s。", LoadCommandText(MDU_EDURCD));
    if (m_nSchCur > 0 && m_nNewCheckIn)
        return FormatString(u"已有关联的%s。", LoadCommandText(MDU_EDUSCH));
    return CXItem::GetDeleteError(user);
}

// ---------------------------------------------------------------------------------------
// Field rules

int CDBReceipt::GetDefault(const CHead* head) const
{
    // The start adjustment offers the payment day, as a whole day number.
    if (head && !head->m_pfnGet && head->m_nOffset == RCP_OFFSET(m_dtAdjBgnVal))
        return TruncatedDay(m_dtDate);
    return CXItem::GetDefault(head);
}

// Fields that do not apply get -1, and locked fields get at most 0; otherwise the base access
// stands.
int CDBReceipt::GetAccess(const CHead* head, const CXItem* user) const
{
    const int access = CXItem::GetAccess(head, user);
    // Computed heads get offset -1, so they match no member below and keep the base access.
    const int offset = head->m_pfnGet ? -1 : head->m_nOffset;
    const bool hasCharge = m_charge.m_nID != 0;
    if (offset == RCP_OFFSET(m_dtDate) || offset == RCP_OFFSET(m_student))
        return m_nID != 0 ? std::min(access, 0) : access;
    if (offset == RCP_OFFSET(m_strPayer))
        return m_student.m_nID ? access : -1;
    if (offset == RCP_OFFSET(m_nPayNum)) {
        if (!hasCharge)
            return -1;
        // A short-term package fixes the quantity at 1 (see Calculate), so the quantity is shown
        // but not edited.
        return m_charge.m_nFixedDate == 1 ? std::min(access, 0) : access;
    }
    if (offset == RCP_OFFSET(m_alters))
        return m_nID != 0 ? access : -1;
    if (offset == RCP_OFFSET(m_strPayType) || offset == RCP_OFFSET(m_courses) || offset == RCP_OFFSET(m_nLesson) ||
        offset == RCP_OFFSET(m_fPay) || offset == RCP_OFFSET(m_validity))
        return hasCharge ? access : -1;
    for (const XAdjust& a : kAdjusts) {
        if (offset == a.flag) {
            // ROLE_USER users cannot switch adjustments on or off, and no one can before a package
            // is chosen.
            if ((user && user->RightRole() == ROLE_USER) || !hasCharge)
                return -1;
            return access;
        }
        if (offset == a.value || offset == a.memo) {
            // A value and its note are open only while the switch is on. The validity adjustment
            // is also closed for a short-term package, whose period is fixed.
            if (!Member<int>(a.flag))
                return -1;
            if (a.flag == RCP_OFFSET(m_nAdjValid) && (!hasCharge || m_charge.m_nFixedDate))
                return -1;
            return access;
        }
    }
    return access;
}

void CDBReceipt::GetRange(const CHead* head, int& min, int& max) const
{
    // The base range comes first, and the three cases below replace it.
    CXItem::GetRange(head, min, max);
    if (head->m_pfnGet)
        return;
    if (head->m_nOffset == RCP_OFFSET(m_dtAdjBgnVal)) {
        // the package's course period; a bound of 0 sets no limit (a long-term package leaves
        // the adjusted start free)
        min = TruncatedDay(m_charge.m_dtUsefulBgn);
        max = TruncatedDay(m_charge.m_dtUsefulEnd);
    } else if (head->m_nOffset == RCP_OFFSET(m_nAdjLsnVal)) {
        // taking lessons off leaves the receipt none at the least, never fewer
        min = ClampedInt(-StandardLessons(*this));
        max = kMostLessonsAdded;
    } else if (head->m_nOffset == RCP_OFFSET(m_nAdjValidVal)) {
        // shortened, the validity ends on its first day at the earliest; lengthened, it ends
        // within the calendar
        const long long days = StandardDays(*this);
        // The validity counts from the adjusted start, or from the payment day when no start is
        // set, as in Calculate.
        const long long begin = TruncatedDay(m_dtAdjBgnVal.Day() != 0 ? m_dtAdjBgnVal : m_dtDate);
        min = ClampedInt(-days);
        // The upper bound is the smaller of 36500 and the days left before kLastCalendarDay, and
        // never less than min, so the range cannot invert.
        max =
            ClampedInt(std::max<long long>(min, std::min<long long>(kMostDaysAdded, kLastCalendarDay - begin - days)));
    }
}

CXMap CDBReceipt::GetRelateQuery(const CHead* head, const CXMap* base) const
{
    CXMap query = CXItem::GetRelateQuery(head, base);
    if (!head || head->m_pfnGet || head->m_nOffset != RCP_OFFSET(m_charge))
        return query;
    // packages on sale on the payment day: effective by then, closing the day after or later
    query.SetDate(QKEY_DATE_TO, XDateTime(static_cast<double>(TruncatedDay(m_dtDate))));
    query.SetDate(QKEY_END_FROM, XDateTime(static_cast<double>(TruncatedDay(m_dtDate) + 1)));
    // lessons already consumed or scheduled bind the receipt to its courses
    if (m_nCountIn > 0 || m_nSchCur > 0) {
        QStringList ids;
        for (const CXItem* line : m_courses)
            ids << QString::number(line->m_nID);
        // The course IDs go in as a comma-separated list under the course module key.
        query.SetText(MDU_COURSE, ids.join(u','));
    }
    return query;
}

// ---------------------------------------------------------------------------------------
// Validation

void CDBReceipt::ReadPackage()
{
    // Without a package there is nothing to read, and the receipt's figures stay as they are.
    if (!m_charge.m_nID)
        return;
    // A saved receipt reads its package only when the chosen package differs from the one read
    // last. Example: read with package 7, changed to 9, the package is read again. When the marker
    // is still 0, the current package is taken as the one read.
    if (m_nID != 0 && (m_nChargeRead == 0 || m_nChargeRead == m_charge.m_nID)) {
        // a saved receipt's figures are those of the package it was read with
        m_nChargeRead = m_charge.m_nID;
        return;
    }
    // If the module is missing, the query fails, or the ID does not match exactly one record, the
    // function returns quietly and keeps the old figures.
    CModule* module = FindModule(MDU_CHARGE);
    if (!module)
        return;
    CXArray found(nullptr, true);
    CXMap query;
    query.SetText(QKEY_IDS, QString::number(m_charge.m_nID));
    // with the link titles: the course lines show by name
    if (!module->QueryItems(found, query, false, true) || found.GetSize() != 1)
        return;
    const auto* package = static_cast<const CDBCharge*>(found.GetAt(0));
    package->CopyTo(&m_charge);
    m_nChargeRead = m_charge.m_nID;
    // The receipt's courses are replaced by the package's course lines. Their parent is the
    // receipt's ID, which is 0 for a new receipt.
    m_courses.RemoveAll();
    for (const CXItem* line : package->m_courses) {
        auto* course = static_cast<CDBReceiptCourse*>(m_courses.CreateItem());
        course->m_nID = line->m_nID;
        course->m_strName = line->m_strName;
        course->m_nParentID = m_nID;
        m_courses.Add(course);
    }
    // The embedded copy drops its own course list; the receipt keeps the courses in m_courses.
    m_charge.m_courses.RemoveAll();
}

void CDBReceipt::Calculate()
{
    // A nonzero m_nFixedDate selects the short-term branch; a long-term package counts its
    // validity from the start.
    if (m_charge.m_nFixedDate) {
        // a short-term course runs its fixed period: one period, no validity adjustment
        m_nAdjValid = 0;
        m_nAdjValidVal = 0;
        m_nPayNum = 1;
        // A short-term course starts on the adjusted start, or on the package's course start when
        // no start is set.
        m_validity.m_begin = m_dtAdjBgnVal.Day() != 0 ? m_dtAdjBgnVal : m_charge.m_dtUsefulBgn;
        m_validity.m_end = m_charge.m_dtUsefulEnd;
    } else {
        m_validity.m_begin = m_dtAdjBgnVal.Day() != 0 ? m_dtAdjBgnVal : m_dtDate;
        // Demo: the start is 30 days after payment, and the end is start + 366 + 60 = start + 426.
        m_validity.m_end =
            XDateTime(m_validity.m_begin.Day() + static_cast<double>(StandardDays(*this)) + m_nAdjValidVal);
    }
    // in a wide type: values out of their range (an older file, a book) are refused by the
    // validation, not overflowed here
    const long long lesson = StandardLessons(*this) + m_nAdjLsnVal;
    // Demo: 2 × 15 + 2 = 32 lessons. The amount below is 30 × 100 × 95 / 100 − 100 = 2750.
    m_nLesson = ClampedInt(lesson);
    // the view's order of operations, in reals: both must give the same amount
    m_fPay =
        static_cast<double>(StandardLessons(*this)) * m_charge.m_fUnitPrice * m_nAdjDcntVal / 100.0 + m_fAdjPriceVal;
    // The alteration sums and the refund date are rebuilt from zero on every run, so repeated runs
    // do not add up.
    m_fAltPrice = 0;
    long long altLesson = 0, altValid = 0;
    m_dtAltRtr = XDateTime(0.0);
    for (const CXItem* item : m_alters) {
        const auto* alter = static_cast<const CDBReceiptAlter*>(item);
        m_fAltPrice += alter->m_fAlterPrice;
        altLesson += alter->m_nAlterLesson;
        altValid += alter->m_nAlterValid;
        // An alteration with a nonzero type counts as a refund, and the latest such date is kept.
        if (alter->m_nAlterType != 0 && alter->m_dtDate.Day() > m_dtAltRtr.Day())
            m_dtAltRtr = alter->m_dtDate;
    }
    m_nAltLesson = ClampedInt(altLesson);
    m_nAltValid = ClampedInt(altValid);
    // The lesson sum stays wide up to this point, so an extreme alteration is clamped rather than
    // wrapped.
    m_nLessonEnd = ClampedInt(lesson + altLesson);
    m_fPayEnd = m_fPay + m_fAltPrice;
    const double validEnd = m_validity.m_end.Day() + static_cast<double>(altValid);
    const double refund = m_dtAltRtr.Day();
    // The end is the earlier of the altered end and the refund. Example: an altered end on day 500
    // and a refund on day 450 give 450.
    m_dtValidEnd = XDateTime(refund == 0 || refund > validEnd ? validEnd : refund);
    const double today = XDateTime::Today().Day();
    // Lessons are zeroed on any refund, and for a periodic or short-term package once its final
    // end is past. A counted long-term package past its end is not zeroed.
    m_nZeroLesson =
        (refund != 0 || ((m_charge.m_nClassType != 0 || m_charge.m_nFixedDate != 0) && m_dtValidEnd.Day() < today)) ? 1
                                                                                                                    : 0;
    // zeroed lessons lapse; lessons taken beyond those bought stay owed, never lapsed below 0
    const int left = ClampedInt(static_cast<long long>(m_nLessonEnd) - m_nCountIn);
    // Example: 32 lessons and 20 charged, zeroed, give 0 remaining and 12 invalid. With 35
    // charged, left is -3, so -3 remain and 0 are invalid.
    m_nRemained = m_nZeroLesson && left > 0 ? 0 : left;
    m_nLsnInvalid = m_nZeroLesson && left > 0 ? left : 0;
    // The tests run in priority order: refund, then finished, overdrawn, attending, expired, and
    // paused last.
    if (refund != 0)
        m_nItemStatus = RECEIPT_REFUNDED;
    else if (m_nRemained == 0)
        m_nItemStatus = RECEIPT_FINISHED;
    else if (m_nRemained < 0)
        m_nItemStatus = RECEIPT_OVERDRAWN;
    else if (m_nSchCur > 0)
        m_nItemStatus = RECEIPT_ATTENDING;
    else if (m_dtValidEnd.Day() < today)
        m_nItemStatus = RECEIPT_EXPIRED;
    else
        m_nItemStatus = RECEIPT_PAUSED;
}

// For the view: each switch is turned on where its value differs from no adjustment. A discount of
// 95 is not 100, so its switch goes on.
void CDBReceipt::SetAdjustFlagsFromValues()
{
    for (const XAdjust& a : kAdjusts)
        Member<int>(a.flag) = AdjustValue(*this, a) != a.none ? 1 : 0;
}

namespace {

// Refuses adjustments and figures a receipt cannot hold.
void CheckFigures(CDBReceipt& r)
{
    // the quantity and each adjustment within the range its edit holds it to, wherever the
    // value came from
    const CHeads* heads = CDBReceipt::StaticHeads();
    // Each out-of-range value is reported against its own field, with the text that
    // FieldRangeError gives for that head.
    const auto held = [&](int offset, double value) {
        const CHead* head = heads->FindByOffset(offset);
        const QString why = head ? FieldRangeError(r, *head, value) : QString();
        if (!why.isEmpty())
            r.AddStatusText(ST_STOP, &r.Member<char>(offset), why);
    };
    // The quantity is checked whatever the package; the adjustment values are checked only while
    // switched on.
    held(RCP_OFFSET(m_nPayNum), r.m_nPayNum);
    for (const XAdjust& a : kAdjusts)
        if (r.Member<int>(a.flag))
            held(a.value, AdjustValue(r, a));
    // the figures they make with the package and the alterations: lessons an int holds, and a
    // validity within the calendar
    long long lessons = StandardLessons(r) + r.m_nAdjLsnVal;
    // The alterations' lessons are added in the wide type, as in Calculate, so the bound check
    // sees the true total.
    for (const CXItem* item : r.m_alters)
        lessons += static_cast<const CDBReceiptAlter*>(item)->m_nAlterLesson;
    if (lessons > INT_MAX)
        r.AddStatus(ST_STOP, nullptr, "“实际课时”不能大于 %d！", INT_MAX);
    else if (lessons < -INT_MAX)
        r.AddStatus(ST_STOP, nullptr, "“实际课时”不能小于 %d！", -INT_MAX);
    // Refuses any date whose day number passes kLastCalendarDay, naming the head that holds it.
    const auto lateDay = [&](int offset, double day) {
        if (day > kLastCalendarDay)
            r.AddStatusText(ST_STOP, nullptr,
                            FormatString(u"“%s”不能晚于%s！", heads->FindByOffset(offset)->m_strName,
                                         LongDateText(static_cast<double>(kLastCalendarDay))));
    };
    lateDay(RCP_OFFSET(m_validity.m_end), r.m_validity.m_end.Day());
    lateDay(RCP_OFFSET(m_dtValidEnd), r.m_dtValidEnd.Day());
    // alterations may shorten the validity, down to its first day (a refund ends it earlier
    // by its own date)
    const double lastDay = r.m_validity.m_end.Day() + static_cast<double>(r.m_nAltValid);
    // Uses m_nAltValid from Calculate. Example: start on day 1000, end on day 1365, alterations of
    // −400 days give 965, which is before 1000, so the check refuses.
    if (r.m_validity.m_begin.Day() != 0 && lastDay < r.m_validity.m_begin.DateOnly().Day())
        r.AddStatusText(ST_STOP, &r.m_alters,
                        FormatString(u"“%s”不能早于%s！", heads->FindByOffset(RCP_OFFSET(m_dtValidEnd))->m_strName,
                                     LongDateText(r.m_validity.m_begin.Day())));
}

// The days of the lessons charged to the stored receipt, earliest first (the class days its
// consuming lines keep, read from their index by receipt alone).
std::vector<XDateTime> ChargedDays(int receiptId)
{
    // Each day is read from its stored day number. A failed open is reported and yields no days.
    std::vector<XDateTime> days;
    CXDBSession session;
    // The function opens its own session for this single read.
    session.Connect();
    CXAccessor cmd;
    if (!cmd.Open(session, FormatString(u"SELECT ClassDate FROM TB_EDURCD_STUDENT WHERE ReceiptID=%d AND Attence>1 "
                                        u"AND ClassDate IS NOT NULL ORDER BY ClassDate",
                                        receiptId))) {
        ReportDbError(QStringLiteral("读取消课记录"), &cmd, QString());
        return days;
    }
    while (cmd.MoveNext())
        days.emplace_back(cmd.GetNumber(1));
    cmd.Close();
    // A failure after reading is reported, and the days read up to that point are still returned.
    if (cmd.Failed())
        ReportDbError(QStringLiteral("读取消课记录"), &cmd, QString());
    return days;
}

// The lessons already charged to a saved receipt stay within its period: a change of its start,
// its validity, its package or its alterations (a refund dated back) that would leave one
// outside is refused, naming them and the bound they set.
void CheckChargedLessons(CDBReceipt& r)
{
    std::vector<XDateTime> before, after, refunded;
    // Each charged day is tested against the receipt's new figures; only the days MayCharge now
    // refuses are sorted.
    for (const XDateTime& day : ChargedDays(r.m_nID)) {
        if (MayCharge(r, day))
            continue;
        // The refund is tested first, in the same order as MayCharge and ChargeRefusalText.
        if (RefundedBefore(r, day))
            refunded.push_back(day);
        else if (day.DateOnly() < r.m_validity.m_begin.DateOnly())
            before.push_back(day);
        else
            after.push_back(day);
    }
    // Names up to three dates. Five days give "d1、d2、d3等 5 次课", and two days give "d1、d2的课".
    const auto named = [](const std::vector<XDateTime>& days) {
        QStringList dates;
        for (std::size_t i = 0; i < days.size() && i < 3; ++i)
            dates << DateText(days[i]);
        return dates.join(u'、') +
               (days.size() > 3 ? FormatString(u"等 %d 次课", static_cast<int>(days.size())) : QStringLiteral("的课"));
    };
    if (!before.empty())
        r.AddStatusText(
            ST_STOP, r.m_nAdjBgn ? static_cast<const void*>(&r.m_dtAdjBgnVal) : static_cast<const void*>(&r.m_charge),
            FormatString(u"此收据已消%s，“生效日期”不能晚于%s！", named(before), DateText(before.front())));
    if (!after.empty()) {
        // on what shortened it: the alterations, the validity adjustment, the quantity or the
        // package
        const void* cause = &r.m_charge;
        // The cause is chosen in a fixed order: alterations that shorten the validity, then a
        // negative validity adjustment, then a long-term quantity above 1, and otherwise the
        // package.
        if (r.m_nAltValid < 0)
            cause = &r.m_alters;
        else if (r.m_nAdjValid && r.m_nAdjValidVal < 0)
            cause = &r.m_nAdjValidVal;
        else if (!r.m_charge.m_nFixedDate && r.m_nPayNum > 1)
            cause = &r.m_nPayNum;
        r.AddStatusText(ST_STOP, cause,
                        FormatString(u"此收据已消%s，“最终有效期”不能早于%s！", named(after), DateText(after.back())));
    }
    if (!refunded.empty())
        r.AddStatusText(
            ST_STOP, &r.m_alters,
            FormatString(u"此收据已消%s，退费日期不能早于%s！", named(refunded), DateText(refunded.back())));
}

} // namespace

int CDBReceipt::Validate(const CXItem* user, bool bCheckDuplicates)
{
    // Messages are cleared first, so each run reports only what it finds now.
    m_status.clear();
    // The package is read before anything else, because Calculate and the checks rely on its
    // figures.
    ReadPackage();
    // an adjustment that is not set has no value; its note stays
    for (const XAdjust& a : kAdjusts)
        if (!Member<int>(a.flag))
            SetAdjustValue(*this, a, a.none);
    // A payer with the same name as the student is cleared, so the field shows its empty text, 本人
    // (the student).
    if (!m_strPayer.isEmpty() && m_strPayer == m_student.m_strName)
        m_strPayer.clear();
    // Without a package, Calculate does not run and the stored figures stay as they are.
    if (m_charge.m_nID)
        Calculate();

    if (!m_student.m_nID)
        AddStatus(ST_STOP, &m_student, "未选择一%s！", LoadCommandText(MDU_STUDENT));
    if (!m_charge.m_nID)
        AddStatus(ST_STOP, &m_charge, "未选择一%s！", LoadCommandText(MDU_CHARGE));
    if (m_strPayType.isEmpty())
        AddStatus(ST_STOP, &m_strPayType, "请输入支付方式！");
    // Runs after Calculate, whose validity and alteration sums it checks.
    if (m_charge.m_nID)
        CheckFigures(*this);
    // a save's check: what the database holds of the lessons charged to it
    if (bCheckDuplicates && m_nID != 0 && m_charge.m_nID)
        CheckChargedLessons(*this);
    // The status comes from Calculate, or is left as stored when no package was set.
    switch (m_nItemStatus) {
    case RECEIPT_PAUSED:
        AddStatus(ST_WARN, nullptr, "停课中！");
        break;
    case RECEIPT_EXPIRED:
        // The overdue days are today's whole day minus the floored final end, both taken as wide
        // integers.
        AddStatus(ST_WARN, nullptr, "课时余 %d 次，超有效期 %d 天", m_nRemained,
                  static_cast<long long>(TruncatedDay(XDateTime::Today())) -
                      static_cast<long long>(std::floor(m_dtValidEnd.Day())));
        break;
    case RECEIPT_OVERDRAWN:
        AddStatus(ST_STOP, nullptr, "课时超 %d 次", -m_nRemained);
        break;
    case RECEIPT_FINISHED:
        AddStatus(ST_GRAY, nullptr, "%s结课", DateText(m_rcd.m_end));
        break;
    case RECEIPT_REFUNDED:
        AddStatus(ST_GRAY, nullptr, "%s退费！", DateText(m_dtAltRtr));
        break;
    default:
        break;
    }
    // The base validation runs last, after this receipt's own messages.
    return CXItem::Validate(user, bCheckDuplicates);
}

// ---------------------------------------------------------------------------------------
// Printing

void CDBReceipt::MakeDemo(const CXItem* user)
{
    // Reset first clears every adjustment and link, then each field is set by hand.
    Reset();
    const XDateTime today = XDateTime::Today().DateOnly();
    m_nID = 1;
    m_strName = QStringLiteral("示例");
    m_dtDate = today;
    m_student.m_nID = 1;
    m_student.m_strName = QStringLiteral("王小明");
    m_strPayer = QStringLiteral("妈妈");
    m_strPayType = QStringLiteral("支付宝");
    m_strMemo = QStringLiteral("演示收据");
    // With a user, the creation stamp carries that user, so the issuer column shows them.
    if (user)
        Created().CopyBase(*user);
    m_charge.m_nID = 1;
    m_charge.m_strName = QStringLiteral("2020 年乐器精品一对一");
    m_charge.m_nLessonNum = 15;
    m_charge.m_nClassType = 0;
    m_charge.m_nFixedDate = 0;
    m_charge.m_fUnitPrice = 100.0;
    m_charge.m_fChgPrice = 1500.0;
    m_charge.m_nValidDays = 183;
    m_nChargeRead = 1; // the sample package is not read from the database
    m_nPayNum = 2;
    m_nAdjDcnt = 1;
    m_nAdjDcntVal = 95;
    m_strAdjDcntMemo = QStringLiteral("提前报名九五折。");
    m_nAdjPrice = 1;
    m_fAdjPriceVal = -100.0;
    m_strAdjPriceMemo = QStringLiteral("代金卷抵 100 元");
    m_nAdjLsn = 1;
    m_nAdjLsnVal = 2;
    m_strAdjLsnMemo = QStringLiteral("首次报名赠送课时。");
    m_nAdjGift = 1;
    m_fAdjGiftVal = 100.0;
    m_strAdjGiftMemo = QStringLiteral("初学送教材。");
    m_nAdjBgn = 1;
    // The start is set 30 days later; Calculate counts the validity from that day.
    m_dtAdjBgnVal = today.AddDays(30);
    m_strAdjBgnMemo = QStringLiteral("提前报名推迟上课。");
    m_nAdjValid = 1;
    m_nAdjValidVal = 60;
    m_strAdjValidMemo = QStringLiteral("暑假期间停课。");
    auto* course = static_cast<CDBReceiptCourse*>(m_courses.CreateItem());
    course->m_nID = 1;
    course->m_strName = QStringLiteral("钢琴");
    course->m_nParentID = m_nID;
    m_courses.Add(course);
    // Without the duplicate check, CheckChargedLessons does not query the database. ReadPackage
    // also keeps the sample package, because the marker matches its ID.
    Validate(user, false);
}

void CDBReceipt::FillPrintKeywords(XPrintKeywords& keywords, int kind, const CXItem* user) const
{
    // Kind 1 fills the keywords from a demo receipt made for the user instead of from this
    // receipt.
    if (kind == 1) {
        CDBReceipt demo;
        demo.MakeDemo(user);
        // The base class version is called on the demo, so this override is not entered again.
        demo.CXItem::FillPrintKeywords(keywords, kind, user);
        demo.AddRowCountKeyword(keywords);
        return;
    }
    CXItem::FillPrintKeywords(keywords, kind, user);
    AddRowCountKeyword(keywords);
}

// An "[ID]" entry that is already present is kept; otherwise the entry is set to GetPrintRowCount.
void CDBReceipt::AddRowCountKeyword(XPrintKeywords& keywords) const
{
    // the renderer repeats the table row holding "[ID]" as many times as this entry says
    if (keywords.value(QStringLiteral("[ID]")).isEmpty())
        keywords.insert(QStringLiteral("[ID]"), QString::number(GetPrintRowCount()));
}
