/*
 * Shows the records of a bound CXArray as rows of a QTreeView over an XListModel, with columns
 * described by CHeads and, when a group column applies, the rows gathered under group rows.
 * SetItems binds the array, SetHeads reads the saved column layout, and RebuildColumns maps heads
 * to view columns. Resort and UpdateGroups then rebuild the model through ResetModel, which
 * restores the selection and the current row by record pointer. selectionChanged mirrors the
 * view's selection into m_selFlags and m_nSelCount, so the item API answers by item index.
 * XListDelegate paints the cells, and CXListStrip draws the command buttons of m_cmds in a right
 * margin kept by updateGeometries and posts the one the user chooses.
 */
#include "CXListCtrl.h"

#include "CMD5.h"
#include "CModule.h"
#include "CXArray.h"
#include "CXDialogEx.h"
#include "CXItem.h"
#include "CommandIds.h"
#include "FormatString.h"
#include "Resources.h"
#include "Settings.h"
#include "TextUtils.h"
#include "XAppServices.h"
#include "XCellDraw.h"
#include "XDrawing.h"
#include "XListLogic.h"
#include "XListModel.h"
#include "XMainWindow.h"
#include "XReadOnly.h"
#include "XString.h"
#include "XUi.h"

#include <QtCore/QSet>
#include <QtGui/QGuiApplication>
#include <QtGui/QHelpEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolTip>

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

// Hooks filled from outside. EmptyText calls s_activeModuleName only when it is set; an unset hook
// gives an empty module name and so no empty-list message in mode 0.
XHook<QString()> CXListCtrl::s_activeModuleName;
XHook<std::unique_ptr<XMenuSpec>(const CXListCtrl&)> CXListCtrl::s_headsMenu;
XHook<int(CModule*, CXArray&, bool)> CXListCtrl::s_openItems;

namespace {

// Gives null for a null list, so callers can pass any list pointer without checking it first.
CXDialogEx* BoundDialogOf(const CXListCtrl* list) { return list ? list->GetParentDialog() : nullptr; }

// Width of the image area in front of column 0: a quarter of a row in mode 0 (the selection
// arrow), a whole row otherwise. With a row height of 20 this is 5 pixels in mode 0 and 20 in
// modes 1 and up.
int ImageWidth(int imageMode) { return imageMode == 0 ? RowHeight() / 4 : RowHeight(); }

} // namespace

// ---------------------------------------------------------------------------------------
// Cells: backgrounds, images, record-drawn cells, group rows

class XListDelegate : public QStyledItemDelegate
{
public:
    // Parented to the list, so Qt deletes it with the list; m_list gives paint access to the
    // list's image mode, heads, column map and hot item.
    explicit XListDelegate(CXListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}

    // Every row is RowHeight() tall whatever its contents, matching setUniformRowHeights; column 0
    // also asks for the image area so its text keeps the room it needs.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(RowHeight());
        if (index.column() == 0)
            s.setWidth(s.width() + ImageWidth(m_list->m_nImageMode));
        return s;
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // One per paint pass: records share values computed over all rows through it.
    mutable XCellDraw m_draw;

private:
    // Not owned; the list outlives its delegate because it is the delegate's parent.
    CXListCtrl* m_list;
};

// Paints one of three kinds of cell: a group row, a cell drawn by its record through m_draw, or
// plain elided text. Every branch saves and restores the painter, so pen, font and brush changes
// never reach the next cell.
void XListDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const XListModel* model = m_list->Model();
    const QPalette& pal = option.palette;
    // Group row: bold header text in the Link colour on Base, then a Mid-coloured rule from 8
    // pixels after the text to the right edge, drawn only when room is left.
    if (model->GroupOf(index) >= 0) {
        p->save();
        p->fillRect(option.rect, pal.color(QPalette::Base));
        QFont f = m_list->font();
        f.setBold(true);
        p->setFont(f);
        p->setPen(pal.color(QPalette::Link));
        const QRect rc = option.rect.adjusted(8, 0, -5, 0);
        const QString text = index.data().toString();
        p->drawText(rc, Qt::AlignVCenter | Qt::AlignLeft, text);
        // Example: with rc.left() at 8 and a text 100 pixels wide, the rule starts at x = 116.
        const int right = rc.left() + QFontMetrics(f).horizontalAdvance(text) + 8;
        if (right < rc.right()) {
            p->setPen(pal.color(QPalette::Mid));
            p->drawLine(right, rc.center().y(), rc.right(), rc.center().y());
        }
        p->restore();
        return;
    }
    // An index that is neither a group row nor an item row gets no painting at all.
    const int item = model->ItemOf(index);
    if (item < 0)
        return;
    // The row may have no record; every use of record below checks for null first.
    CXItem* record = model->RowAt(item).item;
    const bool selected = option.state & QStyle::State_Selected;
    QColor bg = model->BackgroundOf(item);
    // The column chosen by the last header click, which a mouse press on the rows clears, is
    // shaded 4% darker on unselected rows.
    if (index.column() == m_list->m_nSelColumn)
        bg = bg.darker(104);
    p->save();
    // On a selected row the highlight replaces the row's own background entirely.
    p->fillRect(option.rect, selected ? pal.color(QPalette::Highlight) : bg);
    QRect rc = option.rect;
    // The image area is carved off the left of column 0, and rc starts after it, so neither the
    // text nor a record's drawing covers the glyph.
    if (index.column() == 0) {
        const QRect img(rc.left(), rc.top(), ImageWidth(m_list->m_nImageMode), rc.height());
        rc.setLeft(img.right() + 1);
        switch (m_list->m_nImageMode) {
        case 0:
            if (selected) {
                // The arrow in front of selected rows: black, pointing right, centred on white.
                p->fillRect(img, Qt::white);
                // The half-height w is at least 3 pixels. Example: an image area 5 pixels wide
                // gives img.width()/2 = 2, so w = 3, and the triangle spans 7 pixels vertically
                // around the centre.
                const int w = std::max(3, img.width() / 2), c = img.center().y();
                const QPoint tri[3] = {{img.center().x() - w / 2, c - w},
                                       {img.center().x() - w / 2, c + w},
                                       {img.center().x() + w / 2 + 1, c}};
                p->setBrush(Qt::black);
                p->setPen(Qt::NoPen);
                p->drawPolygon(tri, 3);
            }
            break;
        // Mode 1 shows the icon of the record's command id, inset 2 pixels; a row without a record
        // leaves the area blank.
        case 1:
            if (record) {
                const QIcon icon = AppServices().CommandIcon(record->m_nID, 0, false);
                icon.paint(p, img.adjusted(2, 2, -2, -2));
            }
            break;
        // Mode 2 draws radio buttons; modes above 2 draw check boxes. The glyph is enabled only on
        // an editable list with an enabled record, and hot while the mouse is over it (m_nHotItem,
        // set in mouseMoveEvent).
        default: {
            const bool checked = model->RowAt(item).checked;
            const bool enabled = !IsWndReadOnly(m_list) && record && record->m_bEnabled;
            const bool hot = m_list->m_nHotItem == item;
            const QRect glyph = img.adjusted(3, 3, -3, -3);
            if (m_list->m_nImageMode == 2)
                DrawRadioButton(p, glyph, checked, enabled, hot, m_list);
            else
                DrawCheckBox(p, glyph, checked, enabled, hot, m_list);
            break;
        }
        }
    }
    // Maps the view column to its head through m_nHeadOfCol; a column at or past m_nColumns gives
    // -1, which means no head and therefore plain text.
    const int h =
        index.column() < m_list->m_nColumns ? m_list->m_nHeadOfCol[static_cast<std::size_t>(index.column())] : -1;
    const CHead* head = h >= 0 && h < m_list->m_heads.GetSize() ? m_list->m_heads[h] : nullptr;
    // Unselected text takes the model's ForegroundRole colour, selected text the palette's
    // HighlightedText.
    const QColor fg = selected ? pal.color(QPalette::HighlightedText) : index.data(Qt::ForegroundRole).value<QColor>();
    p->setPen(fg);
    p->setFont(m_list->font());
    // A record draws its own cell only when the user's access to the head is not -1 and DrawCell,
    // asked with a null context, answers true; only then is it called again with the filled
    // m_draw.
    if (record && head && record->GetAccess(head, AppServices().User()) != -1 && record->DrawCell(head, nullptr)) {
        m_draw.pDC = p;
        // The record draws inside a rectangle inset 5 pixels at the sides and 1 pixel at top and
        // bottom.
        m_draw.rc = rc.adjusted(5, 1, -5, -1);
        m_draw.pList = m_list;
        m_draw.pItems = m_list->m_pItems;
        // The list's own WindowText is the colour of its border: cells a record paints get
        // the text colours the plain cells are drawn in, the highlight's on a selected row.
        m_draw.palette = QApplication::palette(m_list);
        if (selected)
            m_draw.palette.setColor(QPalette::WindowText, pal.color(QPalette::HighlightedText));
        // the grey parts of a cell (durations, lessons left below the line) on the row's colour
        if (!selected)
            m_draw.palette.setColor(
                QPalette::Disabled, QPalette::WindowText,
                model->ReadableOnRow(item, m_draw.palette.color(QPalette::Disabled, QPalette::WindowText)));
        m_draw.font = m_list->font();
        m_draw.bHot = (option.state & QStyle::State_MouseOver) != 0;
        record->DrawCell(head, &m_draw);
    } else {
        // Plain cells show the model's text for the column, elided at the right to fit the
        // rectangle inset 5 pixels at each side; a column with no text gives an empty string
        // through value().
        const QRect textRc = rc.adjusted(5, 0, -5, 0);
        const QString text =
            option.fontMetrics.elidedText(model->TextsOf(item).value(index.column()), Qt::ElideRight, textRc.width());
        const int align = index.data(Qt::TextAlignmentRole).toInt();
        p->drawText(textRc, align, text);
    }
    p->restore();
}

// ---------------------------------------------------------------------------------------
// The strip of command buttons in the right margin

class CXListStrip : public QWidget
{
public:
    // Mouse tracking lets hover highlighting follow the pointer without a button held.
    explicit CXListStrip(CXListCtrl* list) : QWidget(list), m_list(list) { setMouseTracking(true); }

protected:
    // Inside a dialog the strip takes the dialog's window colour, otherwise the Base colour; a
    // grey line at its left edge separates it from the rows.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const bool inDialog = BoundDialogOf(m_list) != nullptr;
        p.fillRect(rect(), inDialog ? BoundDialogOf(m_list)->palette().color(QPalette::Window)
                                    : palette().color(QPalette::Base));
        p.setPen(QColor(218, 219, 220));
        p.drawLine(0, 0, 0, height());
        // Each shown command with a nonzero id refreshes its state through DoUpdate before it is
        // drawn at the m_rc that LayoutCmds gave it.
        for (auto& cmd : m_list->m_cmds) {
            if (!cmd->m_nID || !cmd->m_bShown)
                continue;
            cmd->DoUpdate(m_list);
            DrawCmdButton(&p, cmd->m_nID, cmd->m_rc, cmd->m_bEnabled, cmd->m_bPressed, cmd->m_bHot, this);
        }
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // The selection may have changed since the last paint.
        for (auto& c : m_list->m_cmds)
            if (c->m_nID)
                c->DoUpdate(m_list);
        // CmdAt returns only shown, enabled commands with an id, so a press on a disabled button
        // tracks nothing; every flag is cleared first so at most one button is pressed.
        CXCmd* cmd = m_list->CmdAt(e->position().toPoint());
        for (auto& c : m_list->m_cmds)
            c->m_bPressed = c->m_bHot = c->m_bTracking = false;
        if (cmd) {
            cmd->m_bPressed = cmd->m_bTracking = true;
            m_list->m_pTracked = cmd;
        }
        update();
    }
    // A pressed button stays pressed only while the pointer is over it, and comes back when the
    // pointer returns. Hover shows only while no button is tracked, and the strip repaints only
    // when a flag actually changed.
    void mouseMoveEvent(QMouseEvent* e) override
    {
        CXCmd* over = m_list->CmdAt(e->position().toPoint());
        bool changed = false;
        for (auto& c : m_list->m_cmds) {
            const bool pressed = c->m_bTracking && c.get() == over;
            const bool hot = !m_list->m_pTracked && c.get() == over;
            changed |= pressed != c->m_bPressed || hot != c->m_bHot;
            if (c->m_bTracking)
                c->m_bPressed = pressed;
            c->m_bHot = hot;
        }
        if (changed)
            update();
    }
    // The command is chosen only if the tracked button is still enabled and the release lands on
    // it. All state is cleared before posting, and focus returns to the list first.
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        CXCmd* tracked = m_list->m_pTracked;
        const bool chosen = tracked && tracked->m_bEnabled && m_list->CmdAt(e->position().toPoint()) == tracked;
        for (auto& c : m_list->m_cmds)
            c->m_bPressed = c->m_bHot = c->m_bTracking = false;
        m_list->m_pTracked = nullptr;
        update();
        if (chosen) {
            m_list->setFocus();
            XPostCommand(m_list, tracked->m_nID);
        }
    }
    // Leaving the strip clears every hover flag.
    void leaveEvent(QEvent*) override
    {
        for (auto& c : m_list->m_cmds)
            c->m_bHot = false;
        update();
    }
    // Shows the command's prompt text, wrapped; an empty prompt, or a point over no button, hides
    // any tip. Returning true keeps the base class from showing a tip of its own.
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(e);
            CXCmd* cmd = m_list->CmdAt(help->pos());
            const QString text = cmd ? LoadCommandPrompt(cmd->m_nID) : QString();
            if (text.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), WrapTip(text), this);
            return true;
        }
        return QWidget::event(e);
    }

private:
    CXListCtrl* m_list;
};

// ---------------------------------------------------------------------------------------
// Construction, columns, layout

CXListCtrl::CXListCtrl(QWidget* parent, int controlId)
    : QTreeView(parent), m_nControlId(controlId), m_model(new XListModel(this))
{
    // Both head/column maps start zeroed, before any heads are bound.
    m_nColOfHead.fill(0);
    m_nHeadOfCol.fill(0);
    setModel(m_model);
    setItemDelegate(new XListDelegate(this));
    setUniformRowHeights(true);
    // No root decoration and no indentation, so the rows under a group line up with top-level
    // rows. Folding by double-click is handled in mouseDoubleClickEvent, not by Qt.
    setRootIsDecorated(false);
    setIndentation(0);
    setItemsExpandable(true);
    setExpandsOnDoubleClick(false);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Qt's own sorting stays off; Resort orders the rows by reordering the model's data.
    setSortingEnabled(false);
    setMouseTracking(true);
    setFont(QApplication::font());
    header()->setStretchLastSection(false);
    header()->setSectionsClickable(true);
    header()->setContextMenuPolicy(Qt::CustomContextMenu);
    // A header click sorts through OnHeaderClicked, and a right-click on the header opens the
    // list's context menu at the global position.
    connect(header(), &QHeaderView::sectionClicked, this, [this](int c) { OnHeaderClicked(c); });
    connect(header(), &QHeaderView::customContextMenuRequested, this,
            [this](const QPoint& pos) { ShowContextMenu(header()->viewport()->mapToGlobal(pos)); });
    // Folding a group in the view is recorded in the model, so ResetModel can fold it again after
    // a rebuild.
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& i) {
        if (const int g = m_model->GroupOf(i); g >= 0)
            m_model->SetGroupCollapsed(g, true);
    });
    // Unfolding is recorded only outside m_bRestoring; otherwise the expandAll in ResetModel would
    // mark every group open.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& i) {
        if (const int g = m_model->GroupOf(i); g >= 0 && !m_bRestoring)
            m_model->SetGroupCollapsed(g, false);
    });
    // Single-shot and restarted on each selection change, so OnSelectionTimer runs once, 200 ms
    // after a burst of changes ends.
    m_selTimer.setSingleShot(true);
    m_selTimer.setInterval(200);
    connect(&m_selTimer, &QTimer::timeout, this, [this] { OnSelectionTimer(); });
    // The strip stays hidden until LayoutCmds finds commands to show.
    m_strip = new CXListStrip(this);
    m_strip->hide();
    // A 1-pixel border in the bar-shadow colour.
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, QColor(218, 219, 220));
    setPalette(pal);
}

// Saves the column layout on destruction; SaveLayout does nothing unless a layout was read for
// this list.
CXListCtrl::~CXListCtrl() { SaveLayout(); }

// A layout is saved and restored only when the list has both a sort header and a column header.
bool CXListCtrl::HasLayout() const { return !m_bNoSortHeader && !m_bNoColumnHeader; }

bool CXListCtrl::IsReadOnly() const { return IsWndReadOnly(this); }

// The settings key is the MD5 hex of a text built from the heads, the mode and the control id, so
// lists with different column sets keep separate layouts.
QString CXListCtrl::GetLayoutKey() const { return Md5HexW(LayoutKeyText(m_heads, m_nMode, m_nControlId)); }

namespace {

// Layout settings are kept per user name; without a user the section name is empty.
QString UserSection()
{
    const CXItem* user = AppServices().User();
    return user ? user->m_strName : QString();
}

} // namespace

// Binds a new record array and set of heads: clears the old rows, fills one row per record in
// array order, lays out the commands, and sorts and groups through Resort.
void CXListCtrl::SetItems(CXArray* items, CHeads* heads, int mode, int imageMode)
{
    m_model->BeginReset();
    // The rows go; so do the records of the array bound so far, unless it is bound again.
    m_model->ClearData();
    // The old array is emptied only when a different array is bound; binding the same array again
    // keeps its records.
    if (items != m_pItems && m_pItems)
        m_pItems->RemoveAll();
    m_model->EndReset();
    // The reset dropped the view's selection without a selectionChanged: the flags follow it,
    // or they would name rows the new binding may not have.
    m_selFlags.clear();
    m_nSelCount = 0;
    m_pItems = items;
    SetHeads(heads, mode, imageMode);
    if (items) {
        // One row per record, in array order, set inside its own reset bracket so the view
        // rebuilds once.
        std::vector<XListModel::Row> rows;
        rows.reserve(static_cast<std::size_t>(items->GetSize()));
        for (CXItem* item : *items)
            rows.push_back(XListModel::RowOf(item));
        m_model->BeginReset();
        m_model->SetRowsData(std::move(rows));
        m_model->EndReset();
    }
    // The selection flags are sized to the new row count, all clear.
    m_selFlags.assign(static_cast<std::size_t>(m_model->RowCount()), 0);
    LayoutCmds();
    Resort();
}

// Drops the rows and the binding but, unlike SetItems, never calls RemoveAll on the bound array.
void CXListCtrl::ReleaseItems()
{
    m_model->BeginReset();
    m_model->ClearData();
    m_model->EndReset();
    m_selFlags.clear();
    m_nSelCount = 0;
    // Clears the hover target, which would otherwise name a row that no longer exists.
    m_nHotItem = -1;
    m_pItems = nullptr;
}

void CXListCtrl::SetHeads(CHeads* heads, int mode, int imageMode)
{
    // Copies the heads unless the caller passes the list's own heads, which would be a copy into
    // itself.
    if (heads && heads != &m_heads)
        m_heads.CopyFrom(*heads);
    m_nMode = mode;
    m_nImageMode = imageMode;
    // Columns can be dragged only in mode 0; only there does SaveLayout read positions back from
    // the header.
    header()->setSectionsMovable(mode == 0);
    header()->setVisible(!m_bNoColumnHeader);
    header()->setSectionsClickable(!m_bNoSortHeader);
    header()->setSectionResizeMode(m_bNoSortHeader ? QHeaderView::Fixed : QHeaderView::Interactive);
    // Heads shown in this mode are numbered 0, 1, 2… and hidden ones get -1. Example: heads A, B,
    // C with B hidden get 0, -1, 1.
    int pos = 0;
    for (int i = 0; i < m_heads.GetSize(); ++i)
        m_heads[i]->m_nPos = HeadShownInMode(*m_heads[i], mode) ? pos++ : -1;
    // A default group head is chosen only when none has been set yet.
    if (m_nGroupHead < 0)
        m_nGroupHead = DefaultGroupHead(m_heads, mode);
    for (int i = 0; i < m_heads.GetSize(); ++i) {
        CHead* h = m_heads[i];
        // The first shown column's width includes the image area. Example: a column width of 80 in
        // image mode 1 with a row height of 20 gives 100.
        h->m_nPixels = h->GetColumnWidth() + (h->m_nPos == 0 ? ImageWidth(imageMode) : 0);
    }
    m_bStatusColor = m_heads.m_bGoodStatus;
    if (HasLayout()) {
        // The default layout is encoded with every sort state zeroed and no sort head, the state
        // of a list the user never changed. The sort states are put back afterwards. A stored
        // value equal to it means nothing was saved.
        std::vector<int> sorts;
        for (int i = 0; i < m_heads.GetSize(); ++i) {
            sorts.push_back(m_heads[i]->m_nListSort);
            m_heads[i]->m_nListSort = 0;
        }
        const QString def = EncodeLayout(m_heads, -1, m_nGroupHead, m_bStatusColor);
        for (int i = 0; i < m_heads.GetSize(); ++i)
            m_heads[i]->m_nListSort = sorts[static_cast<std::size_t>(i)];
        QString value = ReadSetting(UserSection(), GetLayoutKey(), def);
        // A list whose table has since gained the row version has a new key: the layout the user
        // saved before the upgrade is still found under the old one (and saved under the new).
        const QString before = KeyBeforeRowVersion(m_heads, m_nMode, m_nControlId);
        // The older key is tried only when nothing is stored under the current one and
        // KeyBeforeRowVersion returns a non-empty text.
        if (value == def && !before.isEmpty())
            value = ReadSetting(UserSection(), Md5HexW(before), def);
        // Decoding overwrites the sort head, the group head, the status-colour flag and fields of
        // the heads.
        if (value != def)
            DecodeLayout(value, m_heads, m_nSortHead, m_nGroupHead, m_bStatusColor);
        // Marks the layout as read, which is what lets SaveLayout write it back later.
        m_bLayoutRead = true;
    }
    RebuildColumns();
}

// Skipped unless a layout was read, the list has one, and ReadScreenDpi equals ScreenDpi, so
// widths measured at another scale are not stored.
void CXListCtrl::SaveLayout()
{
    if (!m_bLayoutRead || !HasLayout() || ReadScreenDpi() != ScreenDpi())
        return;
    // Widths come from the header's section sizes; positions come from its visual order only in
    // mode 0, where columns can be moved.
    for (int c = 0; c < m_nColumns; ++c) {
        CHead* h = m_heads[m_nHeadOfCol[static_cast<std::size_t>(c)]];
        if (m_nMode == 0)
            h->m_nPos = header()->visualIndex(c);
        h->m_nPixels = header()->sectionSize(c);
    }
    WriteSetting(UserSection(), GetLayoutKey(), EncodeLayout(m_heads, m_nSortHead, m_nGroupHead, m_bStatusColor));
}

// Assigns view columns to shown heads in head order and rebuilds both maps. Hidden heads keep 0 in
// m_nColOfHead, so only heads with a position may be looked up there.
void CXListCtrl::RebuildColumns()
{
    m_nColOfHead.fill(0);
    m_nHeadOfCol.fill(0);
    std::vector<int> heads;
    // At most 255 heads and 255 columns are considered; heads hidden (-1) or placed at 255 or
    // beyond get no column.
    for (int i = 0; i < m_heads.GetSize() && i < 255; ++i) {
        const int pos = m_heads[i]->m_nPos;
        if (pos == -1 || pos >= 255 || heads.size() >= 255)
            continue;
        m_nColOfHead[static_cast<std::size_t>(i)] = static_cast<int>(heads.size());
        m_nHeadOfCol[heads.size()] = i;
        heads.push_back(i);
    }
    m_model->BeginReset();
    // The column count changes inside a reset bracket so the view drops its old columns cleanly.
    m_nColumns = static_cast<int>(heads.size());
    m_model->SetColumnCount(m_nColumns);
    m_model->EndReset();
    QHeaderView* hv = header();
    // Back to creation order before the positions are applied again.
    for (int c = 0; c < m_nColumns; ++c)
        if (hv->visualIndex(c) != c)
            hv->moveSection(hv->visualIndex(c), c);
    // Every column is at least 1 pixel wide.
    for (int c = 0; c < m_nColumns; ++c)
        hv->resizeSection(c, std::max(1, m_heads[heads[static_cast<std::size_t>(c)]]->m_nPixels));
    // Mode 0 orders the columns visually by m_nPos; the sort is stable, so equal positions keep
    // creation order. Example: columns 0, 1, 2 with positions 2, 0, 1 give the order 1, 2, 0.
    if (m_nMode == 0) {
        std::vector<int> order(heads.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return m_heads[heads[static_cast<std::size_t>(a)]]->m_nPos <
                   m_heads[heads[static_cast<std::size_t>(b)]]->m_nPos;
        });
        // Sections are moved into place from left to right; each move shifts only sections at or
        // after v, so those already placed stay where they are.
        for (int v = 0; v < static_cast<int>(order.size()); ++v)
            if (hv->visualIndex(order[static_cast<std::size_t>(v)]) != v)
                hv->moveSection(hv->visualIndex(order[static_cast<std::size_t>(v)]), v);
    }
    ApplyHeaderArrows();
    viewport()->update();
}

// An out-of-range head makes any two records compare equal.
int CXListCtrl::CompareItems(const CXItem* a, const CXItem* b, int head) const
{
    if (head < 0 || head >= m_heads.GetSize())
        return 0;
    return CompareListItems(a, b, m_heads[head]);
}

// Rebuilds the model through change and then restores what a reset loses. The selection and the
// current row are remembered by record pointer, not by index, because change may reorder, add or
// drop rows.
void CXListCtrl::ResetModel(const std::function<void()>& change, bool keepCurrent)
{
    const std::vector<int> selected = GetSelectedItems();
    std::unordered_set<const CXItem*> keep;
    for (int i : selected)
        keep.insert(m_model->RowAt(i).item);
    // keepCurrent false lets callers leave the list without a current row after the rebuild.
    const int current = keepCurrent ? m_model->ItemOf(currentIndex()) : -1;
    const CXItem* currentItem = current >= 0 ? m_model->RowAt(current).item : nullptr;

    m_model->BeginReset();
    change();
    m_model->EndReset();
    // The flags are zeroed here; the select call below raises selectionChanged, which counts the
    // kept rows again.
    m_selFlags.assign(static_cast<std::size_t>(m_model->RowCount()), 0);
    m_nSelCount = 0;

    if (m_model->IsGrouped()) {
        // expandAll reports every group as expanded; the kept states must survive it.
        m_bRestoring = true;
        expandAll();
        m_bRestoring = false;
        for (int g = 0; g < m_model->GroupCount(); ++g) {
            // Group rows span all columns so their header text uses the full width.
            setFirstColumnSpanned(g, QModelIndex(), true);
            // Groups marked collapsed in the model are folded again after expandAll opened them
            // all.
            if (m_model->GroupAt(g).collapsed)
                collapse(m_model->IndexOfGroup(g));
        }
    }
    if (!keep.empty()) {
        // Runs of adjacent rows become one range each, so a large selection stays cheap.
        QItemSelection sel;
        auto addRun = [&](const QModelIndex& parent, int top, int bottom) {
            sel.append(
                QItemSelectionRange(m_model->index(top, 0, parent), m_model->index(bottom, m_nColumns - 1, parent)));
        };
        // r runs one step past the last row so a run that reaches the end still closes. Example:
        // kept rows 2, 3, 4 and 7 of 8 give the ranges 2–4 and 7–7.
        auto scan = [&](const QModelIndex& parent, int count, const std::function<int(int)>& itemAt) {
            int start = -1;
            for (int r = 0; r <= count; ++r) {
                // itemAt maps a row under the parent to its item index, which is the row's
                // position within the group in grouped mode.
                const bool on = r < count && keep.count(m_model->RowAt(itemAt(r)).item);
                if (on && start < 0)
                    start = r;
                if (!on && start >= 0) {
                    addRun(parent, start, r - 1);
                    start = -1;
                }
            }
        };
        if (m_model->IsGrouped()) {
            for (int g = 0; g < m_model->GroupCount(); ++g) {
                const std::vector<int>& rows = m_model->GroupAt(g).rows;
                scan(m_model->IndexOfGroup(g), static_cast<int>(rows.size()),
                     [&rows](int r) { return rows[static_cast<std::size_t>(r)]; });
            }
        } else {
            scan(QModelIndex(), GetItemCount(), [](int r) { return r; });
        }
        selectionModel()->select(sel, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The first row holding the remembered record becomes current without changing the selection;
    // a row inside a folded group is left alone so it stays hidden.
    if (currentItem)
        for (int i = 0; i < m_model->RowCount(); ++i)
            if (m_model->RowAt(i).item == currentItem) {
                const QModelIndex idx = m_model->IndexOfItem(i);
                if (idx.parent().isValid() && !isExpanded(idx.parent()))
                    break;
                selectionModel()->setCurrentIndex(m_model->IndexOfItem(i), QItemSelectionModel::NoUpdate);
                break;
            }
}

// Sorts the rows by the sort head's key, then regroups in every case so the groups follow the new
// order.
void CXListCtrl::Resort()
{
    const int n = GetItemCount();
    // Sorting runs only with a valid sort head, at least one row, and a sort state other than 0;
    // state 1 is ascending and state 2 descending.
    if (m_nSortHead >= 0 && m_nSortHead < m_heads.GetSize() && n > 0 && m_heads[m_nSortHead]->m_nListSort != 0) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        const CHead* head = m_heads[m_nSortHead];
        const bool desc = head->m_nListSort == 2;
        std::vector<XSortKey> keys;
        keys.reserve(static_cast<std::size_t>(n));
        // Each key is built once per row rather than on every comparison; a row without a record
        // gets an empty key.
        for (int i = 0; i < n; ++i) {
            const CXItem* item = m_model->RowAt(i).item;
            keys.push_back(item ? MakeSortKey(*item, head) : XSortKey());
        }
        std::vector<int> order(static_cast<std::size_t>(n));
        std::iota(order.begin(), order.end(), 0);
        // Stable: equal records keep their relative order, in both directions.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const int r = CompareSortKeys(keys[static_cast<std::size_t>(a)], keys[static_cast<std::size_t>(b)], head);
            return desc ? r > 0 : r < 0;
        });
        // The reorder goes through ResetModel so the selection follows the records to their new
        // places.
        ResetModel([&] { m_model->ReorderRowsData(order); });
        QGuiApplication::restoreOverrideCursor();
        // Scrolls to the first selected row unless part of it is already visible.
        const int first = GetFirstSelected();
        if (first >= 0)
            EnsureVisible(first, true);
    }
    UpdateGroups();
}

// A head of width -1 marks the fill column; with several, the last one wins. The widths of all the
// other columns are summed.
void CXListCtrl::FitFillColumn()
{
    int others = 0, fill = -1;
    for (int c = 0; c < m_nColumns; ++c) {
        if (m_heads[m_nHeadOfCol[static_cast<std::size_t>(c)]]->m_nWidth == -1)
            fill = c;
        else
            others += header()->sectionSize(c);
    }
    if (fill < 0)
        return;
    const int w = FillColumnWidth(viewport()->width(), others, header()->sectionSize(fill));
    // FillColumnWidth returns a negative width when the column should keep its size.
    if (w >= 0)
        header()->resizeSection(fill, w);
}

// Shows the header arrow only for a valid sort head that is shown and has a sort state, pointing
// up for 1 and down for 2.
void CXListCtrl::ApplyHeaderArrows()
{
    const bool sorted = m_nSortHead >= 0 && m_nSortHead < m_heads.GetSize() && m_heads[m_nSortHead]->m_nPos != -1 &&
                        m_heads[m_nSortHead]->m_nListSort != 0;
    header()->setSortIndicatorShown(sorted);
    if (sorted)
        header()->setSortIndicator(m_nColOfHead[static_cast<std::size_t>(m_nSortHead)],
                                   m_heads[m_nSortHead]->m_nListSort == 1 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// A click marks the column for shading and sorts by it. Clicking the sort column again switches 1
// to 2 and anything else to 1. Clicking a new head keeps its previous direction, or starts
// ascending when it had none.
void CXListCtrl::OnHeaderClicked(int column)
{
    if (!HasLayout() || column < 0 || column >= m_nColumns)
        return;
    m_nSelColumn = column;
    viewport()->update();
    // With fewer than two rows there is nothing to order; only the arrow is brought up to date.
    if (GetItemCount() < 2) {
        ApplyHeaderArrows();
        return;
    }
    const int h = m_nHeadOfCol[static_cast<std::size_t>(column)];
    CHead* head = m_heads[h];
    if (h == m_nSortHead) {
        head->m_nListSort = head->m_nListSort == 1 ? 2 : 1;
    } else {
        m_nSortHead = h;
        if (head->m_nListSort == 0)
            head->m_nListSort = 1;
    }
    // Repainting is off while the rows and, on the group column, the groups are reordered, so no
    // half-sorted state is shown.
    setUpdatesEnabled(false);
    Resort();
    if (IsGroupView() && h == m_nGroupHead)
        SortGroups();
    setUpdatesEnabled(true);
}

// ---------------------------------------------------------------------------------------
// Item API

int CXListCtrl::GetItemCount() const { return m_model->RowCount(); }

// Out-of-range indexes give null instead of asserting.
CXItem* CXListCtrl::GetItemData(int i) const { return i >= 0 && i < GetItemCount() ? m_model->RowAt(i).item : nullptr; }

// Keeps m_selFlags and m_nSelCount in step with the view. Flags are resized first in case rows
// were appended. Deselections apply before selections, so a row in both ends selected.
void CXListCtrl::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    m_selFlags.resize(static_cast<std::size_t>(m_model->RowCount()), 0);
    auto apply = [this](const QItemSelection& s, char on) {
        for (const QItemSelectionRange& r : s)
            for (int row = r.top(); row <= r.bottom(); ++row) {
                const int i = m_model->ItemOf(m_model->index(row, 0, r.parent()));
                // Group rows map to -1 and are skipped. The count moves only when a flag actually
                // flips, so overlapping ranges never count a row twice.
                if (i >= 0 && m_selFlags[static_cast<std::size_t>(i)] != on) {
                    m_selFlags[static_cast<std::size_t>(i)] = on;
                    m_nSelCount += on ? 1 : -1;
                }
            }
    };
    apply(deselected, 0);
    apply(selected, 1);
    // The selection timer restarts on each change, delaying OnSelectionTimer until the changes
    // stop.
    m_selTimer.start();
}

int CXListCtrl::GetSelectedCount() const { return m_nSelCount; }

int CXListCtrl::GetFirstSelected() const { return GetNextSelected(-1); }

// Scans the flags linearly from the row after after; with no selection it returns -1 at once.
// Passing -1 starts at row 0.
int CXListCtrl::GetNextSelected(int after) const
{
    if (m_nSelCount == 0)
        return -1;
    for (int i = std::max(0, after + 1); i < static_cast<int>(m_selFlags.size()); ++i)
        if (m_selFlags[static_cast<std::size_t>(i)])
            return i;
    return -1;
}

bool CXListCtrl::IsItemSelected(int i) const
{
    return i >= 0 && i < static_cast<int>(m_selFlags.size()) && m_selFlags[static_cast<std::size_t>(i)];
}

// Walks the flags once, so this costs time in proportion to the row count.
std::vector<int> CXListCtrl::GetSelectedItems() const
{
    std::vector<int> items;
    for (int i = GetFirstSelected(); i >= 0; i = GetNextSelected(i))
        items.push_back(i);
    return items;
}

void CXListCtrl::SetItemSelected(int i, bool selected)
{
    // An invalid index, such as an out-of-range item, selects nothing.
    const QModelIndex idx = m_model->IndexOfItem(i);
    if (idx.isValid())
        selectionModel()->select(idx, (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                          QItemSelectionModel::Rows);
}

// Selects only this row and makes it current without a second selection change. The list scrolls
// only for rows after the first.
void CXListCtrl::SelectOnly(int i)
{
    const QModelIndex idx = m_model->IndexOfItem(i);
    if (!idx.isValid())
        return;
    selectionModel()->select(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
    if (i > 0) {
        EnsureVisible(i, false);
        viewport()->update();
    }
}

// With partialOk, a row that is partly on screen is left where it is.
void CXListCtrl::EnsureVisible(int i, bool partialOk)
{
    const QModelIndex idx = m_model->IndexOfItem(i);
    if (!idx.isValid())
        return;
    if (partialOk && visualRect(idx).intersects(viewport()->rect()))
        return;
    // A row of a collapsed group stays hidden (scrolling to it would expand the group).
    if (idx.parent().isValid() && !isExpanded(idx.parent()))
        return;
    scrollTo(idx, QAbstractItemView::EnsureVisible);
}

bool CXListCtrl::DeleteItem(int i)
{
    if (i < 0 || i >= GetItemCount())
        return false;
    // Goes through RemoveItems so the record also leaves the bound array.
    RemoveItems({i});
    return true;
}

void CXListCtrl::DeleteAllItems()
{
    // Removes every row and, through RemoveItems, every record from the bound array.
    std::vector<int> all(static_cast<std::size_t>(GetItemCount()));
    std::iota(all.begin(), all.end(), 0);
    RemoveItems(all);
}

// Out-of-range indexes are ignored and repeated indexes collapse into one row. The records are
// collected before the rows go, since the model no longer knows them afterwards.
void CXListCtrl::RemoveItems(const std::vector<int>& items)
{
    std::vector<char> doomed(static_cast<std::size_t>(m_model->RowCount()), 0);
    std::unordered_set<CXItem*> records;
    for (int i : items)
        if (i >= 0 && i < GetItemCount()) {
            doomed[static_cast<std::size_t>(i)] = 1;
            if (CXItem* item = m_model->RowAt(i).item)
                records.insert(item);
        }
    ResetModel([&] { m_model->RemoveRowsData(doomed); });
    if (!m_pItems || records.empty())
        return;
    // Each record leaves the bound array once (its first occurrence); the array deletes the
    // records it owns. Rebuilt in one pass, so removing many rows stays linear.
    std::vector<CXItem*> all;
    all.reserve(static_cast<std::size_t>(m_pItems->GetSize()));
    // Records are detached from the end, one at a time, and the list is reversed to restore array
    // order.
    while (!m_pItems->IsEmpty())
        all.push_back(m_pItems->Detach(m_pItems->GetSize() - 1));
    std::reverse(all.begin(), all.end());
    for (CXItem* item : all) {
        // erase succeeds only on the first match, so a later copy of the same pointer stays in the
        // array. The record is deleted only when the array owns its records.
        if (records.erase(item)) {
            if (m_pItems->m_bOwns)
                delete item;
            continue;
        }
        m_pItems->Add(item);
    }
}

// Out-of-range indexes read as unchecked.
bool CXListCtrl::GetCheck(int i) const { return i >= 0 && i < GetItemCount() && m_model->RowAt(i).checked; }

void CXListCtrl::SetCheck(int i, bool checked)
{
    if (i >= 0 && i < GetItemCount())
        m_model->SetChecked(i, checked);
}

// Appends a record: the bound array adopts it, and it starts checked only if it is enabled and
// IsChecked says so. selectMode 1 adds the row to the selection; 2 makes it the only selected row
// and scrolls to it.
int CXListCtrl::AddItem(CXItem* item, int selectMode)
{
    if (m_pItems)
        m_pItems->AddAdopted(item);
    const int i = GetItemCount();
    const bool checked = item->m_bEnabled && item->IsChecked();
    // A grouped list is rebuilt so the new row joins its group; an ungrouped list appends the row
    // directly.
    if (m_model->IsGrouped())
        ResetModel([&] { m_model->AppendRowData(item, checked); });
    else
        m_model->AppendRow(item, checked);
    m_selFlags.resize(static_cast<std::size_t>(m_model->RowCount()), 0);
    // The selection is cleared before the new row is selected, so mode 2 leaves exactly one row
    // selected.
    if (selectMode == 2) {
        selectionModel()->clearSelection();
        EnsureVisible(i, false);
    }
    if (selectMode == 1 || selectMode == 2)
        SetItemSelected(i, true);
    return i;
}

QStringList CXListCtrl::GetRowTexts(int i) const
{
    return i >= 0 && i < GetItemCount() ? m_model->TextsOf(i) : QStringList();
}

// A missing column gives an empty string.
QString CXListCtrl::GetItemText(int i, int column) const { return GetRowTexts(i).value(column); }

int CXListCtrl::GetHeadOfColumn(int column) const
{
    return column >= 0 && column < m_nColumns ? m_nHeadOfCol[static_cast<std::size_t>(column)] : -1;
}

// The logical column shown at each visual position, from left to right.
std::vector<int> CXListCtrl::GetColumnOrder() const
{
    std::vector<int> order;
    for (int v = 0; v < m_nColumns; ++v)
        order.push_back(header()->logicalIndex(v));
    return order;
}

// For each group: its header text, its first item row (-1 if the group is empty) and its row
// count; an ungrouped list gives none.
std::vector<CXListCtrl::XGroupInfo> CXListCtrl::GetGroups() const
{
    std::vector<XGroupInfo> groups;
    if (m_model->IsGrouped())
        for (const XListModel::Group& g : m_model->Groups())
            groups.push_back(
                XGroupInfo{g.header, g.rows.empty() ? -1 : g.rows.front(), static_cast<int>(g.rows.size())});
    return groups;
}

// ---------------------------------------------------------------------------------------
// Groups

bool CXListCtrl::IsGroupView() const { return m_model->IsGrouped(); }

namespace {

// Each head is reached as a CXItem and cast to CHead before the predicate sees it.
template <class Pred> bool AnyHead(const CHeads& heads, Pred pred)
{
    return std::any_of(heads.begin(), heads.end(),
                       [&](const CXItem* h) { return pred(*static_cast<const CHead*>(h)); });
}

// The rows from first on join the groups by their group column's text, each text not met
// before a new group after the others; the groups that take rows get their headers anew.
void GroupRows(const XListModel& model, const CHeads& heads, int groupHead, std::vector<XListModel::Group>& groups,
               int first)
{
    const CHead* gh = heads[groupHead];
    // byId finds the index of each existing group by id, so rows join groups already present.
    std::unordered_map<int, std::size_t> byId;
    for (std::size_t g = 0; g < groups.size(); ++g)
        byId.emplace(groups[g].id, g);
    // the text of each group that takes rows, as its last row gives it
    std::unordered_map<int, QString> texts;
    for (int i = first; i < model.RowCount(); ++i) {
        const CXItem* item = model.RowAt(i).item;
        const QString text = item ? item->GetGroupText(gh) : QString();
        // Rows whose texts give the same GroupIdOf id share a group; the text stored for the
        // header is the one from the group's last row.
        const int id = GroupIdOf(text);
        texts[id] = text;
        auto [it, added] = byId.emplace(id, groups.size());
        // An unknown id opens a new, unfolded group after the existing ones.
        if (added)
            groups.push_back(XListModel::Group{id, QString(), {}, false});
        groups[it->second].rows.push_back(i);
    }
    // Only groups that took rows get new headers, built from their text and all their records; the
    // others keep their header text.
    for (XListModel::Group& g : groups) {
        const auto text = texts.find(g.id);
        if (text == texts.end())
            continue;
        std::vector<const CXItem*> items;
        items.reserve(g.rows.size());
        for (int r : g.rows)
            items.push_back(model.RowAt(r).item);
        g.header = GroupHeaderText(heads, groupHead, text->second, items);
    }
}

} // namespace

// Grouping needs a groupable list with more than two columns and at least one head that CanGroup.
bool CXListCtrl::HasGroupColumns() const
{
    return m_bGroupable && m_nColumns > 2 && AnyHead(m_heads, [](const CHead& h) { return h.CanGroup(); });
}

// Calculation columns count only outside dialogs.
bool CXListCtrl::HasCalcColumns() const
{
    return !BoundDialogOf(this) && AnyHead(m_heads, [](const CHead& h) { return h.CanCalc(); });
}

// True when any shown head has a unit text.
bool CXListCtrl::HasUnitColumns() const
{
    return AnyHead(m_heads, [](const CHead& h) { return h.m_nPos != -1 && !h.m_strUnit.isEmpty(); });
}

// Clears each record's display order to -1, then rebuilds the groups from every row. Grouping is
// dropped unless grouping is possible, the group head is valid and there are rows.
void CXListCtrl::UpdateGroups()
{
    for (int i = 0; i < m_model->RowCount(); ++i)
        if (CXItem* item = m_model->RowAt(i).item)
            item->m_nDispOrder = -1;
    ApplyHeaderArrows();
    const bool want = HasGroupColumns() && m_nGroupHead >= 0 && m_nGroupHead < m_heads.GetSize() && GetItemCount() > 0;
    ResetModel([&] {
        if (!want) {
            m_model->ClearGroupsData();
            return;
        }
        std::vector<XListModel::Group> groups;
        // Existing groups keep their place and state; new ones follow in order of first rows.
        if (m_model->IsGrouped())
            for (const XListModel::Group& g : m_model->Groups())
                groups.push_back(XListModel::Group{g.id, QString(), {}, g.collapsed});
        GroupRows(*m_model, m_heads, m_nGroupHead, groups, 0);
        std::erase_if(groups, [](const XListModel::Group& g) { return g.rows.empty(); });
        m_model->SetGroupsData(std::move(groups));
    });
    const int first = GetFirstSelected();
    if (first >= 0)
        EnsureVisible(first, true);
    // The fill column is refitted because grouping can change the viewport's width.
    FitFillColumn();
    viewport()->update();
}

// Appends the array's records from first on without a full rebuild. Returns false when the caller
// must rebuild instead: a sort is active, the row count is not first, the rows don't match the
// array in order, the groups are out of first-row order, or grouping would switch on or off with
// rows present.
bool CXListCtrl::AppendItems(int first)
{
    const int n = m_pItems ? m_pItems->GetSize() : 0;
    // the present rows must be the records before first, in the array's order, as SetItems
    // leaves an unsorted list; its groups in the order of their first rows
    const bool sorted = m_nSortHead >= 0 && m_nSortHead < m_heads.GetSize() && m_heads[m_nSortHead]->m_nListSort != 0;
    if (sorted || first != GetItemCount() || first > n)
        return false;
    for (int i = 0; i < first; ++i)
        if (m_model->RowAt(i).item != m_pItems->GetAt(i))
            return false;
    const std::vector<XListModel::Group>& present = m_model->Groups();
    for (std::size_t g = 1; g < present.size(); ++g)
        if (present[g].rows.front() <= present[g - 1].rows.front())
            return false;
    const bool grouped = HasGroupColumns() && m_nGroupHead >= 0 && m_nGroupHead < m_heads.GetSize() && n > 0;
    if (m_model->IsGrouped() != grouped && first > 0)
        return false;
    // Nothing left to append counts as success.
    if (first == n)
        return true;
    // without a current row and with the groups open, as a list set anew has them
    ResetModel(
        [&] {
            m_model->AppendRowsData(*m_pItems, first);
            if (!grouped)
                return;
            // Existing groups are reopened and take the new rows; new texts add groups after them.
            std::vector<XListModel::Group> groups = m_model->Groups();
            for (XListModel::Group& g : groups)
                g.collapsed = false;
            GroupRows(*m_model, m_heads, m_nGroupHead, groups, first);
            m_model->SetGroupsData(std::move(groups));
        },
        false);
    FitFillColumn();
    viewport()->update();
    return true;
}

// Orders the groups by comparing their first rows on the group head; an ungrouped list is left
// alone.
void CXListCtrl::SortGroups()
{
    if (!m_model->IsGrouped())
        return;
    ResetModel([&] {
        m_model->SortGroupsData([&](const XListModel::Group& a, const XListModel::Group& b) {
            return CompareItems(GetItemData(a.rows.front()), GetItemData(b.rows.front()), m_nGroupHead) < 0;
        });
    });
}

// Only bit 0 is used: in mask it says the folded state is being set, in state it means folded.
// Every group with the id is updated in both model and view.
void CXListCtrl::SetGroupState(int groupId, int mask, int state)
{
    for (int g = 0; g < m_model->GroupCount(); ++g)
        if (m_model->GroupAt(g).id == groupId && (mask & 1)) {
            const bool collapse = state & 1;
            m_model->SetGroupCollapsed(g, collapse);
            setExpanded(m_model->IndexOfGroup(g), !collapse);
        }
}

// ---------------------------------------------------------------------------------------
// Painting, mouse, keys

QString CXListCtrl::EmptyText() const
{
    // Modes other than 0 show a fixed prefix with the heads' item type. Mode 0 shows a message
    // naming the active module, or nothing when there is no module name.
    if (m_nMode != 0)
        return QStringLiteral("无") + m_heads.m_strItemType;
    const QString module = s_activeModuleName ? s_activeModuleName() : QString();
    return module.isEmpty() ? QString() : FormatString(u"未找到符合查询条件的%s。", module);
}

// spanScale is cleared at the start of each paint pass, so values records share through m_draw are
// recomputed for the rows painted in this pass.
void CXListCtrl::paintEvent(QPaintEvent* e)
{
    static_cast<XListDelegate*>(itemDelegate())->m_draw.spanScale.clear();
    QTreeView::paintEvent(e);
    // An empty list shows its message centred, inset 20 pixels, in the disabled text colour; an
    // empty message draws nothing.
    if (GetItemCount() == 0) {
        const QString text = EmptyText();
        if (text.isEmpty())
            return;
        QPainter p(viewport());
        p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
        p.setFont(font());
        p.drawText(viewport()->rect().adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextSingleLine, text);
    }
}

// The strip and the fill column both depend on the list's size.
void CXListCtrl::resizeEvent(QResizeEvent* e)
{
    QTreeView::resizeEvent(e);
    LayoutCmds();
    FitFillColumn();
}

// GetCmdCount reports 0 while disabled, so enabling or disabling shows or hides the strip.
void CXListCtrl::changeEvent(QEvent* e)
{
    QTreeView::changeEvent(e);
    if (e->type() == QEvent::EnabledChange)
        LayoutCmds();
}

namespace {

// The same rectangle the delegate reserves for the glyph in column 0.
QRect IconRect(const QRect& cell, int imageMode)
{
    return QRect(cell.left(), cell.top(), ImageWidth(imageMode), cell.height());
}

} // namespace

// In modes 2 and up, a press on a row's glyph toggles its check before the base class changes the
// selection. Any press on the rows clears the header-chosen column shading.
void CXListCtrl::mousePressEvent(QMouseEvent* e)
{
    const QModelIndex idx = indexAt(e->position().toPoint());
    const int item = m_model->ItemOf(idx);
    if (m_nImageMode >= 2 && item >= 0 && !IsReadOnly()) {
        const QRect cell = visualRect(idx.siblingAtColumn(0));
        if (IconRect(cell, m_nImageMode).contains(e->position().toPoint()))
            ToggleCheck(item);
    }
    m_nSelColumn = -1;
    QTreeView::mousePressEvent(e);
}

// Tracks which row's glyph is under the pointer and repaints only when that changes.
void CXListCtrl::mouseMoveEvent(QMouseEvent* e)
{
    if (m_nImageMode >= 2) {
        const QModelIndex idx = indexAt(e->position().toPoint());
        const int item = m_model->ItemOf(idx);
        const int hot =
            item >= 0 && IconRect(visualRect(idx.siblingAtColumn(0)), m_nImageMode).contains(e->position().toPoint())
                ? item
                : -1;
        if (hot != m_nHotItem) {
            m_nHotItem = hot;
            viewport()->update();
        }
    }
    QTreeView::mouseMoveEvent(e);
}

void CXListCtrl::mouseReleaseEvent(QMouseEvent* e) { QTreeView::mouseReleaseEvent(e); }

// Double-clicking a group row folds or unfolds it; on other rows it posts the first default
// command with an id, and only without one does the base class handle it.
void CXListCtrl::mouseDoubleClickEvent(QMouseEvent* e)
{
    const QModelIndex idx = indexAt(e->position().toPoint());
    const int group = m_model->GroupOf(idx);
    if (group >= 0) {
        setExpanded(idx, !isExpanded(idx));
        return;
    }
    for (auto& cmd : m_cmds)
        if (cmd->m_bDefault && cmd->m_nID) {
            XPostCommand(this, cmd->m_nID);
            return;
        }
    QTreeView::mouseDoubleClickEvent(e);
}

void CXListCtrl::keyPressEvent(QKeyEvent* e)
{
    // Space toggles the first selected row's check in modes 2 and up on an editable list, and is
    // consumed even when no row is selected.
    if (e->key() == Qt::Key_Space && m_nImageMode >= 2 && !IsReadOnly()) {
        const int first = GetFirstSelected();
        if (first >= 0)
            ToggleCheck(first);
        return;
    }
    if (e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier) {
        // While nothing is chosen, the first Up or Down chooses the row the focus rests on
        // (the first, when the list was reached by Tab) rather than passing over it
        if ((e->key() == Qt::Key_Down || e->key() == Qt::Key_Up) && GetSelectedCount() == 0) {
            const int item = m_model->ItemOf(currentIndex());
            if (item >= 0) {
                SelectOnly(item);
                return;
            }
        }
        const bool open = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_F2;
        const QModelIndex idx = currentIndex();
        // Enter and F2 on a row open it as a double-click does; on a group Enter folds it
        if (open && !(idx.isValid() && m_model->GroupOf(idx) >= 0) && GetSelectedCount() > 0)
            for (auto& cmd : m_cmds)
                if (cmd->m_bDefault && cmd->m_nID) {
                    XPostCommand(this, cmd->m_nID);
                    return;
                }
        // Insert posts the add-item command only when the list has a button for it and is
        // editable.
        if (e->key() == Qt::Key_Insert && !IsReadOnly())
            for (auto& cmd : m_cmds)
                if (cmd->m_nID == ID_LIST_ADDITEM) {
                    XPostCommand(this, ID_LIST_ADDITEM);
                    return;
                }
    }
    QTreeView::keyPressEvent(e);
}

// In mode 2 (radio) exactly this row ends checked, and only rows whose state differs are set.
// Otherwise the row flips, but a row with a disabled or missing record is set unchecked.
void CXListCtrl::ToggleCheck(int item)
{
    if (m_nImageMode == 2) {
        for (int i = 0; i < GetItemCount(); ++i)
            if (GetCheck(i) != (i == item))
                SetCheck(i, i == item);
    } else {
        const CXItem* record = GetItemData(item);
        SetCheck(item, record && record->m_bEnabled ? !GetCheck(item) : false);
    }
}

bool CXListCtrl::viewportEvent(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        // An empty tip text hides any tooltip; returning true keeps the base class from showing
        // one of its own.
        const QString text = TipTextAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), WrapTip(text), viewport());
        return true;
    }
    return QTreeView::viewportEvent(e);
}

// Group rows get a fixed hint; item rows get their record's status text; anything else gets empty
// text.
QString CXListCtrl::TipTextAt(const QPoint& pos) const
{
    const QModelIndex idx = indexAt(pos);
    if (m_model->GroupOf(idx) >= 0)
        return QStringLiteral("双击可以收缩或展开分组行。");
    const int item = m_model->ItemOf(idx);
    return item >= 0 && GetItemData(item) ? GetItemData(item)->GetStatusText() : QString();
}

// Empty text for a column without a head.
QString CXListCtrl::HeaderTipAt(int column) const
{
    const int h = GetHeadOfColumn(column);
    return h >= 0 ? HeaderTipText(*m_heads[h]) : QString();
}

bool CXListCtrl::event(QEvent* e)
{
    if (e->type() == QEvent::Paint) {
        // The base class paints first; the combo-style frame is then drawn on the widget over the
        // plain border.
        const bool handled = QTreeView::event(e);
        // A read-only list in a dialog, without buttons, is framed like a read-only combo box.
        if (BoundDialogOf(this) && isEnabled() && IsReadOnly() && GetCmdCount() == 0) {
            QPainter p(this);
            DrawComboFrame(&p, rect(), false, nullptr);
        }
        return handled;
    }
    // Command events are consumed whether or not they carry an id; only a nonzero id is
    // dispatched.
    if (e->type() == XCommandEvent::EventType()) {
        auto* ce = static_cast<XCommandEvent*>(e);
        if (ce->m_nID)
            DispatchOwnCommand(ce->m_nID);
        return true;
    }
    return QTreeView::event(e);
}

// ---------------------------------------------------------------------------------------
// Command buttons

int CXListCtrl::GetCmdCount() const
{
    // A disabled or read-only list counts no commands, so it shows no strip and keeps no margin
    // for one. Only m_bShown is counted here, not the id.
    if (!isEnabled() || IsReadOnly())
        return 0;
    return static_cast<int>(std::count_if(m_cmds.begin(), m_cmds.end(), [](const auto& c) { return c->m_bShown; }));
}

CXCmd* CXListCtrl::AddCmd(CXCmd* cmd)
{
    // The list takes ownership of cmd through m_cmds and returns the same pointer for the caller
    // to configure.
    m_cmds.emplace_back(cmd);
    LayoutCmds();
    updateGeometry(); // a longer strip wants a taller list
    return cmd;
}

void CXListCtrl::updateGeometries()
{
    QTreeView::updateGeometries();
    // The tree view keeps only the header's margin; the strip's is added to it.
    if (GetCmdCount() > 0) {
        const int top = header()->isHidden() ? 0 : header()->sizeHint().height();
        setViewportMargins(0, top, RowHeight(), 0);
        const QRect vg = viewport()->geometry();
        header()->setGeometry(vg.left(), vg.top() - top, vg.width(), top);
    }
}

// The minimum width holds all columns, the strip, both frame edges and a vertical scroll bar.
// Example: 300 pixels of columns, a 20-pixel strip, a 1-pixel frame and a 17-pixel bar give 339.
void CXListCtrl::KeepRoomForColumns()
{
    int columns = 0;
    for (int c = 0; c < m_nColumns; ++c)
        columns += header()->sectionSize(c);
    const int strip = GetCmdCount() > 0 ? RowHeight() : 0; // as updateGeometries leaves it
    setMinimumWidth(columns + strip + 2 * frameWidth() + verticalScrollBar()->sizeHint().width());
}

QSize CXListCtrl::minimumSizeHint() const
{
    const QSize least = QTreeView::minimumSizeHint();
    const int h = RowHeight();
    const int top = header()->isHidden() ? 0 : header()->sizeHint().height();
    const int buttons = GetCmdCount() > 0
                            ? static_cast<int>(std::count_if(m_cmds.begin(), m_cmds.end(),
                                                             [](const auto& c) { return c->m_nID && c->m_bShown; }))
                            : 0;
    // Room for the header and three rows, or for every button stacked, whichever is taller.
    // Example: a 24-pixel header, 20-pixel rows and 5 buttons give max(84, 100) = 100.
    const int rows = std::max(top + 3 * h, buttons * h);
    return {least.width(),
            std::max(least.height(), rows + horizontalScrollBar()->sizeHint().height() + 2 * frameWidth())};
}

void CXListCtrl::LayoutCmds()
{
    const int h = RowHeight();
    const bool strip = GetCmdCount() > 0;
    // updateGeometries runs first so the viewport's geometry already includes the strip's margin.
    updateGeometries();
    m_strip->setVisible(strip);
    if (!strip)
        return;
    // beside the rows: left of the vertical bar and above the horizontal one, which the
    // scroll area puts at its edges, outside the rows' margin the strip stands in
    const QRect inner = contentsRect();
    const QScrollBar* below = horizontalScrollBar();
    // The strip ends just above the horizontal scroll bar when that bar is visible, and at the
    // bottom of the contents otherwise.
    const int bottom = below->isVisibleTo(this) ? below->mapTo(this, QPoint(0, 0)).y() - 1 : inner.bottom();
    m_strip->setGeometry(viewport()->geometry().right() + 1, inner.top(), h, bottom - inner.top() + 1);
    // Buttons stack from the top, one row square each. Hidden ones, or ones without an id, get an
    // empty rectangle, so CmdAt never hits them.
    int top = 0;
    for (auto& cmd : m_cmds) {
        if (!cmd->m_nID || !cmd->m_bShown) {
            cmd->m_rc = QRect();
            continue;
        }
        cmd->m_rc = QRect(0, top, h, h);
        top += h;
    }
    m_strip->update();
}

// pos is in the strip's coordinates, the space of each m_rc. The first shown, enabled command with
// an id that contains it wins.
CXCmd* CXListCtrl::CmdAt(const QPoint& pos) const
{
    for (const auto& cmd : m_cmds)
        if (cmd->m_nID && cmd->m_bShown && cmd->m_bEnabled && cmd->m_rc.contains(pos))
            return cmd.get();
    return nullptr;
}

QWidget* CXListCtrl::Strip() const { return m_strip; }
