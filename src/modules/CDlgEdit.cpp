#include "CDlgEdit.h"

#include "CHead.h"
#include "CHtmlCtrl.h"
#include "CModule.h"
#include "CXItem.h"
#include "CXListCtrl.h"
#include "CXXmlDoc.h"
#include "CodePages.h"
#include "CommandIds.h"
#include "DialogIds.h"
#include "DialogIds_Modules.h"
#include "LoginGrant.h"
#include "QueryKeys.h"
#include "RecordWriter.h"
#include "ResourceIds.h"
#include "Resources.h"
#include "TransformXsl.h"
#include "UserRights.h"
#include "XDrawing.h"
#include "XEditServices.h"
#include "XLayoutFit.h"
#include "XMainWindow.h"
#include "XUi.h"
#include "XWinStyles.h"

#include <QtGui/QGuiApplication>
#include <QtWidgets/QLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSizeGrip>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace {

const CXItem* User() { return AppServices().User(); }

// The detail button shows its icon; without one it says what it does rather than stand
// blank in the button row.
void ShowDetailButton(QPushButton* button, bool shown)
{
    const QIcon icon = AppServices().CommandIcon(shown ? IDI_DETAIL_HIDE : IDI_DETAIL_SHOW, 0, false);
    button->setIcon(icon);
    button->setText(icon.isNull() ? QString::fromUtf8(shown ? "详情 <<" : "详情 >>") : QString());
}

const XDlgTemplate& EditTemplate()
{
    using K = XCtrlKind;
    static const XDlgTemplate t{IDD_EDIT,
                                QStringLiteral("详细信息"),
                                WS_MAXIMIZEBOX,
                                {{IDC_PAGES, K::Custom, QString(), 0, 0, 0, 7},
                                 {IDC_EDIT_REEDIT, K::Button, QStringLiteral("编辑 ..."), WS_GROUP, -1},
                                 {IDC_PROOF_PREVIEW, K::Button, QStringLiteral("打印预览 ..."), 0, -1},
                                 {IDC_PROOF_PRINT, K::Button, QStringLiteral("打印 ..."), 0, -1},
                                 {ID_SEND_WXMSG, K::Button, QStringLiteral("微信通知 ..."), 0, -1},
                                 {ID_VIEW_DETAIL, K::MfcButton, QString(), 0, -1},
                                 {IDOK, K::Button, QStringLiteral("确定"), 0, -1},
                                 {IDCANCEL, K::Button, QStringLiteral("取消"), 0, -1}},
                                {}};
    return t;
}

} // namespace

X_BEGIN_MESSAGE_MAP(CDlgEdit, CXDialogEx)
    X_ON_COMMAND(ID_VIEW_DETAIL, OnViewDetail)
    X_ON_COMMAND(IDC_EDIT_REEDIT, OnUnlock)
    X_ON_COMMAND(IDC_PROOF_PREVIEW, OnPreview)
    X_ON_COMMAND(IDC_PROOF_PRINT, OnPrintCmd)
    X_ON_COMMAND(ID_SEND_WXMSG, OnWxMsg)
X_END_MESSAGE_MAP()

CDlgEdit::CDlgEdit(bool bAddNew, int mduId, QWidget* parent) : CXDialogEx(bAddNew, &EditTemplate(), parent)
{
    m_nHelpId = mduId;
    m_strCaption = LoadCommandText(mduId);
    // a frame opened for a new record stores it under the add right for as long as it is
    // open, a frame of a stored record under the modify right
    m_nSaveRight = bAddNew ? RIGHT_ADD : RIGHT_MDF;
    if (bAddNew)
        m_strCaption = QStringLiteral("新建") + m_strCaption;
}

CDlgEdit::~CDlgEdit()
{
    delete m_pOrgItem;
    // out of the list first: a page going away moves the focus, and a field losing it asks
    // the frame for its record, which then is none rather than a page half destroyed
    const auto pages = std::exchange(m_pages, {});
    for (CXDialogEx* page : pages)
        delete page;
}

int CDlgEdit::PaneWidth(int dpi) { return 350 * dpi / 96; }

CModule* CDlgEdit::Module() const { return FindModule(m_nHelpId); }

CXItem* CDlgEdit::GetItem() { return m_pages.empty() ? nullptr : m_pages.front()->GetItem(); }

bool CDlgEdit::OnInitDialog()
{
    if (m_pages.empty()) {
        EndDialog(IDCANCEL);
        return false;
    }
    CXItem* item = GetItem();
    if (item && !m_bAddNew) {
        m_pOrgItem = item->CreateNew();
        item->CopyTo(m_pOrgItem);
    }
    CXDialogEx::OnInitDialog();
    setWindowIcon(AppServices().CommandIcon(m_nHelpId, 0, false));
    m_btnInfo = qobject_cast<QPushButton*>(GetDlgItem(ID_VIEW_DETAIL));
    if (m_btnInfo) {
        m_btnInfo->setEnabled(!m_bAddNew);
        ShowDetailButton(m_btnInfo, false);
    }
    for (int id : {IDC_EDIT_REEDIT, IDC_PROOF_PREVIEW, IDC_PROOF_PRINT, ID_SEND_WXMSG})
        if (QWidget* w = GetDlgItem(id)) {
            w->hide();
            w->setEnabled(false);
        }

    // The page area: a tab row (only with several pages) over the pages, one shown at a time.
    QWidget* area = EnsureControl<QWidget>(IDC_PAGES);
    m_tab = new QTabBar(area);
    QBoxLayout* box = FillSlot(area, m_tab);
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        CXDialogEx* page = m_pages[i];
        page->setParent(area);
        page->setWindowFlags(Qt::Widget);
        page->Create();
        box->addWidget(page, 1);
        page->setVisible(i == 0);
        if (m_pages.size() >= 2)
            m_tab->addTab(AppServices().CommandIcon(page->GetCmdID(), 0, false), page->m_strCaption + QLatin1Char(' '));
    }
    m_tab->setVisible(m_pages.size() >= 2);
    GiveSpareHeightToRows({{0, 1}}); // a taller frame gives its pages the room, not the space under them
    connect(m_tab, &QTabBar::currentChanged, this, [this](int i) { OnTabSelChange(i); });
    // the frame fits page 0 (the page area is as large as the largest page needs); the
    // nested layouts still hold the hints they took while the area was an empty slot
    area->updateGeometry();
    InvalidateLayouts(Content()->layout());
    resize(sizeHint().expandedTo(size()));
    RestoreSize();

    m_nPaneWidth = PaneWidth(ScreenDpi());
    m_html = new CHtmlCtrl(this);
    m_html->setObjectName(QStringLiteral("infoPane"));
    m_html->hide();

    CModule* module = Module();
    if (item && module) {
        if (module->m_nCaps & RIGHT_PRT) {
            EditServices().LoadTemplates(m_nHelpId, m_templs);
            if (!m_bAddNew && !IsWndReadOnly(this)) {
                SetWndReadOnly(this, true);
                SetWndReadOnly(m_pages.front(), true);
            }
            for (int id : {IDC_EDIT_REEDIT, IDC_PROOF_PRINT, IDC_PROOF_PREVIEW})
                GetDlgItem(id)->show();
        }
        if (module->m_nCaps & RIGHT_MSG) {
            // the hidden print buttons take no room in the row, so without them the notice
            // button stands where the re-edit button would
            GetDlgItem(ID_SEND_WXMSG)->show();
        }
    }
    UpdateControls();
    return true;
}

void CDlgEdit::OnTabSelChange(int index)
{
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        m_pages[i]->setVisible(static_cast<int>(i) == index);
}

bool CDlgEdit::PlacedInMainWindow() const
{
    CModule* module = Module();
    return module && parentWidget() && parentWidget() == XGetMainWindow() && module->GetView();
}

void CDlgEdit::UpdateControls()
{
    CXDialogEx::UpdateControls();
    CModule* module = Module();
    CXItem* item = GetItem();
    const CXItem* user = User();
    if (!item || !module)
        return;
    if (module->m_nCaps & RIGHT_PRT) {
        const bool placed = PlacedInMainWindow();
        if (QWidget* w = GetDlgItem(IDC_EDIT_REEDIT))
            w->setEnabled(placed && IsWndReadOnly(this) && user && user->RightRole() == ROLE_ADMIN);
        GetDlgItem(IDC_PROOF_PREVIEW)->setEnabled(m_templs.GetSize() > 0);
        GetDlgItem(IDC_PROOF_PRINT)
            ->setEnabled(placed && m_templs.GetSize() > 0 && user && module->HasRight(*user, RIGHT_PRT));
    }
    if (module->m_nCaps & RIGHT_MSG)
        GetDlgItem(ID_SEND_WXMSG)
            ->setEnabled(!EditServices().GetWxAccessToken().isEmpty() && user && module->HasRight(*user, RIGHT_MSG));
}

bool CDlgEdit::ShowMemberTip(int member, int type, const QString& text)
{
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        const auto& bound = m_pages[i]->BindingsByMember();
        const auto it = bound.find(static_cast<unsigned>(member));
        if (it == bound.end())
            continue;
        if (m_tab->count() > static_cast<int>(i))
            m_tab->setCurrentIndex(static_cast<int>(i));
        OnTabSelChange(static_cast<int>(i));
        m_pages[i]->ShowItemTipText(type, it->second.nID, text);
        return true;
    }
    return false;
}

bool CDlgEdit::Validate()
{
    CXItem* item = GetItem();
    if (!item)
        return false;
    for (CXDialogEx* page : m_pages)
        page->UpdateData(true);
    item->Validate(User(), true);
    for (CXDialogEx* page : m_pages)
        page->UpdateData(false);

    std::vector<XValidationMessage> messages;
    for (const CXStatus& s : item->m_status)
        messages.push_back({s.m_nLevel, s.m_nMember, s.m_strText});
    std::vector<int> bound;
    for (CXDialogEx* page : m_pages)
        for (const auto& [offset, b] : page->BindingsByMember())
            if (b.pItem == item)
                bound.push_back(static_cast<int>(offset));
    return ApplyValidation(*item, DecideValidation(messages, bound));
}

bool CDlgEdit::SaveAndRefresh()
{
    // The save is judged on the user's right, not on what the frame shows: Enter in a field
    // of a frame opened only to look still asks for it. The schemes' own modules are hidden
    // and grant no rights; whoever may open their frames may store them.
    if (CModule* module = Module(); module && !module->IsHidden() && User() &&
                                    !CheckUserRight(this, *module, *User(), m_nSaveRight, QStringLiteral("保存")))
        return false;
    if (!Validate())
        return false;
    CModule* module = Module();
    CXItem* item = GetItem();
    const CXItem* user = User();
    if (!module || !item || !user)
        return false;
    // A person's role, rights and login, and the keys to the login of staff with rights, are
    // an administrator's, whatever the pages let through; when they change, the person's open
    // logins end with the save.
    if (const std::optional<XLoginAct> refusal = LoginRefusal(*user, m_pOrgItem, *item)) {
        XUi::MessageBox(this, LoginRefusalText(m_pOrgItem ? *m_pOrgItem : *item, *refusal), QStringLiteral("保存"),
                        MB_OK | MB_ICONWARNING);
        return false;
    }
    // an administrator giving up her own administration cannot take it back herself
    if (GivesUpOwnAdministration(*user, m_pOrgItem, *item) &&
        XUi::MessageBox(this, OwnAdministrationQuestion(), QStringLiteral("保存"), MB_OKCANCEL | MB_ICONWARNING) !=
            IDOK)
        return false;
    XWaitCursor wait;
    const std::optional<XLoginGrant> granted = m_pOrgItem ? LoginGrantOf(*m_pOrgItem, user) : std::nullopt;
    // A record can be shown before it is ever stored (a class generated from its timetable):
    // it has no ID until this save, and its row is found by what it showed when opened.
    const bool wasShownUnstored = m_pOrgItem && m_pOrgItem->m_nID == 0;
    // the list row of such a record still shows the plan, whatever this save stores
    std::unique_ptr<CXItem> planned;
    if (wasShownUnstored) {
        planned.reset(m_pOrgItem->CreateNew());
        m_pOrgItem->CopyTo(planned.get());
    }
    const bool inserts = item->m_nID <= 0;
    if (!SaveItem(nullptr, item, m_pOrgItem, *user)) {
        if (SaveRefusedAsChanged())
            OfferReload();
        return false;
    }
    EndLoginsIfRegranted(granted, *item, user);
    const bool wasNew = m_pOrgItem == nullptr;
    if (wasNew) {
        // From now on the frame edits a saved record: a second save updates it, journals
        // its changes and adds no second list row.
        m_pOrgItem = item->CreateNew();
        m_bAddNew = 0;
    }
    // After an insert the earlier copy is the stored record, its row version included, so
    // that every later save is checked against what others store meanwhile.
    if (inserts)
        item->CopyTo(m_pOrgItem);
    ShowRecordOnPages();

    CXListCtrl* list = ModuleList(*module);
    if (!list) {
        CXMap query;
        query.SetText(QKEY_IDS, QString::number(item->m_nID));
        module->ApplyQuery(query);
        return true;
    }
    CXArray reread;
    if (!module->QueryItems(reread, item->GetRelateQuery(nullptr, nullptr), false, true) || reread.GetSize() == 0)
        return false;
    TakeStoredRecord(*reread.GetAt(0));
    if (wasNew) {
        CXItem* copy = item->CreateNew();
        item->CopyTo(copy);
        list->AddItem(copy, 2);
    } else {
        // only the row that shows this very record takes the re-read values
        const auto showsIt = [&](const CXItem& row) {
            if (row.m_nMduID != item->m_nMduID)
                return false;
            if (!wasShownUnstored)
                return row.m_nID == item->m_nID;
            if (row.m_nID != 0)
                return false;
            const CHeads* heads = row.GetHeads();
            for (int h = 0; heads && h < heads->GetSize(); ++h)
                if (row.FormatText(heads->GetAt(h), false, false, false) !=
                    planned->FormatText(heads->GetAt(h), false, false, false))
                    return false;
            return true;
        };
        for (int i = 0; i < list->GetItemCount(); ++i) {
            CXItem* row = list->GetItemData(i);
            if (row && showsIt(*row)) {
                item->CopyTo(row);
                row->Validate(user, true);
                break;
            }
        }
    }
    list->UpdateGroups();
    module->ActivateView();
    return true;
}

CXListCtrl* CDlgEdit::ModuleList(CModule& module)
{
    QObject* view = module.GetView();
    CXListCtrl* list = dynamic_cast<CXListCtrl*>(view);
    if (view && !list)
        for (QWidget* w : view->findChildren<QWidget*>())
            if ((list = dynamic_cast<CXListCtrl*>(w)))
                break;
    return list;
}

void CDlgEdit::AfterPrint()
{
    // A print is stamped in the log, not in the row: the record's stamps are read again so that
    // this frame's pane and the list's row say at once who printed it, and with it the warning
    // before a delete.
    CModule* module = Module();
    CXItem* item = GetItem();
    const CXItem* user = User();
    if (!module || !item || !user || item->m_nID <= 0)
        return;
    CXArray reread;
    if (!module->QueryItems(reread, item->GetRelateQuery(nullptr, nullptr), false, true) || reread.IsEmpty())
        return;
    const CXBase& printed = reread.GetAt(0)->Printed();
    item->Printed().CopyBase(printed);
    if (m_pOrgItem)
        m_pOrgItem->Printed().CopyBase(printed);
    if (m_bShowInfo)
        ShowRecordInPane();
    CXListCtrl* list = ModuleList(*module);
    if (!list)
        return;
    for (int i = 0; i < list->GetItemCount(); ++i) {
        CXItem* row = list->GetItemData(i);
        if (row && row->m_nMduID == item->m_nMduID && row->m_nID == item->m_nID) {
            row->Printed().CopyBase(printed);
            row->Validate(user, true);
        }
    }
    list->UpdateGroups();
    list->viewport()->update();
    if (QObject* main = XGetMainWindow())
        XPostMessage(main, WM_XSTATUSBAR, 0, 0); // the list's detail pane, from its row
}

void CDlgEdit::OfferReload()
{
    // The user's values stay in the frame unless they ask for the stored record instead:
    // nothing typed is ever dropped without a question.
    const QString caption = QStringLiteral("保存");
    if (XUi::MessageBox(this,
                        ChangedMeanwhileText() +
                            QStringLiteral("\n\n是否重新读取该记录？重新读取将放弃本窗口中未保存的修改；"
                                           "选择“否”则保留您的修改，窗口不关闭。"),
                        caption, MB_ICONWARNING | MB_YESNO) != IDYES)
        return;
    CModule* module = Module();
    CXItem* item = GetItem();
    if (!module || !item || !m_pOrgItem)
        return;
    CXArray reread;
    if (!module->QueryItems(reread, m_pOrgItem->GetRelateQuery(nullptr, nullptr), false, true))
        return;
    if (reread.GetSize() == 0) {
        XUi::MessageBox(this, QStringLiteral("该记录已被删除。"), caption, MB_ICONWARNING);
        return;
    }
    TakeStoredRecord(*reread.GetAt(0));
    item->CopyTo(m_pOrgItem);
    ++m_nReloads;
    UpdateControls();
}

void CDlgEdit::TakeStoredRecord(const CXItem& stored)
{
    CXItem* item = GetItem();
    if (!item)
        return;
    for (CXDialogEx* page : m_pages)
        page->ReleaseLines(*item);
    stored.CopyTo(item);
    item->Validate(User(), false);
    ShowRecordOnPages();
    if (m_bShowInfo)
        ShowRecordInPane();
}

void CDlgEdit::ShowRecordOnPages()
{
    for (CXDialogEx* page : m_pages)
        page->UpdateData(false);
    for (CXDialogEx* page : m_pages)
        page->UpdateControls();
}

void CDlgEdit::AfterOwnWrite(const XAdvancedRows& advanced)
{
    if (CXItem* item = GetItem())
        FollowOwnWrite(*item, advanced);
    if (m_pOrgItem)
        FollowOwnWrite(*m_pOrgItem, advanced);
}

void CDlgEdit::AfterOwnRename(const QString& table, const QString& column, const QString& oldText,
                              const QString& newText, const XAdvancedRows& advanced)
{
    CXItem* item = GetItem();
    if (!item)
        return;
    // what the pages show, renamed as the stored rows were, so neither the save nor its log
    // takes the old text for a change
    for (CXDialogEx* page : m_pages)
        page->UpdateData(true);
    FollowOwnRename(*item, table, column, oldText, newText);
    if (m_pOrgItem)
        FollowOwnRename(*m_pOrgItem, table, column, oldText, newText);
    for (CXDialogEx* page : m_pages)
        page->UpdateData(false);
    AfterOwnWrite(advanced);
    UpdateControls();
}

bool CDlgEdit::NeedsSave() const
{
    if (!m_pOrgItem)
        return true; // a new record is saved (and numbered) before it is printed or sent
    CXItem* item = const_cast<CDlgEdit*>(this)->GetItem();
    const CHeads* heads = item ? item->GetHeads() : nullptr;
    if (!heads)
        return false;
    for (int i = 0; i < heads->GetSize(); ++i) {
        const CHead* h = heads->GetAt(i);
        if (h->m_bWritable && (h->m_nColBrief || h->m_nColSub || h->m_nColDetail) &&
            m_pOrgItem->FormatText(h, true, true, true) != item->FormatText(h, true, true, true))
            return true;
    }
    return false;
}

void CDlgEdit::OnOK()
{
    // A frame opened only to look, for someone who may not store it (wages and the log are
    // stored by nobody), holds nothing to save: Enter or OK there closes it, rather than
    // answer with a right the frame never offered.
    const CModule* module = Module();
    if (IsWndReadOnly(this) && module && !module->IsHidden() && User() && !module->HasRight(*User(), m_nSaveRight)) {
        EndDialog(IDCANCEL);
        return;
    }
    if (SaveAndRefresh())
        EndDialog(IDOK);
}

void CDlgEdit::OnDestroy()
{
    if (m_bShowInfo)
        OnViewDetail();
    CXDialogEx::OnDestroy();
}

void CDlgEdit::OnViewDetail()
{
    CXItem* item = GetItem();
    m_bShowInfo = !m_bShowInfo;
    if (m_btnInfo)
        ShowDetailButton(m_btnInfo, m_bShowInfo);
    if (m_bShowInfo)
        ShowRecordInPane();
    // The pane takes a strip at the right of its own: the pages and buttons keep their
    // places and sizes while the frame grows or shrinks by the strip.
    // hidden again, the pages get back what they gave up for the pane
    const int extra = m_bShowInfo ? m_nPaneWidth : -m_nPaneWidth + std::exchange(m_nPaneShrink, 0);
    auto setMargin = [this, extra] {
        if (QLayout* own = layout()) {
            own->setSizeConstraint(QLayout::SetNoConstraint);
            QMargins m = own->contentsMargins();
            m.setRight(m.right() + extra);
            own->setContentsMargins(m);
        }
    };
    // the margin and the minimum size grow after the frame does and shrink before it, so
    // that neither pushes the frame wider
    const QSize minimum = m_sizeMin.isEmpty() ? QSize() : m_sizeMin + QSize(m_bShowInfo ? m_nPaneWidth : 0, 0);
    if (!m_bShowInfo) {
        setMargin();
        if (minimum.isValid())
            setMinimumSize(minimum);
    }
    resize(width() + extra, height());
    if (m_bShowInfo) {
        setMargin();
        if (minimum.isValid())
            setMinimumSize(minimum);
        // the wider frame moves to stay on the screen; a screen too narrow for the pages
        // and the pane beside them takes the pages' width, and they scroll
        const int wanted = width();
        FitToArea(WindowFitArea(this));
        m_nPaneShrink = std::max(0, wanted - width());
    }
    if (layout())
        layout()->activate();
    PlacePane();
    m_html->setVisible(m_bShowInfo);
    for (QSizeGrip* grip : findChildren<QSizeGrip*>(Qt::FindDirectChildrenOnly))
        grip->setVisible(!m_bShowInfo);
    UpdateControls();
}

void CDlgEdit::ShowRecordInPane()
{
    CXItem* item = GetItem();
    if (!item || !m_html)
        return;
    for (CXDialogEx* page : m_pages)
        page->UpdateData(true);
    m_html->SetHTML(RecordPageHtml([&](CXXmlDoc& doc) { item->WriteXml(doc, 1, 0, User()); }));
}

void CDlgEdit::PlacePane()
{
    if (m_html && m_bShowInfo) {
        m_html->setGeometry(width() - m_nPaneWidth, 0, m_nPaneWidth, height());
        m_html->raise();
    }
}

void CDlgEdit::resizeEvent(QResizeEvent* e)
{
    CXDialogEx::resizeEvent(e);
    PlacePane();
}

bool CDlgEdit::SaveFirst(int command)
{
    // what was typed last may not have reached the record yet
    for (CXDialogEx* page : m_pages)
        page->UpdateData(true);
    if (!NeedsSave())
        return true;
    const QString name = LoadCommandText(command);
    CXItem* item = GetItem();
    if (XUi::MessageBox(this, FormatString(u"%s前将保存当前%s！", name, item->GetModuleName()), name,
                        MB_ICONWARNING | MB_OKCANCEL) != IDOK)
        return false;
    XWaitCursor wait;
    return SaveAndRefresh();
}

void CDlgEdit::OnUnlock()
{
    CXItem* item = GetItem();
    if (!item)
        return;
    if (XUi::MessageBox(this,
                        FormatString(u"重新编辑后可能会与原%s不符！\n\n确定要重新编辑吗？", item->GetModuleName()),
                        LoadCommandText(IDC_EDIT_REEDIT), MB_ICONWARNING | MB_OKCANCEL) != IDOK)
        return;
    SetWndReadOnly(this, false);
    SetWndReadOnly(m_pages.front(), false);
    UpdateControls();
}

void CDlgEdit::OnPreview() { OnPrint(IDC_PROOF_PREVIEW, true); }

void CDlgEdit::OnPrintCmd()
{
    if (GetItem() && SaveFirst(IDC_PROOF_PRINT))
        OnPrint(IDC_PROOF_PRINT, false);
}

void CDlgEdit::OnPrint(int command, bool preview)
{
    CXItem* item = GetItem();
    if (!item)
        return;
    const QString name = LoadCommandText(command);
    if (m_templs.GetSize() == 0) {
        XUi::MessageBox(this, LoadStringText(IDS_NO_TEMPLATE).replace(QStringLiteral("%1"), item->GetModuleName()),
                        name, MB_ICONWARNING);
        return;
    }
    if (!preview && m_templs.GetSize() == 1 &&
        XUi::MessageBox(this, FormatString(u"确定要打印当前%s吗？", item->GetModuleName()), name,
                        MB_ICONWARNING | MB_OKCANCEL) != IDOK)
        return;
    CXItem* chosen = nullptr;
    if (EditServices().ChooseTemplate(this, m_templs, chosen) != IDOK || !chosen)
        return;
    if (EditServices().StartPrint(this, chosen, item, User(), preview) && !preview) {
        AfterPrint();
        XUi::MessageBox(this, QStringLiteral("打印任务已发送，请检查打印机输出！"), name, MB_ICONINFORMATION);
    }
}

void CDlgEdit::OnWxMsg()
{
    if (GetItem() && SaveFirst(ID_SEND_WXMSG))
        EditServices().SendWxMsg(this, GetItem());
}
