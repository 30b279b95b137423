#pragma once

#include "XMenuSpec.h"
#include "XRibbonDef.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <map>
#include <utility>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QStackedWidget;
class QTabBar;
class QToolBar;
class QToolButton;
class QHBoxLayout;
class QVBoxLayout;

// Sizes in pixels at the screen's DPI: small and large icons and the row of a small element.
struct XRibbonMetrics
{
    int smallIcon = 16;
    int largeIcon = 32;
    int rowHeight = 24;
    static XRibbonMetrics ForDpi(int dpi, int rowHeight);
};

// Where a context menu was asked for.
enum class XRibbonHit { Element, Qat, Customize, Empty };

// A ribbon on ordinary widgets: the application button with its menu, categories as tabs,
// panels of large and small tool buttons, drop-downs whose entries can be replaced at run
// time, combo boxes, the quick access toolbar above or below, and minimising. It owns no
// command state: every element shows the one action of its command id that actionFor
// gives, and triggering an element triggers that action.
class XRibbonBar : public QWidget
{
    Q_OBJECT
public:
    using ActionFor = std::function<QAction*(int id)>;
    XRibbonBar(XRibbonDef def, ActionFor actionFor, const XRibbonMetrics& metrics, QWidget* parent = nullptr);
    ~XRibbonBar() override;

    const XRibbonDef& Definition() const { return m_def; }

    // --- tabs (context categories are no tabs) ------------------------------------------
    int CategoryCount() const;
    int ActiveCategory() const;
    void SetActiveCategory(int index);
    QString CategoryLabel(int index) const;
    // The definition's category behind a tab (null for an index out of range).
    const XRibbonCategory* Category(int index) const;

    // --- elements ------------------------------------------------------------------------
    // The ribbon's button for a command (the first one), the application button for 0.
    QToolButton* Button(int id) const;
    QComboBox* Combo(int id) const;
    // The drop-down menu of a menu button (null for any other id).
    QMenu* DropDownMenu(int buttonId) const;
    // Replaces a drop-down's entries by the menu's. An entry whose action has no icon takes
    // the icon the entry of that id had in that drop-down before (the definition's
    // sub-items first), remembered for the program's life.
    void SetMenuItems(int buttonId, const XMenuSpec& menu);

    // --- the quick access toolbar ----------------------------------------------------------
    QToolBar* Qat() const { return m_qat; }
    // The commands shown, 0 for a separator, the customise button not counted.
    std::vector<int> QatCommands() const { return m_qatIds; }
    // Shows these commands; an id with no element in the definition is left out.
    void SetQatCommands(const std::vector<int>& ids);
    bool HasQatCommand(int id) const;
    void AddQatCommand(int id);
    void RemoveQatCommand(int id);
    bool IsQatOnBottom() const { return m_bQatOnBottom; }
    void SetQatOnBottom(bool bottom);

    // --- fitting the window's width ---------------------------------------------------------
    // A panel as defined, with its large buttons made small, or folded into one button that
    // opens its commands as a menu. A ribbon narrower than its panels want shrinks them from
    // the right, first to small buttons, then folded; a wider one unfolds them again.
    enum class PanelSize { Large, Small, Collapsed };
    std::vector<PanelSize> PanelSizes(int category) const;

    // --- minimising ----------------------------------------------------------------------
    bool IsMinimized() const { return m_bMinimized; }
    void SetMinimized(bool minimized);
    // A minimised ribbon shows its panels while a tab has been clicked, until a command runs.
    bool IsDroppedDown() const { return m_bDropped; }

    // --- key tips --------------------------------------------------------------------------
    // Alt pressed and released alone shows the key tips of the application button, the tabs
    // and the switch; a tab's key shows the tips of its elements, an element's key runs it
    // (or opens its drop-down). A panel folded into one button shows the tip of its first
    // command on that button, whose key opens the panel's menu with its commands' tips. Esc
    // steps back, Alt again or a click ends them. A key tip of the form "CTRL+O" is a
    // shortcut of its command instead.
    void ShowKeyTips();
    void HideKeyTips();
    // The key tips shown now (empty when none are).
    QStringList VisibleKeyTips() const;
    // Acts as pressing the key while the key tips show; false when no tip has that key.
    bool PressKeyTip(const QString& key);

Q_SIGNALS:
    void contextMenuWanted(const QPoint& globalPos, int elementId, XRibbonHit hit);
    void layoutChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct PanelView
    {
        const XRibbonPanel* def = nullptr;
        QWidget* box = nullptr;
        QWidget* content = nullptr; // the elements, hidden while folded
        QHBoxLayout* columns = nullptr;
        QLabel* label = nullptr;
        QToolButton* folded = nullptr;
        QMenu* foldedMenu = nullptr;
        std::vector<std::pair<const XRibbonElement*, QWidget*>> elements; // a separator has no widget
        PanelSize size = PanelSize::Large;
        bool hasLarge = false;
        bool collapsible = true;
    };
    struct PageView
    {
        QWidget* page = nullptr;
        std::vector<PanelView> panels;
    };
    QWidget* BuildCategory(const XRibbonCategory& category);
    PanelView BuildPanel(const XRibbonPanel& panel, std::size_t page, std::size_t index);
    void StyleButton(QToolButton* b, bool large);
    void LayOutPanel(PanelView& v);
    void SetPanelSize(PanelView& v, PanelSize size);
    void FillFoldedMenu(PanelView& v);
    void FitPanels(PageView& page, int room);
    void FitPanels();
    QWidget* BuildElement(const XRibbonElement& e, bool large);
    QToolButton* MakeButton(const XRibbonElement& e, bool large);
    void FillMenu(QMenu* menu, const std::vector<XRibbonElement>& items);
    void FillMenu(QMenu* menu, int buttonId, const XMenuSpec& spec);
    void Watch(QWidget* w, int id);
    void RebuildQat();
    void PlaceQat();
    void OnCommandTriggered();
    struct KeyTip
    {
        QString key;
        QWidget* at = nullptr;
        std::function<void()> run;
        QRect area; // the part of `at` the tip belongs to (empty: all of it)
    };
    void ShowKeyTipLevel(int level);
    void AddElementTips(const std::vector<XRibbonElement>& elements, QWidget* page);
    void ShowFoldedMenuTips(PanelView& v);
    void ShowKeyTipLabels(QWidget* parent);
    bool FilterKeyTipEvent(QObject* watched, QEvent* e);

    XRibbonDef m_def;
    ActionFor m_actionFor;
    XRibbonMetrics m_metrics;
    QVBoxLayout* m_layout;
    QToolBar* m_qat;
    QToolButton* m_qatCustomize;
    QAction* m_qatCustomizeAction = nullptr;
    QToolButton* m_appButton;
    QTabBar* m_tabs;
    QToolButton* m_switch;
    QStackedWidget* m_stack;
    std::vector<const XRibbonCategory*> m_tabCategories;
    std::vector<PageView> m_pages; // beside the tabs' categories
    std::multimap<int, QToolButton*> m_buttons;
    std::map<int, QComboBox*> m_combos;
    std::map<int, QMenu*> m_menus;
    std::vector<int> m_qatIds;
    bool m_bQatOnBottom = false;
    bool m_bMinimized = false;
    bool m_bDropped = false;
    int m_nKeyTipLevel = 0;        // 0 none, 1 the tabs, 2 the active tab's elements, 3 a folded panel's menu
    QMenu* m_keyTipMenu = nullptr; // the folded panel's menu the tips show on (level 3)
    bool m_bAltAlone = false;
    std::vector<KeyTip> m_keyTips;
    std::vector<QLabel*> m_keyTipLabels;
};
