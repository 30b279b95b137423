/*
 * Reads the operation log as a module. The constructor builds the query options, AddQuickQueries
 * builds the built-in schemes, and LogConditions joins the conditions common to every module with
 * the log's own filters on time, type, user, source, module and item. Every read goes through
 * ReadLog, which opens a session of its own, reads with ReadItems and titles links unless images
 * are skipped. A caller can split a large read: GetPageBound gives the time that cuts off the
 * newest page (0 meaning read at once), QueryPart reads either side of it, and QueryRest reads the
 * older side in time slices on parallel threads. CanOpenSession and EndLoginSession handle login
 * rows and the live Internet session each one names.
 */
#include "CModuleOperLog.h"

#include "CHttpSession.h"
#include "CXAccessor.h"
#include "CXDBSession.h"
#include "CommandIds.h"
#include "FormatString.h"
#include "OperLog.h"
#include "QueryKeys.h"
#include "SqlPrepare.h"
#include "TextUtils.h"

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The key's value as a clean integer list, or "" when it holds none.
QString IntList(const QString& text)
{
    QList<int> ids;
    SplitInts(text, ids);
    return JoinInts(ids);
}

QString InCondition(const QString& column, const QString& list)
{
    // An empty list becomes 1=0, so a key that is present but holds no integers matches no row
    // instead of forming an empty IN().
    return list.isEmpty() ? QStringLiteral("1=0") : FormatString(u"%s IN(%s)", column, list);
}

} // namespace

CModuleOperLog::CModuleOperLog()
{
    QString modules, moduleIds;
    // Only visible modules other than this one that support adding records are offered. Names and
    // ids are joined in the same order, so the n-th name of the option goes with the n-th id.
    for (CModule* module : GetModules()) {
        if (module == this || module->IsHidden() || !module->HasCapability(RIGHT_ADD, false))
            continue;
        modules += (modules.isEmpty() ? QString() : QStringLiteral("|")) + module->GetName();
        moduleIds += (moduleIds.isEmpty() ? QString() : QStringLiteral("|")) + QString::number(module->GetMduID());
    }
    // Forwards any argument list to a CXQueryOption constructor. The options are pushed in display
    // order, which m_options keeps.
    const auto add = [this](auto&&... args) { m_options.push_back(std::make_unique<CXQueryOption>(args...)); };
    add(QUERY_FIND, ID_FIND_WHAT);
    add(QUERY_DATE, QKEY_DATE_FROM, 0, QStringLiteral("日期 ≥"));
    add(QUERY_DATE, QKEY_DATE_TO, 0, QStringLiteral("日期 ≤"));
    add(QUERY_OPTION, QKEY_OPER_TYPE, 0, QStringLiteral("类型"),
        QStringLiteral("登录|注销|查询|查找|新建|删除|修改|打印|通知|设置|运行|连接"));
    add(QUERY_OPTION, QKEY_SESSION_ENDED, 0, QStringLiteral("状态"), QStringLiteral("正常|已注销"));
    add(QUERY_OPTION, QKEY_OPER_SOURCE, 0, QStringLiteral("来源"), QStringLiteral("本地|Internet"));
    add(QUERY_OPTION, QKEY_OPER_WECHAT, 0, QStringLiteral("微信"), QStringLiteral("非微信操作|微信操作"));
    add(QUERY_OPTION, QKEY_OPER_USER_KIND, 0, QStringLiteral("操作者"), QStringLiteral("学员|教师"));
    add(QUERY_ITEM, MDU_STUDENT);
    add(QUERY_ITEM, MDU_TEACHER);
    add(QUERY_OPTION, QKEY_MODULE, 0, QStringLiteral("功能模块"), modules, moduleIds);
    add(QUERY_ITEM, QKEY_EDIT_LINKS, 1, QStringLiteral("项目"));
}

void CModuleOperLog::AddQuickQueries(CXArray& schemes)
{
    const XDateTime today = XDateTime::Today();
    // The weekly schemes start seven days before today, so they cover today and the seven days
    // before it.
    const XDateTime weekAgo(today.Day() - 7);
    struct Scheme
    {
        const char* name;
        bool weekly;
        const char* types;
        int source; // QKEY_OPER_SOURCE: -1 absent
        int ended;  // QKEY_SESSION_ENDED: -1 absent
        const char* memo;
        bool separator;
    };
    static const Scheme table[] = {
        {"近一周编辑", true, "'OPER_ADD','OPER_DEL','OPER_MDF','OPER_PRT'", -1, -1,
         "最近一周新建、删除、修改、打印操作记录。", false},
        {"近一周设置", true, "'OPER_SETUP'", -1, -1, "最近一周修改首选项的记录。", false},
        {"近一周查询和查找", true, "'OPER_QUERY','OPER_FIND'", -1, -1, "最近一周查询和查找操作记录。", false},
        {"近一周通知", true, "'OPER_MSG'", -1, -1, "最近一周发送的微信通知。", false},
        {"近一周运行", true, "'OPER_RUN'", -1, -1, "最近一周启动、退出、数据库备份、软件更新等与系统运行相关的记录。",
         true},
        {"近一周本地登录", true, "'OPER_LOGIN'", 0, -1, "最近一周本地登录。", false},
        {"近一周网络登录", true, "'OPER_LOGIN'", 1, -1, "最近一周 Internet (含微信) 登录。", false},
        {"未注销网络登录", false, "'OPER_LOGIN'", 1, 0, "全部通过 Internet (含微信) 登录且未注销。", true},
        {"今日代理连接", false, "'OPER_PROXY'", -1, -1, "今日与代理服务器的代理连接。", false},
    };
    for (const Scheme& s : table) {
        CXMap query;
        const QString name = QString::fromUtf8(s.name);
        // Weekly schemes start a week back, the proxy scheme starts today, and the unended-login
        // scheme has no date, so it reaches back over the whole log.
        if (s.weekly)
            query.SetDate(QKEY_DATE_FROM, weekAgo);
        else if (name == QStringLiteral("今日代理连接"))
            query.SetDate(QKEY_DATE_FROM, today);
        query.SetText(QKEY_OPER_TYPE, QString::fromUtf8(s.types));
        // A value of -1 in the table leaves the key out, so the scheme does not filter on it. Zero
        // and one select the two choices of the option.
        if (s.source >= 0)
            query.SetText(QKEY_OPER_SOURCE, QString::number(s.source));
        if (s.ended >= 0)
            query.SetText(QKEY_SESSION_ENDED, QString::number(s.ended));
        AddQueryScheme(schemes, query, 0, name, QString::fromUtf8(s.memo), s.separator);
    }
}

void CModuleOperLog::AddLogConditions(QStringList& conditions, const CXMap& query)
{
    // A flag key adds its condition only when present: a nonzero value picks the first text and
    // zero picks the second.
    const auto flag = [&](int key, const char* on, const char* off) {
        if (query.Has(key))
            conditions << QString::fromUtf8(query.GetInt(key) ? on : off);
    };
    if (query.Has(QKEY_DATE_FROM))
        conditions << FormatString(u"OperTime>=%d", static_cast<int>(query.GetDate(QKEY_DATE_FROM).Day()));
    if (query.Has(QKEY_DATE_TO))
        conditions << FormatString(u"OperTime<=%d", static_cast<int>(query.GetDate(QKEY_DATE_TO).Day()) + 1);
    if (query.Has(QKEY_OPER_TYPE))
        conditions << InCondition(QStringLiteral("TypeID"), IntList(query.GetText(QKEY_OPER_TYPE)));
    flag(QKEY_SESSION_ENDED, "SessionEnd=1", "SessionEnd=0");
    flag(QKEY_OPER_SOURCE, "UserIP<>''", "UserIP=''");
    flag(QKEY_OPER_WECHAT, "LEFT(UserSession,3)='wx_'", "LEFT(UserSession,3)<>'wx_'");
    flag(QKEY_OPER_USER_KIND, "UserMduID='MDU_TEACHER'", "UserMduID='MDU_STUDENT'");
    // Teacher and student ids share the UserID column, so each list is tied to its own UserMduID.
    if (query.Has(MDU_TEACHER))
        conditions << InCondition(QStringLiteral("UserID"), IntList(query.GetIdList(MDU_TEACHER))) +
                          QStringLiteral(" AND UserMduID='MDU_TEACHER'");
    if (query.Has(MDU_STUDENT))
        conditions << InCondition(QStringLiteral("UserID"), IntList(query.GetIdList(MDU_STUDENT))) +
                          QStringLiteral(" AND UserMduID='MDU_STUDENT'");
    if (query.Has(QKEY_MODULE))
        conditions << InCondition(QStringLiteral("MduID"), IntList(query.GetText(QKEY_MODULE)));
    if (query.Has(QKEY_EDIT_LINKS))
        conditions << InCondition(QStringLiteral("ItemID"), IntList(query.GetIdList(QKEY_EDIT_LINKS)));
}

namespace {

// The time of the row at an offset of the select, newest first; the time index walks it.
bool TimeAt(CXDBSession& session, const QString& select, int offset, double& time)
{
    CXAccessor cmd;
    // An offset past the last row gives no row, and that returns false just as a failed statement
    // does. The caller cannot tell the two apart.
    if (!cmd.Open(session, PrepareSql(QStringLiteral("SELECT OperTime FROM (%1) ORDER BY OperTime DESC LIMIT 1 "
                                                     "OFFSET %2")
                                          .arg(select)
                                          .arg(offset))) ||
        !cmd.MoveNext())
        return false;
    time = cmd.GetNumber(1);
    return true;
}

// A time written with every digit, so that a condition splits exactly at the stored time.
QString TimeText(double time) { return QString::number(time, 'g', 17); }

} // namespace

QStringList CModuleOperLog::LogConditions(const CXMap& query) const
{
    QStringList conditions;
    BuildQueryConditions(conditions, query);
    AddLogConditions(conditions, query);
    return conditions;
}

double CModuleOperLog::GetPageBound(const CXMap& query, int pageRows)
{
    QStringList conditions = LogConditions(query);
    // A find text, a condition naming :find, or an empty query in a module that requires one all
    // return 0, which means no split: the caller reads the list in one go.
    if (pageRows <= 0 || !query.GetText(ID_FIND_WHAT).isEmpty() ||
        conditions.filter(QStringLiteral(":find")).size() > 0 || (RequiresQuery() && conditions.isEmpty()))
        return 0;
    // the time of the row at an offset, over the log's own SELECT, so every condition means
    // what it means in the read
    CXDBSession session;
    session.Connect();
    const QString select = GetHeads()->BuildSelect(nullptr, &conditions);
    double bound = 0;
    // The row at offset pageRows is the (pageRows+1)-th newest. The rows strictly newer than its
    // time number at most pageRows, and the first page reads them with OperTime>bound. With no
    // such row, the list fits one page and 0 is returned.
    if (!TimeAt(session, select, pageRows, bound))
        return 0;
    // more rows than one read may give: read at once, so the refusal comes as it always does
    double beyond = 0;
    // When a row exists at offset kMaxReadItems, 0 makes the caller read everything at once, so
    // ReadItems reports too many records in its usual way.
    return TimeAt(session, select, kMaxReadItems, beyond) ? 0 : bound;
}

bool CModuleOperLog::QueryPart(CXArray& items, const CXMap& query, double bound, bool bFirstPage)
{
    // The first page takes the rows newer than the bound, and the rest takes those at or before
    // it, so together they cover the list once.
    return ReadLog(items, query,
                   (bFirstPage ? QStringLiteral("OperTime>") : QStringLiteral("OperTime<=")) + TimeText(bound), false,
                   false);
}

bool CModuleOperLog::QueryRest(CXArray& items, const CXMap& query, double bound, int maxParts, int minPartRows)
{
    // the times that split the rest into parts of about as many rows each, newest first
    QList<double> splits;
    if (maxParts > 1) {
        QStringList conditions = LogConditions(query);
        conditions << QStringLiteral("OperTime<=") + TimeText(bound);
        CXDBSession session;
        session.Connect();
        const QString select = GetHeads()->BuildSelect(nullptr, &conditions);
        CXAccessor count;
        if (!count.Open(session, PrepareSql(QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(select))) ||
            !count.MoveNext())
            return false;
        const int rows = static_cast<int>(count.GetNumber(1));
        count.Close();
        // For example, 10000 rows with minPartRows 3000 and maxParts 8 give 3 parts. The splits
        // are then the times at offsets 3333 and 6666.
        const int parts = std::clamp(rows / std::max(1, minPartRows), 1, maxParts);
        for (int k = 1; k < parts; ++k) {
            double time = 0;
            // A failed lookup stops splitting, and the rows left over fall into the last part.
            if (!TimeAt(session, select, static_cast<int>(static_cast<qint64>(rows) * k / parts), time))
                break;
            splits << time;
        }
    }
    // part k holds the rows at or before its upper time and after the next part's; the rows of
    // one time fall in one part, so each part is ordered as a read of its own
    std::vector<std::unique_ptr<CXArray>> parts;
    QStringList ranges;
    double upper = bound;
    // Part k runs from the previous split (inclusive) down to its own split (exclusive), and the
    // last part has no lower limit. When many rows share one time, a range can come out empty,
    // which reads nothing.
    for (qsizetype k = 0; k <= splits.size(); ++k) {
        QString range = QStringLiteral("OperTime<=") + TimeText(upper);
        if (k < splits.size()) {
            range += QStringLiteral(" AND OperTime>") + TimeText(splits[k]);
            upper = splits[k];
        }
        ranges << range;
        parts.push_back(std::make_unique<CXArray>(nullptr, true));
    }
    // the parts are read side by side, each with a connection of its own: one thread alone
    // spends much of its time on the memory its records take, page by page (the threads only
    // read what they share)
    std::vector<char> read(parts.size(), 0);
    std::vector<std::thread> helpers;
    for (std::size_t k = 1; k < parts.size(); ++k)
        helpers.emplace_back(
            [&, k] { read[k] = ReadLog(*parts[k], query, ranges.at(static_cast<qsizetype>(k)), false, false); });
    // Part 0 is read on the calling thread while the helpers read the older parts. Every helper is
    // joined before any result is looked at.
    read[0] = ReadLog(*parts[0], query, ranges.at(0), false, false);
    for (std::thread& helper : helpers)
        helper.join();
    // If any part fails, the call returns false, and items has nothing appended from any part.
    if (std::find(read.begin(), read.end(), 0) != read.end())
        return false;
    // The parts are appended from the newest times to the oldest, which is the order of one whole
    // read.
    for (const auto& part : parts)
        items.AdoptAll(*part);
    return true;
}

bool CModuleOperLog::QueryItems(CXArray& items, CXMap query, bool bNoImages, bool bExpectOne)
{
    return ReadLog(items, query, QString(), bNoImages, bExpectOne);
}

bool CModuleOperLog::ReadLog(CXArray& items, const CXMap& query, const QString& condition, bool bNoImages,
                             bool bExpectOne)
{
    QStringList conditions = LogConditions(query);
    if (!condition.isEmpty())
        conditions << condition;
    CXDBSession session;
    session.Connect();
    // The find text is passed separately so that ReadItems binds it to the :find parameter the
    // common conditions name.
    if (!ReadItems(session, items, conditions, bNoImages, bExpectOne, nullptr, query.GetText(ID_FIND_WHAT)))
        return false;
    // With images skipped, the titles step and its checking and ordering are skipped too, and the
    // read counts as successful.
    return bNoImages || ReadLinkTitles(session, items);
}

bool CModuleOperLog::CanOpenSession(const CDBOperLog* row, const XDateTime& now)
{
    if (!row || row->m_nTypeID != OPER_LOGIN || row->m_bSessionEnd || row->m_user.m_strSession.isEmpty())
        return false;
    // WeChat sessions qualify at any age; other sessions only when the login was on one of the
    // last 180 days. For example, with now at day 45200, a login on day 45021 qualifies and one on
    // day 45020 does not.
    return row->m_user.IsWeChatSession() || row->m_user.m_dtDate.Day() > now.Day() - 180;
}

void EndLoginSession(const CDBOperLog& row)
{
    // The logout is logged for a user rebuilt from the row's own fields, so it is written even
    // when the session is no longer in the map.
    CXItem user;
    user.m_nMduID = row.m_user.m_nMduID;
    user.m_nID = row.m_user.m_nID;
    user.m_strName = row.m_user.m_strName;
    user.LoginSession() = row.m_user.m_strSession;
    user.LoginAddress() = row.m_user.m_strIP;
    WriteOperLog(OPER_LOGOUT, user, 0, 0, QString(), QString());
    // The session map is searched and changed only under its lock. A session not found leaves only
    // the logout written.
    std::lock_guard lock(xInternet::SessionLock());
    auto& map = xInternet::SessionMap();
    const auto it = map.find(row.m_user.m_strSession);
    if (it == map.end())
        return;
    for (CXItem* identity : it->second->Identities()) {
        // Only the first identity matching both module id and record id is removed. The other
        // identities keep the session alive.
        if (identity->m_nMduID == row.m_user.m_nMduID && identity->m_nID == row.m_user.m_nID) {
            it->second->RemoveIdentity(identity);
            break;
        }
    }
}
