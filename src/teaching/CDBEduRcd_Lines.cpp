/*
 * Builds the column heads, derived figures and checks for the student and teacher lines of a class
 * record, and decides which of a student's receipts a consuming student line is charged to. A
 * student line loads the student's receipts for the class course once (ChooseReceipt) and picks
 * one through PickReceipt, counting the lessons the edit in hand moves. It picks again when the
 * class has moved to another day (ChargeForTheClassDay). Validate settles the receipt first and
 * then derives its status from the stored rcp* figures, adjusted by a tally of the student's lines
 * in the same class. Teacher lines share the attendance marks and the cancelled-class handling,
 * but they carry no receipt.
 */
#include "SpanMinutes.h"
#include "CDBEduRcd.h"
#include "TypedLines.h"

#include "CModule.h"
#include "CXMap.h"
#include "FormatString.h"
#include "QueryKeys.h"
#include "RecordWriter.h"
#include "ResourceIds.h"
#include "TextUtils.h"

#include <algorithm>
#include <vector>

// Each head is registered with its member's offset, and the overrides below recognise a head by
// comparing head->m_nOffset with the same macro.
#define STU_OFFSET(member) XOFFSET(CDBEduRcdStudent, member)
#define TCH_OFFSET(member) XOFFSET(CDBEduRcdTeacher, member)

namespace {

// The colour GetTextColor uses for a one-to-one time moved off the timetable's.
const QColor kRed(192, 0, 0);
// Attendance choices by index 0 to 4; indexes 2, 3 and 4 are the consuming values tested by
// IsConsuming. The cancelled list keeps the same indexes with the on-time and late entries blank,
// matching Validate's reset of those two to 0 in a cancelled class.
const QString kAttence = QStringLiteral("待定|请假|准时|迟到|缺勤");
const QString kCancelledAttence = QStringLiteral("取消|请假|||缺勤");

// Reset empties the link, so the receipt module ID is set again afterwards; an empty receipt field
// is still a receipt link, as the line's own Reset leaves it.
void ClearReceipt(CXBase& receipt)
{
    receipt.Reset();
    receipt.m_nMduID = MDU_RECEIPT;
}

// What a student's or a teacher's attendance says on its line: nothing in a cancelled class, a
// reminder while a held class still waits for it, and the marks of leave, late and absent.
void AddAttenceStatus(CXItem& line, const int& attence, const CDBEduRcd* owner)
{
    // attence is taken by reference, so &attence in the pending warning is the address of the
    // line's own field, and the status can point at that field.
    switch (attence) {
    case 0:
        if (owner && owner->IsCancelled())
            line.AddStatusText(ST_GRAY, nullptr, QString());
        else if (owner && owner->m_nClassStatus == CLASS_HELD)
            line.AddStatus(ST_WARN, &attence, "未完成考勤！");
        break;
    case 1:
        line.AddStatus(ST_GRAY, nullptr, "请假！");
        break;
    case 3:
        line.AddStatus(ST_WARN, nullptr, "迟到！");
        break;
    case 4:
        line.AddStatus(ST_STOP, nullptr, "缺勤！");
        break;
    default:
        break;
    }
}

} // namespace

// A zeroed receipt's stored remainder reads 0, so its lessons are worked out again as bought minus
// consumed. Example: m_nLessonEnd 20 and m_nCountIn 15 give 5 lessons left.
int LessonsLeft(const CDBReceipt& receipt)
{
    return receipt.m_nZeroLesson ? receipt.m_nLessonEnd - receipt.m_nCountIn : receipt.m_nRemained;
}

int PickReceipt(const CXArray& receipts, const XDateTime& classDate, const XLessonsBack& back)
{
    // Receipts are judged by date only, so a class at any hour matches a period that covers its
    // day.
    const XDateTime day = classDate.DateOnly();
    // Adds the edit's adjustment for this receipt. Example: LessonsLeft 0 with a back entry of +1
    // gives 1, so a receipt whose last lesson the edit frees can be picked again.
    const auto left = [&back](const CDBReceipt& r) {
        int n = LessonsLeft(r);
        for (const auto& [id, lessons] : back)
            if (id == r.m_nID)
                n += lessons;
        return n;
    };
    // First pass, in the array's order: the first receipt whose period holds the day and that is
    // period-billed, or short-term with lessons left, wins.
    for (int i = 0; i < receipts.GetSize(); ++i) {
        const auto* r = static_cast<const CDBReceipt*>(receipts.GetAt(i));
        const bool covers = PeriodHolds(*r, day);
        // a period-billed receipt counts no lessons; a short-term one needs lessons left
        const bool kind = r->m_charge.m_nClassType == 1 || (r->m_charge.m_nFixedDate == 1 && left(*r) > 0);
        if (covers && kind)
            return i;
    }
    // Second pass: a long-term per-lesson receipt needs lessons left and MayCharge on the day, but
    // its period need not hold the day.
    for (int i = 0; i < receipts.GetSize(); ++i) {
        const auto* r = static_cast<const CDBReceipt*>(receipts.GetAt(i));
        if (r->m_charge.m_nClassType == 0 && r->m_charge.m_nFixedDate == 0 && left(*r) > 0 && MayCharge(*r, day))
            return i;
    }
    // Last resort, scanned from the end: the last receipt that may be charged that day, even one
    // with no lessons left, so the lesson can overdraw it and show as over-consumed in Validate.
    for (int i = receipts.GetSize() - 1; i >= 0; --i)
        if (MayCharge(*static_cast<const CDBReceipt*>(receipts.GetAt(i)), day))
            return i;
    return -1;
}

// ---------------------------------------------------------------------------------------
// Student lines

CHeads* CDBEduRcdStudent::StaticHeads()
{
    // Heads are added in column order. The primary and parent keys map to m_nSubID and
    // m_nParentID, while the StudentID link at offset 0 fills the student's own ID and title.
    return BuildHeadsOnce<CDBEduRcdStudent>([](CHeads& heads) {
        using C = CDBEduRcdStudent;
        heads.m_strItemType = QStringLiteral("学员");
        heads.m_strItemUnit = QStringLiteral("名");
        heads.m_strTable = QStringLiteral("TB_EDURCD_STUDENT");
        heads.m_bGoodStatus = 1;
        heads.SetSqlResource(IDR_SQL_EDURCD_STUDENT);
        const QString none, nothing = QStringLiteral("无"), times = QStringLiteral("%d 次");
        heads.AddViewColumnHead({}, QStringLiteral("PrimaryKey"), QStringLiteral("ID"), XIN, STU_OFFSET(m_nSubID), none,
                                none, 0, 0, 0, none);
        heads.AddViewColumnHead({}, QStringLiteral("ParentID"), QStringLiteral("EduRcdID"), XIN,
                                STU_OFFSET(m_nParentID), none, none, 0, 0, 0, none);
        heads.AddColumnHead({}, QStringLiteral("学员"), IN_EDIT | IN_WEB_REQUIRED, QStringLiteral("StudentID"), XLK, 0,
                            none, none, LIST_TITLE, COL_BRIEF | COL_DETAIL | COL_SUB, 10, none);
        // the timetable's line the class line was planned from: a new class line may name
        // only one that is stored
        AddLineLinkColumn(heads.AddViewColumnHead({}, QStringLiteral("课程表学员.m_nSubID"), QStringLiteral("SchSubID"),
                                                  XIN, STU_OFFSET(m_nSchSubID), none, none, 0, 0, 0, none),
                          CDBEduSchStudent::StaticHeads(), QStringLiteral("课程表学员"));
        // Computed through GetPlannedSpan, so it is empty for lines that are not planned.
        heads.AddComputedHead({}, QStringLiteral("计划时间"), XTS, CHeads::Getter(&C::GetPlannedSpan), none, nothing, 0,
                              COL_DETAIL, 0, QStringLiteral("课程表的上下课时间和时长"));
        // The stored time is editable only in a one-to-one class; GetAccess caps it elsewhere.
        heads.AddColumnHead({}, QStringLiteral("时间"), IN_EDIT | IN_WEB, QStringLiteral("TimeSpan"), XTS,
                            STU_OFFSET(m_timeSpan), none, none, LIST_TITLE | LIST_SORT_ASC, COL_DETAIL | COL_SUB, 0,
                            QStringLiteral("实际上下课时间和时长，未调整时与计划上下课时间相同"));
        // GetKind returns 0, 1 or 2, indexing this list of temporary, planned and trial.
        heads.AddComputedHead({}, QStringLiteral("类型"), XIN, CHeads::Getter(&C::GetKind),
                              QStringLiteral("临时|计划|试听"), QStringLiteral("计划"), LIST_MARK,
                              COL_BRIEF | COL_DETAIL | COL_SUB, 0, none);
        heads.AddColumnHead({}, QStringLiteral("试听"), IN_EDIT | IN_WEB, QStringLiteral("LessonType"), XIN,
                            STU_OFFSET(m_nLessonType), QStringLiteral("正式|试听"), QStringLiteral("正式"), 0, 0, 0,
                            none);
        heads.AddColumnHead({}, QStringLiteral("考勤"), IN_EDIT, QStringLiteral("Attence"), XIN, STU_OFFSET(m_nAttence),
                            kAttence, QStringLiteral("待定"), LIST_MARK | LIST_GROUP_VIEW | LIST_GROUP_BRIEF,
                            COL_BRIEF | COL_DETAIL | COL_SUB, 0, none);
        // The rcp* view columns come with a stored line as read; ChooseReceipt sums them from the
        // loaded receipts only for a line not yet stored.
        heads.AddViewColumnHead({}, QStringLiteral("总课时"), QStringLiteral("rcpLessonAc"), XIN,
                                STU_OFFSET(m_rcpLessonAc), times, none, 0, 0, 0,
                                QStringLiteral("已计入后期变更的有效报名课时"));
        heads.AddViewColumnHead({}, QStringLiteral("已消课时"), QStringLiteral("rcpCountIn"), XIN,
                                STU_OFFSET(m_rcpCountIn), times, none, 0, 0, 0, QStringLiteral("累计已消课时"));
        heads.AddViewColumnHead({}, QStringLiteral("失效课时"), QStringLiteral("rcpInvalid"), XIN,
                                STU_OFFSET(m_rcpInvalid), times, none, 0, 0, 0,
                                QStringLiteral("因退费或定期/短期课程超过有效期等原因失效的课时"));
        // On display this column goes through GetRemainedText, so the shown figure includes the
        // edit's tally and the marks.
        heads.AddViewColumnHead({}, QStringLiteral("剩余课时"), QStringLiteral("rcpRemained"), XIN,
                                STU_OFFSET(m_rcpRemained), times, nothing, 0, COL_ALL, 10,
                                QStringLiteral("总课时-已消课时-当前消课(上标)±失效课时(下标)=剩余课时"));
        heads.AddViewColumnHead({}, QStringLiteral("有效期"), QStringLiteral("rcpEndMax"), XDT, STU_OFFSET(m_rcpEndMax),
                                none, QStringLiteral("无记录"), 0, COL_BRIEF | COL_DETAIL | COL_SUB, 0,
                                QStringLiteral("计入后期变更的最终有效期，如果已退费，则是退费日期"));
        heads.AddViewColumnHead({}, QStringLiteral("已报名"), QStringLiteral("rcpPayTimes"), XIN,
                                STU_OFFSET(m_rcpPayTimes), times, nothing, 0, COL_DETAIL, 0, none);
        // No input flags: the link is set only by the receipt choice (ChooseReceipt,
        // SettleReceipt), not typed in.
        heads.AddColumnHead({}, QStringLiteral("消课收据"), 0, QStringLiteral("ReceiptID"), XLK, STU_OFFSET(m_receipt),
                            none, nothing, 0, COL_BRIEF | COL_DETAIL | COL_SUB, 0, none);
        // the stored choice comes under a name of its own, so it is never written back
        heads.AddViewColumnHead({}, QStringLiteral("原消课收据"), QStringLiteral("OrgReceiptID"), XIN,
                                STU_OFFSET(m_nOrgReceiptID), none, none, 0, 0, 0, none);
        // The class date as read. ChargeForTheClassDay and BarredChargeText compare it with the
        // class's current date.
        heads.AddViewColumnHead({}, QStringLiteral("原上课日期"), QStringLiteral("OrgClassDate"), XDT,
                                STU_OFFSET(m_dtOrgClassDate), none, none, 0, 0, 0, none);
        heads.AddViewColumnHead({}, QStringLiteral("消课收入"), QStringLiteral("fIncome"), XNU, STU_OFFSET(m_fIncome),
                                none, nothing, 0, 0, 0,
                                QStringLiteral("按累计消课课时数和课时包中 “单价” 折算的消课金额"));
        // the receipts offered for the choice: no column, never written with the line
        heads.AddColumnHead({}, QStringLiteral("全部收据"), IN_EDIT, QString(), XAR, STU_OFFSET(m_receipts), none, none,
                            0, 0, 0, none);
        heads.AddColumnHead({}, QStringLiteral("备注"), IN_EDIT | IN_WEB, QStringLiteral("RecordMemo"), XSW,
                            STU_OFFSET(m_strMemo), none, QStringLiteral("空"), 0, COL_BRIEF | COL_DETAIL | COL_SUB, 0,
                            none);
    });
}

// m_bReceiptsLoaded, m_bStoredUncharged and m_dtChargedFor have no head above, so they are carried
// over by hand. The t != this guard keeps a self-copy from emptying the array it reads.
CXItem* CDBEduRcdStudent::CopyTo(CXItem* target) const
{
    target = CXItem::CopyTo(target);
    auto* t = dynamic_cast<CDBEduRcdStudent*>(target);
    if (t && t != this) {
        // Each copied receipt is adopted by the target, so every line owns its own offered receipt
        // records.
        t->m_receipts.RemoveAll(t);
        for (const CXItem* r : m_receipts)
            t->m_receipts.AddAdopted(r->CopyTo(nullptr));
        t->m_bReceiptsLoaded = m_bReceiptsLoaded;
        t->m_bStoredUncharged = m_bStoredUncharged;
        t->m_dtChargedFor = m_dtChargedFor;
    }
    return target;
}

// Only a class record counts as the parent. A line held anywhere else gets null, and each
// owner-dependent rule below falls back.
const CDBEduRcd* CDBEduRcdStudent::GetOwner() const
{
    const CXItem* parent = m_pArray ? m_pArray->m_pParent : nullptr;
    return parent && parent->m_nMduID == MDU_EDURCD ? static_cast<const CDBEduRcd*>(parent) : nullptr;
}

XDateTime CDBEduRcdStudent::GetClassDate() const
{
    const CDBEduRcd* owner = GetOwner();
    return owner ? owner->m_dtDate : XDateTime();
}

QString CDBEduRcdStudent::GetCourseName() const
{
    const CDBEduRcd* owner = GetOwner();
    return owner ? owner->m_course.m_strName : QString();
}

// m_fPerUnit is a percentage of the line's income, paid only when the class's designated teacher
// line has taught. Example: income 200 and m_fPerUnit 30 give 60.
double CDBEduRcdStudent::GetShareWage() const
{
    const CDBEduRcd* owner = GetOwner();
    const CDBEduRcdTeacher* t = owner ? owner->FindTeacherLine(owner->m_nTeacher) : nullptr;
    return t && t->HasTaught() ? m_fIncome * t->m_pay.m_fPerUnit / 100 : 0;
}

// A line is planned only when it is formal, its class is planned, it names a timetable line, and
// that timetable line is valid for this class.
bool CDBEduRcdStudent::IsAuto() const
{
    const CDBEduRcd* owner = GetOwner();
    if (m_nLessonType != 0 || !owner || !owner->IsAuto() || m_nSchSubID == 0)
        return false;
    for (const auto* line : Typed(owner->m_sch.m_students))
        if (line->m_nSubID == m_nSchSubID)
            return owner->IsLineValid(line->m_edu);
    return false;
}

// Trial wins over planned: a trial line is 2 even if a timetable line names it.
int CDBEduRcdStudent::GetKind() const { return m_nLessonType == 1 ? 2 : (IsAuto() ? 1 : 0); }

// IsAuto already requires an owner, so owner is not null past this check.
CXTimeSpan CDBEduRcdStudent::GetPlannedSpan() const
{
    if (!IsAuto())
        return {};
    const CDBEduRcd* owner = GetOwner();
    if (!owner->IsOneToOne())
        return owner->m_sch.m_time;
    for (const auto* line : Typed(owner->m_sch.m_students))
        if (line->m_nSubID == m_nSchSubID)
            return line->m_time;
    return {};
}

// A planned one-to-one line whose time was moved off the timetable's is not empty, so the moved
// time is kept.
bool CDBEduRcdStudent::IsAutoEmpty() const
{
    if (!CXItem::IsAutoEmpty() || m_nAttence != 0 || m_nLessonType != 0)
        return false;
    const CDBEduRcd* owner = GetOwner();
    return !(owner && owner->IsOneToOne() && m_timeSpan != GetPlannedSpan());
}

void CDBEduRcdStudent::Reset()
{
    CXItemT<MDU_STUDENT>::Reset();
    m_receipt.m_nMduID = MDU_RECEIPT;
}

// Restores the line from its timetable line: pending, formal, no memo, the planned time, no
// receipt, and the timetable line's receipt figures. It does nothing when no timetable line
// matches m_nSchSubID.
void CDBEduRcdStudent::AutoReset()
{
    const CDBEduRcd* owner = GetOwner();
    if (!owner || m_nSchSubID == 0)
        return;
    for (const auto* line : Typed(owner->m_sch.m_students)) {
        if (line->m_nSubID != m_nSchSubID)
            continue;
        m_nAttence = 0;
        m_nLessonType = 0;
        m_strMemo.clear();
        m_timeSpan = GetPlannedSpan();
        ClearReceipt(m_receipt);
        m_rcpPayTimes = line->m_nRcpPayTimes;
        m_rcpEndMax = line->m_dtRcpEndMax;
        m_rcpLessonAc = line->m_nRcpLessonAc;
        m_rcpCountIn = line->m_nRcpCountIn;
        m_rcpRemained = line->m_nRcpRemained;
        m_rcpInvalid = line->m_nRcpInvalid;
        return;
    }
}

// Only a pending line is marked on time. The receipt is cleared first, so the reading Validate
// picks one through SettleReceipt unless the line was stored uncharged.
void CDBEduRcdStudent::AutoSet()
{
    if (m_nAttence != 0)
        return;
    m_nAttence = 2;
    ClearReceipt(m_receipt);
    Validate(nullptr, false);
}

// Loads the receipts at most once per line: m_bReceiptsLoaded stops an empty result from being
// queried again.
void CDBEduRcdStudent::ChooseReceipt()
{
    const CDBEduRcd* owner = GetOwner();
    if (m_receipts.IsEmpty() && !m_bReceiptsLoaded) {
        m_bReceiptsLoaded = 1;
        CModule* module = FindModule(MDU_RECEIPT);
        if (module && owner) {
            CXMap query;
            query.SetText(MDU_STUDENT, GetLink());
            query.SetText(MDU_COURSE, owner->m_course.GetLink());
            module->QueryItems(m_receipts, query, true, false);
        }
        // A line not yet stored has no rcp* figures from the database, so they are summed from its
        // receipts. Example: receipts of 20 and 10 lessons give m_rcpLessonAc 30, and m_rcpEndMax
        // is the latest valid end.
        if (m_nSubID == 0) {
            m_rcpPayTimes = m_receipts.GetSize();
            m_rcpEndMax = XDateTime();
            m_rcpLessonAc = m_rcpCountIn = m_rcpRemained = m_rcpInvalid = 0;
            for (const auto* r : Typed(m_receipts)) {
                if (m_rcpEndMax < r->m_dtValidEnd)
                    m_rcpEndMax = r->m_dtValidEnd;
                m_rcpLessonAc += r->m_nLessonEnd;
                m_rcpCountIn += r->m_nCountIn;
                m_rcpRemained += r->m_nRemained;
                m_rcpInvalid += r->m_nLsnInvalid;
            }
        }
        // With nothing found, no receipt can stay linked.
        if (m_receipts.IsEmpty())
            ClearReceipt(m_receipt);
        // The receipt currently linked is marked as both the stored and the current selection;
        // ChargeForTheClassDay later restores m_bSelected from m_bOrgSelected.
        for (auto* r : Typed(m_receipts))
            r->m_bOrgSelected = r->m_bSelected = (r->m_nID == m_receipt.m_nID) ? 1 : 0;
    }
    // Runs on every call, not only after loading: an unlinked consuming line always gets a choice
    // when receipts exist.
    if (!m_receipts.IsEmpty() && m_receipt.m_nID == 0 && Consumes()) {
        // a receipt checked in the student dialog before the attendance was set is the choice
        int pick = -1;
        for (int i = 0; i < m_receipts.GetSize() && pick < 0; ++i)
            if (m_receipts[i]->m_bSelected)
                pick = i;
        if (pick < 0)
            pick = PickOffered();
        // Leaves at most one receipt selected; when no pick is found (-1), every selection is
        // cleared.
        for (int i = 0; i < m_receipts.GetSize(); ++i)
            m_receipts[i]->m_bSelected = i == pick ? 1 : 0;
        if (pick < 0)
            return;
        const CDBReceipt* chosen = m_receipts[pick];
        m_receipt.m_nMduID = MDU_RECEIPT;
        m_receipt.m_nID = chosen->m_nID;
        m_receipt.m_strName = chosen->m_strName;
        m_receipt.m_dtDate = chosen->m_dtDate;
    }
}

// TakenInEdit counts lessons taken as +, while PickReceipt counts lessons given back as +, hence
// the negation. Example: a line stored on receipt A and now unlinked gives {A: -1}, becoming {A:
// +1}, so A counts the lesson this line frees.
int CDBEduRcdStudent::PickOffered() const
{
    // a new mark finds the lessons this edit gave back as left, and those it took as gone
    XLessonsBack back = TakenInEdit();
    for (auto& entry : back)
        entry.second = -entry.second;
    const CDBEduRcd* owner = GetOwner();
    // Without a class the pick is judged as of today.
    return PickReceipt(m_receipts, owner ? owner->m_dtDate : XDateTime::Today(), back);
}

void CDBEduRcdStudent::ChargeForTheClassDay()
{
    const CDBEduRcd* owner = GetOwner();
    // A line never charged again falls back to the date it was read with. A new line has neither
    // date and returns at once, as does a line already charged for the current day.
    const XDateTime chosenFor = m_dtChargedFor.Day() != 0 ? m_dtChargedFor : m_dtOrgClassDate;
    if (!owner || chosenFor.Day() == 0 || chosenFor.DateOnly() == owner->m_dtDate.DateOnly())
        return;
    // Recorded before choosing, so later validations on the same day return early and any choice
    // made afterwards stands.
    m_dtChargedFor = owner->m_dtDate.DateOnly();
    // the receipts as offered, the stored choice known as such; then a line that consumes
    // picks as a new mark does, or, back on the day it was stored with, takes its stored charge
    ChooseReceipt();
    ClearReceipt(m_receipt);
    const bool storedDay = m_dtOrgClassDate.DateOnly() == m_dtChargedFor;
    for (auto* r : Typed(m_receipts))
        r->m_bSelected = storedDay ? r->m_bOrgSelected : 0;
    ChooseReceipt();
}

void CDBEduRcdStudent::SettleReceipt(bool bCheckDuplicates)
{
    const CDBEduRcd* owner = GetOwner();
    // A new line loads and picks its receipts only in a save's check.
    if (bCheckDuplicates && m_nSubID == 0)
        ChooseReceipt();
    if (bCheckDuplicates)
        ChargeForTheClassDay();
    // a cancelled class comes first, so that the receipt choice below sees the attendance
    // that remains
    if (owner && owner->IsCancelled() && (m_nAttence == 2 || m_nAttence == 3))
        m_nAttence = 0;
    if (!Consumes()) {
        ClearReceipt(m_receipt);
        return;
    }
    // a save's check charges a line stored uncharged; a reading check leaves it as stored
    if (m_receipt.m_nID == 0 && (bCheckDuplicates || !m_bStoredUncharged))
        ChooseReceipt();
    // A reading check stops here; only a save copies the office's selection into the link.
    if (!bCheckDuplicates)
        return;
    // only a selected receipt replaces the consumed one
    for (const auto* r : Typed(m_receipts)) {
        if (!r->m_bSelected)
            continue;
        m_receipt.m_nMduID = MDU_RECEIPT;
        m_receipt.m_nID = r->m_nID;
        m_receipt.m_strName = r->m_strName;
        break;
    }
}

QString CDBEduRcdStudent::BarredChargeText() const
{
    const CDBEduRcd* owner = GetOwner();
    if (!owner || !Consumes() || m_receipt.m_nID == 0)
        return QString();
    // a charge stored before is kept as it was while the class keeps its day (a receipt changed
    // since does not stop an edit of the class)
    const bool sameDay = m_dtOrgClassDate.Day() == 0 || m_dtOrgClassDate.DateOnly() == owner->m_dtDate.DateOnly();
    if (m_receipt.m_nID == m_nOrgReceiptID && sameDay)
        return QString();
    const CDBReceipt* r = FindOffered(m_receipt.m_nID);
    // A receipt not among those offered is not barred, since there is nothing to judge it by.
    return r && !MayCharge(*r, owner->m_dtDate) ? ChargeRefusalText(*r, owner->m_dtDate) : QString();
}

// Lines are matched by m_nID, the student's ID, so another line of the same student that loaded
// the receipts can supply them.
const CDBReceipt* CDBEduRcdStudent::FindOffered(int receiptId) const
{
    if (receiptId == 0)
        return nullptr;
    const auto find = [receiptId](const CDBEduRcdStudent& line) -> const CDBReceipt* {
        for (const auto* r : Typed(line.m_receipts))
            if (r->m_nID == receiptId)
                return r;
        return nullptr;
    };
    if (const CDBReceipt* r = find(*this))
        return r;
    if (const CDBEduRcd* owner = GetOwner())
        for (const auto* s : Typed(owner->m_students))
            if (s != this && s->m_nID == m_nID)
                if (const CDBReceipt* r = find(*s))
                    return r;
    return nullptr;
}

namespace {
// The student's lines of this class (this line alone when it has none), as the edit
// tallies them.
template <class Visit> void ForStudentLines(const CDBEduRcdStudent& line, Visit visit)
{
    // This line is among the owner's students, so it is visited once there.
    if (const CDBEduRcd* owner = line.GetOwner()) {
        for (const auto* s : Typed(owner->m_students))
            if (s->m_nID == line.m_nID)
                visit(*s);
    } else {
        visit(line);
    }
}
} // namespace

// Each line gives back its stored receipt's lesson (-1) and takes one from its current receipt
// (+1). Example: two lines stored on A, now one on A and one on B, give A -1 and B +1. An
// unchanged pair nets to a 0 entry.
XLessonsBack CDBEduRcdStudent::TakenInEdit() const
{
    XLessonsBack taken;
    const auto add = [&taken](int receiptId, int n) {
        if (receiptId == 0)
            return;
        for (auto& [id, count] : taken)
            if (id == receiptId) {
                count += n;
                return;
            }
        taken.emplace_back(receiptId, n);
    };
    ForStudentLines(*this, [&](const CDBEduRcdStudent& s) {
        add(s.m_nOrgReceiptID, -1);
        add(s.m_receipt.m_nID, 1);
    });
    return taken;
}

// stored and current count the student's lines that had or have a receipt; GetRemainedText uses
// them to adjust the consumed figure.
CDBEduRcdStudent::XEditTally CDBEduRcdStudent::TallyEdit() const
{
    XEditTally tally;
    ForStudentLines(*this, [&](const CDBEduRcdStudent& s) {
        tally.stored += s.m_nOrgReceiptID != 0 ? 1 : 0;
        tally.current += s.m_receipt.m_nID != 0 ? 1 : 0;
    });
    for (const auto& [id, n] : TakenInEdit()) {
        const CDBReceipt* r = FindOffered(id);
        // For an ordinary receipt, or one not found among those offered, each net lesson taken
        // lowers the remainder by one.
        if (!r || !r->m_nZeroLesson) {
            tally.remained -= n;
            continue;
        }
        // a zeroed receipt's lessons lapse, and only those taken beyond them are owed
        const int left = r->m_nLessonEnd - r->m_nCountIn;
        tally.remained += std::min(0, left - n) - std::min(0, left);
        tally.invalid += std::max(0, left - n) - std::max(0, left);
    }
    return tally;
}

// The stored remainder already includes this record's stored charges; the tally swaps them for the
// current ones.
int CDBEduRcdStudent::GetRemained() const { return m_rcpRemained + TallyEdit().remained; }

QString CDBEduRcdStudent::GetRemainedText() const
{
    // Nothing bought: the bare remainder, without the breakdown.
    if (m_rcpLessonAc == 0)
        return QString::number(m_rcpRemained);
    // Without a class the tally stays zero, and only the stored figures show.
    XEditTally tally;
    if (GetOwner())
        tally = TallyEdit();
    const int invalid = m_rcpInvalid + tally.invalid;
    const bool consumes = m_receipt.m_nID != 0;
    QString marks;
    if (invalid != 0)
        marks += AsciiToSupSub(FormatString(u"%+1.0f", static_cast<double>(-invalid)), false);
    // The superscript -1 is this line's own lesson. A line stored with a receipt and now not
    // consuming shows -0.
    if (consumes)
        marks += AsciiToSupSub(QStringLiteral("-1"), true);
    else if (m_nOrgReceiptID != 0)
        marks += AsciiToSupSub(QStringLiteral("-0"), true);
    // Example: 20 bought, 12 counted including this line's stored lesson, stored 1, current 1,
    // consuming: 12+1-1-1 gives 11, so the text reads 20-11, the mark -1, then =8 for a stored
    // remainder of 8.
    return FormatString(u"%d-%d%s=%d", m_rcpLessonAc, m_rcpCountIn + tally.current - tally.stored - (consumes ? 1 : 0),
                        marks, GetRemained());
}

QString CDBEduRcdStudent::FormatText(const CHead* head, bool bUnit, bool bPrefix, bool bDisplay) const
{
    // Only the displayed remainder is rewritten; with nothing bought and nothing left the cell is
    // empty.
    if (head && !head->m_pfnGet && head->m_nOffset == STU_OFFSET(m_rcpRemained) && bDisplay)
        return m_rcpLessonAc == 0 && m_rcpRemained == 0 ? QString() : GetRemainedText();
    return CXItem::FormatText(head, bUnit, bPrefix, bDisplay);
}

int CDBEduRcdStudent::Validate(const CXItem* user, bool bCheckDuplicates)
{
    m_status.clear();
    const CDBEduRcd* owner = GetOwner();
    // Runs first, so every check below sees the settled attendance and receipt.
    SettleReceipt(bCheckDuplicates);
    // A one-to-one line needs its own time; a span whose value has either part zero, split at
    // 10000, counts as unset.
    if (owner && owner->IsOneToOne() && (m_timeSpan.Value() / 10000 == 0 || m_timeSpan.Value() % 10000 == 0))
        AddStatus(ST_STOP, &m_timeSpan, "未设置上课时间！");
    else if (owner && owner->IsOneToOne() && EndsByItsBegin(m_timeSpan))
        AddStatus(ST_STOP, &m_timeSpan, EndsByItsBeginText());
    // Planned lines take their times from the timetable, so only other lines are checked for an
    // overlap with the same student.
    if (owner && !IsAuto()) {
        for (const auto* s : Typed(owner->m_students)) {
            if (s != this && s->m_nID == m_nID && m_timeSpan.Overlaps(s->m_timeSpan)) {
                AddStatus(ST_STOP, &m_timeSpan, "有多个%s且时间重叠！", m_strName);
                break;
            }
        }
    }
    // a receipt the office chose that does not cover the class date is refused
    if (const QString barred = BarredChargeText(); !barred.isEmpty()) {
        AddStatusText(ST_STOP, &m_receipts, barred);
    } else if (Consumes()) {
        if (m_receipt.m_nID) {
            const int remained = GetRemained();
            const XDateTime today = XDateTime::Today();
            // In order: exactly used up, overdrawn, under the warning threshold, then past the
            // valid end. Only the first that applies is reported.
            if (remained == 0)
                AddStatus(ST_GRAY, nullptr, "%s已结课。", m_strName);
            else if (remained < 0)
                AddStatus(ST_STOP, nullptr, "%s超课 %d 次。", m_strName, -remained);
            else if (remained < GetWarnRemained())
                AddStatus(ST_WARN, &m_receipts, "%s报名课时 %d 次，余 %d 次。", m_strName, m_rcpLessonAc, remained);
            else if (m_rcpEndMax.Day() != 0 && m_rcpEndMax.DateOnly() < today)
                AddStatus(ST_WARN, &m_receipts, "%s报名有效期至 %s，超 %d 天。", m_strName,
                          m_rcpEndMax.Format(QStringLiteral("%Y年%#m月%#d日")),
                          static_cast<int>(today.Day() - m_rcpEndMax.DateOnly().Day()));
        } else {
            AddStatus(ST_STOP, &m_receipts, "请选择一%s%s！", CDBReceipt::StaticHeads()->m_strItemUnit,
                      CDBReceipt::StaticHeads()->m_strItemType);
        }
    }
    AddAttenceStatus(*this, m_nAttence, owner);
    // A moved time is noted only before the class starts, and it gets no level of its own when
    // other statuses already exist.
    if (owner && owner->IsOneToOne() && IsAuto() && m_timeSpan != GetPlannedSpan() &&
        XDateTime::Now() < owner->m_dtDate) {
        AddStatus(m_status.isEmpty() ? ST_WARN : ST_NONE, &m_timeSpan, "%s的上课时间从 %s 调整至 %s。", m_strName,
                  GetPlannedSpan().Format(), m_timeSpan.Format());
    }
    // The receipts offered are records of their own, checked as the receipt module read them:
    // the line's check passes them by, so that it neither changes them nor asks the database.
    std::vector<CXItem*> offered;
    // Detaching from the front and adding back in the same order keeps the receipts' order, which
    // PickReceipt depends on.
    while (!m_receipts.IsEmpty())
        offered.push_back(m_receipts.Detach(0));
    const int level = CXItem::Validate(user, bCheckDuplicates);
    for (CXItem* r : offered)
        m_receipts.Add(r);
    return level;
}

// Only the time span of a one-to-one line gets a default of its own.
int CDBEduRcdStudent::GetDefault(const CHead* head) const
{
    if (head->m_pfnGet || head->m_nOffset != STU_OFFSET(m_timeSpan))
        return CXItem::GetDefault(head);
    const CDBEduRcd* owner = GetOwner();
    // Without a class, an odd GetLtdClassForm() counts as one-to-one.
    const bool oneToOne = owner ? owner->IsOneToOne() : GetLtdClassForm() % 2 == 1;
    if (!oneToOne)
        return CXItem::GetDefault(head);
    const XDateTime day = owner ? owner->m_dtDate : XDateTime::Today();
    // Starts at 9:00 when DayOfWeek() is 5 or more, else at 17:00, then moves past any other line
    // that begins less than one duration after the candidate. Example: with 60 minutes and a line
    // at 17:30 to 18:30, 17:00 becomes 18:30.
    int candidate = day.DayOfWeek() >= 5 ? 9 * 60 : 17 * 60;
    const int duration = GetDefaultDuration(1);
    if (owner) {
        for (const auto* s : Typed(owner->m_students)) {
            if (s == this || s->m_timeSpan == 0)
                continue;
            if (BeginMinutes(s->m_timeSpan) - candidate < duration)
                candidate = std::max(candidate, EndMinutes(s->m_timeSpan));
        }
    }
    return MakeSpan(candidate, candidate + duration).Value();
}

// Computed heads keep the base access. Below, a stored line's student link is capped at 0, the
// time is capped outside one-to-one classes, and the receipts are capped for a non-consuming line.
int CDBEduRcdStudent::GetAccess(const CHead* head, const CXItem* user) const
{
    const int access = CXItem::GetAccess(head, user);
    if (head->m_pfnGet)
        return access;
    const int off = head->m_nOffset;
    const CDBEduRcd* owner = GetOwner();
    if (off == 0 && head->m_nType == XLK && m_nSubID > 0)
        return std::min(access, 0);
    if (off == STU_OFFSET(m_timeSpan) && owner && !owner->IsOneToOne())
        return std::min(access, 0);
    // A stored line whose student has no payment gets -1 outright on the trial flag.
    if (off == STU_OFFSET(m_nLessonType) && m_nSubID > 0 && m_rcpPayTimes == 0)
        return -1;
    if (off == STU_OFFSET(m_receipts) && !Consumes())
        return std::min(access, 0);
    return access;
}

QString CDBEduRcdStudent::GetFormat(const CHead* head) const
{
    const CDBEduRcd* owner = GetOwner();
    // A cancelled class offers the cancelled attendance list for the same indexes.
    if (!head->m_pfnGet && head->m_nOffset == STU_OFFSET(m_nAttence) && owner && owner->IsCancelled())
        return kCancelledAttence;
    return CXItem::GetFormat(head);
}

QString CDBEduRcdStudent::GetEmptyText(const CHead* head) const
{
    // A class that is not planned shows no planned time; a planned one-to-one line shows the
    // timetable's time, noted as such.
    if (!head->m_pfnGet && head->m_nOffset == STU_OFFSET(m_timeSpan)) {
        const CDBEduRcd* owner = GetOwner();
        if (owner && !owner->IsAuto())
            return QString();
        if (owner && owner->IsOneToOne() && IsAuto())
            return GetPlannedSpan().Format() + QStringLiteral(" (同课程表)");
    }
    return CXItem::GetEmptyText(head);
}

QColor CDBEduRcdStudent::GetTextColor(const CHead* head) const
{
    const CDBEduRcd* owner = GetOwner();
    // Red marks a planned one-to-one time moved off the timetable's.
    if (!head->m_pfnGet && head->m_nOffset == STU_OFFSET(m_timeSpan) && owner && owner->IsOneToOne() && IsAuto() &&
        m_timeSpan != GetPlannedSpan())
        return kRed;
    return CXItem::GetTextColor(head);
}

CXMap CDBEduRcdStudent::GetRelateQuery(const CHead* head, const CXMap* base) const
{
    return CXItem::GetRelateQuery(head, base);
}

// ---------------------------------------------------------------------------------------
// Teacher lines

CHeads* CDBEduRcdTeacher::StaticHeads()
{
    // No SQL resource is set here, unlike the student heads; the pay link is a member head, and
    // GetShareWage reads its m_fPerUnit.
    return BuildHeadsOnce<CDBEduRcdTeacher>([](CHeads& heads) {
        heads.m_strItemType = QStringLiteral("教师");
        heads.m_strItemUnit = QStringLiteral("名");
        heads.m_strTable = QStringLiteral("TB_EDURCD_TEACHER");
        heads.m_bGoodStatus = 1;
        const QString none;
        heads.AddViewColumnHead({}, QStringLiteral("PrimaryKey"), QStringLiteral("ID"), XIN, TCH_OFFSET(m_nSubID), none,
                                none, 0, 0, 0, none);
        heads.AddViewColumnHead({}, QStringLiteral("ParentID"), QStringLiteral("EduRcdID"), XIN,
                                TCH_OFFSET(m_nParentID), none, none, 0, 0, 0, none);
        heads.AddColumnHead({}, QStringLiteral("教师"), IN_EDIT | IN_WEB_REQUIRED, QStringLiteral("TeacherID"), XLK, 0,
                            none, none, LIST_TITLE, COL_BRIEF | COL_DETAIL | COL_SUB, 0, none);
        heads.AddComputedHead({}, QStringLiteral("类型"), XIN, CHeads::Getter(&CDBEduRcdTeacher::GetKind),
                              QStringLiteral("临时|计划|试听"), QStringLiteral("计划"), LIST_MARK,
                              COL_BRIEF | COL_DETAIL | COL_SUB, 0, none);
        heads.AddColumnHead({}, QStringLiteral("试听"), IN_EDIT | IN_WEB, QStringLiteral("LessonType"), XIN,
                            TCH_OFFSET(m_nLessonType), QStringLiteral("正式|试听"), QStringLiteral("正式"), 0, 0, 0,
                            none);
        heads.AddColumnHead({}, QStringLiteral("考勤"), IN_EDIT, QStringLiteral("Attence"), XIN, TCH_OFFSET(m_nAttence),
                            kAttence, QStringLiteral("待定"), LIST_MARK, COL_BRIEF | COL_DETAIL | COL_SUB, 0, none);
        heads.AddMemberHead({}, QStringLiteral("工资标准"), XLK, TCH_OFFSET(m_pay), none, none, 0, 0, 0, none);
        heads.AddColumnHead({}, QStringLiteral("备注"), IN_EDIT, QStringLiteral("RecordMemo"), XSW,
                            TCH_OFFSET(m_strMemo), none, QStringLiteral("空"), 0, COL_BRIEF | COL_DETAIL | COL_SUB, 0,
                            none);
    });
}

const CDBEduRcd* CDBEduRcdTeacher::GetOwner() const
{
    const CXItem* parent = m_pArray ? m_pArray->m_pParent : nullptr;
    return parent && parent->m_nMduID == MDU_EDURCD ? static_cast<const CDBEduRcd*>(parent) : nullptr;
}

// Teachers are matched to the timetable by teacher ID, not by a timetable row ID.
bool CDBEduRcdTeacher::IsAuto() const
{
    const CDBEduRcd* owner = GetOwner();
    if (m_nLessonType != 0 || !owner || !owner->IsAuto())
        return false;
    for (const auto* line : Typed(owner->m_sch.m_teachers))
        if (line->m_nID == m_nID && owner->IsLineValid(line->m_edu))
            return true;
    return false;
}

int CDBEduRcdTeacher::GetKind() const { return m_nLessonType == 1 ? 2 : (IsAuto() ? 1 : 0); }

bool CDBEduRcdTeacher::IsAutoEmpty() const { return CXItem::IsAutoEmpty() && m_nAttence == 0; }

// Only a planned teacher line is reset, and it keeps its time.
void CDBEduRcdTeacher::AutoReset()
{
    if (!IsAuto())
        return;
    m_nAttence = 0;
    m_nLessonType = 0;
    m_strMemo.clear();
}

// Marks a pending teacher on time; there is no receipt to clear.
void CDBEduRcdTeacher::AutoSet()
{
    if (m_nAttence != 0)
        return;
    m_nAttence = 2;
    Validate(nullptr, false);
}

// The same cancelled-class reset as for students, but with no receipt to settle.
int CDBEduRcdTeacher::Validate(const CXItem* user, bool bCheckDuplicates)
{
    m_status.clear();
    const CDBEduRcd* owner = GetOwner();
    if (owner && owner->IsCancelled() && (m_nAttence == 2 || m_nAttence == 3))
        m_nAttence = 0;
    AddAttenceStatus(*this, m_nAttence, owner);
    return CXItem::Validate(user, bCheckDuplicates);
}

int CDBEduRcdTeacher::GetAccess(const CHead* head, const CXItem* user) const
{
    const int access = CXItem::GetAccess(head, user);
    // A stored line's teacher link is capped at 0.
    if (!head->m_pfnGet && head->m_nOffset == 0 && head->m_nType == XLK && m_nSubID > 0)
        return std::min(access, 0);
    return access;
}

QString CDBEduRcdTeacher::GetFormat(const CHead* head) const
{
    const CDBEduRcd* owner = GetOwner();
    if (!head->m_pfnGet && head->m_nOffset == TCH_OFFSET(m_nAttence) && owner && owner->IsCancelled())
        return kCancelledAttence;
    return CXItem::GetFormat(head);
}

CXMap CDBEduRcdTeacher::GetRelateQuery(const CHead* head, const CXMap* base) const
{
    CXMap result = CXItem::GetRelateQuery(head, base);
    // The query without a head (the whole record) also gets the end-from key, set to the day after
    // the class's date, or after today when the line has no class.
    if (!head) {
        const CDBEduRcd* owner = GetOwner();
        const XDateTime day = owner ? owner->m_dtDate.DateOnly() : XDateTime::Today();
        result.SetDate(QKEY_END_FROM, day.AddDays(1));
    }
    return result;
}
