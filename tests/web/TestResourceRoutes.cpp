// The resource routes through the route dispatch: static files with the www folder and its
// confinement, images, the captcha, template bodies and photo uploads with their rights.
#include "BinaryColumns.h"
#include "CFakeAppServices.h"
#include "CHead.h"
#include "CHttpRequest.h"
#include "ResourceIds.h"
#include "ServeOnSocketPair.h"
#include "CHttpSession.h"
#include "CModule.h"
#include "CXImage.h"
#include "DbTestSupport.h"
#include "RecordConsts.h"
#include "Resources.h"
#include "TestRecordClasses.h"
#include "WebResources.h"
#include "WebService.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QImageReader>

#include <gtest/gtest.h>

#include <optional>

#include <sys/socket.h>
#include <unistd.h>

using namespace xInternet;

namespace {

// The print templates as the web routes see them: a table and its body column.
class CWebTempl : public CXItemT<MDU_TEMPL>
{
public:
    // Builds the column heads once for the class and returns the same heads on later calls.
    // GetHeads returns them too, so the dispatch sees TB_TEMPL with RecordName bound to m_strName
    // and the Templ column bound to the raw bytes in m_templ.
    static CHeads* StaticHeads()
    {
        return BuildHeadsOnce<CWebTempl>([](CHeads& h) {
            h.m_strTable = QStringLiteral("TB_TEMPL");
            h.AddColumnHead({}, QStringLiteral("名称"), IN_EDIT, QStringLiteral("RecordName"), XSW,
                            XOFFSET(CWebTempl, m_strName), QString(), QString(), 0, 0, 15, QString());
            // The template body goes into a QByteArray, so RTF bytes come back unchanged; the read
            // test compares them byte for byte against what was inserted.
            h.AddColumnHead({}, QStringLiteral("模板"), IN_EDIT, QStringLiteral("Templ"), XSA,
                            XOFFSET(CWebTempl, m_templ), QString(), QString(), 0, 0, 0, QString());
        });
    }
    CHeads* GetHeads() const override { return StaticHeads(); }
    QByteArray m_templ;
};

// A response split at its first blank line: the status code, the head and the body, as Run parses
// them from the bytes the dispatch wrote.
struct XAnswer
{
    int status = 0;
    QByteArray head;
    QByteArray body;
    // The line must sit between two CRLFs. The head keeps the CRLF that ends its last header, so
    // any header can match, but "image/png" will not match "image/pngx". The match is
    // case-sensitive, so "Content-length" must be asked for exactly as the service writes it.
    bool Has(const QByteArray& line) const { return head.contains("\r\n" + line + "\r\n"); }
};

// Each request carries this key as its login session, and SetUp puts a session under it in
// SessionMap. The captcha test removes it to show that a route with no session answers 404.
const QString kSession = QStringLiteral("0123456789abcdef0123456789abcdef");

// Who a request comes from: a logged-in identity.
struct XUser
{
    int mduId = 0;
    int id = 0;
    int role = 0;
};

class ResourceRoutes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_www = m_db.Home() + QStringLiteral("/www");
        // Both modules are registered for each test and unregistered in TearDown. The rights a
        // test sets on them, such as m_nTeacherRights, start over in every test.
        for (CModule* m : {static_cast<CModule*>(&m_templ), static_cast<CModule*>(&m_students)}) {
            m->m_nCaps = 0xFF;
            RegisterModule(m);
        }
        // Setup values such as WxMPverify, StdLogoID and ImgSizeMax live in the shared fake
        // services. They are cleared here and in TearDown, so no test sees another test's
        // preferences.
        CFakeAppServices::Installed().Clear();
        // The session map is shared with the dispatch, so it is only touched under SessionLock.
        // The guard holds the lock until SetUp returns.
        std::lock_guard lock(SessionLock());
        SessionMap().emplace(kSession, std::make_unique<CHttpSession>());
    }
    void TearDown() override
    {
        UnregisterModule(&m_templ);
        UnregisterModule(&m_students);
        // The images test installs an icon map that captures a local vector by reference. It must
        // be removed before that test's frame is gone, or a later request would call into a dead
        // object.
        WebCommandIcons() = nullptr;
        CFakeAppServices::Installed().Clear();
        std::lock_guard lock(SessionLock());
        SessionMap().clear();
    }

    static void Write(const QString& path, const QByteArray& bytes)
    {
        // Creates the parent folders first, so nested paths such as sub/note.txt and
        // media/clip.mp3 can be written into a fresh www folder.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // An ASSERT in a void helper leaves only the helper. The calling test goes on and then
        // fails on the missing file's 404 or its wrong body.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Runs one request through the dispatch and returns what was sent.
    XAnswer Run(const QString& path, const QMap<QString, QString>& params = {}, const XUser* user = nullptr,
                const QByteArray& body = QByteArray(), const char* method = "GET", const char* origin = nullptr)
    {
        // The lambda runs the dispatch against one end of a socket; everything the handler writes
        // is gathered into m_sent before parsing starts.
        m_sent = ServeOnSocketPair([&](int socket) {
            CHttpRequest request(socket);
            request.m_strMethod = method;
            request.m_strPath = path;
            request.m_strHead = "GET / HTTP/1.1\r\nHost: 192.168.1.5:8080\r\n";
            if (origin)
                request.m_strHead += QByteArray("Origin: ") + origin + "\r\n";
            request.m_strHead += "\r\n";
            for (auto it = params.begin(); it != params.end(); ++it)
                request.m_params.insert(it.key(), it.value());
            request.m_body = body;
            // With no user, m_user keeps its defaults and the request counts as anonymous. The
            // session key is still set below, so an anonymous request has a session.
            if (user) {
                request.m_user.m_nMduID = user->mduId;
                request.m_user.m_nID = user->id;
                request.m_user.RightRole() = user->role;
                request.m_user.m_strName = QStringLiteral("用户%1").arg(user->id);
                // The fixture's rights data is copied into every logged-in user, so tests set
                // m_rightData before calling Run and clear it afterwards.
                request.m_user.RightData() = m_rightData;
            }
            request.m_user.LoginSession() = kSession;
            DispatchRequest(request);
        });
        XAnswer answer;
        // If nothing was sent, split is -1, the status read from the empty buffer is 0 and the
        // head and body come out empty. A test then fails on the status instead of crashing.
        const qsizetype split = m_sent.indexOf("\r\n\r\n");
        // Keeping two bytes past the split keeps the CRLF that ends the last header; Has relies on
        // it.
        answer.head = m_sent.left(split + 2);
        answer.body = m_sent.mid(split + 4);
        // The status code starts right after the nine characters of "HTTP/1.1 "; for "HTTP/1.1 404
        // Not Found" the three bytes read are "404".
        answer.status = m_sent.mid(9, 3).toInt();
        return answer;
    }
    // Gives a null image when the bytes are not a picture Qt can read. Tests compare sizes, so a
    // broken body fails the size check.
    static QImage Decode(const QByteArray& bytes)
    {
        QImage image;
        image.loadFromData(bytes);
        return image;
    }
    // A user of that module and ID, logged in, with that role.
    static XUser User(int mduId, int id, int role = 0) { return XUser{mduId, id, role}; }

    TempDatabase m_db;
    QString m_www;
    CModuleT<CWebTempl> m_templ;
    CModuleT<CTestStudent> m_students;
    QByteArray m_sent;
    // The text given to RightData of each logged-in user. Empty unless a case stands for an
    // operator whose rights are listed per module.
    QString m_rightData; // of the logged-in user, an operator's
    // Collects the errors the service reports. The missing-template upload expects at least one
    // report behind its 500.
    ErrorCapture m_errors;
};

TEST_F(ResourceRoutes, StaticFilesFromTheWwwFolderThenTheBuiltInOnes)
{
    // The verification file's name is built from this value, so MP_verify_Ab12.txt answers with
    // the value itself, matched without regard to case.
    CFakeAppServices::Installed().setup[QStringLiteral("WxMPverify")] = QStringLiteral("Ab12");
    // The length is given because the bytes hold NULs: 8 signature bytes, 2 NULs, "binary", a NUL
    // and "bytes" make 22. Without the length, the array would end at the first NUL.
    const QByteArray png("\x89PNG\r\n\x1a\n\0\0binary\0bytes", 22);
    Write(m_www + QStringLiteral("/pic.png"), png);
    // Only a quoted name the program knows is replaced by its number: 'MDU_TEACHER' becomes 322
    // and 'NOT_A_SYMBOL' stays as it is.
    Write(m_www + QStringLiteral("/sub/note.txt"), "note 'MDU_TEACHER' 'NOT_A_SYMBOL'");
    Write(m_db.Home() + QStringLiteral("/Lorvan.mdb"), "the database");
    // With no www copy yet, global.js and style.css come from the built-in resources; their text
    // is the expected body.
    const QString js = GetWebResource(QStringLiteral("global.js"));
    ASSERT_FALSE(js.isEmpty());

    const struct
    {
        QString path;
        int status;
        QByteArray type; // also the cache line below when the status is 200
        QByteArray cache;
        QByteArray body;
    } cases[] = {
        {QStringLiteral("global.js"), 200, "text/javascript; charset=utf-8", "private, max-age=600", js.toUtf8()},
        {QStringLiteral("Global.JS"), 200, "text/javascript; charset=utf-8", "private, max-age=600", js.toUtf8()},
        {QStringLiteral("style.css"), 200, "text/css; charset=utf-8", "private, max-age=600",
         GetWebResource(QStringLiteral("style.css")).toUtf8()},
        {QStringLiteral("pic.png"), 200, "image/png", "public, immutable, max-age=31536000", png},
        {QStringLiteral("sub\\note.txt"), 200, "text/plain; charset=utf-8", "private, max-age=600",
         "note 322 'NOT_A_SYMBOL'"},
        {QStringLiteral("MP_verify_Ab12.txt"), 200, "text/plain; charset=utf-8", "private, max-age=600", "Ab12"},
        {QStringLiteral("mp_VERIFY_ab12.TXT"), 200, "text/plain; charset=utf-8", "private, max-age=600", "Ab12"},
        {QStringLiteral("favicon.ico"), 404, "", "", ""},
        {QStringLiteral("nosuch.js"), 404, "", "", ""},
        // never out of the folder, however the path is written
        {QStringLiteral("..\\Lorvan.mdb"), 404, "", "", ""},
        {QStringLiteral("sub\\..\\..\\Lorvan.mdb"), 404, "", "", ""},
        {QStringLiteral("%2e%2e%5cLorvan.mdb"), 404, "", "", ""},
        {QStringLiteral("\\etc\\passwd"), 404, "", "", ""},
        {QStringLiteral("C:\\Lorvan.mdb"), 404, "", "", ""},
        {QStringLiteral("pic.png") + QChar(0) + QStringLiteral(".txt"), 404, "", "", ""},
        {QStringLiteral("..\\www\\global.js"), 404, "", "", ""},
    };
    // Refusals must not leak a body or a type; only the 200 cases are checked for the exact type,
    // cache line and bytes.
    for (const auto& c : cases) {
        const XAnswer a = Run(c.path);
        EXPECT_EQ(a.status, c.status) << c.path.toStdString();
        if (c.status != 200) {
            EXPECT_TRUE(a.body.isEmpty() && !a.head.contains("Content-Type")) << c.path.toStdString();
            continue;
        }
        EXPECT_TRUE(a.Has("Content-Type: " + c.type)) << c.path.toStdString() << a.head.constData();
        EXPECT_TRUE(a.Has("Cache-Control: " + c.cache)) << c.path.toStdString() << a.head.constData();
        EXPECT_EQ(a.body, c.body) << c.path.toStdString();
    }

    // a file larger than one piece arrives whole, typed by its extension
    QByteArray large(200 * 1024 + 7, '\0');
    // Each byte depends on its position, so a piece sent twice, dropped or out of order changes
    // the body. 204807 bytes cannot fit in one piece.
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 7 % 251);
    Write(m_www + QStringLiteral("/media/clip.mp3"), large);
    const XAnswer clip = Run(QStringLiteral("media\\clip.mp3"));
    EXPECT_TRUE(clip.Has("Content-Type: audio/mpeg"));
    // The length header is written with a lower-case l, and Has matches case-sensitively, so it is
    // asked for in that spelling.
    EXPECT_TRUE(clip.Has("Content-length: " + QByteArray::number(large.size())));
    EXPECT_TRUE(clip.body == large);

    // a global.js in the www folder replaces the built-in one, its symbols replaced
    Write(m_www + QStringLiteral("/global.js"), "var m = 'MDU_STUDENT';");
    // Once www holds a global.js, it is served instead of the built-in one, and its quoted symbols
    // are replaced the same way: 'MDU_STUDENT' becomes 321.
    EXPECT_EQ(Run(QStringLiteral("global.js")).body, "var m = 321;");
    // an empty verification value answers the bare name with an empty body
    CFakeAppServices::Installed().setup[QStringLiteral("WxMPverify")] = QString();
    // With the setting empty, the name with nothing after MP_verify_ still matches, and its body
    // is the empty value.
    const XAnswer empty = Run(QStringLiteral("MP_verify_.txt"));
    EXPECT_EQ(empty.status, 200);
    EXPECT_TRUE(empty.body.isEmpty());
}

TEST_F(ResourceRoutes, ImagesByNameIdAndResource)
{
    // Asks the img route for an icon by id; the optional flag (big or gray) is passed with the
    // value 1.
    auto img = [this](const char* id, const char* more = nullptr) {
        QMap<QString, QString> p{{QStringLiteral("id"), QString::fromLatin1(id)}};
        if (more)
            p.insert(QString::fromLatin1(more), QStringLiteral("1"));
        return Run(QStringLiteral("img"), p);
    };
    // named icons, in any case, small and large
    const XAnswer warn = img("warn");
    ASSERT_EQ(warn.status, 200);
    EXPECT_TRUE(warn.Has("Content-Type: image/png"));
    EXPECT_TRUE(warn.Has("Cache-Control: public, immutable, max-age=31536000"));
    // A named icon is 16 by 16 by default and 32 by 32 with big. Gray gives different bytes. The
    // name is matched without regard to case.
    EXPECT_EQ(Decode(warn.body).size(), QSize(16, 16));
    EXPECT_EQ(img("WARN").body, warn.body);
    EXPECT_EQ(Decode(img("warn", "big").body).size(), QSize(32, 32));
    EXPECT_NE(img("warn", "gray").body, warn.body);
    for (const char* name :
         {"del",     "stop",   "info",     "tip",      "help",   "wx",     "wxopen", "reset",  "query",    "prev",
          "next",    "print",  "add",      "new",      "back",   "front",  "up",     "dn",     "expdall",  "foldall",
          "show",    "hide",   "moveprev", "movenext", "all",    "clear",  "edit",   "logout", "left",     "right",
          "top",     "bottom", "home",     "sel",      "detail", "relate", "save",   "open",   "download", "bind",
          "checked", "mdfpwd", "modify",   "popup",    "more",   "setup"})
        EXPECT_EQ(img(name).status, 200) << name;
    EXPECT_EQ(img("nosuchicon").status, 404);

    // the stored images, sent as stored
    const struct
    {
        const char* name;
        int id;
        const char* type;
        const char* mime;
    } stored[] = {{"user", IDR_PNG_USER, RT_PNG, "image/png"},
                  {"smscode", IDR_PNG_SMSCODE, RT_PNG, "image/png"},
                  {"phone", IDR_PNG_PHONE, RT_PNG, "image/png"},
                  {"Password", IDR_PNG_PASSWORD, RT_PNG, "image/png"},
                  {"wait", IDR_GIF_WAIT, "GIF", "image/gif"}};
    for (const auto& s : stored) {
        const XAnswer a = img(s.name);
        EXPECT_EQ(a.status, 200) << s.name;
        EXPECT_TRUE(a.Has(QByteArray("Content-Type: ") + s.mime)) << s.name;
        // Stored images are sent as their resource bytes, not re-encoded, so the body equals the
        // file loaded from the same resource path.
        EXPECT_EQ(a.body, LoadResourceFile(ResourcePath(s.id, s.type))) << s.name;
        EXPECT_FALSE(Decode(a.body).isNull()) << s.name;
    }
    QBuffer gif;
    gif.setData(img("wait").body);
    QImageReader spinner(&gif);
    // A GIF with more than one frame is what makes the wait picture animate.
    EXPECT_GT(spinner.imageCount(), 1) << "the spinner turns";

    // resid picks a resource by number; a number with no resource is a 404, not an empty image.
    const XAnswer banner = Run(QStringLiteral("img"), {{QStringLiteral("resid"), QString::number(IDR_PNG_BANNER)}});
    EXPECT_EQ(banner.status, 200);
    EXPECT_EQ(banner.body, LoadResourceFile(ResourcePath(IDR_PNG_BANNER, RT_PNG)));
    EXPECT_EQ(Run(QStringLiteral("img"), {{QStringLiteral("resid"), QStringLiteral("9999")}}).status, 404);

    // a command id asks the program's icon map, with the tint and size asked for
    std::vector<std::tuple<int, QRgb, bool>> asked;
    // Records every call. Only 32791 has an icon, a solid red square whose size follows the large
    // flag. Any other id gets a null image, which the route must answer with 404.
    WebCommandIcons() = [&asked](int id, QRgb tint, bool large) {
        asked.emplace_back(id, tint, large);
        if (id != 32791)
            return QImage();
        QImage red(large ? 32 : 16, large ? 32 : 16, QImage::Format_ARGB32);
        red.fill(qRgb(255, 0, 0));
        return red;
    };
    const XAnswer command = Run(QStringLiteral("img"), {{QStringLiteral("id"), QStringLiteral("32791")},
                                                        {QStringLiteral("gray"), QStringLiteral("1")},
                                                        {QStringLiteral("big"), QStringLiteral("1")}});
    ASSERT_EQ(command.status, 200);
    EXPECT_EQ(Decode(command.body).pixel(5, 5), qRgb(255, 0, 0));
    ASSERT_EQ(asked.size(), 1u);
    // One call only, with the gray and big parameters turned into the tint and large arguments the
    // test expects.
    EXPECT_EQ(asked[0], std::make_tuple(32791, QRgb(0xFFFFFF), true));
    EXPECT_EQ(img("777").status, 404) << "a command without an icon";
    EXPECT_EQ(img("warn").status, 200) << "named icons the map lacks come from the web's own";
}

TEST_F(ResourceRoutes, PhotosAndLogosNeedTheirOwners)
{
    QImage face(40, 30, QImage::Format_RGB888);
    face.fill(qRgb(10, 120, 200));
    CXImage photo;
    photo.SetImage(face);
    // Stores the picture as the photo of student 5; the returned row id is what the dbid parameter
    // asks for.
    const int id = SaveToDB(photo, MDU_STUDENT, 5, false, 0);
    ASSERT_GT(id, 0);
    const QMap<QString, QString> params{{QStringLiteral("dbid"), QString::number(id)}};

    // Without a login the photo is refused with 403 before its existence is looked at.
    EXPECT_EQ(Run(QStringLiteral("img"), params).status, 403) << "photos are not for anybody";
    m_students.m_nTeacherRights = RIGHT_QRY; // teachers may look students up
    const XUser teacher = User(MDU_TEACHER, 7);
    const XAnswer seen = Run(QStringLiteral("img"), params, &teacher);
    ASSERT_EQ(seen.status, 200);
    EXPECT_TRUE(seen.Has("Content-Type: image/jpeg"));
    // The photo is served as JPEG with a private cache line, unlike the icons' public immutable
    // one.
    EXPECT_TRUE(seen.Has("Cache-Control: private, max-age=600")) << "no shared cache keeps a person's photo";
    EXPECT_EQ(Decode(seen.body).size(), QSize(40, 30));
    // A user who may see photos gets 404 for an id with no row, so a missing photo is told apart
    // from a refused one.
    EXPECT_EQ(Run(QStringLiteral("img"), {{QStringLiteral("dbid"), QStringLiteral("9999")}}, &teacher).status, 404);

    // the logo is the preferences' photo, for everybody (the login page shows it)
    CFakeAppServices::Installed().setup[QStringLiteral("StdLogoID")] = id;
    const XAnswer logo = Run(QStringLiteral("img"), {{QStringLiteral("id"), QStringLiteral("Logo")}});
    EXPECT_EQ(logo.status, 200);
    EXPECT_EQ(logo.body, seen.body);
    // none stored: the built-in picture
    const XAnswer big = Run(QStringLiteral("img"), {{QStringLiteral("id"), QStringLiteral("biglogo")}});
    EXPECT_EQ(big.status, 200);
    EXPECT_TRUE(big.Has("Content-Type: image/png"));
    // The built-in big logo is a 320 by 100 PNG.
    EXPECT_EQ(Decode(big.body).size(), QSize(320, 100));
}

// A person's photo goes to the person and to those who may query the person's module; a
// logo to everybody, before any login too.
TEST_F(ResourceRoutes, PhotosGoOnlyToTheirPersonAndWhoMayQueryThem)
{
    QImage face(20, 20, QImage::Format_RGB888);
    face.fill(qRgb(200, 20, 20));
    CXImage photo;
    photo.SetImage(face);
    const int student = SaveToDB(photo, MDU_STUDENT, 5, false, 0);
    // Module 0 and person 0 mark the photo as a logo, which everybody may fetch.
    const int logo = SaveToDB(photo, 0, 0, false, 0);
    ASSERT_GT(student, 0);
    ASSERT_GT(logo, 0);
    // With both module rights at zero, only the own record, the administrator or an operator's
    // listed rights can open the student's photo.
    m_students.m_nStudentRights = 0; // as in the school: no account lists the students
    m_students.m_nTeacherRights = 0;
    // An operator's rights are a per-module map turned into XML. Here MDU_STUDENT gets the query
    // right, and in the other map only the modify right.
    CXMap operatorRights;
    operatorRights.SetText(MDU_STUDENT, QString::number(RIGHT_QRY));
    CXMap otherRights;
    otherRights.SetText(MDU_STUDENT, QString::number(RIGHT_MDF));

    const struct
    {
        const char* who;
        std::optional<XUser> user;
        QString rights; // an operator's rights data
        int photoId;
        int status;
    } cases[] = {
        {"nobody, a student's photo", std::nullopt, QString(), student, 403},
        {"the student himself", User(MDU_STUDENT, 5), QString(), student, 200},
        {"another student", User(MDU_STUDENT, 6), QString(), student, 403},
        {"a teacher without the query right", User(MDU_TEACHER, 7), QString(), student, 403},
        {"a teacher with the same ID", User(MDU_TEACHER, 5), QString(), student, 403},
        {"an operator with the query right", User(MDU_TEACHER, 8, 1), operatorRights.ToXml(), student, 200},
        {"an operator with other rights only", User(MDU_TEACHER, 8, 1), otherRights.ToXml(), student, 403},
        {"the administrator", User(MDU_TEACHER, 0, 2), QString(), student, 200},
        {"nobody, a logo", std::nullopt, QString(), logo, 200},
        {"a student, a logo", User(MDU_STUDENT, 6), QString(), logo, 200},
        {"nobody, no such photo", std::nullopt, QString(), 9999, 404},
    };
    for (const auto& c : cases) {
        // Run copies m_rightData into the user, so it is set for each case before the request,
        // even for cases without rights.
        m_rightData = c.rights;
        const XAnswer a = Run(QStringLiteral("img"), {{QStringLiteral("dbid"), QString::number(c.photoId)}},
                              c.user ? &*c.user : nullptr);
        EXPECT_EQ(a.status, c.status) << c.who;
        // A refused or missing photo sends no bytes at all.
        if (c.status != 200)
            EXPECT_TRUE(a.body.isEmpty()) << c.who;
    }
    m_rightData.clear();
}

TEST_F(ResourceRoutes, CaptchaImagesRestartTheCode)
{
    {
        std::lock_guard lock(SessionLock());
        // With no session under the request's key, no code can be stored, so the captcha route
        // answers 404.
        SessionMap().clear();
    }
    EXPECT_EQ(Run(QStringLiteral("artcode")).status, 404) << "no session, no code to draw";
    {
        std::lock_guard lock(SessionLock());
        SessionMap().emplace(kSession, std::make_unique<CHttpSession>());
    }
    const XAnswer first = Run(QStringLiteral("artcode"));
    ASSERT_EQ(first.status, 200);
    EXPECT_TRUE(first.Has("Content-Type: image/jpeg"));
    EXPECT_TRUE(first.Has("Cache-Control: no-cache"));
    EXPECT_EQ(Decode(first.body).size(), QSize(150, 50));

    // A request with no socket, carrying the same session key, reads and checks the session's code
    // exactly as a real request would.
    CHttpRequest probe(-1);
    probe.m_user.LoginSession() = kSession;
    const QString code = probe.MakeSessionCode(kArtCodeAlphabet, false);
    // The code has four characters from the captcha alphabet; both reads must give one before the
    // comparison means anything.
    ASSERT_EQ(code.size(), 4);
    Run(QStringLiteral("artcode"));
    const QString second = probe.MakeSessionCode(kArtCodeAlphabet, false);
    ASSERT_EQ(second.size(), 4);
    if (second != code) // one chance in millions that the new code is the old one
        EXPECT_EQ(probe.CheckSessionCode(kArtCodeAlphabet, code), XCodeCheck::Wrong) << "the first code is gone";
}

TEST_F(ResourceRoutes, TemplateBodiesNeedTheRightAndARealRtf)
{
    ASSERT_TRUE(
        Exec(QStringLiteral("INSERT INTO TB_TEMPL (ID, RecordName, Templ) VALUES (3, '收据', X'7B5C7274663120787D')")));
    const QByteArray stored = "{\\rtf1 x}";
    const QByteArray rtf = "{\\rtf1\\ansi 新模板}";
    const QMap<QString, QString> three{{QStringLiteral("id"), QStringLiteral("3")}};
    // This origin matches the Host in Run's head, so uploads sent with it count as same-origin.
    const char* origin = "http://192.168.1.5:8080";

    XUser reader = User(MDU_TEACHER, 7);
    XUser writer = User(MDU_TEACHER, 8);
    const XUser admin = User(MDU_TEACHER, 0, 2);
    m_templ.m_nTeacherRights = RIGHT_QRY; // teachers may read templates
    // The query right alone lets a teacher read the body, sent as RTF and never cached.
    const XAnswer read = Run(QStringLiteral("rtf"), three, &reader);
    ASSERT_EQ(read.status, 200);
    EXPECT_TRUE(read.Has("Content-Type: application/rtf"));
    EXPECT_TRUE(read.Has("Cache-Control: no-cache"));
    EXPECT_EQ(read.body, stored);

    const struct
    {
        const char* what;
        const XUser* user;
        QMap<QString, QString> params;
        QByteArray body;
        int status;
    } refused[] = {
        {"read anonymously", nullptr, three, QByteArray(), 400},
        {"read another module",
         &reader,
         {{QStringLiteral("id"), QStringLiteral("3")}, {QStringLiteral("mduid"), QStringLiteral("321")}},
         QByteArray(),
         400},
        {"read without id", &reader, {}, QByteArray(), 400},
        {"upload anonymously", nullptr, three, rtf, 400},
        {"upload with the query right only", &reader, three, rtf, 400},
        {"upload no body", &admin, three, QByteArray(), 400},
        {"upload what is no RTF", &admin, three, "<html>", 400},
        {"upload more than 4 MiB", &admin, three, "{\\rtf1 " + QByteArray(4 * 1024 * 1024, 'x') + "}", 413},
    };
    for (const auto& c : refused) {
        // The label decides the route: uploads go as same-origin POSTs to uploadrtf, reads as
        // plain GETs to rtf.
        const bool upload = QByteArray(c.what).startsWith("upload");
        const XAnswer a = Run(upload ? QStringLiteral("uploadrtf") : QStringLiteral("rtf"), c.params, c.user, c.body,
                              upload ? "POST" : "GET", upload ? origin : nullptr);
        EXPECT_EQ(a.status, c.status) << c.what;
        EXPECT_TRUE(a.body.isEmpty()) << c.what;
    }
    // None of the refused uploads may have touched the stored body.
    EXPECT_EQ(QueryText(QStringLiteral("SELECT CAST(Templ AS TEXT) FROM TB_TEMPL WHERE ID=3")),
              QString::fromUtf8(stored));

    // with the modify right the body is replaced
    m_templ.m_nTeacherRights = RIGHT_QRY | RIGHT_MDF;
    const XAnswer saved = Run(QStringLiteral("uploadrtf"), three, &writer, rtf, "POST", origin);
    EXPECT_EQ(saved.status, 200);
    // The upload answers 200 with errid="100" in its body; the new body is then what a reader gets
    // back.
    EXPECT_TRUE(saved.body.contains("errid=\"100\"")) << saved.body.constData();
    EXPECT_EQ(Run(QStringLiteral("rtf"), three, &reader).body, rtf);
    // only by a same-origin POST
    EXPECT_EQ(Run(QStringLiteral("uploadrtf"), three, &writer, rtf, "POST", "http://evil.example").status, 403);
    // a template that does not exist cannot be written
    const XAnswer missing =
        Run(QStringLiteral("uploadrtf"), {{QStringLiteral("id"), QStringLiteral("99")}}, &writer, rtf, "POST", origin);
    // Writing a template row that does not exist is a server error, reported to the error capture
    // rather than passed over in silence.
    EXPECT_EQ(missing.status, 500);
    EXPECT_FALSE(m_errors.reports.empty());

    // a template without a body is served empty; a read that fails is no empty template
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_TEMPL (ID, RecordName) VALUES (4, '空白')")));
    const XAnswer blank = Run(QStringLiteral("rtf"), {{QStringLiteral("id"), QStringLiteral("4")}}, &reader);
    // A row with no body gives 200 and an empty body.
    EXPECT_EQ(blank.status, 200);
    EXPECT_TRUE(blank.body.isEmpty());
    // Renaming the column makes the read itself fail. That must be a 500, so a failed read is
    // never mistaken for an empty template.
    ASSERT_TRUE(Exec(QStringLiteral("ALTER TABLE TB_TEMPL RENAME COLUMN Templ TO Gone")));
    const XAnswer failed = Run(QStringLiteral("rtf"), three, &reader);
    EXPECT_EQ(failed.status, 500);
    EXPECT_TRUE(failed.body.isEmpty());
}

// Encodes an image as PNG in memory, for use as an upload body.
QByteArray PngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A valid PNG of four palette colours at two bits a pixel: a few kilobytes for any size, but
// a byte a pixel once decoded.
QByteArray PalettePng(quint32 width, quint32 height)
{
    // The CRC-32 each PNG chunk ends with, computed bit by bit over the chunk's type and data.
    auto crc = [](const QByteArray& data) {
        quint32 c = 0xFFFFFFFF;
        for (unsigned char b : data) {
            c ^= b;
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320 & (0 - (c & 1)));
        }
        return c ^ 0xFFFFFFFF;
    };
    // Writes a 32-bit value with its most significant byte first, as PNG lengths, sizes and CRCs
    // are stored.
    auto be = [](quint32 v) {
        const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(bytes, 4);
    };
    // A chunk is its data length, type, data and the CRC of type plus data.
    auto chunk = [&](const QByteArray& type, const QByteArray& data) {
        return be(static_cast<quint32>(data.size())) + type + data + be(crc(type + data));
    };
    // Each row is one filter byte followed by a quarter byte per pixel, rounded up. For 4500
    // pixels that is 1 + 1125 bytes. Every row is the same, so the data compresses to almost
    // nothing.
    const QByteArray row = QByteArray(1, '\0') + QByteArray((width + 3) / 4, '\x1b');
    QByteArray pixels;
    pixels.reserve(row.size() * height);
    for (quint32 y = 0; y < height; ++y)
        pixels += row;
    return QByteArray("\x89PNG\r\n\x1a\n", 8) +
           chunk("IHDR", be(width) + be(height) + QByteArray("\x02\x03\x00\x00\x00", 5)) +
           chunk("PLTE", QByteArray("\xff\xff\xff\x00\x00\x00\xff\x00\x00\x00\xff\x00", 12)) +
           chunk("IDAT", qCompress(pixels, 9).mid(4)) + chunk("IEND", QByteArray());
}

TEST_F(ResourceRoutes, PhotoUploadsNeedTheOwnerOrTheModifyRight)
{
    QImage picture(200, 100, QImage::Format_RGB888);
    picture.fill(Qt::white);
    // One red pixel on white: after an upload with alpha, white must come back transparent and
    // this pixel opaque.
    picture.setPixel(5, 5, qRgb(200, 0, 0));
    const QByteArray png = PngOf(picture);
    const char* origin = "http://192.168.1.5:8080";
    // Uploads go as same-origin POSTs with the module and person as parameters; more adds options
    // such as maxsize or alpha.
    auto upload = [&](const XUser* user, int mduid, int personid, const QByteArray& body,
                      const QMap<QString, QString>& more = {}) {
        QMap<QString, QString> p = more;
        p.insert(QStringLiteral("mduid"), QString::number(mduid));
        p.insert(QStringLiteral("personid"), QString::number(personid));
        return Run(QStringLiteral("uploadimg"), p, user, body, "POST", origin);
    };
    auto photos = [] { return QueryNumber(QStringLiteral("SELECT COUNT(*) FROM TB_PHOTO")); };

    const XUser student = User(MDU_STUDENT, 5);
    const XUser teacher = User(MDU_TEACHER, 7);
    const XUser admin = User(MDU_TEACHER, 0, 2);
    m_students.m_nTeacherRights = RIGHT_QRY;
    const struct
    {
        const char* what;
        const XUser* user;
        int mduid;
        int personid;
    } refused[] = {
        {"anonymous", nullptr, MDU_STUDENT, 5},
        {"another student", &student, MDU_STUDENT, 6},
        {"a teacher without the modify right", &teacher, MDU_STUDENT, 5},
        {"a logo by a teacher", &teacher, 0, 0},
        {"a logo by a student", &student, 0, 0},
        {"an unknown module", &teacher, 999, 5},
    };
    for (const auto& c : refused) {
        // Each refusal is a 403, and the photo table must still be empty afterwards, so no refused
        // upload stored anything.
        EXPECT_EQ(upload(c.user, c.mduid, c.personid, png).status, 403) << c.what;
        EXPECT_EQ(photos(), 0) << c.what;
    }

    // the own record, a teacher with the right, the administrator's logo
    m_students.m_nTeacherRights = RIGHT_QRY | RIGHT_MDF;
    const struct
    {
        const char* what;
        const XUser* user;
        int mduid;
        int personid;
    } allowed[] = {
        {"own photo", &student, MDU_STUDENT, 5},
        {"a teacher with the modify right", &teacher, MDU_STUDENT, 6},
        {"the administrator's logo", &admin, 0, 0},
    };
    for (const auto& c : allowed) {
        const XAnswer a = upload(c.user, c.mduid, c.personid, png);
        EXPECT_EQ(a.status, 200) << c.what;
        EXPECT_TRUE(a.body.contains("errid=\"100\"")) << c.what << a.body.constData();
        // The newest row is the one just stored, and its id must be the one in the answer.
        const int id = static_cast<int>(QueryNumber(QStringLiteral("SELECT MAX(ID) FROM TB_PHOTO")));
        EXPECT_TRUE(a.body.contains("id=\"" + QByteArray::number(id) + "\"")) << c.what << a.body.constData();
        // Module and person are packed into one number for comparison: a student's own photo gives
        // 321 × 1000 + 5 = 321005, and the logo gives 0.
        EXPECT_EQ(QueryNumber(QStringLiteral("SELECT MduID*1000+PersonID FROM TB_PHOTO WHERE ID=%1").arg(id)),
                  c.mduid * 1000 + c.personid)
            << c.what;
    }

    // bodies that are no image, or would take too much memory to decode
    const double before = photos();
    EXPECT_EQ(upload(&student, MDU_STUDENT, 5, QByteArray()).status, 400);
    EXPECT_EQ(upload(&student, MDU_STUDENT, 5, "not an image").status, 400);
    // 4500 x 4500 pixels: beyond our decode limit (Qt's own default would take it), though
    // the file is small
    const QByteArray huge = PalettePng(4500, 4500);
    ASSERT_LT(huge.size(), 200 * 1024);
    // 4500 by 4500 is 20,250,000 pixels, a byte each once decoded. The route refuses it with 400
    // before decoding, though the file is small.
    EXPECT_EQ(upload(&student, MDU_STUDENT, 5, huge).status, 400);
    EXPECT_EQ(photos(), before);
    // The same palette form at 300 by 200 passes, so the refusal above is about the pixel count,
    // not the format.
    EXPECT_EQ(upload(&student, MDU_STUDENT, 5, PalettePng(300, 200)).status, 200) << "the same kind, smaller";

    // maxsize shrinks the smaller side to it; alpha makes white transparent
    auto stored = [](const XAnswer& a) {
        // Takes the id from the answer's id="…" attribute. The five characters skipped are the
        // space, the name, the equals sign and the opening quote.
        const QByteArray text = a.body.mid(a.body.indexOf(" id=\"") + 5);
        CXImage image;
        image.m_nPhotoID = text.left(text.indexOf('"')).toInt();
        LoadFromDB(image, 0);
        return image.GetImage();
    };
    const QImage small =
        stored(upload(&student, MDU_STUDENT, 5, png, {{QStringLiteral("maxsize"), QStringLiteral("20")}}));
    // With maxsize 20 the smaller side, 100, becomes 20, and the other side is scaled to match:
    // 200 by 100 becomes 40 by 20.
    EXPECT_EQ(small.size(), QSize(40, 20));
    const QImage clear =
        stored(upload(&student, MDU_STUDENT, 5, png, {{QStringLiteral("alpha"), QStringLiteral("1")}}));
    ASSERT_FALSE(clear.isNull());
    EXPECT_EQ(qAlpha(clear.pixel(100, 50)), 0);
    EXPECT_EQ(qAlpha(clear.pixel(5, 5)), 255);
}

// Before a byte of an upload is read, its size is judged by who sends it: only those the
// route lets store it may send more than a form, so nobody else makes the service hold it.
TEST_F(ResourceRoutes, LargeUploadBodiesOnlyFromThoseWhoMayStoreThem)
{
    // Gives a bare item the same identity Run gives a request's user, so MaxBodyBytes sees a user
    // with the same module, ID, role and rights.
    auto identity = [this](const XUser* user, CXItem& item) {
        item.m_nMduID = user->mduId;
        item.m_nID = user->id;
        item.RightRole() = user->role;
        item.m_strName = QStringLiteral("用户%1").arg(user->id);
        item.RightData() = m_rightData;
    };
    const XUser student = User(MDU_STUDENT, 5);
    const XUser teacher = User(MDU_TEACHER, 7);
    const XUser admin = User(MDU_TEACHER, 0, ROLE_ADMIN);
    const XUser operatorUser = User(MDU_TEACHER, 8, ROLE_OPERATOR);
    const struct
    {
        const char* what;
        const char* method;
        const char* path;
        const char* query;
        const XUser* user;
        int studentTeacherRights;
        int templTeacherRights;
        qint64 cap;
    } cases[] = {
        {"nobody signed in", "POST", "uploadimg", "mduid=321&personid=5", nullptr, 0, 0, kMaxFormBodyBytes},
        {"a student's own photo", "POST", "UploadImg", "mduid=321&personid=5", &student, 0, 0, kMaxBodyBytes},
        {"another student's photo", "POST", "uploadimg", "mduid=321&personid=6", &student, 0, 0, kMaxFormBodyBytes},
        {"the parameters of the body do not count", "POST", "uploadimg", "", &student, 0, 0, kMaxFormBodyBytes},
        {"a teacher with the photo right", "POST", "uploadimg", "mduid=321&personid=6", &teacher, RIGHT_MDF, 0,
         kMaxBodyBytes},
        {"a teacher without it", "POST", "uploadimg", "mduid=321&personid=6", &teacher, RIGHT_QRY, 0,
         kMaxFormBodyBytes},
        {"a logo by the administrator", "POST", "uploadimg", "mduid=0&personid=0", &admin, 0, 0, kMaxBodyBytes},
        {"a logo by a teacher", "POST", "uploadimg", "mduid=0&personid=0", &teacher, RIGHT_MDF, 0, kMaxFormBodyBytes},
        {"a photo by a GET", "GET", "uploadimg", "mduid=321&personid=5", &student, 0, 0, kMaxFormBodyBytes},
        {"a template with the template right", "POST", "uploadrtf", "id=3", &teacher, 0, RIGHT_QRY | RIGHT_MDF,
         kMaxTemplateBytes},
        {"a template without it", "POST", "uploadrtf", "id=3", &teacher, 0, RIGHT_QRY, kMaxFormBodyBytes},
        {"a template by an operator without it", "POST", "uploadrtf", "id=3", &operatorUser, 0, 0, kMaxFormBodyBytes},
        {"a template of no id", "POST", "uploadrtf", "", &teacher, 0, RIGHT_QRY | RIGHT_MDF, kMaxFormBodyBytes},
        {"another route", "POST", "setcol", "mduid=0&personid=0", &admin, 0, 0, kMaxFormBodyBytes},
    };
    for (const auto& c : cases) {
        // Each case sets both modules' teacher rights, so no case inherits the previous one's
        // rights.
        m_students.m_nTeacherRights = c.studentTeacherRights;
        m_templ.m_nTeacherRights = c.templTeacherRights;
        XRequestHead head;
        int status = 0;
        // Builds a request line such as "POST /uploadimg?mduid=321&personid=5 HTTP/1.1". With an
        // empty query there is no question mark, so only parameters in the address can raise the
        // cap.
        ASSERT_EQ(ParseRequestHead(QByteArray(c.method) + " /" + c.path + (*c.query ? "?" : "") + c.query +
                                       " HTTP/1.1\r\n\r\n",
                                   head, status),
                  XHeadVerdict::Serve);
        if (c.user) {
            CXItem user;
            identity(c.user, user);
            // The cap comes from the head and the user alone. The large caps need a POST to the
            // upload route with the right to store there; anyone else gets the form cap.
            EXPECT_EQ(MaxBodyBytes(head, &user), c.cap) << c.what;
        } else {
            EXPECT_EQ(MaxBodyBytes(head, nullptr), c.cap) << c.what;
        }
    }
}

// What a phone stores is bounded: the school's ImgSizeMax is the ceiling of every photo
// whatever size the request asks, and a person's own photo replaces the one they sent
// before. The photos the office added, and a teacher's uploads for a student, stay.
TEST_F(ResourceRoutes, PhotosFromAPhoneAreBoundedInSizeAndNumber)
{
    // The school's ceiling: every stored photo must come out at no more than 8 × 1024 bytes.
    CFakeAppServices::Installed().setup[QStringLiteral("ImgSizeMax")] = 8;
    QImage picture(1200, 900, QImage::Format_RGB888);
    std::uint32_t seed = 12345;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            // A fixed-seed pseudo-random sequence gives noise that compresses badly, so an
            // unshrunk photo would be far over the ceiling. The seed makes each run the same.
            seed = seed * 1664525u + 1013904223u;
            picture.setPixel(x, y, seed >> 8);
        }
    const QByteArray photo = PngOf(picture);
    const char* origin = "http://192.168.1.5:8080";
    const XUser student = User(MDU_STUDENT, 5);
    const XUser teacher = User(MDU_TEACHER, 7);
    m_students.m_nTeacherRights = RIGHT_QRY | RIGHT_MDF;
    auto upload = [&](const XUser& user, const char* maxsize) {
        const XAnswer a = Run(QStringLiteral("uploadimg"),
                              {{QStringLiteral("mduid"), QStringLiteral("321")},
                               {QStringLiteral("personid"), QStringLiteral("5")},
                               {QStringLiteral("maxsize"), QString::fromLatin1(maxsize)}},
                              &user, photo, "POST", origin);
        EXPECT_EQ(a.status, 200) << a.body.constData();
        // Returns the stored photo's id, read from the answer's id attribute as in the upload
        // test.
        const QByteArray text = a.body.mid(a.body.indexOf(" id=\"") + 5);
        return text.left(text.indexOf('"')).toInt();
    };
    auto bytesOf = [](int id) {
        return QueryNumber(QStringLiteral("SELECT length(Photo) FROM TB_PHOTO WHERE ID=%1").arg(id));
    };
    auto photosOf5 = [] {
        return QueryNumber(QStringLiteral("SELECT COUNT(*) FROM TB_PHOTO WHERE MduID=321 AND PersonID=5"));
    };

    CXImage office;
    office.SetImage(picture.scaled(60, 45));
    // A photo added directly, as the office would. Uploads by the student must never remove it.
    const int officeId = SaveToDB(office, MDU_STUDENT, 5, false, 0);
    ASSERT_NE(officeId, 0);

    // Neither no limit, a larger limit nor a middling one gets past the school's ceiling.
    for (const char* maxsize : {"0", "5000", "600"}) {
        const int id = upload(student, maxsize);
        ASSERT_NE(id, 0) << maxsize;
        EXPECT_GT(bytesOf(id), 0) << maxsize;
        EXPECT_LE(bytesOf(id), 8 * 1024) << maxsize;
    }
    // a smaller picture than the ceiling may still be asked for
    const int small = upload(student, "40");
    CXImage stored;
    stored.m_nPhotoID = small;
    LoadFromDB(stored, 0);
    // 900 is the smaller side, and maxsize 40 brings it to 40.
    EXPECT_EQ(stored.GetImage().height(), 40);
    // four own photos sent: the office's photo and the last own one are left
    EXPECT_EQ(photosOf5(), 2);
    EXPECT_EQ(QueryNumber(QStringLiteral("SELECT COUNT(*) FROM TB_PHOTO WHERE ID IN (%1,%2)").arg(officeId).arg(small)),
              2);
    // a teacher's photo of the student is a photo of its own
    EXPECT_LE(bytesOf(upload(teacher, "5000")), 8 * 1024);
    // A teacher's upload is counted as a photo of its own and added; the student's next upload
    // replaces only the student's own, so the count stays at three.
    EXPECT_EQ(photosOf5(), 3);
    upload(student, "0");
    EXPECT_EQ(photosOf5(), 3);
}

} // namespace
