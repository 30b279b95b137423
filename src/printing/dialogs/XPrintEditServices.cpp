/*
 * Supplies the print side of the edit frame's services. It provides a print-task UI backed by
 * dialogs and message boxes, template choice, print jobs, template previews, and writing a
 * rendered view to a PDF file. StartPrint and PreviewTemplate both copy the template, make an
 * XWidgetPrintUi for the parent and build a CXPrintTask on the copy. They hand the task's document
 * title to the UI before Run and return Run's result.
 */
#include "XPrintEditServices.h"

#include "CDBTempl.h"
#include "CDlgSelPrinter.h"
#include "CDlgSelTempl.h"
#include "CModule.h"
#include "CXArray.h"
#include "CXPrintTask.h"
#include "CommandIds.h"
#include "FormatString.h"
#include "Resources.h"
#include "XPrintPreviewWindow.h"
#include "XUi.h"
#include "XUiFiles.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>

namespace {

// The desktop side of a print job on the UI thread.
class XWidgetPrintUi : public XPrintTaskUi
{
public:
    explicit XWidgetPrintUi(QWidget* parent) : m_parent(parent) {}
    void SetDocTitle(const QString& title) { m_docTitle = title; }

    // False when the printer dialog is cancelled; printer is written only on OK.
    bool ChoosePrinter(QString& printer) override
    {
        CDlgSelPrinter dlg(m_parent);
        if (dlg.DoModal() != IDOK)
            return false;
        printer = dlg.m_strPrinter;
        return true;
    }
    // True only when the user answers OK.
    bool ConfirmWarnings(const QString& caption, const QString& text) override
    {
        return XUi::MessageBox(m_parent, text, caption, MB_OKCANCEL | MB_ICONWARNING) == IDOK;
    }
    void ShowError(const QString& caption, const QString& text) override
    {
        XUi::MessageBox(m_parent, text, caption, MB_ICONERROR);
    }
    bool ShowPreview(std::unique_ptr<CXPrintView> view, const QString& title) override
    {
        // The window takes ownership of the view and is shown maximised. It remains after the job
        // returns, so this always reports true.
        auto* window = new XPrintPreviewWindow(std::move(view), title, m_docTitle, m_parent);
        window->showMaximized();
        return true;
    }
    bool PrintToFile(CXPrintView& view, const QString& docTitle) override
    {
        // The dialog's caption is the command text of IDC_PROOF_PRINT.
        return PrintToPdfFile(m_parent, view, docTitle, LoadCommandText(IDC_PROOF_PRINT));
    }

private:
    QWidget* m_parent;
    QString m_docTitle;
};

} // namespace

namespace {
// A document title as a file name: characters file systems or their users stumble on go.
QString FileNameOf(const QString& title)
{
    QString name = title.trimmed();
    for (QChar& c : name)
        if (QStringView(u"\\/:*?\"<>|").contains(c) || c.unicode() < 0x20)
            c = u'_';
    return name.isEmpty() ? QStringLiteral("打印") : name;
}
} // namespace

bool PrintToPdfFile(QWidget* owner, const CXPrintView& view, const QString& docTitle, const QString& caption)
{
    // Proposes the documents folder, or the home folder when that location is empty or does not
    // exist.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    const QString proposed = folder + u'/' + FileNameOf(docTitle) + QStringLiteral(".pdf");
    const QString path = XUi::GetSaveFileNameConfirmed(owner, caption, proposed, QStringLiteral("PDF 文件 (*.pdf)"),
                                                       QStringLiteral("pdf"));
    // An empty path means the user cancelled, and nothing is said.
    if (path.isEmpty())
        return false;
    bool written = false;
    {
        XWaitCursor wait;
        written = view.WritePdf(path, docTitle);
    }
    if (!written) {
        XUi::MessageBox(owner, FormatString(u"保存 “%s” 失败！", path), caption, MB_ICONERROR);
        return false;
    }
    // the print is done once the file is written; a machine without a PDF viewer is told
    // where to find it, not that something failed
    if (!XUi::ShellOpen(path))
        XUi::MessageBox(owner, FormatString(u"已打印到文件 “%s”。", QDir::toNativeSeparators(path)), caption,
                        MB_ICONINFORMATION);
    return true;
}

int XPrintEditServices::ChooseTemplate(QWidget* parent, const CXArray& templs, CXItem*& chosen)
{
    // chosen is cleared first so it is null on every cancel. An empty list cancels without a
    // dialog, and a single template is chosen without one.
    chosen = nullptr;
    if (templs.IsEmpty())
        return IDCANCEL;
    if (templs.GetSize() == 1) {
        chosen = templs.GetAt(0);
        return IDOK;
    }
    CDlgSelTempl dlg(templs, parent);
    // A dialog closed with OK but without a chosen item still counts as cancel.
    if (dlg.DoModal() != IDOK || !dlg.m_chosen)
        return IDCANCEL;
    chosen = dlg.m_chosen;
    return IDOK;
}

bool XPrintEditServices::StartPrint(QWidget* parent, CXItem* templ, CXItem* item, const CXItem* user, bool preview)
{
    // A templ that is not a CDBTempl, or a null item, starts nothing.
    auto* source = dynamic_cast<CDBTempl*>(templ);
    if (!source || !item)
        return false;
    // the job works on a copy: what it adjusts is never saved by printing
    CDBTempl copy;
    source->CopyTo(&copy);
    XWidgetPrintUi ui(parent);
    CXPrintTask task(&copy, item, false, preview, user, &ui);
    // The title is taken from the task before Run, so a preview window opened during the job shows
    // it.
    ui.SetDocTitle(task.GetDocTitle());
    return task.Run();
}

bool PreviewTemplate(QWidget* parent, const CDBTempl& templ, const CXItem* user)
{
    // No module for the template's module id means no sample record, so nothing is previewed.
    CModule* module = FindModule(templ.m_nTemplMduID);
    if (!module)
        return false;
    const std::unique_ptr<CXItem> sample(module->CreateItem());
    CDBTempl copy;
    templ.CopyTo(&copy);
    XWidgetPrintUi ui(parent);
    CXPrintTask task(&copy, sample.get(), true, true, user, &ui);
    ui.SetDocTitle(task.GetDocTitle());
    return task.Run();
}

XEditServices& ProgramEditServices()
{
    // One instance for the program, made on the first call.
    static XPrintEditServices services;
    return services;
}
