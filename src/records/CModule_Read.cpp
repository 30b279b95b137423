// Reading records: query conditions, the main rows, long texts and images, child lines,
// stamps and link titles.
#include "CModule.h"

#include "CHead.h"
#include "CXAccessor.h"
#include "CXBlobAccessor.h"
#include "CXDBSession.h"
#include "CXItem.h"
#include "CommandIds.h"
#include "FormatString.h"
#include "OperLog.h"
#include "QueryKeys.h"
#include "RecordSql.h"
#include "SqlPrepare.h"
#include "TextUtils.h"
#include "XRecordBulk.h"

#include <QtCore/QBuffer>
#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

// "%text%" for the bound find parameter: the text's own pattern characters match literally.
QString ContainsPattern(const QString& text)
{
    // the escaper doubles quotes for literals; a bound value keeps them single
    QString escaped = EscapeLikePattern(text);
    escaped.replace(QStringLiteral("''"), QStringLiteral("'"));
    return u'%' + escaped + u'%';
}

// Long texts are RTF or other narrow bytes; a zero byte ends the text of a piece.
void AppendPieces(QByteArray& target, const QByteArray& stream)
{
    constexpr qsizetype kPiece = 4096;
    for (qsizetype at = 0; at < stream.size(); at += kPiece) {
        const QByteArray piece = stream.mid(at, kPiece);
        const qsizetype zero = piece.indexOf('\0');
        target.append(zero < 0 ? piece : piece.left(zero));
    }
}

// The find text travels inside the conditions as the name of the parameter their terms
// compare with: ":find_" and the text's UTF-8 bytes in hex. Whoever builds the conditions
// thus hands the text to ReadItems with them, and no module's own read can lose it. Hex
// digits carry no quote, so nothing on the way rewrites them.
const QString kFindPrefix = QStringLiteral(":find_");

QString FindParameter(const QString& text) { return kFindPrefix + QString::fromLatin1(text.toUtf8().toHex()); }

// Turns every carried find parameter back into ":find" (":find2", ... for further texts)
// and gives the texts in that order.
QStringList TakeFindTexts(QStringList& conditions)
{
    static const QRegularExpression carried(QStringLiteral(":find_([0-9a-f]+)\\b"));
    QStringList texts;
    for (QString& condition : conditions) {
        if (!condition.contains(kFindPrefix))
            continue;
        QString plain;
        qsizetype from = 0;
        for (const QRegularExpressionMatch& m : carried.globalMatch(condition)) {
            const QString text = QString::fromUtf8(QByteArray::fromHex(m.captured(1).toLatin1()));
            qsizetype n = texts.indexOf(text);
            if (n < 0) {
                n = texts.size();
                texts.append(text);
            }
            plain += QStringView(condition).mid(from, m.capturedStart() - from);
            plain += n ? QStringLiteral(":find%1").arg(n + 1) : QStringLiteral(":find");
            from = m.capturedEnd();
        }
        plain += QStringView(condition).mid(from);
        condition = plain;
    }
    return texts;
}

using RecordIndex = QHash<int, CXItem*>;

// Indexes the records read (from first on) by their row IDs, the first record of an ID
// winning, and gives the filter the follow-up reads select their rows by.
XIdFilter IndexRows(const CXArray& items, int first, int (*rowId)(CXItem&), RecordIndex& index)
{
    QList<int> ids;
    ids.reserve(items.GetSize() - first);
    index.reserve(items.GetSize() - first);
    for (int i = first; i < items.GetSize(); ++i) {
        const int id = rowId(*items[i]);
        if (id && !index.contains(id)) {
            index.insert(id, items[i]);
            ids.append(id);
        }
    }
    return XIdFilter(ids);
}

// Opens a read whose SQL holds the filter's condition (when there is a filter).
bool OpenFiltered(CXAccessor& cmd, CXDBSession& session, const QString& sql, const XIdFilter* filter)
{
    if (!cmd.Prepare(session, sql))
        return false;
    if (filter && !filter->BoundIds().isEmpty() &&
        !cmd.SetParamText(cmd.GetParamOrdinal(QStringLiteral(":ids")), filter->BoundIds()))
        return false;
    return cmd.Execute();
}

// Whether the field table has long texts, or images that are read.
bool HasStreams(const CHeads& heads, bool bNoImages)
{
    if (heads.m_strTable.isEmpty())
        return false;
    for (int i = 0; i < heads.GetSize(); ++i) {
        const CHead* h = heads.GetAt(i);
        if (!h->m_strColumn.isEmpty() && h->m_nOffset && (h->m_nType == XSA || (h->m_nType == XIM && !bNoImages)))
            return true;
    }
    return false;
}

// Reads the long texts (and images unless bNoImages) of the records by their row IDs.
bool ReadStreams(CXDBSession& session, const CHeads& heads, const XIdFilter& ids, const RecordIndex& index,
                 bool bNoImages, const QString& task)
{
    if (ids.IsEmpty() || heads.m_strTable.isEmpty())
        return true;
    for (int i = 0; i < heads.GetSize(); ++i) {
        const CHead* h = heads.GetAt(i);
        if (h->m_strColumn.isEmpty() || !h->m_nOffset)
            continue;
        if (h->m_nType != XSA && !(h->m_nType == XIM && !bNoImages))
            continue;
        CXBlobAccessor cmd;
        const QString sql = FormatString(u"SELECT ID,%s FROM %s WHERE %s", h->m_strColumn, heads.m_strTable,
                                         ids.Condition(QStringLiteral("ID")));
        if (!OpenFiltered(cmd, session, sql, &ids)) {
            ReportDbError(task, &cmd, QString());
            return false;
        }
        while (cmd.MoveNext()) {
            const int id = cmd.GetID();
            if (id == 0 || cmd.IsNull(2))
                continue;
            CXItem* item = index.value(id);
            if (!item)
                continue;
            if (h->m_nType == XIM) {
                QByteArray bytes = cmd.GetStream();
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::ReadOnly);
                CXImage& image = item->Member<CXImage>(h->m_nOffset);
                image.LoadStream(&buffer);
                image.m_nPhotoID = id;
            } else {
                QByteArray& text = item->Member<QByteArray>(h->m_nOffset);
                text.clear();
                AppendPieces(text, cmd.GetStream());
            }
        }
        if (cmd.Failed()) {
            ReportDbError(task, &cmd, QString());
            return false;
        }
    }
    return true;
}

} // namespace

QList<int> CXItem::ColumnOrdinals(const CHeads& heads, const CXAccessor& cmd)
{
    QList<int> ordinals;
    ordinals.reserve(heads.GetSize());
    for (int i = 0; i < heads.GetSize(); ++i) {
        const CHead* h = heads.GetAt(i);
        ordinals.append(h->m_strColumn.isEmpty() || h->m_strColumn.contains(u'&') ? 0 : cmd.GetOrdinal(h->m_strColumn));
    }
    return ordinals;
}

namespace {

// One field a row fills: its type, offset and 0-based column. Worked out once per
// statement, so a row costs the column reads alone.
struct ColumnRead
{
    int type;
    int offset;
    int column;
};

std::vector<ColumnRead> ColumnReads(const CHeads& heads, const QList<int>& ordinals, int columnCount)
{
    std::vector<ColumnRead> reads;
    for (int i = 0; i < heads.GetSize() && i < ordinals.size(); ++i) {
        const int ordinal = ordinals[i];
        const CHead* h = heads.GetAt(i);
        if (ordinal <= 0 || ordinal > columnCount || h->m_pfnGet)
            continue;
        switch (h->m_nType) {
        case XIN:
        case XTS:
        case XNU:
        case XDT:
            if (h->m_nOffset)
                reads.push_back({h->m_nType, h->m_nOffset, ordinal - 1});
            break;
        case XLK:
        case XSW:
            reads.push_back({h->m_nType, h->m_nOffset, ordinal - 1});
            break;
        default:
            break;
        }
    }
    return reads;
}

// A NULL or a text reads as 0.
double ValueNumber(sqlite3_value* value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return static_cast<double>(sqlite3_value_int64(value));
    case SQLITE_FLOAT:
        return sqlite3_value_double(value);
    default:
        return 0;
    }
}

// Every column call takes the connection's lock; holding it for the row makes those takings
// the owner's cheap re-entries, and each column's value is fetched once. The value's own
// accessors take no lock, so they are called only while it is held.
class XRowLock
{
public:
    explicit XRowLock(sqlite3_stmt* st) : m_lock(sqlite3_db_mutex(sqlite3_db_handle(st)))
    {
        sqlite3_mutex_enter(m_lock);
    }
    ~XRowLock() { sqlite3_mutex_leave(m_lock); }
    XRowLock(const XRowLock&) = delete;
    XRowLock& operator=(const XRowLock&) = delete;

private:
    sqlite3_mutex* m_lock;
};

void LoadRow(CXItem& item, sqlite3_stmt* st, const std::vector<ColumnRead>& reads)
{
    const XRowLock lock(st);
    for (const ColumnRead& r : reads) {
        sqlite3_value* value = sqlite3_column_value(st, r.column);
        switch (r.type) {
        case XIN:
        case XTS:
            item.Member<int>(r.offset) = static_cast<int>(ValueNumber(value));
            break;
        case XNU:
            item.Member<double>(r.offset) = ValueNumber(value);
            break;
        case XDT:
            item.Member<XDateTime>(r.offset) = XDateTime(ValueNumber(value));
            break;
        case XLK: {
            CXBase& link = r.offset ? item.Member<CXBase>(r.offset) : item;
            link.m_nID = static_cast<int>(ValueNumber(value));
            break;
        }
        case XSW: {
            QString& target = r.offset ? item.Member<QString>(r.offset) : item.m_strName;
            // the file keeps its texts in UTF-8: decoded here at once, with no copy on the way
            const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
            const int bytes = sqlite3_value_bytes(value);
            if (text && bytes > 0)
                target = QString::fromUtf8(text, bytes);
            else
                target = QStringLiteral(""); // NULL and empty alike: never a null text
            break;
        }
        default:
            break;
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// CXItem::LoadFromRow

void CXItem::LoadFromRow(const CXAccessor& cmd, const QList<int>* ordinals)
{
    const CHeads* heads = GetHeads();
    if (!heads || !cmd.HasRow())
        return;
    const std::vector<ColumnRead> reads =
        ColumnReads(*heads, ordinals ? *ordinals : CXItem::ColumnOrdinals(*heads, cmd), cmd.GetColumnCount());
    LoadRow(*this, cmd.Statement(), reads);
}

// ---------------------------------------------------------------------------------------
// Conditions

void CModule::BuildQueryConditions(QStringList& conditions, const CXMap& query) const
{
    conditions.clear();
    const CHeads* heads = GetHeads();
    if (!heads || heads->m_strTable.isEmpty())
        return;
    if (query.Has(QKEY_IDS))
        conditions.append(FormatString(u"ID IN (%s)", NormaliseIdList(query.GetIdList(QKEY_IDS))));
    if (query.Has(QKEY_NOT_IDS))
        conditions.append(FormatString(u"ID NOT IN (%s)", NormaliseIdList(query.GetIdList(QKEY_NOT_IDS))));
    const QString find = query.GetText(ID_FIND_WHAT);
    if (find.isEmpty())
        return;

    // A blank record tells each link's target module and each child list's table.
    std::unique_ptr<CXItem> blank(CreateItem());
    if (!blank)
        return;
    auto titleIn = [](const CXBase& link) -> QString {
        const CModule* target = FindModule(link.m_nMduID);
        const QString sql = target ? target->GetItemTitleSql() : QString();
        if (sql.isEmpty())
            return QString();
        return FormatString(u"SELECT DISTINCT ID FROM (SELECT ID FROM (%s) WHERE ItemTitle LIKE :find)",
                            PrepareSql(sql));
    };
    auto linkOf = [](CXItem& item, const CHead* h) -> CXBase& {
        return h->m_nOffset ? item.Member<CXBase>(h->m_nOffset) : static_cast<CXBase&>(item);
    };

    // Only columns the table has: a column of the field table may be computed by its SQL.
    QStringList terms;
    for (int i = 0; i < heads->GetSize(); ++i) {
        const CHead* h = heads->GetAt(i);
        if (h->m_nType == XSW && h->m_bWritable) {
            terms.append(h->m_strColumn + QStringLiteral(" LIKE :find"));
        } else if (h->m_nType == XLK && h->m_bWritable) {
            const QString in = titleIn(linkOf(*blank, h));
            if (!in.isEmpty())
                terms.append(h->m_strColumn + QStringLiteral(" IN (") + in + u')');
        } else if (h->m_nType == XAR && h->m_nOffset) {
            CXArray& lines = blank->Member<CXArray>(h->m_nOffset);
            const CHeads* child = lines.GetHeads();
            const CHead* parent = child ? child->FindByCaption(QStringLiteral("ParentID")) : nullptr;
            if (!parent)
                continue;
            std::unique_ptr<CXItem> line(lines.CreateItem());
            for (int j = 0; j < child->GetSize(); ++j) {
                const CHead* c = child->GetAt(j);
                if (!c->m_bWritable)
                    continue;
                if (c->m_nType == XSW) {
                    terms.append(FormatString(u"ID IN (SELECT DISTINCT %s FROM %s WHERE %s LIKE :find)",
                                              parent->m_strColumn, child->m_strTable, c->m_strColumn));
                } else if (c->m_nType == XLK && line) {
                    const QString in = titleIn(linkOf(*line, c));
                    if (!in.isEmpty())
                        terms.append(FormatString(u"ID IN (SELECT DISTINCT %s FROM %s WHERE %s IN (%s))",
                                                  parent->m_strColumn, child->m_strTable, c->m_strColumn, in));
                }
            }
        }
    }
    if (terms.isEmpty())
        return;
    // The text is bound by ReadItems: written into the statement it would go through the
    // symbol replacement and name map that work on the program's own SQL text.
    conditions.append(terms.join(QStringLiteral(" OR ")).replace(QStringLiteral(":find"), FindParameter(find)));
}

// ---------------------------------------------------------------------------------------
// Records

namespace {

void SortBy(CXArray& array, const CHeads& heads);

// Counts the records read, puts them in the order the field table sorts a whole list in and
// keeps the page's records, in that order; the others are deleted.
void KeepPage(CXArray& items, const CHeads& heads, XListPage& page)
{
    const int n = items.GetSize();
    const auto [from, to] = page.Place(n);
    CXArray order(nullptr, false);
    order.Reserve(n);
    for (CXItem* item : items)
        order.Add(item);
    SortBy(order, heads);
    QSet<const CXItem*> kept;
    for (int i = from; i < to; ++i)
        kept.insert(order[i]);
    for (int i = 0; i < n; ++i) {
        if (!kept.contains(items[i]))
            delete items[i];
        items.SetAt(i, nullptr);
    }
    items.RemoveAll();
    items.Reserve(to - from);
    for (int i = from; i < to; ++i)
        items.Add(order[i]); // still adopted by items
    order.RemoveAll();
}

// The page of a list whose statement computes figures over the whole school for every row:
// which rows the page holds, in order, and how many rows the list has, come from the rows'
// ID and the columns the list sorts by, read from rows: the list's statement made to give the
// same rows in the same order with no figure computed that these columns do not need (a
// receipt list through the receipt view that computes each receipt's figures from its own
// rows, a module's own page names otherwise). The rows are kept as plain values, each as its
// record would hold it, and put in the order SortBy puts the records: a list of thousands
// makes no record. The IDs of the page's rows, in the list's order, in ids; false when the
// list sorts by what no column holds or the read fails, and the whole list is read instead.
bool PageIdsFromLightRows(CXDBSession& session, const CHeads& heads, const QString& rows, const XSqlNameMap* names,
                          XListPage& page, QList<int>& ids)
{
    const CHead* key = heads.FindByCaption(QStringLiteral("PrimaryKey"));
    if (!key || key->m_strColumn.isEmpty())
        return false;
    QStringList columns{key->m_strColumn};
    struct SortColumn
    {
        const CHead* head;
        int column; // 1-based in the light statement
        std::vector<double> values;
    };
    std::vector<SortColumn> sorts;
    for (int i = 0; i < heads.GetSize(); ++i) {
        const CHead* h = heads.GetAt(i);
        if (!h->m_nSort || !h->m_nOffset || h->m_pfnGet)
            continue;
        if (h->m_strColumn.isEmpty() || h->m_strColumn.contains(u'&'))
            return false;
        qsizetype at = 0;
        while (at < columns.size() && columns[at].compare(h->m_strColumn, Qt::CaseInsensitive) != 0)
            ++at;
        if (at == columns.size())
            columns << h->m_strColumn;
        sorts.push_back({h, static_cast<int>(at) + 1, {}});
    }
    CXAccessor cmd;
    if (!cmd.Open(session, PrepareSql(FormatString(u"SELECT %s FROM (%s\n)", columns.join(u','), rows), names)))
        return false;
    std::vector<int> rowIds;
    while (cmd.MoveNext()) {
        if (rowIds.size() + 1 >= static_cast<std::size_t>(kMaxReadItems))
            return false; // a list too long to read is refused by the whole read
        sqlite3_stmt* st = cmd.Statement();
        const XRowLock lock(st);
        rowIds.push_back(static_cast<int>(ValueNumber(sqlite3_column_value(st, 0))));
        for (SortColumn& sort : sorts) {
            // as a record's column read stores it (a NULL or a text reads as 0)
            const double value = ValueNumber(sqlite3_column_value(st, sort.column - 1));
            switch (sort.head->m_nType) {
            case XIN:
            case XTS:
                sort.values.push_back(static_cast<int>(value));
                break;
            case XDT:
                sort.values.push_back(XDateTime(value).Day());
                break;
            default:
                sort.values.push_back(value);
                break;
            }
        }
    }
    if (cmd.Failed())
        return false;
    const int n = static_cast<int>(rowIds.size());
    std::vector<int> order(rowIds.size());
    for (int i = 0; i < n; ++i)
        order[static_cast<std::size_t>(i)] = i;
    for (const SortColumn& sort : sorts)
        CXArray::SortRows(order, sort.head->m_nType, sort.values, sort.head->m_nSort == 2);
    const auto [from, to] = page.Place(n);
    ids.clear();
    for (int i = from; i < to; ++i)
        ids << rowIds[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])];
    return true;
}

// The lines of the child field at the offset, of every parent the select names, appended to
// target as detached lines (their own long texts and images read).
bool ReadLines(CModule& module, CXDBSession& session, int offset, const QString* parentIds, const XIdFilter* parents,
               CXArray& target, bool bNoImages, const XSqlNameMap* names)
{
    std::unique_ptr<CXItem> blank(module.CreateItem());
    if (!blank)
        return false;
    CXArray& lines = blank->Member<CXArray>(offset);
    const CHeads* heads = lines.GetHeads();
    const CHead* parent = heads ? heads->FindByCaption(QStringLiteral("ParentID")) : nullptr;
    if (!heads || (parents && !parent))
        return false;
    const QString task = QStringLiteral("读取") + heads->m_strItemType;
    const QStringList byParents{parents ? parents->Condition(parent->m_strColumn) : QString()};
    CXAccessor cmd;
    const QString sql =
        PrepareSql(SelectInLineOrder(*heads, heads->BuildSelect(parentIds, parents ? &byParents : nullptr)), names);
    if (!OpenFiltered(cmd, session, sql, parents)) {
        ReportDbError(task, &cmd, QString());
        return false;
    }
    const int first = target.GetSize();
    std::vector<ColumnRead> reads;
    bool columnsKnown = false;
    XRecordBulk bulk;
    while (cmd.MoveNext()) {
        CXItem* line = lines.CreateItem();
        if (!line) {
            cmd.Close();
            ReportDbError(task, &cmd, QStringLiteral("无法创建子项目"));
            return false;
        }
        if (!columnsKnown) {
            reads = ColumnReads(*heads, CXItem::ColumnOrdinals(*heads, cmd), cmd.GetColumnCount());
            columnsKnown = true;
        }
        LoadRow(*line, cmd.Statement(), reads);
        line->m_pArray = nullptr;
        target.AddAdopted(line);
    }
    if (cmd.Failed()) {
        ReportDbError(task, &cmd, QString());
        return false;
    }
    if (target.GetSize() == first || !HasStreams(*heads, bNoImages))
        return true;
    RecordIndex index;
    const XIdFilter ids = IndexRows(
        target, first, [](CXItem& line) { return RowIdOf(line); }, index);
    return ReadStreams(session, *heads, ids, index, bNoImages, task);
}

} // namespace

bool ReadPlainRows(CXDBSession& session, const QString& sql, CXArray& target, const std::function<CXItem*()>& make)
{
    CXAccessor cmd;
    if (!cmd.Open(session, sql))
        return false;
    std::vector<ColumnRead> reads;
    bool columnsKnown = false;
    XRecordBulk bulk;
    while (cmd.MoveNext()) {
        CXItem* item = make ? make() : target.CreateItem();
        if (!item)
            return false;
        if (!columnsKnown) {
            if (const CHeads* heads = item->GetHeads())
                reads = ColumnReads(*heads, CXItem::ColumnOrdinals(*heads, cmd), cmd.GetColumnCount());
            columnsKnown = true;
        }
        LoadRow(*item, cmd.Statement(), reads);
        target.AddAdopted(item);
    }
    return !cmd.Failed();
}

namespace {

// The records of the statement's rows appended to items, their own columns read (the find
// texts bound first); false after a reported failure, with nothing kept when there were too
// many, or not one when one was expected.
bool ReadMainRows(CModule& module, CXDBSession& session, CXArray& items, const QString& sql, const QStringList& finds,
                  bool bExpectOne, const QString& task)
{
    const CHeads& heads = *module.GetHeads();
    const int first = items.GetSize();
    CXAccessor cmd;
    bool opened = cmd.Prepare(session, sql);
    for (qsizetype n = 0; opened && n < finds.size(); ++n) {
        const int find = cmd.GetParamOrdinal(n ? QStringLiteral(":find%1").arg(n + 1) : QStringLiteral(":find"));
        if (find > 0 && !finds[n].isEmpty())
            opened = cmd.SetParamText(find, ContainsPattern(finds[n]));
    }
    if (!opened || !cmd.Execute()) {
        ReportDbError(task, &cmd, QString());
        return false;
    }
    std::vector<ColumnRead> reads;
    bool columnsKnown = false;
    {
        XRecordBulk bulk;
        while (cmd.MoveNext()) {
            if (bExpectOne && items.GetSize() > first) {
                cmd.Close();
                ReportDbError(task, &cmd,
                              FormatString(u"只需读取一%s%s，却返回了多%s！", heads.m_strItemUnit, heads.m_strItemType,
                                           heads.m_strItemUnit));
                return false;
            }
            if (items.GetSize() >= kMaxReadItems) {
                cmd.Close();
                items.RemoveAll();
                ReportDbError(task, &cmd, FormatString(u"查询到的%s数量过多（> 100000）！", heads.m_strItemType));
                return false;
            }
            if (!columnsKnown) {
                reads = ColumnReads(heads, CXItem::ColumnOrdinals(heads, cmd), cmd.GetColumnCount());
                columnsKnown = true;
            }
            CXItem* item = module.CreateItem();
            LoadRow(*item, cmd.Statement(), reads);
            items.AddAdopted(item);
        }
    }
    if (cmd.Failed()) {
        ReportDbError(task, &cmd, QString());
        return false;
    }
    if (bExpectOne && items.GetSize() == first) {
        ReportDbError(task, &cmd, FormatString(u"未能读取一%s%s！", heads.m_strItemUnit, heads.m_strItemType));
        return false;
    }
    return true;
}

// What the records from first on hold besides their own row, read by their IDs: long texts
// and images, child lines, stamps.
bool ReadDetails(CModule& module, CXDBSession& session, CXArray& items, int first, bool bNoImages,
                 const XSqlNameMap* names, const QString& task)
{
    const CHeads& heads = *module.GetHeads();
    if (items.GetSize() == first || heads.m_strTable.isEmpty())
        return true;
    std::vector<int> lineOffsets;
    for (int i = 0; i < heads.GetSize(); ++i) {
        const CHead* h = heads.GetAt(i);
        if (h->m_nType != XAR || !h->m_nOffset)
            continue;
        const CHeads* child = items[first]->Member<CXArray>(h->m_nOffset).GetHeads();
        if (!child || (child->m_strTable.isEmpty() && child->m_strSql.isEmpty()) ||
            (bNoImages && child->m_strTable.isEmpty()) || !child->FindByCaption(QStringLiteral("ParentID")))
            continue;
        lineOffsets.push_back(h->m_nOffset);
    }
    const int mduId = module.GetMduID();
    const bool stamps = !bNoImages && mduId != MDU_OPERLOG && (module.m_nCaps & RIGHT_ADD);
    if (!HasStreams(heads, bNoImages) && lineOffsets.empty() && !stamps)
        return true;
    RecordIndex index;
    const XIdFilter ids = IndexRows(
        items, first, [](CXItem& item) { return item.m_nID; }, index);
    if (ids.IsEmpty())
        return true;

    if (!ReadStreams(session, heads, ids, index, bNoImages, task))
        return false;

    for (int offset : lineOffsets) {
        CXArray lines(nullptr, true);
        if (!ReadLines(module, session, offset, nullptr, &ids, lines, bNoImages, names))
            return false;
        // Each line goes to the record it belongs to; lines of no record read are dropped.
        for (int n = 0; n < lines.GetSize(); ++n) {
            CXItem* line = lines[n];
            CXItem* owner = line->m_nParentID ? index.value(line->m_nParentID) : nullptr;
            if (!owner)
                continue;
            lines.SetAt(n, nullptr);
            CXArray& target = owner->Member<CXArray>(offset);
            if (target.m_bOwns) {
                line->m_pArray = &target;
                line->m_nParentID = owner->m_nID;
            } else {
                line->m_pArray = nullptr; // the temporary array is gone when the loop ends
            }
            target.Add(line);
        }
    }

    if (!stamps)
        return true;
    // The user of a stamp is the one of the latest operation of its type: SQLite takes the
    // bare columns from the first row that gave the MAX. The log's index of a record's rows
    // holds their time, ID and user in that order, so of two rows of one time the earlier is
    // the stamp's, and no row is read from the table.
    CXAccessor log;
    const QString sql = PrepareSql(
        FormatString(u"SELECT TypeID,ItemID,MAX(OperTime),UserMduID,UserID FROM TB_OPERLOG WHERE TypeID IN "
                     u"('OPER_ADD','OPER_MDF','OPER_PRT','OPER_MSG') AND %s AND MduID=%d GROUP BY TypeID,ItemID",
                     ids.Condition(QStringLiteral("ItemID")), mduId));
    if (!OpenFiltered(log, session, sql, &ids)) {
        ReportDbError(QStringLiteral("读取操作记录"), &log, QString());
        return false;
    }
    while (log.MoveNext()) {
        CXItem* item = index.value(static_cast<int>(log.GetNumber(2)));
        if (!item)
            continue;
        CXBase* stamp = nullptr;
        switch (static_cast<int>(log.GetNumber(1))) {
        case OPER_ADD:
            stamp = &item->Created();
            break;
        case OPER_MDF:
            stamp = &item->Modified();
            break;
        case OPER_PRT:
            stamp = &item->Printed();
            break;
        case OPER_MSG:
            stamp = &item->Notified();
            break;
        default:
            continue;
        }
        stamp->m_dtDate = XDateTime(log.GetNumber(3));
        stamp->m_nMduID = static_cast<int>(log.GetNumber(4));
        stamp->m_nID = static_cast<int>(log.GetNumber(5));
    }
    if (log.Failed()) {
        ReportDbError(QStringLiteral("读取操作记录"), &log, QString());
        return false;
    }
    return true;
}

// A page of the list into the empty items, in the whole list's order, and the list counted.
// With no find text and the module's page names, the page's IDs come from the light rows and
// only its records are read; else every record's main row is read and the page kept.
bool ReadPage(CModule& module, CXDBSession& session, CXArray& items, QStringList conditions, const QStringList& finds,
              bool bNoImages, const XSqlNameMap* names, XPageRead& page, const QString& task)
{
    const CHeads& heads = *module.GetHeads();
    const QString built = heads.BuildSelect(nullptr, &conditions);
    XSqlNameMap lightNames = names ? *names : XSqlNameMap();
    QList<int> pageIds;
    if (finds.isEmpty() && module.GetPageReadNames(lightNames, nullptr, built) &&
        PageIdsFromLightRows(session, heads, built, &lightNames, page.page, pageIds)) {
        page.kept = &items;
        if (pageIds.isEmpty())
            return true;
        const CHead* key = heads.FindByCaption(QStringLiteral("PrimaryKey"));
        conditions.append(FormatString(u"%s IN (%s)", key->m_strColumn, JoinInts(pageIds)));
        const QString pageSql = heads.BuildSelect(nullptr, &conditions);
        XSqlNameMap pageNames = names ? *names : XSqlNameMap();
        module.GetPageReadNames(pageNames, &pageIds, pageSql);
        if (!ReadMainRows(module, session, items, PrepareSql(pageSql, &pageNames), finds, false, task))
            return false;
        // the page's rows in the order the light rows gave them
        QHash<int, int> place;
        for (int i = 0; i < pageIds.size(); ++i)
            place.insert(pageIds[i], i);
        std::vector<CXItem*> order(items.begin(), items.end());
        std::stable_sort(order.begin(), order.end(), [&place](const CXItem* a, const CXItem* b) {
            return place.value(a->m_nID) < place.value(b->m_nID);
        });
        for (int i = 0; i < static_cast<int>(order.size()); ++i)
            items.SetAt(i, order[static_cast<std::size_t>(i)]);
    } else {
        if (!ReadMainRows(module, session, items, PrepareSql(built, names), finds, false, task))
            return false;
        if (!items.IsEmpty()) {
            page.kept = &items;
            KeepPage(items, heads, page.page);
        }
    }
    return ReadDetails(module, session, items, 0, bNoImages, names, task);
}

} // namespace

bool CModule::ReadItems(CXDBSession& session, CXArray& items, const QStringList& conditions, bool bNoImages,
                        bool bExpectOne, const XSqlNameMap* names, const QString& findText, XPageRead* page)
{
    const CHeads* heads = GetHeads();
    if (!heads)
        return false;
    const QString task = QStringLiteral("读取") + heads->m_strItemType;
    if (RequiresQuery() && conditions.isEmpty()) {
        ReportDbError(task, nullptr, QStringLiteral("需设置至少一个有效查询选项！"));
        return false;
    }
    QStringList plainConditions = conditions;
    QStringList finds = TakeFindTexts(plainConditions);
    // a text the caller names itself goes to the plain ":find" (conditions written by hand)
    if (!findText.isEmpty()) {
        if (finds.isEmpty())
            finds.append(findText);
        else
            finds[0] = findText;
    }
    const int first = items.GetSize();
    if (page && !page->kept && !bExpectOne && first == 0 && items.m_bOwns)
        return ReadPage(*this, session, items, plainConditions, finds, bNoImages, names, *page, task);
    return ReadMainRows(*this, session, items, PrepareSql(heads->BuildSelect(nullptr, &plainConditions), names), finds,
                        bExpectOne, task) &&
           ReadDetails(*this, session, items, first, bNoImages, names, task);
}

bool CModule::ReadChildItems(CXDBSession& session, int offset, const QString& parentIds, CXArray& target,
                             bool bNoImages, const XSqlNameMap* names)
{
    return ReadLines(*this, session, offset, &parentIds, nullptr, target, bNoImages, names);
}

// ---------------------------------------------------------------------------------------
// Link titles, validation and order

namespace {

void CollectLinks(CXItem& item, std::map<int, std::vector<CXBase*>>& groups, bool own = true)
{
    auto add = [&groups](CXBase& link) {
        if (link.m_nMduID && link.m_nID)
            groups[link.m_nMduID].push_back(&link);
    };
    if (own)
        add(item);
    if (item.RareIfAny()) { // most rows never had a stamp written: nothing to title
        CXItemRare& rare = item.Rare();
        add(rare.m_created);
        add(rare.m_modified);
        add(rare.m_printed);
        add(rare.m_notified);
    }
    const CHeads* heads = item.GetHeads();
    if (!heads)
        return;
    for (int i = 0; i < heads->GetSize(); ++i) {
        const CHead* h = heads->GetAt(i);
        if (!h->m_nOffset || h->m_pfnGet)
            continue;
        if (h->m_nType == XLK)
            add(item.Member<CXBase>(h->m_nOffset));
        else if (h->m_nType == XAR)
            for (CXItem* line : item.Member<CXArray>(h->m_nOffset))
                CollectLinks(*line, groups);
    }
}

void SortBy(CXArray& array, const CHeads& heads)
{
    for (int i = 0; i < heads.GetSize(); ++i) {
        const CHead* h = heads.GetAt(i);
        if (h->m_nSort && h->m_nOffset && !h->m_pfnGet)
            array.Sort(h->m_nType, h->m_nOffset, h->m_nSort == 2);
    }
}

} // namespace

bool CModule::ReadLinkTitles(CXDBSession& session, CXArray& items, const XPageRead* page)
{
    std::map<int, std::vector<CXBase*>> groups;
    // (the check below makes the title of records that title themselves)
    const bool own = !RecordsTitleThemselves();
    for (CXItem* item : items)
        CollectLinks(*item, groups, own);

    for (auto& [mduId, links] : groups) {
        const CModule* target = FindModule(mduId);
        if (!target)
            continue;
        QHash<int, QString> titles;
        for (const CXBase* link : links)
            if (!link->m_strName.isEmpty() && !titles.contains(link->m_nID))
                titles.insert(link->m_nID, link->m_strName);
        QList<int> missing;
        for (CXBase* link : links) {
            if (!link->m_strName.isEmpty())
                continue;
            if (titles.contains(link->m_nID))
                link->m_strName = titles.value(link->m_nID);
            else
                missing.append(link->m_nID);
        }
        const QString titleSql = target->GetItemTitleSql();
        if (missing.isEmpty() || titleSql.isEmpty())
            continue;
        const QString prepared = PrepareSql(titleSql);
        const QString caption = target->GetHeads() ? target->GetHeads()->m_strItemType : target->GetName();
        for (const QString& ids : ChunkIds(missing)) {
            CXAccessor cmd;
            if (!cmd.Open(session, FormatString(u"%s WHERE ID IN(%s)", prepared, ids))) {
                ReportDbError(FormatString(u"读取%s的名称", caption), &cmd, QString());
                return false;
            }
            while (cmd.MoveNext())
                titles.insert(static_cast<int>(cmd.GetNumber(1)), cmd.GetText(2));
            if (cmd.Failed()) {
                ReportDbError(FormatString(u"读取%s的名称", caption), &cmd, QString());
                return false;
            }
        }
        for (CXBase* link : links)
            if (link->m_strName.isEmpty())
                link->m_strName = titles.value(link->m_nID);
    }

    CheckAndOrder(items, page);
    return true;
}

void CModule::CheckAndOrder(CXArray& items, const XPageRead* page)
{
    for (CXItem* item : items)
        item->Validate(nullptr, false);

    const CHeads* heads = GetHeads();
    if (!heads)
        return;
    // a page kept by ReadItems is in the whole list's order already
    if (!page || page->kept != &items)
        SortBy(items, *heads);
    for (int i = 0; i < heads->GetSize(); ++i) {
        const CHead* h = heads->GetAt(i);
        if (h->m_nType != XAR || !h->m_nOffset)
            continue;
        for (CXItem* item : items) {
            CXArray& lines = item->Member<CXArray>(h->m_nOffset);
            if (const CHeads* child = lines.GetHeads())
                SortBy(lines, *child);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Pages

bool CModule::QueryPage(CXArray& items, const CXMap& query, XListPage& page)
{
    CXArray all(nullptr, true);
    XPageRead read{page};
    if (!(ReadsPagesDirectly() ? ReadQuery(all, query, false, false, &read) : QueryItems(all, query, false, false)))
        return false;
    if (read.kept == &all) {
        while (!all.IsEmpty())
            items.AddAdopted(all.Detach(0));
        return true;
    }
    TakePage(all, items, page);
    return true;
}

void CModule::TakePage(CXArray& all, CXArray& items, XListPage& page)
{
    const auto [from, to] = page.Place(all.GetSize());
    for (int i = from; i < to; ++i)
        items.AddAdopted(all.Detach(from));
}
