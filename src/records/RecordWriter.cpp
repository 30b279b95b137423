#include "RecordWriter.h"

#include "BinaryColumns.h"
#include "CHead.h"
#include "CModule.h"
#include "CXAccessor.h"
#include "CXArray.h"
#include "CXDBSession.h"
#include "CXItem.h"
#include "CommandIds.h"
#include "FormatString.h"
#include "ModuleRows.h"
#include "OperLog.h"
#include "QueryKeys.h"
#include "RecordSql.h"
#include "SqlPrepare.h"
#include "TextUtils.h"
#include "XAppServices.h"
#include "XDateTime.h"
#include "XString.h"
#include "XWriteScope.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace {

// The field types written to a column of their own, and how a statement binds each; 0 for
// the types saved otherwise (lines, images, streams) or not at all.
int ParamTypeOf(int type)
{
    switch (type) {
    case XIN:
    case XTS:
    case XLK:
        return DBTYPE_I4;
    case XNU:
        return DBTYPE_R8;
    case XDT:
        return DBTYPE_DATE;
    case XSW:
        return DBTYPE_WSTR;
    default:
        return 0;
    }
}

CXBase& LinkOf(CXItem& item, const CHead* h)
{
    return h->m_nOffset ? item.Member<CXBase>(h->m_nOffset) : static_cast<CXBase&>(item);
}

void SetStamp(CXBase& stamp, const CXItem& user)
{
    stamp.m_nMduID = user.m_nMduID;
    stamp.m_nID = user.m_nID;
    stamp.m_strName = user.m_strName;
    stamp.m_dtDate = XDateTime::Now();
}

bool IsChildTable(const CHeads* child);

thread_local XSaveRefusal t_refusal = XSaveRefusal::None;
thread_local QString t_refusalText;
thread_local bool t_refusalsAnswered = false;

void RefuseSave(XSaveRefusal why, const QString& text)
{
    t_refusal = why;
    t_refusalText = text;
}

// A refusal the user reads: reported unless the caller answers it itself.
void ReportRefusal(const QString& task, const CXAccessor* cmd, XSaveRefusal why, const QString& text)
{
    RefuseSave(why, text);
    if (!t_refusalsAnswered)
        ReportDbError(task, cmd, text);
}

// Whether the field is the record's row version: a number every save of the record advances,
// so that a save of an earlier copy can tell that someone else saved in between.
bool IsVersionHead(const CHead* h)
{
    return h->m_nType == XIN && h->m_nOffset && h->m_bWritable &&
           h->m_strColumn.compare(QLatin1String(kRowVersionColumn), Qt::CaseInsensitive) == 0;
}

// Whether the field is written as a value to a column the table has (the row version too).
bool IsValueColumn(const CHead& h)
{
    return h.m_bWritable && !h.m_pfnGet && ParamTypeOf(h.m_nType) && (h.m_nOffset || h.m_nType == XLK);
}

bool IsVisible(const CHead* h) { return h->m_nColBrief || h->m_nColSub || h->m_nColDetail; }

const CHead* VersionHeadOf(const CHeads* heads)
{
    for (int i = 0; heads && i < heads->GetSize(); ++i)
        if (IsVersionHead(heads->GetAt(i)))
            return heads->GetAt(i);
    return nullptr;
}

QString ChangeLine(const QString& caption, const QString& oldText, const QString& newText)
{
    return FormatString(u"%s：<del>%s</del>%s", caption, oldText.left(64), newText.left(64));
}

// One line per visible column whose display text changed: "caption：<del>old</del>new".
QStringList DescribeColumns(const CXItem& before, const CXItem& after, const CHeads& heads)
{
    QStringList lines;
    for (int i = 0; i < heads.GetSize(); ++i) {
        const CHead* h = heads.GetAt(i);
        if (!h->m_bWritable || !IsVisible(h))
            continue;
        const QString oldText = before.FormatText(h, true, true, true);
        const QString newText = after.FormatText(h, true, true, true);
        if (oldText != newText)
            lines.append(ChangeLine(after.GetCaption(h), oldText, newText));
    }
    return lines;
}

// The stored lines of a child array by row ID; untouched automatic lines are never stored.
std::map<int, const CXItem*> StoredLines(const CXArray& lines)
{
    std::map<int, const CXItem*> stored;
    for (const CXItem* line : lines)
        if (!line->IsAutoEmpty())
            stored.emplace(RowIdOf(const_cast<CXItem&>(*line)), line);
    return stored;
}

// The changes of a visible child array's stored lines, matched by row ID: a line added
// ("caption：<del></del>title"), removed ("caption：<del>title</del>") or changed in a
// visible column ("caption·column：<del>old</del>new").
QStringList DescribeLines(const CXArray& before, const CXArray& after, const QString& caption)
{
    const CHeads* child = after.GetHeads();
    const std::map<int, const CXItem*> was = StoredLines(before), is = StoredLines(after);
    QStringList lines;
    for (const auto& [id, line] : was)
        if (!is.count(id))
            lines.append(ChangeLine(caption, line->GetTitleText(), QString()));
    for (const auto& [id, line] : is) {
        const auto old = was.find(id);
        if (id <= 0 || old == was.end()) {
            lines.append(ChangeLine(caption, QString(), line->GetTitleText()));
            continue;
        }
        for (const QString& change : DescribeColumns(*old->second, *line, *child))
            lines.append(caption + u'·' + change);
    }
    return lines;
}

// The change description of a save: the visible columns, then the lines of every visible
// child array the save writes, which hold no column of the record but are part of it (a
// receipt's later alterations, a timetable's teachers and students).
QString DescribeChanges(const CXItem& before, const CXItem& after, const CHeads& heads)
{
    QStringList lines = DescribeColumns(before, after, heads);
    for (int i = 0; i < heads.GetSize(); ++i) {
        const CHead* h = heads.GetAt(i);
        if (h->m_nType != XAR || !h->m_nOffset || !IsVisible(h))
            continue;
        const CXArray& now = after.Member<CXArray>(h->m_nOffset);
        if (IsChildTable(now.GetHeads()))
            lines += DescribeLines(before.Member<CXArray>(h->m_nOffset), now, after.GetCaption(h));
    }
    return lines.join(QStringLiteral("\r\n"));
}

// " AND ID NOT IN(...)" for the kept lines, in lists SQLite takes, and the child table's
// fixed condition (rows of several owners share the parent column).
QString StaleLineFilter(const QList<int>& keptIds, const CHeads& child)
{
    QString filter;
    for (const QString& ids : ChunkIds(keptIds))
        filter += FormatString(u" AND ID NOT IN(%s)", ids);
    if (!child.m_strCondition.isEmpty())
        filter += QStringLiteral(" AND (") + child.m_strCondition + u')';
    return filter;
}

bool IsChildTable(const CHeads* child)
{
    return child && !child->m_strTable.isEmpty() && !child->m_strTable.contains(u' ');
}

// The record's child fields whose lines are rows of a table of their own, each with its lines:
// what a save writes and prunes, a delete removes and a link check reads.
std::vector<std::pair<const CHead*, CXArray*>> StoredLineArrays(CXItem& item, const CHeads& heads)
{
    std::vector<std::pair<const CHead*, CXArray*>> arrays;
    for (int i = 0; i < heads.GetSize(); ++i) {
        const CHead* h = heads.GetAt(i);
        if (h->m_nType != XAR || !h->m_nOffset)
            continue;
        CXArray& lines = item.Member<CXArray>(h->m_nOffset);
        if (IsChildTable(lines.GetHeads()))
            arrays.emplace_back(h, &lines);
    }
    return arrays;
}

// Whether the row is stored (false too when it cannot be read).
bool RowExists(CXDBSession& session, const CHeads& heads, int rowId)
{
    CXAccessor cmd;
    return cmd.Open(session, FormatString(u"SELECT ID FROM %s WHERE ID=%d", heads.m_strTable, rowId)) && cmd.MoveNext();
}

// Writes the record's row. An update of a table with a row version (its field given) advances
// it; given the version the record was read with (expected >= 0), it writes only while the
// stored row still has that version, and otherwise changes nothing and leaves the refusal to
// the caller.
bool WriteRow(CXDBSession& session, CXItem& item, const CHeads& heads, int& rowId, const CHead* version = nullptr,
              int expected = -1)
{
    const QString task = QStringLiteral("保存") + heads.m_strItemType;
    QStringList columns;
    std::vector<const CHead*> bound;
    for (int i = 0; i < heads.GetSize(); ++i) {
        const CHead* h = heads.GetAt(i);
        if (!IsValueColumn(*h) || h == version)
            continue;
        columns.append(h->m_strColumn);
        bound.push_back(h);
    }
    const bool update = rowId > 0;
    const bool checked = update && version && expected >= 0;
    QString sql;
    if (update) {
        sql = FormatString(
            u"UPDATE %s SET %s WHERE ID=%d", heads.m_strTable,
            columns.join(QStringLiteral("=?,")) + QStringLiteral("=?") +
                (version ? FormatString(u",%s=%s+1", version->m_strColumn, version->m_strColumn) : QString()),
            rowId);
        if (checked)
            sql += FormatString(u" AND %s=%d", version->m_strColumn, expected);
    } else
        sql = FormatString(u"INSERT INTO %s (%s) VALUES (%s)", heads.m_strTable, columns.join(u','),
                           QStringList(columns.size(), QStringLiteral("?")).join(u','));
    CXAccessor cmd;
    for (std::size_t i = 0; i < bound.size(); ++i)
        cmd.SetParamType(static_cast<int>(i), ParamTypeOf(bound[i]->m_nType));
    if (columns.isEmpty() || !cmd.Prepare(session, sql)) {
        ReportDbError(task, &cmd, columns.isEmpty() ? QStringLiteral("没有可写入的列") : QString());
        return false;
    }
    int ordinal = 1;
    for (const CHead* h : bound) {
        const int off = h->m_nOffset;
        switch (h->m_nType) {
        case XIN:
        case XTS:
            cmd.SetParamInt(ordinal, item.Member<int>(off));
            break;
        case XLK:
            cmd.SetParamInt(ordinal, LinkOf(item, h).m_nID);
            break;
        case XNU:
            cmd.SetParamDouble(ordinal, item.Member<double>(off));
            break;
        case XDT:
            cmd.SetParamDouble(ordinal, item.Member<XDateTime>(off).Day());
            break;
        case XSW:
            cmd.SetParamText(ordinal, item.Member<QString>(off));
            break;
        default:
            break;
        }
        ++ordinal;
    }
    if (!cmd.Execute()) {
        // a log row that cannot be written is not reported: the report would be a log row
        if (item.m_nMduID != MDU_OPERLOG)
            ReportDbError(task, &cmd, QString());
        return false;
    }
    if (update) {
        if (cmd.GetChanges() == 1) {
            // unchecked, the stored version is not known: a later save from this copy goes
            // unchecked too rather than be refused for a number it never read
            if (version)
                item.Member<int>(version->m_nOffset) = checked ? expected + 1 : -1;
            return true;
        }
        if (checked && RowExists(session, heads, rowId)) {
            // saved by someone else since this copy was read: the caller tells the user
            RefuseSave(XSaveRefusal::Changed, ChangedMeanwhileText());
            return false;
        }
        // the row is gone (deleted meanwhile, or its insert was rolled back)
        if (item.m_nMduID != MDU_OPERLOG)
            ReportRefusal(task, &cmd, XSaveRefusal::RecordGone, RecordGoneText(heads));
        return false;
    }
    CXAccessor identity;
    if (!identity.Open(session, QStringLiteral("SELECT @@Identity")) || !identity.MoveNext()) {
        ReportDbError(task, &identity, QString());
        return false;
    }
    rowId = static_cast<int>(identity.GetNumber(1));
    if (version)
        item.Member<int>(version->m_nOffset) = 0; // the column's default: a copied record starts afresh
    return true;
}

bool WriteStreams(CXDBSession& session, CXItem& item, const CHeads& heads, int rowId)
{
    for (int i = 0; i < heads.GetSize(); ++i) {
        const CHead* h = heads.GetAt(i);
        if (!h->m_bWritable || !h->m_nOffset || (h->m_nType != XIM && h->m_nType != XSA))
            continue;
        QByteArray bytes;
        if (h->m_nType == XIM)
            item.Member<CXImage>(h->m_nOffset).GetBytes(&bytes);
        else
            bytes = item.Member<QByteArray>(h->m_nOffset);
        if (!WriteBinaryColumn(&session, heads.m_strTable, h->m_strColumn, rowId, bytes))
            return false;
    }
    return true;
}

bool SaveLines(CXDBSession& session, CXItem& item, const CHeads& heads, int rowId, bool updated, const CXItem& user)
{
    for (const auto& [h, lines] : StoredLineArrays(item, heads)) {
        const CHeads* child = lines->GetHeads();
        QList<int> kept;
        for (CXItem* line : *lines) {
            line->m_nParentID = rowId;
            if (line->IsAutoEmpty()) {
                line->m_nSubID = 0;
                continue;
            }
            if (!SaveItem(&session, line, nullptr, user))
                return false;
            kept.append(RowIdOf(*line));
        }
        if (!updated)
            continue;
        const CHead* parent = child->FindByCaption(QStringLiteral("ParentID"));
        if (!parent)
            return false;
        CXAccessor cmd;
        const QString sql =
            PrepareSql(FormatString(u"DELETE FROM %s WHERE %s=%d", child->m_strTable, parent->m_strColumn, rowId) +
                       StaleLineFilter(kept, *child));
        if (!cmd.Open(session, sql)) {
            ReportDbError(FormatString(u"删除%s的%s", heads.m_strItemType, child->m_strItemType), &cmd, QString());
            return false;
        }
    }
    return true;
}

// Writes the operation's log row inside the writer's transaction. The log's own insert
// reports nothing (its report would be a log row), so a failure is reported here.
bool LogChange(CXDBSession& session, int type, const CXItem& user, const CXItem& item, const QString& memo,
               const QString& task, int itemId = -1)
{
    if (WriteOperLog(type, user, item.m_nMduID, itemId < 0 ? item.m_nID : itemId, memo, QString(), &session))
        return true;
    ReportDbError(task, nullptr, QStringLiteral("操作日志未能写入：") + GetOleDbErrorText());
    return false;
}

// Whether a record shown before it was ever stored (a class planned from its timetable) is
// still not stored: another save may have stored it meanwhile, and a second row for it would
// split its lines between the two. The module finds it by what the earlier copy showed.
bool StillUnstored(const CXItem& earlier)
{
    CModule* module = FindModule(earlier.m_nMduID);
    if (!module)
        return true;
    CXArray found(nullptr, true);
    if (!module->QueryItems(found, earlier.GetRelateQuery(nullptr, nullptr), true, false))
        return false;
    for (const CXItem* record : found)
        if (record->m_nID > 0) {
            RefuseSave(XSaveRefusal::Changed, ChangedMeanwhileText());
            return false;
        }
    return true;
}

// The columns of line tables that name a line of another table by its row ID.
struct XLineLinkColumn
{
    const CHead* column;
    const CHeads* target;
    QString what;
};
std::mutex g_lineLinksMutex;
std::deque<XLineLinkColumn> g_lineLinks; // (its elements stay where they are as it grows)

const XLineLinkColumn* LineLinkOf(const CHead* column)
{
    std::lock_guard lock(g_lineLinksMutex);
    for (const XLineLinkColumn& link : g_lineLinks)
        if (link.column == column)
            return &link;
    return nullptr;
}

// The records a link may name only while they are stored: the school's people, courses,
// lesson packages, receipts and timetables (a built-in one, ID below 0, always is).
bool IsCheckedLinkTarget(int mduId)
{
    switch (mduId) {
    case MDU_STUDENT:
    case MDU_TEACHER:
    case MDU_COURSE:
    case MDU_CHARGE:
    case MDU_RECEIPT:
    case MDU_EDUSCH:
        return true;
    default:
        return false;
    }
}

// What a save names, by table: the row IDs, each with what the user calls it.
struct XNamed
{
    QString what;
    QString title;
};
using XNamedRows = std::map<QString, std::map<int, XNamed>>;

// The links of a record or line that its save writes anew: every one, or with the copy as
// stored (`before`), those that differ from it; a link left as it was is stored already. The
// module a link names is the one its field names in a new record (`blank`): a posted link
// may say another, but its column keeps only the ID. Without a blank of the same fields, the
// link's own module.
void AddLinksOf(const CXItem& owner, CXItem& item, const CHeads& heads, const CXItem* before, const CXItem* blank,
                XNamedRows& named)
{
    for (int i = 0; i < heads.GetSize(); ++i) {
        const CHead* h = heads.GetAt(i);
        if (!h->m_bWritable || h->m_pfnGet)
            continue;
        if (h->m_nType == XLK) {
            if (!h->m_nOffset && item.IsModuleItem())
                continue; // the record's own ID
            const CXBase& link = LinkOf(item, h);
            const int mduId = blank ? LinkOf(const_cast<CXItem&>(*blank), h).m_nMduID : link.m_nMduID;
            if (link.m_nID <= 0 || !IsCheckedLinkTarget(mduId) ||
                (mduId == owner.m_nMduID && link.m_nID == owner.m_nID))
                continue; // a line naming the record it belongs to: this save writes that row
            if (before && LinkOf(const_cast<CXItem&>(*before), h).m_nID == link.m_nID)
                continue;
            const CModule* module = FindModule(mduId);
            const CHeads* target = module ? module->GetHeads() : nullptr;
            if (target && IsChildTable(target))
                named[target->m_strTable].emplace(link.m_nID, XNamed{target->m_strItemType, link.m_strName});
        } else if (h->m_nType == XIN && h->m_nOffset) {
            const XLineLinkColumn* link = LineLinkOf(h);
            const int rowId = item.Member<int>(h->m_nOffset);
            if (!link || rowId <= 0 || (before && before->Member<int>(h->m_nOffset) == rowId))
                continue;
            named[link->target->m_strTable].emplace(rowId, XNamed{link->what, QString()});
        }
    }
}

QString LinkGoneText(const XNamed& named)
{
    return named.title.isEmpty() ? FormatString(u"所选的%s已不存在，可能已被删除。", named.what)
                                 : FormatString(u"%s“%s”已不存在，可能已被删除。", named.what, named.title);
}

// Whether every record the save's links name anew is stored: the record's own links and its
// lines', one statement per table named. A line not stored yet names its links anew; so does
// every line of a record stored for the first time. False after the refusal or a failed
// read was reported.
bool LinksStored(CXDBSession& session, CXItem& item, const CHeads& heads, const CXItem* before)
{
    // a blank of the same fields, or none
    auto sameFields = [](CXItem* made, const CHeads* fields) {
        std::unique_ptr<CXItem> blank(made);
        if (blank && blank->GetHeads() != fields)
            blank.reset();
        return blank;
    };
    XNamedRows named;
    const CModule* module = FindModule(item.m_nMduID);
    const std::unique_ptr<CXItem> blank = sameFields(module ? module->CreateItem() : nullptr, &heads);
    AddLinksOf(item, item, heads, before, blank.get(), named);
    for (const auto& [h, lines] : StoredLineArrays(item, heads)) {
        const CHeads* child = lines->GetHeads();
        std::map<int, const CXItem*> was;
        if (before)
            was = StoredLines(before->Member<CXArray>(h->m_nOffset));
        const std::unique_ptr<CXItem> blankLine = sameFields(lines->CreateItem(), child);
        for (CXItem* line : *lines) {
            if (line->IsAutoEmpty())
                continue;
            const int rowId = RowIdOf(*line);
            const auto stored = rowId > 0 ? was.find(rowId) : was.end();
            AddLinksOf(item, *line, *child, stored == was.end() ? nullptr : stored->second, blankLine.get(), named);
        }
    }
    const QString task = QStringLiteral("保存") + heads.m_strItemType;
    for (const auto& [table, rows] : named) {
        QList<int> ids;
        for (const auto& row : rows)
            ids.append(row.first);
        std::set<int> found;
        for (const QString& chunk : ChunkIds(ids)) {
            CXAccessor cmd;
            if (!cmd.Open(session, FormatString(u"SELECT ID FROM %s WHERE ID IN (%s)", table, chunk))) {
                ReportDbError(task, &cmd, QString());
                return false;
            }
            while (cmd.MoveNext())
                found.insert(static_cast<int>(cmd.GetNumber(1)));
        }
        for (const auto& [id, what] : rows)
            if (!found.count(id)) {
                ReportRefusal(task, nullptr, XSaveRefusal::LinkGone, LinkGoneText(what));
                return false;
            }
    }
    return true;
}

} // namespace

bool SaveRefusedAsChanged() { return t_refusal == XSaveRefusal::Changed; }

XSaveRefusal LastSaveRefusal() { return t_refusal; }

QString SaveRefusalText() { return t_refusal == XSaveRefusal::None ? QString() : t_refusalText; }

XSaveRefusalsAnswered::XSaveRefusalsAnswered() : m_bPrevious(t_refusalsAnswered) { t_refusalsAnswered = true; }

XSaveRefusalsAnswered::~XSaveRefusalsAnswered() { t_refusalsAnswered = m_bPrevious; }

CHead* AddRowVersionHead(CHeads& heads, int offset)
{
    return heads.AddHead({}, QStringLiteral("RowVersion"), 0, QString::fromLatin1(kRowVersionColumn), XIN, offset, -1,
                         0, 0, QString(), QString(), 0, 0, 0, QString());
}

void AddStampHeads(CHeads& heads, unsigned stamps)
{
    struct Stamp
    {
        unsigned kind;
        const char16_t* caption;
        int offset;
        const char16_t* help;
    };
    static const Stamp kStamps[] = {
        {STAMP_CREATED, u"新建", XRARE(m_created), u"新建该项目的用户和日期"},
        {STAMP_PRINTED, u"打印", XRARE(m_printed), u"最近打印该项目的用户和日期"},
        {STAMP_MODIFIED, u"修改", XRARE(m_modified), u"最近修改该项目的用户和日期"},
        {STAMP_NOTIFIED, u"通知", XRARE(m_notified), u"最近发送微信通知的时间"},
    };
    const QString noRecord = QStringLiteral("无记录");
    for (const Stamp& stamp : kStamps)
        if (stamps & stamp.kind)
            heads.AddMemberHead(ID_REL_EDITLOG, QString::fromUtf16(stamp.caption), XBS, stamp.offset, QString(),
                                noRecord, 0, COL_DETAIL, 0, QString::fromUtf16(stamp.help));
}

QString ChangedMeanwhileText() { return QStringLiteral("该记录已被他人修改，请重新打开后再保存。"); }

QString RecordGoneText(const CHeads& heads)
{
    return FormatString(u"要保存的%s已不存在，可能已被删除。", heads.m_strItemType);
}

bool SaveItem(CXDBSession* given, CXItem* item, CXItem* earlier, const CXItem& user)
{
    CHeads* heads = item ? item->GetHeads() : nullptr;
    if (!heads || heads->m_strTable.isEmpty() || heads->IsEmpty())
        return false;
    if (item->IsModuleItem())
        RefuseSave(XSaveRefusal::None, QString());
    XWriteScope scope(given);
    if (!scope.Begin(QStringLiteral("保存") + heads->m_strItemType))
        return scope.Finish(false);
    CXDBSession& session = scope.Session();

    const bool main = item->IsModuleItem();
    int& rowId = RowIdOf(*item);
    const bool updated = rowId > 0;

    if (item->IsAutoEmpty()) {
        // an untouched automatic record is not stored; a stored one goes
        item->Created().Reset();
        item->Modified().Reset();
        const bool ok = rowId <= 0 || DeleteItem(&session, item, user);
        return scope.Finish(ok);
    }

    // A failed save leaves what was new new: the row, its lines' rows and the number it was
    // given were rolled back with the transaction.
    const QString nameBefore = item->m_strName;
    std::vector<CXItem*> newLines;
    const CHead* version = nullptr;
    if (main) {
        for (int i = 0; i < heads->GetSize(); ++i) {
            const CHead* h = heads->GetAt(i);
            if (IsVersionHead(h))
                version = h;
            if (h->m_nType == XAR && h->m_nOffset)
                for (CXItem* line : item->Member<CXArray>(h->m_nOffset))
                    if (RowIdOf(*line) <= 0)
                        newLines.push_back(line);
        }
    }
    const int versionBefore = version ? item->Member<int>(version->m_nOffset) : 0;
    auto undoNew = [&] {
        if (version)
            item->Member<int>(version->m_nOffset) = versionBefore;
        if (!updated) {
            rowId = 0;
            item->m_strName = nameBefore;
        }
        for (CXItem* line : newLines)
            RowIdOf(*line) = 0;
    };
    auto fail = [&] {
        undoNew();
        return scope.Finish(false);
    };

    if (main && item->m_strName.isEmpty()) {
        CModule* module = FindModule(item->m_nMduID);
        if (module && !module->GetKeyFormat().isEmpty()) {
            item->m_strName = module->MakeRecordNumber(session, item->m_nID);
            if (item->m_strName.isEmpty())
                return fail();
        }
    }

    // A save from an earlier copy writes only over the stored record that copy was read from.
    const int expected = version && earlier ? earlier->Member<int>(version->m_nOffset) : -1;
    if (!updated && main && earlier && earlier != item && earlier->m_nID <= 0 && item->IsAuto() &&
        !StillUnstored(*earlier))
        return fail();
    // A save and a delete of a record it names end one way or the other: under the write lock
    // the save writes no link to a record that is not stored. (The operation log journals who
    // did what when; it links nothing a user chose.)
    if (main && item->m_nMduID != MDU_OPERLOG &&
        !LinksStored(session, *item, *heads, updated && earlier != item ? earlier : nullptr))
        return fail();
    if (!WriteRow(session, *item, *heads, rowId, version, expected) || !WriteStreams(session, *item, *heads, rowId))
        return fail();
    if (main && !SaveLines(session, *item, *heads, rowId, updated, user))
        return fail();

    // The log row belongs to the save: without it nothing is stored, and the earlier copy and
    // the stamps are only taken once it is written.
    if (main && item->m_nMduID != MDU_OPERLOG) {
        const QString task = QStringLiteral("保存") + heads->m_strItemType;
        if (updated) {
            const bool compared = earlier && earlier != item;
            const QString description = compared ? DescribeChanges(*earlier, *item, *heads) : QString();
            if (!description.isEmpty() && !LogChange(session, OPER_MDF, user, *item, description, task))
                return fail();
            if (compared)
                item->CopyTo(earlier);
            if (!earlier || !description.isEmpty())
                SetStamp(item->Modified(), user);
        } else {
            if (!LogChange(session, OPER_ADD, user, *item, QString(), task))
                return fail();
            SetStamp(item->Created(), user);
        }
    }
    if (!scope.Finish(true)) {
        undoNew();
        return false;
    }
    // A record shown before it was stored now has a row: its earlier copy becomes that row,
    // so the next save from it is checked against the row's version and describes its change
    // from what was stored, not from the plan.
    if (!updated && earlier && earlier != item)
        item->CopyTo(earlier);
    if (item->m_nMduID == MDU_PRJQUERY)
        InvalidateQuerySchemes();
    return true;
}

bool DeleteItem(CXDBSession* given, CXItem* item, const CXItem& user)
{
    CHeads* heads = item ? item->GetHeads() : nullptr;
    if (!heads || heads->m_strTable.isEmpty() || heads->IsEmpty())
        return false;
    const bool main = item->IsModuleItem();
    const int rowId = RowIdOf(*item);
    if (rowId < 1)
        return true;
    const QString task = QStringLiteral("删除") + heads->m_strItemType;
    // Row and child rows go together: a delete that connects itself owns a transaction.
    XWriteScope scope(given);
    if (!scope.Begin(task))
        return scope.Finish(false);
    CXDBSession& session = scope.Session();

    CXAccessor cmd;
    if (!cmd.Open(session, FormatString(u"DELETE FROM %s WHERE ID=%d", heads->m_strTable, rowId))) {
        ReportDbError(task, &cmd, QString());
        return scope.Finish(false);
    }
    if (main) {
        for (const auto& [h, array] : StoredLineArrays(*item, *heads)) {
            const CHeads* child = array->GetHeads();
            const CHead* parent = child->FindByCaption(QStringLiteral("ParentID"));
            if (!parent)
                continue;
            CXAccessor lines;
            const QString sql = PrepareSql(
                FormatString(u"DELETE FROM %s WHERE %s=%d", child->m_strTable, parent->m_strColumn, item->m_nID) +
                StaleLineFilter({}, *child));
            if (!lines.Open(session, sql)) {
                ReportDbError(FormatString(u"删除%s的%s", heads->m_strItemType, child->m_strItemType), &lines,
                              QString());
                return scope.Finish(false);
            }
        }
        // The record is gone, so its title stands in the memo. A class record keeps its ID
        // in the row too: its title (a date and a class) names many, and a planned one comes
        // back in its generated state.
        const int loggedId = item->m_nMduID == MDU_EDURCD ? rowId : 0;
        if (!LogChange(session, OPER_DEL, user, *item, item->m_strName, task, loggedId))
            return scope.Finish(false);
    }
    if (!scope.Finish(true))
        return false;
    if (item->m_nMduID == MDU_PRJQUERY)
        InvalidateQuerySchemes();
    return true;
}

void AddLineLinkColumn(const CHead* column, const CHeads* target, const QString& what)
{
    std::lock_guard lock(g_lineLinksMutex);
    for (const XLineLinkColumn& link : g_lineLinks)
        if (link.column == column)
            return;
    g_lineLinks.push_back({column, target, what});
}

bool JudgeDeletes(CXDBSession& session, const std::vector<CXItem*>& items, const CXItem* user,
                  std::vector<XDeleteJudgement>& judged)
{
    judged.clear();
    // every module's records read at once, as a list of them would be: with the printed and
    // notified stamps the checks and warnings are made of, and the figures computed for these
    // records alone, since the second judgement runs with the write lock held
    std::map<int, QList<int>> wanted;
    for (CXItem* item : items) {
        const CHeads* heads = item->GetHeads();
        if (item->IsModuleItem() && item->m_nID > 0 && heads && !heads->m_strTable.isEmpty() &&
            FindModule(item->m_nMduID))
            wanted[item->m_nMduID].append(item->m_nID);
    }
    const XReadInWrite onTheWriter(session);
    std::map<std::pair<int, int>, std::unique_ptr<CXItem>> stored;
    for (const auto& [mduId, ids] : wanted) {
        CModule* module = FindModule(mduId);
        CXMap query;
        query.SetText(QKEY_IDS, JoinInts(ids));
        CXArray read(nullptr, true);
        // A module that reads pages directly reads them as the one page of a list of them,
        // whose statement computes its figures for the page's records alone; any other reads
        // them as its list does.
        const XModuleRow* row = FindModuleRow(mduId);
        XListPage page;
        page.perPage = static_cast<int>(ids.size());
        if (!(row && row->readsPagesDirectly ? module->QueryPage(read, query, page)
                                             : module->QueryItems(read, query, false, false)))
            return false;
        while (read.GetSize() > 0) {
            std::unique_ptr<CXItem> record(read.Detach(0));
            record->m_pArray = nullptr;
            const int id = record->m_nID;
            stored.emplace(std::make_pair(mduId, id), std::move(record));
        }
    }
    for (CXItem* item : items) {
        XDeleteJudgement j;
        j.item = item;
        const CXItem* judge = item;
        if (wanted.count(item->m_nMduID) && item->m_nID > 0) {
            const auto found = stored.find({item->m_nMduID, item->m_nID});
            if (found != stored.end())
                judge = found->second.get();
            else if (!RowExists(session, *item->GetHeads(), item->m_nID)) {
                j.gone = true;
                judged.push_back(j);
                continue;
            }
        }
        j.error = judge->GetDeleteError(user);
        j.warning = judge->GetDeleteWarning();
        judged.push_back(j);
    }
    return true;
}

bool DeleteAsStored(CXDBSession* given, const std::vector<CXItem*>& items, const CXItem& user,
                    std::vector<XDeleteRefusal>* refused)
{
    const QString task = QStringLiteral("删除");
    XWriteScope scope(given);
    if (!scope.Begin(task))
        return scope.Finish(false);
    std::vector<XDeleteJudgement> judged;
    if (!JudgeDeletes(scope.Session(), items, &user, judged))
        return scope.Finish(false);
    std::vector<XDeleteRefusal> refusals;
    for (const XDeleteJudgement& j : judged)
        if (!j.gone && !j.error.isEmpty())
            refusals.push_back({j.item->m_nMduID, j.item->m_nID, j.item->GetTitleText(), j.error});
    if (!refusals.empty()) {
        if (refused)
            *refused = std::move(refusals);
        else
            ReportDbError(task, nullptr, refusals.front().reason);
        return scope.Finish(false);
    }
    for (const XDeleteJudgement& j : judged)
        if (!j.gone && !DeleteItem(&scope.Session(), j.item, user))
            return scope.Finish(false);
    return scope.Finish(true);
}

bool CXArray::DeleteItems(const CXItem* user)
{
    // the logged-in user when none is given; the built-in administrator without one
    const CXItem* current = user ? user : AppServices().User();
    const CXItem& who = current ? *current : BuiltInAdmin();
    return DeleteAsStored(nullptr, std::vector<CXItem*>(m_items.begin(), m_items.end()), who, nullptr);
}

bool ReplaceColumnValue(const QString& table, const QString& column, const QString& oldText, const QString& newText,
                        XAdvancedRows* advanced)
{
    const QString task = QStringLiteral("更新历史记录");
    // The versioned records whose rows the rename changes: the table's own, or the owners of
    // its lines. Their versions advance first, while the old text still finds them.
    struct XAdvance
    {
        int mduId;
        QString table;
        QString condition;
    };
    std::vector<XAdvance> advances;
    auto add = [&](const CModule& module, const QString& condition) {
        const QString& own = module.GetHeads()->m_strTable;
        for (const XAdvance& a : advances)
            if (a.table.compare(own, Qt::CaseInsensitive) == 0 && a.condition == condition)
                return; // two modules over one table
        advances.push_back({module.GetMduID(), own, condition});
    };
    for (const CModule* module : GetModules()) {
        const CHeads* heads = module ? module->GetHeads() : nullptr;
        if (!VersionHeadOf(heads))
            continue;
        if (heads->m_strTable.compare(table, Qt::CaseInsensitive) == 0)
            add(*module, FormatString(u"%s=?", column));
        std::unique_ptr<CXItem> probe(module->CreateItem());
        for (int i = 0; probe && i < heads->GetSize(); ++i) {
            const CHead* h = heads->GetAt(i);
            if (h->m_nType != XAR || !h->m_nOffset)
                continue;
            const CHeads* child = probe->Member<CXArray>(h->m_nOffset).GetHeads();
            const CHead* parent = IsChildTable(child) ? child->FindByCaption(QStringLiteral("ParentID")) : nullptr;
            if (parent && child->m_strTable.compare(table, Qt::CaseInsensitive) == 0)
                add(*module, FormatString(u"ID IN (SELECT %s FROM %s WHERE %s=?%s)", parent->m_strColumn, table, column,
                                          StaleLineFilter({}, *child)));
        }
    }
    XWriteScope scope(nullptr);
    if (!scope.Begin(task))
        return scope.Finish(false);
    XAdvancedRows done;
    for (const XAdvance& a : advances)
        if (!AdvanceRowVersions(scope.Session(), a.mduId, a.condition, {oldText}, &done))
            return scope.Finish(false);
    CXAccessor cmd;
    if (!cmd.Prepare(scope.Session(), FormatString(u"UPDATE %s SET %s=? WHERE %s=?", table, column, column)) ||
        !cmd.SetParamText(1, newText) || !cmd.SetParamText(2, oldText) || !cmd.Execute()) {
        ReportDbError(task, &cmd, QString());
        return scope.Finish(false);
    }
    if (!scope.Finish(true))
        return false;
    if (advanced)
        advanced->rows.insert(advanced->rows.end(), done.rows.begin(), done.rows.end());
    return true;
}

bool AdvanceRowVersions(CXDBSession& session, int mduId, const QString& condition, const std::vector<XSqlParam>& params,
                        XAdvancedRows* advanced)
{
    const CModule* module = FindModule(mduId);
    const CHeads* heads = module ? module->GetHeads() : nullptr;
    const CHead* version = VersionHeadOf(heads);
    if (!version)
        return true;
    // One statement advances the rows and names each with the version it had, so what the
    // writer reports is exactly what its own transaction did, whoever wrote the rows before.
    const QString& v = version->m_strColumn;
    CXAccessor cmd;
    bool ok = cmd.Prepare(session, PrepareSql(FormatString(u"UPDATE %s SET %s=%s+1 WHERE %s RETURNING ID,%s-1",
                                                           heads->m_strTable, v, v, condition, v)));
    for (std::size_t i = 0; ok && i < params.size(); ++i) {
        const int ordinal = static_cast<int>(i) + 1;
        if (const int* n = std::get_if<int>(&params[i]))
            ok = cmd.SetParamInt(ordinal, *n);
        else
            ok = cmd.SetParamText(ordinal, std::get<QString>(params[i]));
    }
    ok = ok && cmd.Execute();
    while (ok && cmd.MoveNext())
        if (advanced)
            advanced->rows.push_back(
                {heads->m_strTable, static_cast<int>(cmd.GetNumber(1)), static_cast<int>(cmd.GetNumber(2))});
    if (!ok || cmd.Failed()) {
        ReportDbError(QStringLiteral("保存") + heads->m_strItemType, &cmd, QString());
        return false;
    }
    return true;
}

bool AdvanceRowVersion(CXDBSession& session, int mduId, int rowId, XAdvancedRows* advanced)
{
    return rowId <= 0 || AdvanceRowVersions(session, mduId, QStringLiteral("ID=?"), {rowId}, advanced);
}

bool SavesInColumn(const CHead& h) { return IsValueColumn(h) && !IsVersionHead(&h); }

void FollowOwnRename(CXItem& copy, const QString& table, const QString& column, const QString& oldText,
                     const QString& newText)
{
    const CHeads* heads = copy.GetHeads();
    if (!heads)
        return;
    const bool same = heads->m_strTable.compare(table, Qt::CaseInsensitive) == 0;
    for (int i = 0; i < heads->GetSize(); ++i) {
        const CHead* h = heads->GetAt(i);
        if (!h->m_nOffset)
            continue;
        if (h->m_nType == XAR) {
            for (CXItem* line : copy.Member<CXArray>(h->m_nOffset))
                FollowOwnRename(*line, table, column, oldText, newText);
        } else if (same && h->m_nType == XSW && h->m_strColumn.compare(column, Qt::CaseInsensitive) == 0) {
            // the rename's UPDATE matched the stored texts as the column compares them
            QString& text = copy.Member<QString>(h->m_nOffset);
            if (h->m_bNoCase ? EqualsAsciiNoCase(text, oldText) : text == oldText)
                text = newText;
        }
    }
}

void FollowOwnWrite(CXItem& copy, const XAdvancedRows& advanced)
{
    const CHeads* heads = copy.GetHeads();
    const CHead* version = VersionHeadOf(heads);
    if (!version || copy.m_nID <= 0)
        return;
    int& read = copy.Member<int>(version->m_nOffset);
    // in the order advanced: a write that advanced the row twice is followed through both
    for (const XAdvancedRows::Row& row : advanced.rows)
        if (read >= 0 && row.rowId == copy.m_nID && row.before == read &&
            row.table.compare(heads->m_strTable, Qt::CaseInsensitive) == 0)
            read = row.before + 1;
}
