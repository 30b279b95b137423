/*
 * Runs the course module: its query options and quick schemes, the enabled-flag condition, reading
 * courses over one database session, and the relation queries opened from selected courses.
 * ReadQuery appends the generic conditions and then AddCourseConditions before reading.
 * MakeRelateQuery defers to CModule first, then needs at least one selected course with the figure
 * the command uses before it fills the query with course links and, for class records and
 * receipts, a date range around today.
 */
#include "CModuleCourse.h"

#include "CXDBSession.h"
#include "CommandIds.h"
#include "FormatString.h"
#include "QueryKeys.h"

#include <cmath>

// Example: n=8 gives (8+5)%7=6, and 8-6=2 is the Monday before; n=2 gives 0 and stays. The floor
// drops the time fraction first.
XDateTime WeekMonday(const XDateTime& day)
{
    // Day numbers count from a Saturday (day 0), so (day + 5) mod 7 is the days since Monday.
    const int n = static_cast<int>(std::floor(day.Day()));
    return XDateTime(static_cast<double>(n - ((n + 5) % 7)));
}

XDateTime MonthLastDay(const XDateTime& day)
{
    const int n = static_cast<int>(std::floor(day.Day()));
    const int first = n - day.DayOfMonth() + 1;
    // 32 days after the first always lies in the next month; stepping back by its day of
    // the month lands on the last day of this one.
    const XDateTime next(static_cast<double>(first + 32));
    // Example: a 31-day month whose 1st is day 86: day 118 is the 2nd of the next month, and
    // 118-2=116 is the 31st.
    return XDateTime(static_cast<double>(first + 32 - next.DayOfMonth()));
}

// Empty links are skipped and each link is kept once, in the order first seen, joined by spaces.
QString ItemLinks(const CXArray& items)
{
    QStringList links;
    for (const CXItem* item : items) {
        const QString link = item->GetLink();
        if (!link.isEmpty() && !links.contains(link))
            links.append(link);
    }
    return links.join(u' ');
}

CModuleCourse::CModuleCourse()
{
    m_options.push_back(std::make_unique<CXQueryOption>(QUERY_FIND, ID_FIND_WHAT));
    // Choice index 0 is 停用 and 1 is 启用, the values the quick schemes set and AddCourseConditions
    // writes to IsEnabled.
    m_options.push_back(std::make_unique<CXQueryOption>(QUERY_OPTION, IDC_ENABLED, 0, QStringLiteral("启用"),
                                                        QStringLiteral("停用|启用")));
}

void CModuleCourse::AddQuickQueries(CXArray& schemes)
{
    CXMap query;
    query.SetText(IDC_ENABLED, QStringLiteral("1"));
    AddQueryScheme(schemes, query, 0, QStringLiteral("启用"), QStringLiteral("启用的课程"), false);
    query.SetText(IDC_ENABLED, QStringLiteral("0"));
    AddQueryScheme(schemes, query, 0, QStringLiteral("停用"), QStringLiteral("已停用的课程"), true);
    AddQueryScheme(schemes, query, 0, QStringLiteral("全部"), QStringLiteral("全部"), false);
}

void CModuleCourse::AddCourseConditions(QStringList& conditions, const CXMap& query)
{
    // Any nonzero value becomes 1, so only 0 or 1 reaches the SQL.
    if (query.Has(IDC_ENABLED))
        conditions << FormatString(u"IsEnabled=%d", query.GetInt(IDC_ENABLED) ? 1 : 0);
}

bool CModuleCourse::ReadQuery(CXArray& items, CXMap query, bool bNoImages, bool bExpectOne, XPageRead* page)
{
    QStringList conditions;
    BuildQueryConditions(conditions, query);
    AddCourseConditions(conditions, query);
    CXDBSession session;
    session.Connect();
    if (!ReadItems(session, items, conditions, bNoImages, bExpectOne, nullptr, query.GetText(ID_FIND_WHAT), page))
        return false;
    // With bNoImages the link titles are skipped, and a successful item read is the result.
    return bNoImages || ReadLinkTitles(session, items, page);
}

int CModuleCourse::MakeRelateQuery(const CXArray& items, int command, CXMap& query, const CXItem& user) const
{
    const int base = CModule::MakeRelateQuery(items, command, query, user);
    if (base != 0)
        return base;
    bool offered = false;
    for (const CXItem* item : items) {
        const auto* course = static_cast<const CDBCourse*>(item);
        // An unknown command returns 0 (no query) at the first item; with no items the loop never
        // runs and the result is -1.
        switch (command) {
        case ID_REL_CHARGE:
        case ID_REL_RECEIPT:
            offered = offered || course->m_nChgAll;
            break;
        case ID_REL_EDURCD:
            offered = offered || course->m_nRcdAll;
            break;
        case ID_REL_EDUSCH:
            offered = offered || course->m_nSchAll;
            break;
        // Teachers open when the course has any of the three figures nonzero.
        case ID_REL_TEACHER:
            offered = offered || course->m_nChgAll || course->m_nRcdAll || course->m_nSchAll;
            break;
        default:
            return 0;
        }
    }
    // -1 when no selected course has the needed figure.
    if (!offered)
        return -1;
    const XDateTime today = XDateTime::Today();
    query.SetText(MDU_COURSE, ItemLinks(items));
    if (command == ID_REL_EDURCD) {
        const XDateTime monday = WeekMonday(today);
        query.SetDate(QKEY_DATE_FROM, monday);
        query.SetDate(QKEY_DATE_TO, monday.AddDays(6));
    } else if (command == ID_REL_RECEIPT) {
        // Example: on the 15th, 1-15=-14 days back gives the 1st, so the receipts cover the whole
        // current month.
        query.SetDate(QKEY_DATE_FROM, today.AddDays(1 - today.DayOfMonth()));
        query.SetDate(QKEY_DATE_TO, MonthLastDay(today));
    }
    return 1;
}
