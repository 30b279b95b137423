/*
 * Runs one print or preview of a record with a template. Run finds the printer: the stored name is
 * matched against the installed printers, or the desktop asks for one. On the UI thread it then
 * validates the template and builds a CXPrintView from a copy of the template and the record's
 * keywords. The view is shown as a preview, handed to the PDF-file printer, or rendered to a
 * temporary PDF and submitted to the printer catalogue. A direct print returns once the printer
 * takes it, and the follower made by FollowPrint logs or reports its outcome later. The job writes
 * the resolved printer name back into m_templ.
 */
#include "CXPrintTask.h"

#include "CDBTempl.h"
#include "CHead.h"
#include "CXArray.h"
#include "CommandIds.h"
#include "OperLog.h"
#include "Resources.h"
#include "XAppServices.h"
#include "XErrorReporter.h"
#include "XThread.h"
#include "XPrinterCatalog.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <algorithm>

CXPrintTask::CXPrintTask(CDBTempl* templ, CXItem* record, bool bSample, bool bPreview, const CXItem* oper,
                         XPrintTaskUi* ui)
    : m_templ(templ), m_record(record), m_bSample(bSample), m_bPreview(bPreview), m_oper(oper), m_ui(ui)
{}

QString CXPrintTask::GetTitle() const { return LoadCommandText(m_bPreview ? IDC_PROOF_PREVIEW : IDC_PROOF_PRINT); }

QString CXPrintTask::GetDocTitle() const
{
    // A null record, or one without heads, contributes an empty part, so the result may be empty.
    const CHeads* heads = m_record ? m_record->GetHeads() : nullptr;
    return (heads ? heads->m_strItemType : QString()) + (m_record ? m_record->m_strName : QString());
}

std::unique_ptr<CXPrintView> CXPrintTask::CreateView() const
{
    auto view = std::make_unique<CXPrintView>();
    // The view gets its own copy, so BuildRtf's changes to the mode stay off the job's template.
    // m_record must not be null, which Run checks before calling this.
    m_templ->CopyTo(&view->m_templ);
    view->m_bSample = m_bSample;
    m_record->FillPrintKeywords(view->m_keywords, m_bSample ? 1 : 0, m_oper);
    return view;
}

bool CXPrintTask::Run()
{
    if (!m_templ || !m_record)
        return false;
    const QString title = GetTitle();
    // The desktop path needs both the UI thread and a ui object; either one missing makes the job
    // a background one.
    const bool ui = IsUiThread() && m_ui;
    if (!ui && m_bPreview)
        return false; // a preview needs a desktop

    if (!m_templ->m_strPrinter.isEmpty()) {
        // The installed printer's spelling replaces the stored one. A printer that is not
        // installed leaves the name empty, which sends the job to the branch below.
        CXArray printers(nullptr, true);
        GetPrinterList(printers, !ui);
        QString found;
        for (const CXItem* p : printers)
            if (p->m_strName.compare(m_templ->m_strPrinter, Qt::CaseInsensitive) == 0)
                found = p->m_strName;
        m_templ->m_strPrinter = found;
    }
    if (m_templ->m_strPrinter.isEmpty()) {
        if (!ui) {
            ReportDbError(title, nullptr, QStringLiteral("未设定实体打印机或设定的打印机未安装！"));
            return false;
        }
        QString chosen;
        // A cancelled chooser or an empty choice ends the job without a message.
        if (!m_ui->ChoosePrinter(chosen) || chosen.isEmpty())
            return false;
        m_templ->m_strPrinter = chosen;
    }

    if (ui) {
        // Old messages are cleared first, so the level read below comes only from this validation
        // against the printer just chosen.
        m_templ->m_status.clear();
        m_templ->Validate(m_oper, false);
        const int level = m_templ->GetStatusLevel();
        // a stored template never carries a stop-level message; one that does is refused
        if (level >= ST_STOP) {
            m_ui->ShowError(title, m_templ->GetErrorText());
            return false;
        }
        if (level == ST_WARN && !m_ui->ConfirmWarnings(title, m_templ->GetAlertText()))
            return false;
    }

    // The view is built after validation, so it copies the paper, colour and duplex that Validate
    // adjusted.
    std::unique_ptr<CXPrintView> view = CreateView();
    if (m_bPreview) {
        // Passing -1 keeps the template's own replace mode and mark flag.
        if (!view->BuildRtf(-1, -1))
            return false;
        return m_ui->ShowPreview(std::move(view), title);
    }
    // Both are cleared so that GetError and GetNote describe only this run.
    m_strError.clear();
    m_strNote.clear();
    QString error;
    if (IsPdfFilePrinter(m_templ->m_strPrinter)) {
        // only the desktop offers the file printer; a background job never gets here with it
        if (!ui || !view->BuildRtf(-1, -1) || !m_ui->PrintToFile(*view, GetDocTitle()))
            return false;
    } else {
        const XJobState state = PrintDirect(*view, GetDocTitle(), error, FollowPrint(ui));
        if (state == XJobState::Failed) {
            // reported, not logged as a print: the record's printed stamp would claim a print
            m_strError = error;
            ReportDbError(title, nullptr, error);
            return false;
        }
        // Only Waits leaves a note. Any other state that is neither Printed nor Failed returns
        // true without a note and without a log here.
        if (state != XJobState::Printed) {
            // logged by the follower once the printer completes it; one that waits in the
            // queue (a paused or switched-off printer) prints later: say so
            m_strNote = state == XJobState::Waits ? error : QString();
            if (ui && !m_strNote.isEmpty())
                AppServices().MessageBox(nullptr, m_strNote, title, MB_ICONINFORMATION);
            return true;
        }
    }
    // A job without an operator is logged under the built-in admin.
    const CXItem& oper = m_oper ? *m_oper : BuiltInAdmin();
    WriteOperLog(OPER_PRT, oper, 0, *m_record, QString(), QString());
    return true;
}

XJobFollow CXPrintTask::FollowPrint(bool ui) const
{
    // the follower outlives the job, its record and perhaps the login: it keeps copies
    struct XPrinted
    {
        std::unique_ptr<CXItem> oper;
        int mduId, itemId;
        QString title;
    };
    // For example, the record's module and item ids are copied as plain ints, and the operator is
    // copied into a new item that the shared struct owns.
    auto printed = std::make_shared<XPrinted>(
        XPrinted{std::unique_ptr<CXItem>((m_oper ? *m_oper : BuiltInAdmin()).CopyTo(nullptr)), m_record->m_nMduID,
                 m_record->m_nID, GetTitle()});
    // Copies of the callback share one XPrinted, which lives until the last copy is gone.
    return [printed, ui](XJobState state, const QString& message) {
        auto act = [printed, state, message] {
            if (state == XJobState::Printed)
                WriteOperLog(OPER_PRT, *printed->oper, printed->mduId, printed->itemId, QString(), QString());
            else if (state == XJobState::Failed)
                ReportDbError(printed->title, nullptr, message);
        };
        // what the desk printed is said on its UI thread; a phone's print is logged where it is known
        if (!ui)
            act();
        else if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, act, Qt::QueuedConnection);
    };
}

XJobState CXPrintTask::PrintDirect(CXPrintView& view, const QString& docTitle, QString& message, XJobFollow follow)
{
    if (!view.BuildRtf(-1, -1)) {
        message = QStringLiteral("打印模板内容无效！");
        return XJobState::Failed;
    }
    // The temporary directory and its PDF are removed when it goes out of scope at return, after
    // Submit has been called.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        message = dir.errorString();
        return XJobState::Failed;
    }
    const QString pdf = dir.filePath(QStringLiteral("print.pdf"));
    if (!view.WritePdf(pdf, docTitle)) {
        message = QStringLiteral("无法生成打印文件");
        return XJobState::Failed;
    }
    const CDBTempl& t = view.m_templ;
    XPrintSettings settings;
    settings.title = docTitle;
    // A copy count of 0 or less still prints once.
    settings.copies = std::max(1, t.m_nPrintCopies);
    // duplex only for documents of several sheets
    settings.duplex = view.HasPageBreak() ? t.m_nPrintDuplex : 0;
    settings.color = t.m_nPrintColor != 0;
    settings.paperWidth = t.m_fPaperWidth;
    settings.paperLength = t.m_fPaperLength;
    settings.landscape = t.m_nOrientation != 0;
    // The page count is the view's number of split pages, one per [PAGEBREAK] section.
    settings.pages = view.GetPageCount();
    return PrinterCatalog().Submit(t.m_strPrinter, pdf, settings, message, std::move(follow));
}
