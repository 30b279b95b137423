// Times CXArray::Sort on record arrays of the size a large query result reaches.
// Usage: bench_sort [records=100000]
#include "CHead.h"
#include "CXArray.h"
#include "CXItem.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <functional>
#include <random>

namespace {

class CBenchItem : public CXItem
{
public:
    int m_nKey = 0;
    double m_fAmount = 0;
};

double TimeSort(int n, const char* label, const std::function<int(int, std::mt19937&)>& key)
{
    // The generator is reseeded on every call, so each pattern gets the same keys on every run.
    std::mt19937 rng(42);
    CXArrayT<CBenchItem> items;
    items.Reserve(n);
    for (int i = 0; i < n; ++i) {
        auto* item = new CBenchItem;
        item->m_nKey = key(i, rng);
        items.Add(item);
    }
    // Only the sort is timed; building the records falls outside it.
    const auto t0 = std::chrono::steady_clock::now();
    items.Sort(XIN, XOFFSET(CBenchItem, m_nKey), false);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%-28s %8d records  %9.3f s\n", label, n, s);
    return s;
}

// Amounts with one NaN, and date ranges with a few distinct days: keys the sort once left to
// its quadratic exchange sort.
void TimeOtherKeys(int n)
{
    std::mt19937 rng(42);
    CXArrayT<CBenchItem> amounts, ranges;
    for (int i = 0; i < n; ++i) {
        auto* a = new CBenchItem;
        // The single NaN sits at index n / 2. The other amounts run from 0 to 99.99 in steps of
        // 0.01.
        a->m_fAmount = i == n / 2 ? std::nan("") : static_cast<double>(rng() % 10000) / 100;
        amounts.Add(a);
        auto* r = new CBenchItem;
        // Ranges start on one of 365 consecutive days from day 45000 and last 0 to 29 days, so
        // many keys repeat.
        const double begin = 45000 + static_cast<double>(rng() % 365);
        r->Oper() = CXDateRange(XDateTime(begin), XDateTime(begin + static_cast<double>(rng() % 30)));
        ranges.Add(r);
    }
    auto time = [n](const char* label, CXArray& items, int type, int offset) {
        const auto t0 = std::chrono::steady_clock::now();
        items.Sort(type, offset, false);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("%-28s %8d records  %9.3f s\n", label, n, s);
    };
    time("amounts with one NaN", amounts, XNU, XOFFSET(CBenchItem, m_fAmount));
    time("date ranges", ranges, XDR, XRARE(m_oper));
}

} // namespace

int main(int argc, char** argv)
{
    // With no argument the count is 100000 records. Text that atoi cannot read gives 0.
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    TimeSort(n, "random keys", [](int, std::mt19937& r) { return static_cast<int>(r() % 1000000); });
    TimeSort(n, "few distinct keys (dates)", [](int, std::mt19937& r) { return static_cast<int>(r() % 365); });
    // Keys equal the index, so the input is already in ascending order.
    TimeSort(n, "already ascending", [](int i, std::mt19937&) { return i; });
    // Keys run from n down to 1, the exact reverse of the ascending case.
    TimeSort(n, "descending", [n](int i, std::mt19937&) { return n - i; });
    TimeOtherKeys(n);
    return 0;
}
