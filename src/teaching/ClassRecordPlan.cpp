/*
 * Plans weekly class records from timetables for a period and reconciles them with the stored
 * records. GenerateClassRecords creates one record for each day PlanClassDays yields for a
 * timetable. MergeStoredRecords lays stored records of the same timetable and day over the planned
 * ones, appends the stored ones the plan does not produce, and puts the designated student on
 * every record. FilterClassRecords then applies the query's ID, person, receipt, status and
 * plan-kind keys in memory. MergeAndFilterClassRecords runs these last two steps in that order.
 */
#include "ClassRecordPlan.h"

#include "CDBEduRcd.h"
#include "QueryKeys.h"
#include "TypedLines.h"
#include "TextUtils.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Duplicates collapse, and the set gives fast lookups for the filters.
QSet<int> IdSet(const CXMap& query, int key)
{
    QList<int> ids;
    SplitInts(query.GetIdList(key), ids);
    return QSet<int>(ids.begin(), ids.end());
}

// The stored records in the order of the days' index (day, timetable, ID): the records of one
// day are listed in the order they are merged in, and of two stored records of one timetable
// and day the later takes the planned class, which must not depend on the index the statement
// that read them was answered through.
void OrderStoredRecords(CXArray& stored)
{
    // Sorts a copy of the pointers with a stable sort, then writes them back into the array in
    // order.
    std::vector<CXItem*> order(stored.begin(), stored.end());
    std::stable_sort(order.begin(), order.end(), [](const CXItem* a, const CXItem* b) {
        const auto* x = static_cast<const CDBEduRcd*>(a);
        const auto* y = static_cast<const CDBEduRcd*>(b);
        if (x->m_dtDate.Day() != y->m_dtDate.Day())
            return x->m_dtDate.Day() < y->m_dtDate.Day();
        if (x->m_sch.m_nID != y->m_sch.m_nID)
            return x->m_sch.m_nID < y->m_sch.m_nID;
        return x->m_nID < y->m_nID;
    });
    for (int i = 0; i < stored.GetSize(); ++i)
        stored.SetAt(i, order[static_cast<std::size_t>(i)]);
}

} // namespace

QList<int> PlanClassDays(int dateBgn, int dateEnd, int periodStart, int periodEnd)
{
    QList<int> days;
    if (dateBgn <= 0)
        return days;
    int start = dateBgn;
    if (periodStart > dateBgn) {
        // The shift is counted in days and does not depend on how weekdays are numbered. With
        // begin day 100 and period start 110, (−10 mod 7) = 4, so the first class is on day 114,
        // two weeks after day 100.
        const int shift = (XDateTime::WeekdayOfDay(dateBgn) - XDateTime::WeekdayOfDay(periodStart) + 7) % 7;
        start = periodStart + shift;
    }
    // An end day of 0 is open, so the period's end applies. If start is past the end, the list is
    // empty.
    const int end = (dateEnd != 0 && periodEnd > dateEnd) ? dateEnd : periodEnd;
    for (int d = start; d <= end; d += 7)
        days.append(d);
    return days;
}

void GenerateClassRecords(const CXArray& timetables, int periodStart, int periodEnd, CXArray& result)
{
    for (const CXItem* item : timetables) {
        const auto* sch = static_cast<const CDBEduSch*>(item);
        const QList<int> days =
            PlanClassDays(WholeDay(sch->m_date.m_begin), WholeDay(sch->m_date.m_end), periodStart, periodEnd);
        for (int day : days) {
            auto* record = new CDBEduRcd;
            // The record carries a full copy of its timetable, detached from any array.
            sch->CopyTo(&record->m_sch);
            record->m_sch.m_pArray = nullptr;
            record->m_nClassForm = sch->m_nClassForm;
            record->m_dtDate = XDateTime(static_cast<double>(day));
            record->AutoReset();
            result.AddAdopted(record);
        }
    }
}

void MergeStoredRecords(CXArray& result, CXArray& stored, const CXBase& designated)
{
    const auto designate = [&designated](CDBEduRcd* record) {
        record->m_student.CopyBase(designated);
        record->m_student.m_pArray = nullptr;
        record->m_student.m_nMduID = MDU_STUDENT;
    };
    OrderStoredRecords(stored);
    // QHash::insert replaces an earlier entry, so with the sorted order the last stored record of
    // a timetable and day is kept.
    QHash<QPair<int, int>, int> byKey; // (timetable, day) -> index in stored
    for (int i = 0; i < stored.GetSize(); ++i) {
        const auto* s = static_cast<const CDBEduRcd*>(stored.GetAt(i));
        // Records without a timetable are never keyed, so they always end up appended unchanged.
        if (s->m_sch.m_nID != 0)
            byKey.insert({s->m_sch.m_nID, WholeDay(s->m_dtDate)}, i);
    }
    std::vector<bool> used(static_cast<std::size_t>(stored.GetSize()), false);
    for (CXItem* item : result) {
        auto* record = static_cast<CDBEduRcd*>(item);
        designate(record);
        const auto found = byKey.constFind({record->m_sch.m_nID, WholeDay(record->m_dtDate)});
        // Once a stored record is taken, a second planned record with the same key stays as
        // planned.
        if (found == byKey.constEnd() || used[static_cast<std::size_t>(*found)])
            continue;
        used[static_cast<std::size_t>(*found)] = true;
        const auto* s = static_cast<const CDBEduRcd*>(stored.GetAt(*found));
        // Taking the stored ID and row version makes this planned record stand for the stored one.
        record->m_nID = s->m_nID;
        record->m_nClassStatus = s->m_nClassStatus;
        record->m_nClassForm = s->m_nClassForm;
        record->m_timeSpan = s->m_timeSpan;
        record->m_strMemo = s->m_strMemo;
        record->m_strLocation = s->m_strLocation;
        record->m_nRowVersion = s->m_nRowVersion; // a save from this copy writes over the stored one only
        record->CopyStampsFrom(*s);
        // Teacher lines are matched by teacher ID and overwritten; unmatched stored lines are
        // appended.
        for (const auto* line : Typed(s->m_teachers)) {
            CDBEduRcdTeacher* target = nullptr;
            for (auto* t : Typed(record->m_teachers))
                if (t->m_nID == line->m_nID)
                    target = t;
            if (target)
                line->CopyTo(target);
            else
                record->m_teachers.AddAdopted(line->CopyTo(nullptr));
        }
        for (const auto* line : Typed(s->m_students)) {
            CDBEduRcdStudent* target = nullptr;
            // Student lines match only on a non-zero timetable-line ID; any other stored line is
            // appended.
            if (line->m_nSchSubID != 0)
                for (auto* g : Typed(record->m_students))
                    if (g->m_nSchSubID == line->m_nSchSubID)
                        target = g;
            if (target)
                line->CopyTo(target);
            else
                record->m_students.AddAdopted(line->CopyTo(nullptr));
        }
    }
    // what the plan no longer produces (and temporary records) stays as read
    for (int i = stored.GetSize() - 1; i >= 0; --i) {
        // Goes backwards so that removals don't shift the indexes still to be checked against
        // `used`.
        if (used[static_cast<std::size_t>(i)])
            stored.RemoveAt(i);
    }
    const int first = result.GetSize();
    // Unmatched stored records move to the end in sorted order and then get the designated
    // student.
    while (!stored.IsEmpty()) {
        CXItem* left = stored.Detach(0);
        result.AddAdopted(left);
    }
    for (int i = first; i < result.GetSize(); ++i)
        designate(static_cast<CDBEduRcd*>(result.GetAt(i)));
}

void MergeAndFilterClassRecords(CXArray& result, CXArray& stored, int designated, const CXMap& query)
{
    CXBase student;
    student.m_nMduID = MDU_STUDENT;
    student.m_nID = designated;
    MergeStoredRecords(result, stored, student);
    FilterClassRecords(result, query);
}

XPlanKinds PlanKindsOf(const CXMap& query)
{
    XPlanKinds kinds;
    // Without the key the kinds are left at their defaults.
    if (!query.Has(QKEY_PLANNED))
        return kinds;
    const bool temporary = query.ListHas(QKEY_PLANNED, 0), planned = query.ListHas(QKEY_PLANNED, 1);
    // The defaults change only when exactly one of temporary (0) and planned (1) is ticked.
    if (temporary != planned) {
        kinds.temporary = temporary;
        kinds.planned = planned;
    }
    return kinds;
}

void FilterClassRecords(CXArray& records, const CXMap& query)
{
    const auto has = [&query](int key) { return query.Has(key); };
    const QSet<int> ids = has(QKEY_IDS) ? IdSet(query, QKEY_IDS) : QSet<int>();
    const QSet<int> notIds = has(QKEY_NOT_IDS) ? IdSet(query, QKEY_NOT_IDS) : QSet<int>();
    const QSet<int> schs = has(MDU_EDUSCH) ? IdSet(query, MDU_EDUSCH) : QSet<int>();
    const QSet<int> teachers = has(MDU_TEACHER) ? IdSet(query, MDU_TEACHER) : QSet<int>();
    const QSet<int> students = has(MDU_STUDENT) ? IdSet(query, MDU_STUDENT) : QSet<int>();
    const QSet<int> receipts = has(MDU_RECEIPT) ? IdSet(query, MDU_RECEIPT) : QSet<int>();
    const QSet<int> states = has(IDC_CHOICE_0) ? IdSet(query, IDC_CHOICE_0) : QSet<int>();
    const XPlanKinds kinds = PlanKindsOf(query);
    const auto keep = [&](const CDBEduRcd& r) {
        if (has(QKEY_IDS) && !ids.contains(r.m_nID))
            return false;
        // Records with ID 0, which are not yet stored, are never excluded by this key.
        if (has(QKEY_NOT_IDS) && r.m_nID != 0 && notIds.contains(r.m_nID))
            return false;
        if (has(MDU_EDUSCH) && !schs.contains(r.m_sch.m_nID))
            return false;
        // The teacher, student and receipt keys each keep a record if any one of its lines
        // matches.
        if (has(MDU_TEACHER) && std::none_of(r.m_teachers.begin(), r.m_teachers.end(),
                                             [&](const CXItem* t) { return teachers.contains(t->m_nID); }))
            return false;
        if (has(MDU_STUDENT) && std::none_of(r.m_students.begin(), r.m_students.end(),
                                             [&](const CXItem* s) { return students.contains(s->m_nID); }))
            return false;
        if (has(MDU_RECEIPT) && std::none_of(r.m_students.begin(), r.m_students.end(), [&](const CXItem* s) {
                return receipts.contains(static_cast<const CDBEduRcdStudent*>(s)->m_receipt.m_nID);
            }))
            return false;
        if (has(IDC_CHOICE_0) && !states.contains(r.m_nClassStatus))
            return false;
        // Automatic records pass on the planned flag and all others on the temporary flag.
        return r.IsAuto() ? kinds.planned : kinds.temporary;
    };
    // Goes backwards so that each RemoveAt leaves the indexes not yet checked unchanged.
    for (int i = records.GetSize() - 1; i >= 0; --i)
        if (!keep(*static_cast<const CDBEduRcd*>(records.GetAt(i))))
            records.RemoveAt(i);
}
