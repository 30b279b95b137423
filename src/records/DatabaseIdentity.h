#pragma once

#include "XService.h"

#include <QtCore/QString>

#include <functional>

// The school's database file as this run opened it. An office that restores a backup while the
// program still runs (in the tray, serving the phones) puts another file under the name: by a
// rename (a file manager's replace, or moving the file aside) the name then holds another inode,
// and by a copy over it (cp) the inode holds a backup, whose header says rollback mode where the
// open file says WAL, or a copy taken while the program ran, which changed the file's time. Every later write would go into the file set aside or tear the restored one,
// so the program looks before each write and at the end, and once the file is not the one it
// opened it writes nothing more into either file for the rest of the run.

// Remembers the file at the path as the one opened (start-up, once the database is open and in
// WAL mode). An open descriptor of it is kept until Forget: the header is read through it, never
// through a descriptor opened and closed meanwhile, which would drop SQLite's locks on the file.
void RememberDatabaseFile(const QString& path);
// Lets the file go, and with it whether it was replaced (the end, after the program's
// connections closed; tests).
void ForgetDatabaseFile();

// Whether the file at the path is still the one opened: always true for a path that is not the
// remembered one, or when none is. The first time it is not, the run stops writing for good and
// the replaced hook is called (once).
bool IsTheOpenedDatabaseFile(const QString& path);
// Runs a write of the program's own into the file itself (a checkpoint, the close of the last
// connection) while nobody looks, and takes the file's time and size it leaves as the file's
// own. False, with nothing run, once the file under the name is not the one opened. (The file's
// time and size tell a copy put over it whose header reads as its own, such as a copy taken
// while the program ran.)
bool WriteIntoOpenedFile(const QString& path, const std::function<void()>& write);
// Whether this run found its file replaced (nothing is written any more).
bool DatabaseFileReplaced();
// What a write refused for it says: the file was replaced, nothing was saved, start again.
QString DatabaseFileReplacedText();

// Called once, on the thread that found the file replaced: the desktop shows the notice.
XHook<void()>& DatabaseFileReplacedHook();

// The thread's last database error when it is one the user is told in plain words (the disk is
// full, the file was replaced), without the statement that met it; empty otherwise.
QString PlainDbErrorText();
// What a write that found the disk full says.
QString DiskFullText();
