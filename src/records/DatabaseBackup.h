#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

struct sqlite3;

// Copies a live database with SQLite's online backup API into a temporary file beside the
// target, marks the copy as a backup (a Global/BackupCopy setting in the copy, which also
// leaves out the live file's own notices such as a failed backup), checks the copy (PRAGMA quick_check, or integrity_check with bFull) and only then
// renames it over the target, so the target is either what it was before or a whole, checked
// copy. The folder is created when missing. False with the thread's database error text set;
// no temporary file is left. The full check also reads every index against its table: slower,
// for copies made where nobody waits for them.
bool BackupDatabaseHandle(sqlite3* source, const QString& target, bool bFull = false);

// How a backup refused because the file copied fails the same check as its copy begins its
// error text, and whether a reason says so: the fault is then the school's file, not the folder.
QString DamagedDatabaseText();
bool IsDamagedDatabaseReason(const QString& reason);

// The same from the database file, read through a private connection of its own, so the
// copy neither waits for nor disturbs the program's connections.
bool BackupDatabaseFile(const QString& source, const QString& target, bool bFull = false);

// Runs PRAGMA quick_check (or integrity_check with bFull) on a database file; true when
// it answers "ok". False with the thread's error text set.
bool CheckDatabaseFile(const QString& path, bool bFull = false);

// A Global setting as a database file holds it, read without writing to it (nullopt when the
// file has no such row or cannot be read): with its journal when bWithJournal and that read
// works, else from the file alone, its journal left out.
std::optional<QString> ReadFileSetting(const QString& path, const char* key, bool bWithJournal);

// Whether the file is a copy made by BackupDatabaseHandle: read with its -wal journal when the
// file is in WAL mode, where the journal is its own, else from the file alone, so that another
// file's journal can neither hide nor fake the mark.
bool IsBackupCopy(const QString& path);

// Whether the file's own header, read from the file alone, says it was last written in rollback
// journal mode. Every connection of the program switches its file to WAL mode, and SQLite
// writes that into the header before any -wal journal is written for the file; every copy the
// backup writes (also in earlier versions of the program) is switched back. So a file in
// rollback mode has had no -wal journal of its own since it was written whole: a -wal beside it
// belongs to another file. False for a file in WAL mode and for one that cannot be read.
bool HeaderSaysRollbackMode(const QString& path);

// Leaves a file the program has ended its work on in rollback journal mode, its -wal journal
// played in and removed, as the backup leaves its copies: a copy the office then makes of it by
// hand is told apart from the file's journal in the same way. Nothing changes while another
// connection still has the file open; the program's next connection switches it back to WAL.
void LeaveWalMode(const QString& path);

// Removes the copy's mark from a restored file that nothing else has open, after playing the
// saves its own -wal journal holds into it (a backup an earlier version of the program opened
// keeps its mark, and after a crash there its journal holds that version's last saves). The
// removal is in the file itself when this returns true; false with the thread's error text set,
// and inUse set when the reason is another connection that has the file open.
bool ClearBackupCopyMark(const QString& path, bool* inUse = nullptr);
// Removes what a removal of the mark cut short by the end of the program left beside the file.
void RemoveUnmarkingLeftovers(const QString& path);

// Removes the temporary files ("<name>.part" and its journal files) that a backup cut short
// by the end of the program left in a folder, for the names isBackupName accepts; a copy
// this process is making now is left alone. Returns the paths of the removed ".part" files.
QStringList RemoveStaleBackupParts(const QString& folder, const std::function<bool(const QString&)>& isBackupName);
