/*
 * Builds and runs the content page of a template's edit frame. On initialisation it empties the
 * page's layout and fills it with a toolbar over a CDlgEditTemplCtrl sheet that shows the
 * template's RTF text. Toolbar commands and the sheet's context-menu commands share one QAction
 * per command id, kept in m_actions. The three built-in resource ids go to OnBuiltIn, and every
 * other id goes through OnCommand to the message map. Data exchange binds the template's m_templ
 * to the sheet's control id and moves the text between sheet and template in the direction asked.
 * Each change of text refreshes which actions are enabled, and each showing of the page re-lays
 * out the sheet after the frame's first page has saved its values.
 */
#include "CDlgEditTemplEx.h"

#include "CDBSetup.h"
#include "CDBTempl.h"
#include "CDlgEditTemplCtrl.h"
#include "CDlgSelKeyword.h"
#include "CXMFCToolBarMenuButton.h"
#include "CXRichEditCtrl.h"
#include "CommandIds.h"
#include "DialogIds_Printing.h"
#include "ProgramPaths.h"
#include "ResourceIds.h"
#include "Resources.h"
#include "XOpenWithRtf.h"
#include "XPrintEditServices.h"
#include "XUi.h"
#include "XWinStyles.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>

namespace {

const XDlgTemplate& TemplExTemplate()
{
    // The page's template lists no controls of its own; everything the page shows is made in
    // OnInitDialog.
    static const XDlgTemplate t{IDD_EDIT_TEMPL_EX, QStringLiteral("模板"), WS_CHILD, {}, {}};
    return t;
}

const QString kRtfFilter = QStringLiteral("RTF 文件 (*.rtf)");

} // namespace

X_BEGIN_MESSAGE_MAP(CDlgEditTemplEx, CXDialogEx)
    X_ON_COMMAND(ID_TEMPL_OPEN_RTF, OnOpenRtf)
    X_ON_COMMAND(ID_FILE_SAVE_AS, OnSaveAs)
    X_ON_COMMAND(ID_TEMPL_INSERT_KEYWORD, OnInsertKeyword)
    X_ON_COMMAND(IDC_PROOF_PREVIEW, OnPreview)
    X_ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_AS, OnUpdateNeedsText)
    X_ON_UPDATE_COMMAND_UI(IDC_PROOF_PREVIEW, OnUpdateNeedsText)
X_END_MESSAGE_MAP()

CDlgEditTemplEx::CDlgEditTemplEx() : CXDialogEx(false, &TemplExTemplate()) {}

// Null whenever the frame's item is not a CDBTempl, which is why every command checks it before
// use.
CDBTempl* CDlgEditTemplEx::Templ() { return dynamic_cast<CDBTempl*>(GetItem()); }

const std::vector<int>& CDlgEditTemplEx::ToolbarCommands()
{
    // Each 0 becomes a separator, so open and save as form one group, insert keyword a second and
    // preview a third. The same list feeds the sheet's context menu.
    static const std::vector<int> ids{ID_TEMPL_OPEN_RTF, ID_FILE_SAVE_AS, 0, ID_TEMPL_INSERT_KEYWORD, 0,
                                      IDC_PROOF_PREVIEW};
    return ids;
}

bool CDlgEditTemplEx::OnInitDialog()
{
    CXDialogEx::OnInitDialog();
    // Removes and deletes each layout item so the layout starts empty. Without a box layout, the
    // toolbar and sheet are never added to it further down.
    auto* outer = qobject_cast<QBoxLayout*>(Content()->layout());
    // the page is the toolbar over the sheet, edge to edge
    while (outer && outer->count() > 0)
        delete outer->takeAt(0);
    if (outer)
        outer->setContentsMargins(0, 0, 0, 0);

    m_toolbar = new QToolBar(Content());
    m_toolbar->setObjectName(QStringLiteral("templToolbar"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolbar->setIconSize(QSize(16, 16));
    // Makes one action for a command id, with its icon, text and prompt, owned by owner. It is
    // recorded in m_actions under its id; QHash::insert replaces an earlier action with the same
    // id.
    const auto makeAction = [this](int id, QObject* owner) {
        auto* a = new QAction(AppServices().CommandIcon(id, 0, false), LoadCommandText(id), owner);
        a->setData(id);
        a->setToolTip(LoadCommandPrompt(id));
        connect(a, &QAction::triggered, this, [this, id] {
            if (id == IDR_RTF_GENERAL_RECEIPT || id == IDR_RTF_SIGN_IN_SHEET || id == IDR_RTF_ENROLMENT_RECEIPT)
                OnBuiltIn(id);
            else
                OnCommand(id);
        });
        m_actions.insert(id, a);
        return a;
    };
    for (int id : ToolbarCommands()) {
        if (!id) {
            m_toolbar->addSeparator();
            continue;
        }
        QAction* action = makeAction(id, m_toolbar);
        // Every command except open RTF is a plain toolbar action.
        if (id != ID_TEMPL_OPEN_RTF) {
            m_toolbar->addAction(action);
            continue;
        }
        // 选择: the built-in templates, then a file
        auto* button = new CXMFCToolBarMenuButton(m_toolbar);
        auto* menu = new QMenu(button);
        // The menu holds the three built-in templates, then a separator, then the open-file action
        // itself. Menu entries load their text with the second argument true, while the button
        // keeps the text loaded without it.
        for (int builtIn : {IDR_RTF_ENROLMENT_RECEIPT, IDR_RTF_SIGN_IN_SHEET, IDR_RTF_GENERAL_RECEIPT}) {
            QAction* entry = makeAction(builtIn, menu);
            entry->setText(LoadCommandText(builtIn, true));
            menu->addAction(entry);
        }
        menu->addSeparator();
        action->setText(LoadCommandText(id, true));
        menu->addAction(action);
        button->SetDropDownMenu(menu);
        button->setText(LoadCommandText(id));
        button->setIcon(action->icon());
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setObjectName(QStringLiteral("templChoose"));
        // the button's own part opens a file, its arrow the menu
        connect(button, &QToolButton::clicked, action, &QAction::trigger);
        m_toolbar->addWidget(button);
    }

    m_sheet = new CDlgEditTemplCtrl(Content());
    m_sheet->SetTemplate(Templ());
    m_sheet->Create();
    // a control of the page, so that a content that prints nothing is refused at the sheet
    // when the template is saved, as an empty name is at its edit
    m_nSheetId = FirstFreeId(6);
    // The sheet is registered as a control of the page under m_nSheetId. It is placed in the
    // layout further down.
    InsertControlAfter(nullptr, m_sheet, m_nSheetId, QStringLiteral("static"), WS_CHILD | WS_VISIBLE);
    m_sheet->setFocusPolicy(Qt::TabFocus);
    // The context menu offers the toolbar's commands and sends each through OnCommand, so they
    // reach the same handlers. The built-in ids are not in that list, so they appear only in the
    // toolbar's menu.
    m_sheet->SetContextCommands(ToolbarCommands(), this, [this](int id) { OnCommand(id); });
    if (outer) {
        outer->addWidget(m_toolbar);
        outer->addWidget(m_sheet, 1);
    }
    // Every edit re-runs UpdateControls, so save as and preview turn on once the document stops
    // being empty and off when it becomes empty again.
    connect(m_sheet->m_edit, &QTextEdit::textChanged, this, [this] { UpdateControls(); });
    m_sheet->m_edit->setFocus();
    UpdateControls();
    return true;
}

void CDlgEditTemplEx::DoDataExchange(XDataExchange& dx)
{
    // Before OnInitDialog has made the sheet there is nothing to exchange.
    if (!m_sheet)
        return;
    // The sheet is pointed at the frame's current template again before each exchange, and the
    // binding follows that same template.
    m_sheet->SetTemplate(Templ());
    if (CDBTempl* templ = Templ())
        BindVari(m_nSheetId, templ, &templ->m_templ);
    // Saving writes the sheet's text into the template; loading puts the template's text into the
    // sheet.
    if (dx.m_bSaveAndValidate)
        m_sheet->SaveTemplate();
    else
        m_sheet->LoadTemplate();
}

void CDlgEditTemplEx::showEvent(QShowEvent* e)
{
    // paper and margins may have changed on the properties page meanwhile
    auto* frame = qobject_cast<CXDialogEx*>(window());
    // Only when the page sits inside another dialog whose first page is a different page is that
    // page's data saved first. After the base show event, Relayout then lays the sheet out with
    // those values.
    if (frame && frame != this && frame->FirstPage() && frame->FirstPage() != this)
        frame->FirstPage()->UpdateData(true);
    CXDialogEx::showEvent(e);
    if (m_sheet)
        m_sheet->Relayout();
}

void CDlgEditTemplEx::OnUpdateNeedsText(XCmdUI* ui) { ui->Enable(HasText()); }

// False until the sheet and its edit exist. A document holding any character counts as text.
bool CDlgEditTemplEx::HasText() const { return m_sheet && m_sheet->m_edit && !m_sheet->m_edit->document()->isEmpty(); }

void CDlgEditTemplEx::UpdateControls()
{
    CXDialogEx::UpdateControls();
    const bool text = HasText();
    const bool readOnly = IsWndReadOnly(this);
    // Save as and preview follow HasText alone, even on a read-only page. Every other action, the
    // built-ins in the menu included, is off while the page is read-only.
    for (auto it = m_actions.begin(); it != m_actions.end(); ++it) {
        const int id = it.key();
        it.value()->setEnabled(id == ID_FILE_SAVE_AS || id == IDC_PROOF_PREVIEW ? text : !readOnly);
    }
    if (m_sheet && m_sheet->m_edit)
        m_sheet->m_edit->setReadOnly(readOnly);
}

void CDlgEditTemplEx::ReplaceText(const QByteArray& rtf)
{
    CDBTempl* templ = Templ();
    if (!templ || !m_sheet)
        return;
    // Bytes from the first zero byte onward are dropped. For example, 10 bytes with a zero at
    // index 6 keep the first 6, and with no zero the whole array is kept. The sheet then reloads
    // from the template.
    const qsizetype zero = rtf.indexOf('\0');
    templ->m_templ = zero >= 0 ? rtf.left(zero) : rtf;
    m_sheet->SetTemplate(templ);
    m_sheet->LoadTemplate();
    UpdateControls();
}

void CDlgEditTemplEx::OnBuiltIn(int resourceId)
{
    CDBTempl* templ = Templ();
    if (!templ)
        return;
    // A template with a nonzero m_nID asks with OK and Cancel before its text is replaced.
    // Anything but OK leaves it unchanged, and a template with m_nID 0 is replaced at once.
    if (templ->m_nID) {
        const QString module = LoadCommandText(MDU_TEMPL);
        if (XUi::MessageBox(
                this,
                FormatString(u"确定要用以下内置%s替换当前%s吗？ \n\n%s", module, module, LoadCommandPrompt(resourceId)),
                module, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return;
    }
    // The resource bytes pass through ReplaceText, so they are cut at a zero byte just as a file's
    // bytes are.
    ReplaceText(LoadResourceBytes(resourceId, RT_RTF));
}

void CDlgEditTemplEx::OnOpenRtf()
{
    const QString caption = LoadCommandText(ID_TEMPL_OPEN_RTF);
    // The dialog starts in the program's folder; an empty path means the user cancelled.
    const QString path = XUi::GetOpenFileName(this, caption, GetExeFolder(), kRtfFilter);
    if (path.isEmpty())
        return;
    QFile f(path);
    // A file that cannot be opened leaves the text as it was. The message shows the path with
    // native separators and Qt's error text.
    if (!f.open(QIODevice::ReadOnly)) {
        XUi::MessageBox(this, FormatString(u"打开 “%s” 失败！\r\n%s", QDir::toNativeSeparators(path), f.errorString()),
                        caption, MB_ICONERROR);
        return;
    }
    ReplaceText(f.readAll());
}

void CDlgEditTemplEx::OnSaveAs()
{
    CDBTempl* templ = Templ();
    if (!templ || !m_sheet)
        return;
    // The sheet's current text is written to the template first, so the file holds what is on
    // screen. If that leaves m_templ empty, a balloon on the edit refuses the save.
    m_sheet->SaveTemplate();
    if (templ->m_templ.isEmpty()) {
        XUi::ShowBalloon(m_sheet->m_edit, m_sheet->m_edit->rect(), QString(), QStringLiteral("打印模板内容无效！"), 3);
        return;
    }
    const QString caption = LoadCommandText(ID_FILE_SAVE_AS);
    QString name = templ->m_strName.trimmed();
    // a name is a file name here: nothing that would make it a path
    name.replace(QRegularExpression(QStringLiteral(R"([/\\:*?"<>|])")), QStringLiteral("_"));
    if (name.isEmpty())
        name = LoadCommandText(MDU_TEMPL);
    QString path =
        XUi::GetSaveFileName(this, caption, GetExeFolder() + u'/' + name + QStringLiteral(".rtf"), kRtfFilter);
    if (path.isEmpty())
        return;
    // A path typed without a suffix gets .rtf; a path with any other suffix keeps it.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".rtf");
    {
        XWaitCursor wait;
        QFile f(path);
        // The save counts as failed when the file cannot be opened, when fewer bytes than the
        // template holds are written, or when flushing fails. The error is then shown and nothing
        // is opened.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(templ->m_templ) != templ->m_templ.size() ||
            !f.flush()) {
            XUi::MessageBox(this,
                            FormatString(u"保存 “%s” 失败！\r\n%s", QDir::toNativeSeparators(path), f.errorString()),
                            caption, MB_ICONERROR);
            return;
        }
    }
    // Without a current setup the preference counts as 0, which RtfLaunchFor maps to the desktop's
    // own program.
    const CDBSetup* setup = CurrentSetup();
    OpenWithRtf(this, setup ? setup->m_nOpenWithRtf : 0, path, caption);
}

void CDlgEditTemplEx::OnInsertKeyword()
{
    CDBTempl* templ = Templ();
    // Nothing is inserted on a read-only page, even when the command comes from the context menu.
    if (!templ || !m_sheet || IsWndReadOnly(this))
        return;
    // The keyword list is built for the template's module.
    CDlgSelKeyword dlg(templ->m_nTemplMduID, this);
    if (dlg.DoModal() != IDOK || dlg.m_strKeyword.isEmpty())
        return;
    CXRichEditCtrl* edit = m_sheet->m_edit;
    QTextCursor cursor = edit->textCursor();
    // The start of any selection is taken before inserting, since insertText replaces the
    // selection. The keyword is then selected: a selection 5..9 replaced by "[ab]" leaves 5..9
    // selected, and an empty cursor at 5 leaves 5..9 as well.
    const int start = std::min(cursor.anchor(), cursor.position());
    cursor.insertText(dlg.m_strKeyword); // one step the user can undo
    cursor.setPosition(start);
    cursor.setPosition(start + static_cast<int>(dlg.m_strKeyword.size()), QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
    edit->setFocus();
}

void CDlgEditTemplEx::OnPreview()
{
    CDBTempl* templ = Templ();
    if (!templ || !m_sheet)
        return;
    // The preview must show the sheet's current text, so the template is updated from the sheet
    // first; PreviewTemplate then works on a copy of it.
    m_sheet->SaveTemplate();
    PreviewTemplate(this, *templ, AppServices().User());
}
