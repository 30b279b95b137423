/*
 * Lets the user pick one module out of those the logged-in user may query. The constructor defines
 * three computed columns that look up the module by each row's module id. OnInitDialog fills
 * m_items with one bare item per eligible module and binds it to the list. UpdateControls keeps OK
 * enabled only while exactly one row is selected. OnOK copies that row's module id into m_nMduID
 * and then closes.
 */
#include "CDlgSelModule.h"

#include "CommandIds.h"
#include "DialogIds.h"
#include "DialogIds_Modules.h"

#include "CModule.h"
#include "CXItem.h"
#include "CXListCtrl.h"
#include "PickerFind.h"
#include "XAppServices.h"

#include <QtWidgets/QVBoxLayout>

namespace {

// Built once, on the first call, and shared by every instance. The Custom slot for the record list
// is filled by PlaceList in OnInitDialog.
const XDlgTemplate& SelModuleTemplate()
{
    using K = XCtrlKind;
    static const XDlgTemplate t{IDD_SEL_MODULE,
                                QStringLiteral("选择模块"),
                                0,
                                {{IDC_RECORD_LIST, K::Custom, QString(), 0, 0, 0},
                                 {IDOK, K::Button, QStringLiteral("确定"), 0, -1},
                                 {IDCANCEL, K::Button, QStringLiteral("取消"), 0, -1}},
                                {}};
    return t;
}

// The returned getter looks up the module by the row's m_nMduID on every call and ignores its int
// argument. If no module has that id, it yields an empty string, so such a row shows blanks.
XFieldGetter ModuleText(QString (CModule::*text)() const)
{
    return [text](const CXItem& item, int) -> XFieldValue {
        const CModule* module = FindModule(item.m_nMduID);
        return module ? (module->*text)() : QString();
    };
}

} // namespace

CDlgSelModule::CDlgSelModule(QWidget* parent) : CXDialogEx(false, &SelModuleTemplate(), parent)
{
    // The items carry no text of their own. Each column reads the module when it is displayed, so
    // a row needs only its module id.
    const QString none;
    m_heads.AddComputedHead({}, QStringLiteral("名称"), XSW, ModuleText(&CModule::GetName), none, none, 0, COL_ALL, 10,
                            none);
    m_heads.AddComputedHead({}, QStringLiteral("说明"), XSW, ModuleText(&CModule::GetDescription), none, none, 0,
                            COL_ALL, -1, none);
    m_heads.AddComputedHead({}, QStringLiteral("分组"), XSW, ModuleText(&CModule::GetGroupName), none, none,
                            LIST_GROUP_BRIEF, 0, 0, none);
}

bool CDlgSelModule::OnInitDialog()
{
    CXDialogEx::OnInitDialog();
    setWindowIcon(AppServices().CommandIcon(ID_FILE_OPEN, 0, false));
    const CXItem* user = AppServices().User();
    // A module is listed only when it is not hidden and the user holds the query right on it. With
    // no logged-in user nothing is listed, and OK never enables.
    for (CModule* module : GetModules()) {
        if (module->IsHidden() || !user || !module->HasRight(*user, RIGHT_QRY))
            continue;
        auto* item = new CXItem;
        // The column getters and OnOK both read m_nMduID, so it must be set. The array adopts the
        // item.
        item->m_nMduID = item->m_nID = module->GetMduID();
        m_items.AddAdopted(item);
    }
    m_list = PlaceList(*this, IDC_RECORD_LIST);
    m_list->SetItems(&m_items, &m_heads, 2, 1);
    // Run once here so OK starts disabled before anything is selected.
    UpdateControls();
    return true;
}

void CDlgSelModule::UpdateControls()
{
    CXDialogEx::UpdateControls();
    if (QWidget* ok = GetDlgItem(IDOK))
        ok->setEnabled(m_list && m_list->GetSelectedCount() == 1);
}

void CDlgSelModule::OnOK()
{
    // The single-selection rule is checked again here instead of relying on the button state.
    // Without exactly one selected row the dialog simply stays open.
    if (!m_list || m_list->GetSelectedCount() != 1)
        return;
    m_nMduID = m_list->GetItemData(m_list->GetFirstSelected())->m_nMduID;
    CXDialogEx::OnOK();
}
