/*
 * A two-level Qt item model over the list's rows: flat, or groups that each hold indexes into
 * m_rows, with the group encoded in each item index's internal id. Cell texts and row background
 * are cached per row in m_kept, which is cleared whenever rows change and as a whole once it
 * reaches kKeptRows. The methods ending in Data change storage without any model signal; EndReset
 * rebuilds the row-to-group maps and display order and then calls endResetModel, which Qt pairs
 * with a beginResetModel issued before the changes.
 */
#include "XListModel.h"

#include "CXArray.h"
#include "CXItem.h"
#include "CXListCtrl.h"
#include "XAppServices.h"
#include "XListLogic.h"

#include <QtGui/QFont>
#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>

#include <algorithm>

namespace {
// Item rows carry their group + 1 in the internal id; group rows and flat rows carry 0.
constexpr quintptr kTop = 0;
} // namespace

XListModel::XListModel(CXListCtrl* list) : QAbstractItemModel(list), m_list(list) {}

// A row is checked only when its item exists, is enabled and reports itself checked.
XListModel::Row XListModel::RowOf(CXItem* item) { return Row{item, item && item->m_bEnabled && item->IsChecked()}; }

QModelIndex XListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= m_nColumns)
        return QModelIndex();
    if (!parent.isValid()) {
        const int count = m_bGrouped ? static_cast<int>(m_groups.size()) : static_cast<int>(m_rows.size());
        // Top-level rows are groups when grouped, otherwise every record.
        return row < count ? createIndex(row, column, kTop) : QModelIndex();
    }
    // Children exist only under column 0 of a group row.
    if (!m_bGrouped || parent.internalId() != kTop || parent.column() != 0)
        return QModelIndex();
    const Group& g = m_groups[static_cast<std::size_t>(parent.row())];
    if (row >= static_cast<int>(g.rows.size()))
        return QModelIndex();
    // The internal id is the group + 1: a row in group 2 carries 3.
    return createIndex(row, column, static_cast<quintptr>(parent.row() + 1));
}

QModelIndex XListModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == kTop)
        return QModelIndex();
    // The parent group is recovered from the internal id minus one.
    return createIndex(static_cast<int>(child.internalId() - 1), 0, kTop);
}

int XListModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return m_bGrouped ? static_cast<int>(m_groups.size()) : static_cast<int>(m_rows.size());
    if (m_bGrouped && parent.internalId() == kTop && parent.column() == 0)
        return static_cast<int>(m_groups[static_cast<std::size_t>(parent.row())].rows.size());
    return 0;
}

int XListModel::columnCount(const QModelIndex&) const { return m_nColumns; }

int XListModel::ItemOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    // A top-level index in a grouped list is a group header, which is no item.
    if (index.internalId() == kTop)
        return m_bGrouped ? -1 : index.row();
    // A child's row is its place in the group; the group's list gives its index in m_rows.
    return m_groups[static_cast<std::size_t>(index.internalId() - 1)].rows[static_cast<std::size_t>(index.row())];
}

int XListModel::GroupOf(const QModelIndex& index) const
{
    return index.isValid() && index.model() == this && m_bGrouped && index.internalId() == kTop ? index.row() : -1;
}

QModelIndex XListModel::IndexOfItem(int item, int column) const
{
    if (item < 0 || item >= static_cast<int>(m_rows.size()))
        return QModelIndex();
    if (!m_bGrouped)
        return createIndex(item, column, kTop);
    // These maps are only filled by EndReset, so they describe the groups as of the last reset.
    const int g = m_groupOfRow[static_cast<std::size_t>(item)];
    return createIndex(m_placeInGroup[static_cast<std::size_t>(item)], column, static_cast<quintptr>(g + 1));
}

QModelIndex XListModel::IndexOfGroup(int group) const
{
    return m_bGrouped && group >= 0 && group < static_cast<int>(m_groups.size()) ? createIndex(group, 0, kTop)
                                                                                 : QModelIndex();
}

QStringList XListModel::TextsPassingBy(int i) const
{
    // A cached row returns the texts it was built with.
    if (const auto kept = m_kept.find(i); kept != m_kept.end())
        return kept->second.texts;
    const Row& row = RowAt(i);
    QStringList texts;
    texts.reserve(m_nColumns);
    const CXItem* user = AppServices().User();
    for (int c = 0; c < m_nColumns; ++c) {
        const int h = m_list->m_nHeadOfCol[static_cast<std::size_t>(c)];
        const CHead* head = h < m_list->m_heads.GetSize() ? m_list->m_heads[h] : nullptr;
        // A missing item or head, or access -1, leaves the cell empty.
        if (!row.item || !head || row.item->GetAccess(head, user) == -1)
            texts << QString();
        else
            texts << NormaliseCellText(row.item->FormatText(head, head->m_bUnit != 0, true, true));
    }
    return texts;
}

// Valid until the next call: a row not kept may forget every other row's.
const XListModel::Kept& XListModel::KeptOf(int i) const
{
    if (const auto kept = m_kept.find(i); kept != m_kept.end())
        return kept->second;
    // The whole cache is dropped when full, bounding its size; a reference from an earlier call is
    // then dangling.
    if (m_kept.size() >= static_cast<std::size_t>(kKeptRows))
        m_kept.clear();
    const Row& row = RowAt(i);
    const QPalette pal = QGuiApplication::palette();
    // Status colours need both the heads' good-status flag and the list's status colour setting.
    const bool colors = m_list->m_heads.m_bGoodStatus && m_list->m_bStatusColor;
    Kept kept{TextsPassingBy(i), StatusRowColor(row.item ? row.item->GetStatusLevel() : 0, colors,
                                                pal.color(QPalette::Base), pal.color(QPalette::Button))};
    return m_kept.emplace(i, std::move(kept)).first->second;
}

QStringList XListModel::TextsOf(int i) const { return KeptOf(i).texts; }

QColor XListModel::BackgroundOf(int i) const
{
    const QColor background = KeptOf(i).background;
    const CXItem* item = RowAt(i).item;
    // The shade follows m_nDispOrder set by Renumber, so rows alternate in display order across
    // groups, not by model row.
    return ShadeRow(background, item ? item->m_nDispOrder : 0);
}

QColor XListModel::ReadableOnRow(int i, const QColor& text) const
{
    // On the plain base colour the text colour is used as given, skipping the contrast search.
    if (KeptOf(i).background == QGuiApplication::palette().color(QPalette::Base))
        return text;
    return ReadableOn(text, BackgroundOf(i));
}

QVariant XListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const int group = GroupOf(index);
    // Group rows carry data only in column 0.
    if (group >= 0) {
        if (index.column() != 0)
            return QVariant();
        switch (role) {
        case Qt::DisplayRole:
            return m_groups[static_cast<std::size_t>(group)].header;
        case GroupRole:
            return true;
        case Qt::FontRole: {
            QFont f = m_list->font();
            f.setBold(true);
            return f;
        }
        case Qt::ToolTipRole:
            return QStringLiteral("双击可以收缩或展开分组行。");
        default:
            return QVariant();
        }
    }
    const int item = ItemOf(index);
    if (item < 0)
        return QVariant();
    const int c = index.column();
    const int h = c < m_nColumns ? m_list->m_nHeadOfCol[static_cast<std::size_t>(c)] : -1;
    const CHead* head = h >= 0 && h < m_list->m_heads.GetSize() ? m_list->m_heads[h] : nullptr;
    switch (role) {
    case Qt::DisplayRole:
        // value(c) gives an empty text for a column the cache has no entry for.
        return TextsOf(item).value(c);
    case Qt::BackgroundRole:
        return BackgroundOf(item);
    case Qt::ForegroundRole:
        // grey empty texts and the like stay readable on the status colours of the rows
        return head && RowAt(item).item ? QVariant(ReadableOnRow(item, RowAt(item).item->GetTextColor(head)))
                                        : QVariant();
    case Qt::TextAlignmentRole: {
        const int align = head ? head->GetAlign() : 0;
        // Align 1 is right, 2 centred, anything else left.
        return QVariant::fromValue(Qt::AlignVCenter | (align == 1   ? Qt::AlignRight
                                                       : align == 2 ? Qt::AlignHCenter
                                                                    : Qt::AlignLeft));
    }
    case Qt::ToolTipRole:
        return RowAt(item).item ? RowAt(item).item->GetStatusText() : QString();
    case Qt::CheckStateRole:
        // Check boxes appear only from image mode 2 on, whether radio or check images.
        return m_list->m_nImageMode >= 2 ? QVariant(RowAt(item).checked ? Qt::Checked : Qt::Unchecked) : QVariant();
    case ItemIndexRole:
        return item;
    case GroupRole:
        return false;
    default:
        return QVariant();
    }
}

QVariant XListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_nColumns)
        return QVariant();
    const int h = m_list->m_nHeadOfCol[static_cast<std::size_t>(section)];
    const CHead* head = h < m_list->m_heads.GetSize() ? m_list->m_heads[h] : nullptr;
    if (!head)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return head->m_strName;
    case Qt::ToolTipRole:
        return HeaderTipText(*head);
    case Qt::TextAlignmentRole: {
        const int align = head->GetAlign();
        return QVariant::fromValue(Qt::AlignVCenter | (align == 1   ? Qt::AlignRight
                                                       : align == 2 ? Qt::AlignHCenter
                                                                    : Qt::AlignLeft));
    }
    default:
        return QVariant();
    }
}

Qt::ItemFlags XListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Group rows are enabled but cannot be selected.
    if (GroupOf(index) >= 0)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void XListModel::EndReset()
{
    m_groupOfRow.clear();
    m_placeInGroup.clear();
    if (m_bGrouped) {
        // Sized to every row, with -1 for a row in no group.
        m_groupOfRow.assign(m_rows.size(), -1);
        m_placeInGroup.assign(m_rows.size(), -1);
        for (std::size_t g = 0; g < m_groups.size(); ++g)
            for (std::size_t k = 0; k < m_groups[g].rows.size(); ++k) {
                const auto r = static_cast<std::size_t>(m_groups[g].rows[k]);
                m_groupOfRow[r] = static_cast<int>(g);
                m_placeInGroup[r] = static_cast<int>(k);
            }
    }
    m_kept.clear();
    // Display order is renumbered before endResetModel so views shade rows in the new order.
    Renumber();
    endResetModel();
}

// Row numbers for the alternating shade, in display order.
void XListModel::Renumber()
{
    int n = 0;
    if (m_bGrouped) {
        for (const Group& g : m_groups)
            for (int r : g.rows)
                if (CXItem* item = m_rows[static_cast<std::size_t>(r)].item)
                    item->m_nDispOrder = n++;
    } else {
        for (Row& row : m_rows)
            if (row.item)
                row.item->m_nDispOrder = n++;
    }
}

void XListModel::Invalidate()
{
    m_kept.clear();
    // rowCount() with no parent counts groups when grouped, so the range spans the top-level rows.
    if (!m_rows.empty() && m_nColumns > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, m_nColumns - 1));
}

void XListModel::AppendRow(CXItem* item, bool checked)
{
    const int n = static_cast<int>(m_rows.size());
    // The insert is announced at the root at the row's index in m_rows.
    beginInsertRows(QModelIndex(), n, n);
    m_rows.emplace_back(item, checked);
    endInsertRows();
    if (item)
        item->m_nDispOrder = n;
}

// No signal; the row joins the last group, which is created when there is none.
void XListModel::AppendRowData(CXItem* item, bool checked)
{
    m_rows.emplace_back(item, checked);
    if (m_groups.empty())
        m_groups.push_back(Group{});
    m_groups.back().rows.push_back(static_cast<int>(m_rows.size()) - 1);
}

void XListModel::RemoveRowsData(const std::vector<char>& doomed)
{
    m_kept.clear();
    // New index of every surviving row, -1 for the removed ones.
    std::vector<int> moved(m_rows.size(), -1);
    std::vector<Row> rows;
    rows.reserve(m_rows.size());
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (!doomed[i]) {
            moved[i] = static_cast<int>(rows.size());
            rows.push_back(std::move(m_rows[i]));
        }
    m_rows = std::move(rows);
    for (Group& g : m_groups) {
        std::vector<int> kept;
        for (int r : g.rows)
            if (moved[static_cast<std::size_t>(r)] >= 0)
                kept.push_back(moved[static_cast<std::size_t>(r)]);
        g.rows = std::move(kept);
    }
    // Groups left empty are dropped; when none remain the list turns flat.
    std::erase_if(m_groups, [](const Group& g) { return g.rows.empty(); });
    if (m_groups.empty())
        m_bGrouped = false;
}

void XListModel::SetChecked(int i, bool checked)
{
    // The row's flag and the item's m_bSelected are kept in step.
    m_rows[static_cast<std::size_t>(i)].checked = checked;
    if (CXItem* item = m_rows[static_cast<std::size_t>(i)].item)
        item->m_bSelected = checked ? 1 : 0;
    const QModelIndex idx = IndexOfItem(i);
    emit dataChanged(idx, idx);
}

void XListModel::ClearData()
{
    m_kept.clear();
    m_rows.clear();
    m_groups.clear();
    m_bGrouped = false;
}

void XListModel::SetRowsData(std::vector<Row> rows)
{
    m_kept.clear();
    m_rows = std::move(rows);
}

void XListModel::AppendRowsData(const CXArray& items, int first)
{
    // Reserves for all items even when first skips some.
    m_rows.reserve(static_cast<std::size_t>(std::max(items.GetSize(), 0)));
    for (int i = first; i < items.GetSize(); ++i)
        m_rows.push_back(RowOf(items[i]));
}

void XListModel::ReorderRowsData(const std::vector<int>& order)
{
    m_kept.clear();
    std::vector<Row> rows;
    rows.reserve(order.size());
    // New row k is old row order[k]; the cache is cleared since row indexes now mean other
    // records.
    for (int i : order)
        rows.push_back(std::move(m_rows[static_cast<std::size_t>(i)]));
    m_rows = std::move(rows);
}

void XListModel::InsertRowData(int i, CXItem* item, bool checked)
{
    m_kept.clear();
    m_rows.insert(m_rows.begin() + i, Row{item, checked});
    if (!m_bGrouped)
        return;
    // Every group index at or after i moves down one: inserting at 2 turns {1, 2, 5} into {1, 3,
    // 6}, then 2 is added to the last group and sorted in.
    for (Group& g : m_groups)
        for (int& r : g.rows)
            if (r >= i)
                ++r;
    if (m_groups.empty())
        m_groups.push_back(Group{});
    m_groups.back().rows.push_back(i);
    std::sort(m_groups.back().rows.begin(), m_groups.back().rows.end());
}

void XListModel::SetGroupsData(std::vector<Group> groups)
{
    m_groups = std::move(groups);
    // Setting groups always turns grouping on, even for an empty list of groups.
    m_bGrouped = true;
}

void XListModel::ClearGroupsData()
{
    m_groups.clear();
    m_bGrouped = false;
}

void XListModel::SortGroupsData(const std::function<bool(const Group&, const Group&)>& less)
{
    // The stable sort keeps groups that compare equal in their previous order.
    std::stable_sort(m_groups.begin(), m_groups.end(), less);
}
