#include "BackgroundJobThread.h"

#include "CXDBSession.h"
#include "DatabaseBackup.h"
#include "DatabaseIdentity.h"
#include "FormatString.h"
#include "OperLog.h"
#include "ProgramPaths.h"
#include "RecordConsts.h"
#include "Settings.h"
#include "TextUtils.h"
#include "Version.h"
#include "VersionDocument.h"
#include "XDateTime.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

#include <chrono>

namespace {

constexpr auto kPassPeriod = std::chrono::milliseconds(10000);
constexpr std::uint32_t kPollPeriod = 3600000;       // an hour
constexpr std::uint32_t kPollPeriodNewer = 21600000; // six hours

QString DayText(int day) { return XDateTime(day).Format(QStringLiteral("%Y%m%d")); }

void LogRun(const QString& memo) { WriteOperLog(OPER_RUN, BuiltInAdmin(), 0, 0, memo, QString()); }

const QString kBackupFailedKey = QStringLiteral("BackupFailed");

} // namespace

XBackupFailure ReadBackupFailure()
{
    // "<day>\n<folder>\n<reason>"; the reason may hold line breaks of its own
    const QString text = ReadSetting(QStringLiteral("Global"), kBackupFailedKey, QString());
    XBackupFailure f;
    const qsizetype first = text.indexOf(u'\n');
    const qsizetype second = first < 0 ? -1 : text.indexOf(u'\n', first + 1);
    if (second < 0)
        return f;
    f.day = text.left(first).toInt();
    f.folder = text.mid(first + 1, second - first - 1);
    f.reason = text.mid(second + 1);
    if (f.day <= 0)
        return {};
    return f;
}

void StoreBackupFailure(const XBackupFailure& failure)
{
    const QString text = failure.day > 0 ? FormatString(u"%d\n%s\n%s", failure.day, failure.folder, failure.reason)
                                         : QString();
    WriteSetting(QStringLiteral("Global"), kBackupFailedKey, text);
}

QString BackupFailureNotice(const XBackupFailure& failure)
{
    // the folder is not at fault: the school's own file is, and a backup folder changed would
    // fail the same way
    if (IsDamagedDatabaseReason(failure.reason))
        return FormatString(u"%s的自动备份数据库失败，数据库没有备份！\r\n\r\n原因：%s\r\n\r\n"
                            u"备份路径没有问题。请尽快退出程序，把数据库文件 “%s” 连同旁边的 “-wal”、“-shm” 文件"
                            u"（如有）一起移到别处保存（不要删除），再把备份文件夹 “%s” 中最近的备份文件复制为 “%s”，"
                            u"然后启动程序。",
                            XDateTime(failure.day).Format(QStringLiteral("%Y年%#m月%#d日")), failure.reason,
                            QDir::toNativeSeparators(GetConnectionString()), QDir::toNativeSeparators(failure.folder),
                            QDir::toNativeSeparators(GetConnectionString()));
    return FormatString(u"%s的自动备份数据库失败，数据库没有备份！\r\n\r\n备份路径：%s\r\n原因：%s\r\n\r\n"
                        u"请管理员在 [文件] > [首选项] > [数据库备份] 中检查或修改备份路径，"
                        u"修改后程序会随即再次备份。",
                        XDateTime(failure.day).Format(QStringLiteral("%Y年%#m月%#d日")),
                        QDir::toNativeSeparators(failure.folder), failure.reason);
}

bool IsBackupDue(int today, int lastBackupDay, int backupDays)
{
    return lastBackupDay > today || today - lastBackupDay >= backupDays;
}

QString AutoBackupName(const QString& folder, std::uint32_t version, int day)
{
    return FormatString(u"%s/Lorvan%s_%s.mdb", folder, FormatVersion(version), DayText(day));
}

QString ManualBackupName(const QString& folder, std::uint32_t version, int day)
{
    return FormatString(u"%s/Lorvan_%s_M_%s.mdb", folder, FormatVersion(version), DayText(day));
}

bool IsBackupFileName(const QString& fileName)
{
    static const QRegularExpression form(QStringLiteral("^Lorvan(\\d+(\\.\\d+)*|_\\d+(\\.\\d+)*_M)_\\d{8}\\.mdb$"),
                                         QRegularExpression::CaseInsensitiveOption);
    return form.match(fileName).hasMatch();
}

std::vector<QString> SelectExpiredBackups(const std::vector<XBackupFile>& files, double now, int backupHold)
{
    std::vector<QString> expired;
    for (const XBackupFile& f : files)
        if (f.modified != 0 && IsBackupFileName(QFileInfo(f.path).fileName()) && now - f.modified > backupHold)
            expired.push_back(f.path);
    return expired;
}

bool IsPollDue(std::uint32_t now, std::uint32_t lastPoll, bool newerKnown)
{
    return static_cast<std::uint32_t>(now - lastPoll) > (newerKnown ? kPollPeriodNewer : kPollPeriod);
}

bool XIdleEdge::Update(bool mainWindowVisible, std::uint32_t idleMs, int loginTimeoutMinutes)
{
    if (!mainWindowVisible)
        return false;
    const bool idle = idleMs > static_cast<std::uint32_t>(loginTimeoutMinutes) * 60000u;
    const bool edge = idle && !m_bIdle;
    m_bIdle = idle;
    return edge;
}

XBackgroundJob::XBackgroundJob(XJobHooks hooks, const XEvent& stop)
    : m_hooks(std::move(hooks)), m_stop(stop), m_nDay(WholeDay(XClock::Today()))
{
    m_nLastBackup =
        ReadLeadingInt(ReadSetting(QStringLiteral("Global"), QStringLiteral("LastBackup"), QStringLiteral("0")));
}

void XBackgroundJob::Run()
{
    while (!m_stop.Wait(kPassPeriod))
        RunPass();
}

void XBackgroundJob::RunPass()
{
    const std::uint32_t now = m_hooks.tickCount();
    const XJobSettings settings = m_hooks.settings();
    IdleLogout(now, settings);
    DayTurn();
    PeriodicBackup(settings);
    UpdatePoll(now);
}

void XBackgroundJob::IdleLogout(std::uint32_t now, const XJobSettings& settings)
{
    const bool visible = m_hooks.mainWindowVisible && m_hooks.mainWindowVisible();
    const std::uint32_t idle = visible ? now - m_hooks.lastInputTick() : 0;
    if (m_idle.Update(visible, idle, settings.loginTimeout) && m_hooks.postLogout)
        m_hooks.postLogout();
}

void XBackgroundJob::DayTurn()
{
    const int today = WholeDay(XClock::Today());
    if (today == m_nDay)
        return;
    m_nDay = today;
    if (m_hooks.dayTurned)
        m_hooks.dayTurned();
}

void XBackgroundJob::PeriodicBackup(const XJobSettings& settings)
{
    const int today = static_cast<int>(XClock::Today().Day());
    const QString folder = ToExeAbsolutePath(settings.backupPath);
    // a backup that failed is made again as soon as its folder has been changed
    const bool due = IsBackupDue(today, m_nLastBackup, settings.backupDays) ||
                     (!m_strFailedFolder.isEmpty() && m_strFailedFolder != folder);
    // a copy cut short (the program was ended during it) leaves its temporary file, which
    // may be as large as the database: cleared at the first pass and before each backup
    if (!m_bPartsCleared || due) {
        m_bPartsCleared = true;
        for (const QString& part : RemoveStaleBackupParts(folder, IsBackupFileName))
            LogRun(FormatString(u"上次备份未完成（复制时程序被中断），已删除残留的临时文件 “%s”。", part));
    }
    if (!due)
        return;
    // Taken as done for this run at once, so a failing copy is not retried at every pass; the
    // stored day is written only once a copy has been made and checked: a copy that failed, or
    // was cut short by the end of the program, is made again at the next start.
    m_nLastBackup = today;
    m_strFailedFolder.clear();

    const QString source = GetConnectionString();
    // a file put under the name while the program runs is not the school it works on: nothing is
    // copied from it, and the desktop has been told to start the program again
    if (!IsTheOpenedDatabaseFile(source))
        return;
    const QString target = AutoBackupName(folder, GetOwnFileVersion(), today);
    // Today's copy, made already, is never replaced: after an older backup is restored it holds
    // the day's saves the restore set aside (the restored file's own day lies before it).
    if (QFileInfo(target).isFile()) {
        WriteSetting(QStringLiteral("Global"), QStringLiteral("LastBackup"), QString::number(today));
        LogRun(FormatString(u"今天的备份 “%s” 已存在，未覆盖。", target));
        return;
    }
    // the full check: nobody waits for this copy, and a damaged index must not pass as a
    // good copy that the expiry rule then counts on
    const bool copied =
        m_hooks.backupCopy ? m_hooks.backupCopy(source, target) : BackupDatabaseFile(source, target, true);
    if (!copied) {
        const QString reason = GetOleDbErrorText();
        LogRun(FormatString(u"备份 “%s” 至 “%s” 失败！\r\n%s", source, target, reason));
        m_strFailedFolder = folder;
        StoreBackupFailure({today, folder, reason});
        return;
    }
    WriteSetting(QStringLiteral("Global"), QStringLiteral("LastBackup"), QString::number(today));
    StoreBackupFailure({});
    LogRun(FormatString(u"已备份 “%s” 至 “%s”。", source, target));

    // old copies go only now that a newer one has been made and checked
    std::vector<XBackupFile> files;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo& info : entries) {
        if (info.absoluteFilePath() == target || info.absoluteFilePath() == source || !info.isReadable())
            continue;
        files.push_back({info.absoluteFilePath(), XDateTime::FromDateTime(info.lastModified()).Day()});
    }
    // ages count from today's start, not from the hour of this pass
    for (const QString& path : SelectExpiredBackups(files, today, settings.backupHold)) {
        QFile file(path);
        if (file.remove())
            LogRun(FormatString(u"删除过期备份数据库文件 “%s” 。", path));
        else
            LogRun(FormatString(u"删除过期备份数据库文件 “%s” 失败！%s", path, file.errorString()));
    }
}

void XBackgroundJob::UpdatePoll(std::uint32_t now)
{
    const std::uint32_t own = GetOwnFileVersion();
    if (!IsPollDue(now, m_nLastPoll, GetLatestVersion() > own))
        return;
    m_nLastPoll = now;
    if (!m_hooks.fetchVersionXml)
        return;
    const QString xml = m_hooks.fetchVersionXml(m_stop);
    if (ReadDocumentVersion(xml) > own)
        SetLatestVersionXml(xml);
}

int BackgroundJobThread(const XEvent& stop)
{
    XBackgroundJob job(ProgramJobHooks(), stop);
    job.Run();
    return 0;
}
