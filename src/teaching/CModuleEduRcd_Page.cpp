// One page of the class-record list. The list is ordered newest class first, and the order of
// the classes of one day depends only on the classes of later days: so the page's records and
// their order are those of the list read from the earliest day the page shows on. Which day
// that is, and how many records the whole list has, comes from light rows: the stored
// records' and the timetables' own columns and the people of their lines, without the
// figures summed for them, run through the same generation, merge and filter as a full read.
// A page shown as rows of the built-in list sheet needs neither the figures nor the titles of
// the records it does not show: its list is read once without them, and the page's records
// are then titled and checked.
#include "CModuleEduRcd.h"

#include "CDBEduRcd.h"
#include "CDBEduSch.h"
#include "CHead.h"
#include "CModuleEduSch.h"
#include "ClassRecordPlan.h"
#include "CXAccessor.h"
#include "CXDBSession.h"
#include "FormatString.h"
#include "QueryKeys.h"
#include "RecordSql.h"
#include "SqlPrepare.h"

#include <QtCore/QHash>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Reads the lines of the owners (by ID) from the lines' own table, with the lines' field table
// of the owners' child list and the extra condition, into that list of each owner.
bool ReadLightLines(CXDBSession& session, const QHash<int, CXItem*>& owners,
                    const std::function<CXArray&(CXItem&)>& linesOf, const QString& extra)
{
    if (owners.isEmpty())
        return true;
    CXArray& sample = linesOf(*owners.begin().value());
    std::unique_ptr<CXItem> blank(sample.CreateItem());
    const CHeads* heads = blank ? blank->GetHeads() : nullptr;
    const CHead* parent = heads ? heads->FindByCaption(QStringLiteral("ParentID")) : nullptr;
    if (!parent || heads->m_strTable.isEmpty())
        return false;
    QList<int> ids = owners.keys();
    std::sort(ids.begin(), ids.end());
    for (const QString& chunk : ChunkIds(ids)) {
        QString sql = FormatString(u"SELECT * FROM %s WHERE %s IN (%s)", heads->m_strTable, parent->m_strColumn, chunk);
        if (!heads->m_strCondition.isEmpty())
            sql += QStringLiteral(" AND (") + heads->m_strCondition + u')';
        if (!extra.isEmpty())
            sql += QStringLiteral(" AND ") + extra;
        CXAccessor cmd;
        if (!cmd.Open(session, PrepareSql(SelectInLineOrder(*heads, sql))))
            return false;
        QList<int> ordinals;
        while (cmd.MoveNext()) {
            if (ordinals.isEmpty())
                ordinals = CXItem::ColumnOrdinals(*heads, cmd);
            const int parentId = static_cast<int>(cmd.GetNumber(cmd.GetOrdinal(parent->m_strColumn)));
            CXItem* owner = owners.value(parentId);
            if (!owner)
                continue;
            CXArray& lines = linesOf(*owner);
            CXItem* line = lines.CreateItem();
            line->LoadFromRow(cmd, &ordinals);
            lines.AddAdopted(line);
        }
        if (cmd.Failed())
            return false;
    }
    return true;
}

// The table's own rows the conditions select (the conditions name the table's columns), without
// whatever the field table's statement sums for them.
QString PlainSelect(const CHeads& heads, QStringList conditions)
{
    if (!heads.m_strCondition.isEmpty())
        conditions.append(heads.m_strCondition);
    QString sql = QStringLiteral("SELECT * FROM ") + heads.m_strTable;
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE (") + conditions.join(QStringLiteral(") AND (")) + u')';
    return PrepareSql(sql);
}

QHash<int, CXItem*> ById(const CXArray& items)
{
    QHash<int, CXItem*> index;
    for (CXItem* item : items)
        if (item->m_nID && !index.contains(item->m_nID))
            index.insert(item->m_nID, item);
    return index;
}

bool HasFindText(const QStringList& conditions)
{
    return std::any_of(conditions.begin(), conditions.end(),
                       [](const QString& c) { return c.contains(QStringLiteral(":find")); });
}

} // namespace

bool CModuleEduRcd::ListDays(const CXMap& query, QList<int>& days) const
{
    int designated = 0;
    const QStringList conditions = BuildConditions(query, &designated);
    // a find text is bound by the full read only
    if (HasFindText(conditions))
        return false;
    CXDBSession session;
    session.Connect();
    CXArrayT<CDBEduRcd, true> stored;
    // (a list too long to read is refused by the full read)
    if (!ReadPlainRows(session, PlainSelect(*GetHeads(), conditions), stored) || stored.GetSize() >= kMaxReadItems)
        return false;
    const QHash<int, CXItem*> records = ById(stored);
    // (the student lines a full read finds are those with a student)
    if (!ReadLightLines(
            session, records, [](CXItem& r) -> CXArray& { return static_cast<CDBEduRcd&>(r).m_teachers; }, QString()) ||
        !ReadLightLines(
            session, records, [](CXItem& r) -> CXArray& { return static_cast<CDBEduRcd&>(r).m_students; },
            QStringLiteral("StudentID<>0")))
        return false;

    int end = query.Has(QKEY_DATE_TO) ? WholeDay(query.GetDate(QKEY_DATE_TO)) : 0;
    if (end <= 0 || end > GetMaxQueryDate())
        end = GetMaxQueryDate();
    CXArrayT<CDBEduRcd, true> generated;
    if (PlanKindsOf(query).planned) {
        auto* timetables = dynamic_cast<CModuleEduSch*>(FindModule(MDU_EDUSCH));
        if (!timetables)
            return false;
        const CXMap schQuery = TimetableQuery(query, designated);
        QStringList schConditions;
        timetables->BuildQueryConditions(schConditions, schQuery);
        CModuleEduSch::AddEduSchConditions(schConditions, schQuery, true);
        if (HasFindText(schConditions) || (timetables->RequiresQuery() && schConditions.isEmpty()))
            return false;
        CXArrayT<CDBEduSch, true> schs;
        if (!ReadPlainRows(session, PlainSelect(*timetables->GetHeads(), schConditions), schs))
            return false;
        const QHash<int, CXItem*> byId = ById(schs);
        // a timetable read for one student has that student's lines alone
        const QString students =
            designated ? FormatString(u"StudentID<>0 AND StudentID=%d", designated) : QStringLiteral("StudentID<>0");
        if (!ReadLightLines(
                session, byId, [](CXItem& s) -> CXArray& { return static_cast<CDBEduSch&>(s).m_teachers; },
                QString()) ||
            !ReadLightLines(
                session, byId, [](CXItem& s) -> CXArray& { return static_cast<CDBEduSch&>(s).m_students; }, students))
            return false;
        GenerateClassRecords(schs, query.Has(QKEY_DATE_FROM) ? WholeDay(query.GetDate(QKEY_DATE_FROM)) : 0, end,
                             generated);
    }
    MergeAndFilterClassRecords(generated, stored, designated, query);
    days.clear();
    days.reserve(generated.GetSize());
    for (const CXItem* item : generated)
        days.append(WholeDay(static_cast<const CDBEduRcd*>(item)->m_dtDate));
    return true;
}

bool CModuleEduRcd::QueryPage(CXArray& items, const CXMap& query, XListPage& page)
{
    // rows of the built-in list sheet show no receipt figure, unless the list is one student's
    if (page.rowsOnly && !IsChildListQuery(query))
        return QueryRowsPage(items, query, page);
    QList<int> days;
    if (!ListDays(query, days) || days.isEmpty())
        return CModule::QueryPage(items, query, page);
    // placed on a copy: the whole list's read below places the page asked again
    XListPage placed = page;
    const auto [from, to] = placed.Place(static_cast<int>(days.size()));
    std::sort(days.begin(), days.end(), std::greater<int>());
    // the list from the earliest day of the page on: the page's records lead it in order
    const int earliest = days[to - 1];
    CXMap narrowed = query;
    if (!query.Has(QKEY_DATE_FROM) || WholeDay(query.GetDate(QKEY_DATE_FROM)) < earliest)
        narrowed.SetDate(QKEY_DATE_FROM, XDateTime(static_cast<double>(earliest)));
    CXArray all(nullptr, true);
    if (!QueryItems(all, narrowed, false, false))
        return false;
    const auto later = std::count_if(days.begin(), days.end(), [earliest](int day) { return day >= earliest; });
    if (all.GetSize() != later) // the light rows disagree with the records: read the whole list
        return CModule::QueryPage(items, query, page);
    page = placed;
    for (int i = from; i < to; ++i)
        items.AddAdopted(all.Detach(from));
    return true;
}

bool CModuleEduRcd::QueryRowsPage(CXArray& items, const CXMap& query, XListPage& page)
{
    CXArray all(nullptr, true);
    if (!ReadList(all, query, false, false, false, false))
        return false;
    const int first = items.GetSize();
    TakePage(all, items, page);
    CXArray shown(nullptr, false);
    for (int i = first; i < items.GetSize(); ++i)
        shown.Add(items.GetAt(i));
    CXDBSession session;
    session.Connect();
    return TitleRecords(session, shown);
}
