/*
 * Builds and caches the dialog template for scheme edit pages, and fills a page's content box.
 * Each template has four labelled rows: the name edit, the on-top check, a multi-line read-only
 * content box and the memo edit. ShowSchemeContent writes text into that content box, whichever of
 * two edit widgets it was created as.
 */
#include "CDlgEditSchemeT.h"

#include "DialogIds.h"
#include "DialogIds_Modules.h"
#include "XWinStyles.h"

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>

#include <map>
#include <mutex>

const XDlgTemplate& SchemePageTemplate(int id, const QString& caption)
{
    using K = XCtrlKind;
    // The cache is keyed by id alone: the caption passed on the first call for an id is kept, and
    // later callers for that id get it even with another caption.
    static std::map<int, XDlgTemplate> templates;
    static std::mutex lock;
    // The lock makes concurrent first calls insert only once. The returned references stay valid
    // because std::map never moves its nodes on insertion.
    std::lock_guard guard(lock);
    auto it = templates.find(id);
    if (it == templates.end())
        it = templates
                 .emplace(id, XDlgTemplate{id,
                                           caption,
                                           WS_CHILD,
                                           {{-1, K::Static, QStringLiteral("名称："), 0, 0, 0},
                                            {IDC_TITLE, K::Edit, QString(), WS_TABSTOP, 0, 1},
                                            {-1, K::Static, QStringLiteral("选项："), 0, 1, 0},
                                            {IDC_ONTOP, K::Check, QStringLiteral("置顶显示"), WS_TABSTOP, 1, 1},
                                            {-1, K::Static, QStringLiteral("内容："), 0, 2, 0},
                                            {IDC_CONTENT, K::Edit, QString(), ES_MULTILINE | ES_READONLY, 2, 1},
                                            {-1, K::Static, QStringLiteral("备注："), 0, 3, 0},
                                            {IDC_MEMO, K::Edit, QString(), WS_TABSTOP, 3, 1}},
                                           {}})
                 .first;
    return it->second;
}

void ShowSchemeContent(CXDialogEx& page, const QString& text)
{
    // Handled as a QPlainTextEdit, otherwise as a QLineEdit; if the control is neither, or is
    // missing, the text is dropped.
    if (auto* content = qobject_cast<QPlainTextEdit*>(page.GetDlgItem(IDC_CONTENT)))
        content->setPlainText(text);
    else if (auto* line = qobject_cast<QLineEdit*>(page.GetDlgItem(IDC_CONTENT)))
        line->setText(text);
}
