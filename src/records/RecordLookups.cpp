/*
 * Reads from the database for input helpers and checks: lists of texts, the history of a column's
 * values, a duplicate of a value, and a record found by its title. Each function connects its own
 * session and reports a failed statement through ReportDbError. A reported failure returns 0, so
 * callers cannot tell it from an empty result.
 */
#include "RecordLookups.h"

#include "CModule.h"
#include "CXAccessor.h"
#include "CXArray.h"
#include "CXDBSession.h"
#include "CXItem.h"
#include "FormatString.h"
#include "OperLog.h"
#include "SqlPrepare.h"
#include "TextUtils.h"
#include "XString.h"

namespace {

// "%text%" for a bound LIKE parameter: the text's own pattern characters match literally.
QString ContainsPattern(const QString& text)
{
    // the escaper doubles quotes for literals; a bound value keeps them single
    QString escaped = EscapeLikePattern(text);
    escaped.replace(QStringLiteral("''"), QStringLiteral("'"));
    return u'%' + escaped + u'%';
}

} // namespace

int QueryTextList(QStringList& list, const QString& sql, bool bFirstOnly)
{
    CXDBSession session;
    session.Connect();
    CXAccessor cmd;
    if (!cmd.Open(session, PrepareSql(sql))) {
        ReportDbError(QStringLiteral("读取历史记录"), &cmd, QString());
        return 0;
    }
    while (cmd.MoveNext()) {
        const QString text = TrimWhite(cmd.GetText(1));
        if (!text.isEmpty())
            list.append(text);
        // The loop stops after the first row even when that row's text was blank, so nothing is
        // appended then.
        if (bFirstOnly)
            break;
    }
    cmd.Close();
    if (cmd.Failed()) {
        ReportDbError(QStringLiteral("读取历史记录"), &cmd, QString());
        return 0;
    }
    return static_cast<int>(list.size());
}

int ReadInputHistory(CXArray& array, const QString& table, const QString& column)
{
    CXDBSession session;
    session.Connect();
    CXAccessor cmd;
    // NULL and empty values are left out here; values of only blanks pass LEN and are skipped in
    // the loop.
    const QString condition = FormatString(u"%s IS NOT NULL AND LEN(%s)>0", column, column);
    // grouped as the column compares (its declared collation), as a rename of one value
    // matches it: "RoomA" and "rooma" are one value only in a NOCASE column
    const QString sql = PrepareSql(FormatString(u"SELECT %s AS RefContent,COUNT(*) AS RefTimes FROM %s WHERE %s GROUP "
                                                u"BY %s ORDER BY COUNT(*) DESC",
                                                column, table, condition, column));
    if (!cmd.Open(session, sql)) {
        ReportDbError(QStringLiteral("读取历史记录"), &cmd, QString());
        return 0;
    }
    while (cmd.MoveNext()) {
        const QString value = cmd.GetText(1);
        // The value is stored untrimmed, as the database holds it, so a rename can match it
        // exactly.
        if (TrimWhite(value).isEmpty())
            continue;
        auto* item = new CXItem;
        item->m_strName = value;
        // The count becomes the ID: five rows using "RoomA" give an item with ID 5.
        item->m_nID = static_cast<int>(cmd.GetNumber(2));
        array.AddAdopted(item);
    }
    if (cmd.Failed()) {
        ReportDbError(QStringLiteral("读取历史记录"), &cmd, QString());
        return 0;
    }
    return array.GetSize();
}

int FindDuplicate(int ownId, const QString& value, const QString& table, const QString& column)
{
    if (value.isEmpty() || table.isEmpty() || column.isEmpty())
        return 0;
    CXDBSession session;
    session.Connect();
    CXAccessor cmd;
    // Table and column are formatted into the statement and the value is bound. The own ID is left
    // out so a record never matches itself; with 0, every row is compared.
    if (!cmd.Prepare(session,
                     FormatString(u"SELECT ID FROM %s WHERE ID<>%d AND %s=? COLLATE NOCASE", table, ownId, column)) ||
        !cmd.SetParamText(1, value) || !cmd.Execute()) {
        ReportDbError(QStringLiteral("检查重名"), &cmd, QString());
        return 0;
    }
    if (!cmd.MoveNext()) {
        if (cmd.Failed())
            ReportDbError(QStringLiteral("检查重名"), &cmd, QString());
        return 0;
    }
    // When several rows match, only the first one's ID is returned.
    const int id = static_cast<int>(cmd.GetNumber(1));
    cmd.Close();
    return id;
}

int FindItemIdByName(CXBase& link, const QString& text)
{
    const CModule* module = FindModule(link.m_nMduID);
    const QString titleSql = module ? module->GetItemTitleSql() : QString();
    if (titleSql.isEmpty())
        return 0;
    CXDBSession session;
    session.Connect();
    CXAccessor cmd;
    // The module's title query is wrapped as a subquery, so any title it builds can be searched by
    // the bound pattern.
    const QString sql = FormatString(u"SELECT ID,ItemTitle FROM (%s) WHERE ItemTitle LIKE ?", PrepareSql(titleSql));
    if (!cmd.Prepare(session, sql) || !cmd.SetParamText(1, ContainsPattern(text)) || !cmd.Execute()) {
        ReportDbError(QStringLiteral("根据名称获取项目 ID"), &cmd, QString());
        return 0;
    }
    // A title that is the text itself names the record meant, before the titles that only
    // contain it: "张三" is the student of that name, not "张三 (小明)" listed first.
    int found = 0, exact = 0, id = 0;
    QString title;
    while (cmd.MoveNext()) {
        const QString rowTitle = cmd.GetText(QStringLiteral("ItemTitle"));
        const bool same = rowTitle.compare(text, Qt::CaseInsensitive) == 0;
        // Trace for "张三" with rows "张三 (小明)" then "张三": the first row sets the ID as the first
        // found. The second row is the first exact match and replaces it, giving found 2 and exact
        // 1.
        if (found == 0 || (same && exact == 0)) {
            id = static_cast<int>(cmd.GetNumber(QStringLiteral("ID")));
            title = rowTitle;
        }
        ++found;
        exact += same ? 1 : 0;
    }
    if (cmd.Failed()) {
        ReportDbError(QStringLiteral("根据名称获取项目 ID"), &cmd, QString());
        return 0;
    }
    cmd.Close();
    if (found == 0)
        return 0;
    link.m_nID = id;
    link.m_strName = title;
    // In that trace the result is 1, since one exact title decides. Two exact titles give 2, with
    // the first exact one kept in the link.
    return found == 1 || exact == 1 ? 1 : 2;
}
