/*
 * Gives a module its names from resource strings, forwards view operations to an installable shell
 * host, provides a default query path and checks rights against per-module rights words. It also
 * keeps each module's cache of query schemes. Modules register in a process-wide list that
 * FindModule searches in registration order. A destroyed module unregisters itself and then runs
 * every registered gone callback. The scheme cache is guarded by m_csSchemes and is reread when
 * the day changes or when InvalidateQuerySchemes bumps the shared generation counter.
 */
#include "CModule.h"

#include "OperLog.h"

#include "CDBPrjOrder.h"
#include "CDBPrjQuery.h"
#include "CHead.h"
#include "CXDBSession.h"
#include "CXItem.h"
#include "CommandIds.h"
#include "FormatString.h"
#include "ModuleGone.h"
#include "QueryKeys.h"
#include "Resources.h"
#include "TextUtils.h"
#include "XService.h"
#include "XAppServices.h"
#include "XDateTime.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

namespace {

std::vector<CModule*>& Modules()
{
    static std::vector<CModule*> modules;
    return modules;
}

// Never destroyed: a module living until the program's static objects go still runs them.
std::vector<XModuleGoneCallback>& GoneCallbacks()
{
    static auto* callbacks = new std::vector<XModuleGoneCallback>;
    return *callbacks;
}

XService<XModuleHost> g_host;
// Bumped by InvalidateQuerySchemes; each module compares the value it stored on its last read
// against this one.
std::atomic<unsigned> g_schemeGeneration{1};

// The document string: "description\nname\ngroup\n\n\n\n".
QString DocumentPart(int mduId, int part)
{
    const QStringList parts = LoadStringText(mduId).split(u'\n');
    // An index past the parts gives an empty string; with the layout above, part 0 is the
    // description and part 2 the group.
    return part < parts.size() ? parts[part] : QString();
}

// Truncating to a whole day number gives every time of the same day the same number.
int TodayNumber() { return static_cast<int>(std::trunc(XDateTime::Now().Day())); }

} // namespace

XModuleHost* SetModuleHost(XModuleHost* host) { return g_host.Install(host); }
XModuleHost* GetModuleHost() { return g_host.Get(); }

void InvalidateQuerySchemes() { g_schemeGeneration.fetch_add(1); }

CModule::CModule(int mduId, const XModuleRow* row) : m_nMduID(mduId), m_pRow(row)
{
    // The row only decides whether the words are set; SetDefaultRightsWords looks the row up again
    // by the module's id.
    if (row)
        SetDefaultRightsWords(*this);
}

CModule::~CModule()
{
    // Unregistering first means a callback's FindModule can no longer return this module.
    UnregisterModule(this);
    for (XModuleGoneCallback callback : GoneCallbacks())
        callback(this);
}

QString CModule::GetName() const { return LoadCommandText(m_nMduID); }
QString CModule::GetDescription() const { return DocumentPart(m_nMduID, 0); }
QString CModule::GetGroupName() const { return DocumentPart(m_nMduID, 2); }

// ---------------------------------------------------------------------------------------
// The shell's part

void CModule::SetDefaultTitle()
{
    if (XModuleHost* host = GetModuleHost())
        host->SetDocumentTitle(*this, GetName());
}

bool CModule::OpenDocument()
{
    // With no host installed, each shell operation does nothing or returns false or null.
    XModuleHost* host = GetModuleHost();
    return host && host->OpenDocument(*this);
}

QObject* CModule::GetView() const
{
    XModuleHost* host = GetModuleHost();
    return host ? host->GetView(*this) : nullptr;
}

void CModule::ActivateView()
{
    if (XModuleHost* host = GetModuleHost())
        host->ActivateView(*this);
}

void CModule::UpdateAllViews(int hint)
{
    if (XModuleHost* host = GetModuleHost())
        host->UpdateAllViews(*this, hint);
}

// ---------------------------------------------------------------------------------------
// Operations with a base behaviour

bool CModule::QueryItems(CXArray& items, CXMap query, bool bNoImages, bool bExpectOne)
{
    return ReadQuery(items, std::move(query), bNoImages, bExpectOne, nullptr);
}

bool CModule::ReadQuery(CXArray& items, CXMap query, bool bNoImages, bool bExpectOne, XPageRead* page)
{
    QStringList conditions;
    BuildQueryConditions(conditions, query);
    CXDBSession session;
    session.Connect();
    // ReadLinkTitles runs only when ReadItems succeeded, because && stops at the first false.
    return ReadItems(session, items, conditions, bNoImages, bExpectOne, nullptr, query.GetText(ID_FIND_WHAT), page) &&
           ReadLinkTitles(session, items, page);
}

int CModule::GetMaxQueryDate() const { return TodayNumber(); }

QString CModule::GetItemTitleSql() const
{
    const CHeads* heads = GetHeads();
    if (!heads)
        return QString();
    for (int i = 0; i < heads->GetSize(); ++i) {
        const CHead* h = heads->GetAt(i);
        // The first head that stores m_strName through a real column (not a getter) gives the SQL.
        // For example, column Name in table Student gives "SELECT ID, Name AS ItemTitle FROM
        // Student".
        if (h->m_nOffset == XOFFSET(CXBase, m_strName) && !h->m_pfnGet && !h->m_strColumn.isEmpty())
            return FormatString(u"SELECT ID, %s AS ItemTitle FROM %s", h->m_strColumn, heads->m_strTable);
    }
    return QString();
}

// ---------------------------------------------------------------------------------------
// Rights

bool CModule::HasRight(const CXItem& user, int bits) const
{
    // Every requested bit must be among the module's capabilities, whatever the role, including
    // for the administrator.
    if ((bits & m_nCaps) != bits)
        return false;
    switch (user.RightRole()) {
    case ROLE_ADMIN:
        return true;
    case ROLE_USER:
        // A user account of any module other than student or teacher gets no rights.
        if (user.m_nMduID == MDU_STUDENT)
            return (bits & m_nStudentRights) == bits;
        if (user.m_nMduID == MDU_TEACHER)
            return (bits & m_nTeacherRights) == bits;
        return false;
    case ROLE_OPERATOR: {
        // An operator's grants come from the entry of the user's right data keyed by this module's
        // id.
        const int granted = CXMap(user.RightData()).GetInt(m_nMduID);
        return (bits & granted) == bits;
    }
    default:
        return false;
    }
}

bool CModule::HasCapability(int bits, bool bTeacherAccount) const
{
    const int word = bTeacherAccount ? m_nTeacherRights : m_nCaps;
    return (bits & word) == bits;
}

QString CModule::GetDefaultPassword() const
{
    // Only the student and teacher modules have a default-password setup key; every other module
    // gets an empty string.
    const char* key = m_nMduID == MDU_STUDENT ? "DefaultPwd1" : m_nMduID == MDU_TEACHER ? "DefaultPwd0" : nullptr;
    if (!key)
        return QString();
    XAppServices& app = AppServices();
    std::lock_guard lock(app.Mutex());
    return app.SetupValue(QString::fromLatin1(key)).toString();
}

void SetDefaultRightsWords(CModule& module)
{
    if (const XModuleRow* row = FindModuleRow(module.GetMduID())) {
        module.m_nCaps = row->caps;
        module.m_nOperRights = row->oper;
        module.m_nStudentRights = row->student;
        module.m_nTeacherRights = row->teacher;
    }
}

// ---------------------------------------------------------------------------------------
// Schemes

void CModule::GetQuerySchemes(CXArray& schemes)
{
    if (IsHidden())
        return;
    // a failed read reports after the lock is released: a dialog must not keep the web
    // threads waiting for this module's schemes
    XDeferredReports deferred;
    std::lock_guard lock(m_csSchemes);
    const int today = TodayNumber();
    const unsigned generation = g_schemeGeneration.load();
    // The cache is reread when it is empty, on a new day, or after an invalidation. An empty
    // result is therefore read again on every call.
    if (m_querySchemes.IsEmpty() || m_nSchemeDay != today || m_nSchemeGeneration != generation) {
        m_querySchemes.RemoveAll();
        CXMap query;
        query.SetText(QKEY_MODULE, QString::number(m_nMduID));
        if (CModule* schemeModule = FindModule(MDU_PRJQUERY))
            schemeModule->QueryItems(m_querySchemes, query, true, false);
        // The day and generation are stored even when no scheme module exists, and the cache then
        // stays empty.
        m_nSchemeDay = today;
        m_nSchemeGeneration = generation;
    }
    for (const CXItem* scheme : m_querySchemes) {
        // Callers get copies, so the cached schemes are only touched under the lock.
        schemes.AddAdopted(scheme->CopyTo(nullptr));
    }
}

void CModule::AddQueryScheme(CXArray& schemes, CXMap& query, int users, const QString& name, const QString& memo,
                             bool bSeparator) const
{
    auto* scheme = new CDBPrjQuery;
    // For module 12 with 3 schemes already in the list, the id is -3 - 1200 = -1203.
    scheme->m_nID = -schemes.GetSize() - m_nMduID * 100;
    scheme->m_nParentID = m_nMduID;
    scheme->m_nUsers = users;
    scheme->RightData() = query.ToXml();
    scheme->m_strName = name;
    scheme->m_strMemo = memo;
    scheme->m_bSeparator = bSeparator ? 1 : 0;
    schemes.AddAdopted(scheme);
    // The query is emptied so the caller can fill it again for the next scheme.
    query.RemoveAll();
}

void CModule::AddBuiltInHeadSchemes(CXArray& schemes) const
{
    const CHeads* heads = GetHeads();
    if (!heads)
        return;
    QList<int> view, brief, detail;
    int nView = 0, nBrief = 0, nDetail = 0;
    for (int i = 0; i < heads->GetSize(); ++i) {
        const CHead* h = heads->GetAt(i);
        // Each head gets its index among the heads shown in that layout, or -1. For example, view
        // flags 1, 0, 1 give 0, -1, 1.
        view.append(h->m_nColView ? nView++ : -1);
        brief.append(h->m_nColBrief ? nBrief++ : -1);
        detail.append(h->m_nColDetail ? nDetail++ : -1);
    }
    const QString viewText = JoinInts(view);
    const QString briefText = JoinInts(brief);
    const QString detailText = JoinInts(detail);
    auto add = [&](int idOffset, const char16_t* name, const char16_t* memo, const QString& setup) {
        auto* scheme = new CDBPrjOrder;
        scheme->m_nID = -m_nMduID * 100 - idOffset;
        scheme->m_nParentID = m_nMduID;
        scheme->m_strName = QString::fromUtf16(name);
        scheme->m_strMemo = QString::fromUtf16(memo);
        scheme->RightData() = setup;
        schemes.AddAdopted(scheme);
    };
    if (!viewText.isEmpty())
        add(0, u"默认", u"显示重要信息。", viewText);
    // A layout identical to one already added is not offered again, so detail is only added when
    // it differs from both view and brief.
    if (briefText != viewText)
        add(1, u"简要", u"显示简要信息。", briefText);
    if (detailText != viewText && detailText != briefText)
        add(2, u"详细", u"显示详细信息。", detailText);
}

// ---------------------------------------------------------------------------------------
// The module list

const std::vector<CModule*>& GetModules() { return Modules(); }

void RegisterModule(CModule* module)
{
    // Null and already registered modules are ignored.
    if (module && std::find(Modules().begin(), Modules().end(), module) == Modules().end())
        Modules().push_back(module);
}

void UnregisterModule(CModule* module)
{
    auto& list = Modules();
    // Erase-remove takes out every entry of the module.
    list.erase(std::remove(list.begin(), list.end(), module), list.end());
}

void AddModuleGoneCallback(XModuleGoneCallback callback)
{
    auto& callbacks = GoneCallbacks();
    // Null and duplicate callbacks are ignored, so each runs once per destroyed module.
    if (callback && std::find(callbacks.begin(), callbacks.end(), callback) == callbacks.end())
        callbacks.push_back(callback);
}

CModule* FindModule(int mduId)
{
    // Id 0 matches no module; otherwise the first registered module with the id is returned.
    if (mduId == 0)
        return nullptr;
    for (CModule* m : Modules())
        if (m->GetMduID() == mduId)
            return m;
    return nullptr;
}
