/*
 * Describes a module's query in words, steps its date range to the next or previous period, and
 * applies a query. Dates are whole day numbers. A range of whole calendar months steps by months,
 * and any other range steps by its own length.
 */
#include "CModule.h"

#include "CDBPrjQuery.h"
#include "CXItem.h"
#include "FormatString.h"
#include "OperLog.h"
#include "QueryKeys.h"
#include "XAppServices.h"

#include <QtCore/QDate>

namespace {

int DayOf(const CXMap& query, int key) { return static_cast<int>(query.GetDate(key).Day()); }

bool WholeMonths(int from, int to) { return from == FirstOfMonth(from) && to == LastOfMonth(to); }

CXMap WithRange(CXMap query, int from, int to)
{
    query.SetDate(QKEY_DATE_FROM, XDateTime(static_cast<double>(from)));
    query.SetDate(QKEY_DATE_TO, XDateTime(static_cast<double>(to)));
    return query;
}

} // namespace

QString CModule::GetQueryText(CXMap query, bool bName, bool bTerms)
{
    QStringList terms;
    if (query.Has(QKEY_IDS))
        terms << FormatString(u"[指定%s]", GetName());
    if (query.Has(QKEY_NOT_IDS))
        terms << FormatString(u"[排除已选%s]", GetName());
    for (const auto& option : m_options) {
        const QString term = option->GetQueryTerm(query);
        if (!term.isEmpty())
            terms << term;
    }
    const QString termText = terms.join(QLatin1Char(' '));

    QString text;
    // The name is that of the saved query scheme whose stored data equals the query. It is 全部 when
    // there are no terms, and 自定义查询 when no scheme matches.
    if (bName) {
        if (termText.isEmpty()) {
            text = QStringLiteral("全部");
        } else {
            text = QStringLiteral("自定义查询");
            CXArray schemes(nullptr, true);
            GetQuerySchemes(schemes);
            for (const CXItem* item : schemes) {
                const auto* scheme = dynamic_cast<const CDBPrjQuery*>(item);
                if (scheme && CXMap(scheme->RightData()).IsEqual(query)) {
                    text = scheme->m_strName;
                    break;
                }
            }
        }
    }
    if (bTerms && !termText.isEmpty())
        text += QLatin1Char(' ') + termText;
    return text;
}

CXMap CModule::GetNextPeriod(CXMap query) const
{
    const int from = DayOf(query, QKEY_DATE_FROM), to = DayOf(query, QKEY_DATE_TO);
    // There is no next period when either date is unset or the range already ends past the latest
    // queryable date.
    if (from == 0 || to == 0 || to > GetMaxQueryDate())
        return CXMap();
    const int len = to - from + 1;
    // The -10 absorbs unequal month lengths. Jan 1–31 has len 31, and Jan 31 + 21 falls in
    // February, so the range ends at February's last day. Without the -10, Mar 3 would stretch it
    // to Mar 31.
    if (WholeMonths(from, to))
        return WithRange(query, to + 1, LastOfMonth(to + len - 10));
    return WithRange(query, from + len, to + len);
}

CXMap CModule::GetPrevPeriod(CXMap query) const
{
    const int from = DayOf(query, QKEY_DATE_FROM), to = DayOf(query, QKEY_DATE_TO);
    if (from == 0)
        return CXMap();
    // An open-ended range gets a span of the same length just before it. From day 100 with today
    // 110 gives 89 to 99, and a start on or after today returns unchanged.
    if (to == 0) {
        const int today = static_cast<int>(XClock::Today().Day());
        if (from >= today)
            return query;
        query.SetDate(QKEY_DATE_FROM, XDateTime(static_cast<double>(2 * from - today - 1)));
        query.SetDate(QKEY_DATE_TO, XDateTime(static_cast<double>(from - 1)));
        return query;
    }
    const int len = to - from + 1;
    // For Mar 1–31 (len 31), from - 31 + 10 lands in early February, so the previous range is all
    // of February.
    if (WholeMonths(from, to))
        return WithRange(query, FirstOfMonth(from - len + 10), from - 1);
    return WithRange(query, from - len, to - len);
}

void CModule::ApplyQuery(const CXMap& query)
{
    // Only a changed query is logged, and only when a user is signed in.
    if (!query.IsEqual(m_query)) {
        if (const CXItem* user = AppServices().User())
            WriteOperLog(OPER_QUERY, *user, m_nMduID, 0, GetQueryText(query, true, true), QString());
        m_query = query;
    }
    if (GetView()) {
        ActivateView();
        UpdateAllViews(0);
    } else {
        OpenDocument();
    }
}
