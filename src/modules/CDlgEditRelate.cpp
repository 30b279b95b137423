/*
 * Lists the records of another module that match a stored query, on a child page titled with the
 * relation command's text. The query runs lazily, only on the first show after OnInitDialog has
 * created the list, and never again for the same page. The list carries a modify command so that a
 * listed record can be opened from it.
 */
#include "CDlgEditRelate.h"

#include "CModule.h"
#include "CXCmd.h"
#include "CXListCtrl.h"
#include "CommandIds.h"
#include "DialogIds.h"
#include "DialogIds_Modules.h"
#include "Resources.h"
#include "XWinStyles.h"

#include <QtGui/QGuiApplication>

namespace {

const XDlgTemplate& RelateTemplate()
{
    static const XDlgTemplate t{IDD_EDIT_RELATE,
                                QStringLiteral("关联记录"),
                                WS_CHILD,
                                {{IDC_RECORD_LIST, XCtrlKind::Custom, QString(), 0, 0, 0}},
                                {}};
    return t;
}

} // namespace

CDlgEditRelate::CDlgEditRelate(CXMap query, int mduId, int relCmd)
    : CXDialogEx(false, &RelateTemplate()), m_query(std::move(query)), m_nMduID(mduId), m_nRelCmd(relCmd)
{
    // The page caption is the text of the relation command.
    m_strCaption = LoadCommandText(relCmd);
}

bool CDlgEditRelate::OnInitDialog()
{
    CXDialogEx::OnInitDialog();
    QWidget* slot = GetDlgItem(IDC_RECORD_LIST);
    m_list = new CXListCtrl(slot, IDC_RECORD_LIST);
    FillSlot(slot, m_list, 0);
    auto* open = new CXCmd(ID_EDIT_MODIFY, true, true, true);
    m_list->AddCmd(open);
    return true;
}

void CDlgEditRelate::showEvent(QShowEvent* e)
{
    CXDialogEx::showEvent(e);
    UpdateControls();
    // m_bRead is set before the module lookup, so a missing module is not looked up again on later
    // shows.
    if (m_bRead || !m_list)
        return;
    m_bRead = true;
    CModule* module = FindModule(m_nMduID);
    if (!module)
        return;
    // The wait cursor covers both the query and the filling of the list, and is restored after
    // SetItems.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    module->QueryItems(m_items, m_query, false, false);
    // The third argument is 1 when the module reports the query as a child-list query, and 2
    // otherwise.
    m_list->SetItems(&m_items, module->GetHeads(), module->IsChildListQuery(m_query) ? 1 : 2, 0);
    QGuiApplication::restoreOverrideCursor();
}
