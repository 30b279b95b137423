#include "CXArray.h"

#include "CHead.h"
#include "CXItem.h"
#include "TextUtils.h"

#include <QtCore/QSet>

#include <algorithm>
#include <cmath>
#include <cstdint>

CXArray::~CXArray()
{
    if (m_bOwns)
        for (CXItem* item : m_items)
            delete item;
}

CHeads* CXArray::GetHeads() const { return m_items.empty() ? nullptr : m_items.front()->GetHeads(); }

void CXArray::Adopt(CXItem* item)
{
    item->m_pArray = this;
    if (m_pParent)
        item->m_nParentID = m_pParent->m_nID;
}

int CXArray::Add(CXItem* item)
{
    m_items.push_back(item);
    return GetSize() - 1;
}

int CXArray::AddAdopted(CXItem* item)
{
    if (m_bOwns)
        Adopt(item);
    return Add(item);
}

void CXArray::AdoptAll(CXArray& from)
{
    m_items.reserve(m_items.size() + from.m_items.size());
    for (CXItem* item : from.m_items)
        AddAdopted(item);
    from.m_items.clear();
}

void CXArray::RemoveAt(int index)
{
    CXItem* item = Detach(index);
    if (m_bOwns)
        delete item;
}

CXItem* CXArray::Detach(int index)
{
    CXItem* item = m_items[static_cast<std::size_t>(index)];
    m_items.erase(m_items.begin() + index);
    return item;
}

void CXArray::RemoveAll(CXItem* newParent)
{
    if (m_bOwns)
        for (CXItem* item : m_items)
            delete item;
    m_items.clear();
    m_items.shrink_to_fit();
    if (newParent)
        m_pParent = newParent;
}

namespace {

double NumberAt(const CXItem& item, int type, int offset)
{
    switch (type) {
    case XIN:
        return item.Member<int>(offset);
    case XNU:
        return item.Member<double>(offset);
    case XDT:
        return item.Member<XDateTime>(offset).Day();
    default:
        return 0;
    }
}

bool Aggregatable(int type) { return type == XIN || type == XNU || type == XDT; }

} // namespace

QString CXArray::JoinMember(int type, int offset, bool bDistinct, const QString& separator) const
{
    QStringList texts;
    QSet<QString> seen;
    for (const CXItem* item : m_items) {
        QString text;
        switch (type) {
        case XIN: {
            const int v = item->Member<int>(offset);
            if (!(bDistinct && v == 0))
                text = QString::number(v);
            break;
        }
        case XLK:
            text = item->Member<CXBase>(offset).GetLink();
            break;
        case XSW:
            text = item->Member<QString>(offset);
            break;
        default:
            break;
        }
        if (bDistinct) {
            if (text.isEmpty() || seen.contains(text))
                continue;
            seen.insert(text);
        }
        texts.append(text);
    }
    return JoinStrings(texts, separator);
}

QString CXArray::JoinGetter(const TextGetter& getter, const QString& separator) const
{
    QStringList texts;
    QSet<QString> seen;
    for (const CXItem* item : m_items) {
        const QString text = getter(*item);
        if (text.isEmpty() || seen.contains(text))
            continue;
        seen.insert(text);
        texts.append(text);
    }
    return JoinStrings(texts, separator);
}

QString CXArray::JoinGetter(const IntGetter& getter, const QString& separator) const
{
    return JoinGetter(TextGetter([&getter](const CXItem& item) {
                          const int v = getter(item);
                          return v == 0 ? QString() : QString::number(v);
                      }),
                      separator);
}

double CXArray::GetMax(int type, int offset) const
{
    if (!Aggregatable(type))
        return 0;
    return GetMaxBy([type, offset](const CXItem& item) { return NumberAt(item, type, offset); });
}

double CXArray::GetMaxBy(const NumberGetter& getter) const
{
    if (m_items.empty())
        return 0;
    double max = getter(*m_items.front());
    for (const CXItem* item : m_items)
        max = std::max(max, getter(*item));
    return max;
}

double CXArray::GetMinNonZero(int type, int offset) const
{
    if (!Aggregatable(type))
        return 0;
    double min = 0;
    for (const CXItem* item : m_items) {
        const double v = NumberAt(*item, type, offset);
        if (v != 0 && (min == 0 || v < min))
            min = v;
    }
    return min;
}

double CXArray::GetSum(int type, int offset) const
{
    if (!Aggregatable(type))
        return 0;
    return GetSumBy([type, offset](const CXItem& item) { return NumberAt(item, type, offset); });
}

double CXArray::GetSumBy(const NumberGetter& getter) const
{
    double sum = 0;
    for (const CXItem* item : m_items)
        sum += getter(*item);
    return sum;
}

int CXArray::CountEqual(int type, int offset, int value) const
{
    if (!Aggregatable(type))
        return 0;
    return CountEqualBy([type, offset](const CXItem& item) { return NumberAt(item, type, offset); }, value);
}

int CXArray::CountEqualBy(const NumberGetter& getter, int value) const
{
    int n = 0;
    for (const CXItem* item : m_items)
        if (static_cast<int>(getter(*item)) == value)
            ++n;
    return n;
}

namespace {

// The sort key of a member: a rank, then a value. Numbers have rank 0; an amount or date
// that is not a number (NaN) has rank 1, so it sorts behind every number and equal to
// another NaN, wherever it stands in the array.
struct ScalarKey
{
    int rank = 0;
    double value = 0;
    bool operator==(const ScalarKey&) const = default;
    bool operator<(const ScalarKey& o) const { return rank != o.rank ? rank < o.rank : value < o.value; }
};

ScalarKey NumberKey(double value) { return std::isnan(value) ? ScalarKey{1, 0} : ScalarKey{0, value}; }

// A date of a range as a strict key: valid dates by their whole second on a straight time
// line (below day 0 the fraction counts forwards), then null ones, then invalid ones. Dates
// the program stores lie on whole seconds, where the range's half-second tolerance and
// this key agree; a null or invalid date, which the range compares greater from both sides,
// gets a fixed place behind every valid one.
ScalarKey DateKey(const XDateTime& date)
{
    if (date.GetStatus() != XDateTime::valid)
        return {date.IsNull() ? 1 : 2, 0};
    const double day = date.Day();
    const double whole = std::ceil(day);
    const double linear = day >= 0 ? day : whole - (day - whole);
    return {0, std::round(linear * 86400.0)};
}

// A date range: by begin, then by end.
struct RangeKey
{
    ScalarKey begin, end;
    bool operator==(const RangeKey&) const = default;
    bool operator<(const RangeKey& o) const { return begin == o.begin ? end < o.end : begin < o.begin; }
};

RangeKey RangeKeyOf(const CXItem& item, int offset)
{
    const auto& range = item.Member<CXDateRange>(offset);
    return {DateKey(range.m_begin), DateKey(range.m_end)};
}

// Every key but a range's as a scalar: ints compare as unsigned (hidden columns, -1, sort
// last), time spans signed, amounts and dates by their number. The value is the member's as
// a number (a date's day).
ScalarKey ValueKey(int type, double value)
{
    switch (type) {
    case XIN:
        return {0, static_cast<double>(static_cast<unsigned>(static_cast<int>(value)))};
    case XTS:
        return {0, static_cast<double>(static_cast<int>(value))};
    default:
        return NumberKey(value);
    }
}

ScalarKey ScalarKeyOf(const CXItem& item, int type, int offset)
{
    switch (type) {
    case XIN:
    case XTS:
        return ValueKey(type, item.Member<int>(offset));
    case XNU:
        return ValueKey(type, item.Member<double>(offset));
    default:
        return ValueKey(type, item.Member<XDateTime>(offset).Day());
    }
}

template <class Key> int CompareKeys(const Key& x, const Key& y) { return x < y ? -1 : (y < x ? 1 : 0); }

} // namespace

namespace {

// The exchange sort the lists were designed with: for each position, every later element
// that belongs before it is swapped in. Quadratic; kept for short arrays, and as the
// definition of the order the fast path below gives.
template <class T, class Key> void ExchangeSort(std::vector<T>& items, std::vector<Key>& key, bool bDescending)
{
    const std::size_t n = items.size();
    for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t i = a + 1; i < n; ++i) {
            const int c = CompareKeys(key[a], key[i]);
            if (bDescending ? c < 0 : c > 0) {
                std::swap(items[a], items[i]);
                std::swap(key[a], key[i]);
            }
        }
    }
}

// The places of a ring being filled in, taken back to front: each record takes the free
// place its insertion named, counted among those the records inserted after it left free.
class RingPlaces
{
public:
    // m places, all free
    void Reset(std::size_t m)
    {
        m_tree.assign(m + 1, 0);
        for (std::size_t i = 1; i <= m; ++i)
            m_tree[i] = static_cast<int>(i & (~i + 1));
        m_top = 1;
        while (m_top * 2 <= m)
            m_top *= 2;
    }
    // Takes the k-th free place (from 0) and gives its index.
    std::size_t Take(std::size_t k)
    {
        std::size_t pos = 0; // the free places in [0, pos) are at most k
        auto left = static_cast<int>(k);
        for (std::size_t step = m_top; step; step /= 2) {
            if (pos + step < m_tree.size() && m_tree[pos + step] <= left) {
                pos += step;
                left -= m_tree[pos];
            }
        }
        for (std::size_t i = pos + 1; i < m_tree.size(); i += i & (~i + 1))
            --m_tree[i];
        return pos;
    }

private:
    std::vector<int> m_tree;
    std::size_t m_top = 1;
};

// Counts of marked positions, for "how many records of earlier keys lie between two
// positions".
class PositionCounts
{
public:
    explicit PositionCounts(std::size_t n) : m_tree(n + 1, 0) {}
    void Mark(std::size_t pos)
    {
        for (std::size_t i = pos + 1; i < m_tree.size(); i += i & (~i + 1))
            ++m_tree[i];
    }
    // marked positions in [0, pos)
    long long Before(std::size_t pos) const
    {
        long long s = 0;
        for (std::size_t i = pos; i > 0; i -= i & (~i + 1))
            s += m_tree[i];
        return s;
    }

private:
    std::vector<int> m_tree;
};

} // namespace

namespace {

// The exchange sort's order in n log n. The keys are put in order; what the exchange sort
// does to equal keys follows from how it moves records: while records of earlier keys are
// still ahead, each one taken out moves the foremost record of a later key to its place.
// For one key, in the order of the array, that is: the run of its records seen so far is
// rotated by one for every record of an earlier key that follows. The run is built with
// that rule per key, as a ring filled in (see below), and the number of earlier-key records
// between two positions comes from a counting tree.
template <class T, class Key> void ExactOrderSort(std::vector<T>& items, const std::vector<Key>& key, bool bDescending)
{
    const std::size_t n = items.size();
    const auto ahead = [bDescending](const Key& a, const Key& b) { return bDescending ? b < a : a < b; };
    // a list read in its order already (the usual case: the statement sorts) is one the
    // exchange sort leaves as it is, since no record has a later one it should follow
    if (std::is_sorted(key.begin(), key.end(), ahead))
        return;
    // A list read in the opposite order (an index walked the other way) needs none of the
    // machinery below: every record of an earlier key follows a key's run, which therefore
    // takes no rotation until its last record, then one for each record behind the run. So
    // the runs come in reverse order, each as it stood, rotated left by the records behind it.
    if (std::is_sorted(key.begin(), key.end(), [&ahead](const Key& a, const Key& b) { return ahead(b, a); })) {
        std::reverse(items.begin(), items.end());
        std::size_t start = 0;
        while (start < n) {
            // the run's records, reversed with the rest, and behind it in the list read: start
            std::size_t end = start + 1;
            while (end < n && key[n - 1 - end] == key[n - 1 - start])
                ++end;
            const auto first = items.begin() + static_cast<std::ptrdiff_t>(start);
            const auto last = items.begin() + static_cast<std::ptrdiff_t>(end);
            std::reverse(first, last);
            std::rotate(first, first + static_cast<std::ptrdiff_t>(start % (end - start)), last);
            start = end;
        }
        return;
    }
    std::vector<int> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [&key, &ahead](int a, int b) { return ahead(key[a], key[b]); });

    std::vector<T> sorted;
    sorted.reserve(n);
    PositionCounts earlier(n);
    RingPlaces ring;
    std::vector<std::size_t> insertAt;
    std::vector<int> placed;
    std::size_t start = 0;
    while (start < n) {
        std::size_t end = start + 1;
        while (end < n && key[order[end]] == key[order[start]])
            ++end;
        const std::size_t m = end - start;
        if (m == 1) {
            sorted.push_back(items[order[start]]);
        } else {
            // A record appended to the run, which is then rotated, goes into a ring just
            // before the run's first record, and the rotation moves which record is first:
            // where each one goes in is known before any is placed.
            insertAt.resize(m);
            std::size_t first = 0; // in the ring as filled so far
            for (std::size_t j = 0; j < m; ++j) {
                const std::size_t pos = order[start + j];
                const std::size_t next = j + 1 < m ? static_cast<std::size_t>(order[start + j + 1]) : n;
                const auto rotation = static_cast<std::size_t>(earlier.Before(next) - earlier.Before(pos + 1));
                insertAt[j] = first;
                first = (first + 1 + rotation % (j + 1)) % (j + 1);
            }
            ring.Reset(m);
            placed.assign(m, 0);
            for (std::size_t j = m; j-- > 0;)
                placed[ring.Take(insertAt[j])] = order[start + j];
            for (std::size_t i = 0; i < m; ++i)
                sorted.push_back(items[placed[(first + i) % m]]);
        }
        for (std::size_t j = start; j < end; ++j)
            earlier.Mark(order[j]);
        start = end;
    }
    items.swap(sorted);
}

// Elements in the order of their keys, as the exchange sort puts them.
template <class T, class Key> void SortByKeys(std::vector<T>& items, std::vector<Key>& key, bool bDescending)
{
    if (items.size() <= 32)
        ExchangeSort(items, key, bDescending);
    else
        ExactOrderSort(items, key, bDescending);
}

bool SortsBy(int type) { return type == XIN || type == XTS || type == XNU || type == XDT; }

} // namespace

void CXArray::Sort(int type, int offset, bool bDescending)
{
    const std::size_t n = m_items.size();
    if ((!SortsBy(type) && type != XDR) || n < 2)
        return;
    if (type == XDR) {
        std::vector<RangeKey> key(n);
        for (std::size_t i = 0; i < n; ++i)
            key[i] = RangeKeyOf(*m_items[i], offset);
        SortByKeys(m_items, key, bDescending);
        return;
    }
    std::vector<ScalarKey> key(n);
    for (std::size_t i = 0; i < n; ++i)
        key[i] = ScalarKeyOf(*m_items[i], type, offset);
    SortByKeys(m_items, key, bDescending);
}

void CXArray::SortRows(std::vector<int>& rows, int type, const std::vector<double>& values, bool bDescending)
{
    if (!SortsBy(type) || rows.size() < 2)
        return;
    std::vector<ScalarKey> key(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        key[i] = ValueKey(type, values[static_cast<std::size_t>(rows[i])]);
    SortByKeys(rows, key, bDescending);
}

CXItem* CXArray::FindByText(int offset, const QString& text) const
{
    if (text.isEmpty())
        return nullptr;
    for (CXItem* item : m_items)
        if (item->Member<QString>(offset).compare(text, Qt::CaseInsensitive) == 0)
            return item;
    return nullptr;
}
