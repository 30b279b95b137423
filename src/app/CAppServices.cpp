#include "CAppServices.h"

#include "CDlgMsgSQLErr.h"
#include "CDlgProgress.h"
#include "CLorvanApp.h"
#include "CMainFrame.h"
#include "XThread.h"
#include "XUi.h"

#include <QtWidgets/QApplication>

#include <cstdio>

namespace {

// A box of start-up (before the main window exists) is also written to the standard error:
// started from a terminal or a service without a visible screen, nobody might see it.
void EchoDuringStartUp(const QString& caption, const QString& text)
{
    if (!theApp || !theApp->m_pMainWnd)
        std::fprintf(stderr, "lorvan: %s: %s\n", caption.toLocal8Bit().constData(),
                     QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).toLocal8Bit().constData());
}

} // namespace

int CAppServices::MessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned type)
{
    if (!IsUiThread())
        return XAppServices::MessageBox(owner, text, caption, type);
    EchoDuringStartUp(caption, text);
    return XUi::MessageBox(owner, text, caption, type);
}

void CAppServices::ShowSqlError(const QString& task, const QString& sql, const QString& message)
{
    if (!IsUiThread())
        return XAppServices::ShowSqlError(task, sql, message);
    EchoDuringStartUp(task, message + QStringLiteral("\n") + sql);
    QApplication::beep();
    CDlgMsgSQLErr dlg(task, sql, message);
    XUi::RunModal(&dlg);
}

std::unique_ptr<XProgress> CAppServices::BeginProgress(const QString& title, int steps)
{
    if (!IsUiThread())
        return XAppServices::BeginProgress(title, steps);
    return std::make_unique<CDlgProgress>(title, steps);
}
