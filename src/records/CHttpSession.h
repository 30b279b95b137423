#pragma once

#include "CXArray.h"
#include "XDateTime.h"

#include <QtCore/QString>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

class CXItem;
class ManualResetEvent;

// One web session: the identities logged in through it (a phone may hold a teacher and a
// student identity), exactly one of them current, and the blank record the web form for
// new records starts from. The session owns both.
class CHttpSession
{
public:
    // Takes ownership of the first identity (if any), which becomes the current one.
    explicit CHttpSession(CXItem* identity = nullptr);
    CHttpSession(const CHttpSession&) = delete;
    CHttpSession& operator=(const CHttpSession&) = delete;
    ~CHttpSession();

    CXArray& Identities() { return m_identities; }
    const CXArray& Identities() const { return m_identities; }
    CXItem* GetCurrent() const;
    void SetCurrent(CXItem* identity);     // must be one of the identities
    void AddIdentity(CXItem* identity);    // owned from now on
    void RemoveIdentity(CXItem* identity); // deleted; another becomes current if needed

    // The blank new record of a module for the web's new-record form: the cached one when
    // it is of that module, else a new one from the module with one empty line in every
    // child list the form shows, validated without a user and without duplicate checks.
    // Null when no module has the id. The caller holds the session lock.
    CXItem* GetNewItem(int mduId);

    // One code handed out to the browser (the picture code, or the SMS code with the phone
    // it went to): random, valid for five minutes after it was issued, for a few wrong tries
    // and for one successful use. Empty when none is pending.
    struct Code
    {
        QString text;
        QString boundTo;
        XDateTime issued;
        int wrongTries = 0;
    };

    // The parent record and the new child line the web form for a new sub-record keeps.
    std::unique_ptr<CXItem> m_subParent;
    std::unique_ptr<CXItem> m_subLine;
    // When a picture or SMS code was last issued, and when an SMS code was last sent; 0 for
    // a new session.
    XDateTime m_dtCodeIssued;
    XDateTime m_dtLastSms;
    Code m_artCode;
    Code m_smsCode;

    // Marks the session as used now: on creation and by every request that names it.
    void Touch();
    // When it was last used (the program's clock) and the order of that use among all
    // sessions, which settles uses within the clock's resolution.
    XDateTime m_dtLastUse;
    std::uint64_t m_nUseOrder = 0;
    // Requests working with the session now (each holds an XSessionPin): such a session is
    // never dropped for room, or a login binding it would find it gone. Under the lock.
    int m_nInUse = 0;

private:
    CXArray m_identities{nullptr, true};
    CXItem* m_pCurrent = nullptr;
    std::unique_ptr<CXItem> m_newItem;
};

namespace xInternet {

// Web session id (the "SESSIONID" cookie) to session. Guarded by SessionLock(), which also
// guards the identity lists of the sessions.
using SessionMapType = std::map<QString, std::unique_ptr<CHttpSession>>;
SessionMapType& SessionMap();
std::mutex& SessionLock();

// Runs work(session) on the session of that id with SessionLock() held. What it says when no
// session has the id (never made, or dropped or renamed since): for work that returns nothing,
// whether it ran; else what work returned, or nothing. Everything work does holds up the
// session lookups of every other request: keep it to the session's own state.
template <class Work> auto WithSession(const QString& id, Work&& work)
{
    using Result = std::invoke_result_t<Work&, CHttpSession&>;
    std::lock_guard lock(SessionLock());
    const auto it = SessionMap().find(id);
    if constexpr (std::is_void_v<Result>) {
        if (it == SessionMap().end())
            return false;
        work(*it->second);
        return true;
    } else {
        if (it == SessionMap().end())
            return std::optional<Result>();
        return std::optional<Result>(work(*it->second));
    }
}

// Every request without a cookie makes a session, so their number is capped: before a new
// session would make more than SessionLimit(), MakeRoomForSession drops anonymous ones (no
// identity logged in), least recently used first. Sessions with identities are never
// dropped for room. Called with SessionLock() held.
constexpr std::size_t kDefaultSessionLimit = 20000;
std::size_t SessionLimit();
void SetSessionLimit(std::size_t limit); // 0: the default again
void MakeRoomForSession();

// Marks a session as used by one request for the pin's life, so MakeRoomForSession leaves
// it. Made with SessionLock() held (a session found or made under it); the pin takes the lock
// itself when it ends. A session is never destroyed while pinned: only the drop for room and
// the end of the service destroy sessions, and a login that renames one moves the object.
class XSessionPin
{
public:
    XSessionPin() = default;
    explicit XSessionPin(CHttpSession* session);
    XSessionPin(XSessionPin&& other) noexcept;
    XSessionPin& operator=(XSessionPin&&) = delete;
    XSessionPin(const XSessionPin&) = delete;
    ~XSessionPin();

private:
    CHttpSession* m_pSession = nullptr;
};

// How many sessions one identity (a student, a teacher, the administrator) may be logged in
// through at once: a person's phones and browsers, with room to spare. A login beyond it
// ends the identity's least recently used one.
constexpr int kMaxSessionsPerIdentity = 16;

// Ends the identity's logins in its least recently used sessions beyond
// kMaxSessionsPerIdentity, sessions in use by a request last; keepId's is kept. Returns a
// copy of each identity ended (with its session id) for the log. Called with SessionLock()
// held.
std::vector<std::unique_ptr<CXItem>> EndSurplusLogins(int mduId, int id, const QString& keepId);

// Set when the web service stops; every web thread ends when it sees it.
ManualResetEvent& WebStopEvent();

} // namespace xInternet
