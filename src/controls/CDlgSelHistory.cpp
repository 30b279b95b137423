/*
 * Builds two dialogs from static templates: a picker that lists a column's earlier input values
 * with a count beside each, and an editor for one value that the picker opens. RunHistory loads
 * the history into m_items before the picker shows, and Fill turns it into rows, making current
 * the row equal to m_strValue. The selection drives OK and Modify through the update handlers, and
 * OK copies the chosen text into m_strValue. Modify, for administrators only, edits a value,
 * replaces it in the table, tells the window the list came from, then merges the history and
 * refills the rows.
 */
#include "CDlgSelHistory.h"

#include "CXItem.h"
#include "CommandIds.h"
#include "DialogIds.h"
#include "DialogIds_Controls.h"
#include "RecordLookups.h"
#include "RecordWriter.h"
#include "XBalloonTip.h"
#include "XHistoryLogic.h"
#include "XUi.h"
#include "XWinStyles.h"

#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTreeWidget>

namespace {
// The template is a function-local static, so the address handed to the constructor stays valid
// for the program's whole run.
const XDlgTemplate& SelTemplate()
{
    using K = XCtrlKind;
    static const XDlgTemplate t{IDD_SEL_HISTORY,
                                QStringLiteral("历史记录"),
                                WS_MAXIMIZEBOX,
                                {{IDC_RECORD_LIST, K::List, QString(), WS_TABSTOP, 0, 0, 3},
                                 {-1, K::Static, QStringLiteral("[t]管理人员可编辑整理历史记录！"), 0, 1, 0, 3},
                                 {ID_EDIT_MODIFY, K::Button, QStringLiteral("修改(&M) ..."), WS_GROUP, -1},
                                 {IDOK, K::Button, QStringLiteral("确定"), 0, -1},
                                 {IDCANCEL, K::Button, QStringLiteral("取消"), 0, -1}},
                                QSize(360, 420)};
    return t;
}

// The two statics differ only in the content edit's style: the multi-line one adds ES_MULTILINE
// and ES_WANTRETURN, so Enter breaks the line instead of pressing OK.
const XDlgTemplate& EditTemplate(bool multi)
{
    using K = XCtrlKind;
    static const XDlgTemplate single{IDD_EDIT_HISTORY,
                                     QStringLiteral("修改历史记录"),
                                     0,
                                     {{IDC_CONTENT, K::Edit, QString(), WS_TABSTOP, 0, 0},
                                      {IDOK, K::Button, QStringLiteral("确定"), WS_GROUP, -1},
                                      {IDCANCEL, K::Button, QStringLiteral("取消"), 0, -1}},
                                     QSize()};
    static const XDlgTemplate many{IDD_EDIT_HISTORY,
                                   QStringLiteral("修改历史记录"),
                                   0,
                                   {{IDC_CONTENT, K::Edit, QString(), WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN, 0, 0},
                                    {IDOK, K::Button, QStringLiteral("确定"), WS_GROUP, -1},
                                    {IDCANCEL, K::Button, QStringLiteral("取消"), 0, -1}},
                                   QSize()};
    return multi ? many : single;
}
} // namespace

X_BEGIN_MESSAGE_MAP(CDlgSelHistory, CXDialogEx)
    X_ON_COMMAND(ID_EDIT_MODIFY, OnModify)
    X_ON_UPDATE_COMMAND_UI(IDOK, OnUpdateOK)
    X_ON_UPDATE_COMMAND_UI(ID_EDIT_MODIFY, OnUpdateModify)
X_END_MESSAGE_MAP()

CDlgSelHistory::CDlgSelHistory(QWidget* parent) : CXDialogEx(false, &SelTemplate(), parent) {}

int CDlgSelHistory::RunHistory()
{
    m_items.RemoveAll();
    // A count of zero means there is nothing to pick, so the dialog is never shown and the caller
    // sees the same IDCANCEL as a user's cancel.
    if (ReadInputHistory(m_items, m_strTable, m_strColumn) == 0) {
        XUi::MessageBox(this, QStringLiteral("未找到历史记录！"), GetItemLabel(0), MB_ICONWARNING);
        return IDCANCEL;
    }
    return DoModal();
}

QTreeWidget* CDlgSelHistory::List() const { return qobject_cast<QTreeWidget*>(GetDlgItem(IDC_RECORD_LIST)); }

bool CDlgSelHistory::IsAdmin() const
{
    const CXItem* user = AppServices().User();
    return user && user->RightRole() == ROLE_ADMIN;
}

bool CDlgSelHistory::OnInitDialog()
{
    const bool ok = CXDialogEx::OnInitDialog();
    QTreeWidget* list = List();
    list->setColumnCount(2);
    list->setHeaderLabels({QStringLiteral("内容"), QStringLiteral("次数")});
    list->setRootIsDecorated(false);
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // A double-click goes through OnOK, so it gets the same one-selection check as the OK button.
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this] { OnCommand(IDOK); });
    // Each selection change asks for an update pass, so the enabled state of OK and Modify follows
    // the selection.
    connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { RequestUpdate(); });
    Fill();
    return ok;
}

void CDlgSelHistory::Fill()
{
    QTreeWidget* list = List();
    list->clear();
    // Rows are appended in m_items order, so a row's top-level index equals its index in m_items,
    // which OnModify relies on. If several names match m_strValue, the last one stays current.
    for (int i = 0; i < m_items.GetSize(); ++i) {
        auto* row = new QTreeWidgetItem(list, {m_items.GetAt(i)->m_strName, QString::number(m_items.GetAt(i)->m_nID)});
        if (m_items.GetAt(i)->m_strName == m_strValue) {
            list->setCurrentItem(row);
            list->scrollToItem(row);
        }
    }
}

void CDlgSelHistory::OnUpdateOK(XCmdUI* ui) { ui->Enable(List() && List()->selectedItems().size() == 1); }

void CDlgSelHistory::OnUpdateModify(XCmdUI* ui)
{
    ui->Enable(IsAdmin() && List() && List()->selectedItems().size() == 1);
}

void CDlgSelHistory::OnOK()
{
    QTreeWidget* list = List();
    if (!list || list->selectedItems().size() != 1)
        return;
    m_strValue = list->selectedItems().first()->text(0);
    CXDialogEx::OnOK();
}

void CDlgSelHistory::OnModify()
{
    QTreeWidget* list = List();
    if (!IsAdmin() || list->selectedItems().size() != 1)
        return;
    const int index = list->indexOfTopLevelItem(list->selectedItems().first());
    const QString old = m_items.GetAt(index)->m_strName;
    CDlgEditHistory edit(m_bMultiLine != 0, this);
    edit.m_strText = old;
    // For a query the edit is read-only, so the text cannot change and the unchanged-text check
    // below returns without writing.
    edit.m_bReadOnly = m_strTable.contains(u' '); // a query, not a table
    // A cancelled editor or an unchanged value writes nothing and leaves the list as it was.
    if (edit.DoModal() != IDOK || edit.m_strText == old)
        return;
    XAdvancedRows advanced;
    // If the replacement fails, m_items, m_strValue and the rows stay as they were.
    if (!ReplaceColumnValue(m_strTable, m_strColumn, old, edit.m_strText, &advanced))
        return;
    // the frame this list was opened from may show a record the rename just changed
    if (auto* frame = m_pFrom ? qobject_cast<CXDialogEx*>(m_pFrom->window()) : nullptr)
        frame->AfterOwnRename(m_strTable, m_strColumn, old, edit.m_strText, advanced);
    // The in-memory history is updated to match the rename before Fill rebuilds the rows, and the
    // new m_strValue makes the renamed row current.
    MergeRenamedHistory(m_items, index, edit.m_strText);
    m_strValue = edit.m_strText;
    Fill();
}

CDlgEditHistory::CDlgEditHistory(bool multiLine, QWidget* parent)
    : CXDialogEx(false, &EditTemplate(multiLine), parent), m_bMultiLine(multiLine ? 1 : 0)
{}

bool CDlgEditHistory::OnInitDialog()
{
    const bool ok = CXDialogEx::OnInitDialog();
    QWidget* w = GetDlgItem(IDC_CONTENT);
    if (auto* multi = qobject_cast<QPlainTextEdit*>(w)) {
        multi->setPlainText(m_strText);
        multi->setReadOnly(m_bReadOnly);
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setMaxLength(32767);
        e->setText(m_strText);
        e->setReadOnly(m_bReadOnly);
    }
    return ok;
}

void CDlgEditHistory::OnOK()
{
    const QString text = GetControlText(IDC_CONTENT);
    const QString warning = HistoryLengthWarning(text, m_bMultiLine != 0);
    // A non-empty warning shows as a tip on the edit and keeps the dialog open, with m_strText
    // still holding the value it opened with.
    if (!warning.isEmpty()) {
        ShowItemTipText(TTI_WARNING, IDC_CONTENT, warning);
        return;
    }
    // m_strText changes only on this accepted path, which the caller checks together with IDOK.
    m_strText = text;
    EndDialog(IDOK);
}
