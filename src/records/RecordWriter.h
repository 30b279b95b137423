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

// Why the last save of a record on this thread was refused though the database did its part:
// saved by someone else meanwhile (SaveRefusedAsChanged), its own row gone, or a link it
// would write naming a record that is not stored (a student deleted or merged away, a
// number typed on a phone). SaveRefusalText says it in the user's words.
enum class XSaveRefusal { None, Changed, RecordGone, LinkGone };
XSaveRefusal LastSaveRefusal();
QString SaveRefusalText();

// While one lives on the thread, a save refused for its row or a link gone reports nothing:
// the caller answers it itself (a phone's route answers 102 or 101 rather than a failure).
class XSaveRefusalsAnswered
{
public:
    XSaveRefusalsAnswered();
    ~XSaveRefusalsAnswered();
    XSaveRefusalsAnswered(const XSaveRefusalsAnswered&) = delete;
    XSaveRefusalsAnswered& operator=(const XSaveRefusalsAnswered&) = delete;

private:
    bool m_bPrevious;
};

// A column of a line table that names a line of another table by its row ID (a class line's
// timetable line): a save that stores a new line checks that the line it names is stored, as
// it checks link fields.
void AddLineLinkColumn(const CHead* column, const CHeads* target, const QString& what);

// Deletes the record's row and its child rows and journals it (the title as memo). A record
// never stored succeeds untouched. Without a session it runs in a transaction of its own.
// It judges nothing: a user's delete goes through DeleteAsStored.
bool DeleteItem(CXDBSession* session, CXItem* item, const CXItem& user);

// A record's delete judged on the record as stored now.
struct XDeleteJudgement
{
    CXItem* item = nullptr; // the caller's copy
    bool gone = false;      // no longer stored: nothing to delete, and no error
    QString error;          // the delete check's refusal, empty when it may go
    QString warning;        // what the user is to be warned of before it goes
};

// Judges the deletes of the records as a fresh list would: each is read again through its
// module by its ID and its delete check and warning are taken from that read. A record never
// stored (an untouched planned class), of no module, or that its module does not read back
// while its row is there is judged on the copy given. Reads on the session's connection, so
// that inside a write it sees what the write did so far. False when a read failed (reported).
bool JudgeDeletes(CXDBSession& session, const std::vector<CXItem*>& items, const CXItem* user,
                  std::vector<XDeleteJudgement>& judged);

// One record a delete refused, as a list shows it.
struct XDeleteRefusal
{
    int mduId = 0;
    int id = 0;
    QString title;
    QString reason;
};

// A user's delete (from a list, a phone, a merge): inside the delete's transaction, with the
// write lock held, each record is judged as stored now (JudgeDeletes); when any is refused
// nothing is deleted and the refusals are given in `refused` (reported when it is null). A
// record already gone is skipped, no error; the others go as DeleteItem deletes them. Without
// a session the delete has a transaction of its own. True when nothing was refused and every
// delete succeeded.
bool DeleteAsStored(CXDBSession* session, const std::vector<CXItem*>& items, const CXItem& user,
                    std::vector<XDeleteRefusal>* refused);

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
bool AdvanceRowVersions(CXDBSession& session, int mduId, const QString& condition, const std::vector<XSqlParam>& params,
                        XAdvancedRows* advanced = nullptr);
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
