// Exporting the module's listed records to a spreadsheet and importing new ones from one.
#include "CModuleCommands.h"

#include "CDlgImportInfo.h"
#include "CHead.h"
#include "CModule.h"
#include "CXItem.h"
#include "CXListCtrl.h"
#include "CXMap.h"
#include "CommandIds.h"
#include "FormatString.h"
#include "ModuleExchange.h"
#include "ProgramPaths.h"
#include "Resources.h"
#include "XAppServices.h"
#include "XOpenWith.h"
#include "XUi.h"
#include "XXlsxWriter.h"

#include <memory>

namespace {

// Null when the module has no view or the view is not a widget. The result serves as the owner of
// the file dialogs and message boxes.
QWidget* Owner(const CModule& module) { return qobject_cast<QWidget*>(module.GetView()); }

bool HasExchangedFields(const CModule& module)
{
    // A throwaway item is created only to ask which columns take part in exchange. A module that
    // cannot create items, or has no such columns, disables both file commands.
    const std::unique_ptr<CXItem> sample(module.CreateItem());
    return sample && !ExchangeColumns(*sample).empty();
}

} // namespace

void CModuleCommands::OnUpdateFileCommand(XCmdUI* ui)
{
    const CXItem* user = AppServices().User();
    // Export too requires the add right, not just import.
    bool enable = user && m_module.HasRight(*user, RIGHT_ADD) && HasExchangedFields(m_module);
    if (ui->m_nID == ID_FILE_EXPORT) {
        const CXListCtrl* list = GetList();
        // Export also needs at least one listed row.
        enable = enable && list && list->GetItemCount() > 0;
    }
    ui->Enable(enable);
}

void CModuleCommands::OnFileExport()
{
    CXListCtrl* list = GetList();
    if (!list || list->GetItemCount() == 0)
        return;
    QWidget* owner = Owner(m_module);
    const QString caption = LoadCommandText(ID_FILE_EXPORT);
    const QString name = m_module.GetName();
    // The proposed name is the program folder plus a sanitized name ending in a timestamp down to
    // the second. Exports made in different seconds are therefore proposed different names.
    const QString proposed =
        GetExeFolder() + u'/' +
        SanitizeFileName(QStringLiteral("导出") + name + XDateTime::Now().Format(QStringLiteral("%Y%m%d%H%M%S"))) +
        QStringLiteral(".xlsx");
    QString path = XUi::GetSaveFileName(owner, caption, proposed, QStringLiteral("Excel 文件 (*.xlsx)"));
    if (path.isEmpty())
        return;
    // Appended only when the chosen path lacks the extension. The test ignores case, so ".XLSX" is
    // kept.
    if (!path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    // The rows are exported in the list's current order, passed as pointers into the list rather
    // than copies.
    std::vector<const CXItem*> items;
    for (int i = 0; i < list->GetItemCount(); ++i)
        items.push_back(list->GetItemData(i));
    QString error;
    bool ok = false;
    {
        // Scoped so the busy cursor ends before any message box appears.
        XWaitCursor wait;
        ok = ExportItems(m_module, items, path, &error);
    }
    if (!ok) {
        XUi::MessageBox(owner, FormatString(u"保存 “%s” 失败！\r\n%s", path, error), caption, MB_ICONERROR);
        return;
    }
    // Opening the file is offered only after a successful export.
    if (XUi::MessageBox(owner,
                        FormatString(u"当前列表中的 “%s” 已导出到：\r\n%s\r\n\r\n是否立即打开该文件？", name, path),
                        caption, MB_YESNO | MB_ICONQUESTION) == IDYES)
        OpenWrittenWorkbook(owner, path);
}

void CModuleCommands::OnFileImport()
{
    const CXItem* user = AppServices().User();
    if (!user)
        return;
    QWidget* owner = Owner(m_module);
    const QString caption = LoadCommandText(ID_FILE_IMPORT);
    const QString name = m_module.GetName();
    // The dialog starts in the program folder and accepts .xls files as well as .xlsx.
    const QString path =
        XUi::GetOpenFileName(owner, caption, GetExeFolder(), QStringLiteral("Excel 文件 (*.xlsx *.xls)"));
    if (path.isEmpty())
        return;
    // Owned by the top window, not the module's: an idle logout closes the module's window
    // while the preview is open, and would delete the dialog under this function.
    CDlgImportInfo dlg(m_module.GetMduID(), owner ? owner->window() : nullptr);
    QString error;
    bool ok = false;
    {
        XWaitCursor wait;
        // The file is read straight into the preview dialog's record and warning arrays before the
        // dialog is shown.
        ok = ReadImportFile(m_module, path, dlg.m_items, dlg.m_readWarnings, &error);
    }
    if (!ok) {
        XUi::MessageBox(owner, FormatString(u"打开 “%s” 失败！\r\n%s！", path, error), caption, MB_ICONERROR);
        return;
    }
    // The file was read without error, but no records were found in it.
    if (dlg.m_items.IsEmpty()) {
        XUi::MessageBox(owner, FormatString(u"在导入文件中未找到可导入%s！", name), caption, MB_ICONERROR);
        return;
    }
    if (dlg.DoModal() != IDOK)
        return;
    // the preview dropped the records with errors
    if (dlg.m_items.IsEmpty()) {
        XUi::MessageBox(owner, FormatString(u"无可导入%s！", name), caption, MB_ICONERROR);
        return;
    }
    // On failure, the message reports that no records were imported.
    if (!SaveImportedItems(m_module, dlg.m_items, *user, caption)) {
        XUi::MessageBox(owner, FormatString(u"导入时出现错误，没有%s被导入！", name), caption, MB_ICONERROR);
        return;
    }
    const CHeads* heads = m_module.GetHeads();
    const QString unit = heads ? heads->m_strItemUnit : QString();
    // The count is taken after the preview, so only the records it kept are counted. m_nLeftOut
    // holds the rows it excluded, and the unit is empty when the module has no heads.
    QString done = FormatString(u"共导入 %d %s%s", dlg.m_items.GetSize(), unit, name);
    if (dlg.m_nLeftOut > 0)
        done += FormatString(u"，另有 %d %s有错误，未导入", dlg.m_nLeftOut, unit);
    XUi::MessageBox(owner, done + u'！', caption, MB_ICONINFORMATION);
    // An empty query is applied to the module once the import succeeds.
    m_module.ApplyQuery(CXMap());
}
