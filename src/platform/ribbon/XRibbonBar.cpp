/*
 * Builds a ribbon widget from a static definition. It has a quick access toolbar, a row with the
 * application button, category tabs and a switch button, and a stack of category pages. Each page
 * is made of panels of buttons, combos and drop-downs, all driven by actions the caller maps from
 * command ids. Panels are fitted to the stack's width from the right, first with small buttons and
 * then folded into single menu buttons. Key tips appear as labels on Alt in three levels: the top
 * row, the current page's elements, then a folded panel's menu.
 */
#include "XRibbonBar.h"

#include <algorithm>

#include <QtCore/QEvent>
#include <QtGui/QAction>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

namespace {

// Each watched widget carries its element id under this property name. The context menus read it
// back.
const char* kElementId = "ribbonElementId";

// (drop-down id, entry id) -> the icon the entry had: run-time entries keep the icons of the
// entries they replace.
std::map<std::pair<int, int>, QIcon>& ImageMemory()
{
    // Shared by every ribbon in the program. Entries are only added or overwritten, so a
    // remembered icon stays until exit.
    static std::map<std::pair<int, int>, QIcon> memory;
    return memory;
}

QFrame* VerticalLine(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setObjectName(QStringLiteral("ribbonLine"));
    return line;
}

// A button shows its action's state but its own label: the definition's text, not the
// action's (which menus show with its accelerator).
void Bind(QToolButton* b, QAction* a)
{
    // The button triggers the action itself instead of taking it as its default action, so its
    // label stays the definition's.
    QObject::connect(b, &QToolButton::clicked, a, [a] { a->trigger(); });
    auto sync = [b, a] {
        b->setEnabled(a->isEnabled());
        b->setCheckable(a->isCheckable());
        if (a->isCheckable())
            b->setChecked(a->isChecked());
        b->setIcon(a->icon());
        b->setToolTip(a->toolTip());
    };
    // The button is the connection's context, so the sync stops when the button dies. It also runs
    // once now, so the button starts in the action's state.
    QObject::connect(a, &QAction::changed, b, sync);
    sync();
}

} // namespace

XRibbonMetrics XRibbonMetrics::ForDpi(int dpi, int rowHeight)
{
    XRibbonMetrics m;
    // Icon sizes scale from 96 dpi with integer division. Example: at 144 dpi they are 24 and 48
    // pixels.
    m.smallIcon = 16 * dpi / 96;
    m.largeIcon = 32 * dpi / 96;
    m.rowHeight = rowHeight;
    return m;
}

XRibbonBar::XRibbonBar(XRibbonDef def, ActionFor actionFor, const XRibbonMetrics& metrics, QWidget* parent)
    : QWidget(parent), m_def(std::move(def)), m_actionFor(std::move(actionFor)), m_metrics(metrics)
{
    setObjectName(QStringLiteral("RibbonBar"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    m_qat = new QToolBar(this);
    m_qat->setObjectName(QStringLiteral("QuickAccessToolbar"));
    m_qat->setIconSize(QSize(m_metrics.smallIcon, m_metrics.smallIcon));
    // The toolbar is filtered so that its context menu can report which action was hit.
    m_qat->installEventFilter(this);
    m_qatCustomize = new QToolButton(this);
    m_qatCustomize->setObjectName(QStringLiteral("QatCustomize"));
    m_qatCustomize->setArrowType(Qt::DownArrow);
    m_qatCustomize->setAutoRaise(true);
    // The customize arrow asks for the context menu with id 0, at its lower left corner.
    connect(m_qatCustomize, &QToolButton::clicked, this, [this] {
        emit contextMenuWanted(m_qatCustomize->mapToGlobal(QPoint(0, m_qatCustomize->height())), 0,
                               XRibbonHit::Customize);
    });

    auto* tabRow = new QWidget(this);
    tabRow->setObjectName(QStringLiteral("RibbonTabRow"));
    auto* tabLayout = new QHBoxLayout(tabRow);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    tabLayout->setSpacing(0);
    m_appButton = new QToolButton(tabRow);
    m_appButton->setObjectName(QStringLiteral("RibbonApplicationButton"));
    m_appButton->setText(m_def.mainLabel);
    m_appButton->setPopupMode(QToolButton::InstantPopup);
    m_appButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Example: with a row height of 22, the application button is at least 55 pixels wide.
    m_appButton->setMinimumWidth(m_metrics.rowHeight * 5 / 2);
    auto* appMenu = new QMenu(m_appButton);
    FillMenu(appMenu, m_def.mainItems);
    m_appButton->setMenu(appMenu);
    // Key 0 in m_menus is the application menu. Button(0) returns the application button, and
    // SetMenuItems refuses id 0.
    m_menus[0] = appMenu;
    tabLayout->addWidget(m_appButton);
    m_tabs = new QTabBar(tabRow);
    m_tabs->setObjectName(QStringLiteral("RibbonTabs"));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->installEventFilter(this);
    tabLayout->addWidget(m_tabs);
    tabLayout->addStretch(1);
    m_switch = MakeButton(m_def.switchButton, false);
    m_switch->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tabLayout->addWidget(m_switch);

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("RibbonPanels"));
    // Context categories get no tab and no page. This keeps the tab index, the m_stack index,
    // m_pages and m_tabCategories aligned.
    for (const XRibbonCategory& c : m_def.categories) {
        if (c.context)
            continue;
        m_tabCategories.push_back(&c);
        m_tabs->addTab(c.label);
        m_stack->addWidget(BuildCategory(c));
    }
    connect(m_tabs, &QTabBar::currentChanged, m_stack, &QStackedWidget::setCurrentIndex);
    // While minimized, a click on the current tab toggles the dropped-down pages; a click on
    // another tab drops them down.
    connect(m_tabs, &QTabBar::tabBarClicked, this, [this](int index) {
        if (m_bMinimized && index >= 0) {
            m_bDropped = !m_bDropped || index != m_tabs->currentIndex();
            m_stack->setVisible(m_bDropped);
        }
    });
    // A double click on a tab toggles the minimized state. Empty tab-bar space gives index -1 and
    // does nothing.
    connect(m_tabs, &QTabBar::tabBarDoubleClicked, this, [this](int index) {
        if (index >= 0)
            SetMinimized(!m_bMinimized);
    });

    m_layout->addWidget(m_qat);
    m_layout->addWidget(tabRow);
    m_layout->addWidget(m_stack);
    // The customize button is the toolbar's anchor action, and RebuildQat inserts every command
    // before it, so it stays last.
    m_qatCustomizeAction = m_qat->addWidget(m_qatCustomize);
    installEventFilter(this);
    // Ids the definition does not know are dropped. Id 0 stands for a separator.
    SetQatCommands(m_def.qat);

    // "CTRL+O" and the like are shortcuts, held by the ribbon so they work wherever the
    // focus is in its window
    auto addShortcuts = [this](const std::vector<XRibbonElement>& elements, auto& self) -> void {
        for (const XRibbonElement& e : elements) {
            // Only key tips containing '+' become shortcuts. The others are shown as key tips
            // after Alt.
            if (e.keyTip.contains(QLatin1Char('+')))
                if (QAction* a = m_actionFor(e.id)) {
                    a->setShortcut(QKeySequence::fromString(e.keyTip, QKeySequence::PortableText));
                    addAction(a);
                }
            // The self-passing lambda recurses into nested items at any depth, so shortcuts inside
            // rows and menus are found too.
            self(e.items, self);
        }
    };
    addShortcuts(m_def.mainItems, addShortcuts);
    // The categories are walked here whether or not they are context ones, so a context category's
    // shortcuts work too.
    for (const XRibbonCategory& c : m_def.categories)
        for (const XRibbonPanel& p : c.panels)
            addShortcuts(p.elements, addShortcuts);
    // the key tips follow Alt wherever the focus is in the ribbon's window
    qApp->installEventFilter(this);
}

XRibbonBar::~XRibbonBar() = default;

QWidget* XRibbonBar::BuildCategory(const XRibbonCategory& category)
{
    auto* page = new QWidget(m_stack);
    page->setObjectName(QStringLiteral("RibbonCategory"));
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    PageView view;
    view.page = page;
    for (const XRibbonPanel& p : category.panels) {
        // Each panel is built knowing its page index and its own index. The page index is
        // m_pages.size() because this view is appended only at the end.
        view.panels.push_back(BuildPanel(p, m_pages.size(), view.panels.size()));
        row->addWidget(view.panels.back().box);
        // A vertical line follows every panel, including the last.
        row->addWidget(VerticalLine(page));
    }
    row->addStretch(1);
    m_pages.push_back(std::move(view));
    return page;
}

XRibbonBar::PanelView XRibbonBar::BuildPanel(const XRibbonPanel& panel, std::size_t page, std::size_t index)
{
    PanelView v;
    v.def = &panel;
    // Created without a parent; BuildCategory adds it to the page's layout, which reparents it.
    v.box = new QWidget;
    v.box->setObjectName(QStringLiteral("RibbonPanel"));
    auto* outer = new QVBoxLayout(v.box);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    v.content = new QWidget(v.box);
    v.content->setObjectName(QStringLiteral("RibbonPanelContent"));
    v.columns = new QHBoxLayout(v.content);
    v.columns->setContentsMargins(0, 0, 0, 0);
    v.columns->setSpacing(1);
    outer->addWidget(v.content, 1);
    v.label = new QLabel(panel.label, v.box);
    v.label->setAlignment(Qt::AlignCenter);
    v.label->setObjectName(QStringLiteral("RibbonPanelLabel"));

    for (const XRibbonElement& e : panel.elements) {
        if (e.kind == XRibbonElement::Kind::Separator) {
            // A separator keeps a null widget, so that LayOutPanel can end a column there.
            v.elements.push_back({&e, nullptr});
            continue;
        }
        QWidget* w = BuildElement(e, e.large);
        w->setParent(v.content);
        v.elements.push_back({&e, w});
        // hasLarge marks the panels that FitPanels can turn to small buttons. A combo at this
        // level, or one level down in an element's items, keeps the panel from folding.
        v.hasLarge = v.hasLarge || e.large;
        // a box to type in cannot stand as a menu entry
        if (e.kind == XRibbonElement::Kind::Combo || std::ranges::any_of(e.items, [](const XRibbonElement& sub) {
                return sub.kind == XRibbonElement::Kind::Combo;
            }))
            v.collapsible = false;
    }

    // folded, the panel is one large button with its name, its commands a menu
    v.folded = new QToolButton(v.box);
    v.folded->setObjectName(QStringLiteral("RibbonPanelButton"));
    v.folded->setAutoRaise(true);
    v.folded->setText(panel.label);
    v.folded->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    v.folded->setIconSize(QSize(m_metrics.largeIcon, m_metrics.largeIcon));
    v.folded->setPopupMode(QToolButton::InstantPopup);
    v.folded->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // Example: with 32 and 16 pixel icons and a label 50 pixels wide, the folded button is at
    // least 66 pixels wide.
    v.folded->setMinimumWidth(std::max(m_metrics.largeIcon, v.folded->fontMetrics().horizontalAdvance(panel.label)) +
                              m_metrics.smallIcon);
    // The folded button takes the icon of the first element whose action has one. Elements with id
    // 0 are skipped.
    for (const XRibbonElement& e : panel.elements)
        if (QAction* a = e.id ? m_actionFor(e.id) : nullptr; a && !a->icon().isNull()) {
            v.folded->setIcon(a->icon());
            break;
        }
    // The aboutToShow handler finds its panel by page and panel index, not by reference, because
    // m_pages and its panel vectors still grow after this call and move their elements.
    v.foldedMenu = new QMenu(v.folded);
    v.folded->setMenu(v.foldedMenu);
    // filled as it opens: the drop-downs' entries change with the active window
    connect(v.foldedMenu, &QMenu::aboutToShow, this,
            [this, page, index] { FillFoldedMenu(m_pages[page].panels[index]); });
    // Closing the menu that the key tips opened ends the key tips.
    connect(v.foldedMenu, &QMenu::aboutToHide, this, [this, menu = v.foldedMenu] {
        if (m_keyTipMenu == menu)
            HideKeyTips();
    });
    // Id 0 makes a right click on the folded button report empty space.
    Watch(v.folded, 0);
    v.folded->hide();
    outer->addWidget(v.folded, 1);
    outer->addWidget(v.label);

    LayOutPanel(v);
    // The height is fixed at three rows, plus the label, plus 4 pixels. Example: rows of 22 and a
    // 16 pixel label give 86.
    v.box->setFixedHeight(m_metrics.rowHeight * 3 + v.label->sizeHint().height() + 4);
    return v;
}

void XRibbonBar::StyleButton(QToolButton* b, bool large)
{
    // A large button is three rows tall, grows with the panel and is at least max(large icon,
    // label width) plus half a small icon wide. Example: 68 for a 60 pixel label with 32 and 16
    // pixel icons.
    if (large) {
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setIconSize(QSize(m_metrics.largeIcon, m_metrics.largeIcon));
        b->setMaximumHeight(QWIDGETSIZE_MAX);
        b->setMinimumHeight(m_metrics.rowHeight * 3);
        // the label under the icon is never cut short
        b->setMinimumWidth(std::max(m_metrics.largeIcon, b->fontMetrics().horizontalAdvance(b->text())) +
                           m_metrics.smallIcon / 2);
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    } else {
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setIconSize(QSize(m_metrics.smallIcon, m_metrics.smallIcon));
        // Clears the width that a large style set, so that a button restyled small can narrow
        // again.
        b->setMinimumWidth(0);
        b->setFixedHeight(m_metrics.rowHeight);
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
}

void XRibbonBar::LayOutPanel(PanelView& v)
{
    // Empties the column layout before rebuilding it. Nested column layouts are emptied and
    // deleted as well, but their widgets are only detached.
    while (QLayoutItem* item = v.columns->takeAt(0)) {
        if (QLayout* column = item->layout())
            while (QLayoutItem* inColumn = column->takeAt(0))
                delete inColumn;
        delete item; // the widgets stay, children of the panel
    }
    // small elements stack three to a column; a large one or a separator ends the column
    const bool large = v.size == PanelSize::Large;
    QVBoxLayout* column = nullptr;
    int inColumn = 0;
    auto endColumn = [&] {
        if (column)
            column->addStretch(1);
        column = nullptr;
        inColumn = 0;
    };
    // Example: small, small, separator, small, small, small, small gives columns of 2, 3 and 1.
    for (const auto& [e, w] : v.elements) {
        if (!w) {
            endColumn();
            continue;
        }
        // A large element is restyled on every layout, so it follows the panel between Large and
        // Small.
        if (e->large) {
            if (auto* b = qobject_cast<QToolButton*>(w))
                StyleButton(b, large);
            if (large) {
                endColumn();
                v.columns->addWidget(w);
                continue;
            }
        }
        // A new column starts at the first element, after a separator or a large element, and
        // after every three small ones.
        if (!column || inColumn == 3) {
            endColumn();
            column = new QVBoxLayout;
            column->setSpacing(0);
            v.columns->addLayout(column);
        }
        column->addWidget(w, 0, Qt::AlignLeft);
        ++inColumn;
    }
    endColumn();
    // The layout is invalidated so that the size hint FitPanels reads next reflects the new
    // arrangement.
    v.columns->invalidate();
    v.content->updateGeometry();
}

void XRibbonBar::SetPanelSize(PanelView& v, PanelSize size)
{
    if (v.size == size)
        return;
    // Leaving Collapsed shows the content and label again. Between Large and Small only the layout
    // is rebuilt.
    const bool wasFolded = v.size == PanelSize::Collapsed;
    v.size = size;
    if (size == PanelSize::Collapsed) {
        v.content->hide();
        v.label->hide();
        v.folded->show();
    } else {
        if (wasFolded) {
            v.folded->hide();
            v.content->show();
            v.label->show();
        }
        LayOutPanel(v);
    }
    v.box->updateGeometry();
}

void XRibbonBar::FillFoldedMenu(PanelView& v)
{
    QMenu* menu = v.foldedMenu;
    for (QAction* a : menu->actions()) {
        menu->removeAction(a); // the commands' actions are shared; only the menu's separators go
        if (a->isSeparator() && a->parent() == menu)
            delete a;
    }
    // Rows are flattened into the menu. An element with a drop-down becomes a submenu titled and
    // enabled like its action; any other element adds its action. An id that maps to no action
    // adds nothing.
    auto add = [&](const std::vector<XRibbonElement>& elements, auto& self) -> void {
        for (const XRibbonElement& e : elements) {
            using K = XRibbonElement::Kind;
            if (e.kind == K::Separator) {
                menu->addSeparator();
            } else if (e.kind == K::Row) {
                self(e.items, self);
            } else if (QMenu* sub = DropDownMenu(e.id)) {
                QAction* a = m_actionFor(e.id);
                sub->setTitle(e.label.isEmpty() && a ? a->text() : e.label);
                if (a) {
                    sub->setIcon(a->icon());
                    sub->menuAction()->setEnabled(a->isEnabled());
                }
                // The drop-down's own menu is added, so the entries shown are the ones it holds at
                // this moment.
                menu->addMenu(sub);
            } else if (QAction* a = m_actionFor(e.id)) {
                menu->addAction(a);
            }
        }
    };
    add(v.def->elements, add);
}

void XRibbonBar::FitPanels(PageView& page, int room)
{
    // A page with no width yet is left as it is.
    if (room <= 0)
        return;
    // what the panels ask for as they are now, from their buttons' own size hints
    auto needed = [&page] {
        page.page->layout()->invalidate();
        return page.page->layout()->sizeHint().width();
    };
    // Each fit starts from all panels Large, so widening the window brings large buttons back.
    for (PanelView& v : page.panels)
        SetPanelSize(v, PanelSize::Large);
    // too wide: the panels from the right take small buttons, then fold up, until it fits
    for (auto it = page.panels.rbegin(); it != page.panels.rend() && needed() > room; ++it)
        if (it->hasLarge)
            SetPanelSize(*it, PanelSize::Small);
    // The folding pass starts again from the rightmost panel once shrinking buttons is not enough.
    // Each step rechecks the width and stops at the first fit. Panels that may not fold stay open,
    // so a page can remain wider than the room. Example: panels needing 300 against a room of 250:
    // the rightmost large panel goes small, and if that gives 240 the rest stay large.
    for (auto it = page.panels.rbegin(); it != page.panels.rend() && needed() > room; ++it)
        if (it->collapsible)
            SetPanelSize(*it, PanelSize::Collapsed);
}

void XRibbonBar::FitPanels()
{
    // Every page is fitted, not only the visible one, to the stack's width.
    const int room = m_stack->contentsRect().width();
    for (PageView& page : m_pages)
        FitPanels(page, room);
}

// An index outside the pages gives an empty vector.
std::vector<XRibbonBar::PanelSize> XRibbonBar::PanelSizes(int category) const
{
    std::vector<PanelSize> sizes;
    if (category >= 0 && category < static_cast<int>(m_pages.size()))
        for (const PanelView& v : m_pages[static_cast<std::size_t>(category)].panels)
            sizes.push_back(v.size);
    return sizes;
}

QWidget* XRibbonBar::BuildElement(const XRibbonElement& e, bool large)
{
    using K = XRibbonElement::Kind;
    // A row's sub-elements are always built small, whatever their own large flag.
    if (e.kind == K::Row) {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(1);
        for (const XRibbonElement& sub : e.items)
            layout->addWidget(BuildElement(sub, false));
        layout->addStretch(1);
        return row;
    }
    if (e.kind == K::Combo) {
        auto* combo = new QComboBox;
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setObjectName(QStringLiteral("RibbonCombo%1").arg(e.id));
        // The width scales e.width by the small icon size against 16 and adds two row heights.
        // Example: width 80, 24 pixel icons and a row of 22 give 120 + 44 = 164.
        combo->setFixedWidth(e.width * m_metrics.smallIcon / 16 + m_metrics.rowHeight * 2);
        combo->setFixedHeight(m_metrics.rowHeight);
        QAction* a = m_actionFor(e.id);
        // Enter or a chosen entry runs the command; leaving the box runs nothing
        connect(combo->lineEdit(), &QLineEdit::returnPressed, a, [a] { a->trigger(); });
        connect(combo, &QComboBox::activated, a, [a] { a->trigger(); });
        auto sync = [combo, a] {
            combo->setEnabled(a->isEnabled());
            combo->setToolTip(a->toolTip());
        };
        connect(a, &QAction::changed, combo, sync);
        sync();
        m_combos.emplace(e.id, combo);
        Watch(combo, e.id); // the edit inside keeps its own menu (cut, copy, paste)
        return combo;
    }
    return MakeButton(e, large);
}

QToolButton* XRibbonBar::MakeButton(const XRibbonElement& e, bool large)
{
    auto* b = new QToolButton;
    b->setObjectName(QStringLiteral("RibbonButton%1").arg(e.id));
    b->setAutoRaise(true);
    QAction* a = m_actionFor(e.id);
    // An empty label falls back to the action's text. With no action, the button stays unlabeled.
    b->setText(e.label.isEmpty() && a ? a->text() : e.label);
    b->setProperty(kElementId, e.id);
    if (a)
        Bind(b, a);
    // Any command run from a ribbon button closes pages that were only dropped down from the
    // minimized state.
    if (a)
        connect(a, &QAction::triggered, this, &XRibbonBar::OnCommandTriggered);
    StyleButton(b, large);
    if (e.kind == XRibbonElement::Kind::Menu) {
        auto* menu = new QMenu(b);
        FillMenu(menu, e.items);
        b->setMenu(menu);
        b->setPopupMode(QToolButton::InstantPopup);
        // the button opens its menu; its action only carries the enabled state
        disconnect(b, &QToolButton::clicked, nullptr, nullptr);
        // The menu is stored under the element id, where DropDownMenu, SetMenuItems and
        // FillFoldedMenu find it.
        m_menus[e.id] = menu;
    }
    // Several buttons may share one id. AddElementTips picks the one on the current page.
    m_buttons.emplace(e.id, b);
    Watch(b, e.id);
    return b;
}

void XRibbonBar::FillMenu(QMenu* menu, const std::vector<XRibbonElement>& items)
{
    for (const XRibbonElement& sub : items) {
        if (sub.kind == XRibbonElement::Kind::Separator) {
            menu->addSeparator();
        } else if (QAction* a = m_actionFor(sub.id)) {
            menu->addAction(a);
            // UniqueConnection keeps a shared action from being connected twice when it appears in
            // several menus.
            connect(a, &QAction::triggered, this, &XRibbonBar::OnCommandTriggered, Qt::UniqueConnection);
        }
    }
}

void XRibbonBar::FillMenu(QMenu* menu, int buttonId, const XMenuSpec& spec)
{
    for (const XMenuItem& item : spec) {
        if (item.IsSeparator()) {
            menu->addSeparator();
            continue;
        }
        if (!item.children.empty()) {
            QMenu* sub = menu->addMenu(item.text);
            FillMenu(sub, buttonId, item.children);
            continue;
        }
        QAction* a = m_actionFor(item.id);
        if (!a)
            continue;
        // Entry text is cut to its first 254 characters.
        a->setText(item.text.left(254));
        // An entry with no icon of its own takes the icon remembered for this drop-down and id
        // from an earlier fill.
        if (a->icon().isNull()) {
            const auto it = ImageMemory().find({buttonId, item.id});
            if (it != ImageMemory().end())
                a->setIcon(it->second);
        }
        menu->addAction(a);
        connect(a, &QAction::triggered, this, &XRibbonBar::OnCommandTriggered, Qt::UniqueConnection);
    }
}

void XRibbonBar::SetMenuItems(int buttonId, const XMenuSpec& spec)
{
    QMenu* menu = DropDownMenu(buttonId);
    // An unknown drop-down, and id 0 (the application menu), are never refilled here.
    if (!menu || buttonId == 0)
        return;
    // Icons are stored under the action's data, so only entries whose data holds a non-zero id are
    // remembered.
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->data().toInt() != 0 && !a->icon().isNull())
            ImageMemory()[{buttonId, a->data().toInt()}] = a->icon();
    // actions are shared: taking them out of the menu must not delete them
    for (QAction* a : menu->actions())
        menu->removeAction(a);
    // Submenus that an earlier fill created as direct children of this menu are deleted before the
    // refill.
    for (QMenu* sub : menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        delete sub;
    FillMenu(menu, buttonId, spec);
}

void XRibbonBar::Watch(QWidget* w, int id)
{
    w->setProperty(kElementId, id);
    w->installEventFilter(this);
}

// Installed on the bar, its watched widgets and the application, so every event of the program
// passes through here.
bool XRibbonBar::eventFilter(QObject* watched, QEvent* e)
{
    // the panels fit the width the tabs' pages get, whenever it changes
    if (watched == m_stack && e->type() == QEvent::Resize)
        FitPanels();
    // a folded panel's menu opened by its key tip: its commands' keys run them
    if (m_keyTipMenu && watched == m_keyTipMenu && e->type() == QEvent::KeyPress) {
        // Escape in the key-tip menu closes the menu and goes back to the current page's tips.
        auto* ke = static_cast<QKeyEvent*>(e);
        if (ke->key() == Qt::Key_Escape) {
            QMenu* menu = m_keyTipMenu;
            HideKeyTips();
            menu->hide();
            ShowKeyTipLevel(2);
            return true;
        }
        // Plain keys in that menu choose its tips. An unmatched key goes on to the menu as usual.
        if (!(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && !ke->text().isEmpty() &&
            PressKeyTip(ke->text()))
            return true;
    }
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::WindowDeactivate:
        // These events go to the key-tip logic first, which may swallow them.
        if (FilterKeyTipEvent(watched, e))
            return true;
        break;
    default:
        break;
    }
    if (e->type() == QEvent::ContextMenu) {
        // the filter sees the whole program's events (for the key tips): only the ribbon's own
        // widgets have its menu
        auto* w = qobject_cast<QWidget*>(watched);
        // Widgets outside the ribbon get the default handling.
        if (!w || (w != this && !isAncestorOf(w)))
            return QWidget::eventFilter(watched, e);
        auto* ce = static_cast<QContextMenuEvent*>(e);
        if (watched == m_qat) {
            QAction* a = m_qat->actionAt(ce->pos());
            // On the toolbar, the hit action's data is the command id. Empty space gives id 0.
            emit contextMenuWanted(ce->globalPos(), a ? a->data().toInt() : 0, XRibbonHit::Qat);
            return true;
        }
        const int id = watched->property(kElementId).toInt();
        // A ribbon widget with no stored id, or with id 0, reports empty space.
        emit contextMenuWanted(ce->globalPos(), id, id ? XRibbonHit::Element : XRibbonHit::Empty);
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

void XRibbonBar::OnCommandTriggered()
{
    // Only the temporary drop-down of a minimized ribbon closes. A ribbon shown in full is left as
    // it is.
    if (m_bDropped) {
        m_bDropped = false;
        m_stack->setVisible(false);
    }
}

int XRibbonBar::CategoryCount() const { return m_tabs->count(); }
int XRibbonBar::ActiveCategory() const { return m_tabs->currentIndex(); }

void XRibbonBar::SetActiveCategory(int index)
{
    // Out-of-range indexes, and the current tab, are ignored.
    if (index >= 0 && index < m_tabs->count() && index != m_tabs->currentIndex())
        m_tabs->setCurrentIndex(index);
}

QString XRibbonBar::CategoryLabel(int index) const { return m_tabs->tabText(index); }

const XRibbonCategory* XRibbonBar::Category(int index) const
{
    // The index is a tab index. Context categories have none.
    return index >= 0 && index < static_cast<int>(m_tabCategories.size()) ? m_tabCategories[index] : nullptr;
}

QToolButton* XRibbonBar::Button(int id) const
{
    // Id 0 is the application button, not a stored element.
    if (id == 0)
        return m_appButton;
    const auto it = m_buttons.find(id);
    return it == m_buttons.end() ? nullptr : it->second;
}

QComboBox* XRibbonBar::Combo(int id) const
{
    const auto it = m_combos.find(id);
    return it == m_combos.end() ? nullptr : it->second;
}

QMenu* XRibbonBar::DropDownMenu(int buttonId) const
{
    const auto it = m_menus.find(buttonId);
    return it == m_menus.end() ? nullptr : it->second;
}

void XRibbonBar::SetQatCommands(const std::vector<int>& ids)
{
    // Id 0 is always kept, as a separator. Any other id must exist in the definition.
    m_qatIds.clear();
    for (int id : ids)
        if (id == 0 || m_def.Find(id))
            m_qatIds.push_back(id);
    RebuildQat();
}

// Separators never count as present.
bool XRibbonBar::HasQatCommand(int id) const { return id != 0 && std::ranges::count(m_qatIds, id) > 0; }

void XRibbonBar::AddQatCommand(int id)
{
    // Separators may be added any number of times. A command is added only once, and only when the
    // definition has it.
    if (id == 0 || (!HasQatCommand(id) && m_def.Find(id))) {
        m_qatIds.push_back(id);
        RebuildQat();
    }
}

void XRibbonBar::RemoveQatCommand(int id)
{
    // std::erase removes every occurrence, so removing id 0 drops all separators at once.
    if (std::erase(m_qatIds, id) > 0)
        RebuildQat();
}

void XRibbonBar::RebuildQat()
{
    for (QAction* a : m_qat->actions()) {
        if (a == m_qatCustomizeAction)
            continue;
        m_qat->removeAction(a); // shared actions stay alive; the toolbar's own separators go
        if (a->isSeparator() && a->parent() == m_qat)
            delete a;
    }
    // Each entry goes in before the customize action, which stays last. Ids without an action are
    // skipped.
    for (int id : m_qatIds) {
        if (id == 0)
            m_qat->insertSeparator(m_qatCustomizeAction);
        else if (QAction* a = m_actionFor(id))
            m_qat->insertAction(m_qatCustomizeAction, a);
    }
    emit layoutChanged();
}

void XRibbonBar::SetQatOnBottom(bool bottom)
{
    if (bottom == m_bQatOnBottom)
        return;
    m_bQatOnBottom = bottom;
    m_layout->removeWidget(m_qat);
    // The toolbar moves to the end of the layout, under the pages, or back to the top.
    m_layout->insertWidget(bottom ? m_layout->count() : 0, m_qat);
    emit layoutChanged();
}

void XRibbonBar::SetMinimized(bool minimized)
{
    // Either way, a drop-down ends. Minimized hides the pages; restored shows them.
    m_bMinimized = minimized;
    m_bDropped = false;
    m_stack->setVisible(!minimized);
    emit layoutChanged();
}

// ---- key tips ---------------------------------------------------------------------------

bool XRibbonBar::FilterKeyTipEvent(QObject* watched, QEvent* e)
{
    // Only events of widgets in the ribbon's own window count, and only while the ribbon is
    // visible.
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w->window() != window() || !isVisible())
        return false;
    // (a folded panel's menu opened by its key tip may take the window's activation)
    if (e->type() == QEvent::WindowDeactivate && m_keyTipMenu)
        return false;
    // A mouse press, or losing activation, cancels a pending Alt and hides the tips. The event
    // then goes on.
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::WindowDeactivate) {
        m_bAltAlone = false;
        HideKeyTips();
        return false;
    }
    auto* ke = static_cast<QKeyEvent*>(e);
    // a key event travels up the parents through this filter: only its first pass counts
    const QWidget* focus = QApplication::focusWidget();
    // With the focus in this window, only the pass at the focus widget counts. Without it, only
    // the pass at the window itself counts.
    if (focus && focus->window() == window() ? w != focus : !w->isWindow())
        return false;
    if (e->type() == QEvent::KeyPress) {
        if (ke->key() == Qt::Key_Alt) {
            // Alt with no other modifier arms the toggle; auto-repeat leaves the flag as it is.
            // While tips show, the Alt press is swallowed.
            if (!ke->isAutoRepeat())
                m_bAltAlone = ke->modifiers() == Qt::AltModifier || ke->modifiers() == Qt::NoModifier;
            return m_nKeyTipLevel > 0;
        }
        m_bAltAlone = false;
        if (m_nKeyTipLevel == 0)
            return false;
        // Escape steps back from the page's tips to the top level; at any other level it hides the
        // tips.
        if (ke->key() == Qt::Key_Escape) {
            if (m_nKeyTipLevel == 2)
                ShowKeyTipLevel(1);
            else
                HideKeyTips();
            return true;
        }
        // Ctrl or Alt combinations pass through to the shortcuts, even while tips show.
        if (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        if (!ke->text().isEmpty())
            PressKeyTip(ke->text());
        return true; // while the tips show, keys choose tips and type nothing
    }
    // key release
    if (ke->key() != Qt::Key_Alt || ke->isAutoRepeat())
        return m_nKeyTipLevel > 0;
    // Releasing Alt toggles the tips only when no other key or click came between press and
    // release. The flag is cleared either way.
    const bool alone = std::exchange(m_bAltAlone, false);
    if (!alone)
        return false;
    if (m_nKeyTipLevel > 0)
        HideKeyTips();
    else
        ShowKeyTips();
    return true;
}

void XRibbonBar::ShowKeyTips() { ShowKeyTipLevel(1); }

void XRibbonBar::HideKeyTips()
{
    // Hiding also resets the level and the tip menu. Every showing path starts from here.
    for (QLabel* label : m_keyTipLabels)
        delete label;
    m_keyTipLabels.clear();
    m_keyTips.clear();
    m_nKeyTipLevel = 0;
    m_keyTipMenu = nullptr;
}

QStringList XRibbonBar::VisibleKeyTips() const
{
    QStringList keys;
    for (const KeyTip& tip : m_keyTips)
        keys.append(tip.key);
    return keys;
}

bool XRibbonBar::PressKeyTip(const QString& key)
{
    // Matching ignores case, and the first tip with the key wins.
    const QString wanted = key.toUpper();
    for (const KeyTip& tip : m_keyTips)
        if (tip.key.compare(wanted, Qt::CaseInsensitive) == 0) {
            // The function is copied because running it may call HideKeyTips. That clears
            // m_keyTips and would destroy the function while it runs.
            const std::function<void()> run = tip.run; // running may replace the tips
            run();
            return true;
        }
    return false;
}

void XRibbonBar::AddElementTips(const std::vector<XRibbonElement>& elements, QWidget* page)
{
    for (const XRibbonElement& e : elements) {
        if (e.kind == XRibbonElement::Kind::Row) {
            AddElementTips(e.items, page);
            continue;
        }
        // Tips containing '+' are shortcuts, and an empty tip has nothing to show.
        if (e.keyTip.isEmpty() || e.keyTip.contains(QLatin1Char('+')))
            continue;
        QWidget* at = nullptr;
        // The tip attaches to the element's widget on this page. An element not on this page gets
        // no tip.
        if (QComboBox* combo = Combo(e.id); combo && page->isAncestorOf(combo))
            at = combo;
        for (auto [it, end] = m_buttons.equal_range(e.id); !at && it != end; ++it)
            if (page->isAncestorOf(it->second))
                at = it->second;
        if (!at)
            continue;
        m_keyTips.push_back({e.keyTip, at, [this, at] {
                                 HideKeyTips();
                                 // A disabled target only ends the tips.
                                 if (!at->isEnabled())
                                     return;
                                 if (auto* combo = qobject_cast<QComboBox*>(at)) {
                                     combo->setFocus(Qt::ShortcutFocusReason);
                                     if (combo->lineEdit())
                                         combo->lineEdit()->selectAll();
                                 } else if (auto* b = qobject_cast<QToolButton*>(at)) {
                                     // A button with a menu opens the menu instead of clicking.
                                     if (b->menu())
                                         b->showMenu();
                                     else
                                         b->click();
                                 }
                             }});
    }
}

void XRibbonBar::ShowKeyTipLevel(int level)
{
    // Earlier tips are cleared before the new level is built.
    HideKeyTips();
    m_nKeyTipLevel = level;
    if (level == 1) {
        // Level 1 has the application button, each tab that has a key tip, and the switch button.
        m_keyTips.push_back({m_def.mainKeyTip, m_appButton, [this] {
                                 HideKeyTips();
                                 m_appButton->showMenu();
                             }});
        for (int i = 0; i < m_tabs->count(); ++i)
            if (const XRibbonCategory* c = Category(i); c && !c->keyTip.isEmpty())
                m_keyTips.push_back({c->keyTip, m_tabs, [this, i] {
                                         m_tabs->setCurrentIndex(i);
                                         // On a minimized ribbon, choosing a tab drops its page
                                         // down, so that level 2 has something to show.
                                         if (m_bMinimized) {
                                             m_bDropped = true;
                                             m_stack->setVisible(true);
                                         }
                                         ShowKeyTipLevel(2);
                                     }});
        if (!m_def.switchButton.keyTip.isEmpty())
            m_keyTips.push_back({m_def.switchButton.keyTip, m_switch, [this] {
                                     HideKeyTips();
                                     m_switch->click();
                                 }});
    } else if (const int index = m_tabs->currentIndex(); Category(index)) {
        // Level 2 covers the current tab's page. Page and tab indexes match because context
        // categories have neither.
        QWidget* page = m_stack->widget(index);
        const auto pageIndex = static_cast<std::size_t>(index);
        for (std::size_t i = 0; i < m_pages[pageIndex].panels.size(); ++i) {
            PanelView& v = m_pages[pageIndex].panels[i];
            if (v.size != PanelSize::Collapsed) {
                AddElementTips(v.def->elements, page);
                continue;
            }
            // folded, the panel's commands are out of sight: its button answers to the key of
            // its first command and leads to them
            QString key;
            // The key is the first non-empty tip without '+', searched depth first. With none, the
            // button's tip is empty and is dropped below.
            auto first = [&key](const std::vector<XRibbonElement>& elements, auto& self) -> void {
                for (const XRibbonElement& e : elements) {
                    if (key.isEmpty() && !e.keyTip.contains(QLatin1Char('+')))
                        key = e.keyTip;
                    self(e.items, self);
                }
            };
            first(v.def->elements, first);
            m_keyTips.push_back(
                {key, v.folded, [this, pageIndex, i] { ShowFoldedMenuTips(m_pages[pageIndex].panels[i]); }});
        }
    }
    // Tips without a key are dropped, including the application button's when the definition gives
    // it none.
    std::erase_if(m_keyTips, [](const KeyTip& tip) { return tip.key.isEmpty(); });
    // The labels of levels 1 and 2 are placed on the ribbon's top-level window.
    ShowKeyTipLabels(window());
}

void XRibbonBar::ShowFoldedMenuTips(PanelView& v)
{
    HideKeyTips();
    if (!v.folded->isEnabled())
        return;
    QMenu* menu = v.foldedMenu;
    // Level 3 is the open menu. Its tips point at menu entries through the entries' geometry.
    menu->popup(v.folded->mapToGlobal(QPoint(0, v.folded->height()))); // fills it
    m_nKeyTipLevel = 3;
    m_keyTipMenu = menu;
    auto add = [&](const std::vector<XRibbonElement>& elements, auto& self) -> void {
        for (const XRibbonElement& e : elements) {
            if (e.kind == XRibbonElement::Kind::Row) {
                self(e.items, self);
                continue;
            }
            QMenu* sub = DropDownMenu(e.id);
            QAction* a = sub ? sub->menuAction() : m_actionFor(e.id);
            // Only elements whose action, or whose drop-down's menu action, is actually in the
            // menu get a tip.
            if (e.keyTip.isEmpty() || e.keyTip.contains(QLatin1Char('+')) || !a || !menu->actions().contains(a))
                continue;
            m_keyTips.push_back({e.keyTip, menu,
                                 [this, menu, a] {
                                     HideKeyTips();
                                     if (a->menu()) {
                                         menu->setActiveAction(a); // opens the drop-down's entries
                                         return;
                                     }
                                     // A plain command closes the menu before it runs, and runs
                                     // only when enabled.
                                     menu->hide();
                                     if (a->isEnabled())
                                         a->trigger();
                                 },
                                 menu->actionGeometry(a)});
        }
    };
    add(v.def->elements, add);
    ShowKeyTipLabels(menu);
}

void XRibbonBar::ShowKeyTipLabels(QWidget* parent)
{
    // each tip a small label under the middle of its element (under its tab for a tab,
    // over the left end of its entry in a menu)
    for (const KeyTip& tip : m_keyTips) {
        auto* label = new QLabel(tip.key, parent);
        label->setObjectName(QStringLiteral("RibbonKeyTip"));
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("QLabel { background: #fdfde8; color: #202020; border: 1px solid #767676;"
                                            " padding: 0px 3px; }"));
        label->adjustSize();
        // A tip with its own area, a menu entry, uses that area. Others use the whole widget, and
        // a tab tip uses its tab's rectangle.
        QRect r = tip.area.isEmpty() ? tip.at->rect() : tip.area;
        // The tabs share one widget, so the tab is found by its key tip. When several tabs match,
        // the last one wins.
        if (tip.at == m_tabs)
            for (int i = 0; i < m_tabs->count(); ++i)
                if (Category(i) && Category(i)->keyTip == tip.key)
                    r = m_tabs->tabRect(i);
        // Example: a menu entry with left 0 and centre y 40, and a 20 by 16 label, give the anchor
        // (12, 40) and the label at (2, 32).
        const QPoint anchor = tip.at == m_keyTipMenu ? QPoint(r.left() + label->width() / 2 + 2, r.center().y())
                                                     : tip.at->mapTo(parent, QPoint(r.center().x(), r.bottom()));
        label->move(anchor - QPoint(label->width() / 2, label->height() / 2));
        // The tip of a hidden widget gets a hidden label.
        label->setVisible(tip.at->isVisible());
        label->raise();
        m_keyTipLabels.push_back(label);
    }
}
