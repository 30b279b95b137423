#include "StartDatabase.h"

#include "CXDBSession.h"
#include "DatabaseBackup.h"
#include "FormatString.h"
#include "OpenDatabase.h"
#include "OperLog.h"
#include "XAppServices.h"

#include <QtCore/QDebug>
#include <QtCore/QFileInfo>

#include <utility>

namespace {
// Whether this run opened the database. Only then is the file left in rollback mode at the end:
// a file refused at the start stays exactly as it was, and a journal beside it may be another
// file's, which opening the file would play into it.
bool g_opened = false;
} // namespace

bool StartDatabase()
{
    const QString path = GetConnectionString();
    // an existing file is checked before anything writes to it: a damaged one stays as it is
    if (QFileInfo::exists(path) && !CheckDatabaseBeforeOpen(path)) {
        qCritical().noquote() << FormatString(u"数据库 “%s” 无法使用，程序退出。", path);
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
    return true;
}

void StopDatabase()
{
    CXDBSession::CloseShared();
    if (std::exchange(g_opened, false))
        LeaveWalMode(GetConnectionString());
}
