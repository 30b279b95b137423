// Validation of a timetable and its lines: the line dates brought onto the lesson weekday,
// the one-to-one lesson time, the coverage of the period by teachers and students, and the
// overlaps of one person's lines.
#include "CDBEduSch.h"
#include "CDBEduSch_Heads.h"
#include "SpanMinutes.h"

#include "FormatString.h"
#include "TextUtils.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

using EduSchHeads::kLongDate;

XDateTime FromDay(int day) { return XDateTime(static_cast<double>(day)); }

QString DayText(int day) { return FromDay(day).Format(kLongDate); }

// EduBgn to the first lesson day on or after it, EduEnd to the last on or before it; then
// dates that say no more than the timetable's own become 0 ("as the timetable").
void NormaliseLine(CXDateRange& edu, const XDateTime& dateBgn, const XDateTime& dateEnd)
{
    // Day 0 marks a date that is not set, so only set dates are moved; AlignToWeekday is given the
    // timetable's start dateBgn as its reference, and its last argument picks on-or-before (true,
    // for the end) over on-or-after.
    if (EduSch::DayOf(edu.m_begin) != 0)
        edu.m_begin = AlignToWeekday(edu.m_begin, dateBgn, false);
    if (EduSch::DayOf(edu.m_end) != 0)
        edu.m_end = AlignToWeekday(edu.m_end, dateBgn, true);
    // This runs after the alignment, so an aligned begin that lands exactly on DateBgn is cleared
    // as well.
    if (EduSch::DayOf(edu.m_begin) != 0 && EduSch::DayOf(edu.m_begin) <= EduSch::DayOf(dateBgn))
        edu.m_begin = XDateTime(0.0);
    // With the timetable's end unset (0) every line end is kept, since an open timetable has no
    // end for it to match.
    const int end = EduSch::DayOf(dateEnd);
    if (end != 0 && EduSch::DayOf(edu.m_end) != 0 && end <= EduSch::DayOf(edu.m_end))
        edu.m_end = XDateTime(0.0);
}

// The walk over lines ordered by their periods: the first stretch of lesson days from
// DateBgn on that no line covers. A line with EduBgn 0 begins with the timetable.
void CheckCoverage(CDBEduSch& sch, std::vector<std::pair<int, int>> periods, const void* field, const char* who)
{
    // With no lines there is no gap to report; the empty list is warned about by the caller in the
    // same branch.
    if (periods.empty())
        return;
    const int dateBgn = EduSch::DayOf(sch.m_date.m_begin);
    // periods is taken by value, so filling in the open begins changes only this copy, not the
    // caller's vector.
    for (auto& p : periods)
        if (p.first == 0)
            p.first = dateBgn;
    // On equal begins an open end (0) counts as the largest, so a line that runs on sorts after
    // one that stops.
    std::sort(periods.begin(), periods.end(), [](const auto& a, const auto& b) {
        const long long ae = a.second ? a.second : LLONG_MAX, be = b.second ? b.second : LLONG_MAX;
        return a.first != b.first ? a.first < b.first : ae < be;
    });
    // d is the first lesson day not yet known to be covered; end + 7 is the next lesson day after
    // a line, as aligned lesson days fall a week apart.
    int d = dateBgn;
    for (const auto& [bgn, end] : periods) {
        // Worked case: DateBgn 100, lines (0,121) and (135,0). The first becomes (100,121) and
        // moves d to 128; the second begins at 135 > 128, so the gap runs from day 128 to day 128
        // (135 - 7), the one lesson day no line covers.
        if (bgn > d) {
            sch.AddStatus(ST_WARN, field, "%s至%s无%s！", DayText(d), DayText(bgn - 7), QString::fromUtf8(who));
            return;
        }
        // An open end covers everything that follows, so neither a later gap nor the tail needs
        // checking.
        if (end == 0)
            return;
        // max keeps d from going backwards when a line ends inside a stretch already walked.
        d = std::max(d, end + 7);
    }
    // Reached only when every line has an end: the tail from d to a set timetable end is then
    // uncovered.
    const int dateEnd = EduSch::DayOf(sch.m_date.m_end);
    if (dateEnd != 0 && dateEnd > d)
        sch.AddStatus(ST_WARN, field, "%s至%s无%s！", DayText(d), DayText(dateEnd), QString::fromUtf8(who));
}

// With capped, each copied level is clamped to at most ST_WARN's numeric value; without it, levels
// are copied as they are.
void CopyMessages(CDBEduSch& sch, const CXItem& line, const void* field, bool capped)
{
    for (const CXStatus& s : line.m_status)
        sch.AddStatusText(capped ? std::min(s.m_nLevel, static_cast<int>(ST_WARN)) : s.m_nLevel, field, s.m_strText);
}

} // namespace

int CDBEduSch::Validate(const CXItem* user, bool bCheckDuplicates)
{
    m_status.clear();
    // Lines are normalised before anything reads their dates: the coverage walk and each line's
    // overlap check below compare the cleared and aligned days.
    for (CDBEduSchTeacher* line : EduSch::Lines(m_teachers))
        NormaliseLine(line->m_edu, m_date.m_begin, m_date.m_end);
    for (CDBEduSchStudent* line : EduSch::Lines(m_students))
        NormaliseLine(line->m_edu, m_date.m_begin, m_date.m_end);

    if (m_nClassForm == CLASS_ONE_TO_ONE) {
        // stable, so lines at one time keep the order they were given
        std::vector<CXItem*> lines(m_students.begin(), m_students.end());
        std::stable_sort(lines.begin(), lines.end(), [](const CXItem* a, const CXItem* b) {
            return static_cast<const CDBEduSchStudent*>(a)->m_time.Value() <
                   static_cast<const CDBEduSchStudent*>(b)->m_time.Value();
        });
        // The sorted order is written back into m_students itself, so every later walk and the
        // stored list see the lines by time.
        for (int i = 0; i < static_cast<int>(lines.size()); ++i)
            m_students.SetAt(i, lines[static_cast<std::size_t>(i)]);
        // Only lines with an ID and an active status count. A time value packs begin * 10000 +
        // end: values 8301000 and 14001530 give begin 830 and end 1530, stored as 8301530.
        int bgn = INT_MAX, end = 0;
        for (const CDBEduSchStudent* line : EduSch::Lines(m_students)) {
            if (line->m_nID == 0 || !line->GetStatus())
                continue;
            bgn = std::min(bgn, line->m_time.Value() / 10000);
            end = std::max(end, line->m_time.Value() % 10000);
        }
        // With no counting line the time is left empty rather than built from INT_MAX.
        m_time = bgn == INT_MAX ? CXTimeSpan() : CXTimeSpan(bgn * 10000 + end);
    } else {
        // Otherwise every student line shares the timetable's time, so each line's own time is
        // overwritten.
        for (CDBEduSchStudent* line : EduSch::Lines(m_students))
            line->m_time = m_time;
    }

    // One-to-one times are checked line by line in CDBEduSchStudent::Validate instead, so the
    // combined span is not checked here.
    if (m_nClassForm != CLASS_ONE_TO_ONE && EndsByItsBegin(m_time))
        AddStatus(ST_STOP, &m_time, EndsByItsBeginText());
    if (!IsEnded()) {
        if (m_teachers.IsEmpty())
            AddStatus(ST_WARN, &m_teachers, "无%s！", QStringLiteral("教师"));
        if (m_students.IsEmpty())
            AddStatus(ST_WARN, &m_students, "无%s！", QStringLiteral("学员"));
        std::vector<std::pair<int, int>> periods;
        for (const CDBEduSchTeacher* line : EduSch::Lines(m_teachers))
            periods.emplace_back(EduSch::DayOf(line->m_edu.m_begin), EduSch::DayOf(line->m_edu.m_end));
        CheckCoverage(*this, periods, &m_teachers, "教师");
        periods.clear();
        for (const CDBEduSchStudent* line : EduSch::Lines(m_students))
            periods.emplace_back(EduSch::DayOf(line->m_edu.m_begin), EduSch::DayOf(line->m_edu.m_end));
        CheckCoverage(*this, periods, &m_students, "学员");
    } else {
        AddStatus(ST_GRAY, nullptr, "已结课！");
    }

    // With no single student chosen, every line is validated and its messages go under the
    // teachers' or students' field, capped; with one chosen, only that student's lines are
    // validated and their messages keep their level and carry no field.
    if (m_student.m_nID == 0) {
        for (CDBEduSchTeacher* line : EduSch::Lines(m_teachers)) {
            line->Validate(user, false);
            CopyMessages(*this, *line, &m_teachers, true);
        }
        for (CDBEduSchStudent* line : EduSch::Lines(m_students)) {
            line->Validate(user, false);
            CopyMessages(*this, *line, &m_students, true);
        }
    } else {
        for (CDBEduSchStudent* line : EduSch::Lines(m_students)) {
            if (line->m_nID != m_student.m_nID)
                continue;
            line->Validate(user, false);
            CopyMessages(*this, *line, nullptr, false);
        }
    }
    return CXItem::Validate(user, bCheckDuplicates);
}

int CDBEduSchStudent::Validate(const CXItem* user, bool bCheckDuplicates)
{
    m_status.clear();
    const CDBEduSch* sch = GetEduSch();
    const bool oneToOne = sch && sch->m_nClassForm == CLASS_ONE_TO_ONE;
    // Both halves of the packed time must be non-zero; the else means a line gets at most one of
    // the two time messages.
    if (oneToOne && (m_time.Value() / 10000 == 0 || m_time.Value() % 10000 == 0))
        AddStatus(ST_STOP, &m_time, "未设置上课时间！");
    else if (oneToOne && EndsByItsBegin(m_time))
        AddStatus(ST_STOP, &m_time, EndsByItsBeginText());
    if (GetStatus()) {
        if (sch) {
            const int bgn = EduSch::DayOf(m_edu.m_begin), end = EduSch::DayOf(m_edu.m_end);
            for (const CDBEduSchStudent* other : EduSch::Lines(sch->m_students)) {
                // Only another line of the same person (same m_nID) whose day period touches this
                // one's can clash; the line itself and m_pEditOf are skipped.
                if (other == this || other == m_pEditOf || other->m_nID != m_nID ||
                    !EduSch::PeriodTouches(bgn, end, EduSch::DayOf(other->m_edu.m_begin),
                                           EduSch::DayOf(other->m_edu.m_end)))
                    continue;
                // In a shared class any date overlap stops; in one-to-one the same student may
                // hold lines on touching dates while their times do not overlap. There is no
                // break, so each clashing line adds its own message.
                if (!oneToOne)
                    AddStatus(ST_STOP, &m_edu.m_begin, "有多个%s且日期重叠！", m_strName);
                else if (m_time.Overlaps(other->m_time))
                    AddStatus(ST_STOP, &m_edu.m_begin, "有多个%s且日期和时间重叠！", m_strName);
            }
        }
        // A count of zero and a count below zero give different warnings; a positive count gives
        // none.
        if (m_nRcpRemained == 0)
            AddStatus(ST_WARN, &m_receipts, "%s已无课时，请提醒续费或结束其排课！", m_strName);
        else if (m_nRcpRemained < 0)
            AddStatus(ST_WARN, &m_receipts, "%s已超课时，请提醒续费或结束其排课！", m_strName);
    } else {
        AddStatus(ST_GRAY, nullptr, "已结课！");
    }
    return CXItem::Validate(user, bCheckDuplicates);
}

int CDBEduSchTeacher::Validate(const CXItem* user, bool bCheckDuplicates)
{
    m_status.clear();
    if (GetStatus()) {
        if (const CDBEduSch* sch = GetEduSch()) {
            const int bgn = EduSch::DayOf(m_edu.m_begin), end = EduSch::DayOf(m_edu.m_end);
            for (const CDBEduSchTeacher* other : EduSch::Lines(sch->m_teachers)) {
                if (other == this || other == m_pEditOf || other->m_nID != m_nID ||
                    !EduSch::PeriodTouches(bgn, end, EduSch::DayOf(other->m_edu.m_begin),
                                           EduSch::DayOf(other->m_edu.m_end)))
                    continue;
                AddStatus(ST_STOP, &m_edu.m_begin, "有多个%s且日期重叠！", m_strName);
                // Unlike the student check, the walk stops at the first clash, so a teacher line
                // carries at most one overlap message however many lines it meets.
                break;
            }
        }
    } else {
        AddStatus(ST_GRAY, nullptr, "已结课！");
    }
    return CXItem::Validate(user, bCheckDuplicates);
}
