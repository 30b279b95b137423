#include "CModuleEduRcd.h"

#include "CModuleEduSch.h"
#include "ClassRecordPlan.h"
#include "CXDBSession.h"
#include "CommandIds.h"
#include "FormatString.h"
#include "OperLog.h"
#include "QueryKeys.h"
#include "ResourceIds.h"
#include "Resources.h"
#include "CodePages.h"
#include "TextUtils.h"
#include "TypedLines.h"

#include <cmath>

namespace {

// Only integers of a chosen list reach the SQL; an empty list finds nothing.
QString IdList(const CXMap& query, int key)
{
    QList<int> ids;
    SplitInts(query.GetIdList(key), ids);
    return ids.isEmpty() ? QStringLiteral("NULL") : JoinInts(ids);
}

int SingleId(const CXMap& query, int key)
{
    QList<int> ids;
    SplitInts(query.GetIdList(key), ids);
    return ids.size() == 1 ? ids.first() : 0;
}

} // namespace

CModuleEduRcd::CModuleEduRcd()
{
    const auto add = [this](auto&&... args) { m_options.push_back(std::make_unique<CXQueryOption>(args...)); };
    add(QUERY_FIND, ID_FIND_WHAT);
    add(QUERY_DATE, QKEY_DATE_FROM, 0, QStringLiteral("日期≥"));
    add(QUERY_DATE, QKEY_DATE_TO, 0, QStringLiteral("日期≤"));
    add(QUERY_OPTION, QKEY_WEEKDAYS, 0, QStringLiteral("星期"),
        QStringLiteral("星期一|星期二|星期三|星期四|星期五|星期六|星期日"), QStringLiteral("0|1|2|3|4|5|6"));
    add(QUERY_OPTION, IDC_FORM_MANY, 0, QStringLiteral("编制"), QStringLiteral("一对多|一对一"));
    // the values name the kinds themselves: 0 temporary, 1 planned
    add(QUERY_OPTION, QKEY_PLANNED, 0, QStringLiteral("计划"), QStringLiteral("临时|计划"), QStringLiteral("0|1"));
    add(QUERY_OPTION, IDC_CHOICE_0, 0, QStringLiteral("状态"), QStringLiteral("待定|取消|正常"));
    add(QUERY_ITEM, MDU_COURSE);
    add(QUERY_ITEM, MDU_TEACHER);
    add(QUERY_ITEM, MDU_STUDENT);
    add(QUERY_ITEM, MDU_EDUSCH, 1);
    add(QUERY_ITEM, MDU_RECEIPT, 1);
}

int CModuleEduRcd::GetMaxQueryDate() const { return WholeDay(XDateTime::Today()) + GetRcdAdvance(); }

QString CModuleEduRcd::GetItemTitleSql() const
{
    static const QString sql = LoadResourceText(IDR_SQL_EDURCD_TITLE, RT_SQL, CP_UTF8);
    return sql;
}

bool CModuleEduRcd::IsChildListQuery(const CXMap& query) const
{
    return query.Has(MDU_STUDENT) && SingleId(query, MDU_STUDENT) != 0;
}

void CModuleEduRcd::AddQuickQueries(CXArray& schemes)
{
    const XDateTime today = XDateTime::Today();
    const int day = WholeDay(today);
    const int monday = day - today.DayOfWeek();
    const int first = day - today.DayOfMonth() + 1;
    const QDate month(today.Year(), today.Month(), 1);
    const auto dayOf = [](const QDate& d) { return WholeDay(XDateTime::FromDate(d)); };
    const int last = dayOf(month.addMonths(1).addDays(-1));
    const int prevFirst = dayOf(month.addMonths(-1)), prevLast = first - 1;
    const int nextFirst = last + 1, nextLast = dayOf(month.addMonths(2).addDays(-1));
    const int maxDay = GetMaxQueryDate();
    CXMap q;
    const auto add = [&](const char* name, const char* memo, int from, int to, int users, bool separator) {
        // no scheme reaches past the days attendance may be taken in advance
        q.SetDate(QKEY_DATE_FROM, XDateTime(static_cast<double>(std::min(from, maxDay))));
        q.SetDate(QKEY_DATE_TO, XDateTime(static_cast<double>(std::min(to, maxDay))));
        AddQueryScheme(schemes, q, users, QString::fromUtf8(name), QString::fromUtf8(memo), separator);
    };
    add("本周", "本周的课堂记录", monday, monday + 6, 2, false);
    add("上周", "上周的课堂记录", monday - 7, monday - 1, 2, false);
    add("下周", "下周的课堂记录", monday + 7, monday + 13, 2, true);
    add("本月", "本月的课堂记录", first, last, 1, false);
    add("上月", "上月的课堂记录", prevFirst, prevLast, 1, false);
    add("下月", "下月的课堂记录", nextFirst, nextLast, 1, true);
    add("今天", "今天的课堂记录", day, day, 0, false);
    add("明天", "明天的课堂记录", day + 1, day + 1, 0, false);
    add("昨天", "昨天的课堂记录", day - 1, day - 1, 0, false);
}

QStringList CModuleEduRcd::BuildConditions(const CXMap& query, int* designated) const
{
    QStringList conditions;
    BuildQueryConditions(conditions, query);
    // The records of a teacher or a student are found through their own lines and timetables
    // (the unary plus keeps SQLite from going through every record of the school in the
    // period instead, checking each against them); the merge takes them in the days' order.
    const QString day =
        query.Has(MDU_TEACHER) || query.Has(MDU_STUDENT) ? QStringLiteral("+ClassDate") : QStringLiteral("ClassDate");
    const int begin = query.Has(QKEY_DATE_FROM) ? WholeDay(query.GetDate(QKEY_DATE_FROM)) : 0;
    if (query.Has(QKEY_DATE_FROM))
        conditions << FormatString(u"%s>=%d", day, begin);
    int end = query.Has(QKEY_DATE_TO) ? WholeDay(query.GetDate(QKEY_DATE_TO)) : 0;
    if (end <= 0 || end > GetMaxQueryDate())
        end = GetMaxQueryDate();
    conditions << FormatString(u"%s<=%d", day, end);
    if (query.Has(QKEY_WEEKDAYS)) {
        QList<int> days;
        SplitInts(query.GetText(QKEY_WEEKDAYS), days);
        conditions << (days.isEmpty()
                           ? QStringLiteral("1=0")
                           : FormatString(u"((CAST(ClassDate AS INTEGER) + 5) %% 7) IN (%s)", JoinInts(days)));
    }
    if (query.Has(MDU_RECEIPT))
        conditions << FormatString(u"ID IN (SELECT DISTINCT EduRcdID FROM TB_EDURCD_STUDENT WHERE ReceiptID IN (%s))",
                                   IdList(query, MDU_RECEIPT));
    if (query.Has(MDU_STUDENT)) {
        const QString ids = IdList(query, MDU_STUDENT);
        conditions << FormatString(
            u"(ID IN (SELECT DISTINCT EduRcdID FROM TB_EDURCD_STUDENT WHERE StudentID IN (%s)) OR "
            u"EduSchID IN (SELECT DISTINCT EduSchID FROM TB_EDUSCH_STUDENT WHERE StudentID IN (%s)))",
            ids, ids);
    }
    if (query.Has(MDU_TEACHER)) {
        // (the teacher's lines of the period alone, by the day they keep: the teacher's years of
        // classes are not gone through; the timetables' records of the period by theirs)
        const QString ids = IdList(query, MDU_TEACHER);
        const QString period = query.Has(QKEY_DATE_FROM) ? FormatString(u"ClassDate>=%d AND ClassDate<=%d", begin, end)
                                                         : FormatString(u"ClassDate<=%d", end);
        conditions << FormatString(
            u"(ID IN (SELECT EduRcdID FROM TB_EDURCD_TEACHER WHERE TeacherID IN (%s) AND %s) OR "
            u"(EduSchID IN (SELECT DISTINCT EduSchID FROM TB_EDUSCH_TEACHER WHERE TeacherID IN (%s)) AND %s))",
            ids, period, ids, period);
    }
    if (query.Has(IDC_FORM_MANY))
        conditions << FormatString(u"ClassForm=%d", query.GetInt(IDC_FORM_MANY));
    if (query.Has(MDU_COURSE))
        conditions << FormatString(u"CourseID IN (%s)", IdList(query, MDU_COURSE));
    // (the unary plus keeps the date index: found through the timetable index instead, the
    // records would come in another order, and records of one day would be listed otherwise)
    if (query.Has(MDU_EDUSCH))
        conditions << FormatString(u"+EduSchID IN (%s)", IdList(query, MDU_EDUSCH));
    const XPlanKinds kinds = PlanKindsOf(query);
    if (!kinds.planned)
        conditions << QStringLiteral("EduSchID=0");
    else if (!kinds.temporary)
        conditions << QStringLiteral("EduSchID<>0");
    if (designated)
        *designated = query.Has(MDU_STUDENT) ? SingleId(query, MDU_STUDENT) : 0;
    return conditions;
}

CXMap CModuleEduRcd::TimetableQuery(const CXMap& query, int designated)
{
    CXMap result;
    for (const auto& [key, text] : query) {
        // the kind filter is this module's; key 2 names class records, never timetables
        if (key == QKEY_PLANNED || key == QKEY_NOT_IDS || key == QKEY_DATE_FROM || key == QKEY_IDS || key == MDU_EDUSCH)
            continue;
        result.SetPlainText(key, text);
    }
    if (query.Has(QKEY_DATE_FROM))
        result.SetDate(QKEY_END_FROM, query.GetDate(QKEY_DATE_FROM));
    if (query.Has(QKEY_IDS))
        result.SetPlainText(MDU_EDURCD, query.GetText(QKEY_IDS));
    if (query.Has(MDU_EDUSCH))
        result.SetPlainText(QKEY_IDS, query.GetIdList(MDU_EDUSCH));
    if (designated)
        result.SetPlainText(MDU_STUDENT, QString::number(designated));
    return result;
}

XSqlNameMap CModuleEduRcd::ReadNames(int student, bool bReceiptFigures)
{
    XSqlNameMap names;
    if (student)
        names[QString::fromLatin1(CHeads::kOneStudent)] = FormatString(u"AND StudentID=%d", student);
    // (the receipts are then summed over no rows: the same lines, in the same order)
    if (!bReceiptFigures)
        names[QString::fromLatin1(CHeads::kReceiptFigures)] = QStringLiteral("AND 0");
    return names;
}

bool CModuleEduRcd::QueryItems(CXArray& items, CXMap query, bool bNoImages, bool bExpectOne)
{
    return ReadList(items, query, bNoImages, bExpectOne, true, true);
}

bool CModuleEduRcd::ReadList(CXArray& items, const CXMap& query, bool bNoImages, bool bExpectOne, bool bReceiptFigures,
                             bool bTitles)
{
    int designatedId = 0;
    const QStringList conditions = BuildConditions(query, &designatedId);
    const XSqlNameMap names = ReadNames(designatedId, bReceiptFigures);

    CXDBSession session;
    session.Connect();
    CXArrayT<CDBEduRcd, true> stored;
    if (!ReadItems(session, stored, conditions, bNoImages, false, names.empty() ? nullptr : &names,
                   query.GetText(ID_FIND_WHAT)))
        return false;
    for (auto* record : Typed(stored))
        for (auto* line : Typed(record->m_students))
            line->NoteAsRead();

    const int first = items.GetSize();
    CXArrayT<CDBEduRcd, true> generated;
    if (PlanKindsOf(query).planned) {
        auto* timetables = dynamic_cast<CModuleEduSch*>(FindModule(MDU_EDUSCH));
        if (timetables) {
            CXArray schs(nullptr, true);
            // (records read without titles are titled later, those of them that are shown:
            // the titles of the classes planned from the timetables with them)
            if (!timetables->QueryToPlan(schs, TimetableQuery(query, designatedId), bReceiptFigures, bTitles))
                return false;
            int end = query.Has(QKEY_DATE_TO) ? WholeDay(query.GetDate(QKEY_DATE_TO)) : 0;
            if (end <= 0 || end > GetMaxQueryDate())
                end = GetMaxQueryDate();
            GenerateClassRecords(schs, query.Has(QKEY_DATE_FROM) ? WholeDay(query.GetDate(QKEY_DATE_FROM)) : 0, end,
                                 generated);
        }
    }
    MergeAndFilterClassRecords(generated, stored, designatedId, query);

    if (bExpectOne && generated.GetSize() != 1) {
        const CHeads* heads = GetHeads();
        ReportDbError(QStringLiteral("读取") + GetName(), nullptr,
                      generated.IsEmpty()
                          ? FormatString(u"未能读取一%s%s！", heads->m_strItemUnit, heads->m_strItemType)
                          : FormatString(u"只需读取一%s%s，却返回了多%s！", heads->m_strItemUnit, heads->m_strItemType,
                                         heads->m_strItemUnit));
        return false;
    }
    while (!generated.IsEmpty())
        items.AddAdopted(generated.Detach(0));
    CXArray added(nullptr, false);
    for (int i = first; i < items.GetSize(); ++i)
        added.Add(items.GetAt(i));
    // newest class first, as the date field sorts (the titles' sort by it then keeps the order)
    added.Sort(XDT, XOFFSET(CDBEduRcd, m_dtDate), true);
    for (int i = 0; i < added.GetSize(); ++i)
        items.SetAt(first + i, added.GetAt(i));
    return !bTitles || TitleRecords(session, added);
}

bool CModuleEduRcd::TitleRecords(CXDBSession& session, CXArray& records)
{
    const bool titled = ReadLinkTitles(session, records);
    // The titles' step validated every record before it put the lines in order. A record read
    // for one student copies the messages of that student's lines, in the lines' order: only
    // those are validated again, so that their messages follow the order the lines are shown in.
    for (CXItem* record : records)
        if (static_cast<const CDBEduRcd*>(record)->m_student.m_nID)
            record->Validate(nullptr, false);
    return titled;
}
