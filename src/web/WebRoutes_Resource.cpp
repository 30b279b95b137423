#include "WebRoutes.h"

#include "BinaryColumns.h"
#include "CHead.h"
#include "CHttpRequest.h"
#include "CModule.h"
#include "CommandIds.h"
#include "CXImage.h"
#include "CodePages.h"
#include "DialogIds.h"
#include "RecordConsts.h"
#include "RecordWriter.h"
#include "ResourceIds.h"
#include "Resources.h"
#include "SqlPrepare.h"
#include "WebResources.h"
#include "XAppServices.h"
#include "XWriteScope.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtGui/QFont>
#include <QtGui/QFontDatabase>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>

#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>

namespace xInternet {

namespace {

void SendBody(CHttpRequest& request, const QByteArray& type, int cache, const QByteArray& body)
{
    if (request.WriteHttpResponse(200, body.size(), type, cache, QString()) >= 0 && !body.isEmpty())
        request.SendBytes(body);
}

// Text answers: 200 with the text as UTF-8, or 404 for none.
void SendText(CHttpRequest& request, const QString& text, const QByteArray& mime)
{
    if (text.isEmpty())
        request.AnswerStatus(404);
    else
        SendBody(request, mime + "; charset=utf-8", CACHE_PRIVATE, text.toUtf8());
}

// An image as PNG (32 bits) or JPEG (24 bits), or 404 for none.
void SendImage(CHttpRequest& request, const CXImage& image, int cache)
{
    QByteArray bytes;
    if (image.IsNull() || image.GetBytes(&bytes) <= 0) {
        request.AnswerStatus(404);
        return;
    }
    SendBody(request, image.GetBPP() == 32 ? "image/png" : "image/jpeg", cache, bytes);
}

// Somebody is logged in when the request's identity has a name.
bool LoggedIn(const CHttpRequest& request) { return !request.m_user.m_strName.isEmpty(); }

// Whether the request may see the stored photo of that owner: a logo anybody, a person's
// photo the person and whoever may query the person's module.
bool MaySeePhoto(const CHttpRequest& request, int mduid, int personid)
{
    if (mduid == 0 && personid == 0)
        return true;
    if (!LoggedIn(request))
        return false;
    const CXItem& user = request.m_user;
    if (personid != 0 && user.m_nMduID == mduid && user.m_nID == personid)
        return true;
    const CModule* module = FindModule(mduid);
    return module && module->HasRight(user, RIGHT_QRY);
}

struct XNamedIcon
{
    const char* name;
    int command;      // the command whose icon it is
    const char* file; // the web's own icon (resources/icons) when the program has none
};

const XNamedIcon kNamedIcons[] = {
    {"del", ID_EDIT_DELETE, "edit-delete"},
    {"warn", IDI_WARNING, "dialog-warning"},
    {"stop", IDI_ERROR, "process-stop"},
    {"info", IDI_INFORMATION, "dialog-information"},
    {"tip", IDI_TIP, "dialog-information"},
    {"help", IDI_HELP, "help-contents"},
    {"wx", ID_SEND_WXMSG, "mail-send"},
    {"wxopen", IDI_WEB_WXOPEN, "web-browser"},
    {"reset", IDC_RESET, "edit-undo"},
    {"query", ID_SUBMENU_QUERY, "system-search"},
    {"prev", ID_QUERY_PREV, "go-previous"},
    {"next", ID_QUERY_NEXT, "go-next"},
    {"print", IDC_PROOF_PRINT, "document-print"},
    {"add", ID_LIST_ADDITEM, "list-add"},
    {"new", ID_EDIT_ADDNEW, "document-new"},
    {"back", ID_PHOTO_PREV, "go-bottom"},
    {"front", ID_PHOTO_NEXT, "go-top"},
    {"up", ID_ARROW_UP, "go-up"},
    {"dn", ID_ARROW_DN, "go-down"},
    {"expdall", ID_NAVBAR_EXPANDALL, "pan-down"},
    {"foldall", ID_NAVBAR_COLLAPSEALL, "pan-up"},
    {"show", IDI_DETAIL_SHOW, "view-reveal"},
    {"hide", IDI_DETAIL_HIDE, "view-conceal"},
    {"moveprev", ID_PHOTO_FORWARD, "go-previous"},
    {"movenext", ID_PHOTO_BACK, "go-next"},
    {"all", IDC_CHECKALL, "edit-select-all"},
    {"clear", IDC_CHECKCLR, "edit-clear"},
    {"edit", IDC_EDIT_REEDIT, "document-edit"},
    {"logout", ID_APP_LOGOUT, "system-log-out"},
    {"left", IDI_WEB_LEFT, "go-previous"},
    {"right", IDI_WEB_RIGHT, "go-next"},
    {"top", IDI_WEB_TOP, "go-top"},
    {"bottom", IDI_WEB_BOTTOM, "go-bottom"},
    {"home", IDI_WEB_HOME, "go-home"},
    {"sel", ID_LINK_SELECT, "object-select"},
    {"detail", ID_VIEW_DETAIL, "document-properties"},
    {"relate", ID_SUBMENU_RELATE, "insert-link"},
    {"save", ID_FILE_SAVE_AS, "document-save"},
    {"open", ID_FILE_OPEN, "document-open"},
    {"download", IDI_WEB_DOWNLOAD, "folder-download"},
    {"bind", IDI_WEB_BIND, "contact-new"},
    {"checked", IDI_ONOFF, "emblem-ok"},
    {"mdfpwd", ID_APP_SERIAL, "dialog-password"},
    {"modify", ID_EDIT_MODIFY, "document-edit"},
    {"popup", IDI_WEB_POPUP, "open-menu"},
    {"more", ID_EDIT_HISTORY, "view-more"},
    {"setup", ID_APP_SETUP, "emblem-system"},
};

// The named images stored as resources and sent as they are.
struct XNamedImage
{
    const char* name;
    int id;
    const char* type;
    const char* mime;
};
const XNamedImage kNamedImages[] = {
    {"user", IDR_PNG_USER, RT_PNG, "image/png"},   {"smscode", IDR_PNG_SMSCODE, RT_PNG, "image/png"},
    {"phone", IDR_PNG_PHONE, RT_PNG, "image/png"}, {"password", IDR_PNG_PASSWORD, RT_PNG, "image/png"},
    {"wait", IDR_GIF_WAIT, "GIF", "image/gif"},
};

// The stored bytes of a numbered resource (PNG and GIF hold zero bytes, so not
// LoadResourceBytes); empty when there is none.
QByteArray ResourceFileBytes(int id, const char* type)
{
    const QString path = ResourcePath(id, type);
    return path.isEmpty() ? QByteArray() : LoadResourceFile(path);
}

// The faded look of a command that cannot be used: half-transparent and lighter.
QImage Faded(const QImage& icon)
{
    QImage out = icon.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = line[x];
            line[x] = qRgba((qRed(p) + 255) / 2, (qGreen(p) + 255) / 2, (qBlue(p) + 255) / 2, qAlpha(p) / 2);
        }
    }
    return out;
}

QImage CommandIcon(int command, bool big, bool gray)
{
    QImage icon;
    if (const auto hook = WebCommandIcons().Get())
        icon = (*hook)(command, gray ? 0xFFFFFF : 0, big);
    if (!icon.isNull())
        return icon;
    for (const XNamedIcon& named : kNamedIcons) {
        if (named.command != command)
            continue;
        icon = QImage(QStringLiteral(":/icons/%1/%2.png").arg(big ? 32 : 16).arg(QLatin1String(named.file)));
        return gray && !icon.isNull() ? Faded(icon) : icon;
    }
    return QImage();
}

void SendCommandIcon(CHttpRequest& request, int command, bool big, bool gray)
{
    const QImage icon = CommandIcon(command, big, gray);
    CXImage image;
    if (!icon.isNull())
        image.SetImage(icon.convertToFormat(QImage::Format_ARGB32));
    SendImage(request, image, CACHE_FOREVER);
}

// A COLORREF (0x00BBGGRR) as a colour.
QColor FromColorRef(unsigned value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }

// The template body column (the first narrow-text stream with a column) and its table of the
// print-template module; false when there is none.
bool TemplateBodyColumn(const CModule& module, QString& table, QString& column)
{
    const CHeads* heads = module.GetHeads();
    if (!heads)
        return false;
    for (int i = 0; i < heads->GetSize(); ++i) {
        const CHead* h = heads->GetAt(i);
        if (h->m_nType == XSA && !h->m_strColumn.isEmpty()) {
            table = heads->m_strTable;
            column = h->m_strColumn;
            return !table.isEmpty();
        }
    }
    return false;
}

int ParamInt(const XParamMap& params, const char* name)
{
    return static_cast<int>(std::strtol(params.value(QLatin1String(name)).toUtf8().constData(), nullptr, 10));
}

// The print-template module when the user may use it with the right, the template id
// non-zero; null otherwise.
const CModule* TemplateModule(const CXItem& user, const XParamMap& params, int right)
{
    const int mduid = ParamInt(params, "mduid");
    if ((mduid != 0 && mduid != MDU_TEMPL) || ParamInt(params, "id") == 0)
        return nullptr;
    const CModule* module = FindModule(MDU_TEMPL);
    return module && !user.m_strName.isEmpty() && module->HasRight(user, right) ? module : nullptr;
}

const CModule* TemplateModule(const CHttpRequest& request, int right)
{
    return TemplateModule(request.m_user, request.m_params, right);
}

// Overwriting a template is a change to it: the modify right.
bool MayUploadTemplate(const CXItem& user, const XParamMap& params)
{
    return TemplateModule(user, params, RIGHT_MDF) != nullptr;
}

// A photo belongs to a person: the person themself, or somebody who may change that
// module's records; logos (no module, no person) only an administrator.
bool MayUploadPhoto(const CXItem& user, const XParamMap& params)
{
    if (user.m_strName.isEmpty())
        return false;
    const int mduid = ParamInt(params, "mduid");
    const int personid = ParamInt(params, "personid");
    if (mduid == 0 && personid == 0)
        return user.RightRole() == ROLE_ADMIN;
    if (mduid != 0 && user.m_nMduID == mduid && user.m_nID == personid && personid != 0)
        return true;
    const CModule* module = FindModule(mduid);
    return module && personid != 0 && module->HasRight(user, RIGHT_MDF);
}

} // namespace

void CHttpRequest::OnStaticFile()
{
    if (const auto handler = StaticFileHandler().Get()) {
        (*handler)(*this);
        return;
    }
    const QByteArray mime = GetMimeType(m_strPath);
    const bool text = mime.contains("text");
    if (text) {
        QString verify;
        {
            std::lock_guard lock(AppServices().Mutex());
            verify = AppServices().SetupValue(QStringLiteral("WxMPverify")).toString();
        }
        if (m_strPath.compare(QStringLiteral("MP_verify_") + verify + QStringLiteral(".txt"), Qt::CaseInsensitive) ==
            0) {
            SendBody(*this, mime + "; charset=utf-8", CACHE_PRIVATE, verify.toUtf8());
            return;
        }
    }
    // The www folder first (confined to it), then the built-in files.
    const QString path = ResolveWebFile(m_strPath);
    QFile file(path);
    if (!path.isEmpty() && file.open(QIODevice::ReadOnly)) {
        if (text) {
            if (file.size() > kMaxWebTextBytes) {
                AnswerStatus(404);
                return;
            }
            QString content = QString::fromUtf8(file.readAll());
            ReplaceSqlSymbols(content);
            SendText(*this, content, mime);
            return;
        }
        // other files go out in pieces, never whole in memory
        if (WriteHttpResponse(200, file.size(), mime, CACHE_FOREVER, QString()) < 0)
            return;
        char chunk[65536];
        for (qint64 left = file.size(); left > 0;) {
            const qint64 n = file.read(chunk, std::min<qint64>(left, sizeof chunk));
            if (n <= 0 || !SendBytes(QByteArray::fromRawData(chunk, static_cast<qsizetype>(n)))) {
                // a file cut short under us: the promised length cannot be kept, so the
                // connection ends rather than leave the browser waiting
                shutdown(m_socket, SHUT_RDWR);
                return;
            }
            left -= n;
        }
        return;
    }
    SendText(*this, GetWebResource(m_strPath), mime);
}

void CHttpRequest::OnArtCode()
{
    // Without a session there is no code to check later: nothing to draw.
    const QString code = MakeSessionCode(kArtCodeAlphabet, true);
    if (code.size() != 4) {
        AnswerStatus(404);
        return;
    }
    thread_local std::mt19937 random(std::random_device{}());
    auto r = [] { return static_cast<unsigned>(random() % 32768); };

    QImage canvas(150, 50, QImage::Format_RGB888);
    canvas.fill(FromColorRef(0x808080 + r() % 0x808080));
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFont base = QFontDatabase::systemFont(QFontDatabase::TitleFont);
        for (int i = 0; i < 4; ++i) {
            QFont font = base;
            font.setPixelSize(24 + static_cast<int>(r() % 10));
            font.setItalic(r() % 2 == 1);
            font.setWeight(r() % 2 == 1 ? QFont::Black : QFont::Medium);
            painter.setFont(font);
            painter.setPen(FromColorRef(r() % 0xFFFFFF));
            const QRect box(15 + 30 * i, 0, 150 - (15 + 30 * i), 50);
            painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, code.mid(i, 1));
        }
        QPoint at;
        for (int i = 0; i < 20; ++i) {
            painter.setPen(QPen(FromColorRef(r() % 0xFFFFFF), 1));
            const QPoint next(static_cast<int>(r() % 300) - 75, static_cast<int>(r() % 100) - 25);
            if (i > 0)
                painter.drawLine(at, next);
            at = next;
        }
    }
    CXImage image;
    image.SetImage(canvas);
    QByteArray bytes;
    image.GetBytes(&bytes);
    SendBody(*this, "image/jpeg", CACHE_NO, bytes);
}

void CHttpRequest::OnImg()
{
    const QString name = GetParamText(QStringLiteral("id"));
    const bool big = GetParamInt(QStringLiteral("big")) != 0;
    const bool gray = GetParamInt(QStringLiteral("gray")) != 0;

    // Stored photos are people's: only for the person and for those who may look the person
    // up, and kept in no shared cache. Logos (no module, no person) are the school's face,
    // shown on the login page too.
    if (const int dbid = GetParamInt(QStringLiteral("dbid"))) {
        int mduid = 0, personid = 0;
        if (!ReadPhotoOwner(dbid, mduid, personid)) {
            AnswerStatus(404);
            return;
        }
        if (!MaySeePhoto(*this, mduid, personid)) {
            AnswerStatus(403);
            return;
        }
        CXImage photo;
        photo.m_nPhotoID = dbid;
        LoadFromDB(photo, 0);
        SendImage(*this, photo, CACHE_PRIVATE);
        return;
    }
    // The logos change when the school changes them: cached for minutes, not for a year.
    const bool logo = name.compare(QStringLiteral("logo"), Qt::CaseInsensitive) == 0;
    if (logo || name.compare(QStringLiteral("biglogo"), Qt::CaseInsensitive) == 0) {
        CXImage image;
        {
            std::lock_guard lock(AppServices().Mutex());
            image.m_nPhotoID =
                AppServices().SetupValue(logo ? QStringLiteral("StdLogoID") : QStringLiteral("BigLogoID")).toInt();
        }
        LoadFromDB(image, logo ? IDR_PNG_STDLOGO : IDR_PNG_BIGLOGO);
        SendImage(*this, image, CACHE_PRIVATE);
        return;
    }
    bool number = false;
    const int command = name.toInt(&number);
    if (number && command != 0) {
        SendCommandIcon(*this, command, big, gray);
        return;
    }
    if (const int resid = GetParamInt(QStringLiteral("resid"))) {
        const QByteArray bytes = ResourceFileBytes(resid, RT_PNG);
        if (bytes.isEmpty())
            AnswerStatus(404);
        else
            SendBody(*this, "image/png", CACHE_FOREVER, bytes);
        return;
    }
    for (const XNamedImage& image : kNamedImages) {
        if (name.compare(QLatin1String(image.name), Qt::CaseInsensitive) != 0)
            continue;
        const QByteArray bytes = ResourceFileBytes(image.id, image.type);
        if (bytes.isEmpty())
            AnswerStatus(404);
        else
            SendBody(*this, image.mime, CACHE_FOREVER, bytes);
        return;
    }
    for (const XNamedIcon& icon : kNamedIcons) {
        if (name.compare(QLatin1String(icon.name), Qt::CaseInsensitive) == 0) {
            SendCommandIcon(*this, icon.command, big, gray);
            return;
        }
    }
    AnswerStatus(404);
}

void CHttpRequest::OnRtf()
{
    const CModule* module = TemplateModule(*this, RIGHT_QRY);
    QString table, column;
    if (!module || !TemplateBodyColumn(*module, table, column)) {
        AnswerStatus(400);
        return;
    }
    // A read that failed must not look like an empty template: the phone would show (and
    // might upload back) a blank one.
    QByteArray bytes;
    if (!ReadBinaryColumn(table, column, GetParamInt(QStringLiteral("id")), bytes)) {
        AnswerStatus(500);
        return;
    }
    SendBody(*this, "application/rtf", CACHE_NO, bytes);
}

void CHttpRequest::OnUploadRtf()
{
    // Overwriting a template is a change to it: the modify right, and a body that is RTF of
    // a sane size.
    const CModule* module = TemplateModule(*this, RIGHT_MDF);
    QString table, column;
    if (!module || m_body.isEmpty() || !m_body.startsWith("{\\rtf") || !TemplateBodyColumn(*module, table, column)) {
        AnswerStatus(400);
        return;
    }
    if (m_body.size() > kMaxTemplateBytes) {
        AnswerStatus(413);
        return;
    }
    // the body is part of the template: its version advances with it, so that a frame open on
    // the template is refused rather than write its old body back
    const int id = GetParamInt(QStringLiteral("id"));
    XWriteScope scope(nullptr);
    if (!scope.Begin(QStringLiteral("保存二进制数据")) ||
        !WriteBinaryColumn(&scope.Session(), table, column, id, m_body) ||
        !AdvanceRowVersion(scope.Session(), module->GetMduID(), id) || !scope.Finish(true)) {
        scope.Finish(false);
        AnswerStatus(500);
        return;
    }
    WriteXmlResult(ERR_OK, QString(), 0);
}

void CHttpRequest::OnUploadImg()
{
    const int mduid = GetParamInt(QStringLiteral("mduid"));
    const int personid = GetParamInt(QStringLiteral("personid"));
    if (!MayUploadPhoto(m_user, m_params)) {
        AnswerStatus(403);
        return;
    }
    if (m_body.isEmpty()) {
        AnswerStatus(400);
        return;
    }
    QBuffer buffer(&m_body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kImageDecodeLimitMB);
    const QImage decoded = reader.read();
    if (decoded.isNull()) {
        AnswerStatus(400);
        return;
    }
    CXImage image;
    image.SetImage(decoded);
    // maxsize (pixels) may ask for a smaller picture; the school's ImgSizeMax stays the ceiling
    const int maxsize = std::max(0, GetParamInt(QStringLiteral("maxsize")));
    const bool alpha = GetParamInt(QStringLiteral("alpha")) != 0;
    // a person's own photo replaces the one they sent before: one account cannot fill the
    // disk by sending photos again and again
    const bool own = mduid != 0 && m_user.m_nMduID == mduid && m_user.m_nID == personid;
    const int id =
        own ? SaveOwnPhoto(image, mduid, personid, alpha, maxsize) : SaveToDB(image, mduid, personid, alpha, maxsize);
    if (id == 0) {
        AnswerStatus(500);
        return;
    }
    WriteXmlResult(ERR_OK, QString(), id);
}

const std::vector<XRoute>& ResourceRoutes()
{
    static const std::vector<XRoute> routes = {
        // a new picture code drawn as a JPEG for the session
        {.path = "artcode", .handler = &CHttpRequest::OnArtCode},
        // dbid (a stored photo), id (logo, a command or a named icon), resid, big, gray: an image; 404
        {.path = "img", .handler = &CHttpRequest::OnImg},
        // id of a print template: its RTF body; 400 without the query right
        {.path = "rtf", .handler = &CHttpRequest::OnRtf},
        // id of a print template, its new RTF body as the body: ERR_OK; 400 without the modify right
        {.path = "uploadrtf",
         .handler = &CHttpRequest::OnUploadRtf,
         .kind = XRouteKind::Change,
         .mayUpload = MayUploadTemplate,
         .maxBody = kMaxTemplateBytes},
        // mduid, personid, alpha, maxsize, the image as the body: ERR_OK with the photo's id; 403, 400
        {.path = "uploadimg",
         .handler = &CHttpRequest::OnUploadImg,
         .kind = XRouteKind::Change,
         .mayUpload = MayUploadPhoto,
         .maxBody = kMaxBodyBytes},
    };
    return routes;
}

} // namespace xInternet
