#include "WebLogins.h"

#include "CHead.h"
#include "CHttpSession.h"
#include "CModule.h"
#include "CXAccessor.h"
#include "CXDBSession.h"
#include "CXItem.h"
#include "CXMap.h"
#include "QueryKeys.h"
#include "RecordConsts.h"
#include "TextUtils.h"
#include "CodePages.h"
#include "FormatString.h"
#include "OperLog.h"
#include "RecordWriter.h"
#include "ResourceIds.h"
#include "Resources.h"
#include "Settings.h"
#include "SqlPrepare.h"
#include "XString.h"
#include "XThread.h"
#include "XDateTime.h"
#include "XWriteScope.h"

#include <map>
#include <memory>

bool SavePassword(CXItem& user, const CXItem& oper, XAdvancedRows* advanced)
{
    const QString task = QStringLiteral("修改或重置密码");
    const QString hash = user.GetPassword(true);
    const QString memo = hash.isEmpty() ? QStringLiteral("重置密码") : QStringLiteral("修改密码");
    // The logout deletes the web sessions' identities, and the user or the operator may be
    // one of them (a user changing their own password on a phone): keep copies.
    const int mduId = user.m_nMduID;
    const int userId = user.m_nID;
    CXItem who;
    oper.CopyTo(&who);
    const bool admin = IsBuiltInAdmin(user);
    const CModule* module = admin ? nullptr : FindModule(user.m_nMduID);
    const CHeads* heads = module ? module->GetHeads() : nullptr;
    if (!admin) {
        if (!heads || heads->m_strTable.isEmpty()) {
            ReportDbError(task, nullptr, FormatString(u"没有模块 %d。", user.m_nMduID));
            return false;
        }
        // The stored value is a digest and nothing else; it is bound, never formatted in.
        if (!hash.isEmpty() && !IsPasswordDigest(hash)) {
            ReportDbError(task, nullptr, QStringLiteral("密码不是有效的 MD5 摘要。"));
            return false;
        }
    }
    // Like any change of a record, a password is kept only with its log row, the built-in
    // administrator's setting too; and a user's password is part of their record: an open copy
    // of it must not write the old one back.
    XWriteScope scope(nullptr);
    if (!scope.Begin(task))
        return scope.Finish(false);
    XAdvancedRows done;
    if (admin) {
        if (!WriteSetting(QStringLiteral("Global"), QStringLiteral("AdminMD5Pwd"), hash, &scope.Session()))
            return scope.Finish(false);
    } else {
        CXAccessor cmd;
        if (!cmd.Prepare(scope.Session(),
                         FormatString(u"UPDATE %s SET UserPassword=? WHERE ID=%d", heads->m_strTable, user.m_nID)) ||
            !cmd.SetParamText(1, hash) || !cmd.Execute()) {
            ReportDbError(task, &cmd, QString());
            return scope.Finish(false);
        }
        // deleted or merged away meanwhile: nothing was reset, and the log must not say so
        if (cmd.GetChanges() == 0) {
            ReportDbError(task, nullptr, RecordGoneText(*heads));
            return scope.Finish(false);
        }
        if (!AdvanceRowVersion(scope.Session(), user.m_nMduID, user.m_nID, &done))
            return scope.Finish(false);
    }
    if (!WriteOperLog(OPER_MDF, who, mduId, userId, memo, QString(), &scope.Session())) {
        ReportDbError(task, nullptr, QStringLiteral("操作日志未能写入：") + GetOleDbErrorText());
        return scope.Finish(false);
    }
    if (!scope.Finish(true))
        return false;
    if (advanced)
        advanced->rows.insert(advanced->rows.end(), done.rows.begin(), done.rows.end());
    LogoutUserEverywhere(mduId, userId, nullptr);
    return true;
}

namespace {

// Ends the user's open login rows and her identities in the web sessions, then tells the
// desktop. The number of rows ended, -1 after a reported failure.
int EndLogins(int mduId, int userId, const QString& task)
{
    CXDBSession session;
    session.Connect();
    CXAccessor cmd;
    if (!cmd.Open(session, FormatString(u"UPDATE TB_OPERLOG SET SessionEnd=1 WHERE UserID=%d AND UserMduID=%d AND "
                                        u"TypeID=%d AND SessionEnd=0",
                                        userId, mduId, static_cast<int>(OPER_LOGIN)))) {
        ReportDbError(task, &cmd, QString());
        return -1;
    }
    const int ended = cmd.GetChanges();
    {
        std::lock_guard lock(xInternet::SessionLock());
        for (auto& [id, web] : xInternet::SessionMap()) {
            for (CXItem* identity : web->Identities()) {
                if (identity->m_nMduID == mduId && identity->m_nID == userId) {
                    web->RemoveIdentity(identity);
                    break;
                }
            }
        }
    }
    LoginsEndedHook()(mduId, userId);
    return ended;
}

const QString kLogoutTask = QStringLiteral("注销用户的所有登录");

} // namespace

XHook<void(int mduId, int userId)>& LoginsEndedHook()
{
    static XHook<void(int, int)> hook;
    return hook;
}

bool LogoutUserEverywhere(int mduId, int userId, const CXItem* oper)
{
    if (EndLogins(mduId, userId, kLogoutTask) < 0)
        return false;
    if (oper)
        WriteOperLog(OPER_MDF, *oper, mduId, userId, kLogoutTask, QString());
    return true;
}

bool EndOpenLogins(int mduId, int userId, const CXItem* oper)
{
    const int ended = EndLogins(mduId, userId, kLogoutTask);
    if (ended > 0 && oper)
        WriteOperLog(OPER_MDF, *oper, mduId, userId, kLogoutTask, QString());
    return ended > 0;
}

void AddLoginAdmissionKeys(CXMap& query)
{
    query.SetText(IDC_LOGIN, QStringLiteral("1"));
    query.SetDate(QKEY_END_FROM, XDateTime(static_cast<double>(WholeDay(XClock::Today()) + 1)));
}

bool AdmittedToLogIn(int mduId, const QList<int>& ids, QSet<int>& admitted)
{
    CModule* module = FindModule(mduId);
    if (!module) { // nobody to judge them by
        for (int id : ids)
            admitted.insert(id);
        return true;
    }
    if (ids.isEmpty())
        return true;
    CXMap query;
    AddLoginAdmissionKeys(query);
    query.SetText(QKEY_IDS, JoinInts(ids));
    CXArray people;
    if (!module->QueryItems(people, query, true, false))
        return false;
    for (const CXItem* person : people)
        admitted.insert(person->m_nID);
    return true;
}

bool EndBarredLogins()
{
    const QString task = QStringLiteral("注销不能再登录的用户");
    std::map<int, QList<int>> open; // module -> the people of its open logins
    {
        CXDBSession session;
        session.Connect();
        CXAccessor cmd;
        if (!cmd.Open(session, FormatString(u"SELECT DISTINCT UserMduID, UserID FROM TB_OPERLOG WHERE TypeID=%d AND "
                                            u"SessionEnd=0 AND UserID<>0",
                                            static_cast<int>(OPER_LOGIN)))) {
            ReportDbError(task, &cmd, QString());
            return false;
        }
        while (cmd.MoveNext())
            open[static_cast<int>(cmd.GetNumber(1))] << static_cast<int>(cmd.GetNumber(2));
        if (cmd.Failed()) {
            ReportDbError(task, &cmd, QString());
            return false;
        }
    }
    for (const auto& [mduId, ids] : open) {
        if (mduId != MDU_STUDENT && mduId != MDU_TEACHER)
            continue;
        QSet<int> admitted;
        if (!AdmittedToLogIn(mduId, ids, admitted))
            return false;
        for (int id : ids)
            if (!admitted.contains(id) && EndLogins(mduId, id, task) < 0)
                return false;
    }
    return true;
}

void LoadHttpSessions()
{
    const QString task = QStringLiteral("加载历史 HTTP 会话");
    // a login restored is one its person may still use: the day may have turned, or her
    // employment ended, while the program was not running
    EndBarredLogins();
    CXDBSession session;
    session.Connect();
    CXAccessor cmd;
    if (!cmd.Open(session, PrepareSql(LoadResourceText(IDR_SQL_HTTP_SESSIONS, RT_SQL, CP_UTF8)))) {
        ReportDbError(task, &cmd, QString());
        return;
    }
    const ManualResetEvent& stop = xInternet::WebStopEvent();
    while (!stop.IsSet() && cmd.MoveNext()) {
        auto identity = std::make_unique<CXItem>();
        identity->LoginSession() = cmd.GetText(QStringLiteral("UserSession"));
        identity->m_nMduID = static_cast<int>(cmd.GetNumber(QStringLiteral("UserMduID")));
        identity->m_nID = static_cast<int>(cmd.GetNumber(QStringLiteral("UserID")));
        identity->m_strName = cmd.GetText(QStringLiteral("RealName"));
        identity->m_dtDate = XDateTime(cmd.GetNumber(QStringLiteral("OperTime")));
        identity->RightRole() = static_cast<int>(cmd.GetNumber(QStringLiteral("RightRole")));
        identity->RightData() = cmd.GetText(QStringLiteral("RightData"));
        identity->SetPassword(cmd.GetText(QStringLiteral("UserPassword")));

        std::lock_guard lock(xInternet::SessionLock());
        auto& map = xInternet::SessionMap();
        auto it = map.find(identity->LoginSession());
        if (it == map.end()) {
            const QString id = identity->LoginSession();
            map.emplace(id, std::make_unique<CHttpSession>(identity.release()));
            continue;
        }
        bool known = false;
        for (const CXItem* other : it->second->Identities())
            known = known || (other->m_nMduID == identity->m_nMduID && other->m_nID == identity->m_nID);
        if (!known)
            it->second->AddIdentity(identity.release());
    }
    if (cmd.Failed())
        ReportDbError(task, &cmd, QString());
}
