/*
 * A dialog built from a template: each control definition becomes a widget in a grid, and
 * definitions with a negative row go into a button row below it. m_zorder keeps the controls in
 * template order and serves id lookup, the tab chain, radio groups and label finding. Create runs
 * BuildControls, PreInitDialog and OnInitDialog once, then sizes the window. The Bind* methods,
 * called from DoDataExchange through UpdateData, swap placeholder controls for the program's own
 * and copy values between record members and controls, recording each binding by id and by member
 * offset. UpdateControls, queued through RequestUpdate, stores the values, snapshots the controls,
 * applies the decided enabled, read-only and caption states, then validates and loads again; size
 * memory per user, screen fitting, scrolling and keyboard routing complete the dialog.
 */
#include "CXDialogEx.h"
#include "XLayoutFit.h"

#include "CXBirthCtrl.h"
#include "CXComboBox.h"
#include "CXDateCtrl.h"
#include "CXEditCtrl.h"
#include "CXImageCtrl.h"
#include "CXImagesCtrl.h"
#include "CXTimeSpanCtrl.h"
#include "CHead.h"
#include "CXArray.h"
#include "CXButton.h"
#include "CXEditNumber.h"
#include "CXLinkCtrl.h"
#include "CXItem.h"
#include "CommandIds.h"
#include "DialogIds.h"
#include "DialogIds_Controls.h"
#include "ResourceIds.h"
#include "XBoundControls.h"
#include "Resources.h"
#include "Settings.h"
#include "TextUtils.h"
#include "XAppServices.h"
#include "XCmdUpdater.h"
#include "XDrawing.h"
#include "XIconStatic.h"
#include "XSpinButton.h"
#include "XUi.h"
#include "XWheelForwarder.h"
#include "XWinStyles.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtGui/QHelpEvent>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSizeGrip>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QTreeWidget>

#include <algorithm>

namespace {

// WA_ForceDisabled is set only by setEnabled(false) on the widget itself, so a control disabled
// just because its parent is disabled still counts as enabled here.
bool OwnEnabled(const QWidget* w) { return !w->testAttribute(Qt::WA_ForceDisabled); }

const CXItem* User() { return AppServices().User(); }

// The field of a bound member. A member the record's field table does not describe is a
// fault of the dialog's code: warn and let the caller skip what needs the field.
const CHead* HeadOf(const CXItem* item, unsigned offset)
{
    // A null item gives null without a warning; only a missing field warns.
    if (!item)
        return nullptr;
    const CHeads* heads = item->GetHeads();
    const CHead* h = heads ? heads->FindByOffset(static_cast<int>(offset)) : nullptr;
    if (!h)
        qWarning("CXDialogEx: bound member at offset %u has no field in the record's table", offset);
    return h;
}

// Widget kinds are tried in turn; any other kind gives an empty string.
QString RawText(const QWidget* w)
{
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (auto* pe = qobject_cast<const QPlainTextEdit*>(w))
        return pe->toPlainText();
    if (auto* te = qobject_cast<const QTextEdit*>(w))
        return te->toPlainText();
    if (auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentText();
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    return QString();
}

void SetRawText(QWidget* w, const QString& text)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* pe = qobject_cast<QPlainTextEdit*>(w))
        pe->setPlainText(text);
    else if (auto* te = qobject_cast<QTextEdit*>(w))
        te->setPlainText(text);
    else if (auto* c = qobject_cast<QComboBox*>(w)) {
        // In a non-editable combo, a text with no matching item gives findText -1, and the
        // selection is cleared.
        if (c->isEditable())
            c->setEditText(text);
        else
            c->setCurrentIndex(c->findText(text));
    } else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
}

// Used by ShowItemTipText to move the caret to the end before the balloon shows.
bool IsEditClass(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const QTextEdit*>(w);
}

// The property holding a control's text as it was shown after a load; BindText compares against it
// when storing.
constexpr const char* kLoaded = "xloaded";

} // namespace

// IDOK and IDCANCEL reach OnOK and OnCancel through OnCmdMsg; HasCommandHandler claims both ids as
// well.
X_BEGIN_MESSAGE_MAP(CXDialogEx, XCmdTarget)
    X_ON_COMMAND(IDOK, OnOK)
    X_ON_COMMAND(IDCANCEL, OnCancel)
X_END_MESSAGE_MAP()

CXDialogEx::CXDialogEx(bool bAddNew, const XDlgTemplate* templ, QWidget* parent)
    : QDialog(parent), m_bAddNew(bAddNew ? 1 : 0), m_pTemplate(templ)
{
    Q_ASSERT(templ);
    // The help id starts as the template id; OnInitDialog replaces it only while it is still equal
    // to the template id.
    m_nHelpId = templ->id;
    // A WS_CHILD template becomes an embedded widget rather than a window, and IsChild is then
    // true.
    if (templ->style & WS_CHILD)
        setWindowFlags(Qt::Widget);
    else if (templ->style & WS_MAXIMIZEBOX)
        setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    XWheelForwarder::Install();
}

// OnDestroy guards itself with m_bDestroyed, so the call DoModal has already made is not repeated.
CXDialogEx::~CXDialogEx() { OnDestroy(); }

CXDialogEx* CXDialogEx::FromControl(const QWidget* control)
{
    // The search starts at the parent, so a dialog passed in finds the dialog that encloses it,
    // never itself.
    for (QWidget* p = control ? control->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* dlg = qobject_cast<CXDialogEx*>(p))
            return dlg;
    return nullptr;
}

bool CXDialogEx::IsChild() const { return !isWindow(); }

bool CXDialogEx::IsScrollable() const { return (m_pTemplate->style & (WS_VSCROLL | WS_HSCROLL)) != 0; }

// ---- building ----------------------------------------------------------------------

bool CXDialogEx::Create()
{
    // m_bCreated is raised before building, so a nested Create, such as the one in showEvent,
    // returns at once.
    if (m_bCreated)
        return true;
    m_bCreated = true;
    BuildControls();
    PreInitDialog();
    // Windows start at the template size, or at the content's hint when the template gives none.
    if (!IsChild())
        resize(m_pTemplate->size.isEmpty() ? sizeHint() : m_pTemplate->size);
    // EndDialog calls made while OnInitDialog runs are recorded so that DoModal does not run the
    // dialog after all.
    m_bInitialising = true;
    OnInitDialog();
    m_bInitialising = false;
    if (!IsChild() && !m_bEndedInInit) {
        // controls put in place or given their content while initialising (lists in their
        // slots or keeping room for their columns, dates in their record's format) get their
        // room: a remembered or first size is never smaller than what they need
        const bool filled = std::any_of(m_pTemplate->ctrls.begin(), m_pTemplate->ctrls.end(), [](const XCtrlDef& def) {
            // Custom slots, dates and lists get their content or their kind of control during
            // initialisation.
            return def.kind == XCtrlKind::Custom || def.kind == XCtrlKind::Date || def.kind == XCtrlKind::List;
        });
        if (!IsScrollable() && filled && m_pTemplate->size.isEmpty()) {
            // the layouts still hold the hints they took while the slots were empty
            for (QWidget* w : m_content->findChildren<QWidget*>())
                if (w->layout()) {
                    w->layout()->invalidate();
                    w->updateGeometry();
                }
            InvalidateLayouts(m_content->layout());
            if (layout())
                layout()->invalidate();
            // The size only grows: a template without its own size reaches at least the new hint.
            resize(size().expandedTo(sizeHint()));
        }
        FitToArea(WindowFitArea(this));
    }
    if (!IsChild() && !(m_pTemplate->style & WS_MAXIMIZEBOX))
        setFixedSize(size()); // no maximise and no sizing borders
    return true;
}

int CXDialogEx::DoModal()
{
    // The generation is noted so that LoginEnded can see a login that ends while the dialog is
    // open.
    m_nLoginGeneration = AppServices().LoginGeneration();
    Create();
    if (m_bEndedInInit) {
        // exec would show the dialog again, empty, and wait for a user who already chose
        m_bEndedInInit = false;
        OnDestroy();
        return m_nInitResult;
    }
    int result = XUi::RunModal(this);
    OnDestroy();
    // what the caller would do with an OK now (store, apply, go on) is for a login that
    // has ended
    if (LoginEnded())
        result = IDCANCEL;
    return result;
}

bool CXDialogEx::LoginEnded() const
{
    // The top window's generation is used when it is a CXDialogEx that recorded one; a generation
    // below zero means DoModal recorded none, and then the login never counts as ended.
    const auto* top = dynamic_cast<const CXDialogEx*>(window());
    const CXDialogEx* bound = top && top->m_nLoginGeneration >= 0 ? top : this;
    return bound->m_nLoginGeneration >= 0 && bound->m_nLoginGeneration != AppServices().LoginGeneration();
}

void CXDialogEx::EndDialog(int result)
{
    // done() is still called during initialisation; the recorded result is what DoModal returns
    // without running the dialog.
    if (m_bInitialising) {
        m_bEndedInInit = true;
        m_nInitResult = result;
    }
    done(result);
}

void CXDialogEx::GiveSpareHeightToRows(std::initializer_list<std::pair<int, int>> rowShares)
{
    auto* outer = qobject_cast<QBoxLayout*>(m_content ? m_content->layout() : nullptr);
    // BuildControls puts the grid first in the outer layout; once FitToArea has moved it into a
    // scroll area, item 0 is a widget with no layout, and nothing changes.
    auto* grid = outer && outer->count() > 0 ? qobject_cast<QGridLayout*>(outer->itemAt(0)->layout()) : nullptr;
    if (!grid)
        return;
    // The grid takes all spare height, the trailing stretch and the button row none, and then the
    // given rows share it by their weights.
    outer->setStretch(0, 1);
    for (int i = 1; i < outer->count(); ++i)
        outer->setStretch(i, 0);
    for (const auto& [row, share] : rowShares)
        grid->setRowStretch(row, share);
}

void CXDialogEx::BuildControls()
{
    // All controls live in m_content: the grid, a stretch, and then the button row when there is
    // one.
    m_content = new QWidget(this);
    auto* outer = new QVBoxLayout(m_content);
    auto* grid = new QGridLayout;
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    outer->addLayout(grid);
    outer->addStretch(1);
    bool anyButton = false;
    for (const XCtrlDef& def : m_pTemplate->ctrls) {
        QWidget* w = MakeControl(def);
        // Each control gets its id, class name and style (the template style plus the kind's own)
        // before anything looks them up.
        SetCtrlProps(w, def.id, QString::fromLatin1(WndClassOf(def.kind)), def.style | KindStyle(def.kind),
                     def.exStyle);
        // The dialog filters every control's events for tooltips and for Return on tab bars.
        w->installEventFilter(this);
        if (def.row < 0) {
            buttons->addWidget(w);
            anyButton = true;
        } else {
            grid->addWidget(w, def.row, def.col, 1, def.colSpan);
        }
        // The tab chain follows template order, each control after the one before it.
        if (!m_zorder.isEmpty())
            setTabOrder(m_zorder.back(), w);
        m_zorder.append(w);
    }
    // An unused button row is deleted, since it was never given to a layout.
    if (anyButton)
        outer->addLayout(buttons);
    else
        delete buttons;
    // A scrollable dialog leaves m_content out of any layout; ApplyScroll places and sizes it.
    if (!IsScrollable()) {
        auto* own = new QVBoxLayout(this);
        own->setContentsMargins(0, 0, 0, 0);
        own->addWidget(m_content);
    }
}

QWidget* CXDialogEx::MakeControl(const XCtrlDef& def)
{
    const int id = def.id;
    // Clicks on buttons, radios and checks go to OnCommand with the control's id.
    auto command = [this, id] { OnCommand(id); };
    switch (def.kind) {
    case XCtrlKind::Static: {
        auto* l = new QLabel(def.text, m_content);
        l->setTextFormat(Qt::PlainText);
        return l;
    }
    case XCtrlKind::Edit: {
        if (def.style & ES_MULTILINE) {
            auto* e = new QPlainTextEdit(m_content);
            e->setPlainText(def.text);
            e->setReadOnly(def.style & ES_READONLY);
            // Tab leaves a multi-line edit instead of being typed into it.
            e->setTabChangesFocus(true);
            return e;
        }
        auto* e = new QLineEdit(def.text, m_content);
        e->setReadOnly(def.style & ES_READONLY);
        return e;
    }
    case XCtrlKind::Button:
    case XCtrlKind::MfcButton: {
        auto* b = new QPushButton(def.text, m_content);
        b->setAutoDefault(false); // Return goes to IDOK, as in every dialog of the program
        connect(b, &QPushButton::clicked, this, command);
        return b;
    }
    case XCtrlKind::Radio:
    case XCtrlKind::Check: {
        auto* b = new CXButton(def.kind == XCtrlKind::Radio, def.text, m_content);
        connect(b, &QAbstractButton::clicked, this, command);
        return b;
    }
    case XCtrlKind::GroupBox: {
        auto* g = new QGroupBox(def.text, m_content);
        g->setFlat(true);
        return g;
    }
    case XCtrlKind::Combo: {
        auto* c = new QComboBox(m_content);
        // The low two style bits choose the combo type; only CBS_DROPDOWN gives an editable combo.
        c->setEditable((def.style & 0x3) == CBS_DROPDOWN);
        c->setFocusPolicy(Qt::StrongFocus);
        return c;
    }
    case XCtrlKind::List:
        return new QTreeWidget(m_content);
    case XCtrlKind::Date: {
        auto* d = new QDateEdit(m_content);
        d->setFocusPolicy(Qt::StrongFocus);
        return d;
    }
    case XCtrlKind::Link:
        return new CXLinkCtrl(def.text, m_content);
    case XCtrlKind::Tab:
        return new QTabBar(m_content);
    case XCtrlKind::RichEdit:
        return new QTextEdit(m_content);
    case XCtrlKind::Custom:
        // An empty placeholder that FillSlot or ReplaceControl later fills.
        return new QWidget(m_content);
    }
    // Any kind the switch does not handle also gets an empty widget.
    return new QWidget(m_content);
}

void CXDialogEx::ReplaceControl(QWidget* old, QWidget* w)
{
    // The new control takes over the old one's id, class, style, font, text, own disabled state,
    // place in the layout, geometry, visibility, tab position and read-only state before the old
    // one is deleted.
    CopyCtrlProps(old, w);
    w->setFont(old->font());
    // The text is copied only when both widgets have a "text" property.
    if (old->metaObject()->indexOfProperty("text") >= 0 && w->metaObject()->indexOfProperty("text") >= 0)
        w->setProperty("text", old->property("text"));
    if (!OwnEnabled(old))
        w->setEnabled(false);
    if (m_content->layout()) {
        // replaceWidget hands back the old layout item, which the caller must delete.
        QLayoutItem* item = m_content->layout()->replaceWidget(old, w, Qt::FindChildrenRecursively);
        delete item;
    }
    w->setGeometry(old->geometry());
    // Before m_content is visible the new control is always set visible; afterwards it follows the
    // old one's hidden flag.
    w->setVisible(!old->isHidden() || !m_content->isVisible());
    w->installEventFilter(this);
    // the new control takes the old one's place in the tab chain (placing it beside its
    // neighbours alone leaves it last when they take no focus, as labels do); a placeholder
    // that takes no focus itself, as a custom slot, still marks the place
    const Qt::FocusPolicy oldPolicy = old->focusPolicy();
    old->setFocusPolicy(Qt::TabFocus);
    setTabOrder(old, w);
    old->setFocusPolicy(oldPolicy);
    // The z-order slot is taken over too, so ids, radio groups and label lookups find the new
    // control, and its neighbours are linked to it in the chain.
    const qsizetype at = m_zorder.indexOf(old);
    if (at >= 0) {
        m_zorder[at] = w;
        if (at > 0)
            setTabOrder(m_zorder[at - 1], w);
        if (at + 1 < m_zorder.size())
            setTabOrder(w, m_zorder[at + 1]);
    }
    // A control that was read-only stays read-only.
    if (IsWndReadOnly(old))
        SetWndReadOnly(w, true);
    delete old;
}

// A linear search in template order: when ids repeat (labels share -1), the first control with the
// id wins.
QWidget* CXDialogEx::GetDlgItem(int id) const
{
    for (QWidget* w : m_zorder)
        if (CtrlId(w) == id)
            return w;
    return nullptr;
}

QWidget* CXDialogEx::NextInZOrder(const QWidget* w) const
{
    const qsizetype i = m_zorder.indexOf(const_cast<QWidget*>(w));
    // Null for the last control and for a widget that is not in the list.
    return i >= 0 && i + 1 < m_zorder.size() ? m_zorder[i + 1] : nullptr;
}

QWidget* CXDialogEx::PrevInZOrder(const QWidget* w) const
{
    const qsizetype i = m_zorder.indexOf(const_cast<QWidget*>(w));
    return i > 0 ? m_zorder[i - 1] : nullptr;
}

int CXDialogEx::FirstFreeId(int from) const
{
    // For example, from 6 with ids 6 and 7 taken, the result is 8.
    int id = from;
    while (GetDlgItem(id))
        ++id;
    return id;
}

void CXDialogEx::InsertControlAfter(QWidget* prev, QWidget* w, int id, const QString& wndClass, unsigned style)
{
    SetCtrlProps(w, id, wndClass, style, 0);
    // An unknown prev appends at the end; only the z-order list changes, not the layout.
    const qsizetype at = m_zorder.indexOf(prev);
    m_zorder.insert(at >= 0 ? at + 1 : m_zorder.size(), w);
}

void CXDialogEx::PreInitDialog()
{
    // A copy is iterated because ReplaceControl rewrites m_zorder during the loop.
    const QList<QWidget*> order = m_zorder;
    for (QWidget* w : order) {
        const QString cls = WndClass(w);
        // replaced by itself, not by id: tip lines mostly share the id of plain labels (-1)
        if (cls == QLatin1String("Static") && XIconStatic::IconIdOf(RawText(w)) && !qobject_cast<XIconStatic*>(w))
            ReplaceControl(w, new XIconStatic(w->parentWidget()));
        else if (IsAutoRadio(w) && HasStyle(w, WS_GROUP))
            static_cast<QAbstractButton*>(w)->setChecked(true); // each group starts at its first radio
    }
}

bool CXDialogEx::OnInitDialog()
{
    // The bound values are loaded before anything reads the item's state.
    UpdateData(false);

    // four dialogs keep their own help topic
    if (m_nHelpId != IDD_APP_LOGIN && m_nHelpId != IDD_APP_SETUP && m_nHelpId != IDD_IMPORT_INFO &&
        m_nHelpId != IDD_QUERY && m_nHelpId == m_pTemplate->id) {
        m_nHelpId = IDH_GENERIC;
        // The item comes from this dialog or, failing that, from its parent dialog; a module item
        // supplies its module id as the help topic.
        CXItem* item = GetItem();
        if (!item)
            if (auto* parentDlg = qobject_cast<CXDialogEx*>(parentWidget()))
                item = parentDlg->GetItem();
        if (item && item->IsModuleItem())
            m_nHelpId = item->m_nMduID;
    }

    // A non-strict validation, so the first update pass starts from a checked item.
    if (CXItem* item = GetItem())
        item->Validate(User(), false);

    // A caption set before initialisation is kept; only windows get the add-new prefix.
    if (m_strCaption.isEmpty()) {
        m_strCaption = m_pTemplate->caption;
        if (m_bAddNew && !IsChild())
            m_strCaption = LoadCommandText(ID_LIST_ADDITEM) + m_strCaption;
    }
    setWindowTitle(m_strCaption);

    for (QWidget* w : m_zorder) {
        if (WndClass(w) == QLatin1String("MfcButton")) {
            // The first icon goes to the normal state and the second to the disabled state, each
            // at 16 pixels; a button with neither keeps just its text.
            const QIcon normal = AppServices().CommandIcon(CtrlId(w), 0, false);
            const QIcon faded = AppServices().CommandIcon(CtrlId(w), 0xFFFFFF, false);
            if (normal.isNull() && faded.isNull())
                continue;
            QIcon icon;
            if (!normal.isNull())
                icon.addPixmap(normal.pixmap(16, 16), QIcon::Normal);
            if (!faded.isNull())
                icon.addPixmap(faded.pixmap(16, 16), QIcon::Disabled);
            static_cast<QPushButton*>(w)->setIcon(icon);
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            // Combos are at least RowHeight() - 4 high, the row height CXComboBox gives its items.
            c->setMinimumHeight(RowHeight() - 4);
        }
    }

    // The size is restored only when FirstPage gives no page.
    if (!FirstPage())
        RestoreSize();

    if (!IsChild() && (m_pTemplate->style & WS_MAXIMIZEBOX)) {
        m_wndGrip = new QSizeGrip(this);
        m_wndGrip->setGeometry(width() - 16, height() - 16, 16, 16);
        m_wndGrip->raise();
        // Moves of 100 and sizes of 0 make the grip follow the bottom-right corner by the full
        // change of size without growing.
        AddLayoutItem(m_wndGrip, 100, 100, 0, 0);
    }

    QWidget* parentWnd = parentWidget();
    // A dialog inside a read-only parent or a read-only enclosing dialog becomes read-only too.
    if (parentWnd && (IsWndReadOnly(parentWnd) || IsWndReadOnly(FromControl(this))))
        SetWndReadOnly(this, true);
    // A second start of the program is served by the single-instance server, which keeps
    // running inside modal loops: dialogs need no part in it.
    return true;
}

// ---- binding -----------------------------------------------------------------------

bool CXDialogEx::BindVari(int id, CXItem* item, const void* member)
{
    // An unknown id gives false and the Bind* call skips its work; a null item gives true with
    // nothing recorded; the first binding of an id stays.
    if (!GetDlgItem(id))
        return false;
    if (!item)
        return true;
    if (m_mapByID.count(id))
        return true;
    // The offset is that of the member within its item, taken from its address.
    const _BindVari b{id, item, static_cast<unsigned>(item->MemberOffset(member))};
    m_mapByID[id] = b;
    m_mapByMember[b.nOffset] = b;
    return true;
}

const CHead* CXDialogEx::FindHead(const _BindVari& b) const { return HeadOf(b.pItem, b.nOffset); }

bool CXDialogEx::UpdateData(bool save)
{
    // Loads raise m_bLoading, and the earlier value is put back afterwards, so nested exchanges
    // keep an outer load's flag.
    const bool wasLoading = m_bLoading;
    if (!save)
        m_bLoading = true;
    XDataExchange dx;
    dx.m_bSaveAndValidate = save;
    DoDataExchange(dx);
    m_bLoading = wasLoading;
    // The result is always true; validation happens in Validate, not here.
    return true;
}

void CXDialogEx::BindStatic(XDataExchange& dx, int id, CXItem* item, const void* member)
{
    // Static controls are only ever loaded.
    if (!BindVari(id, item, member) || dx.m_bSaveAndValidate)
        return;
    QWidget* w = GetDlgItem(id);
    const QString cls = WndClass(w);
    if (cls == QLatin1String("SysLink")) {
        // For SysLink, the member is read as a CXArray; its distinct non-empty links are joined
        // with spaces.
        const auto* array = static_cast<const CXArray*>(member);
        QStringList links;
        for (int i = 0; i < array->GetSize(); ++i) {
            const QString link = array->GetAt(i)->GetLink();
            if (!link.isEmpty() && !links.contains(link))
                links << link;
        }
        SetRawText(w, links.join(u' '));
    } else if (cls == QLatin1String("Static") && item) {
        if (const CHead* h = HeadOf(item, static_cast<unsigned>(item->MemberOffset(member))))
            SetRawText(w, item->FormatText(h, true, true, true));
    }
}

namespace {
// The control of a binding as the interface the binder talks to: a control that already
// is one (a dialog's own, a test's stand-in) is kept, a placeholder becomes a T.
template <class T, class I> I* BoundControl(CXDialogEx* dlg, int id)
{
    QWidget* w = dlg->GetDlgItem(id);
    if (!w)
        return nullptr;
    if (auto* i = dynamic_cast<I*>(w))
        return i;
    // A control that does not yet have the interface is replaced through EnsureControl<T>.
    return dlg->EnsureControl<T>(id);
}
} // namespace

void CXDialogEx::BindDate(XDataExchange& dx, int id, CXItem* item, XDateTime* member, int weekdayMode)
{
    if (!BindVari(id, item, member))
        return;
    auto* c = BoundControl<CXDateCtrl, IXDateControl>(this, id);
    if (!c)
        return;
    // A store reads the date and refreshes the calendar style; the field's settings apply on loads
    // only.
    if (dx.m_bSaveAndValidate) {
        *member = c->GetDate();
        c->UpdateCalendarStyle();
        return;
    }
    const CHead* h = item ? HeadOf(item, static_cast<unsigned>(item->MemberOffset(member))) : nullptr;
    if (h) {
        c->SetEmptyText(item->GetEmptyText(h));
        c->SetDisplayFormat(DateDisplayFormat(item->GetFormat(h)));
        int min = 0, max = 0;
        item->GetRange(h, min, max);
        // DecideDateRange turns the field's range, the weekday mode and the current value into a
        // weekday reference and a range, each applied only when it decides so.
        const XDateRangeDecision d = DecideDateRange(min, max, weekdayMode, *member);
        if (d.setWeekday)
            c->SetWeekday(d.reference, d.backward);
        if (d.setRange)
            c->SetDateRange(d.lower, d.upper);
    }
    // A day of 0 or an invalid value means no date.
    if (member->Day() != 0 && member->IsValid()) {
        c->SetDate(*member);
    } else if (c->HasShowNone()) {
        // the default first, so that the drop-down opens there
        const int def = h ? item->GetDefault(h) : 0;
        // With a default, the edit holds that day while the picker shows no date.
        if (def != 0)
            c->SetDate(XDateTime(static_cast<double>(def)));
        c->SetNoDate();
    }
    c->UpdateCalendarStyle();
}

void CXDialogEx::BindBirthday(XDataExchange& dx, int, CXItem* item, XDateTime* member, int* estimated)
{
    // Birthdays always use IDC_BIRTHDAY, whatever id is passed in.
    if (!BindVari(IDC_BIRTHDAY, item, member))
        return;
    auto* c = BoundControl<CXBirthCtrl, IXBirthControl>(this, IDC_BIRTHDAY);
    if (!c)
        return;
    // Without an estimated flag, 0 is passed and nothing is written back.
    int flag = estimated ? *estimated : 0;
    if (dx.m_bSaveAndValidate) {
        c->GetBirthDate(*member, flag);
        if (estimated)
            *estimated = flag;
    } else {
        c->SetBirthDate(*member, flag);
    }
}

void CXDialogEx::BindTimeSpan(XDataExchange& dx, int, CXItem* item, CXTimeSpan* member)
{
    // A time span needs both an item and a field, since the field's default is used in both
    // directions.
    if (!BindVari(IDC_TIMESPAN, item, member) || !item)
        return;
    auto* c = BoundControl<CXTimeSpanCtrl, IXTimeSpanControl>(this, IDC_TIMESPAN);
    const CHead* h = HeadOf(item, static_cast<unsigned>(item->MemberOffset(member)));
    if (!c || !h)
        return;
    if (dx.m_bSaveAndValidate) {
        *member = c->GetSpan(item->GetDefault(h));
    } else {
        c->SetCaption(item->GetEmptyText(h));
        c->SetSpan(*member, item->GetDefault(h));
    }
}

void CXDialogEx::BindList(XDataExchange& dx, int id, CXItem* item, CXArray* member, int listStyle)
{
    if (!BindVari(id, item, member))
        return;
    // Lists are never replaced here: the control must already be a list control.
    auto* c = dynamic_cast<IXListControl*>(GetDlgItem(id));
    if (!c)
        return;
    // Items are set again only when the control shows another array; sub-arrays of the item get
    // mode 1, other arrays mode 2.
    if (c->ShownArray() != member)
        c->SetItems(member, member->GetHeads(), item && item->IsSubArray(member) ? 1 : 2, listStyle);
    // Check marks follow the members' selected flags only on loads with list style 2.
    if (dx.m_bSaveAndValidate || listStyle != 2)
        return;
    // Bounded by both counts, so a list and an array of different lengths are compared only as far
    // as both reach.
    for (int i = 0; i < c->ItemCount() && i < member->GetSize(); ++i) {
        const bool selected = member->GetAt(i)->m_bSelected != 0;
        if (c->IsItemChecked(i) != selected)
            c->SetItemChecked(i, selected);
    }
}

namespace {
// The property that marks a photo strip bound to its array.
constexpr char kImagesBound[] = "ximages";
} // namespace

void CXDialogEx::BindImages(XDataExchange& dx, int, CXItem* item, CXArray* member)
{
    Q_UNUSED(dx);
    // Binding runs once per strip; after that the control edits the array itself in both
    // directions.
    if (!BindVari(IDC_IMAGES, item, member))
        return;
    auto* c = BoundControl<CXImagesCtrl, IXImagesControl>(this, IDC_IMAGES);
    QWidget* w = GetDlgItem(IDC_IMAGES);
    if (!c || w->property(kImagesBound).toBool())
        return; // the control edits the array from its first binding on
    w->setProperty(kImagesBound, true);
    // The flag passed tells whether the array already holds images.
    c->SetImages(member, member->GetSize() > 0);
}

void CXDialogEx::ReleaseLines(const CXItem& record)
{
    // Only bindings to this record are released; a strip loses its flag, so the next BindImages
    // binds it again.
    for (const auto& [id, b] : m_mapByID) {
        if (b.pItem != &record)
            continue;
        QWidget* w = GetDlgItem(id);
        if (auto* list = dynamic_cast<IXListControl*>(w)) {
            list->ReleaseItems();
        } else if (auto* images = dynamic_cast<IXImagesControl*>(w)) {
            images->SetImages(nullptr, false);
            w->setProperty(kImagesBound, false);
        }
    }
}

void CXDialogEx::BindImage(XDataExchange& dx, int id, CXItem* item, CXImage* member)
{
    if (!BindVari(id, item, member))
        return;
    auto* c = BoundControl<CXImageCtrl, IXImageControl>(this, id);
    if (!c)
        return;
    // Both directions hand over the member; only a load repaints.
    c->SetImage(member);
    if (!dx.m_bSaveAndValidate)
        c->Repaint();
}

void CXDialogEx::BindLink(XDataExchange& dx, int id, CXItem* item, CXBase* member)
{
    if (!BindVari(id, item, member))
        return;
    QWidget* w = GetDlgItem(id);
    auto* c = dynamic_cast<IXLinkControl*>(w);
    if (!c)
        return;
    // The link buttons are set on every exchange.
    c->AddLinkButtons(item, member);
    if (!dx.m_bSaveAndValidate)
        c->ShowLink(*member);
    else if (!IsWndReadOnly(this) && isEnabled() && (CtrlExStyle(w) & WS_EX_CLIENTEDGE))
        c->ParseLink(*member);
}

CXEditNumber* CXDialogEx::PrepareNumberEdit(int id, CXItem* item, const void* member)
{
    if (!BindVari(id, item, member))
        return nullptr;
    auto* e = EnsureControl<CXEditNumber>(id);
    if (!e)
        return nullptr;
    // The spin button joins the z-order once, right after its edit, with the first free id from 6
    // upwards.
    if (!m_zorder.contains(e->Spin()))
        InsertControlAfter(e, e->Spin(), FirstFreeId(6), QStringLiteral("msctls_updown32"), XSPIN_STYLE);
    // Range, prefix, unit and format come from the field on every exchange.
    if (const CHead* h = item ? HeadOf(item, static_cast<unsigned>(item->MemberOffset(member))) : nullptr) {
        int min = 0, max = 0;
        item->GetRange(h, min, max);
        e->SetRange(min, max);
        e->m_strPrefix = item->GetPrefix(h);
        e->m_strUnit = item->GetUnit(h);
        e->m_strFormat = item->GetFormat(h);
    }
    return e;
}

namespace {
// Loads skip the focused edit; stores take only an enabled, editable one (an int member
// gets the whole part).
template <class T> void ExchangeNumber(const XDataExchange& dx, CXEditNumber* e, T* member)
{
    if (!e)
        return;
    if (!dx.m_bSaveAndValidate) {
        // The focused edit is not loaded, so the load at the end of each update pass does not
        // overwrite what is being typed.
        if (!IsFocused(e))
            e->SetValue(*member);
    } else if (OwnEnabled(e) && !IsWndReadOnly(e)) {
        *member = static_cast<T>(e->GetValue());
    }
}
} // namespace

void CXDialogEx::BindInt(XDataExchange& dx, int id, CXItem* item, int* member)
{
    ExchangeNumber(dx, PrepareNumberEdit(id, item, member), member);
}

void CXDialogEx::BindDouble(XDataExchange& dx, int id, CXItem* item, double* member)
{
    ExchangeNumber(dx, PrepareNumberEdit(id, item, member), member);
}

QWidget* CXDialogEx::SubclassTextControl(QWidget* w, int id, CXItem* item, const void* member, int extraCmd)
{
    // A plain combo becomes a CXComboBox with the same items and editability, and those items are
    // saved as its fixed list.
    if (auto* combo = qobject_cast<QComboBox*>(w); combo && !qobject_cast<CXComboBox*>(w)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        const bool editable = combo->isEditable();
        auto* c = EnsureControl<CXComboBox>(id);
        c->setEditable(editable);
        c->addItems(items);
        c->SaveItems();
        return c;
    }
    // Templates with DS_LOCALEDIT and controls that are already IXEdit are kept as they are.
    if ((m_pTemplate && (m_pTemplate->style & DS_LOCALEDIT)) || dynamic_cast<IXEdit*>(w))
        return w;
    XEditButtons* buttons = nullptr;
    if (qobject_cast<QPlainTextEdit*>(w)) {
        buttons = &EnsureControl<CXMultiEditCtrl>(id)->Buttons();
    } else if (qobject_cast<QLineEdit*>(w) && !qobject_cast<CXEditNumber*>(w)) {
        buttons = &EnsureControl<CXEditCtrl>(id)->Buttons();
    } else {
        return w;
    }
    if (extraCmd != 0)
        buttons->AddCmd(extraCmd, true, true);
    const CHead* h = item ? HeadOf(item, static_cast<unsigned>(item->MemberOffset(member))) : nullptr;
    // Fields of a named table get a button: history when the field is not unique, otherwise an
    // icon, the warning icon for a uniqueness of 1 and the error icon for others.
    if (h && item->GetHeads() && !item->GetHeads()->m_strTable.isEmpty()) {
        if (h->m_nUnique == 0)
            buttons->AddCmd(ID_EDIT_HISTORY, true);
        else
            buttons->AddCmd(h->m_nUnique == 1 ? int(IDI_WARNING) : int(IDI_ERROR), false, false, true);
    }
    buttons->OnChange();
    // The control is looked up again, since EnsureControl has replaced the one that was passed in.
    return GetDlgItem(id);
}

void CXDialogEx::BindText(XDataExchange& dx, int id, CXItem* item, QString* member, int extraCmd)
{
    if (!BindVari(id, item, member))
        return;
    QWidget* w = GetDlgItem(id);
    // The "xbound" property marks a processed control, so the swap and the cue happen only once.
    if (w && !w->property("xbound").toBool())
        w = SubclassTextControl(w, id, item, member, extraCmd);
    const bool multi = WndClass(w) == QLatin1String("Edit") && HasStyle(w, ES_MULTILINE);
    const int limit = TextLimit(multi);
    const CHead* h = item ? HeadOf(item, static_cast<unsigned>(item->MemberOffset(member))) : nullptr;
    if (!w->property("xbound").toBool()) {
        w->setProperty("xbound", true);
        const QString cue = LoadCommandText(id);
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setPlaceholderText(cue);
        else if (auto* pe = qobject_cast<QPlainTextEdit*>(w))
            pe->setPlaceholderText(cue);
        else if (auto* c = qobject_cast<QComboBox*>(w); c && c->lineEdit())
            c->lineEdit()->setPlaceholderText(cue);
    }
    // A CXComboBox learns its table and column for the history list.
    if (auto* c = qobject_cast<CXComboBox*>(w); c && h && item->GetHeads()) {
        c->m_strTable = item->GetHeads()->m_strTable;
        c->m_strColumn = h->m_strColumn;
    }
    if (auto* c = qobject_cast<QComboBox*>(w); c && h) {
        QStringList texts;
        QList<int> values;
        item->GetOptions(h, texts, values);
        // The options are rebuilt only when their count differs; the empty-text option gets data
        // -1, which clears the text when it is picked, and duplicate texts are skipped.
        if (!texts.isEmpty() && c->count() != texts.size()) {
            const QString empty = item->GetEmptyText(h);
            c->clear();
            for (const QString& t : texts)
                if (c->findText(t) < 0)
                    c->addItem(t, t == empty ? -1 : 0);
        }
    }
    if (!dx.m_bSaveAndValidate) {
        // The focused control keeps what is being typed.
        if (IsFocused(w))
            return;
        // No item stays current, so GetControlText reads the text just set rather than the item
        // that was selected before.
        if (auto* c = qobject_cast<QComboBox*>(w))
            c->setCurrentIndex(-1);
        const QString text = SimplifyText(*member, limit, !multi);
        SetRawText(w, text);
        w->setProperty(kLoaded, RawText(w));
        return;
    }
    // A control that is itself disabled is never stored.
    if (!OwnEnabled(w))
        return;
    // A value the control shows as it was loaded is left alone: a stored text longer than
    // the limit must not be cut merely by opening and saving the record.
    const QVariant loaded = w->property(kLoaded);
    if (loaded.isValid() && loaded.toString() == RawText(w))
        return;
    *member = SimplifyText(GetControlText(id), limit, !multi);
}

void CXDialogEx::BindChoice(XDataExchange& dx, int id, CXItem* item, int* member)
{
    if (!BindVari(id, item, member))
        return;
    QWidget* w = GetDlgItem(id);
    if (IsAutoRadio(w)) {
        std::vector<QAbstractButton*> group;
        // A radio group runs from this control up to the next control with WS_GROUP; for example,
        // radios A (WS_GROUP), B and C followed by a WS_GROUP label make three, numbered 0 to 2.
        for (qsizetype i = m_zorder.indexOf(w); i < m_zorder.size(); ++i) {
            if (m_zorder[i] != w && HasStyle(m_zorder[i], WS_GROUP))
                break;
            if (IsAutoRadio(m_zorder[i]))
                group.push_back(static_cast<QAbstractButton*>(m_zorder[i]));
        }
        if (dx.m_bSaveAndValidate) {
            // The member becomes the index of the first checked radio; with none checked, it keeps
            // its value.
            for (std::size_t i = 0; i < group.size(); ++i) {
                if (group[i]->isChecked()) {
                    *member = static_cast<int>(i);
                    break;
                }
            }
        } else {
            // A member outside the group's indexes leaves every radio unchecked.
            for (std::size_t i = 0; i < group.size(); ++i)
                group[i]->setChecked(static_cast<int>(i) == *member);
        }
        return;
    }
    if (IsAutoCheck(w)) {
        auto* b = static_cast<QAbstractButton*>(w);
        // A check box stores 1 or 0; any non-zero member ticks it.
        if (dx.m_bSaveAndValidate)
            *member = b->isChecked() ? 1 : 0;
        else
            b->setChecked(*member != 0);
        return;
    }
    auto* c = qobject_cast<QComboBox*>(w);
    if (!c)
        return;
    QStringList texts;
    QList<int> values;
    if (const CHead* h = item ? HeadOf(item, static_cast<unsigned>(item->MemberOffset(member))) : nullptr)
        item->GetOptions(h, texts, values);
    // Without options, the member is the combo's index itself.
    if (texts.isEmpty()) {
        if (dx.m_bSaveAndValidate)
            *member = c->currentIndex();
        else
            c->setCurrentIndex(*member);
        return;
    }
    if (c->count() != texts.size()) {
        c->clear();
        for (const QString& t : texts)
            if (c->findText(t) < 0)
                c->addItem(t, 0);
    }
    if (dx.m_bSaveAndValidate) {
        const int sel = c->currentIndex();
        *member = sel >= 0 && sel < values.size() ? values[sel] : -1;
    } else {
        const qsizetype at = values.indexOf(*member);
        // A value that is not among the options leaves the selection as it is.
        if (at >= 0 && c->currentIndex() != at)
            c->setCurrentIndex(static_cast<int>(at));
    }
}

// ---- update pass -------------------------------------------------------------------

XDialogSnapshot CXDialogEx::TakeSnapshot(std::vector<QWidget*>& ctrls)
{
    // ctrls stays parallel to snap.ctrls, index for index, so UpdateControls can apply the
    // decisions by position.
    ctrls.assign(m_zorder.begin(), m_zorder.end());
    XDialogSnapshot snap;
    snap.readOnly = IsWndReadOnly(this);
    snap.topLevel = !IsChild();
    for (QWidget* w : ctrls) {
        XCtrlSnapshot c;
        c.id = CtrlId(w);
        c.cls = WndClass(w);
        c.style = CtrlStyle(w);
        auto* b = qobject_cast<QAbstractButton*>(w);
        c.checked = b && b->isChecked();
        c.caption = b ? b->text() : QString();
        c.enabled = OwnEnabled(w);
        c.readOnly = IsWndReadOnly(w);
        c.isDialog = qobject_cast<QDialog*>(w) != nullptr;
        snap.ctrls.push_back(c);
    }
    // the update handlers of the dialog's own map
    for (const XMsgEntry& e : GetMessageMap()->entries) {
        if (e.code != XCN_UPDATE)
            continue;
        for (XCtrlSnapshot& c : snap.ctrls) {
            if (c.id < e.first || c.id > e.last)
                continue;
            CXCmd cmd(c.id);
            e.update(this, &cmd);
            c.cmdEnable = cmd.m_bEnabled ? 1 : 0;
        }
    }
    const CXItem* user = User();
    for (const auto& [offset, b] : m_mapByMember) {
        XBindSnapshot bs;
        // The index is -1 when the bound control is not in the z-order; a member without a field
        // gets an access of -2.
        bs.index = static_cast<int>(m_zorder.indexOf(GetDlgItem(b.nID)));
        const CHead* h = FindHead(b);
        if (!h) {
            bs.access = -2;
        } else {
            bs.access = b.pItem->GetAccess(h, user);
            QList<int> values;
            b.pItem->GetOptions(h, bs.options, values);
        }
        snap.binds.push_back(bs);
    }
    return snap;
}

void CXDialogEx::RequestUpdate()
{
    // Requests are merged: only one call is queued until it runs.
    if (m_bUpdatePosted)
        return;
    m_bUpdatePosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_bUpdatePosted = false;
            UpdateControls();
        },
        Qt::QueuedConnection);
}

void CXDialogEx::UpdateControls()
{
    if (!m_bCreated)
        return;
    // Requests arriving during a pass or a load are queued for later rather than run inside it.
    if (m_nUpdateDepth > 0 || m_bLoading) {
        RequestUpdate(); // never recurse through a load's change notices
        return;
    }
    ++m_nUpdateDepth;
    // Values are stored first, so the decisions see what the user has just entered.
    UpdateData(true);

    std::vector<QWidget*> ctrls;
    const XDialogSnapshot snap = TakeSnapshot(ctrls);
    const XControlDecisions d = ComputeControlDecisions(snap);

    bool changed = false;
    for (std::size_t i = 0; i < ctrls.size(); ++i) {
        QWidget* w = ctrls[i];
        const int en = d.enable[i];
        const int ro = d.readOnly[i];
        // Command buttons only switch their enabled state: on unless the decision disables them or
        // makes them read-only (en -1 and ro 0 give on); they never count as changed.
        if (snap.ctrls[i].cls == QLatin1String("MfcButton")) {
            if (en == -1 && ro == -1)
                continue;
            const bool on = (en == -1 || en == 1) && ro != 1;
            if (OwnEnabled(w) != on)
                w->setEnabled(on);
            continue;
        }
        // A decision of -1 leaves that state as it is.
        if (en != -1 && OwnEnabled(w) != (en == 1)) {
            w->setEnabled(en == 1);
            changed = true;
        }
        if (ro != -1)
            SetWndReadOnly(w, ro == 1);
        if (!d.caption[i].isNull())
            if (auto* b = qobject_cast<QAbstractButton*>(w))
                b->setText(d.caption[i]);
    }
    if (d.okVisible != -1)
        if (QWidget* ok = GetDlgItem(IDOK))
            ok->setVisible(d.okVisible == 1);
    // The cancel button reads either "close" or "cancel" as decided.
    if (d.cancelClose != -1)
        if (QWidget* cancel = GetDlgItem(IDCANCEL))
            SetRawText(cancel, LoadStringText(d.cancelClose == 1 ? IDS_FRAME_CLOSE : IDS_FRAME_CANCEL));

    if (CXItem* item = GetItem()) {
        item->Validate(User(), false);
        // The values are loaded again after validation when anything is bound or an enabled state
        // changed.
        if (!m_mapByID.empty() || changed)
            UpdateData(false);
    }
    --m_nUpdateDepth;
}

void CXDialogEx::OnReadOnlyChanged(bool)
{
    UpdateControls();
    update();
}

// ---- commands ----------------------------------------------------------------------

bool CXDialogEx::HasCommandHandler(int id, int code) const
{
    if (code != XCN_COMMAND && code != XCN_UPDATE)
        return false;
    if (id == IDOK || id == IDCANCEL)
        return true;
    return HasOwnHandler(id, code);
}

void CXDialogEx::OnCommand(int id)
{
    // Once the login has ended, any command cancels the top dialog instead.
    if (LoginEnded()) {
        auto* top = dynamic_cast<CXDialogEx*>(window());
        (top ? top : this)->EndDialog(IDCANCEL);
        return;
    }
    {
        XCommandScope scope(id);
        OnCmdMsg(id, XCN_COMMAND, nullptr);
    }
    QWidget* w = GetDlgItem(id);
    // Clicks on auto radios and checks start an update pass at once.
    if (w && !IsWndReadOnly(w) && (IsAutoRadio(w) || IsAutoCheck(w)))
        UpdateControls();
    XCmdUpdater::UpdateSoon();
}

void CXDialogEx::OnOK()
{
    if (IsChild()) {
        // A page hands OK on to its enclosing dialog, or to its parent when there is none.
        XPostCommand(FromControl(this) ? static_cast<QObject*>(FromControl(this)) : parentWidget(), IDOK);
        return;
    }
    // OK stores and ends only after validation passes.
    if (Validate()) {
        UpdateData(true);
        EndDialog(IDOK);
    }
}

void CXDialogEx::OnCancel()
{
    if (IsChild()) {
        XPostCommand(FromControl(this) ? static_cast<QObject*>(FromControl(this)) : parentWidget(), IDCANCEL);
        return;
    }
    EndDialog(IDCANCEL);
}

CXItem* CXDialogEx::GetItem()
{
    // Before Create there is no item; here only a page of a top dialog that has a first page, and
    // is not that page, asks the top dialog.
    if (!m_bCreated)
        return nullptr;
    auto* top = qobject_cast<CXDialogEx*>(window());
    if (top && top != this && top->FirstPage() && top->FirstPage() != this)
        return top->GetItem();
    return nullptr;
}

QString CXDialogEx::GetControlText(int id) const
{
    const QWidget* w = GetDlgItem(id);
    // A combo with a current item gives that item's text; anything else gives its raw text,
    // trimmed.
    if (auto* c = qobject_cast<const QComboBox*>(w); c && c->currentIndex() >= 0)
        return c->itemText(c->currentIndex());
    return RawText(w).trimmed();
}

// ---- messages and validation -------------------------------------------------------

QString CXDialogEx::GetItemLabel(int id) const
{
    if (id == 0)
        id = XCurrentCommandId();
    QString text;
    // The label comes from the command text, then a button's caption, then a preceding label with
    // its colons stripped, and finally the window title.
    if (id != 0 && id != IDOK && id != IDCANCEL) {
        text = LoadCommandText(id);
        const QWidget* w = text.isEmpty() ? GetDlgItem(id) : nullptr;
        if (w) {
            const QString cls = WndClass(w);
            if (cls == QLatin1String("Button") || cls == QLatin1String("MfcButton"))
                text = RawText(w);
            const QWidget* prev = PrevInZOrder(w);
            if (text.isEmpty() && prev && WndClass(prev) == QLatin1String("Static"))
                text = StripLabelColons(RawText(prev));
        }
    }
    if (text.isEmpty())
        text = window()->windowTitle();
    return CleanItemLabel(text);
}

void CXDialogEx::ShowItemTipText(int type, int id, const QString& text)
{
    const QString title = GetItemLabel(id);
    QWidget* w = GetDlgItem(id);
    // When the dialog is visible, a balloon points at the control; otherwise a message box with a
    // matching icon is shown.
    if (w && isVisible()) {
        if (IsEditClass(w)) {
            if (auto* e = qobject_cast<QLineEdit*>(w))
                e->setCursorPosition(static_cast<int>(e->text().size()));
            else if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) {
                pe->moveCursor(QTextCursor::End);
                pe->ensureCursorVisible();
            }
            XUi::ShowBalloon(w, w->rect(), title, text, type);
        } else {
            // Other controls get their middle third: a 90 x 30 control gives dx 29 and dy 9, a 32
            // x 12 rectangle in its centre.
            const int dx = w->width() / 3 - 1, dy = w->height() / 3 - 1;
            XUi::ShowBalloon(w, w->rect().adjusted(dx, dy, -dx, -dy), title, text, type);
        }
        return;
    }
    const unsigned icon = type == TTI_ERROR ? MB_ICONERROR : type == TTI_WARNING ? MB_ICONWARNING : MB_ICONINFORMATION;
    XUi::MessageBox(this, text, title, icon);
}

bool CXDialogEx::Validate()
{
    CXItem* item = GetItem();
    // Without an item there is nothing to check, and the dialog passes.
    if (!item)
        return true;
    // Store, validate strictly, then load, so that the controls show any value the validation
    // changed.
    UpdateData(true);
    item->Validate(User(), true);
    UpdateData(false);

    std::vector<XValidationMessage> messages;
    for (const CXStatus& s : item->m_status)
        messages.push_back({s.m_nLevel, s.m_nMember, s.m_strText});
    std::vector<int> bound;
    // The offsets of the bound members go with the messages to DecideValidation.
    for (const auto& [offset, b] : m_mapByMember)
        bound.push_back(static_cast<int>(offset));
    return ApplyValidation(*item, DecideValidation(messages, bound));
}

bool CXDialogEx::ShowMemberTip(int member, int type, const QString& text)
{
    const auto it = m_mapByMember.find(static_cast<unsigned>(member));
    // A member that is not bound shows no tip.
    if (it == m_mapByMember.end())
        return false;
    ShowItemTipText(type, it->second.nID, text);
    return true;
}

bool CXDialogEx::ApplyValidation(const CXItem& item, const XValidationAction& a)
{
    // StopAt points at the member and fails; Confirm asks, and anything but OK fails with an
    // optional warning tip.
    if (a.kind == XValidationAction::StopAt) {
        ShowMemberTip(a.member, TTI_ERROR, a.text);
        return false;
    }
    if (a.kind == XValidationAction::Confirm) {
        const int answer = XUi::MessageBox(this, QStringLiteral("请确认以下信息后继续：\r\n\r\n") + item.GetAlertText(),
                                           GetItemLabel(0), MB_ICONWARNING | MB_OKCANCEL);
        if (answer != IDOK) {
            if (a.warnMember)
                ShowMemberTip(a.warnMember, TTI_WARNING, a.warnText);
            return false;
        }
    }
    return true;
}

QString CXDialogEx::TooltipText(const QWidget* control) const
{
    QString text;
    if (!m_mapByID.empty()) {
        const QWidget* bound = control;
        // A radio takes its tooltip from the binding of its group's first radio, found by walking
        // back to the radio with WS_GROUP.
        if (IsAutoRadio(control))
            for (const QWidget* w = control; w; w = PrevInZOrder(w))
                if (IsAutoRadio(w) && HasStyle(w, WS_GROUP)) {
                    bound = w;
                    break;
                }
        const auto it = m_mapByID.find(CtrlId(bound));
        if (it != m_mapByID.end())
            if (const CHead* h = FindHead(it->second))
                text = h->m_strMemo;
    }
    // Without a field memo, the command prompt for the control's id is used.
    if (text.isEmpty())
        text = LoadCommandPrompt(CtrlId(control));
    return text;
}

// ---- size ----------------------------------------------------------------------------

QString CXDialogEx::SizeKey() const { return DialogSizeKey(m_pTemplate->id, m_nHelpId, ScreenDpi()); }

void CXDialogEx::RestoreSize()
{
    if (IsChild() || !(m_pTemplate->style & WS_MAXIMIZEBOX))
        return;
    const int w = width(), h = height();
    // The current size becomes the least size the window can be given.
    m_sizeMin = QSize(w, h);
    OnGetMinMaxInfo();
    const CXItem* user = User();
    if (!user || user->m_strName.isEmpty())
        return; // nothing is remembered without a user
    const QString def = FormatDialogSize(w, h, 1);
    const QString value = ReadSetting(user->m_strName, SizeKey(), def);
    // A stored value equal to the default, the current size with command 1, changes nothing.
    if (value == def)
        return;
    int rw = 0, rh = 0, cmd = 0;
    if (!ParseDialogSize(value, rw, rh, cmd))
        return;
    // Command 3 maximises at show time; command 1 takes the stored size and centres the window
    // over its parent's window or the screen.
    if (cmd == 3) {
        m_bShowMaximized = true;
    } else if (cmd == 1) {
        move(0, 0);
        resize(rw, rh);
        const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
        const QRect area = over ? over->geometry() : (screen() ? screen()->availableGeometry() : QRect());
        if (!area.isEmpty())
            move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void CXDialogEx::OnGetMinMaxInfo()
{
    if (!m_sizeMin.isEmpty())
        setMinimumSize(m_sizeMin);
}

void CXDialogEx::FitToArea(const QRect& area)
{
    if (IsChild() || area.isEmpty() || !m_content)
        return;
    const QSize room = WindowRoom(area, this);
    auto* outer = qobject_cast<QBoxLayout*>(m_content->layout());
    const bool tooLarge = width() > room.width() || height() > room.height() ||
                          (layout() && (layout()->minimumSize().width() > room.width() ||
                                        layout()->minimumSize().height() > room.height()));
    // The grid moves into a scroll area only once, m_fitScroll marking that it has, and only in a
    // dialog that does not scroll already.
    if (tooLarge && !IsScrollable() && !m_fitScroll && outer && outer->count() > 0 && outer->itemAt(0)->layout()) {
        // the control grid goes into a scroll area; the button row stays below it
        QLayout* grid = outer->itemAt(0)->layout();
        outer->removeItem(grid);
        auto* inner = new QWidget;
        inner->setObjectName(QStringLiteral("fitContent"));
        inner->setLayout(grid);
        auto* scroll = new QScrollArea(m_content);
        scroll->setObjectName(QStringLiteral("fitScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setWidget(inner);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        outer->insertWidget(0, scroll, 1);
        for (int i = 1; i < outer->count(); ++i)
            outer->setStretch(i, 0);
        m_fitScroll = scroll;
        // what it wants: all of the controls, with room for the vertical bar and the margins
        // around the scroll area, or the controls scroll sideways by those few pixels too
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        int around = 0;
        // The side margins of every layout from m_content up to the dialog are added up.
        for (QWidget* w = m_content; w; w = w == this ? nullptr : w->parentWidget())
            if (const QLayout* l = w->layout())
                around += l->contentsMargins().left() + l->contentsMargins().right();
        const QSize want = inner->sizeHint().expandedTo(inner->minimumSizeHint()) + QSize(bar + 2 + around, 0);
        // the controls scroll now, so a list among them keeps room for its header and a few
        // rows instead of being squeezed to the window's height
        for (QTreeView* view : inner->findChildren<QTreeView*>()) {
            // For example, a header of 20, rows of 20, frame 1 and a horizontal bar of 16 give at
            // least 20 + 60 + 2 + 16 = 98.
            const int header = view->header()->isHidden() ? 0 : view->header()->sizeHint().height();
            const int row = std::max(view->fontMetrics().height() + 6, view->sizeHintForRow(0));
            const int edges = 2 * view->frameWidth() + view->horizontalScrollBar()->sizeHint().height();
            view->setMinimumHeight(
                std::max({view->minimumHeight(), view->minimumSizeHint().height(), header + 3 * row + edges}));
        }
        // What is left beside the scroll area: the button row and margins.
        const QSize rest = layout()->sizeHint() - scroll->sizeHint();
        // the least size is what it was, as far as the area has room; the controls scroll
        setMinimumSize(m_sizeMin.isEmpty() ? QSize(0, 0) : m_sizeMin.boundedTo(room));
        // The new size is the controls' want plus the rest's height, at least the current width,
        // and no more than the room.
        resize((want + QSize(0, rest.height())).expandedTo(QSize(width(), 0)).boundedTo(room));
    }
    // The least size never exceeds the room.
    if (!m_sizeMin.isEmpty() && (m_sizeMin.width() > room.width() || m_sizeMin.height() > room.height())) {
        m_sizeMin = m_sizeMin.boundedTo(room);
        setMinimumSize(m_sizeMin);
    }
    if (minimumWidth() > room.width() || minimumHeight() > room.height())
        setMinimumSize(minimumSize().boundedTo(room));
    if (width() > room.width() || height() > room.height())
        resize(size().boundedTo(room));
    // a window partly off the area moves back onto it, its frame included
    QRect r(pos(), isVisible() ? frameGeometry().size() : size());
    if (isVisible() || r.topLeft() != QPoint(0, 0)) {
        // For example, an area 1920 wide and a window 300 wide at x 1800 ends at 2099, so it moves
        // left to end at 1919, starting at 1620.
        r.moveRight(std::min(r.right(), area.right()));
        r.moveBottom(std::min(r.bottom(), area.bottom()));
        r.moveLeft(std::max(r.left(), area.left()));
        r.moveTop(std::max(r.top(), area.top()));
        if (r.topLeft() != pos())
            move(r.topLeft());
    }
}

void CXDialogEx::OnDestroy()
{
    // This runs once; sizes are written only for sizable windows of a named user, and only while
    // the screen DPI matches the one read.
    if (m_bDestroyed)
        return;
    m_bDestroyed = true;
    if (!m_bCreated)
        return;
    XUi::CloseBalloon();
    const CXItem* user = User();
    if (ReadScreenDpi() != ScreenDpi() || IsChild() || !(m_pTemplate->style & WS_MAXIMIZEBOX) || !user ||
        user->m_strName.isEmpty())
        return;
    const bool maximized = isMaximized();
    // A maximised window stores its normal size with command 3.
    const QSize size = maximized ? normalGeometry().size() : this->size();
    WriteSetting(user->m_strName, SizeKey(), FormatDialogSize(size.width(), size.height(), maximized ? 3 : 1));
}

void CXDialogEx::AddLayoutItem(QWidget* w, int moveX, int moveY, int sizeX, int sizeY)
{
    // The size at the first registration is the reference that every item's move is measured from.
    if (m_layout.empty())
        m_layoutRef = size();
    m_layout.push_back({w, w->geometry(), moveX, moveY, sizeX, sizeY});
}

void AddLayoutItem(QWidget* w, CXDialogEx* dlg, int moveX, int moveY, int sizeX, int sizeY)
{
    if (w && dlg)
        dlg->AddLayoutItem(w, moveX, moveY, sizeX, sizeY);
}

// ---- scrolling ---------------------------------------------------------------------

void CXDialogEx::SetScrollSize(int cx, int cy)
{
    // The content is at least 1 x 1; the bars are created the first time and reused.
    m_contentSize = QSize(std::max(cx, 1), std::max(cy, 1));
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const XScrollBars bars = FitScrollBars(m_contentSize, size(), bar, bar);
    m_vmodel = ComputeScrollModel(m_contentSize.height(), bars.client.height());
    m_hmodel = ComputeScrollModel(m_contentSize.width(), bars.client.width());
    if (!m_vbar) {
        m_vbar = new QScrollBar(Qt::Vertical, this);
        m_hbar = new QScrollBar(Qt::Horizontal, this);
        connect(m_vbar, &QScrollBar::valueChanged, this, [this] { ApplyScroll(); });
        connect(m_hbar, &QScrollBar::valueChanged, this, [this] { ApplyScroll(); });
        connect(m_vbar, &QScrollBar::actionTriggered, this, [this](int action) {
            // Line steps use the model's own line step; other actions keep the bar's behaviour.
            if (action == QAbstractSlider::SliderSingleStepAdd || action == QAbstractSlider::SliderSingleStepSub) {
                // the line step of the dialog's model, not the bar's own
                const int pos =
                    ScrollRequestPos(m_vmodel, action == QAbstractSlider::SliderSingleStepAdd ? SB_LINEDOWN : SB_LINEUP,
                                     m_vbar->value(), 0, GetScrollLines());
                m_vbar->setSliderPosition(pos);
            }
        });
    }
    // A bar shows only when the template asks for it and there is something to scroll.
    const bool v = (m_pTemplate->style & WS_VSCROLL) && m_vmodel.Range() > 0;
    const bool h = (m_pTemplate->style & WS_HSCROLL) && m_hmodel.Range() > 0;
    m_vbar->setRange(0, std::max(m_vmodel.Range(), 0));
    m_vbar->setPageStep(m_vmodel.nPage);
    m_hbar->setRange(0, std::max(m_hmodel.Range(), 0));
    m_hbar->setPageStep(m_hmodel.nPage);
    m_vbar->setVisible(v);
    m_hbar->setVisible(h);
    // Each bar leaves the corner free when the other one shows.
    m_vbar->setGeometry(width() - bar, 0, bar, height() - (h ? bar : 0));
    m_hbar->setGeometry(0, height() - bar, width() - (v ? bar : 0), bar);
    ApplyScroll();
}

int CXDialogEx::ScrollPos(bool vertical) const
{
    const QScrollBar* bar = vertical ? m_vbar : m_hbar;
    return bar ? bar->value() : 0;
}

QPoint CXDialogEx::ContentOffset() const { return m_content ? m_content->pos() : QPoint(); }

void CXDialogEx::ApplyScroll()
{
    if (!m_content || !IsScrollable())
        return;
    const int x = m_hmodel.Offset(ScrollPos(false));
    const int y = m_vmodel.Offset(ScrollPos(true));
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // the bars' own state: before the dialog shows, isVisible() is false for every child
    const int clientW = width() - (m_vbar && !m_vbar->isHidden() ? bar : 0);
    const int clientH = height() - (m_hbar && !m_hbar->isHidden() ? bar : 0);
    // The content is at least as large as the visible area, so it fills the dialog when it is
    // smaller.
    m_content->setGeometry(-x, -y, std::max(m_contentSize.width(), clientW), std::max(m_contentSize.height(), clientH));
    if (m_wndGrip)
        m_wndGrip->raise();
}

void CXDialogEx::ScrollTo(bool vertical, int pos)
{
    QScrollBar* bar = vertical ? m_vbar : m_hbar;
    if (bar)
        bar->setValue((vertical ? m_vmodel : m_hmodel).Clamp(pos));
}

void CXDialogEx::OnVScroll(int request, int track)
{
    if (!(m_pTemplate->style & WS_VSCROLL))
        return;
    ScrollTo(true, ScrollRequestPos(m_vmodel, request, ScrollPos(true), track, GetScrollLines()));
}

void CXDialogEx::OnHScroll(int request, int track)
{
    if (!(m_pTemplate->style & WS_HSCROLL))
        return;
    ScrollTo(false, ScrollRequestPos(m_hmodel, request, ScrollPos(false), track, GetScrollLines()));
}

bool CXDialogEx::OnMouseWheel(int delta)
{
    if (m_pTemplate->style & WS_VSCROLL) {
        // The raw delta is subtracted: a delta of 120 upwards moves the position back by 120,
        // clamped.
        ScrollTo(true, ScrollPos(true) - delta);
        return true;
    }
    if (m_pTemplate->style & WS_HSCROLL) {
        ScrollTo(false, ScrollPos(false) - delta);
        return true;
    }
    return false;
}

void CXDialogEx::ScrollToLine(int n)
{
    const int lines = GetScrollLines();
    if (n < 0 || n > lines || !(m_pTemplate->style & WS_VSCROLL) || lines <= 0)
        return;
    ScrollTo(true, m_vmodel.Range() * n / lines);
}

void CXDialogEx::LayoutContent()
{
    if (!m_content)
        return;
    if (IsScrollable()) {
        const QSize content = m_contentSize.isEmpty() ? m_content->sizeHint() : m_contentSize;
        SetScrollSize(content.width(), content.height());
    }
    if (!m_layout.empty()) {
        const int dx = width() - m_layoutRef.width();
        const int dy = height() - m_layoutRef.height();
        for (const LayoutItem& item : m_layout) {
            if (!item.w)
                continue;
            // Moves and sizes are percentages of the change since the reference: with dx 100, a
            // move of 100 shifts 100 and a size of 50 grows 50; the integer division truncates.
            QRect r = item.ref.translated(dx * item.mx / 100, dy * item.my / 100);
            r.setSize(item.ref.size() + QSize(dx * item.sx / 100, dy * item.sy / 100));
            item.w->setGeometry(r);
        }
    }
}

QSize CXDialogEx::sizeHint() const { return m_content ? m_content->sizeHint() : QDialog::sizeHint(); }

// ---- events --------------------------------------------------------------------------

bool CXDialogEx::event(QEvent* e)
{
    if (e->type() == XCommandEvent::EventType()) {
        const auto* ce = static_cast<XCommandEvent*>(e);
        // A command event with id 0 is consumed without running any command.
        if (ce->m_nID)
            OnCommand(ce->m_nID);
        return true;
    }
    return QDialog::event(e);
}

void CXDialogEx::showEvent(QShowEvent* e)
{
    // A dialog shown without DoModal is created here.
    if (!m_bCreated)
        Create();
    // The maximised state restored by RestoreSize takes effect only here, when the window is
    // shown.
    if (m_bShowMaximized) {
        m_bShowMaximized = false;
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    QDialog::showEvent(e);
    // Every show starts with a fresh update pass.
    UpdateControls();
    // A window opens ready for typing: the focus on its first field, not on a button that
    // happens to come first (a dialog that chose a control itself keeps it).
    if (!IsChild() && !m_bFocusGiven) {
        m_bFocusGiven = true;
        QWidget* has = focusWidget();
        // an edit frame's first field is on its first page, whose fields the frame's
        // buttons precede in the chain
        QWidget* first = FirstPage() ? FirstPage()->FirstTabStop() : nullptr;
        if (!first)
            first = FirstTabStop();
        // a control on a hidden page, or one switched off, takes no typing: no focus at all
        const bool takesKeys = has && has != this && has->isEnabled() && has->isVisibleTo(this);
        // The focus moves to the first field when the current focus takes no keys, or when it sits
        // on a button.
        if (first && (!takesKeys || qobject_cast<QAbstractButton*>(has)))
            first->setFocus(Qt::TabFocusReason);
    }
}

namespace {

// The dialog a dialog was opened over (a line's dialog: its record's frame); null for none.
CXDialogEx* DialogBelow(const CXDialogEx& dialog)
{
    // Null when the dialog has no parent or its parent's window is the dialog itself.
    QWidget* over = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
    auto* below = qobject_cast<CXDialogEx*>(over);
    return below != &dialog ? below : nullptr;
}

} // namespace

void CXDialogEx::AfterOwnWrite(const XAdvancedRows& advanced)
{
    // Notices pass down the chain of dialogs until one with none below it.
    if (CXDialogEx* below = DialogBelow(*this))
        below->AfterOwnWrite(advanced);
}

void CXDialogEx::AfterOwnRename(const QString& table, const QString& column, const QString& oldText,
                                const QString& newText, const XAdvancedRows& advanced)
{
    if (CXDialogEx* below = DialogBelow(*this))
        below->AfterOwnRename(table, column, oldText, newText, advanced);
}

QWidget* CXDialogEx::FirstTabStop() const
{
    // The focus chain is walked from the dialog; controls that hand their focus to a proxy are
    // skipped.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this) &&
            !w->focusProxy())
            return w;
    return nullptr;
}

void CXDialogEx::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return clicks a focused push button inside the dialog and otherwise means OK; Escape
        // always means cancel.
        if (auto* b = qobject_cast<QPushButton*>(QApplication::focusWidget()); b && isAncestorOf(b))
            b->click();
        else
            OnCommand(IDOK);
        return;
    case Qt::Key_Escape:
        OnCommand(IDCANCEL);
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

void CXDialogEx::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    LayoutContent();
}

void CXDialogEx::wheelEvent(QWheelEvent* e)
{
    // The vertical delta is used, and the horizontal one when there is no vertical delta.
    if (OnMouseWheel(e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x()))
        e->accept();
    else
        QDialog::wheelEvent(e);
}

void CXDialogEx::closeEvent(QCloseEvent* e)
{
    // Closing the window goes through IDCANCEL, so a page posts it on and an ended login cancels
    // the top dialog.
    e->ignore();
    OnCommand(IDCANCEL);
}

bool CXDialogEx::eventFilter(QObject* watched, QEvent* e)
{
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w)
        return false;
    if (e->type() == QEvent::KeyPress && qobject_cast<QTabBar*>(w)) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Return on a tab bar means OK.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OnCommand(IDOK);
            return true;
        }
    }
    if (e->type() == QEvent::ToolTip) {
        const QString cls = WndClass(w);
        // Item views, status bars, links and command buttons keep their own tooltips.
        if (qobject_cast<QAbstractItemView*>(w) || qobject_cast<QStatusBar*>(w) || cls == QLatin1String("SysLink") ||
            cls == QLatin1String("MfcButton"))
            return false;
        const QString text = TooltipText(w);
        if (text.isEmpty())
            return false;
        QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), CutTooltip(text), w);
        // Only a control with text gets the tooltip, cut by CutTooltip; otherwise the event goes
        // on.
        return true;
    }
    return false;
}

QBoxLayout* FillSlot(QWidget* slot, QWidget* w, int margin)
{
    auto* box = new QVBoxLayout(slot);
    // The margin is the same on all four sides.
    box->setContentsMargins(margin, margin, margin, margin);
    box->addWidget(w);
    // Tab reaches the control where its slot stands among the template's controls, not
    // after the buttons made before it (the chain only links controls that take the focus)
    const Qt::FocusPolicy slotPolicy = slot->focusPolicy();
    slot->setFocusPolicy(Qt::TabFocus);
    QWidget::setTabOrder(slot, w);
    slot->setFocusPolicy(slotPolicy);
    return box;
}
