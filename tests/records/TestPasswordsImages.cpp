/*
 * Checks password saving, web-session bookkeeping and photo storage against a test database. The
 * WebLogins fixture seeds login rows (TypeID 0) in TB_OPERLOG and in-memory sessions in
 * xInternet's session map. It then checks SavePassword, LogoutUserEverywhere and LoadHttpSessions
 * through three views: the stored password or setting, the log rows, and the identities each
 * session holds. The failure tests expect none of these to change. The Photos tests round-trip
 * images through SaveToDB and LoadFromDB, the logo clean-up and the binary-column helpers, and
 * expect failures to appear as entries in m_errors.
 */
#include "RecordDbFixture.h"

#include "BinaryColumns.h"
#include "CHttpSession.h"
#include "CMD5.h"
#include "CXImage.h"
#include "Settings.h"
#include "WebLogins.h"
#include "XThread.h"

namespace {

// The session map and stop event are shared across tests, so whatever a test leaves in them must
// be undone before the next one runs.
class WebLogins : public RecordDb
{
protected:
    void TearDown() override
    {
        // The map is cleared under its lock, and the stop event is reset so a test that set it
        // cannot make a later reload stop at once; RecordDb's own tear-down runs last.
        std::lock_guard lock(xInternet::SessionLock());
        xInternet::SessionMap().clear();
        xInternet::WebStopEvent().Reset();
        RecordDb::TearDown();
    }
    // Builds a bare identity with only a module and record ID; the tests hand it straight to a
    // CHttpSession or to AddIdentity and never delete it themselves.
    static CXItem* Identity(int mdu, int id)
    {
        auto* item = new CXItem;
        item->m_nMduID = mdu;
        item->m_nID = id;
        return item;
    }
    // Inserts a login row. An empty session stands for a desktop login, time is a day number such
    // as 45000, and ended=1 marks a session already signed out. The session text is pasted into
    // the SQL inside quotes, so it must not contain a single quote.
    static void Login(const char* session, int userMdu, int user, double time, int ended = 0)
    {
        ASSERT_TRUE(
            Exec(QStringLiteral("INSERT INTO TB_OPERLOG (TypeID,UserSession,UserMduID,UserID,OperTime,SessionEnd) "
                                "VALUES (0,'%1',%2,%3,%4,%5)")
                     .arg(QString::fromLatin1(session))
                     .arg(userMdu)
                     .arg(user)
                     .arg(time)
                     .arg(ended)));
    }
    static QString Identities(const char* session)
    {
        auto& map = xInternet::SessionMap();
        auto it = map.find(QString::fromLatin1(session));
        if (it == map.end())
            return QStringLiteral("<none>");
        QStringList parts;
        for (const CXItem* item : it->second->Identities())
            parts.append(QStringLiteral("%1:%2%3")
                             .arg(item->m_nMduID)
                             .arg(item->m_nID)
                             .arg(item == it->second->GetCurrent() ? "*" : ""));
        return parts.join(u',');
    }
};

// The item carries no new password, so saving stores an empty one, which is a reset. Both of
// teacher 5's logins, s1 and s2, are ended while teacher 6's s3 stays open. In memory, s1 keeps
// only its second identity, which becomes current.
TEST_F(WebLogins, ResetEndsEveryLoginOfTheUserAndIsLogged)
{
    // Teacher 6 starts with an empty password so the last check can tell an untouched row from a
    // written one.
    ASSERT_TRUE(
        Exec(QStringLiteral("INSERT INTO TB_TEACHER (ID,RealName,UserPassword) VALUES (5,'李明','%1'),(6,'张华','')")
                 .arg(Md5HexW(QStringLiteral("old")))));
    Login("s1", MDU_TEACHER, 5, 45000);
    Login("s2", MDU_TEACHER, 5, 45001);
    Login("s3", MDU_TEACHER, 6, 45002);
    {
        std::lock_guard lock(xInternet::SessionLock());
        auto& map = xInternet::SessionMap();
        // s1 holds two identities, so dropping the teacher one must leave the session in place; s2
        // has a login row but no map entry, which the reset must tolerate.
        map.emplace(QStringLiteral("s1"), std::make_unique<CHttpSession>(Identity(MDU_TEACHER, 5)));
        map[QStringLiteral("s1")]->AddIdentity(Identity(MDU_STUDENT, 5));
        map.emplace(QStringLiteral("s3"), std::make_unique<CHttpSession>(Identity(MDU_TEACHER, 6)));
    }
    CTestTeacher teacher;
    teacher.m_nID = 5;
    teacher.m_strName = QStringLiteral("李明");
    ASSERT_TRUE(SavePassword(teacher, m_user));
    EXPECT_EQ(QueryText(QStringLiteral("SELECT UserPassword FROM TB_TEACHER WHERE ID=5")), QString());
    // Each item is the session name followed by SessionEnd: "s11" is s1 ended, "s30" is s3 still
    // open.
    EXPECT_EQ(QueryText(QStringLiteral("SELECT GROUP_CONCAT(UserSession||SessionEnd) FROM TB_OPERLOG WHERE TypeID=0")),
              QStringLiteral("s11,s21,s30"));
    EXPECT_EQ(Identities("s1"), QStringLiteral("321:5*"));
    EXPECT_EQ(Identities("s3"), QStringLiteral("322:6*"));
    // One TypeID 6 row: the operator's ID, the module, the record, and a memo meaning "reset
    // password".
    EXPECT_EQ(QueryText(QStringLiteral(
                  "SELECT UserID||'|'||MduID||'|'||ItemID||'|'||OperMemo FROM TB_OPERLOG WHERE TypeID=6")),
              QStringLiteral("7|322|5|重置密码"));

    // Once a digest is set, the same call becomes a change: the digest is stored verbatim, and the
    // newest log row, read first by ORDER BY ID DESC, says "change password".
    ASSERT_TRUE(teacher.SetPassword(Md5HexW(QStringLiteral("new"))));
    ASSERT_TRUE(SavePassword(teacher, m_user));
    EXPECT_EQ(QueryText(QStringLiteral("SELECT UserPassword FROM TB_TEACHER WHERE ID=5")),
              Md5HexW(QStringLiteral("new")));
    EXPECT_EQ(QueryText(QStringLiteral("SELECT OperMemo FROM TB_OPERLOG WHERE TypeID=6 ORDER BY ID DESC")),
              QStringLiteral("修改密码"));

    // nothing but a digest reaches the table
    teacher.StoredPassword() = QStringLiteral("x' WHERE 1=1 --");
    // The value holds a quote and a WHERE clause; the save fails, teacher 6's empty password stays
    // as it was, and exactly one error is reported.
    EXPECT_FALSE(SavePassword(teacher, m_user));
    EXPECT_EQ(QueryText(QStringLiteral("SELECT UserPassword FROM TB_TEACHER WHERE ID=6")), QString());
    EXPECT_EQ(m_errors.reports.size(), 1u);
}

// A password change is kept only with its log row: when the log refuses it, the old password
// still works and no one is signed out.
TEST_F(WebLogins, APasswordWhoseLogRowFailsIsNotChanged)
{
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_TEACHER (ID,RealName,UserPassword) VALUES (5,'李明','%1')")
                         .arg(Md5HexW(QStringLiteral("old")))));
    Login("s1", MDU_TEACHER, 5, 45000);
    // The trigger aborts only log rows of type OPER_MDF, so the login row inserted above is
    // unaffected while the password log row is refused.
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TRIGGER NoLog BEFORE INSERT ON TB_OPERLOG WHEN NEW.TypeID=%1 "
                                    "BEGIN SELECT RAISE(ABORT,'log refused'); END")
                         .arg(OPER_MDF)));
    // RowVersion is read beforehand so the test can show the row was not rewritten at all.
    const QString version = QueryText(QStringLiteral("SELECT RowVersion FROM TB_TEACHER WHERE ID=5"));
    CTestTeacher teacher;
    teacher.m_nID = 5;
    teacher.m_strName = QStringLiteral("李明");
    ASSERT_TRUE(teacher.SetPassword(Md5HexW(QStringLiteral("new"))));
    EXPECT_FALSE(SavePassword(teacher, m_user));
    EXPECT_EQ(QueryText(QStringLiteral("SELECT UserPassword FROM TB_TEACHER WHERE ID=5")),
              Md5HexW(QStringLiteral("old")));
    EXPECT_EQ(QueryText(QStringLiteral("SELECT RowVersion FROM TB_TEACHER WHERE ID=5")), version);
    EXPECT_EQ(QueryText(QStringLiteral("SELECT SessionEnd FROM TB_OPERLOG WHERE TypeID=0")), QStringLiteral("0")); // still signed in
    ASSERT_EQ(m_errors.reports.size(), 1u);
    // The report carries the trigger's own message, so the database's reason reaches the error
    // list.
    EXPECT_TRUE(m_errors.reports[0].message.contains(QStringLiteral("log refused")));
}

// A person deleted or merged away while a frame still shows them: their password is not
// "reset", and neither the log nor anybody's sign-in says otherwise.
TEST_F(WebLogins, APasswordOfAPersonNoLongerStoredIsAFailure)
{
    Login("s1", MDU_TEACHER, 5, 45000);
    // The count is taken after the login row, so only rows the save might add are compared.
    const QString logged = QueryText(QStringLiteral("SELECT COUNT(*) FROM TB_OPERLOG"));
    CTestTeacher teacher;
    teacher.m_nID = 5; // no such row
    teacher.m_strName = QStringLiteral("李明");
    // There is no TB_TEACHER row 5, so the save fails rather than reporting a reset; the error
    // says the person no longer exists.
    EXPECT_FALSE(SavePassword(teacher, m_user));
    EXPECT_EQ(QueryText(QStringLiteral("SELECT COUNT(*) FROM TB_OPERLOG")), logged);
    EXPECT_EQ(QueryText(QStringLiteral("SELECT SessionEnd FROM TB_OPERLOG WHERE TypeID=0")), QStringLiteral("0"));
    ASSERT_EQ(m_errors.reports.size(), 1u);
    EXPECT_TRUE(m_errors.reports[0].message.contains(QStringLiteral("已不存在"))) << m_errors.reports[0].message.toStdString();
}

// The built-in administrator's password lives in the settings: it too is kept only with its
// log row, and a setting that cannot be written is a failure, with the old password still in
// place, no log row and no one signed out.
TEST_F(WebLogins, AnAdministratorPasswordThatCannotBeStoredIsNotChanged)
{
    // The administrator's password is read from the Global/AdminMD5Pwd setting, and is empty when
    // unset.
    const auto adminPassword = [] {
        return ReadSetting(QStringLiteral("Global"), QStringLiteral("AdminMD5Pwd"), QString());
    };
    CXItem admin;
    admin.m_nMduID = MDU_TEACHER;
    admin.m_nID = 0;
    ASSERT_TRUE(admin.SetPassword(Md5HexW(QStringLiteral("old"))));
    // A first successful save gives the setting a known old value, so the later save in each case
    // rewrites an existing value.
    ASSERT_TRUE(SavePassword(admin, m_user));
    // Each case blocks one half of the change: the write to TB_PROFILE, or the insert of the
    // TypeID 6 log row.
    const struct
    {
        const char* refused;
        const char* trigger;
    } cases[] = {
        {"the setting", "CREATE TRIGGER NoSetting BEFORE UPDATE ON TB_PROFILE BEGIN SELECT RAISE(ABORT,'setting "
                        "refused'); END"},
        {"the log row", "CREATE TRIGGER NoLog BEFORE INSERT ON TB_OPERLOG WHEN NEW.TypeID=6 BEGIN SELECT "
                        "RAISE(ABORT,'log refused'); END"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        // Each pass adds a fresh login for record 0 and deletes it at the end, so MIN(SessionEnd)
        // sees only this pass's login.
        Login("s0", MDU_TEACHER, 0, 45000);
        ASSERT_TRUE(Exec(QString::fromUtf8(c.trigger)));
        const int logged = QueryText(QStringLiteral("SELECT COUNT(*) FROM TB_OPERLOG WHERE TypeID=6")).toInt();
        // Reports from the first save or an earlier pass are cleared so the count below belongs to
        // this attempt alone.
        m_errors.reports.clear();
        ASSERT_TRUE(admin.SetPassword(Md5HexW(QStringLiteral("new"))));
        EXPECT_FALSE(SavePassword(admin, m_user));
        EXPECT_EQ(adminPassword(), Md5HexW(QStringLiteral("old")));
        EXPECT_EQ(QueryText(QStringLiteral("SELECT COUNT(*) FROM TB_OPERLOG WHERE TypeID=6")).toInt(), logged);
        EXPECT_EQ(QueryText(QStringLiteral("SELECT MIN(SessionEnd) FROM TB_OPERLOG WHERE TypeID=0")),
                  QStringLiteral("0")); // still signed in
        EXPECT_EQ(m_errors.reports.size(), 1u);
        // Only one of the two triggers exists in a pass, hence IF EXISTS on both.
        ASSERT_TRUE(Exec(QStringLiteral("DROP TRIGGER IF EXISTS NoSetting")));
        ASSERT_TRUE(Exec(QStringLiteral("DROP TRIGGER IF EXISTS NoLog")));
        ASSERT_TRUE(Exec(QStringLiteral("DELETE FROM TB_OPERLOG WHERE TypeID=0")));
    }
}

TEST_F(WebLogins, AUserChangingTheirOwnPasswordOnThePhone)
{
    // the identity of the session is both the user and the operator, and the logout that
    // follows the change deletes it
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_TEACHER (ID,RealName,UserPassword) VALUES (7,'王老师','')")));
    CXItem* identity = Identity(MDU_TEACHER, 7);
    identity->m_strName = QStringLiteral("王老师");
    {
        std::lock_guard lock(xInternet::SessionLock());
        xInternet::SessionMap().emplace(QStringLiteral("s7"), std::make_unique<CHttpSession>(identity));
    }
    ASSERT_TRUE(identity->SetPassword(Md5HexW(QStringLiteral("mine"))));
    // The same object is both the person saved and the operator, so the log row shows 7 as both
    // UserID and ItemID; after this call the test reads only tables and never touches identity
    // again.
    ASSERT_TRUE(SavePassword(*identity, *identity));
    EXPECT_EQ(QueryText(QStringLiteral("SELECT UserPassword FROM TB_TEACHER WHERE ID=7")),
              Md5HexW(QStringLiteral("mine")));
    EXPECT_EQ(QueryText(QStringLiteral("SELECT UserID||'|'||ItemID||'|'||OperMemo FROM TB_OPERLOG WHERE TypeID=6")),
              QStringLiteral("7|7|修改密码"));
}

// The built-in administrator is the teacher module's record 0, whatever it is called; a
// teacher or student named "Admin" in any case keeps their password in their own row and
// cannot overwrite the administrator's.
TEST_F(WebLogins, OnlyTheBuiltInAdministratorGoesToTheSettings)
{
    // The mixed-case names 'aDMin' and 'Admin' show that no spelling of the name, in any case, is
    // taken for the administrator.
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_TEACHER (ID,RealName) VALUES (5,'aDMin')")));
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_STUDENT (ID,RealName) VALUES (6,'Admin')")));
    const auto adminPassword = [] {
        return ReadSetting(QStringLiteral("Global"), QStringLiteral("AdminMD5Pwd"), QString());
    };
    CTestTeacher namesake;
    namesake.m_nID = 5;
    namesake.m_strName = QStringLiteral("aDMin");
    ASSERT_TRUE(namesake.SetPassword(Md5HexW(QStringLiteral("teacher"))));
    ASSERT_TRUE(SavePassword(namesake, m_user));
    EXPECT_EQ(QueryText(QStringLiteral("SELECT UserPassword FROM TB_TEACHER WHERE ID=5")),
              Md5HexW(QStringLiteral("teacher")));
    // The setting keeps its empty default because the namesake's password went only to TB_TEACHER.
    EXPECT_EQ(adminPassword(), QString());

    CTestStudent student;
    student.m_nID = 6;
    student.m_strName = QStringLiteral("Admin");
    ASSERT_TRUE(student.SetPassword(Md5HexW(QStringLiteral("student"))));
    ASSERT_TRUE(SavePassword(student, m_user));
    EXPECT_EQ(QueryText(QStringLiteral("SELECT UserPassword FROM TB_STUDENT WHERE ID=6")),
              Md5HexW(QStringLiteral("student")));
    EXPECT_EQ(adminPassword(), QString());

    CXItem admin;
    admin.m_nMduID = MDU_TEACHER;
    admin.m_nID = 0;
    admin.m_strName = QStringLiteral("管理员"); // the name does not decide
    ASSERT_TRUE(admin.SetPassword(Md5HexW(QStringLiteral("secret"))));
    // Teacher module with record 0 is what sends the save to the setting; the two namesakes' rows
    // keep their own digests.
    ASSERT_TRUE(SavePassword(admin, m_user));
    EXPECT_EQ(adminPassword(), Md5HexW(QStringLiteral("secret")));
    EXPECT_EQ(QueryText(QStringLiteral("SELECT UserPassword FROM TB_TEACHER WHERE ID=5")),
              Md5HexW(QStringLiteral("teacher")));
    EXPECT_EQ(QueryText(QStringLiteral("SELECT UserPassword FROM TB_STUDENT WHERE ID=6")),
              Md5HexW(QStringLiteral("student")));
}

TEST_F(WebLogins, LogoutEverywhereWithAnOperatorIsLogged)
{
    Login("s1", MDU_STUDENT, 9, 45000);
    // Given an operator, the logout writes a TypeID 6 row whose memo means "log out all of the
    // user's logins".
    ASSERT_TRUE(LogoutUserEverywhere(MDU_STUDENT, 9, &m_user));
    EXPECT_EQ(Count(QStringLiteral("SELECT SessionEnd FROM TB_OPERLOG WHERE TypeID=0")), 1);
    EXPECT_EQ(QueryText(QStringLiteral("SELECT OperMemo FROM TB_OPERLOG WHERE TypeID=6")),
              QStringLiteral("注销用户的所有登录"));
}

TEST_F(WebLogins, ReloadBuildsOneIdentityPerUserNewestCurrent)
{
    ASSERT_TRUE(Exec(
        QStringLiteral(
            "INSERT INTO TB_TEACHER (ID,RealName,RightRole,RightData,UserPassword) VALUES (5,'李明',1,'<r/>','%1');"
            "INSERT INTO TB_STUDENT (ID,RealName) VALUES (9,'小红');")
            .arg(Md5HexW(QStringLiteral("pw")))));
    // s1 has two teacher-5 logins and a newer student-9 login. The reload keeps one identity per
    // user and dates the teacher by its newest login, 45001. The newest login overall becomes
    // current, and here it is listed first.
    Login("s1", MDU_TEACHER, 5, 45000);
    Login("s1", MDU_TEACHER, 5, 45001);
    Login("s1", MDU_STUDENT, 9, 45002); // the newest
    // Record 0 of the teacher module needs no TB_TEACHER row: it loads as the administrator named
    // "Admin" with ROLE_ADMIN.
    Login("s2", MDU_TEACHER, 0, 45003);
    // Ended logins and logins without a session name create no session, so only s1 and s2 appear
    // in the map.
    Login("s4", MDU_TEACHER, 5, 45004, 1); // ended
    Login("", MDU_TEACHER, 5, 45005);      // a desktop login
    OnWorker([] { LoadHttpSessions(); });
    EXPECT_EQ(Identities("s1"), QStringLiteral("321:9*,322:5"));
    EXPECT_EQ(Identities("s4"), QStringLiteral("<none>"));
    std::lock_guard lock(xInternet::SessionLock());
    auto& map = xInternet::SessionMap();
    EXPECT_EQ(map.size(), 2u);
    const CXItem* admin = map[QStringLiteral("s2")]->GetCurrent();
    EXPECT_EQ(admin->m_strName, QStringLiteral("Admin"));
    EXPECT_EQ(admin->RightRole(), ROLE_ADMIN);
    // Index 1 is the teacher because the newest identity, the student, sits at index 0. The
    // teacher's name, role, rights data and password come from TB_TEACHER, with RightRole 1
    // reading back as ROLE_OPERATOR.
    const CXItem* teacher = map[QStringLiteral("s1")]->Identities().GetAt(1);
    EXPECT_EQ(teacher->m_strName, QStringLiteral("李明"));
    EXPECT_EQ(teacher->RightRole(), ROLE_OPERATOR);
    EXPECT_EQ(teacher->RightData(), QStringLiteral("<r/>"));
    EXPECT_EQ(teacher->StoredPassword(), Md5HexW(QStringLiteral("pw")));
    EXPECT_EQ(teacher->LoginSession(), QStringLiteral("s1"));
    EXPECT_DOUBLE_EQ(teacher->m_dtDate.Day(), 45001);
}

TEST_F(WebLogins, StopEventEndsTheReload)
{
    Login("s2", MDU_TEACHER, 0, 45003);
    // With the stop event already set, the reload adds nothing even though s2 is a live login;
    // TearDown resets the event.
    xInternet::WebStopEvent().Set();
    OnWorker([] { LoadHttpSessions(); });
    std::lock_guard lock(xInternet::SessionLock());
    EXPECT_TRUE(xInternet::SessionMap().empty());
}

using Photos = RecordDb;

// White image with one blue pixel per row at x = y % w, a diagonal that wraps when the image is
// taller than it is wide; 400x300 gives a line from (0,0) to (299,299).
QImage Picture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(Qt::white);
    for (int y = 0; y < h; ++y)
        image.setPixelColor(y % w, y, Qt::blue);
    return image;
}

TEST_F(Photos, LogoIsShrunkStoredAndLoadedBack)
{
    CXImage logo;
    logo.SetImage(Picture(400, 300));
    // A logo with module and person 0, flag true and 100 as the last argument. The loaded image is
    // 100 high and keeps its aspect ratio: 400 * 100 / 300 = 133.3, so 133 wide.
    const int id = SaveToDB(logo, 0, 0, true, 100);
    ASSERT_GT(id, 0);
    // SaveToDB writes the new row's ID into the image as well as returning it.
    EXPECT_EQ(logo.m_nPhotoID, id);
    QByteArray stored;
    ReadBinaryColumn(QStringLiteral("TB_PHOTO"), QStringLiteral("Photo"), id, stored);
    EXPECT_TRUE(stored.startsWith("\x89PNG")); // transparent white: 32 bits, PNG

    CXImage loaded;
    loaded.m_nPhotoID = id;
    LoadFromDB(loaded, 0);
    EXPECT_EQ(loaded.GetWidth(), 133);
    EXPECT_EQ(loaded.GetHeight(), 100);
    EXPECT_EQ(loaded.GetBPP(), 32);

    CXImage photo;
    photo.SetImage(Picture(40, 30));
    // A person's photo, with a false flag and 0 as the last argument, is stored as JPEG, shown by
    // its first two bytes FFD8, together with the module and person it belongs to.
    const int photoId = SaveToDB(photo, MDU_STUDENT, 5, false, 0);
    EXPECT_EQ(
        QueryText(QStringLiteral("SELECT MduID||'|'||PersonID||'|'||hex(substr(Photo,1,2)) FROM TB_PHOTO WHERE ID=%1")
                      .arg(photoId)),
        QStringLiteral("321|5|FFD8")); // JPEG

    CXImage none;
    // An image with no photo ID loads as a null image and reports no error.
    LoadFromDB(none, 0);
    EXPECT_TRUE(none.IsNull());
    EXPECT_TRUE(m_errors.reports.empty());
}

TEST_F(Photos, WithoutALimitPhotosShrinkToTheSizePreference)
{
    // Arithmetic noise, so the encoded photo stays large and the size preference has to shrink the
    // image itself.
    QImage noise(300, 300, QImage::Format_RGB888);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            noise.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x ^ y) % 256));
    auto& app = CFakeAppServices::Installed();
    // ImgSizeMax is the preference used when the last argument is 0; it is cleared right after the
    // save, before any assertion can return early and leave it set.
    app.setup[QStringLiteral("ImgSizeMax")] = 4;
    CXImage photo;
    photo.SetImage(noise);
    const int id = SaveToDB(photo, MDU_STUDENT, 5, false, 0);
    app.setup.clear();
    ASSERT_GT(id, 0);
    EXPECT_LT(photo.GetWidth(), 300);
    QByteArray stored;
    ReadBinaryColumn(QStringLiteral("TB_PHOTO"), QStringLiteral("Photo"), id, stored);
    // The stored bytes are exactly the encoded size the image reports through GetBytes.
    EXPECT_EQ(stored.size(), photo.GetBytes());
}

TEST_F(Photos, UnusedLogosGoPhotosStay)
{
    // Rows 1 to 3 are logos (module and person 0); row 4 belongs to a person and must survive both
    // clean-ups.
    ASSERT_TRUE(
        Exec(QStringLiteral("INSERT INTO TB_PHOTO (ID,MduID,PersonID) VALUES (1,0,0),(2,0,0),(3,0,0),(4,321,5)")));
    auto& app = CFakeAppServices::Installed();
    // StdLogoID keeps logo 2 in use; once the setting is cleared, no logo is referenced and all
    // three logos go.
    app.setup[QStringLiteral("StdLogoID")] = 2;
    DeleteUnusedLogos();
    EXPECT_EQ(QueryText(QStringLiteral("SELECT GROUP_CONCAT(ID) FROM TB_PHOTO")), QStringLiteral("2,4"));
    app.setup.clear();
    DeleteUnusedLogos();
    EXPECT_EQ(QueryText(QStringLiteral("SELECT GROUP_CONCAT(ID) FROM TB_PHOTO")), QStringLiteral("4"));
}

TEST_F(Photos, BinaryColumnsByRow)
{
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_PHOTO (ID) VALUES (1)")));
    // Three bytes with a NUL in the middle, so a copy that stopped at the first zero would fail
    // the comparison.
    const QByteArray bytes("a\0b", 3);
    EXPECT_TRUE(WriteBinaryColumn(nullptr, QStringLiteral("TB_PHOTO"), QStringLiteral("Photo"), 1, bytes));
    QByteArray read("untouched");
    // For ID 0 the call returns true and leaves the buffer untouched.
    EXPECT_TRUE(ReadBinaryColumn(QStringLiteral("TB_PHOTO"), QStringLiteral("Photo"), 0, read));
    EXPECT_EQ(read, QByteArray("untouched"));
    EXPECT_TRUE(ReadBinaryColumn(QStringLiteral("TB_PHOTO"), QStringLiteral("Photo"), 1, read));
    EXPECT_EQ(read, bytes);
    // a row that is not there has no bytes; a read that fails says so
    EXPECT_TRUE(ReadBinaryColumn(QStringLiteral("TB_PHOTO"), QStringLiteral("Photo"), 2, read));
    EXPECT_TRUE(read.isEmpty());
    read = "untouched";
    // A missing table makes the read fail and empties the buffer, yet, as the empty report list
    // below shows, reads file no error reports.
    EXPECT_FALSE(ReadBinaryColumn(QStringLiteral("TB_NONE"), QStringLiteral("Photo"), 1, read));
    EXPECT_TRUE(read.isEmpty());
    EXPECT_TRUE(m_errors.reports.empty());

    // Writing to a row that does not exist fails and, unlike the reads, files one report whose
    // task means "save binary data".
    EXPECT_FALSE(WriteBinaryColumn(nullptr, QStringLiteral("TB_PHOTO"), QStringLiteral("Photo"), 2, bytes));
    ASSERT_EQ(m_errors.reports.size(), 1u);
    EXPECT_EQ(m_errors.reports[0].task, QStringLiteral("保存二进制数据"));
}

} // namespace
