/*
 * Tests CDBSetup, the preferences record: built-in defaults, loading stored values from
 * TB_PROFILE, saving only what changed, logging each change to TB_OPERLOG, merging edits saved in
 * turn, logo resets, computed version fields, validation, option lists, field access and group
 * resets. The SetupRecord fixture gives each test a TempDatabase and installs a freshly loaded
 * CDBSetup as the current preferences through SetCurrentSetup, so the effect of a Save can be read
 * from m_current. TearDown puts the previous setup back. Edits follow one order: BeginEdit, change
 * fields, then Save with the m_admin operator. The Wx refresh events are process-wide state that
 * SetUp resets before each test.
 */
#include "BinaryColumns.h"
#include "CDBSetup.h"
#include "CDBOperLog.h"
#include "CHead.h"
#include "CXImage.h"
#include "DbTestSupport.h"
#include "OpenDatabase.h"
#include "Settings.h"
#include "TestSupport.h"
#include "Version.h"
#include "VersionDocument.h"
#include "XAppServices.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Counts Global-section profile rows for one key. 0 means nothing is stored, which for a setup
// field means it sits at its default. The key is formatted straight into the query text.
int Rows(const char* key)
{
    return static_cast<int>(
        QueryNumber(QStringLiteral("SELECT COUNT(*) FROM TB_PROFILE WHERE SecName='Global' AND KeyName='%1'")
                        .arg(QLatin1String(key))));
}

// Counts operation-log rows of the log type that setup saves write, as the tests below check
// against their own changes.
int SetupLogRows()
{
    return static_cast<int>(QueryNumber(QStringLiteral("SELECT COUNT(*) FROM TB_OPERLOG WHERE TypeID=9")));
}

// Looks up a setup field descriptor by its column name in the shared static field table.
const CHead* Head(const char* key) { return CDBSetup::StaticHeads()->FindByColumn(QString::fromLatin1(key)); }

// A fresh database, loaded preferences installed as the current ones, an operator.
class SetupRecord : public ::testing::Test
{
protected:
    // Order matters: the operation log's writable columns are marked before any save logs, and the
    // current setup is swapped in before a test edits, so the update Save makes to the current
    // preferences lands in m_current.
    void SetUp() override
    {
        CXDBSession session;
        session.Connect();
        // An ASSERT failing in SetUp aborts the test before its body runs.
        ASSERT_TRUE(MarkWritableColumns(session, *CDBOperLog::StaticHeads()));
        m_current.Load();
        // SetCurrentSetup returns the setup that was installed before. TearDown reinstalls it, so
        // m_current is not left installed once the fixture is destroyed.
        m_previous = SetCurrentSetup(&m_current);
        m_admin.m_nMduID = 322;
        m_admin.m_strName = QStringLiteral("Admin");
        m_admin.RightRole() = ROLE_ADMIN;
        // The refresh event is shared by the whole process; resetting it keeps one test's request
        // from showing up in another test's IsSet checks.
        WxRefreshEvent().Reset();
    }
    void TearDown() override { SetCurrentSetup(m_previous); }

    // Declared first, so the temporary database is constructed before the setup members and
    // destroyed after them.
    TempDatabase m_db;
    CDBSetup m_current;
    CDBSetup* m_previous = nullptr;
    CXItem m_admin;
};

TEST_F(SetupRecord, LoadsDefaultsAndKeepsNoRowForAValueAtItsDefault)
{
    EXPECT_EQ(m_current.m_strKeyFmtRcp, QStringLiteral("B[Y][nnnn]"));
    EXPECT_EQ(m_current.m_strKeyFmtClc, QStringLiteral("T[Y][nnnn]"));
    EXPECT_EQ(m_current.m_strDefaultPwd0, QStringLiteral("583920"));
    EXPECT_EQ(m_current.m_strDefaultPwd1, QStringLiteral("740316"));
    EXPECT_EQ(m_current.m_nRcdAdvance, 180);
    EXPECT_EQ(m_current.m_nWarnRemained, 3);
    EXPECT_EQ(m_current.m_nDefaultDur0, 90);
    EXPECT_EQ(m_current.m_nLoginTimeout, 5);
    EXPECT_EQ(m_current.m_nBackupHold, 180);
    EXPECT_EQ(m_current.m_strBackupPath, QStringLiteral("backup"));
    EXPECT_EQ(m_current.GetStatusLevel(), ST_NONE);

    // Saving a value equal to its default removes its row instead of storing it. 30 writes one
    // RcdAdvance row, going back to 180 leaves none, and a fresh Load still reads 180 from the
    // built-in default.
    CDBSetup edit;
    edit.BeginEdit();
    edit.m_nRcdAdvance = 30;
    edit.Save(m_admin);
    EXPECT_EQ(Rows("RcdAdvance"), 1);
    edit.m_nRcdAdvance = 180;
    edit.Save(m_admin);
    EXPECT_EQ(Rows("RcdAdvance"), 0);
    CDBSetup loaded;
    loaded.Load();
    EXPECT_EQ(loaded.m_nRcdAdvance, 180);

    // stored numbers are read by their leading digits, unclamped; no digits read as 0
    WriteSetting(QStringLiteral("Global"), QStringLiteral("WarnRemained"), QStringLiteral("45x"));
    WriteSetting(QStringLiteral("Global"), QStringLiteral("ImgSizeMax"), QStringLiteral("abc"));
    // Reloading into the same object picks up the raw stored texts: '45x' loads as 45 and 'abc' as
    // 0.
    loaded.Load();
    EXPECT_EQ(loaded.m_nWarnRemained, 45);
    EXPECT_EQ(loaded.m_nImgSizeMax, 0);
}

TEST_F(SetupRecord, SavingWithoutChangesWritesAndLogsNothing)
{
    const int logRows = SetupLogRows();
    CDBSetup edit;
    edit.BeginEdit();
    edit.Save(m_admin);
    EXPECT_EQ(SetupLogRows(), logRows);
    // DatabaseVersion is left out of the count because that key may be present apart from any
    // setup save. Any other Global row would mean the unchanged save wrote something.
    EXPECT_EQ(QueryNumber(QStringLiteral(
                  "SELECT COUNT(*) FROM TB_PROFILE WHERE SecName='Global' AND KeyName<>'DatabaseVersion'")),
              0);
    // No Wx key changed, so no token refresh is requested.
    EXPECT_FALSE(WxRefreshEvent().IsSet());
}

TEST_F(SetupRecord, EachChangeIsStoredAndLoggedAsTheFieldShowsIt)
{
    CDBSetup edit;
    edit.BeginEdit();
    edit.m_nRcdAdvance = 30;
    edit.m_strBackupPath.clear();
    edit.Save(m_admin);
    // Memos are ordered by log ID, so the expected text also fixes the order in which changes are
    // logged. The emptied backup path is logged with the text the field shows for an empty value,
    // not with an empty string.
    EXPECT_EQ(
        QueryText(QStringLiteral(
            "SELECT GROUP_CONCAT(OperMemo, '|') FROM (SELECT OperMemo FROM TB_OPERLOG WHERE TypeID=9 ORDER BY ID)")),
        QStringLiteral("可提前考勤：30 天|备份路径：同软件安装位置"));
    // Save updates the installed current setup as well as the database.
    EXPECT_EQ(m_current.m_nRcdAdvance, 30);
    EXPECT_TRUE(m_current.m_strBackupPath.isEmpty());
}

// Two editors start from the same preferences; the second save must not write back the
// value the first one changed.
TEST_F(SetupRecord, TwoEditsSavedInTurnKeepEachOthersChanges)
{
    CDBSetup desktop, phone;
    desktop.BeginEdit();
    phone.BeginEdit();
    // If Save wrote every field instead of only those that differ from what this editor began
    // with, the phone's save would write back the old RcdAdvance.
    desktop.m_nRcdAdvance = 30;
    phone.m_strLtdTitle = QStringLiteral("晨曦艺术");
    desktop.Save(m_admin);
    phone.Save(m_admin);

    EXPECT_EQ(m_current.m_nRcdAdvance, 30);
    EXPECT_EQ(m_current.m_strLtdTitle, QStringLiteral("晨曦艺术"));
    CDBSetup loaded;
    loaded.Load();
    EXPECT_EQ(loaded.m_nRcdAdvance, 30);
    EXPECT_EQ(loaded.m_strLtdTitle, QStringLiteral("晨曦艺术"));
    // One log row per save, since each editor changed one field.
    EXPECT_EQ(SetupLogRows(), 2);

    // the same edit saved again starts from what it saved
    desktop.m_nWarnRemained = 5;
    // After its first save the desktop edit's baseline is what it saved. This save therefore logs
    // only WarnRemained and leaves the title the phone saved untouched.
    desktop.Save(m_admin);
    EXPECT_EQ(m_current.m_strLtdTitle, QStringLiteral("晨曦艺术"));
    EXPECT_EQ(SetupLogRows(), 3);
}

TEST_F(SetupRecord, ChangedWeChatKeysAskTheTokenThreadAndWaitForIt)
{
    // For as long as this object lives, a token thread counts as running, so Save waits for the
    // refreshed event.
    const XWxTokenRunning running; // the thread below stands in for the token thread
    // Answers the refresh request by setting the refreshed event, as the token thread would. If no
    // request comes within kPatience, the thread ends without answering.
    std::thread token([] {
        if (WxRefreshEvent().Wait(kPatience))
            WxRefreshedEvent().Set();
    });
    CDBSetup edit;
    edit.BeginEdit();
    edit.m_strWxAppSecret = QStringLiteral("s3cret");
    const auto start = std::chrono::steady_clock::now();
    edit.Save(m_admin);
    token.join();
    // Save must return once the answer arrives, well inside this bound.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(9));
    EXPECT_EQ(m_current.m_strWxAppSecret, QStringLiteral("s3cret"));
    // Save consumed the answer while waiting, so none is left set for a later save.
    EXPECT_FALSE(WxRefreshedEvent().IsSet());
}

// Resetting the logos and saving makes the built-in pictures current again and removes the
// uploaded picture's row.
TEST_F(SetupRecord, ResettingTheLogosBringsBackTheBuiltInPictures)
{
    CXImage uploaded;
    QImage picture(30, 10, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    uploaded.SetImage(picture);
    // A nonzero row id means the picture was stored. That id is what the logo field holds after
    // the edit is saved.
    const int row = SaveToDB(uploaded, 0, 0, false, 100);
    ASSERT_NE(row, 0);
    CDBSetup edit;
    edit.BeginEdit();
    edit.m_imgStdLogo.CopyFrom(uploaded);
    edit.Save(m_admin);
    ASSERT_EQ(m_current.m_imgStdLogo.m_nPhotoID, row);

    CDBSetup reset;
    reset.BeginEdit();
    // Resets the fields of the LOGO group on this edit; the later Save writes the reset and its
    // log line.
    reset.ResetGroup(QStringLiteral("LOGO"));
    reset.Save(m_admin);
    EXPECT_EQ(m_current.m_imgStdLogo.m_nPhotoID, 0);
    EXPECT_FALSE(m_current.m_imgStdLogo.IsNull());
    // Height 100 tells the built-in picture apart from the upload, which is 10 pixels high.
    EXPECT_EQ(m_current.m_imgStdLogo.GetHeight(), 100); // the built-in picture, not the upload
    // The reset save also removes the photo row that the uploaded logo used.
    EXPECT_EQ(QueryNumber(QStringLiteral("SELECT COUNT(*) FROM TB_PHOTO WHERE MduID=0 AND PersonID=0")), 0);
    EXPECT_EQ(QueryText(QStringLiteral("SELECT OperMemo FROM TB_OPERLOG WHERE TypeID=9 ORDER BY ID DESC LIMIT 1")),
              QStringLiteral("小：默认"));
}

// The two computed version fields: the own version, and the newest one known.
TEST(SetupFields, CurrentAndLatestVersion)
{
    // The shared field table lists the update group's two fields in display order. The test
    // depends on current version coming before latest version.
    const CHeads* heads = CDBSetup::StaticHeads();
    std::vector<const CHead*> versions;
    for (int i = 0; i < heads->GetSize(); ++i)
        if (heads->GetAt(i)->m_strGroup == QStringLiteral("软件更新"))
            versions.push_back(heads->GetAt(i));
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[0]->m_strName, QStringLiteral("当前版本"));
    EXPECT_EQ(versions[1]->m_strName, QStringLiteral("最新版本"));
    // A default-constructed setup is enough, because both fields are computed rather than loaded.
    const CDBSetup setup;
    const QString own = FormatVersion(GetOwnFileVersion());
    EXPECT_EQ(setup.FormatText(versions[0], true, true, true), own);
    // With no newer version known, the latest field falls back to the program's own version.
    EXPECT_EQ(setup.FormatText(versions[1], true, true, true), own); // nothing newer known
    // The newest known version comes from the lastversion attribute of the files element. Clearing
    // it at the end keeps this process-wide value away from other tests.
    SetLatestVersionXml(QStringLiteral("<r><files lastversion=\"200.1.2.3\"/></r>"));
    EXPECT_EQ(setup.FormatText(versions[1], true, true, true), QStringLiteral("200.1.2.3"));
    EXPECT_EQ(setup.FormatText(versions[0], true, true, true), own);
    SetLatestVersionXml(QString());
}

// Without a token thread in this run nothing would answer: the save leaves the request for
// a thread that starts later and does not wait. The AppSecret is logged as changed, never
// with its value.
TEST_F(SetupRecord, ChangedWeChatKeysWithoutATokenThreadDoNotWaitAndHideTheSecret)
{
    ASSERT_FALSE(XWxTokenRunning::Any());
    WxRefreshedEvent().Set(); // an answer nobody waited for: a wait would take it
    CDBSetup edit;
    edit.BeginEdit();
    edit.m_strWxAppID = QStringLiteral("wx0123");
    edit.m_strWxAppSecret = QStringLiteral("s3cret-value");
    edit.Save(m_admin);
    EXPECT_TRUE(WxRefreshedEvent().IsSet()) << "the save waited for a token thread that does not run";
    EXPECT_TRUE(WxRefreshEvent().IsSet()) << "a token thread started later refreshes at once";
    WxRefreshedEvent().Reset();
    EXPECT_EQ(m_current.m_strWxAppSecret, QStringLiteral("s3cret-value"));
    EXPECT_EQ(QueryText(QStringLiteral("SELECT COUNT(*) FROM TB_OPERLOG WHERE OperMemo LIKE '%s3cret%'")),
              QStringLiteral("0"));
    EXPECT_EQ(
        QueryText(QStringLiteral("SELECT COUNT(*) FROM TB_OPERLOG WHERE TypeID=9 AND OperMemo='AppSecret：已修改'")),
        QStringLiteral("1"));
    EXPECT_EQ(SetupLogRows(), 2); // the AppID is no secret and logged as it is
}

TEST(SetupFields, NumberPatternsNeedACounterPart)
{
    const struct
    {
        const char* pattern;
        bool ok;
    } cases[] = {{"B[Y][nnnn]", true}, {"B[Y]", false}, {"Bn][n", true}, {"B[nnn", false}, {"", false}};
    for (const auto& c : cases) {
        CDBSetup setup;
        setup.m_strKeyFmtRcp = QString::fromUtf8(c.pattern);
        // Any level below ST_STOP counts as accepted. A rejection leaves its message in
        // GetErrorText.
        const int level = setup.Validate(nullptr, false);
        EXPECT_EQ(level < ST_STOP, c.ok) << c.pattern;
        if (!c.ok) {
            EXPECT_EQ(setup.GetErrorText(), QStringLiteral("应包含一个形同 “[n…]” 的顺序编号部分！")) << c.pattern;
        }
    }
}

// The open-with choices name what this desktop runs for each stored value (the values stay
// 0..3 and 0..4), and no program of another system.
TEST(SetupFields, OpenWithChoicesNameThePlatformsPrograms)
{
    CDBSetup setup;
    const struct
    {
        const char* caption;
        qsizetype count;
        const char* program; // what value 1 starts
    } cases[] = {{"表格文件打开方式", 4, "LibreOffice Calc"}, {"模板文件打开方式", 5, "LibreOffice Writer"}};
    for (const auto& c : cases) {
        const CHead* head = CDBSetup::StaticHeads()->FindByCaption(QString::fromUtf8(c.caption));
        ASSERT_NE(head, nullptr) << c.caption;
        QStringList texts;
        QList<int> values;
        // Fills two parallel lists: display texts and the values stored for them.
        setup.GetOptions(head, texts, values);
        ASSERT_EQ(texts.size(), c.count) << c.caption;
        // Values must equal their index, so rows stored earlier keep their meaning: 0..3 for the
        // spreadsheet field and 0..4 for the template field.
        for (int i = 0; i < values.size(); ++i)
            EXPECT_EQ(values[i], i) << c.caption; // the stored values mean what they meant
        EXPECT_EQ(texts[0], QStringLiteral("系统默认"));
        EXPECT_EQ(texts[1], QString::fromUtf8(c.program));
        EXPECT_TRUE(texts[2].startsWith(QStringLiteral("WPS")));
        EXPECT_EQ(texts.back(), QStringLiteral("打开所在文件夹并选中"));
        // Checked on the joined text, so a match anywhere inside an entry counts.
        for (const char* foreign : {"Windows", "写字板"})
            EXPECT_FALSE(texts.join(u'|').contains(QString::fromUtf8(foreign))) << c.caption << " " << foreign;
        // These names are checked only as whole entries.
        for (const char* program : {"Excel", "Word"})
            EXPECT_FALSE(texts.contains(QString::fromUtf8(program))) << c.caption << " " << program;
    }
}

TEST(SetupFields, ClassFormHidesTheDurationItExcludes)
{
    CDBSetup setup;
    const struct
    {
        int form, dur0, dur1;
    } cases[] = {{0, 1, 1}, {1, 1, 1}, {2, 1, -1}, {3, -1, 1}};
    for (const auto& c : cases) {
        setup.m_nLtdClassForm = c.form;
        EXPECT_EQ(setup.GetAccess(Head("DefaultDur0"), nullptr), c.dur0) << c.form;
        EXPECT_EQ(setup.GetAccess(Head("DefaultDur1"), nullptr), c.dur1) << c.form;
    }
}

TEST(SetupFields, ResettingAGroupTouchesOnlyItsFields)
{
    CDBSetup setup;
    setup.m_nBackupDays = 7;
    setup.m_nBackupHold = 30;
    setup.m_strBackupPath = QStringLiteral("/tmp/b");
    setup.m_nRcdAdvance = 10;
    setup.m_strLtdTitle = QStringLiteral("x");
    // Only the named group's three backup fields go back to their defaults 1, 180 and 'backup'.
    // RcdAdvance and the title keep 10 and 'x'.
    setup.ResetGroup(QStringLiteral("数据库备份"));
    EXPECT_EQ(setup.m_nBackupDays, 1);
    EXPECT_EQ(setup.m_nBackupHold, 180);
    EXPECT_EQ(setup.m_strBackupPath, QStringLiteral("backup"));
    EXPECT_EQ(setup.m_nRcdAdvance, 10);
    EXPECT_EQ(setup.m_strLtdTitle, QStringLiteral("x"));
    // An empty group name reaches fields outside any one group: RcdAdvance goes back to 180.
    setup.ResetGroup(QString());
    EXPECT_EQ(setup.m_nRcdAdvance, 180);
}

} // namespace
