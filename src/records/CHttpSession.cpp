/*
 * Keeps each web session's logged-in identities and its cached new-record form, plus the
 * process-wide map of sessions and the rules that keep that map bounded. A session owns its
 * identities in an owning array and tracks one current identity. Touch stamps each use with the
 * clock and a global counter so that sessions can be ranked by last use. Under SessionLock(),
 * MakeRoomForSession drops unpinned anonymous sessions once the map reaches its limit, and
 * XSessionPin counts the requests using a session so that it is spared. EndSurplusLogins takes an
 * identity out of its surplus sessions and returns copies for the log.
 */
#include "CHttpSession.h"

#include "CHead.h"
#include "CModule.h"
#include "CXItem.h"
#include "XThread.h"

#include <algorithm>
#include <atomic>
#include <vector>

CHttpSession::CHttpSession(CXItem* identity)
{
    AddIdentity(identity);
    Touch();
}

void CHttpSession::Touch()
{
    // The counter is shared by all sessions and is atomic, so two sessions touched within the
    // clock's resolution still get distinct, increasing orders even without the session lock.
    static std::atomic<std::uint64_t> s_uses{0};
    m_dtLastUse = XClock::Now();
    m_nUseOrder = ++s_uses;
}

CHttpSession::~CHttpSession() = default;

CXItem* CHttpSession::GetCurrent() const { return m_pCurrent; }

void CHttpSession::SetCurrent(CXItem* identity)
{
    // An identity that is not in the list leaves the current one unchanged, so m_pCurrent only
    // ever points into the owned array.
    for (CXItem* item : m_identities)
        if (item == identity)
            m_pCurrent = identity;
}

void CHttpSession::AddIdentity(CXItem* identity)
{
    if (!identity)
        return;
    // The item is pointed back at the session's identity list before that list takes it.
    identity->m_pArray = &m_identities;
    m_identities.Add(identity);
    // The first identity added becomes current; later ones leave the current one as it is.
    if (!m_pCurrent)
        m_pCurrent = identity;
}

void CHttpSession::RemoveIdentity(CXItem* identity)
{
    for (int i = 0; i < m_identities.GetSize(); ++i) {
        if (m_identities[i] != identity)
            continue;
        // After this call `identity` is only compared by address, never dereferenced.
        m_identities.RemoveAt(i);
        if (m_pCurrent == identity)
            m_pCurrent = m_identities.IsEmpty() ? nullptr : m_identities[0];
        return;
    }
}

CXItem* CHttpSession::GetNewItem(int mduId)
{
    if (m_newItem && m_newItem->m_nMduID == mduId)
        return m_newItem.get();
    // A cached record of another module is released first, so an unknown id leaves no cached
    // record behind.
    m_newItem.reset();
    const CModule* module = FindModule(mduId);
    if (!module)
        return nullptr;
    m_newItem.reset(module->CreateItem());
    if (const CHeads* heads = m_newItem->GetHeads()) {
        for (int i = 0; i < heads->GetSize(); ++i) {
            const CHead* h = heads->GetAt(i);
            // Only child lists (XAR) stored at an offset and marked for the web's new form get a
            // blank line.
            if (h->m_nType != XAR || !h->m_nOffset || !h->m_nHttpNew)
                continue;
            CXArray& lines = m_newItem->Member<CXArray>(h->m_nOffset);
            if (CXItem* line = lines.CreateItem())
                lines.Add(line);
        }
    }
    m_newItem->Validate(nullptr, false);
    return m_newItem.get();
}

namespace xInternet {

SessionMapType& SessionMap()
{
    static SessionMapType map;
    return map;
}

std::mutex& SessionLock()
{
    static std::mutex lock;
    return lock;
}

namespace {
std::atomic<std::size_t> g_sessionLimit{kDefaultSessionLimit};
}

std::size_t SessionLimit() { return g_sessionLimit.load(); }

// A limit of 0 is taken as the default, so the limit used is never below 1.
void SetSessionLimit(std::size_t limit) { g_sessionLimit.store(limit ? limit : kDefaultSessionLimit); }

void MakeRoomForSession()
{
    auto& map = SessionMap();
    const std::size_t limit = SessionLimit();
    if (map.size() < limit)
        return;
    // Room for a tenth of the limit at a time, so a flood of new clients does not scan
    // every session on every request.
    const std::size_t keep = limit - std::max<std::size_t>(1, limit / 10);
    std::vector<SessionMapType::iterator> anonymous;
    for (auto it = map.begin(); it != map.end(); ++it)
        if (it->second->Identities().IsEmpty() && it->second->m_nInUse == 0)
            anonymous.push_back(it);
    // With limit 20000, keep is 20000 - 2000 = 18000, so a full map of 20000 drops up to 2000
    // sessions, fewer if fewer are anonymous and unpinned. With limit 5, 5 / 10 is 0, which is
    // raised to 1, so keep is 4.
    const std::size_t drop = std::min(map.size() - keep, anonymous.size());
    if (drop == 0)
        return;
    const auto older = [](SessionMapType::iterator a, SessionMapType::iterator b) {
        const CHttpSession& x = *a->second;
        const CHttpSession& y = *b->second;
        // The clock time decides first; the use order only breaks ties between equal times.
        if (x.m_dtLastUse.Day() != y.m_dtLastUse.Day())
            return x.m_dtLastUse.Day() < y.m_dtLastUse.Day();
        return x.m_nUseOrder < y.m_nUseOrder;
    };
    // nth_element moves the `drop` oldest sessions to the front in no particular order, which is
    // cheaper than a full sort. Erasing through the saved iterators works because erasing from a
    // std::map invalidates only the erased element's iterator.
    std::nth_element(anonymous.begin(), anonymous.begin() + static_cast<std::ptrdiff_t>(drop - 1), anonymous.end(),
                     older);
    for (std::size_t i = 0; i < drop; ++i)
        map.erase(anonymous[i]);
}

XSessionPin::XSessionPin(CHttpSession* session) : m_pSession(session)
{
    if (m_pSession)
        ++m_pSession->m_nInUse;
}

// The moved-from pin is emptied so its destructor does not decrement the count a second time.
XSessionPin::XSessionPin(XSessionPin&& other) noexcept : m_pSession(other.m_pSession) { other.m_pSession = nullptr; }

XSessionPin::~XSessionPin()
{
    if (!m_pSession)
        return;
    // The pin is made under the lock but may end after that lock is released, so the decrement
    // takes the lock itself.
    std::lock_guard lock(SessionLock());
    --m_pSession->m_nInUse;
}

std::vector<std::unique_ptr<CXItem>> EndSurplusLogins(int mduId, int id, const QString& keepId)
{
    struct Login
    {
        CHttpSession* session;
        CXItem* identity;
        QString sessionId;
    };
    std::vector<Login> logins;
    for (auto& [sessionId, web] : SessionMap()) {
        if (sessionId == keepId)
            continue;
        for (CXItem* identity : web->Identities())
            if (identity->m_nMduID == mduId && identity->m_nID == id) {
                // At most one login per session is collected (the break), and keepId's session is
                // never among them.
                logins.push_back({web.get(), identity, sessionId});
                break;
            }
    }
    std::vector<std::unique_ptr<CXItem>> ended;
    // Here keep is 15, which with keepId's session makes 16. With 18 other logins, the surplus is
    // 3.
    const std::size_t keep = kMaxSessionsPerIdentity - 1; // and keepId's
    if (logins.size() <= keep)
        return ended;
    const std::size_t surplus = logins.size() - keep;
    // sessions no request is using first, then the least recently used
    const auto endsFirst = [](const Login& a, const Login& b) {
        // Sessions with no request in them end before any pinned one; within each group the
        // earlier use ends first.
        if ((a.session->m_nInUse > 0) != (b.session->m_nInUse > 0))
            return a.session->m_nInUse == 0;
        if (a.session->m_dtLastUse.Day() != b.session->m_dtLastUse.Day())
            return a.session->m_dtLastUse.Day() < b.session->m_dtLastUse.Day();
        return a.session->m_nUseOrder < b.session->m_nUseOrder;
    };
    std::nth_element(logins.begin(), logins.begin() + static_cast<std::ptrdiff_t>(surplus - 1), logins.end(),
                     endsFirst);
    for (std::size_t i = 0; i < surplus; ++i) {
        auto copy = std::make_unique<CXItem>();
        // The copy is taken before RemoveIdentity takes the identity out of the session's owning
        // list.
        logins[i].identity->CopyTo(copy.get());
        copy->LoginSession() = logins[i].sessionId;
        logins[i].session->RemoveIdentity(logins[i].identity);
        ended.push_back(std::move(copy));
    }
    return ended;
}

ManualResetEvent& WebStopEvent()
{
    static ManualResetEvent event;
    return event;
}

} // namespace xInternet
