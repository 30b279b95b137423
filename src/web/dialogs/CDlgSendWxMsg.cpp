/*
 * Lets the user send a WeChat template notice about one record to chosen receivers collected for
 * it. The constructor gathers the receivers, and OnInitDialog lays out the receiver list, the
 * postscript edit and up to four template radios. RefreshPreview keeps the chosen template, the
 * postscript and the current receiver's preview in step. Every change of selection, radio or typed
 * text funnels into RefreshPreview, and OnOK calls it first so the sent postscript matches what is
 * shown. OnOK gathers the checked rows, asks for confirmation, sends, and closes only on an "OK"
 * reply; RunSendWxMsg opens the dialog only when some receiver has a WeChat login.
 */
#include "CDlgSendWxMsg.h"

#include "CModule.h"
#include "CWxRcver.h"
#include "CWxTmpl.h"
#include "CXEditCtrl.h"
#include "CXItem.h"
#include "CXListCtrl.h"
#include "CommandIds.h"
#include "DialogIds.h"
#include "DialogIds_Web.h"
#include "OperLog.h"
#include "PickerFind.h"
#include "Resources.h"
#include "WxTmplMsg.h"
#include "XUi.h"
#include "XWinStyles.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QPlainTextEdit>

#include <memory>

namespace {

// Built once as a function-local static, so the pointer the constructor hands to CXDialogEx stays
// valid for every dialog made from it. The radio entries run from IDC_WXMSG_TMPL0 to
// IDC_WXMSG_TMPL4, the id range OnInitDialog walks.
const XDlgTemplate& SendTemplate()
{
    using K = XCtrlKind;
    static const XDlgTemplate t{IDD_SEND_WX_MSG,
                                QStringLiteral("微信通知"),
                                WS_MAXIMIZEBOX,
                                {{-1, K::Static, QStringLiteral("接收学员："), 0, 0, 0, 3},
                                 {IDC_RECORD_LIST, K::Custom, QString(), WS_TABSTOP, 1, 0, 3},
                                 {IDC_CHECKALL, K::Button, QStringLiteral("全选(&A)"), WS_GROUP, 2, 0},
                                 {IDC_CHECKCLR, K::Button, QStringLiteral("清除(&L)"), 0, 2, 1},
                                 {-1, K::Static, QStringLiteral("通知消息类型："), WS_GROUP, 3, 0, 3},
                                 {IDC_WXMSG_TMPL0, K::Radio, QString(), WS_GROUP | WS_TABSTOP, 4, 0, 3},
                                 {IDC_WXMSG_TMPL0 + 1, K::Radio, QString(), 0, 5, 0, 3},
                                 {IDC_WXMSG_TMPL0 + 2, K::Radio, QString(), 0, 6, 0, 3},
                                 {IDC_WXMSG_TMPL0 + 3, K::Radio, QString(), 0, 7, 0, 3},
                                 {IDC_WXMSG_TMPL4, K::Radio, QString(), 0, 8, 0, 3},
                                 {-1, K::Static, QStringLiteral("附言："), WS_GROUP, 9, 0},
                                 {IDC_WXMSG_USERDEF, K::Custom, QString(), WS_TABSTOP, 9, 1, 2},
                                 {-1, K::Static, QStringLiteral("预览："), WS_GROUP, 10, 0, 3},
                                 {IDC_WXMSG_PREVIEW, K::Edit, QString(), ES_MULTILINE | ES_READONLY, 11, 0, 3},
                                 {ID_ARROW_UP, K::Button, QStringLiteral("上一个"), WS_GROUP, -1},
                                 {ID_ARROW_DN, K::Button, QStringLiteral("下一个"), 0, -1},
                                 {IDOK, K::Button, QStringLiteral("发送"), 0, -1},
                                 {IDCANCEL, K::Button, QStringLiteral("取消"), 0, -1}},
                                QSize(480, 560)};
    return t;
}

// Caps the template radios shown: a module with six templates still offers only its first four,
// and one with two offers two.
constexpr int kMaxOffered = 4;

// Keeps the names in their first order and, when distinct is set, drops later repeats: {A, B, A}
// joined with "," gives "A,B", or "A,B,A" without distinct.
QString JoinNames(const QStringList& names, const QString& separator, bool distinct)
{
    QStringList out;
    for (const QString& n : names)
        if (!distinct || !out.contains(n))
            out.append(n);
    return out.join(separator);
}

} // namespace

X_BEGIN_MESSAGE_MAP(CDlgSendWxMsg, CXDialogEx)
    X_ON_COMMAND(IDC_CHECKALL, OnCheckAll)
    X_ON_COMMAND(IDC_CHECKCLR, OnCheckClear)
    X_ON_COMMAND(ID_ARROW_DN, OnNext)
    X_ON_COMMAND(ID_ARROW_UP, OnPrev)
    X_ON_UPDATE_COMMAND_UI(IDC_CHECKALL, OnUpdateCheckAll)
    X_ON_UPDATE_COMMAND_UI(IDC_CHECKCLR, OnUpdateCheckClear)
    X_ON_UPDATE_COMMAND_UI(ID_ARROW_DN, OnUpdateNext)
    X_ON_UPDATE_COMMAND_UI(ID_ARROW_UP, OnUpdatePrev)
X_END_MESSAGE_MAP()

CDlgSendWxMsg::CDlgSendWxMsg(CXItem* record, QWidget* parent)
    : CXDialogEx(false, &SendTemplate(), parent), m_pItem(record)
{
    // Without a record the receiver list stays empty and ChosenTmpl returns null, so nothing can
    // be sent.
    if (m_pItem)
        CollectWxRcvers(*m_pItem, m_rcvers, AppServices().User());
}

CDlgSendWxMsg::~CDlgSendWxMsg()
{
    // the list lets go of the receivers while they still exist
    if (m_list)
        m_list->SetItems(nullptr, CWxRcver::StaticHeads(), 2, 3);
}

QString CDlgSendWxMsg::Caption() const { return LoadCommandText(ID_SEND_WXMSG); }

// Looks the template up in the record's module on each call. Returns null when there is no record
// or module, or when m_nTmpl lies outside the module's template list, for example while it is
// negative.
CWxTmpl* CDlgSendWxMsg::ChosenTmpl() const
{
    const CModule* module = m_pItem ? FindModule(m_pItem->m_nMduID) : nullptr;
    if (!module || m_nTmpl < 0 || m_nTmpl >= module->m_wxTmpls.GetSize())
        return nullptr;
    return static_cast<CWxTmpl*>(module->m_wxTmpls.GetAt(m_nTmpl));
}

bool CDlgSendWxMsg::OnInitDialog()
{
    CXDialogEx::OnInitDialog();
    // The list must exist before anything below: the list buttons, the item binding and the
    // selection hook all use it, and RefreshPreview returns early while it is null.
    m_list = PlaceList(*this, IDC_RECORD_LIST);
    GiveSpareHeightToRows({{1, 1}, {11, 1}}); // the receivers and the preview grow
    m_list->m_bGroupable = 0;
    AddListButton(*m_list, IDC_CHECKALL, false);
    AddListButton(*m_list, IDC_CHECKCLR, false);
    m_list->SetItems(&m_rcvers, CWxRcver::StaticHeads(), 2, 3);
    if (m_list->GetItemCount() > 0)
        m_list->SelectOnly(0);
    // Hooked up only after SelectOnly(0), so that first selection does not run RefreshPreview
    // before m_edit and m_preview are set below.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { RefreshPreview(); });

    m_edit = EnsureControl<CXEditCtrl>(IDC_WXMSG_USERDEF);
    // the history of what senders typed for this module's notices
    if (m_pItem) {
        // The history button offers earlier postscripts, read from the Extr column of the
        // operation-log rows of the message type for this record's module.
        m_edit->Buttons().m_strTable = QStringLiteral("(SELECT * FROM TB_OPERLOG WHERE TypeID=%1 AND MduID=%2)")
                                           .arg(OPER_MSG)
                                           .arg(m_pItem->m_nMduID);
        m_edit->Buttons().m_strColumn = QStringLiteral("Extr");
    }
    m_edit->Buttons().AddCmd(ID_EDIT_HISTORY, true);
    connect(m_edit, &QLineEdit::textEdited, this, [this] { RefreshPreview(); });
    m_preview = qobject_cast<QPlainTextEdit*>(GetDlgItem(IDC_WXMSG_PREVIEW));
    if (m_preview)
        m_preview->setReadOnly(true);

    const CModule* module = m_pItem ? FindModule(m_pItem->m_nMduID) : nullptr;
    // The smaller of four and the module's template count, or zero without a module, which hides
    // every radio.
    const int offered = module ? std::min(kMaxOffered, module->m_wxTmpls.GetSize()) : 0;
    for (int i = IDC_WXMSG_TMPL0; i <= IDC_WXMSG_TMPL4; ++i) {
        auto* radio = qobject_cast<QAbstractButton*>(GetDlgItem(i));
        if (!radio)
            continue;
        const int index = i - IDC_WXMSG_TMPL0;
        // Radios at or past offered are hidden and never connected, so m_nTmpl can only be set to
        // a template that exists.
        radio->setVisible(index < offered);
        if (index < offered) {
            radio->setText(module->m_wxTmpls.GetAt(index)->m_strName);
            radio->setChecked(index == m_nTmpl);
            // Only the turning-on edge acts: when one radio replaces another, the old one's
            // toggled(false) is ignored, so the preview refreshes once.
            connect(radio, &QAbstractButton::toggled, this, [this, index](bool on) {
                if (on) {
                    m_nTmpl = index;
                    RefreshPreview();
                }
            });
        }
    }
    RefreshPreview();
    return true;
}

// Zero while the list is missing; otherwise the ticked rows are counted one by one.
int CDlgSendWxMsg::CheckedCount() const
{
    int n = 0;
    for (int i = 0; m_list && i < m_list->GetItemCount(); ++i)
        n += m_list->GetCheck(i) ? 1 : 0;
    return n;
}

void CDlgSendWxMsg::RefreshPreview()
{
    if (!m_list)
        return;
    // With several rows or none selected, the previous current row is kept, so the preview and the
    // arrow buttons still have a receiver.
    if (m_list->GetSelectedCount() == 1)
        m_nCurrent = m_list->GetFirstSelected();
    const CWxTmpl* tmpl = ChosenTmpl();
    const bool userDef = tmpl && tmpl->HasUserDef();
    // The widget just before the edit in z-order is the postscript label from the layout; it is
    // enabled, disabled and renamed together with the edit.
    QWidget* label = PrevInZOrder(m_edit);
    m_edit->setEnabled(userDef);
    if (label)
        label->setEnabled(userDef);
    if (userDef) {
        const QString text = tmpl->GetUserDefTitle() + QStringLiteral("：");
        if (label)
            label->setProperty("text", text);
        // another template: its own line starts from that template's default text
        if (text != m_strLabel) {
            // Remembering the title means that a selection change, or choosing a template with the
            // same title, keeps what was typed.
            m_strLabel = text;
            m_strUserDef = tmpl->GetUserDefContent();
            m_edit->setText(m_strUserDef);
        }
    }
    // Read back in every case, so m_strUserDef always holds what the edit shows, even while the
    // edit is disabled.
    m_strUserDef = m_edit->text();
    const CWxRcver* rcver = m_nCurrent >= 0 && m_nCurrent < m_list->GetItemCount()
                                ? static_cast<const CWxRcver*>(m_list->GetItemData(m_nCurrent))
                                : nullptr;
    // The preview is empty unless there is both a template and a current receiver; otherwise the
    // postscript is formatted with that receiver's keywords.
    if (m_preview)
        m_preview->setPlainText(tmpl && rcver ? tmpl->FormatText(m_strUserDef, rcver->m_keywords, false) : QString());
    RequestUpdate();
}

void CDlgSendWxMsg::UpdateControls() { CXDialogEx::UpdateControls(); }

void CDlgSendWxMsg::OnCheckAll()
{
    for (int i = 0; i < m_list->GetItemCount(); ++i)
        m_list->SetCheck(i, true);
    RequestUpdate();
}

void CDlgSendWxMsg::OnCheckClear()
{
    for (int i = 0; i < m_list->GetItemCount(); ++i)
        m_list->SetCheck(i, false);
    RequestUpdate();
}

void CDlgSendWxMsg::OnNext()
{
    // At the last row the selection stays put; the explicit refresh runs either way, while a real
    // move also fires the selectionChanged hook.
    if (m_nCurrent + 1 < m_list->GetItemCount())
        m_list->SelectOnly(m_nCurrent + 1);
    RefreshPreview();
}

void CDlgSendWxMsg::OnPrev()
{
    if (m_nCurrent > 0)
        m_list->SelectOnly(m_nCurrent - 1);
    RefreshPreview();
}

// Enabled while some row is unticked: with 3 rows and 2 ticked it is on, with all 3 ticked it is
// off.
void CDlgSendWxMsg::OnUpdateCheckAll(XCmdUI* ui) { ui->Enable(m_list && CheckedCount() < m_list->GetItemCount()); }
void CDlgSendWxMsg::OnUpdateCheckClear(XCmdUI* ui) { ui->Enable(CheckedCount() > 0); }
// With 3 rows and the current row at index 2 there is no next row, so Next is off; Prev mirrors
// this at index 0.
void CDlgSendWxMsg::OnUpdateNext(XCmdUI* ui) { ui->Enable(m_list && m_nCurrent + 1 < m_list->GetItemCount()); }
void CDlgSendWxMsg::OnUpdatePrev(XCmdUI* ui) { ui->Enable(m_nCurrent > 0); }

void CDlgSendWxMsg::OnOK()
{
    // Refreshed first so m_strUserDef picks up the edit's latest text before it is checked and
    // sent.
    RefreshPreview();
    const CWxTmpl* tmpl = ChosenTmpl();
    // Without a template or a record, OK does nothing and the dialog stays open.
    if (!tmpl || !m_pItem)
        return;
    QStringList names, ids;
    // The names list keeps every checked row in order, while the ids list skips a repeated
    // receiver ID. Two rows for one receiver are therefore sent once but both named in the
    // confirmation.
    for (int i = 0; i < m_list->GetItemCount(); ++i) {
        if (!m_list->GetCheck(i))
            continue;
        const CXItem* rcver = m_list->GetItemData(i);
        names.append(rcver->m_strName);
        const QString id = QString::number(rcver->m_nID);
        if (!ids.contains(id))
            ids.append(id);
    }
    if (names.isEmpty()) {
        XUi::ShowBalloon(m_list, m_list->rect(), Caption(), QStringLiteral("请勾选要接收微信通知的学员！"), 2);
        return;
    }
    // An empty postscript matters only for a template that has one; cancelling puts the focus back
    // on the edit so it can be filled in.
    if (m_strUserDef.isEmpty() && tmpl->HasUserDef() &&
        XUi::MessageBox(
            this, QStringLiteral("当前未输入%1的%2，确定要发送吗？").arg(tmpl->m_strName, tmpl->GetUserDefTitle()),
            Caption(), MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
        m_edit->setFocus();
        return;
    }
    if (XUi::MessageBox(this,
                        QStringLiteral("即将发送%1到以下学员：\r\n\r\n%2").arg(tmpl->m_strName, names.join(u"、")),
                        Caption(), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    // The wait cursor lives in its own block, so it is gone before any message box below appears.
    QString result;
    {
        XWaitCursor wait;
        const CXItem* user = AppServices().User();
        // With no signed-in user, the built-in administrator is passed as the sender; receiver IDs
        // go comma-joined.
        SendWxTmplMsg(result, *m_pItem, tmpl->m_strShortId, m_strUserDef, ids.join(u','),
                      user ? *user : BuiltInAdmin());
    }
    // Any reply other than exactly "OK" is shown as the error, and the dialog stays open for
    // another try.
    if (result != u"OK") {
        XUi::MessageBox(this, result, Caption(), MB_ICONERROR);
        return;
    }
    XUi::MessageBox(this,
                    QStringLiteral("已发送%1到以下学员：\r\n\r\n%2！")
                        .arg(tmpl->m_strName, JoinNames(names, QStringLiteral(","), true)),
                    Caption(), MB_ICONINFORMATION);
    // Closed only after a successful send; the success text names each receiver once.
    CXDialogEx::OnOK();
}

void RunSendWxMsg(QWidget* parent, CXItem* record)
{
    if (!record)
        return;
    // Made before the check because its constructor collects the receivers; the unique_ptr
    // destroys it whether or not it is shown.
    auto dlg = std::make_unique<CDlgSendWxMsg>(record, parent);
    // students without a WeChat login are listed but can receive nothing: without one who
    // can, there is nothing to send
    bool anyBound = false;
    // One receiver with a non-empty openid list is enough.
    for (const CXItem* rcver : dlg->m_rcvers)
        anyBound = anyBound || !static_cast<const CWxRcver*>(rcver)->m_openids.isEmpty();
    if (!anyBound) {
        XUi::MessageBox(
            parent,
            QStringLiteral("当前%1中无用户通过微信公众号登录绑定，无法发送微信通知！").arg(record->GetModuleName()),
            LoadCommandText(ID_SEND_WXMSG), MB_ICONWARNING);
        return;
    }
    dlg->DoModal();
}
