#pragma once

#include "CXPrintView.h"
#include "XPrinterCatalog.h"

#include <QtCore/QString>

#include <memory>

class CDBTempl;
class CXItem;

// What a print job asks of the desktop; only jobs on the UI thread ask.
class XPrintTaskUi
{
public:
    virtual ~XPrintTaskUi() = default;
    // The printer chooser; false when nothing was chosen.
    virtual bool ChoosePrinter(QString& printer) = 0;
    // The template's warnings with OK and Cancel; true for OK.
    virtual bool ConfirmWarnings(const QString& caption, const QString& text) = 0;
    // A message at the stop level.
    virtual void ShowError(const QString& caption, const QString& text) = 0;
    // Shows the preview of the rendered view, which it takes over; false when none opened.
    virtual bool ShowPreview(std::unique_ptr<CXPrintView> view, const QString& title) = 0;
    // The job on the file printer: writes the rendered view to a PDF file the user names and
    // opens it; false when the user cancelled or the file could not be written (told).
    virtual bool PrintToFile(CXPrintView& view, const QString& docTitle) = 0;
};

// One print or preview of a record with a template. The template is the caller's copy: the
// job may change its printer, paper, colour and duplex; nothing is saved. Off the UI thread
// (web printing) a job prints directly on a physical printer, never asks, and refuses a
// preview; it reports a missing printer to the operation log.
class CXPrintTask
{
public:
    CXPrintTask(CDBTempl* templ, CXItem* record, bool bSample, bool bPreview, const CXItem* oper, XPrintTaskUi* ui);

    // Runs the job: true when the printer took the print or the preview opened. It returns as
    // soon as the printer took the job; the print is logged (OPER_PRT, the record's printed
    // stamp) when the printer completes it, however long that takes, and a failure meanwhile is
    // reported when it happens (on the desktop to the user, elsewhere to the operation log).
    bool Run();
    // Why the last run printed nothing, when a printer refused or failed it at once; empty otherwise.
    const QString& GetError() const { return m_strError; }
    // What the last run's print waits for in the printer's queue (a paused, held or switched-off
    // printer) as the printer took it; empty otherwise.
    const QString& GetNote() const { return m_strNote; }

    // The window title of the job: "打印预览" or "打印".
    QString GetTitle() const;
    // The name the spooler shows: the record kind's caption and its title.
    QString GetDocTitle() const;

    // The view, built and filled from the record (kind 1 for a sample).
    std::unique_ptr<CXPrintView> CreateView() const;
    // Renders the view into a PDF and queues it on the template's printer: where the job stands
    // as the printer took it (Failed with the reason, Waits with what for); `follow` hears
    // what becomes of a job that waits or prints.
    static XJobState PrintDirect(CXPrintView& view, const QString& docTitle, QString& message, XJobFollow follow);

private:
    // What a print's follower does with the news of its job: log it when printed, report a
    // failure; on the desktop on the UI thread.
    XJobFollow FollowPrint(bool ui) const;

    CDBTempl* m_templ;
    CXItem* m_record;
    bool m_bSample;
    bool m_bPreview;
    const CXItem* m_oper;
    XPrintTaskUi* m_ui;
    QString m_strError;
    QString m_strNote;
};
