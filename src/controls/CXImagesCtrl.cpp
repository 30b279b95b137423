/*
 * A photo control that shows the current image of a CXArray, held through m_model, above a command
 * row along its bottom edge. The constructor builds commands from a table, keeps ownership in
 * m_cmds and gives XCmdRow raw pointers. Every action goes through OnCommand, which refreshes
 * enabled states, runs the action, renumbers orders and repaints. UpdateCommands recomputes
 * enabled flags and the position text, then LayoutRow places the buttons; it also runs after
 * SetImages and before the context menu, so the states match the model and the read-only flag.
 * Menus and dialogs reach the same commands through OnCmdMsg.
 */
#include "CXImagesCtrl.h"

#include "BinaryColumns.h"
#include "CHead.h"
#include "CXArray.h"
#include "CXDialogEx.h"
#include "CXImage.h"
#include "CXItem.h"
#include "CommandIds.h"
#include "ProgramPaths.h"
#include "ResourceIds.h"
#include "Resources.h"
#include "XCmdRow.h"
#include "XDrawing.h"
#include "XUi.h"

#include <algorithm>

#include <QtCore/QFile>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

CXImagesCtrl::CXImagesCtrl(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    // Each table row gives a command's ID, whether it sits at the right, whether it is drawn as
    // text and whether it appears in the context menu. Entries with ID 0 are skipped by
    // UpdateCommands and LayoutRow and enter the menu with empty text.
    struct Def
    {
        int id;
        bool right;
        bool text;
        bool menu;
    };
    const Def defs[] = {{ID_PHOTO_PREV, false, false, true},
                        {ID_PHOTO_POS, false, true, false},
                        {ID_PHOTO_NEXT, false, false, true},
                        {0, true, false, true},
                        {ID_PHOTO_FORWARD, true, false, true},
                        {ID_PHOTO_BACK, true, false, true},
                        {0, true, false, true},
                        {ID_LIST_ADDITEM, true, false, true},
                        {ID_EDIT_DELETE, true, false, true},
                        {ID_PHOTO_VIEW, true, false, true}};
    std::vector<CXCmd*> row;
    for (const Def& d : defs) {
        auto c = std::make_unique<CXCmd>(d.id, d.id != 0, d.menu);
        c->m_bRight = d.right;
        c->m_bTextButton = d.text;
        // The row only borrows pointers; m_cmds owns the commands, which live as long as the
        // control.
        row.push_back(c.get());
        m_cmds.push_back(std::move(c));
    }
    m_row = new XCmdRow(this);
    m_row->m_bWindowBackground = false;
    m_row->SetCommands(row);
    // The row asks for fresh states through onUpdate and reports clicks through onClick, both back
    // into this control.
    m_row->onUpdate = [this] { UpdateCommands(); };
    m_row->onClick = [this](int id) { OnCommand(id); };
}

CXImagesCtrl::~CXImagesCtrl() = default;

// This is a linear search; with duplicate IDs, such as the two zero entries, the first match is
// returned.
CXCmd* CXImagesCtrl::Command(int id) const
{
    for (const auto& c : m_cmds)
        if (c->m_nID == id)
            return c.get();
    return nullptr;
}

void CXImagesCtrl::SetImages(CXArray* images, bool hasPhoto)
{
    Q_UNUSED(hasPhoto);
    m_model.SetArray(images);
    UpdateCommands();
    update();
}

// The control is read-only when this widget or its top-level window is marked read-only.
bool CXImagesCtrl::IsReadOnly() const { return IsWndReadOnly(this) || (window() && IsWndReadOnly(window())); }

void CXImagesCtrl::UpdateCommands()
{
    for (const auto& c : m_cmds) {
        if (c->m_nID == 0)
            continue;
        // The position button's text is refreshed before LayoutRow, because a text button's width
        // depends on it.
        c->m_bEnabled = m_model.IsEnabled(c->m_nID, IsReadOnly());
        if (c->m_nID == ID_PHOTO_POS)
            c->m_strText = m_model.PositionText();
    }
    LayoutRow();
}

bool CXImagesCtrl::OnCmdMsg(int id, int code, XCmdUI* ui, bool probeOnly)
{
    const bool own =
        id != 0 && std::any_of(m_cmds.begin(), m_cmds.end(), [id](const auto& c) { return c->m_nID == id; });
    if (!own)
        return XCmdTarget::OnCmdMsg(id, code, ui, probeOnly);
    if (probeOnly)
        return true;
    if (code == XCN_UPDATE) {
        if (!ui)
            return false;
        ui->Enable(m_model.IsEnabled(id, IsReadOnly()));
    } else {
        OnCommand(id);
    }
    return true;
}

void CXImagesCtrl::LayoutRow()
{
    // The row is RowHeight() high along the bottom; left-side buttons run from x 0 in table order,
    // text buttons as wide as their text plus 5, and the others square.
    const int s = RowHeight();
    m_row->setGeometry(0, height() - s, width(), s);
    int left = 0;
    int right = width();
    for (const auto& c : m_cmds)
        if (c->m_nID && !c->m_bRight) {
            const int w = c->m_bTextButton ? fontMetrics().horizontalAdvance(c->m_strText) + 5 : s;
            c->m_rc = QRect(left, 0, w, s);
            left += w;
        }
    // Right-side buttons are walked backwards so the last in the table ends at the right edge.
    // With width 200 and s 20, ID_PHOTO_VIEW gets x 180, ID_EDIT_DELETE 160, ID_LIST_ADDITEM 140,
    // and so on; zero entries take no space.
    for (auto it = m_cmds.rbegin(); it != m_cmds.rend(); ++it)
        if ((*it)->m_nID && (*it)->m_bRight) {
            (*it)->m_rc = QRect(right - s, 0, s, s);
            right -= s;
        }
}

void CXImagesCtrl::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    LayoutRow();
}

QImage CXImagesCtrl::Placeholder()
{
    QImage img;
    // The resource image is preferred, and the figure is drawn only when it fails to load.
    if (img.loadFromData(LoadResourceBytes(IDR_PNG_NO_PHOTO, RT_PNG)))
        return img;
    // a head and shoulders in grey
    img = QImage(120, 150, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(190, 190, 190));
    p.drawEllipse(QRectF(32, 14, 56, 62));
    QPainterPath body;
    body.moveTo(8, 150);
    body.cubicTo(8, 96, 112, 96, 112, 150);
    p.drawPath(body);
    return img;
}

void CXImagesCtrl::paintEvent(QPaintEvent* e)
{
    QFrame::paintEvent(e);
    QPainter p(this);
    // The photo area leaves room for the command row plus a 2-pixel gap at the bottom.
    const QRect client(0, 0, width(), height() - RowHeight() - 2);
    if (CXItem* photo = m_model.Current()) {
        photo->Image().Paint(&p, client, false);
        // Only dates with a non-zero day are drawn.
        if (photo->m_dtDate.Day() != 0) {
            const QRect r = client.adjusted(3, 1, -3, -1);
            const QString text = fontMetrics().elidedText(
                FormatDateTime(photo->m_dtDate, QStringLiteral("%Y年%#m月%#d日")), Qt::ElideRight, r.width());
            p.setPen(palette().color(QPalette::Base));
            p.drawText(r, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, text);
            // The second pass, one pixel up and left in the shadow colour over the base-colour
            // pass, gives the date an outline against the photo.
            p.setPen(palette().color(QPalette::Shadow));
            p.drawText(r.translated(-1, -1), Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, text);
        }
        return;
    }
    const QImage img = Placeholder();
    // With no photo, the placeholder is fitted into a square two thirds of the client width and
    // centred. A client 180 wide gives a 120 box, so the 120×150 fallback scales to 96×120.
    const int longer = client.width() * 2 / 3;
    QSize size = img.size().scaled(longer, longer, Qt::KeepAspectRatio);
    p.drawImage(QRect(QPoint(client.center().x() - size.width() / 2, client.center().y() - size.height() / 2), size),
                img);
}

void CXImagesCtrl::OnCommand(int id)
{
    // States are recomputed first so a stale enabled flag from the row or a menu cannot run a
    // command the model now refuses.
    UpdateCommands();
    CXCmd* c = Command(id);
    if (!c || !c->m_bEnabled)
        return;
    switch (id) {
    case ID_PHOTO_PREV:
        m_model.Previous();
        break;
    case ID_PHOTO_NEXT:
        m_model.Next();
        break;
    case ID_PHOTO_FORWARD:
        m_model.MoveForward();
        break;
    case ID_PHOTO_BACK:
        m_model.MoveBack();
        break;
    case ID_LIST_ADDITEM:
        AddPhoto();
        break;
    case ID_EDIT_DELETE:
        DeletePhoto();
        break;
    case ID_PHOTO_VIEW:
        ViewPhoto();
        break;
    // Unknown IDs return before the renumbering and repaint.
    default:
        return;
    }
    m_model.RenumberOrders();
    UpdateCommands();
    update();
    m_row->update();
}

QString CXImagesCtrl::PhotoFilter()
{
    // The first entry covers the common formats in both cases; then each format Qt can read gets
    // one entry, so "png" gives "PNG (*.png *.PNG)".
    QStringList entries{QStringLiteral("所有图片文件 (*.BMP *.JPG *.JPEG *.GIF *.PNG *.bmp *.jpg *.jpeg *.gif *.png)")};
    for (const QByteArray& f : QImageReader::supportedImageFormats()) {
        const QString ext = QString::fromLatin1(f);
        entries << QStringLiteral("%1 (*.%2 *.%3)").arg(ext.toUpper(), ext.toLower(), ext.toUpper());
    }
    return entries.join(QStringLiteral(";;"));
}

void CXImagesCtrl::AddPhoto()
{
    // Nothing is asked while read-only or with no array set.
    if (IsReadOnly() || !m_model.Array())
        return;
    const QString path = XUi::GetOpenFileName(this, QStringLiteral("添加照片"), QString(), PhotoFilter());
    if (path.isEmpty())
        return;
    CXImage image;
    QFile file(path);
    // An open or decode failure shows the path and the last system error, and adds nothing.
    if (!file.open(QIODevice::ReadOnly) || !image.LoadStream(&file)) {
        XUi::MessageBox(this, FormatString(u"打开 “%s” 失败！\r\n%s", path, GetLastErrorText()),
                        QStringLiteral("添加照片"), MB_ICONERROR);
        return;
    }
    // The image is shrunk to the size preference before the array creates the new item and the
    // model appends it.
    ShrinkToSizePreference(image);
    CXItem* photo = m_model.Array()->CreateItem();
    if (!photo)
        return;
    photo->Image().CopyFrom(image);
    m_model.Append(photo);
}

void CXImagesCtrl::DeletePhoto()
{
    CXItem* photo = m_model.Current();
    if (!photo)
        return;
    const CHeads* heads = m_model.Array()->GetHeads();
    // The question names one item with the heads' unit and type, left blank when the array has no
    // heads.
    const QString text = FormatString(u"确定要删除选中的 %d %s%s吗？\r\n", 1, heads ? heads->m_strItemUnit : QString(),
                                      heads ? heads->m_strItemType : QString());
    if (XUi::MessageBox(nullptr, text, LoadCommandText(ID_EDIT_DELETE), MB_OKCANCEL | MB_ICONWARNING) != IDOK)
        return;
    m_model.RemoveCurrent();
}

QString CXImagesCtrl::ViewFileName(const XDateTime& now)
{
    // The name has minute precision, so two views in the same minute share one file, which the
    // Truncate in ViewPhoto overwrites.
    return GetExePath(u'\\', QStringLiteral("\\Temp\\")) + FormatDateTime(now, QStringLiteral("%Y%m%d%H%M.jpg"));
}

void CXImagesCtrl::ViewPhoto()
{
    CXItem* photo = m_model.Current();
    if (!photo || photo->Image().IsNull())
        return;
    // The wait cursor covers folder creation, JPEG encoding and the write, and is restored before
    // any message box.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    CreateDirectoryPath(GetExePath(u'\\', QStringLiteral("\\Temp")));
    const QString path = ViewFileName(XDateTime::Now());
    QFile file(path);
    const bool saved =
        file.open(QIODevice::WriteOnly | QIODevice::Truncate) && photo->Image().SaveStream(&file, XImageFormat::Jpeg);
    file.close();
    QGuiApplication::restoreOverrideCursor();
    if (!saved) {
        XUi::MessageBox(this, FormatString(u"保存 “%s” 失败！\r\n%s", path, GetLastErrorText()),
                        LoadCommandText(ID_PHOTO_VIEW), MB_ICONERROR);
        return;
    }
    // Only a copy that saved is opened with the shell's default handler.
    XUi::ShellOpen(path);
}

void CXImagesCtrl::mouseDoubleClickEvent(QMouseEvent*)
{
    // A double-click views when there are photos and adds one otherwise; both still pass
    // OnCommand's enabled check.
    OnCommand(m_model.Count() > 0 ? int(ID_PHOTO_VIEW) : int(ID_LIST_ADDITEM));
}

void CXImagesCtrl::contextMenuEvent(QContextMenuEvent* e)
{
    XMenuSpec menu;
    for (const auto& c : m_cmds)
        if (c->m_bInMenu)
            menu.push_back(XMenuItem{c->m_nID, c->m_nID ? LoadCommandText(c->m_nID, true) : QString(), {}});
    UpdateCommands();
    // Commands are refreshed before the menu is shown; a returned 0, meaning nothing was chosen,
    // runs nothing.
    if (const int id = XUi::TrackPopupMenu(menu, e->globalPos(), this))
        OnCommand(id);
}
