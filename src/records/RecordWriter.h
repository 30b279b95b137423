#pragma once

#include <QtCore/QString>

#include <variant>
#include <vector>

class CHead;
class CHeads;
class CXDBSession;
class CXItem;

// Stores a record from its field table: numbers a new record, writes the columns the table
// has as parameters, its images and long texts, saves its child lines and removes the lines
// no longer there, and journals the change with its stamps. Without a session it connects
// and runs in a transaction of its own, rolled back completely on failure; with one, the
// caller's transaction decides. The earlier copy, when given, is the record as read before
// editing: the change description is computed against it and it receives the saved values.
// The user is the operator written into stamps and log rows. False after a reported failure.
//
// A save with an earlier copy writes only over what that copy was read from: when the table
// keeps a row version (kRowVersionColumn) and someone else saved the record since, or a record
// shown before it was stored has been stored meanwhile, the save changes nothing, logs
// nothing, reports nothing and returns false with SaveRefusedAsChanged() true; the caller
// tells the user ChangedMeanwhileText().
bool SaveItem(CXDBSession* session, CXItem* item, CXItem* earlier, const CXItem& user);

// The column of a record table that every save advances.
inline constexpr char kRowVersionColumn[] = "RowVersion";

// Adds the row version to a record's field table, as its last field so that the web forms'
// field positions stay. It reads -1 until read from the table: a copy read without the
// column is saved unchecked, as before.
CHead* AddRowVersionHead(CHeads& heads, int offset);

// The user-and-date stamps a record may keep (CXItemRare).
enum : unsigned {
    STAMP_CREATED = 1,
    STAMP_PRINTED = 2,
    STAMP_MODIFIED = 4,
    STAMP_NOTIFIED = 8,
};

// Adds a row per stamp the record keeps, in the order above: a detail column under the edit
// log's group, "无记录" until stamped. Every record shows its stamps alike, so the rows are
// written once here.
void AddStampHeads(CHeads& heads, unsigned stamps);

// Whether the last save of a record on this thread was refused because the record was
// saved by someone else after the earlier copy was read.
bool SaveRefusedAsChanged();
QString ChangedMeanwhileText();
// What a write to a record whose row is gone (deleted or merged away meanwhile) says.
QString RecordGoneText(const CHeads& heads);

// Deletes the record's row and its child rows and journals it (the title as memo). A record
// never stored succeeds untouched. Without a session it runs in a transaction of its own.
bool DeleteItem(CXDBSession* session, CXItem* item, const CXItem& user);

// The rows a write advanced, each with the version it held just before, read in the writer's
// own transaction: what a frame open on one of them follows (FollowOwnWrite).
struct XAdvancedRows
{
    struct Row
    {
        QString table;
        int rowId = 0;
        int before = 0;
    };
    std::vector<Row> rows;
};

// A value bound to a statement's parameter.
using XSqlParam = std::variant<int, QString>;

// Renames an input-history value everywhere: every row whose column holds the old text gets
// the new one, and every record so changed (a line's owner for a line's column) advances its
// row version in the same transaction; the records advanced are added to `advanced` when
// given. False after a reported failure ("更新历史记录").
bool ReplaceColumnValue(const QString& table, const QString& column, const QString& oldText, const QString& newText,
                        XAdvancedRows* advanced = nullptr);

// Advances the row version of the module's stored records the condition picks (a condition
// over its table's columns, its parameters bound in order) on the caller's session, inside
// its transaction: every write that changes a versioned record other than through SaveItem
// (a password, a photo line, a template body, a rename, a merge) advances it here, so that a
// copy read before is refused like any other. Each row advanced is added to `advanced` when
// given. A module whose table keeps no version is left alone. False after a reported failure.
bool AdvanceRowVersions(CXDBSession& session, int mduId, const QString& condition,
                        const std::vector<XSqlParam>& params, XAdvancedRows* advanced = nullptr);
// The one record of the module with that row ID.
bool AdvanceRowVersion(CXDBSession& session, int mduId, int rowId, XAdvancedRows* advanced = nullptr);

// After a write from the frame of the record itself (a password reset from its page, a text
// renamed everywhere): a copy takes the version the write gave its row only when the write
// advanced that row from the very version the copy holds. A row someone else advanced first,
// or one the write did not touch, leaves the copy behind, to be refused at its next save
// rather than write over the other's change.
void FollowOwnWrite(CXItem& copy, const XAdvancedRows& advanced);

// Whether a save writes the field's value into a column of the record's row: a column the
// table has, of a type stored as a value (not lines, images or long bytes), neither computed
// nor the row version. A field that fails it keeps nothing a form posts to it.
bool SavesInColumn(const CHead& h);

// What ReplaceColumnValue did to the stored rows, done to a copy: its own text in that table's
// column, and its lines' in theirs, from oldText to newText, matched as the column compares
// (a NOCASE column's other spelling too, as marked by MarkWritableColumns); so that a frame
// that follows its own rename does not write the old text back.
void FollowOwnRename(CXItem& copy, const QString& table, const QString& column, const QString& oldText,
                     const QString& newText);
