/*
 * Keeps one derivation rule per module id in a process-wide map guarded by a mutex; setting a rule
 * again for the same id replaces it.
 */
#include "ViewDerived.h"

#include "CXItem.h"

#include <map>
#include <mutex>

namespace {

std::mutex g_lock;
std::map<int, XViewDerivation>& Rules()
{
    static std::map<int, XViewDerivation> rules;
    return rules;
}

} // namespace

void SetViewDerivation(int mduId, XViewDerivation derive)
{
    std::lock_guard lock(g_lock);
    Rules()[mduId] = derive;
}

void DeriveViewFields(CXItem& item)
{
    XViewDerivation derive = nullptr;
    {
        std::lock_guard lock(g_lock);
        const auto found = Rules().find(item.m_nMduID);
        if (found != Rules().end())
            derive = found->second;
    }
    // The rule runs after the lock is released, so it may call SetViewDerivation without
    // deadlocking.
    if (derive)
        derive(item);
}
