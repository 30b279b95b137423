/*
 * Holds the built-in edit services, which stand until another set is installed through
 * SetEditServices. Templates are queried from the template module, while printing, the template
 * chooser and messaging do nothing.
 */
#include "QueryKeys.h"
#include "XEditServices.h"

#include "CModule.h"
#include "CXArray.h"
#include "XAppServices.h"
#include "XService.h"

namespace {
XService<XEditServices> g_services;
}

void XEditServices::LoadTemplates(int mduId, CXArray& templs)
{
    CModule* templModule = FindModule(MDU_TEMPL);
    // Without the template module, templs is left as it was.
    if (!templModule)
        return;
    CXMap query;
    // Only enabled templates of the given module.
    query.SetText(QKEY_MODULE, QString::number(mduId));
    query.SetText(IDC_ENABLED, QStringLiteral("1"));
    templModule->QueryItems(templs, query, true, false);
}

int XEditServices::ChooseTemplate(QWidget*, const CXArray&, CXItem*& chosen)
{
    chosen = nullptr;
    // chosen is nulled and IDCANCEL returned, so callers take it as a cancelled choice.
    return IDCANCEL; // no chooser until printing is installed
}

bool XEditServices::StartPrint(QWidget*, CXItem*, CXItem*, const CXItem*, bool) { return false; }

QString XEditServices::GetWxAccessToken() { return QString(); }

void XEditServices::SendWxMsg(QWidget*, CXItem*) {}

XEditServices& EditServices()
{
    // A function-local static, so the reference handed to g_services stays valid for the whole
    // run.
    static XEditServices builtIn;
    return g_services.GetOr(builtIn);
}

XEditServices* SetEditServices(XEditServices* services) { return g_services.Install(services); }
