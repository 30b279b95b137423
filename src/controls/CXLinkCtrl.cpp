/*
 * A rich-text label that shows references to records of other modules as anchors. With the
 * client-edge style it can also show square buttons at its right edge that create or choose the
 * referenced record. ReadAnchors turns the shown "xl:" anchors back into references, so GetLink,
 * GetModuleID and the choosers work from the text alone; "xc:" anchors post commands, and other
 * URLs open in the shell. Creating and choosing go through the XLinkActions object installed by
 * SetLinkActions. RecalcFrame lays out the buttons, reserves their width in the right margin and
 * picks the edit-box look; resize, enable and read-only changes all call it, and the mouse
 * handlers track pressed and hot state for each button.
 */
#include "CXLinkCtrl.h"

#include "CHead.h"
#include "CModule.h"
#include "CXDialogEx.h"
#include "CXItem.h"
#include "CommandIds.h"
#include "QueryKeys.h"
#include "Resources.h"
#include "TextUtils.h"
#include "XAppServices.h"
#include "XCtrlProps.h"
#include "XDrawing.h"
#include "XMainWindow.h"
#include "XService.h"
#include "XUi.h"
#include "XWinStyles.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QToolTip>

#include <climits>

namespace {

// This holds the actions object for the whole process; each create and choose path checks Get()
// and does nothing when it is null.
XService<XLinkActions> g_actions;

// The link's reference part only: the member keeps its own container.
void CopyReference(const CXBase& from, CXBase& to)
{
    to.m_nMduID = from.m_nMduID;
    to.m_nID = from.m_nID;
    to.m_strName = from.m_strName;
    to.m_dtDate = from.m_dtDate;
}

// Every "xl:" anchor of a text as references, in order.
void ReadAnchors(const QString& text, CXArray& refs)
{
    // Splitting on the closing tag and adding it back hands SetLink one anchor at a time; plain
    // text between anchors leaves the sentinel in place.
    for (const QString& part : text.split(QLatin1String("</a>"), Qt::SkipEmptyParts)) {
        auto* ref = new CXItem;
        ref->m_nMduID = INT_MIN; // not an anchor unless SetLink reads one
        ref->SetLink(part + QLatin1String("</a>"));
        // Parts SetLink did not recognise are freed; recognised ones are handed to refs through
        // AddAdopted.
        if (ref->m_nMduID == INT_MIN)
            delete ref;
        else
            refs.AddAdopted(ref);
    }
}

} // namespace

XLinkActions* SetLinkActions(XLinkActions* actions) { return g_actions.Install(actions); }

// ID_EDIT_ADDNEW needs the add right and both choose commands need the query right, each checked
// on the module from GetModuleID.
X_BEGIN_MESSAGE_MAP(CXLinkCtrl, XCmdTarget)
    X_ON_UPDATE_COMMAND_UI(ID_EDIT_ADDNEW, OnUpdateNew)
    X_ON_UPDATE_COMMAND_UI(ID_LINK_SELECT, OnUpdateChoose)
    X_ON_UPDATE_COMMAND_UI(ID_LINK_SELECTMANY, OnUpdateChoose)
X_END_MESSAGE_MAP()

CXLinkCtrl::CXLinkCtrl(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // QLabel opens no link itself; every activation goes to OnLinkClicked.
    setOpenExternalLinks(false);
    // Mouse tracking lets mouseMoveEvent keep hot states current without a button held down.
    setMouseTracking(true);
    setContentsMargins(2, 2, 2, 2);
    connect(this, &QLabel::linkActivated, this, &CXLinkCtrl::OnLinkClicked);
}

CXLinkCtrl::CXLinkCtrl(const QString& templateText, QWidget* parent) : CXLinkCtrl(parent)
{
    // The template is both the first text and the cue drawn once the text is emptied.
    m_strCue = templateText;
    setText(templateText);
}

CXLinkCtrl::~CXLinkCtrl() = default;

// ---------------------------------------------------------------------------------------
// Links

void CXLinkCtrl::SetLink(const CXBase& ref)
{
    // The anchor is shown only for a non-zero record ID in a known module; otherwise the label is
    // cleared and the cue returns.
    setText(ref.m_nID != 0 && FindModule(ref.m_nMduID) ? ref.GetLink() : QString());
    update();
}

bool CXLinkCtrl::GetLink(CXBase& ref) const
{
    CXArray refs;
    // The shown text is read, not m_pLink: the first xl anchor wins, and with none the reference
    // is reset and false is returned.
    ReadAnchors(text(), refs);
    if (refs.IsEmpty()) {
        ref.Reset();
        return false;
    }
    CopyReference(*refs.GetAt(0), ref);
    return true;
}

int CXLinkCtrl::GetModuleID() const
{
    // The control ID counts as a module ID when such a module exists; otherwise the first anchor's
    // module is used, and 0 means neither applies.
    const int id = CtrlId(this);
    if (id && FindModule(id))
        return id;
    CXItem first;
    if (GetLink(first) && FindModule(first.m_nMduID))
        return first.m_nMduID;
    return 0;
}

void CXLinkCtrl::OnLinkClicked(const QString& url)
{
    if (url.isEmpty())
        return;
    if (url.startsWith(QLatin1String("xc:"), Qt::CaseInsensitive)) {
        // An "xc:" link posts the number after the colon as a command to the main window, and a
        // number reading as 0 posts nothing.
        if (const int id = ReadLeadingInt(url.mid(3)))
            XPostCommand(XGetMainWindow(), id);
        return;
    }
    if (url.startsWith(QLatin1String("xl:"), Qt::CaseInsensitive)) {
        QList<int> parts;
        // An xl link must split into exactly three integers; the record is looked up by its ID in
        // that module and, if found, opened through the actions.
        if (SplitInts(url, parts, QStringLiteral(":")) != 3)
            return;
        CModule* module = FindModule(parts[1]);
        if (!module)
            return;
        XWaitCursor wait;
        CXArray items;
        CXMap query;
        query.SetText(QKEY_IDS, QString::number(parts[2]));
        if (module->QueryItems(items, query, false, true) && !items.IsEmpty())
            if (XLinkActions* actions = g_actions.Get())
                actions->OpenItems(*module, items, true);
        return;
    }
    // Any other URL goes to the shell under a wait cursor.
    XWaitCursor wait;
    XUi::ShellOpen(url);
}

// ---------------------------------------------------------------------------------------
// Buttons and commands

void CXLinkCtrl::AddCmd(int id)
{
    m_cmds.push_back(std::make_unique<CXCmd>(id));
    RecalcFrame();
}

bool CXLinkCtrl::HasButtons() const { return !ShownCmds().empty(); }

std::vector<CXCmd*> CXLinkCtrl::ShownCmds() const
{
    std::vector<CXCmd*> shown;
    for (const auto& c : m_cmds)
        if (c->m_bShown && c->m_nID != 0)
            shown.push_back(c.get());
    return shown;
}

bool CXLinkCtrl::ClientEdge() const { return (CtrlExStyle(this) & WS_EX_CLIENTEDGE) != 0; }

// Buttons are live only while the control is enabled and editable and at least one is shown;
// otherwise they are neither hit nor drawn.
bool CXLinkCtrl::ButtonsActive() const { return isEnabled() && !IsWndReadOnly(this) && HasButtons(); }

void CXLinkCtrl::AddLinkButtons(const CXItem* record, const CXBase* link)
{
    // The record and its link member are kept even when no buttons are added, for OnChooseOne's
    // relate query and write-back.
    m_pItem = const_cast<CXItem*>(record);
    m_pLink = const_cast<CXBase*>(link);
    // Buttons are added once, and only for a client-edge control linked to a module.
    if (!m_cmds.empty() || !ClientEdge() || !link || link->m_nMduID == 0)
        return;
    const CModule* module = FindModule(link->m_nMduID);
    const CXItem* user = AppServices().User();
    if (!module || !user)
        return;
    // New is offered only for an unsaved record, one with ID 0, and a user with the add right.
    if (module->HasRight(*user, RIGHT_ADD) && record && record->m_nID == 0)
        m_cmds.push_back(std::make_unique<CXCmd>(ID_EDIT_ADDNEW));
    if (module->HasRight(*user, RIGHT_QRY))
        m_cmds.push_back(std::make_unique<CXCmd>(ID_LINK_SELECT));
    RecalcFrame();
}

int CXLinkCtrl::LayoutButtons(const QRect& window, int s, const std::vector<CXCmd*>& cmds)
{
    // Buttons stay inside a one-pixel frame and stack downward at the right edge when they fit the
    // height; otherwise they form one row leftward. With s 20 and two buttons, a 30-pixel box (28
    // inside) gives a row costing 40 pixels of width, and a 60-pixel box stacks them at a cost of
    // 20.
    const QRect r = window.adjusted(1, 1, -1, -1);
    std::vector<CXCmd*> placed;
    for (CXCmd* c : cmds) {
        // Every rectangle is cleared first, so a hidden or zero command never keeps a stale hit
        // area.
        c->m_rc = QRect();
        if (c->m_nID != 0 && c->m_bShown)
            placed.push_back(c);
    }
    const int count = static_cast<int>(placed.size());
    if (count == 0)
        return 0;
    const bool row = r.height() < s * count;
    for (int i = 0; i < count; ++i)
        placed[static_cast<size_t>(i)]->m_rc =
            row ? QRect(r.right() + 1 - s * (i + 1), r.top(), s, s) : QRect(r.right() + 1 - s, r.top() + s * i, s, s);
    return row ? s * count : s;
}

void CXLinkCtrl::RecalcFrame()
{
    std::vector<CXCmd*> all;
    for (const auto& c : m_cmds)
        all.push_back(c.get());
    // The width the buttons take becomes extra right margin so text never runs under them; while
    // inactive, every rectangle is cleared.
    const int loss = ButtonsActive() ? LayoutButtons(rect(), RowHeight(), all) : 0;
    if (!loss)
        for (CXCmd* c : all)
            c->m_rc = QRect();
    setContentsMargins(2, 2, 2 + loss, 2);
    // Enabled with buttons, the control looks like an edit box.
    setAutoFillBackground(ButtonsActive() && ClientEdge());
    if (autoFillBackground()) {
        QPalette p = palette();
        // The edit-box look fills through the Window role with the Base colour.
        p.setColor(QPalette::Window, p.color(QPalette::Base));
        setPalette(p);
    }
    update();
}

CXCmd* CXLinkCtrl::ButtonAt(const QPoint& pos) const
{
    // Inactive buttons are never hit, so clicks and tooltips fall through to the label.
    if (!ButtonsActive())
        return nullptr;
    for (const auto& c : m_cmds)
        if (c->m_bShown && c->m_rc.contains(pos))
            return c.get();
    return nullptr;
}

void CXLinkCtrl::OnUpdateNew(XCmdUI* ui)
{
    const CModule* module = FindModule(GetModuleID());
    const CXItem* user = AppServices().User();
    ui->Enable(module && user && module->HasRight(*user, RIGHT_ADD));
}

void CXLinkCtrl::OnUpdateChoose(XCmdUI* ui)
{
    const CModule* module = FindModule(GetModuleID());
    const CXItem* user = AppServices().User();
    ui->Enable(module && user && module->HasRight(*user, RIGHT_QRY));
}

void CXLinkCtrl::OnCommand(int id)
{
    CXDialogEx* dialog = qobject_cast<CXDialogEx*>(parentWidget());
    if (!dialog)
        dialog = CXDialogEx::FromControl(this);
    // A dialog takes the command when it is OK, Cancel or one its map can handle, probed without
    // running it; the command is then posted to the dialog instead of run here.
    if (dialog && (id == IDOK || id == IDCANCEL || dialog->OnCmdMsg(id, XCN_COMMAND, nullptr, true))) {
        XPostCommand(dialog, id);
        return;
    }
    // Without a module, no button action runs.
    if (!GetModuleID())
        return;
    switch (id) {
    case ID_EDIT_ADDNEW:
        OnNew();
        break;
    case ID_LINK_SELECT:
        OnChooseOne();
        break;
    case ID_LINK_SELECTMANY:
        OnChooseMany();
        break;
    default:
        break;
    }
}

void CXLinkCtrl::OnNew()
{
    CModule* module = FindModule(GetModuleID());
    CXItem created;
    if (XLinkActions* actions = g_actions.Get(); module && actions && actions->CreateNew(*module, created))
        SetLink(created);
}

void CXLinkCtrl::OnChooseOne()
{
    CModule* module = FindModule(GetModuleID());
    XLinkActions* actions = g_actions.Get();
    if (!module || !actions)
        return;
    CXMap query;
    const CHeads* heads = m_pItem ? m_pItem->GetHeads() : nullptr;
    // The link's offset within the record finds its head, whose relate query narrows the choice;
    // without record, link or head the query stays empty.
    const CHead* head = heads && m_pLink ? heads->FindByOffset(m_pItem->MemberOffset(m_pLink)) : nullptr;
    if (head)
        query = m_pItem->GetRelateQuery(head, nullptr);
    CXItem current;
    GetLink(current);
    CXItem chosen;
    if (!actions->ChooseOne(*module, query, current, chosen))
        return;
    // The chosen reference is written into the record's member and the record validated before the
    // label and the dialog's controls are refreshed.
    if (m_pItem && m_pLink) {
        CopyReference(chosen, *m_pLink);
        m_pItem->Validate(AppServices().User(), false);
    }
    SetLink(chosen);
    if (CXDialogEx* dialog = CXDialogEx::FromControl(this))
        dialog->UpdateControls();
}

void CXLinkCtrl::OnChooseMany()
{
    CModule* module = FindModule(GetModuleID());
    XLinkActions* actions = g_actions.Get();
    if (!module || !actions)
        return;
    CXArray current;
    ReadAnchors(text(), current);
    CXArray chosen;
    if (!actions->ChooseMany(*module, current, chosen))
        return;
    QStringList anchors;
    // Chosen references become anchors in the chosen order, joined by spaces, with empty and
    // duplicate ones dropped.
    for (const CXItem* ref : chosen) {
        const QString anchor = ref->GetLink();
        if (!anchor.isEmpty() && !anchors.contains(anchor))
            anchors.append(anchor);
    }
    setText(anchors.join(u' '));
    if (CXDialogEx* dialog = CXDialogEx::FromControl(this))
        dialog->UpdateControls();
}

// ---------------------------------------------------------------------------------------
// Events

bool CXLinkCtrl::event(QEvent* e)
{
    if (e->type() == XCommandEvent::EventType()) {
        const auto* c = static_cast<XCommandEvent*>(e);
        // A command event with ID 0 is consumed without action.
        if (c->m_nID)
            OnCommand(c->m_nID);
        return true;
    }
    if (e->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(e);
        if (const CXCmd* c = ButtonAt(help->pos())) {
            // The tooltip is the first line of the command's string, tied to the button's
            // rectangle.
            QToolTip::showText(help->globalPos(), LoadStringText(c->m_nID).section(u'\n', 0, 0), this, c->m_rc);
            return true;
        }
    }
    return QLabel::event(e);
}

void CXLinkCtrl::paintEvent(QPaintEvent* e)
{
    // A disabled client-edge control draws only the parent's background and a combo frame, with no
    // text.
    if (!isEnabled() && ClientEdge()) {
        QPainter p(this);
        const QWidget* parent = parentWidget();
        p.fillRect(rect(), (parent ? parent->palette() : palette()).color(QPalette::Window));
        DrawComboFrame(&p, rect(), false, this);
        return;
    }
    // The frame goes first: without active buttons it fills the box with the dialog's
    // colour, which would cover a read-only link's record.
    if (ClientEdge()) {
        QPainter frame(this);
        DrawComboFrame(&frame, rect(), ButtonsActive(), this);
    }
    QLabel::paintEvent(e);
    QPainter p(this);
    // The cue appears only while the text is empty, in the disabled text colour and elided to the
    // content width.
    if (text().isEmpty() && !m_strCue.isEmpty()) {
        const QRect client = contentsRect();
        const QString cue = fontMetrics().elidedText(m_strCue, Qt::ElideRight, client.width());
        p.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
        p.drawText(client, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, cue);
    }
    if (!ButtonsActive())
        return;
    for (const auto& c : m_cmds) {
        if (!c->m_bShown || c->m_rc.isEmpty())
            continue;
        c->DoUpdate(this);
        DrawCmdButton(&p, c->m_nID, c->m_rc, c->m_bEnabled, c->m_bPressed, c->m_bHot, this);
    }
}

void CXLinkCtrl::resizeEvent(QResizeEvent* e)
{
    QLabel::resizeEvent(e);
    RecalcFrame();
}

void CXLinkCtrl::changeEvent(QEvent* e)
{
    QLabel::changeEvent(e);
    if (e->type() == QEvent::EnabledChange)
        RecalcFrame();
}

void CXLinkCtrl::OnReadOnlyChanged(bool) { RecalcFrame(); }

void CXLinkCtrl::mousePressEvent(QMouseEvent* e)
{
    if (CXCmd* c = ButtonAt(e->position().toPoint())) {
        // A press on a disabled button is consumed without marking it pressed.
        c->m_bPressed = c->m_bEnabled;
        update(c->m_rc);
        return;
    }
    QLabel::mousePressEvent(e);
}

void CXLinkCtrl::mouseReleaseEvent(QMouseEvent* e)
{
    CXCmd* hit = ButtonAt(e->position().toPoint());
    bool handled = false;
    for (const auto& c : m_cmds) {
        if (!c->m_bPressed)
            continue;
        c->m_bPressed = false;
        update(c->m_rc);
        handled = true;
        // The command runs only when the release lands on the same enabled button that was
        // pressed; releasing elsewhere just clears the pressed state.
        if (c.get() == hit && c->m_bEnabled)
            OnCommand(c->m_nID);
    }
    if (!handled)
        QLabel::mouseReleaseEvent(e);
}

void CXLinkCtrl::mouseMoveEvent(QMouseEvent* e)
{
    const CXCmd* hit = ButtonAt(e->position().toPoint());
    for (const auto& c : m_cmds) {
        const bool hot = c.get() == hit;
        // Only buttons whose hot flag changes are repainted.
        if (c->m_bHot != hot) {
            c->m_bHot = hot;
            update(c->m_rc);
        }
    }
    QLabel::mouseMoveEvent(e);
}

void CXLinkCtrl::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (ButtonAt(e->position().toPoint()))
        return; // a double click on a button is not a second command
    QLabel::mouseDoubleClickEvent(e);
}

void CXLinkCtrl::leaveEvent(QEvent* e)
{
    // Leaving the control clears every hot flag, since no further move event reports the mouse.
    for (const auto& c : m_cmds)
        if (c->m_bHot) {
            c->m_bHot = false;
            update(c->m_rc);
        }
    QLabel::leaveEvent(e);
}
