/*
 * Hosts a print preview of a CXPrintView in its own top-level window. The constructor builds the
 * toolbar from kToolbar and the status-bar panes, and keeps them in maps keyed by command id. Each
 * button, the context menu (which reuses the same QAction objects) and Escape all end in
 * OnCommand. OnCommand asks the view to rebuild its RTF, or asks the CXPrintPreview to page or
 * zoom, and then calls UpdateCommands to set check states, enabled states and the page pane. The
 * preview's PageChanged signal also drives UpdateCommands, so paging from inside the preview keeps
 * the toolbar current. The window owns the view, and Qt owns the preview as the central widget.
 */
#include "XPrintPreviewWindow.h"

#include "CHead.h"
#include "CXPrintPreview.h"
#include "CXPrintTask.h"
#include "CXPrintView.h"
#include "CommandIds.h"
#include "Resources.h"
#include "XAppServices.h"
#include "XPrintEditServices.h"
#include "XPrinterCatalog.h"
#include "XUi.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QToolBar>

namespace {

// The preview toolbar, in order; 0 is a separator.
const int kToolbar[] = {IDC_PROOF_PRINT,
                        0,
                        ID_PRINTVIEW_ALL,
                        ID_PRINTVIEW_REPLACED,
                        ID_PRINTVIEW_TEMPLATE,
                        ID_PRINTVIEW_RAW,
                        0,
                        ID_PRINTVIEW_MARK,
                        0,
                        ID_PREVIEW_PREV,
                        ID_PREVIEW_NEXT,
                        0,
                        ID_PREVIEW_ZOOMIN,
                        ID_PREVIEW_ZOOMOUT,
                        0,
                        ID_PREVIEW_CLOSE};

// Looks up the template's head by its caption and formats it as display text, with no unit and no
// prefix. A caption the template's heads lack gives an empty string, so that pane starts blank.
QString FieldText(const CXItem& item, const char* caption)
{
    const CHead* head = item.GetHeads()->FindByCaption(QString::fromUtf8(caption));
    return head ? item.FormatText(head, false, false, true) : QString();
}

} // namespace

XPrintPreviewWindow::XPrintPreviewWindow(std::unique_ptr<CXPrintView> view, const QString& title,
                                         const QString& docTitle, QWidget* parent)
    : QMainWindow(parent, Qt::Window), m_view(std::move(view)), m_preview(new CXPrintPreview), m_docTitle(docTitle)
{
    // Because the window deletes itself once it is closed, the view it owns goes with it; a
    // pointer from View() or Preview() must not be kept past close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    setWindowIcon(AppServices().CommandIcon(IDC_PROOF_PREVIEW, 0, false));
    resize(1200, 750);

    QToolBar* bar = addToolBar(title);
    bar->setObjectName(QStringLiteral("previewToolbar"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Each nonzero id becomes one action. The lambda captures the id to route the click to
    // OnCommand, and m_actions keeps the action for UpdateCommands and the context menu.
    for (int id : kToolbar) {
        if (!id) {
            bar->addSeparator();
            continue;
        }
        QAction* a = bar->addAction(AppServices().CommandIcon(id, 0, false), LoadCommandText(id));
        a->setToolTip(LoadCommandPrompt(id));
        // Only the ids from ID_PRINTVIEW_ALL to ID_PRINTVIEW_MARK are toggles. This range, the
        // mode arithmetic in OnCommand and the loop in UpdateCommands all assume those ids are
        // contiguous.
        a->setCheckable(id >= ID_PRINTVIEW_ALL && id <= ID_PRINTVIEW_MARK);
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
        m_actions[id] = a;
    }

    setCentralWidget(m_preview);
    const CDBTempl& t = m_view->m_templ;
    // The pane texts are read once, here, from the template. Only the page pane, which starts as
    // 0/0, is rewritten later by UpdateCommands.
    const std::pair<int, QString> panes[] = {
        {ID_PRINTPANE_PRINTER, t.m_strPrinter},
        {ID_PRINTPANE_PAPER, FieldText(t, "纸张规格")},
        {ID_PRINTPANE_ORIENTATION, FieldText(t, "页面方向")},
        {ID_PRINTPANE_COLOR, FieldText(t, "彩色打印")},
        {ID_PRINTPANE_DUPLEX, FieldText(t, "双面打印")},
        {ID_PRINTPANE_PAGE, QStringLiteral("0/0")},
        {MDU_TEMPL, t.m_strName},
    };
    for (const auto& [id, text] : panes) {
        auto* label = new QLabel(text);
        label->setToolTip(LoadCommandPrompt(id));
        statusBar()->addPermanentWidget(label);
        m_panes[id] = label;
    }
    // Connected before SetView, so any page change that SetView signals already reaches the
    // toolbar and the page pane.
    connect(m_preview, &CXPrintPreview::PageChanged, this, &XPrintPreviewWindow::UpdateCommands);
    // a document of several sheets is shown two pages side by side
    m_preview->SetView(m_view.get(), m_view->HasPageBreak());
    // Sets the first check and enable states even when SetView signalled nothing.
    UpdateCommands();
}

XPrintPreviewWindow::~XPrintPreviewWindow() = default;

// Null for an id with no toolbar action, including 0, which in kToolbar only marks a separator.
QAction* XPrintPreviewWindow::Action(int id) const
{
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

// Empty text for an id that has no pane.
QString XPrintPreviewWindow::PaneText(int id) const
{
    const auto it = m_panes.find(id);
    return it == m_panes.end() ? QString() : it->second->text();
}

void XPrintPreviewWindow::OnCommand(int id)
{
    switch (id) {
    case ID_PRINTVIEW_ALL:
    case ID_PRINTVIEW_REPLACED:
    case ID_PRINTVIEW_TEMPLATE:
    case ID_PRINTVIEW_RAW:
        // The mode is the offset from ID_PRINTVIEW_ALL: ALL gives 0, REPLACED 1, TEMPLATE 2 and
        // RAW 3. The preview is then refreshed to show the rebuilt document.
        m_view->BuildRtf(id - ID_PRINTVIEW_ALL, -1);
        m_preview->Refresh();
        break;
    case ID_PRINTVIEW_MARK:
        // Toggles the marks: passes 1 when m_bMark is 0, and 0 otherwise, with -1 in the mode
        // slot.
        m_view->BuildRtf(-1, m_view->m_bMark ? 0 : 1);
        m_preview->Refresh();
        break;
    case ID_PREVIEW_NEXT:
        m_preview->Next();
        break;
    case ID_PREVIEW_PREV:
        m_preview->Prev();
        break;
    case ID_PREVIEW_ZOOMIN:
        m_preview->ZoomIn();
        break;
    case ID_PREVIEW_ZOOMOUT:
        m_preview->ZoomOut();
        break;
    case ID_PREVIEW_CLOSE:
        // Returns at once so UpdateCommands is skipped: the window is closing and, with
        // WA_DeleteOnClose, is scheduled for deletion.
        close();
        return;
    case IDC_PROOF_PRINT: {
        // Printing works only for a sample view. UpdateCommands disables the button otherwise, but
        // OnCommand is public and can still be called directly.
        if (!m_view->m_bSample)
            break;
        // A PDF file printer gets the document only when the RTF builds; the preview is refreshed
        // either way.
        if (IsPdfFilePrinter(m_view->m_templ.m_strPrinter)) {
            if (m_view->BuildRtf(-1, -1))
                PrintToPdfFile(this, *m_view, m_docTitle, windowTitle());
            m_preview->Refresh();
            break;
        }
        QString message;
        // a sample is not logged; a failure after the printer took it is said when it happens
        const XJobFollow follow = [caption = windowTitle()](XJobState state, const QString& why) {
            if (state != XJobState::Failed)
                return;
            // With no application object there is nothing to show the message on, and the failure
            // is dropped.
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app, [caption, why] { XUi::MessageBox(nullptr, why, caption, MB_ICONERROR); },
                    Qt::QueuedConnection);
        };
        // Any state other than Failed counts as sent: an empty message falls back to the stock
        // notice, and a non-empty one is shown as information.
        if (CXPrintTask::PrintDirect(*m_view, m_docTitle, message, follow) != XJobState::Failed)
            XUi::MessageBox(this, message.isEmpty() ? QStringLiteral("打印任务已发送，请检查打印机输出！") : message,
                            windowTitle(), MB_ICONINFORMATION);
        else
            XUi::MessageBox(this, message, windowTitle(), MB_ICONERROR);
        m_preview->Refresh();
        break;
    }
    default:
        break;
    }
    // Runs after every command except close, so the check and enable states follow the view's new
    // mode, marks and page.
    UpdateCommands();
}

void XPrintPreviewWindow::UpdateCommands()
{
    // Checks exactly the mode action whose offset from ID_PRINTVIEW_ALL equals GetMode(). A mode
    // outside 0 to 3 leaves all four unchecked.
    const int mode = m_view->GetMode();
    for (int id = ID_PRINTVIEW_ALL; id <= ID_PRINTVIEW_RAW; ++id)
        m_actions[id]->setChecked(mode == id - ID_PRINTVIEW_ALL);
    m_actions[ID_PRINTVIEW_MARK]->setChecked(m_view->m_bMark != 0);
    m_actions[IDC_PROOF_PRINT]->setEnabled(m_view->m_bSample != 0);
    m_actions[ID_PREVIEW_NEXT]->setEnabled(m_preview->CanNext());
    m_actions[ID_PREVIEW_PREV]->setEnabled(m_preview->CanPrev());
    // While the current page is 0 or less, the page pane keeps its last text, 0/0 at first.
    if (m_preview->GetCurrentPage() > 0)
        m_panes[ID_PRINTPANE_PAGE]->setText(m_preview->GetPageText());
}

void XPrintPreviewWindow::keyPressEvent(QKeyEvent* event)
{
    // Only a bare Escape closes. Escape with modifiers, and every other key, goes on to
    // QMainWindow.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        OnCommand(ID_PREVIEW_CLOSE);
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void XPrintPreviewWindow::contextMenuEvent(QContextMenuEvent* event)
{
    // Builds the menu from the same QAction objects in toolbar order, so each item shares its
    // button's icon, text, check and enable state. exec blocks until the stack-allocated menu
    // closes.
    QMenu menu(this);
    for (int id : kToolbar) {
        if (!id)
            menu.addSeparator();
        else
            menu.addAction(m_actions[id]);
    }
    menu.exec(event->globalPos());
}
