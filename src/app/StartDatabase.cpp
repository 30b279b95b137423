#include "StartDatabase.h"

#include "BackgroundJobThread.h"
#include "CXDBSession.h"
#include "DatabaseBackup.h"
#include "DatabaseIdentity.h"
#include "FormatString.h"
#include "OpenDatabase.h"
#include "OperLog.h"
#include "ProgramPaths.h"
#include "XAppServices.h"
#include "XDateTime.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <utility>

namespace {
// Whether this run opened the database. Only then is the file left in rollback mode at the end:
// a file refused at the start stays exactly as it was, and a journal beside it may be another
// file's, which opening the file would play into it.
bool g_opened = false;

// A start that finds no database where the school has run before (its backups, the version
// document) is most likely a restore half done: the file moved aside, the backup not yet copied in
// or not renamed. A new, empty school would take the file's place with the default password open,
// so the office is asked first, told the latest backup. True: make the new file.
bool MayMakeANewSchool(const QString& path, bool bVersionDocumentWasThere)
{
    const QString latest = LatestBackupBesideProgram();
    if (latest.isEmpty() && !bVersionDocumentWasThere)
        return true;
    const QString found =
        latest.isEmpty()
            ? QStringLiteral("没有找到备份文件。")
            : FormatString(
                  u"最近的备份：“%s”（%s）。", QDir::toNativeSeparators(latest),
                  XDateTime::FromDateTime(QFileInfo(latest).lastModified()).Format(QStringLiteral("%Y-%m-%d %H:%M")));
    const QString text = FormatString(
        u"没有找到数据库文件 “%s”，但程序以前在这里运行过（有%s）。\r\n\r\n%s\r\n\r\n"
        u"如果正在恢复备份，请选择 “否” 退出程序，把备份文件复制为 “%s”，然后再启动程序。\r\n"
        u"选择 “是” 则新建一个空的数据库：以前的学员、收据等数据都不在其中。\r\n\r\n要新建空的数据库吗？",
        QDir::toNativeSeparators(path), latest.isEmpty() ? QStringLiteral("版本文件") : QStringLiteral("备份文件"),
        found, QDir::toNativeSeparators(path));
    return AppServices().MessageBox(nullptr, text, QStringLiteral("连接数据库"), MB_YESNO | MB_ICONWARNING) == IDYES;
}

} // namespace

QString LatestBackupBesideProgram()
{
    QFileInfo latest;
    for (const QString& folder : {GetExeFolder(), ToExeAbsolutePath(QStringLiteral("backup"))}) {
        const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden);
        for (const QFileInfo& file : files)
            if (IsBackupFileName(file.fileName()) && (!latest.exists() || file.lastModified() > latest.lastModified()))
                latest = file;
    }
    return latest.exists() ? latest.absoluteFilePath() : QString();
}

bool StartDatabase(bool bVersionDocumentWasThere)
{
    const QString path = GetConnectionString();
    // an existing file is checked before anything writes to it: a damaged one stays as it is
    if (QFileInfo::exists(path) && !CheckDatabaseBeforeOpen(path)) {
        qCritical().noquote() << FormatString(u"数据库 “%s” 无法使用，程序退出。", path);
        return false;
    }
    if (!QFileInfo::exists(path) && !MayMakeANewSchool(path, bVersionDocumentWasThere)) {
        qCritical().noquote() << FormatString(u"没有新建数据库 “%s”，程序退出。", path);
        return false;
    }
    if (!CreateDatabase(path)) {
        const QString text = FormatString(u"创建数据库 “%s” 失败！\r\n%s", path, GetOleDbErrorText());
        qCritical().noquote() << text;
        AppServices().MessageBox(nullptr, text, QStringLiteral("连接数据库"), MB_ICONERROR);
        return false;
    }
    if (!OpenDatabase()) {
        qCritical().noquote() << FormatString(u"无法打开数据库 “%s”，程序退出。", path);
        return false;
    }
    g_opened = true;
    // from here on every write looks whether the file under the name is still this one
    RememberDatabaseFile(path);
    return true;
}

void StopDatabase()
{
    const QString path = GetConnectionString();
    // looked at before the last connection closes: into a file replaced meanwhile nothing is
    // written, not even that connection's checkpoint
    const bool same = IsTheOpenedDatabaseFile(path);
    CXDBSession::CloseShared();
    if (!std::exchange(g_opened, false) || !same)
        return; // (a replaced file stays remembered as such: a handle still open closes without a checkpoint)
    ForgetDatabaseFile();
    LeaveWalMode(path);
}
