// The web routes that change records, print, change the preferences and update, on the
// fixture school: who may use them, what they store, and what they must never store.
#include "CDBCollect.h"
#include "CDBCollectItem.h"
#include "CDBSetup.h"
#include "CDBStudent.h"
#include "CDBStudentAccount.h"
#include "CDBTeacherAccount.h"
#include "CDBTeacher.h"
#include "CDBTeacherResume.h"
#include "CDBTempl.h"
#include "CDBEduRcd.h"
#include "CDBEduRcdTeacher.h"
#include "CDBEduRcdStudent.h"
#include "CDBEduSch.h"
#include "CDBEduSchStudent.h"
#include "CDBReceipt.h"
#include "CDBReceiptAlter.h"
#include "CHead.h"
#include "CHttpRequest.h"
#include "ServeOnSocketPair.h"
#include "CHttpSession.h"
#include "CXDBSession.h"
#include "DatabaseBackup.h"
#include "DatabaseIdentity.h"
#include "FixtureSchool.h"
#include "FormatString.h"
#include "OpenDatabase.h"
#include "OperLog.h"
#include "RecordSql.h"
#include "TestModules.h"
#include "TransformXsl.h"
#include "RecordWriter.h"
#include "Resources.h"
#include "SchoolAudit.h"
#include "StudentMerge.h"
#include "WebRecordQuery.h"
#include "WebRoutes.h"
#include "WebUpdate.h"
#include "XPdfFileCatalog.h"

#include "CFakeAppServices.h"
#include "QueryKeys.h"

#include <gtest/gtest.h>

#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QXmlStreamReader>

#include <sys/socket.h>
#include <unistd.h>

using namespace xInternet;

namespace {

const QString kSession = QStringLiteral("00112233445566778899aabbccddeeff");

// Who is asking: no login, two students, a teacher account (role 0), an operator with some
// rights (T2: receipts query and add, class records query) and the administrator (T1).
enum class Who { Nobody, Student, OtherStudent, Teacher, Operator, Admin };

struct Answer
{
    int status = 0;
    QString body;
    // the result code of the root, or -1 without one
    int ErrId() const
    {
        const auto m = QRegularExpression(QStringLiteral("<r [^>]*errid=\"(\\d+)\"")).match(body);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    // what the page or result answered: the HTTP status, or the result code of a 200
    int Code() const { return status == 200 ? ErrId() : status; }
};

std::unique_ptr<CXItem> ReadRecord(int mduId, const CXMap& query)
{
    CXArray items(nullptr, true);
    if (!FindModule(mduId)->QueryItems(items, query, false, false) || items.GetSize() != 1)
        return nullptr;
    std::unique_ptr<CXItem> record(items.Detach(0));
    record->m_pArray = nullptr;
    return record;
}

std::unique_ptr<CXItem> ReadRecord(int mduId, int id)
{
    CXMap query;
    query.SetText(QKEY_IDS, QString::number(id));
    return ReadRecord(mduId, query);
}

int FieldPos(const CHeads* heads, const QString& column)
{
    for (int i = 0; i < heads->GetSize(); ++i)
        if (heads->GetAt(i)->m_strColumn == column)
            return i;
    ADD_FAILURE() << column.toStdString();
    return -1;
}

int FieldPosAt(const CHeads* heads, int offset, int type)
{
    for (int i = 0; i < heads->GetSize(); ++i)
        if (heads->GetAt(i)->m_nOffset == offset && heads->GetAt(i)->m_nType == type)
            return i;
    ADD_FAILURE() << offset;
    return -1;
}

int Count(const QString& sql) { return QueryText(sql).toInt(); }

class EditRoutes : public SchoolTest
{
protected:
    void SetUp() override
    {
        SchoolTest::SetUp();
        m_modules.Register({MDU_TEMPL, MDU_EDURCD, MDU_EDUSCH});
        CXDBSession session;
        session.Connect();
        ASSERT_TRUE(MarkWritableColumns(session));
        m_setup = std::make_unique<CDBSetup>();
        SetCurrentSetup(m_setup.get());
    }
    void TearDown() override
    {
        {
            std::lock_guard lock(SessionLock());
            SessionMap().clear();
        }
        SetCurrentSetup(nullptr);
        WebUpdaterLauncher().Install(nullptr);
        CFakeAppServices::Installed().user = nullptr;
        m_modules.Unregister();
        SchoolTest::TearDown();
    }

    // Puts the identity into a fresh session as the web core does when it logs one in.
    void LogIn(Who who)
    {
        std::lock_guard lock(SessionLock());
        SessionMap().clear();
        auto web = std::make_unique<CHttpSession>();
        m_user = std::make_unique<CXItem>();
        m_user->LoginSession() = kSession;
        // the identity of each, in the order of Who
        const std::pair<int, int> identities[] = {{0, 0},
                                                  {MDU_STUDENT, m_school.s1},
                                                  {MDU_STUDENT, m_school.s3},
                                                  {MDU_TEACHER, m_school.t3},
                                                  {MDU_TEACHER, m_school.t2},
                                                  {MDU_TEACHER, m_school.t1}};
        const auto [mdu, id] = identities[static_cast<int>(who)];
        if (mdu) {
            std::unique_ptr<CXItem> identity = ReadRecord(mdu, id);
            ASSERT_TRUE(identity);
            identity->CopyTo(m_user.get());
            m_user->LoginSession() = kSession;
            web->AddIdentity(identity.release());
        }
        SessionMap().emplace(kSession, std::move(web));
    }
    // An operator of our own making: role 1 with the rights given per module.
    void LogInOperator(const CXMap& rights)
    {
        LogIn(Who::Operator);
        m_user->RightData() = rights.ToXml();
    }

    // Serves one request on a thread of its own, as a connection thread would.
    Answer Call(const char* path, XParamMap params, const QByteArray& body = QByteArray(),
                const QByteArray& method = "POST", const QByteArray& origin = "http://school.lan:8080")
    {
        const QByteArray sent = ServeOnSocketPair([&](int socket) {
            OnWorker([&] {
                CHttpRequest request(socket);
                request.m_strMethod = method;
                request.m_strPath = QString::fromLatin1(path);
                request.m_strHead = method + " /" + path + " HTTP/1.1\r\nHost: school.lan:8080\r\n" +
                                    (origin.isEmpty() ? QByteArray() : "Origin: " + origin + "\r\n") + "\r\n";
                m_user->CopyTo(&request.m_user);
                request.m_user.LoginSession() = kSession;
                request.m_params = params;
                request.m_body = body;
                DispatchRequest(request);
            });
        });
        Answer answer;
        const auto status = QRegularExpression(QStringLiteral("^HTTP/1.1 (\\d+)")).match(QString::fromUtf8(sent));
        answer.status = status.hasMatch() ? status.captured(1).toInt() : 0;
        const qsizetype at = sent.indexOf("\r\n\r\n");
        answer.body = at < 0 ? QString() : QString::fromUtf8(sent.mid(at + 4));
        return answer;
    }

    static QByteArray IdQuery(int id) { return QStringLiteral("<r><x id=\"1\">%1</x></r>").arg(id).toUtf8(); }
    // The query of the class the timetable plans on the day, stored or not.
    static QString PlannedClass(int timetable, const char* day = "2026-03-18")
    {
        return QStringLiteral("<r><x id=\"333\">%1</x><x id=\"1047\">%2</x><x id=\"1048\">%2</x></r>")
            .arg(timetable)
            .arg(QLatin1String(day));
    }
    // The setcol key of the attendance of a class's student line (from 1).
    static QString AttendanceKey(int line)
    {
        return QStringLiteral("%1_%2_%3")
            .arg(FieldPosAt(CDBEduRcd::StaticHeads(), XOFFSET(CDBEduRcd, m_students), XAR))
            .arg(line)
            .arg(FieldPos(CDBEduRcdStudent::StaticHeads(), "Attence"));
    }

    int SavedTemplate(int mduId, const QString& printer)
    {
        CDBTempl templ;
        templ.m_strName = QStringLiteral("收据模板");
        templ.m_nTemplMduID = mduId;
        templ.m_templ = LoadResourceBytes(450, RT_RTF);
        templ.m_strPrinter = printer;
        EXPECT_FALSE(templ.m_templ.isEmpty());
        EXPECT_TRUE(SaveItem(nullptr, &templ, nullptr, FixtureUser()));
        return templ.m_nID;
    }

    std::unique_ptr<CXItem> m_user = std::make_unique<CXItem>();
    XTestModules m_modules;
    std::unique_ptr<CDBSetup> m_setup;
};

// --- the strict record query ---------------------------------------------------------------

TEST(WebRecordQuery, TakesIdListsAndDatesOnly)
{
    CXBase linked;
    linked.m_nMduID = MDU_STUDENT;
    linked.m_nID = 12;
    linked.m_strName = QStringLiteral("张三");
    const struct
    {
        QString xml;
        bool ok;
        QString ids; // key 1 as kept
        int single;
    } cases[] = {
        {"<r><x id=\"1\">5</x></r>", true, "5", 5},
        {"<r><x id=\"1\">5, 9</x></r>", true, "5,9", 0},
        {"<r><x id=\"1\">" + linked.GetLink().toHtmlEscaped() + "</x></r>", true, "12", 12},
        // a subquery, SQL text or an empty list in an ID list is refused
        {"<r><x id=\"1\">SELECT ID FROM TB_STUDENT</x></r>", false, "", 0},
        {"<r><x id=\"1\">5) OR (1=1</x></r>", false, "", 0},
        {"<r><x id=\"333\">1,2 --</x></r>", false, "", 0},
        {"<r><x id=\"1\"></x></r>", false, "", 0},
        // dates must be dates; other keys are dropped, and nothing left is no query
        {"<r><x id=\"1047\">2026-03-18' OR '1</x></r>", false, "", 0},
        {"<r><x id=\"1\">7</x><x id=\"1064\">' OR 1=1</x></r>", true, "7", 7},
        {"<r><x id=\"1064\">1</x></r>", false, "", 0},
        {"not xml", false, "", 0},
        // an ID is a whole number written out, in a map that parses, keyed by numbers
        {QString::fromUtf8("<r><x id=\"1\">1\0 2</x></r>", 25), false, "", 0},
        {"<r><x id=\"1\">1 2</x></r>", false, "", 0},
        {"<r><x id=\"1\">1.5</x></r>", false, "", 0},
        {"<r><x id=\"1\">0x10</x></r>", false, "", 0},
        {"<r><x id=\"1\">-4</x></r>", true, "-4", -4},
        {"<r><x id=\"1x\">5</x></r>", false, "", 0},
        {"<r><x id=\"1\">5</x>", false, "", 0},
        {"<r><x id=\"1\">5</x></r><r/>", false, "", 0},
    };
    for (const auto& c : cases) {
        CXMap query;
        EXPECT_EQ(ParseWebRecordQuery(c.xml, query), c.ok) << c.xml.toStdString();
        EXPECT_EQ(query.GetText(QKEY_IDS), c.ids) << c.xml.toStdString();
        EXPECT_FALSE(query.Has(IDC_ENABLED));
        EXPECT_EQ(SingleRecordId(query), c.single) << c.xml.toStdString();
    }
    CXMap planned;
    ASSERT_TRUE(ParseWebRecordQuery(
        "<r><x id=\"333\">4</x><x id=\"1047\">2026-03-18</x><x id=\"1048\">2026-03-18</x></r>", planned));
    EXPECT_EQ(planned.GetText(MDU_EDUSCH), "4");
    EXPECT_EQ(planned.GetText(QKEY_DATE_TO), "2026-03-18");
}

// --- who may do what --------------------------------------------------------------------

TEST_F(EditRoutes, AuthorisationOfEveryRoute)
{
    const int templ = SavedTemplate(MDU_RECEIPT, QString());
    const int namePos = FieldPos(FindModule(MDU_COURSE)->GetHeads(), QStringLiteral("RecordName"));
    const QString courseQuery = QString::fromUtf8(IdQuery(m_school.art));
    const QString nameKey = QStringLiteral("0_0_%1").arg(namePos);
    // the result for Nobody, Student, OtherStudent, Teacher, Operator, Admin
    const struct
    {
        const char* path;
        XParamMap params;
        QByteArray body;
        int expected[6];
    } cases[] = {
        {"setcol",
         {{"mduid", "328"}, {"query", courseQuery}, {"key", nameKey}},
         "美术A",
         {400, 400, 400, 400, 400, 100}},
        {"autoset", {{"mduid", "321"}}, IdQuery(m_school.s4), {400, 400, 400, 400, 400, 500}},
        {"delsub",
         {{"mduid", "322"}, {"order", "1"}, {"id", "1"}},
         IdQuery(m_school.t4),
         {400, 400, 400, 400, 400, 400}},
        {"addnew", {{"mduid", "331"}, {"update", "1"}}, {}, {400, 400, 400, 400, 200, 200}},
        {"addnew", {{"mduid", "328"}, {"update", "1"}}, {}, {400, 400, 400, 400, 400, 200}},
        {"print",
         {{"templ", QString::number(templ)}, {"id", QString::number(m_school.r1)}},
         {},
         {400, 400, 400, 400, 400, ERR_NoPrinter}},
        {"setup", {{"update", "1"}}, {}, {400, 400, 400, 400, 400, 100}},
        {"update", {}, {}, {400, 400, 400, 400, 400, ERR_FailMsg}}, // no launcher here
        {"del", {{"mduid", "328"}}, IdQuery(m_school.calligraphy), {400, 400, 400, 400, 400, 100}},
    };
    for (const auto& c : cases) {
        for (int who = 0; who < 6; ++who) {
            LogIn(static_cast<Who>(who));
            const Answer a = Call(c.path, c.params, c.body);
            const int expected = c.expected[who];
            if (expected == 200)
                EXPECT_EQ(a.status, 200) << c.path << " as " << who;
            else
                EXPECT_EQ(a.Code(), expected) << c.path << " as " << who << ": " << a.body.toStdString();
        }
    }
    EXPECT_EQ(ReadRecord(MDU_COURSE, m_school.art)->m_strName, QStringLiteral("美术A"));
    EXPECT_FALSE(ReadRecord(MDU_COURSE, m_school.calligraphy));
}

TEST_F(EditRoutes, StateChangesNeedASameOriginPost)
{
    LogIn(Who::Admin);
    const int namePos = FieldPos(FindModule(MDU_COURSE)->GetHeads(), QStringLiteral("RecordName"));
    const XParamMap setcol{{"mduid", "328"},
                           {"query", QString::fromUtf8(IdQuery(m_school.art))},
                           {"key", QStringLiteral("0_0_%1").arg(namePos)}};
    EXPECT_EQ(Call("setcol", setcol, "x", "POST", "http://evil.example").status, 403);
    EXPECT_EQ(Call("print", {{"templ", "1"}, {"id", "1"}}, {}, "POST", "http://evil.example").status, 403);
    // the forms show themselves to a GET, but store only from a same-origin POST
    EXPECT_EQ(Call("setup", {}, {}, "GET").status, 200);
    EXPECT_EQ(Call("addnew", {{"mduid", "328"}}, {}, "GET").status, 200);
    EXPECT_EQ(Call("addnew", {{"mduid", "328"}, {"save", "1"}}, {}, "POST", "http://evil.example").status, 403);
    // nor does another site fill in the form a later save would store (a GET with the form's
    // fields is refused for every form route: the route table test)
    const QString name = QStringLiteral("0_0_%1").arg(namePos);
    EXPECT_EQ(Call("addnew", {{"mduid", "328"}, {name, "evil"}}, {}, "GET").status, 405);
    EXPECT_FALSE(Call("addnew", {{"mduid", "328"}}, {}, "GET").body.contains("evil"));
    EXPECT_EQ(ReadRecord(MDU_COURSE, m_school.art)->m_strName, QStringLiteral("美术"));
    EXPECT_TRUE(ReadRecord(MDU_COURSE, m_school.calligraphy));
}

// --- changing fields ----------------------------------------------------------------------

TEST_F(EditRoutes, SetColChangesOneFieldAndKeepsWhatItDidNotRead)
{
    LogIn(Who::Admin);
    const int templ = SavedTemplate(MDU_COLLECT, QString());
    const QByteArray body = ReadRecord(MDU_TEMPL, templ)->Member<QByteArray>(XOFFSET(CDBTempl, m_templ));
    ASSERT_FALSE(body.isEmpty());
    const CHeads* heads = CDBTempl::StaticHeads();
    const XParamMap params{{"mduid", QString::number(MDU_TEMPL)},
                           {"query", QString::fromUtf8(IdQuery(templ))},
                           {"key", QStringLiteral("0_0_%1").arg(FieldPos(heads, QStringLiteral("RecordName")))}};
    const int changes = Count(FormatString(u"SELECT COUNT(*) FROM TB_OPERLOG WHERE TypeID=%d", OPER_MDF));
    EXPECT_EQ(Call("setcol", params, QStringLiteral("收费收据 二联").toUtf8()).Code(), ERR_OK);
    std::unique_ptr<CXItem> stored = ReadRecord(MDU_TEMPL, templ);
    EXPECT_EQ(stored->m_strName, QStringLiteral("收费收据 二联"));
    // the RTF body, a long text, is still there
    EXPECT_EQ(stored->Member<QByteArray>(XOFFSET(CDBTempl, m_templ)), body);
    EXPECT_EQ(Count(FormatString(u"SELECT COUNT(*) FROM TB_OPERLOG WHERE TypeID=%d", OPER_MDF)), changes + 1);

    // a stop-level message (a course named like another) refuses with its text; nothing is stored
    const Answer duplicate =
        Call("setcol",
             {{"mduid", "328"},
              {"query", QString::fromUtf8(IdQuery(m_school.art))},
              {"key", QStringLiteral("0_0_%1").arg(FieldPos(FindModule(MDU_COURSE)->GetHeads(), "RecordName"))}},
             QStringLiteral("钢琴").toUtf8());
    EXPECT_EQ(duplicate.Code(), ERR_FailMsg);
    EXPECT_TRUE(duplicate.body.contains(QStringLiteral("重复"))) << duplicate.body.toStdString();
    EXPECT_EQ(ReadRecord(MDU_COURSE, m_school.art)->m_strName, QStringLiteral("美术"));

    // a key naming no field, a record not there, a query of SQL text
    XParamMap bad = params;
    bad["key"] = "0_0_999";
    EXPECT_EQ(Call("setcol", bad, "x").Code(), 400);
    bad = params;
    bad["query"] = QString::fromUtf8(IdQuery(99999));
    EXPECT_EQ(Call("setcol", bad, "x").Code(), ERR_NotFound);
    bad["query"] = "<r><x id=\"1\">0) OR (1=1</x></r>";
    EXPECT_EQ(Call("setcol", bad, "x").Code(), 400);
    EXPECT_EQ(Call("setcol", params, "").Code(), 400);
}

// A value the field cannot hold is refused as bad input and nothing is stored: a receipt
// line's quantity, a package's valid days, a timetable's start date. The same fields take
// a proper value.
// A phone's save after the school's file was replaced under the program (a backup restored while
// it runs) is answered with the reason the page shows, not a bare failure, and writes nothing.
TEST_F(EditRoutes, ASaveIntoAReplacedFileIsAnsweredWithTheReason)
{
    LogIn(Who::Admin);
    const int templ = SavedTemplate(MDU_COLLECT, QString());
    const XParamMap params{{"mduid", QString::number(MDU_TEMPL)},
                           {"query", QString::fromUtf8(IdQuery(templ))},
                           {"key", QStringLiteral("0_0_%1").arg(FieldPos(CDBTempl::StaticHeads(), "RecordName"))}};
    const QString path = GetConnectionString();
    RememberDatabaseFile(path);
    const QString backup = path + QStringLiteral(".restored");
    ASSERT_TRUE(BackupDatabaseFile(path, backup));
    QFile restored(backup);
    ASSERT_TRUE(restored.open(QIODevice::ReadOnly));
    const QByteArray bytes = restored.readAll();
    ASSERT_TRUE(QFile::rename(backup, path + QStringLiteral(".new")) &&
                ::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(),
                         QFile::encodeName(path).constData()) == 0);
    Answer answer;
    {
        ErrorCapture errors;
        answer = Call("setcol", params, QStringLiteral("收费收据 二联").toUtf8());
    }
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.Code(), ERR_FailMsg);
    EXPECT_TRUE(answer.body.contains(DatabaseFileReplacedText())) << answer.body.toStdString();
    QFile now(path);
    ASSERT_TRUE(now.open(QIODevice::ReadOnly));
    EXPECT_EQ(now.readAll(), bytes);
    ForgetDatabaseFile();
}

TEST_F(EditRoutes, SetColRefusesAValueTheFieldCannotHold)
{
    LogIn(Who::Admin);
    const CHeads* collect = FindModule(MDU_COLLECT)->GetHeads();
    const int items = FieldPosAt(collect, XOFFSET(CDBCollect, m_items), XAR);
    const int payNum = FieldPos(CDBCollectItem::StaticHeads(), QStringLiteral("PayNum"));
    const struct
    {
        int mdu, id;
        QString key, sql;
        const char *bad, *good, *stored;
    } cases[] = {
        {MDU_COLLECT, m_school.c1, QStringLiteral("%1_1_%2").arg(items).arg(payNum),
         FormatString(u"SELECT PayNum FROM TB_COLLECT_ITEM WHERE CollectID=%d ORDER BY ID LIMIT 1", m_school.c1),
         "两个", "3", "3"},
        {MDU_CHARGE, m_school.p1,
         QStringLiteral("0_0_%1").arg(FieldPos(FindModule(MDU_CHARGE)->GetHeads(), QStringLiteral("ValidDays"))),
         FormatString(u"SELECT ValidDays FROM TB_CHARGE WHERE ID=%d", m_school.p1), "12 months", "200", "200"},
        {MDU_EDUSCH, m_school.e1,
         QStringLiteral("0_0_%1").arg(FieldPos(FindModule(MDU_EDUSCH)->GetHeads(), QStringLiteral("DateBgn"))),
         FormatString(u"SELECT date(DateBgn - 25569 + 2440587.5) FROM TB_EDUSCH WHERE ID=%d", m_school.e1), "next week",
         "2026-01-14", "2026-01-14"},
    };
    for (const auto& c : cases) {
        const QString before = QueryText(c.sql);
        const XParamMap params{
            {"mduid", QString::number(c.mdu)}, {"query", QString::fromUtf8(IdQuery(c.id))}, {"key", c.key}};
        EXPECT_EQ(Call("setcol", params, c.bad).Code(), 400) << c.bad;
        EXPECT_EQ(QueryText(c.sql), before) << c.bad;
        EXPECT_EQ(Call("setcol", params, c.good).Code(), ERR_OK) << c.good;
        EXPECT_EQ(QueryText(c.sql), QString::fromLatin1(c.stored)) << c.good;
    }
}

// A key naming a field that keeps no value of its own in the record's row (a page loaded before
// the class record's student line gained its receipt list keeps posting its memo under the
// key that list now has; a figure computed on reading; the row version) is refused as bad
// input: nothing is stored, logged, or advanced. The memo's own key stores it.
TEST_F(EditRoutes, SetColRefusesAKeyWhoseFieldKeepsNoValue)
{
    LogIn(Who::Admin);
    ASSERT_TRUE(AddFixtureClassRecords(m_school)); // the make-up class, S1 its one student
    const CHeads* record = CDBEduRcd::StaticHeads();
    const CHeads* line = CDBEduRcdStudent::StaticHeads();
    const int students = FieldPosAt(record, XOFFSET(CDBEduRcd, m_students), XAR);
    const QString memo = FormatString(u"SELECT RecordMemo FROM TB_EDURCD_STUDENT WHERE EduRcdID=%d", m_school.makeUp);
    const QString version = FormatString(u"SELECT RowVersion FROM TB_EDURCD WHERE ID=%d", m_school.makeUp);
    const QString logged = FormatString(u"SELECT COUNT(*) FROM TB_OPERLOG WHERE MduID=%d AND ItemID=%d", MDU_EDURCD,
                                        m_school.makeUp);
    const struct
    {
        const char* field;
        QString key;
    } refused[] = {
        {"the line's receipt list", QStringLiteral("%1_1_%2").arg(students).arg(
                                        FieldPosAt(line, XOFFSET(CDBEduRcdStudent, m_receipts), XAR))},
        {"the line's income, computed", QStringLiteral("%1_1_%2").arg(students).arg(FieldPos(line, "fIncome"))},
        {"the record's row version", QStringLiteral("0_0_%1").arg(FieldPos(record, "RowVersion"))},
    };
    const QString memoBefore = QueryText(memo), versionBefore = QueryText(version), logBefore = QueryText(logged);
    for (const auto& r : refused) {
        const Answer answer =
            Call("setcol",
                 {{"mduid", QString::number(MDU_EDURCD)}, {"query", QString::fromUtf8(IdQuery(m_school.makeUp))},
                  {"key", r.key}},
                 "5");
        EXPECT_EQ(answer.Code(), 400) << r.field << ": " << answer.body.left(200).toStdString();
        EXPECT_EQ(QueryText(memo), memoBefore) << r.field;
        EXPECT_EQ(QueryText(version), versionBefore) << r.field;
        EXPECT_EQ(QueryText(logged), logBefore) << r.field;
    }
    EXPECT_EQ(Call("setcol",
                   {{"mduid", QString::number(MDU_EDURCD)},
                    {"query", QString::fromUtf8(IdQuery(m_school.makeUp))},
                    {"key", QStringLiteral("%1_1_%2").arg(students).arg(FieldPos(line, "RecordMemo"))}},
                   QStringLiteral("迟到五分钟").toUtf8())
                  .Code(),
              ERR_OK);
    EXPECT_EQ(QueryText(memo), QStringLiteral("迟到五分钟"));
}

// Every route that takes form values refuses a value its field cannot hold, for each kind of
// field read from a text, and stores nothing. A blank is no such value: the record's own
// validation refuses it where the record needs one.
TEST_F(EditRoutes, EveryEditingRouteRefusesAValueTheFieldCannotHold)
{
    LogIn(Who::Admin);
    const CHeads* charge = FindModule(MDU_CHARGE)->GetHeads();
    const CHeads* sch = FindModule(MDU_EDUSCH)->GetHeads();
    const CHeads* alter = CDBReceiptAlter::StaticHeads();
    const CHeads* student = CDBEduSchStudent::StaticHeads();
    const int alters = FieldPosAt(FindModule(MDU_RECEIPT)->GetHeads(), XOFFSET(CDBReceipt, m_alters), XAR);
    const int students = FieldPosAt(sch, XOFFSET(CDBEduSch, m_students), XAR);
    auto rows = [](const CHeads* heads) { return QStringLiteral("SELECT COUNT(*) FROM ") + heads->m_strTable; };
    // a timetable's time is its student lines' time too
    const QString times = QStringLiteral("SELECT group_concat(TimeSpan) FROM (SELECT TimeSpan FROM %1 WHERE ID=%3 "
                                         "UNION ALL SELECT TimeSpan FROM %2 WHERE EduSchID=%3)")
                              .arg(sch->m_strTable, student->m_strTable)
                              .arg(m_school.e1);
    const struct
    {
        const char* route;
        int mdu, id, order; // the record (none for a new one) and the child list of a new line
        const CHeads* fields;
        const char* column;
        QString stored; // what must not change
    } cases[] = {
        {"setcol", MDU_CHARGE, m_school.p1, 0, charge, "ValidDays",
         QStringLiteral("SELECT ValidDays FROM %1 WHERE ID=%2").arg(charge->m_strTable).arg(m_school.p1)},
        {"setcol", MDU_EDUSCH, m_school.e1, 0, sch, "DateBgn",
         QStringLiteral("SELECT DateBgn FROM %1 WHERE ID=%2").arg(sch->m_strTable).arg(m_school.e1)},
        {"setcol", MDU_EDUSCH, m_school.e1, 0, sch, "TimeSpan", times},
        {"addnew", MDU_CHARGE, 0, 0, charge, "LessonNum", rows(charge)},
        {"addnew", MDU_CHARGE, 0, 0, charge, "CheckBgn", rows(charge)},
        {"addnew", MDU_EDUSCH, 0, 0, sch, "TimeSpan", rows(sch)},
        {"addsub", MDU_RECEIPT, m_school.r6, alters, alter, "AlterLesson", rows(alter)},
        {"addsub", MDU_RECEIPT, m_school.r6, alters, alter, "RecordDate", rows(alter)},
        {"addsub", MDU_EDUSCH, m_school.e2, students, student, "TimeSpan", rows(student)},
    };
    for (const auto& c : cases) {
        const QString key = QStringLiteral("%1_0_%2").arg(c.order).arg(FieldPos(c.fields, QString::fromLatin1(c.column)));
        for (const QString& bad : {QStringLiteral("3天"), QStringLiteral("abc")}) {
            const QString before = QueryText(c.stored);
            XParamMap params{{"mduid", QString::number(c.mdu)}};
            QByteArray body;
            if (c.id)
                params.insert("query", QString::fromUtf8(IdQuery(c.id)));
            if (QByteArray(c.route) == "setcol") {
                params.insert("key", key);
                body = bad.toUtf8();
            } else {
                params.insert("save", "1");
                params.insert(key, bad);
                if (c.order)
                    params.insert("order", QString::number(c.order));
            }
            const Answer answer = Call(c.route, params, body);
            EXPECT_EQ(answer.Code(), 400) << c.route << " " << c.column << " " << bad.toStdString() << " "
                                          << answer.body.left(200).toStdString();
            EXPECT_EQ(QueryText(c.stored), before) << c.route << " " << c.column << " " << bad.toStdString();
        }
    }

    // blanks reach the validation, which asks for a change of price, lessons or days, and for
    // a one-to-one lesson's time
    const auto blank = [&](int mdu, int id, int order, const XParamMap& fields, const QString& table) {
        XParamMap params = fields;
        params.insert("mduid", QString::number(mdu));
        params.insert("query", QString::fromUtf8(IdQuery(id)));
        params.insert("order", QString::number(order));
        params.insert("save", "1");
        const int before = Count(QStringLiteral("SELECT COUNT(*) FROM ") + table);
        const Answer answer = Call("addsub", params);
        EXPECT_EQ(answer.Code(), ERR_FailMsg) << answer.body.toStdString();
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ") + table), before);
        return answer.body;
    };
    auto alterKey = [&](const char* column) {
        return QStringLiteral("%1_0_%2").arg(alters).arg(FieldPos(alter, QString::fromLatin1(column)));
    };
    EXPECT_TRUE(blank(MDU_RECEIPT, m_school.r6, alters,
                      {{alterKey("AlterPrice"), ""},
                       {alterKey("AlterLesson"), " "},
                       {alterKey("AlterValid"), ""},
                       {alterKey("RecordMemo"), QStringLiteral("家长来电")}},
                      alter->m_strTable)
                    .contains(QStringLiteral("请输入有效的价格、课时或有效期变更！")));
    EXPECT_TRUE(blank(MDU_EDUSCH, m_school.e2, students,
                      {{QStringLiteral("%1_0_%2").arg(students).arg(FieldPos(student, "TimeSpan")), ""}},
                      student->m_strTable)
                    .contains(QStringLiteral("未设置上课时间！")));
}

// Every route that takes form values holds a number or date to the range the desktop's edit
// holds the same field to, in the record as posted: out of it the value is refused with 101
// naming the field and its range, and nothing is stored; the value within it is stored.
TEST_F(EditRoutes, EveryEditingRouteHoldsAValueToItsFieldsRange)
{
    ASSERT_TRUE(AddFixtureClassRecords(m_school)); // E1's classes stored up to 2026-02-25
    const CHeads* receipt = FindModule(MDU_RECEIPT)->GetHeads();
    const CHeads* alter = CDBReceiptAlter::StaticHeads();
    const CHeads* collect = FindModule(MDU_COLLECT)->GetHeads();
    const CHeads* item = CDBCollectItem::StaticHeads();
    const CHeads* sch = FindModule(MDU_EDUSCH)->GetHeads();
    const CHeads* student = CDBEduSchStudent::StaticHeads();
    const int alters = FieldPosAt(receipt, XOFFSET(CDBReceipt, m_alters), XAR);
    const int items = FieldPosAt(collect, XOFFSET(CDBCollect, m_items), XAR);
    const int students = FieldPosAt(sch, XOFFSET(CDBEduSch, m_students), XAR);
    const auto link = [](int mduId, int id) { return QStringLiteral("<a href=\"xl:%1:%2\">x</a>").arg(mduId).arg(id); };
    const auto own = [](const CHeads* heads, const char* column, int order = 0) {
        return QStringLiteral("%1_0_%2").arg(order).arg(FieldPos(heads, QString::fromLatin1(column)));
    };
    // a new receipt of the student for the package, paid in cash
    const auto newReceipt = [&](int student, int package) {
        return XParamMap{{own(receipt, "StudentID"), link(MDU_STUDENT, student)},
                         {own(receipt, "ChargeID"), link(MDU_CHARGE, package)},
                         {own(receipt, "PayType"), QStringLiteral("现金")}};
    };
    XParamMap discount = newReceipt(m_school.s5, m_school.p1);
    discount.insert(own(receipt, "AdjDcnt"), "1");
    XParamMap shortTerm = newReceipt(m_school.s4, m_school.p3);
    shortTerm.insert(own(receipt, "AdjBgn"), "1");
    const XParamMap refund{{own(alter, "AlterType", alters), "1"},
                           {own(alter, "AlterPrice", alters), "-100"},
                           {own(alter, "Insider", alters), QStringLiteral("家长")}};
    const XParamMap goods{{own(item, "Content", items), QStringLiteral("节拍器")},
                          {own(item, "Unit", items), QStringLiteral("个")}};
    // E1's line of S1, as the record reads its lines
    std::unique_ptr<CXItem> e1 = ReadRecord(MDU_EDUSCH, m_school.e1);
    ASSERT_TRUE(e1);
    const CXArray& e1Lines = e1->Member<CXArray>(XOFFSET(CDBEduSch, m_students));
    int s1Line = 0;
    for (int i = 0; i < e1Lines.GetSize(); ++i)
        s1Line = RowIdOf(*e1Lines[i]) == m_school.e1S1 ? i + 1 : s1Line;
    ASSERT_GT(s1Line, 0);
    const auto sql = [](const char* text, int id) { return QString::fromUtf8(text).arg(id); };
    const struct
    {
        const char* route;
        int mdu, id, order; // the record (none for a new one) and the child list of a new line
        QString key;        // the field's key (setcol: of an existing line)
        XParamMap with;     // the other values of the form
        std::vector<const char*> bad;
        const char* good;
        const char* range; // what the refusal names
        QString stored;    // what must not change with a bad value, and holds the good one
        const char* holds; // ... then
    } cases[] = {
        {"addnew", MDU_RECEIPT, 0, 0, own(receipt, "PayNum"), newReceipt(m_school.s4, m_school.p1), {"0", "100", ""},
         "2", "1 - 99",
         sql("SELECT IFNULL(GROUP_CONCAT(PayNum), '') FROM TB_RECEIPT WHERE StudentID=%1", m_school.s4), "2"},
        {"addnew", MDU_RECEIPT, 0, 0, own(receipt, "AdjDcntVal"), discount, {"5", "250"}, "90", "10 - 100",
         sql("SELECT IFNULL(GROUP_CONCAT(AdjDcntVal), '') FROM TB_RECEIPT WHERE StudentID=%1", m_school.s5), "90"},
        {"addnew", MDU_RECEIPT, 0, 0, own(receipt, "PayDate"), newReceipt(m_school.s3, m_school.p1),
         {"2026-04-18", "2027-03-18"}, "2026-03-10", "2026年3月18日",
         sql("SELECT COUNT(*) FROM TB_RECEIPT WHERE ChargeID=%1", m_school.p1) +
             QStringLiteral(" AND StudentID=%1").arg(m_school.s3),
         "1"},
        {"addnew", MDU_RECEIPT, 0, 0, own(receipt, "AdjBgnVal"), shortTerm, {"2026-09-15", "2026-06-01"},
         "2026-07-15", "2026年7月1日 - 2026年8月31日",
         sql("SELECT COUNT(*) FROM TB_RECEIPT WHERE ChargeID=%1", m_school.p3) +
             QStringLiteral(" AND StudentID=%1").arg(m_school.s4),
         "1"},
        {"addsub", MDU_RECEIPT, m_school.r6, alters, own(alter, "RecordDate", alters), refund, {"2026-06-18"},
         "2026-03-18", "2026年3月18日", sql("SELECT COUNT(*) FROM TB_RECEIPT_ALTER WHERE ReceiptID=%1", m_school.r6),
         "2"},
        {"addsub", MDU_COLLECT, m_school.c2, items, own(item, "PayNum", items), goods, {"0", "-3"}, "2", "1",
         sql("SELECT IFNULL(GROUP_CONCAT(PayNum), '') FROM TB_COLLECT_ITEM WHERE CollectID=%1", m_school.c2),
         "1,2"},
        {"addsub", MDU_COLLECT, m_school.c2, items, own(item, "UnitPrice", items), goods, {"-5"}, "3.5", "0",
         sql("SELECT COUNT(*) FROM TB_COLLECT_ITEM WHERE UnitPrice=3.5 AND CollectID=%1", m_school.c2), "1"},
        {"setcol", MDU_COLLECT, m_school.c1, 0,
         QStringLiteral("%1_1_%2").arg(items).arg(FieldPos(item, "PayNum")), {}, {"0", "-3"}, "4", "1",
         sql("SELECT PayNum FROM TB_COLLECT_ITEM WHERE CollectID=%1 ORDER BY ID LIMIT 1", m_school.c1), "4"},
        {"setcol", MDU_EDUSCH, m_school.e1, 0, own(sch, "DateEnd"), {}, {"2026-02-10"}, "2026-06-30",
         "2026年2月25日", sql("SELECT date(DateEnd - 25569 + 2440587.5) FROM TB_EDUSCH WHERE ID=%1", m_school.e1),
         "2026-06-30"},
        {"setcol", MDU_EDUSCH, m_school.e1, 0,
         QStringLiteral("%1_%2_%3").arg(students).arg(s1Line).arg(FieldPos(student, "EduEnd")), {}, {"2026-02-10"},
         "2026-05-27", "2026年2月25日",
         sql("SELECT date(EduEnd - 25569 + 2440587.5) FROM TB_EDUSCH_STUDENT WHERE ID=%1", m_school.e1S1),
         "2026-05-27"},
    };
    for (const auto& c : cases) {
        auto post = [&](const QString& value) {
            LogIn(Who::Admin); // a fresh session: no form kept from another case
            XParamMap params = c.with;
            params.insert("mduid", QString::number(c.mdu));
            QByteArray body;
            if (c.id)
                params.insert("query", QString::fromUtf8(IdQuery(c.id)));
            if (QByteArray(c.route) == "setcol") {
                params.insert("key", c.key);
                body = value.toUtf8();
            } else {
                params.insert("save", "1");
                params.insert(c.key, value);
                if (c.order)
                    params.insert("order", QString::number(c.order));
            }
            return Call(c.route, params, body);
        };
        SCOPED_TRACE(c.key.toStdString() + " of " + std::to_string(c.mdu) + " by " + c.route);
        const QString before = QueryText(c.stored);
        for (const char* bad : c.bad) {
            const Answer refused = post(QString::fromUtf8(bad));
            EXPECT_EQ(refused.Code(), ERR_FailMsg) << bad << ": " << refused.body.left(300).toStdString();
            EXPECT_TRUE(refused.body.contains(QString::fromUtf8(c.range))) << bad << ": " << refused.body.toStdString();
            EXPECT_EQ(QueryText(c.stored), before) << bad;
        }
        const Answer stored = post(QString::fromUtf8(c.good));
        EXPECT_EQ(stored.Code(), ERR_OK) << c.good << ": " << stored.body.left(300).toStdString();
        EXPECT_EQ(QueryText(c.stored), QString::fromUtf8(c.holds)) << c.good;
    }
}

// A number with no bound of its own is held to what the desktop's number edit takes, the int
// range, and a receipt's lesson and validity adjustments to what keeps its figures whole: the
// lessons at issue none at the least, the validity ending on its first day at the earliest.
// Each value is posted with its switch on a new receipt of S4 for P1 (15 lessons, 183 days,
// once); held, it is stored; refused (101 naming the range, or 400 for a text that is no
// number), nothing is.
TEST_F(EditRoutes, ANumberIsHeldToWhatTheDesktopsEditTakes)
{
    const CHeads* receipt = FindModule(MDU_RECEIPT)->GetHeads();
    const auto key = [&](const char* column) { return QStringLiteral("0_0_%1").arg(FieldPos(receipt, column)); };
    const auto link = [](int mduId, int id) { return QStringLiteral("<a href=\"xl:%1:%2\">x</a>").arg(mduId).arg(id); };
    const char* lessons = "“课时调整值”的有效数值范围：-15 - 9999！";
    const char* days = "“有效期调整值”的有效数值范围：-183 - 36500！";
    const char* price = "“价格调整值”的有效数值范围：-2147483648 - 2147483647！";
    const struct
    {
        const char* flag;
        const char* column;
        const char* value;
        int code;           // ERR_OK, ERR_FailMsg or an HTTP status
        const char* said;   // the refusal's text
        const char* stored; // the column's value then, compared as a number
    } cases[] = {
        {"AdjLsn", "AdjLsnVal", "9999", ERR_OK, "", "9999"},
        {"AdjLsn", "AdjLsnVal", "10000", ERR_FailMsg, lessons, ""},
        {"AdjLsn", "AdjLsnVal", "-15", ERR_OK, "", "-15"},
        {"AdjLsn", "AdjLsnVal", "-16", ERR_FailMsg, lessons, ""},
        {"AdjLsn", "AdjLsnVal", "2147483647", ERR_FailMsg, lessons, ""},
        {"AdjLsn", "AdjLsnVal", "-2147483648", ERR_FailMsg, lessons, ""},
        {"AdjLsn", "AdjLsnVal", "2147483648", 400, "", ""},
        {"AdjValid", "AdjValidVal", "36500", ERR_OK, "", "36500"},
        {"AdjValid", "AdjValidVal", "36501", ERR_FailMsg, days, ""},
        {"AdjValid", "AdjValidVal", "-183", ERR_OK, "", "-183"},
        {"AdjValid", "AdjValidVal", "-184", ERR_FailMsg, days, ""},
        {"AdjValid", "AdjValidVal", "-1000", ERR_FailMsg, days, ""},
        {"AdjValid", "AdjValidVal", "2147483647", ERR_FailMsg, days, ""},
        {"AdjPrice", "AdjPriceVal", "2147483647", ERR_OK, "", "2147483647"},
        {"AdjPrice", "AdjPriceVal", "-2147483648", ERR_OK, "", "-2147483648"},
        {"AdjPrice", "AdjPriceVal", "2147483647.01", ERR_FailMsg, price, ""},
        {"AdjPrice", "AdjPriceVal", "-2147483648.5", ERR_FailMsg, price, ""},
        {"AdjPrice", "AdjPriceVal", "1e300", ERR_FailMsg, price, ""},
        {"AdjPrice", "AdjPriceVal", "-1e300", ERR_FailMsg, price, ""},
        {"AdjPrice", "AdjPriceVal", "1e3", ERR_OK, "", "1000"},
        {"AdjPrice", "AdjPriceVal", " 12", ERR_OK, "", "12"},
        {"AdjPrice", "AdjPriceVal", "nan", 400, "", ""},
        {"AdjPrice", "AdjPriceVal", "inf", 400, "", ""},
        {"AdjPrice", "AdjPriceVal", "0x10", 400, "", ""},
        {"AdjGift", "AdjGiftVal", "-1", ERR_FailMsg, "“礼品价值”不能小于 0！", ""},
        {"AdjGift", "AdjGiftVal", "1e300", ERR_FailMsg, "“礼品价值”不能大于 2147483647！", ""},
    };
    const QString all = QStringLiteral("SELECT COUNT(*) FROM TB_RECEIPT");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.value);
        LogIn(Who::Admin);
        const int before = Count(all);
        const Answer a = Call("addnew", {{"mduid", QString::number(MDU_RECEIPT)},
                                         {"save", "1"},
                                         {key("StudentID"), link(MDU_STUDENT, m_school.s4)},
                                         {key("ChargeID"), link(MDU_CHARGE, m_school.p1)},
                                         {key("PayType"), QStringLiteral("现金")},
                                         {key(c.flag), "1"},
                                         {key(c.column), QString::fromUtf8(c.value)}});
        EXPECT_EQ(a.Code(), c.code) << a.body.left(300).toStdString();
        EXPECT_TRUE(a.body.contains(QString::fromUtf8(c.said))) << a.body.toStdString();
        if (c.code != ERR_OK) {
            EXPECT_EQ(Count(all), before);
            continue;
        }
        EXPECT_EQ(Count(all), before + 1);
        EXPECT_EQ(Count(FormatString(u"SELECT COUNT(*) FROM TB_RECEIPT WHERE ID=(SELECT MAX(ID) FROM TB_RECEIPT) "
                                     u"AND %s=%s",
                                     QString::fromUtf8(c.column), QString::fromUtf8(c.stored))),
                  1);
    }
}

// A value refused for its range leaves the new-record form as it was: the refresh that
// follows shows the value posted before, and a save stores that.
TEST_F(EditRoutes, AValueOutOfRangeLeavesTheNewRecordFormAsItWas)
{
    LogIn(Who::Admin);
    const CHeads* heads = FindModule(MDU_RECEIPT)->GetHeads();
    const auto key = [heads](const char* column) { return QStringLiteral("0_0_%1").arg(FieldPos(heads, column)); };
    const auto link = [](int mduId, int id) { return QStringLiteral("<a href=\"xl:%1:%2\">x</a>").arg(mduId).arg(id); };
    ASSERT_EQ(Call("addnew", {{"mduid", "331"},
                              {"update", "1"},
                              {key("StudentID"), link(MDU_STUDENT, m_school.s4)},
                              {key("ChargeID"), link(MDU_CHARGE, m_school.p1)},
                              {key("PayType"), QStringLiteral("现金")},
                              {key("PayNum"), "3"}})
                  .status,
              200);
    EXPECT_EQ(Call("addnew", {{"mduid", "331"}, {"update", "1"}, {key("PayNum"), "100"}}).Code(), ERR_FailMsg);
    EXPECT_EQ(Call("addnew", {{"mduid", "331"}, {"save", "1"}}).status, 200);
    EXPECT_EQ(QueryText(FormatString(u"SELECT GROUP_CONCAT(PayNum) FROM TB_RECEIPT WHERE StudentID=%d", m_school.s4)),
              QStringLiteral("3"));
}

// A value posted for a box its own switch, posted with it, turns off is not on the form any
// more: it is ignored, not refused (the discount value of a receipt posted without discount).
TEST_F(EditRoutes, AValueUnderASwitchPostedOffIsIgnored)
{
    LogIn(Who::Admin);
    const CHeads* heads = FindModule(MDU_RECEIPT)->GetHeads();
    const auto key = [heads](const char* column) { return QStringLiteral("0_0_%1").arg(FieldPos(heads, column)); };
    const auto link = [](int mduId, int id) { return QStringLiteral("<a href=\"xl:%1:%2\">x</a>").arg(mduId).arg(id); };
    const XParamMap form{{"mduid", "331"},
                         {key("StudentID"), link(MDU_STUDENT, m_school.s4)},
                         {key("ChargeID"), link(MDU_CHARGE, m_school.p1)},
                         {key("PayType"), QStringLiteral("现金")}};
    XParamMap on = form;
    on.insert("update", "1");
    on.insert(key("AdjDcnt"), "1");
    on.insert(key("AdjDcntVal"), "90");
    ASSERT_EQ(Call("addnew", on).status, 200);
    XParamMap off = form;
    off.insert("save", "1");
    off.insert(key("AdjDcnt"), "0");
    off.insert(key("AdjDcntVal"), "90");
    const Answer saved = Call("addnew", off);
    EXPECT_EQ(saved.status, 200) << saved.body.left(300).toStdString();
    EXPECT_EQ(saved.ErrId(), ERR_OK) << saved.body.left(300).toStdString();
    EXPECT_EQ(QueryText(FormatString(u"SELECT GROUP_CONCAT(AdjDcntVal) FROM TB_RECEIPT WHERE StudentID=%d", m_school.s4)),
              QStringLiteral("100"));
    // a value read-only in the form as posted is still named when it is not held
    XParamMap fixed = form;
    fixed.insert("save", "1");
    fixed.insert(key("ChargeID"), link(MDU_CHARGE, m_school.p3));
    fixed.insert(key("PayNum"), "2");
    const Answer named = Call("addnew", fixed);
    EXPECT_EQ(named.Code(), ERR_FailMsg);
    EXPECT_TRUE(named.body.contains(QStringLiteral("数量"))) << named.body.toStdString();
}

// Removing a line is judged as the record is stored without it, as adding one is: the only item
// of a general receipt, or an alteration whose lessons were taken, is refused with the record's
// own message and stays; removing a line that leaves the record valid is stored; a line that
// cannot be removed is refused, never answered done.
TEST_F(EditRoutes, RemovingALineThatLeavesItsRecordInvalidIsRefused)
{
    LogIn(Who::Admin);
    const int items = FieldPosAt(FindModule(MDU_COLLECT)->GetHeads(), XOFFSET(CDBCollect, m_items), XAR);
    const int alters = FieldPosAt(FindModule(MDU_RECEIPT)->GetHeads(), XOFFSET(CDBReceipt, m_alters), XAR);
    const auto lineIds = [](int mdu, int id, int offset) {
        std::unique_ptr<CXItem> record = ReadRecord(mdu, id);
        std::vector<int> ids;
        for (CXItem* line : record->Member<CXArray>(offset))
            ids.push_back(RowIdOf(*line));
        return ids;
    };
    const auto remove = [&](int mdu, int order, int id, int line) {
        return Call("delsub", {{"mduid", QString::number(mdu)}, {"order", QString::number(order)},
                               {"id", QString::number(line)}},
                    IdQuery(id));
    };

    // C2's one item
    const std::vector<int> c2 = lineIds(MDU_COLLECT, m_school.c2, XOFFSET(CDBCollect, m_items));
    ASSERT_EQ(c2.size(), 1u);
    const Answer only = remove(MDU_COLLECT, items, m_school.c2, c2[0]);
    EXPECT_EQ(only.Code(), ERR_FailMsg);
    EXPECT_TRUE(only.body.contains(QStringLiteral("请添加交款项！"))) << only.body.toStdString();
    EXPECT_EQ(lineIds(MDU_COLLECT, m_school.c2, XOFFSET(CDBCollect, m_items)), c2);
    // one of C1's three goes
    const std::vector<int> c1 = lineIds(MDU_COLLECT, m_school.c1, XOFFSET(CDBCollect, m_items));
    ASSERT_EQ(c1.size(), 3u);
    EXPECT_EQ(remove(MDU_COLLECT, items, m_school.c1, c1[2]).Code(), ERR_OK);
    EXPECT_EQ(lineIds(MDU_COLLECT, m_school.c1, XOFFSET(CDBCollect, m_items)).size(), 2u);

    // R4 is 2 lessons over; 3 more lessons cover them, and taking those back again is refused
    const CHeads* alter = CDBReceiptAlter::StaticHeads();
    const auto alterKey = [&](const char* column) {
        return QStringLiteral("%1_0_%2").arg(alters).arg(FieldPos(alter, QString::fromLatin1(column)));
    };
    const std::vector<int> before = lineIds(MDU_RECEIPT, m_school.r4, XOFFSET(CDBReceipt, m_alters));
    const Answer added = Call("addsub", {{"mduid", "331"},
                                         {"query", QString::fromUtf8(IdQuery(m_school.r4))},
                                         {"order", QString::number(alters)},
                                         {"save", "1"},
                                         {alterKey("AlterLesson"), "3"},
                                         {alterKey("Insider"), QStringLiteral("家长")}});
    ASSERT_EQ(added.Code(), ERR_OK) << added.body.toStdString();
    const std::vector<int> after = lineIds(MDU_RECEIPT, m_school.r4, XOFFSET(CDBReceipt, m_alters));
    ASSERT_EQ(after.size(), before.size() + 1);
    const Answer overdrawn = remove(MDU_RECEIPT, alters, m_school.r4, after.back());
    EXPECT_EQ(overdrawn.Code(), ERR_FailMsg);
    EXPECT_TRUE(overdrawn.body.contains(QStringLiteral("课时超 2 次"))) << overdrawn.body.toStdString();
    EXPECT_EQ(lineIds(MDU_RECEIPT, m_school.r4, XOFFSET(CDBReceipt, m_alters)), after);

    // a teacher's rights rows are the modules: removing one would change nothing, so it is
    // refused, and the rights stay as granted
    const QString rightsOf = QStringLiteral("SELECT RightData FROM TB_TEACHER WHERE ID=%1").arg(m_school.t2);
    const QString granted = QueryText(rightsOf);
    const int rights = FieldPosAt(CDBTeacher::StaticHeads(), XOFFSET(CDBTeacher, m_rights), XAR);
    const Answer row = remove(MDU_TEACHER, rights, m_school.t2, MDU_RECEIPT);
    EXPECT_EQ(row.Code(), ERR_FailMsg);
    EXPECT_TRUE(row.body.contains(QStringLiteral("权限行不能删除"))) << row.body.toStdString();
    EXPECT_EQ(QueryText(rightsOf), granted);
}

// The phone's new-record form starts each list with an empty line to choose in: saved with none
// chosen, the record has no such line. A make-up class without a teacher stores no teacher line;
// a package without a course is refused for having none.
TEST_F(EditRoutes, ANewRecordKeepsNoLineNamingNothing)
{
    LogIn(Who::Admin);
    const CHeads* rcd = FindModule(MDU_EDURCD)->GetHeads();
    const CHeads* charge = FindModule(MDU_CHARGE)->GetHeads();
    const auto link = [](int mduId, int id) { return QStringLiteral("<a href=\"xl:%1:%2\">x</a>").arg(mduId).arg(id); };
    const QString teachers = QStringLiteral("SELECT COUNT(*) FROM ") + CDBEduRcdTeacher::StaticHeads()->m_strTable;
    const QString classes = QStringLiteral("SELECT COUNT(*) FROM ") + rcd->m_strTable;
    const int teacherLines = Count(teachers), classCount = Count(classes);
    const Answer makeUp = Call("addnew", {{"mduid", QString::number(MDU_EDURCD)},
                                          {"save", "1"},
                                          {QStringLiteral("0_0_%1").arg(FieldPos(rcd, "CourseID")),
                                           link(MDU_COURSE, m_school.piano)},
                                          {QStringLiteral("0_0_%1").arg(FieldPos(rcd, "ClassDate")), "2026-03-14"}});
    EXPECT_EQ(makeUp.status, 200);
    EXPECT_EQ(makeUp.ErrId(), ERR_OK) << makeUp.body.left(300).toStdString();
    EXPECT_EQ(Count(classes), classCount + 1);
    EXPECT_EQ(Count(teachers), teacherLines);

    const QString charges = QStringLiteral("SELECT COUNT(*) FROM ") + charge->m_strTable;
    const int chargeCount = Count(charges);
    const Answer package =
        Call("addnew", {{"mduid", QString::number(MDU_CHARGE)},
                        {"save", "1"},
                        {QStringLiteral("0_0_%1").arg(FieldPos(charge, "RecordName")), QStringLiteral("无课程包")}});
    EXPECT_EQ(package.Code(), ERR_FailMsg);
    EXPECT_TRUE(package.body.contains(QStringLiteral("请添加适用课程！"))) << package.body.toStdString();
    EXPECT_EQ(Count(charges), chargeCount);
}

// A phone moving a class to a day before the period of a receipt one of its lines is charged
// to stores the move as the desktop's save does: the line is charged again as a new mark of the
// new day is, to a receipt that covers that day or to none.
TEST_F(EditRoutes, AClassMovedOutOfItsReceiptsPeriodIsChargedForItsNewDay)
{
    LogIn(Who::Admin);
    const QStringList found =
        QueryText(QStringLiteral("SELECT S.EduRcdID || ',' || S.ReceiptID || ',' || S.ID FROM TB_EDURCD_STUDENT AS S "
                                 "INNER JOIN TB_RECEIPT AS R ON R.ID = S.ReceiptID INNER JOIN TB_CHARGE AS C "
                                 "ON C.ID = R.ChargeID WHERE C.ClassType = 1 OR C.FixedDate = 1 LIMIT 1"))
            .split(u',');
    ASSERT_EQ(found.size(), 3) << "the school has a class charged to a period";
    const auto readReceipt = [](const QString& id) {
        CXArrayT<CDBReceipt, true> receipt;
        CXMap byId;
        byId.SetText(QKEY_IDS, id);
        EXPECT_TRUE(FindModule(MDU_RECEIPT)->QueryItems(receipt, byId, true, true));
        return std::unique_ptr<CDBReceipt>(receipt.IsEmpty() ? nullptr : static_cast<CDBReceipt*>(receipt.Detach(0)));
    };
    const std::unique_ptr<CDBReceipt> kept = readReceipt(found[1]);
    ASSERT_TRUE(kept);
    const XDateTime before(kept->m_validity.m_begin.DateOnly().Day() - 1);
    const Answer moved =
        Call("setcol",
             {{"mduid", QString::number(MDU_EDURCD)},
              {"query", QString::fromUtf8(IdQuery(found[0].toInt()))},
              {"key", QStringLiteral("0_0_%1").arg(FieldPos(FindModule(MDU_EDURCD)->GetHeads(), "ClassDate"))}},
             before.Format(QStringLiteral("%Y-%m-%d")).toUtf8());
    EXPECT_EQ(moved.Code(), ERR_OK) << moved.body.toStdString();
    EXPECT_EQ(XDateTime(QueryText(QStringLiteral("SELECT ClassDate FROM TB_EDURCD WHERE ID = ") + found[0]).toDouble())
                  .DateOnly(),
              before);
    const QString charged = QueryText(QStringLiteral("SELECT ReceiptID FROM TB_EDURCD_STUDENT WHERE ID = ") + found[2]);
    EXPECT_NE(charged, found[1]);
    if (charged.toInt() != 0) {
        const std::unique_ptr<CDBReceipt> now = readReceipt(charged);
        ASSERT_TRUE(now);
        EXPECT_TRUE(MayCharge(*now, before)) << now->m_strName.toStdString();
    }
}

TEST_F(EditRoutes, OnlyAnAdministratorChangesLoginsAndRoles)
{
    const CHeads* heads = CDBTeacher::StaticHeads();
    const int rightsPos = FieldPosAt(heads, XOFFSET(CDBTeacher, m_rights), XAR);
    // an operator who may change teachers: on her own record, the administrator's and an
    // ordinary teacher's
    CXMap rights;
    rights.SetText(MDU_TEACHER, QString::number(RIGHT_QRY | RIGHT_MDF));
    LogInOperator(rights);
    for (const int target : {m_school.t2, m_school.t1, m_school.t3}) {
        SCOPED_TRACE(target);
        const QString query = QString::fromUtf8(IdQuery(target));
        std::unique_ptr<CXItem> before = ReadRecord(MDU_TEACHER, target);
        // a line of the rights grid whose query right is not granted yet, so that granting it
        // is a change (any line of a teacher who is no operator)
        int deniedLine = 1;
        const auto& lines = static_cast<CDBTeacher*>(before.get())->m_rights;
        for (int i = 0; i < lines.GetSize(); ++i)
            if (!(lines[i]->GetBits() & RIGHT_QRY)) {
                deniedLine = i + 1;
                break;
            }
        const struct
        {
            QString key;
            QByteArray value;
        } attempts[] = {
            {QStringLiteral("0_0_%1").arg(FieldPos(heads, QStringLiteral("RightRole"))),
             before->RightRole() == ROLE_ADMIN ? "0" : "2"},
            {QStringLiteral("0_0_%1").arg(FieldPos(heads, QStringLiteral("RightData"))), rights.ToXml().toUtf8()},
            {QStringLiteral("0_0_%1").arg(FieldPos(heads, QStringLiteral("UserPassword"))),
             "0123456789abcdef0123456789abcdef"},
            {QStringLiteral("0_0_%1").arg(FieldPos(heads, QStringLiteral("IsEnabled"))), "0"},
            // that line's first field (its query right)
            {QStringLiteral("%1_%2_1").arg(rightsPos).arg(deniedLine), "1"},
        };
        for (const auto& a : attempts) {
            const Answer answer = Call("setcol", {{"mduid", "322"}, {"query", query}, {"key", a.key}}, a.value);
            EXPECT_EQ(answer.Code(), 400) << a.key.toStdString() << answer.body.toStdString();
        }
        EXPECT_EQ(Call("resetpwd", {{"mduid", "322"}, {"id", QString::number(target)}}).Code(), 400);
        std::unique_ptr<CXItem> stored = ReadRecord(MDU_TEACHER, target);
        EXPECT_EQ(stored->RightRole(), before->RightRole());
        EXPECT_EQ(stored->RightData(), before->RightData());
        EXPECT_EQ(stored->m_bEnabled, 1);
        EXPECT_EQ(stored->StoredPassword(), before->StoredPassword());
    }
    // an ordinary field of her own record is the operator's to change
    EXPECT_EQ(Call("setcol",
                   {{"mduid", "322"},
                    {"query", QString::fromUtf8(IdQuery(m_school.t2))},
                    {"key", QStringLiteral("0_0_%1").arg(FieldPos(heads, QStringLiteral("Nation")))}},
                   QStringLiteral("汉族").toUtf8())
                  .Code(),
              ERR_OK);

    // the administrator may change the role
    LogIn(Who::Admin);
    EXPECT_EQ(Call("setcol",
                   {{"mduid", "322"},
                    {"query", QString::fromUtf8(IdQuery(m_school.t3))},
                    {"key", QStringLiteral("0_0_%1").arg(FieldPos(heads, QStringLiteral("RightRole")))}},
                   "1")
                  .Code(),
              ERR_OK);
    EXPECT_EQ(ReadRecord(MDU_TEACHER, m_school.t3)->RightRole(), ROLE_OPERATOR);
}

// The numbers and the employment of staff with rights open their login (the SMS login finds
// the account by a number, the login list holds the employed): a phone of an operator who may
// change teachers is told they are an administrator's, and nothing is stored, her own record
// included. A résumé line that changes no login, and the numbers of students and ordinary
// teachers, stay hers.
TEST_F(EditRoutes, TheKeysOfAStaffLoginAreAnAdministrators)
{
    const CHeads* heads = CDBTeacher::StaticHeads();
    const QString phones = QString::number(FieldPosAt(heads, XOFFSET(CDBTeacher, m_accounts), XAR));
    const QString resumes = QString::number(FieldPosAt(heads, XOFFSET(CDBTeacher, m_resumes), XAR));
    const QString studentPhones =
        QString::number(FieldPosAt(CDBStudent::StaticHeads(), XOFFSET(CDBStudent, m_accounts), XAR));
    const int content = FieldPos(CDBTeacherAccount::StaticHeads(), "Content");
    const int stage = FieldPos(CDBTeacherResume::StaticHeads(), "Stage");
    const int unit = FieldPos(CDBTeacherResume::StaticHeads(), "Unit");
    const int end = FieldPos(CDBTeacherResume::StaticHeads(), "DateEnd");
    const auto newLine = [](const QString& list, int field) { return QStringLiteral("%1_0_%2").arg(list).arg(field); };
    const auto query = [](int id) { return QString::fromUtf8(IdQuery(id)); };
    // what of a person opens a login: her numbers and her résumé lines
    const auto keys = [](int mdu, int id) {
        return QueryText(QStringLiteral("SELECT IFNULL((SELECT GROUP_CONCAT(Content) FROM TB_ACCOUNT WHERE MduID=%1 "
                                        "AND PersonID=%2),'') || '|' || IFNULL((SELECT GROUP_CONCAT(Stage || ':' || "
                                        "DateBgn || ':' || DateEnd || ':' || Unit) FROM TB_TEACHER_RESUME WHERE "
                                        "TeacherID=%2 AND %1=322),'')")
                             .arg(mdu)
                             .arg(id));
    };
    const int t1Phone =
        RowIdOf(*ReadRecord(MDU_TEACHER, m_school.t1)->Member<CXArray>(XOFFSET(CDBTeacher, m_accounts))[0]);
    const QString admins = QStringLiteral("只有管理员可以修改管理员的手机和在职简历！");
    const QString operators = QStringLiteral("只有管理员可以修改操作员的手机和在职简历！");
    const struct
    {
        const char* what;
        const char* path;
        int mdu, id;
        XParamMap params;
        QByteArray body;
        QString refusal; // empty: stored
    } cases[] = {
        {"her number added to the administrator's",
         "addsub",
         MDU_TEACHER,
         m_school.t1,
         {{"query", query(m_school.t1)}, {"order", phones}, {"save", "1"}, {newLine(phones, content), "13912345678"}},
         {},
         admins},
        {"the administrator's number changed",
         "setcol",
         MDU_TEACHER,
         m_school.t1,
         {{"query", query(m_school.t1)}, {"key", QStringLiteral("%1_1_%2").arg(phones).arg(content)}},
         "13912345678",
         admins},
        {"the administrator's number removed",
         "delsub",
         MDU_TEACHER,
         m_school.t1,
         {{"order", phones}, {"id", QString::number(t1Phone)}},
         IdQuery(m_school.t1),
         admins},
        {"the administrator's employment ended yesterday",
         "setcol",
         MDU_TEACHER,
         m_school.t1,
         {{"query", query(m_school.t1)}, {"key", QStringLiteral("%1_1_%2").arg(resumes).arg(end)}},
         "2026-03-17",
         admins},
        {"a part-time line for an operator who left",
         "addsub",
         MDU_TEACHER,
         m_school.t4,
         {{"query", query(m_school.t4)}, {"order", resumes}, {"save", "1"}, {newLine(resumes, stage), "8"}},
         {},
         operators},
        {"her own number",
         "addsub",
         MDU_TEACHER,
         m_school.t2,
         {{"query", query(m_school.t2)}, {"order", phones}, {"save", "1"}, {newLine(phones, content), "13912345678"}},
         {},
         operators},
        {"an education line of the administrator",
         "addsub",
         MDU_TEACHER,
         m_school.t1,
         {{"query", query(m_school.t1)},
          {"order", resumes},
          {"save", "1"},
          {newLine(resumes, stage), "4"},
          {newLine(resumes, unit), "某大学"}},
         {},
         {}},
        {"an ordinary teacher's number",
         "addsub",
         MDU_TEACHER,
         m_school.t3,
         {{"query", query(m_school.t3)}, {"order", phones}, {"save", "1"}, {newLine(phones, content), "13912345678"}},
         {},
         {}},
        {"a student's number",
         "addsub",
         MDU_STUDENT,
         m_school.s1,
         {{"query", query(m_school.s1)},
          {"order", studentPhones},
          {"save", "1"},
          {newLine(studentPhones, FieldPos(CDBStudentAccount::StaticHeads(), "Content")), "13912345678"}},
         {},
         {}},
    };
    CXMap rights;
    rights.SetText(MDU_TEACHER, QString::number(RIGHT_QRY | RIGHT_MDF));
    rights.SetText(MDU_STUDENT, QString::number(RIGHT_QRY | RIGHT_MDF));
    for (const auto& c : cases) {
        LogInOperator(rights);
        const QString before = keys(c.mdu, c.id);
        XParamMap params = c.params;
        params.insert("mduid", QString::number(c.mdu));
        const Answer answer = Call(c.path, params, c.body);
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(answer.Code(), ERR_OK) << c.what << ": " << answer.body.toStdString();
            EXPECT_NE(keys(c.mdu, c.id), before) << c.what;
            continue;
        }
        EXPECT_EQ(answer.Code(), ERR_FailMsg) << c.what << ": " << answer.body.toStdString();
        EXPECT_TRUE(answer.body.contains(c.refusal)) << c.what << ": " << answer.body.toStdString();
        EXPECT_EQ(keys(c.mdu, c.id), before) << c.what;
    }
}

// The rights grid's rows are the program's modules: the administrator's phone adds no row (one
// naming no module), as it removes none. Deleting staff with rights ends their login, which
// is an administrator's, though the operator may delete teachers.
TEST_F(EditRoutes, NoRightsRowIsAddedAndOnlyAnAdministratorDeletesStaffWithRights)
{
    const CHeads* heads = CDBTeacher::StaticHeads();
    const QString rows = QString::number(FieldPosAt(heads, XOFFSET(CDBTeacher, m_rights), XAR));
    const QString stored = ReadRecord(MDU_TEACHER, m_school.t2)->RightData();
    LogIn(Who::Admin);
    const Answer added = Call("addsub", {{"mduid", "322"},
                                         {"query", QString::fromUtf8(IdQuery(m_school.t2))},
                                         {"order", rows},
                                         {"save", "1"},
                                         {QStringLiteral("%1_0_1").arg(rows), "1"}});
    EXPECT_EQ(added.Code(), ERR_FailMsg) << added.body.toStdString();
    EXPECT_TRUE(added.body.contains(QStringLiteral("权限行即程序的各个模块"))) << added.body.toStdString();
    EXPECT_EQ(ReadRecord(MDU_TEACHER, m_school.t2)->RightData(), stored);
    EXPECT_EQ(ReadRecord(MDU_TEACHER, m_school.t2)->Member<CXArray>(XOFFSET(CDBTeacher, m_rights)).GetSize(),
              ReadRecord(MDU_TEACHER, m_school.t3)->Member<CXArray>(XOFFSET(CDBTeacher, m_rights)).GetSize());

    // an operator and an ordinary teacher who never logged in
    int ids[2] = {};
    for (const int role : {ROLE_OPERATOR, ROLE_USER}) {
        CDBTeacher t;
        t.m_strRealName = role == ROLE_OPERATOR ? QStringLiteral("新操作员") : QStringLiteral("新教师");
        t.RightRole() = role;
        ASSERT_TRUE(SaveItem(nullptr, &t, nullptr, FixtureUser()));
        ids[role == ROLE_OPERATOR ? 0 : 1] = t.m_nID;
    }
    CXMap rights;
    rights.SetText(MDU_TEACHER, QString::number(RIGHT_QRY | RIGHT_DEL));
    LogInOperator(rights);
    const Answer refused = Call("del", {{"mduid", "322"}}, IdQuery(ids[0]));
    EXPECT_EQ(refused.Code(), ERR_FailMsg);
    EXPECT_TRUE(refused.body.contains(QStringLiteral("只有管理员可以删除操作员！"))) << refused.body.toStdString();
    EXPECT_TRUE(ReadRecord(MDU_TEACHER, ids[0]));
    EXPECT_EQ(Call("del", {{"mduid", "322"}}, IdQuery(ids[1])).Code(), ERR_OK);
    EXPECT_FALSE(ReadRecord(MDU_TEACHER, ids[1]));
    LogIn(Who::Admin);
    EXPECT_EQ(Call("del", {{"mduid", "322"}}, IdQuery(ids[0])).Code(), ERR_OK);
    EXPECT_FALSE(ReadRecord(MDU_TEACHER, ids[0]));
}

// --- deleting ---------------------------------------------------------------------------

TEST_F(EditRoutes, DeleteRefusalsAndChildLines)
{
    // an operator who may delete receipts still may not delete an issued one
    CXMap rights;
    rights.SetText(MDU_RECEIPT, QString::number(RIGHT_QRY | RIGHT_DEL));
    LogInOperator(rights);
    const Answer refused = Call("del", {{"mduid", "331"}}, IdQuery(m_school.r1));
    EXPECT_EQ(refused.Code(), ERR_FailMsg);
    EXPECT_FALSE(refused.body.contains(QStringLiteral("errmsg=\"\""))) << refused.body.toStdString();
    EXPECT_TRUE(ReadRecord(MDU_RECEIPT, m_school.r1));

    LogIn(Who::Admin);
    EXPECT_EQ(Call("del", {{"mduid", "328"}}, IdQuery(99999)).Code(), ERR_NotFound);
    EXPECT_EQ(Call("del", {{"mduid", "328"}}, "<r><x id=\"2\">1</x></r>").Code(), 400);

    // a teacher's phone line goes, the other lines and the teacher stay
    std::unique_ptr<CXItem> teacher = ReadRecord(MDU_TEACHER, m_school.t1);
    const CXArray& phones = teacher->Member<CXArray>(XOFFSET(CDBTeacher, m_accounts));
    ASSERT_EQ(phones.GetSize(), 1);
    const int line = RowIdOf(*phones[0]);
    const QString order = QString::number(FieldPosAt(CDBTeacher::StaticHeads(), XOFFSET(CDBTeacher, m_accounts), XAR));
    EXPECT_EQ(
        Call("delsub", {{"mduid", "322"}, {"order", order}, {"id", QString::number(line + 1000)}}, IdQuery(m_school.t1))
            .Code(),
        400);
    EXPECT_EQ(
        Call("delsub", {{"mduid", "322"}, {"order", "1"}, {"id", QString::number(line)}}, IdQuery(m_school.t1)).Code(),
        400);
    EXPECT_EQ(Call("delsub", {{"mduid", "322"}, {"order", order}, {"id", QString::number(line)}}, IdQuery(m_school.t1))
                  .Code(),
              ERR_OK);
    teacher = ReadRecord(MDU_TEACHER, m_school.t1);
    ASSERT_TRUE(teacher);
    EXPECT_EQ(teacher->Member<CXArray>(XOFFSET(CDBTeacher, m_accounts)).GetSize(), 0);
}

// A record's printed and notified stamps are rows of the operation log: a phone's delete of a
// printed record goes (its list showed the warning beforehand), one of a record whose WeChat
// notice was sent is refused in the desktop's words and deletes nothing.
TEST_F(EditRoutes, DelGoesForAPrintedRecordAndRefusesANotifiedOne)
{
    LogIn(Who::Admin);
    auto newReceipt = [&] {
        CDBReceipt r;
        r.m_dtDate = FixtureNow();
        r.m_student.m_nID = m_school.s4;
        r.m_charge.m_nID = m_school.p1;
        r.m_strPayType = QStringLiteral("现金");
        r.m_nPayNum = 1;
        r.m_nAdjDcntVal = 100;
        return SaveItem(nullptr, &r, nullptr, FixtureUser()) ? r.m_nID : 0;
    };
    auto newClass = [&] {
        const bool stored = Exec(FormatString(u"INSERT INTO TB_EDURCD (CourseID, ClassDate, ClassStatus) VALUES (%d,%d,2)",
                                              m_school.piano, static_cast<int>(XDateTime(2026, 3, 16).Day())));
        return stored ? Count(QStringLiteral("SELECT MAX(ID) FROM TB_EDURCD")) : 0;
    };
    const struct
    {
        const char* what;
        int mduId;
        int id;
        int stamp;
        int code;
        const char* refusal;
    } cases[] = {
        {"a printed receipt", MDU_RECEIPT, newReceipt(), OPER_PRT, ERR_OK, ""},
        {"a notified receipt", MDU_RECEIPT, newReceipt(), OPER_MSG, ERR_FailMsg, "已发送微信通知的报名收据不可删除或重置！"},
        {"a notified class", MDU_EDURCD, newClass(), OPER_MSG, ERR_FailMsg, "已发送微信通知的课堂记录不可删除或重置！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.id, 0);
        ASSERT_TRUE(WriteOperLog(c.stamp, FixtureUser(), c.mduId, c.id, QString(), QString()));
        const Answer answer = Call("del", {{"mduid", QString::number(c.mduId)}}, IdQuery(c.id));
        EXPECT_EQ(answer.Code(), c.code) << answer.body.toStdString();
        EXPECT_TRUE(answer.body.contains(QString::fromUtf8(c.refusal))) << answer.body.toStdString();
        EXPECT_EQ(ReadRecord(c.mduId, c.id) != nullptr, c.code != ERR_OK);
    }
}

// The routes that change a record act only on the record the request names in full: a
// query with more after the ID, or one that does not parse, changes nothing.
TEST_F(EditRoutes, StateChangingRoutesRefuseARecordQueryTheyCannotReadWhole)
{
    LogIn(Who::Admin);
    const QByteArray course = QByteArray::number(m_school.calligraphy);
    const QString name = QStringLiteral("0_0_%1").arg(FieldPos(FindModule(MDU_COURSE)->GetHeads(), "RecordName"));
    std::unique_ptr<CXItem> teacher = ReadRecord(MDU_TEACHER, m_school.t1);
    const CXArray& phones = teacher->Member<CXArray>(XOFFSET(CDBTeacher, m_accounts));
    ASSERT_EQ(phones.GetSize(), 1);
    const QString line = QString::number(RowIdOf(*phones[0]));
    const QString order = QString::number(FieldPosAt(CDBTeacher::StaticHeads(), XOFFSET(CDBTeacher, m_accounts), XAR));
    const QByteArray t1 = QByteArray::number(m_school.t1);
    auto counts = [&] {
        return std::make_tuple(
            Count(QStringLiteral("SELECT COUNT(*) FROM TB_COURSE")),
            QueryText(QStringLiteral("SELECT RecordName FROM TB_COURSE WHERE ID=%1").arg(m_school.calligraphy)),
            Count(QStringLiteral("SELECT COUNT(*) FROM TB_ACCOUNT")),
            Count(QStringLiteral("SELECT COUNT(*) FROM TB_EDURCD")),
            Count(QStringLiteral("SELECT COUNT(*) FROM TB_OPERLOG")));
    };
    // the ID followed by a NUL and more, a second number, an unclosed map, a key not a number
    auto bad = [](const QByteArray& id) {
        return std::vector<QByteArray>{"<r><x id=\"1\">" + id + QByteArray("\0 2", 3) + "</x></r>",
                                       "<r><x id=\"1\">" + id + " 2</x></r>", "<r><x id=\"1\">" + id + "</x>",
                                       "<r><x id=\"1x\">" + id + "</x></r>"};
    };
    const auto before = counts();
    for (const QByteArray& query : bad(course)) {
        EXPECT_EQ(Call("del", {{"mduid", "328"}}, query).Code(), 400) << query.toStdString();
        EXPECT_EQ(Call("setcol", {{"mduid", "328"}, {"query", QString::fromUtf8(query)}, {"key", name}}, "改名").Code(),
                  400)
            << query.toStdString();
    }
    for (const QByteArray& query : bad(t1))
        EXPECT_EQ(Call("delsub", {{"mduid", "322"}, {"order", order}, {"id", line}}, query).Code(), 400)
            << query.toStdString();
    const QByteArray e1 = QByteArray::number(m_school.e1);
    const QByteArray planned[] = {
        "<r><x id=\"333\">" + e1 + QByteArray("\0 2", 3) +
            "</x><x id=\"1047\">2026-03-18</x><x id=\"1048\">2026-03-18</x></r>",
        "<r><x id=\"333\">" + e1 + "</x><x id=\"1047\">2026-03-18</x><x id=\"1048\">2026-03-18</x>",
    };
    for (const QByteArray& query : planned)
        EXPECT_EQ(Call("autoset", {{"mduid", "334"}}, query).Code(), 400) << query.toStdString();
    EXPECT_EQ(counts(), before);
    // the same routes with the record named in full still act
    EXPECT_EQ(Call("setcol",
                   {{"mduid", "328"}, {"query", QString::fromUtf8(IdQuery(m_school.calligraphy))}, {"key", name}},
                   "书法进阶")
                  .Code(),
              ERR_OK);
}

TEST_F(EditRoutes, AutoSetStoresAPlannedClassAndDelResetsIt)
{
    LogIn(Who::Admin);
    // E1's class of today (Wednesday) is planned, not stored
    const QByteArray planned = QStringLiteral("<r><x id=\"333\">%1</x><x id=\"1047\">2026-03-18</x>"
                                              "<x id=\"1048\">2026-03-18</x></r>")
                                   .arg(m_school.e1)
                                   .toUtf8();
    const QString stored = QStringLiteral("SELECT COUNT(*) FROM TB_EDURCD WHERE EduSchID=%1").arg(m_school.e1);
    const int before = Count(stored);
    EXPECT_EQ(Call("autoset", {{"mduid", "334"}}, planned).Code(), ERR_OK);
    EXPECT_EQ(Count(stored), before + 1);
    const int storedId = Count(QStringLiteral("SELECT MAX(ID) FROM TB_EDURCD WHERE EduSchID=%1").arg(m_school.e1));
    // deleting it takes the stored version away: the class is planned again, and the log
    // row names the record it took away
    EXPECT_EQ(Call("del", {{"mduid", "334"}}, planned).Code(), ERR_OK);
    EXPECT_EQ(Count(stored), before);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TB_OPERLOG WHERE TypeID=%1 AND MduID=%2 AND ItemID=%3")
                        .arg(int(OPER_DEL))
                        .arg(MDU_EDURCD)
                        .arg(storedId)),
              1);
    CXMap query;
    ASSERT_TRUE(ParseWebRecordQuery(QString::fromUtf8(planned), query));
    std::unique_ptr<CXItem> again = ReadRecord(MDU_EDURCD, query);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->IsAuto());
    EXPECT_LE(again->m_nID, 0);
    // a record without automatic fill
    EXPECT_EQ(Call("autoset", {{"mduid", "321"}}, IdQuery(m_school.s1)).Code(), 500);
}

// --- new records --------------------------------------------------------------------------

TEST_F(EditRoutes, AddNewRefreshesTheCachedFormAndSavesWithTheDuplicateCheck)
{
    LogIn(Who::Admin);
    const QString name = QStringLiteral("0_0_%1").arg(FieldPos(FindModule(MDU_COURSE)->GetHeads(), "RecordName"));
    const QString courses = QStringLiteral("SELECT COUNT(*) FROM TB_COURSE");
    const int before = Count(courses);

    // a refresh answers the item only, from the cached record with what was posted
    const Answer refresh = Call("addnew", {{"mduid", "328"}, {"update", "1"}, {name, QStringLiteral("声乐")}});
    EXPECT_EQ(refresh.status, 200);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("<r>\\s*<item ")).match(refresh.body).hasMatch())
        << refresh.body.toStdString();
    EXPECT_FALSE(refresh.body.contains(QStringLiteral("<app ")));
    EXPECT_TRUE(refresh.body.contains(QStringLiteral("声乐")));
    // the full page carries the header; the default password is only told to administrators
    const Answer page = Call("addnew", {{"mduid", "328"}, {"xsl", "editnew"}});
    EXPECT_TRUE(page.body.contains(QStringLiteral("href=\"editnew.xsl\""))) << page.body.toStdString();
    EXPECT_TRUE(page.body.contains(QStringLiteral("<app "))) << page.body.toStdString();
    EXPECT_TRUE(page.body.contains(QStringLiteral("声乐")));

    // a later save stores what was posted before; posted twice, the second is a duplicate
    EXPECT_EQ(Call("addnew", {{"mduid", "328"}, {"save", "1"}}).Code(), ERR_OK);
    EXPECT_EQ(Count(courses), before + 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TB_COURSE WHERE RecordName='声乐'")), 1);
    const Answer twice = Call("addnew", {{"mduid", "328"}, {"save", "1"}});
    EXPECT_EQ(twice.Code(), ERR_FailMsg);
    EXPECT_TRUE(twice.body.contains(QStringLiteral("重复"))) << twice.body.toStdString();
    EXPECT_EQ(Count(courses), before + 1);
    // a stop-level message refuses with its text
    const Answer empty = Call("addnew", {{"mduid", "328"}, {"save", "1"}, {name, ""}});
    EXPECT_EQ(empty.Code(), ERR_FailMsg);
    EXPECT_EQ(Count(courses), before + 1);
    EXPECT_EQ(Call("addnew", {{"mduid", "9999"}}).Code(), 400);
}

// A new receipt's form posted whole after another package was chosen: 数量 is judged against
// the package posted with it, kept where that package takes it and refused, with nothing
// stored, where it does not; never stored as the earlier package would have had it.
TEST_F(EditRoutes, AWholeReceiptFormJudgesItsQuantityByThePackagePostedWithIt)
{
    const CHeads* heads = FindModule(MDU_RECEIPT)->GetHeads();
    const auto key = [heads](const char* column) { return QStringLiteral("0_0_%1").arg(FieldPos(heads, column)); };
    const auto link = [](int mduId, int id) { return QStringLiteral("<a href=\"xl:%1:%2\">x</a>").arg(mduId).arg(id); };
    const struct
    {
        int student;
        int chosen, posted; // the package chosen first, and the one posted with 数量 2
        bool kept;
    } cases[] = {{m_school.s4, m_school.p3, m_school.p1, true}, {m_school.s5, m_school.p1, m_school.p3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.posted);
        LogIn(Who::Admin);
        ASSERT_EQ(
            Call("addnew", {{"mduid", "331"}, {"update", "1"}, {key("ChargeID"), link(MDU_CHARGE, c.chosen)}}).status,
            200);
        const Answer saved = Call("addnew", {{"mduid", "331"},
                                             {"save", "1"},
                                             {key("StudentID"), link(MDU_STUDENT, c.student)},
                                             {key("ChargeID"), link(MDU_CHARGE, c.posted)},
                                             {key("PayType"), QStringLiteral("现金")},
                                             {key("PayNum"), QStringLiteral("2")}});
        const QString stored =
            FormatString(u"SELECT IFNULL(GROUP_CONCAT(PayNum), '') FROM TB_RECEIPT WHERE StudentID=%d", c.student);
        if (c.kept) {
            EXPECT_EQ(saved.Code(), ERR_OK) << saved.body.toStdString();
            EXPECT_EQ(QueryText(stored), QStringLiteral("2"));
        } else {
            EXPECT_EQ(saved.Code(), ERR_FailMsg);
            EXPECT_TRUE(saved.body.contains(QStringLiteral("数量"))) << saved.body.toStdString();
            EXPECT_EQ(QueryText(stored), QString());
        }
    }
}

TEST_F(EditRoutes, PageTellsTheDefaultPasswordToAdministratorsOnly)
{
    auto& setup = CFakeAppServices::Installed().setup;
    setup[QStringLiteral("DefaultPwd1")] = QStringLiteral("246810");
    LogIn(Who::Admin);
    EXPECT_TRUE(Call("addnew", {{"mduid", "321"}}).body.contains(QStringLiteral("defaultpwd=\"246810\"")));
    LogIn(Who::Nobody);
    {
        std::lock_guard lock(SessionLock());
        CHttpSession::Code& code = SessionMap()[kSession]->m_smsCode;
        code.text = QStringLiteral("4321");
        code.boundTo = QStringLiteral("13512345678");
        code.issued = XDateTime::Now();
    }
    const QString phone = QStringLiteral("%1_1_%2")
                              .arg(FieldPosAt(CDBStudent::StaticHeads(), XOFFSET(CDBStudent, m_accounts), XAR))
                              .arg(FieldPos(CDBStudentAccount::StaticHeads(), "Content"));
    const QString name = QStringLiteral("0_0_%1").arg(FieldPos(CDBStudent::StaticHeads(), "RealName"));
    const Answer registered =
        Call("addnew", {{"mduid", "321"}, {"bind", "1"}, {"smscode", "4321"}, {phone, "13512345678"}, {name, "钱八"}});
    EXPECT_EQ(registered.status, 200);
    EXPECT_TRUE(registered.body.contains(QStringLiteral("defaultpwd=\"\""))) << registered.body.toStdString();
    setup.clear();
}

TEST_F(EditRoutes, SelfRegistration)
{
    const CHeads* teacherHeads = CDBTeacher::StaticHeads();
    const CHeads* studentHeads = CDBStudent::StaticHeads();
    auto phoneKey = [](const CHeads* heads, int offset, const CHeads* lineHeads) {
        return QStringLiteral("%1_1_%2").arg(FieldPosAt(heads, offset, XAR)).arg(FieldPos(lineHeads, "Content"));
    };
    const QString studentPhone =
        phoneKey(studentHeads, XOFFSET(CDBStudent, m_accounts), CDBStudentAccount::StaticHeads());
    const QString teacherPhone =
        phoneKey(teacherHeads, XOFFSET(CDBTeacher, m_accounts), CDBTeacherAccount::StaticHeads());
    const QString studentName = QStringLiteral("0_0_%1").arg(FieldPos(studentHeads, "RealName"));
    const QString teacherName = QStringLiteral("0_0_%1").arg(FieldPos(teacherHeads, "RealName"));
    const QString role = QStringLiteral("0_0_%1").arg(FieldPos(teacherHeads, "RightRole"));
    const QString enabled = QStringLiteral("0_0_%1").arg(FieldPos(teacherHeads, "IsEnabled"));
    const QString sms = QStringLiteral("13512345678");

    const struct
    {
        const char* what;
        XParamMap params;
        bool codeSent;
        int expected; // HTTP status or result code
        bool stored;
    } cases[] = {
        {"a student",
         {{"mduid", "321"}, {"bind", "1"}, {"smscode", "4321"}, {studentPhone, sms}, {studentName, "钱八"}},
         true,
         200,
         true},
        {"a teacher posting role 2 and a disabled login",
         {{"mduid", "322"},
          {"bind", "1"},
          {"smscode", "4321"},
          {teacherPhone, sms},
          {teacherName, "钱八"},
          {role, "2"},
          {enabled, "0"}},
         true,
         200,
         true},
        {"a phone other than the one the code went to",
         {{"mduid", "321"}, {"bind", "1"}, {"smscode", "4321"}, {studentPhone, "13900000000"}, {studentName, "钱八"}},
         true,
         ERR_ErrorSmsCode,
         false},
        {"a wrong code",
         {{"mduid", "321"}, {"bind", "1"}, {"smscode", "1111"}, {studentPhone, sms}, {studentName, "钱八"}},
         true,
         ERR_ErrorSmsCode,
         false},
        {"no code sent",
         {{"mduid", "321"}, {"bind", "1"}, {"smscode", "4321"}, {studentPhone, sms}, {studentName, "钱八"}},
         false,
         ERR_ExpireSmsCode,
         false},
        {"another module", {{"mduid", "328"}, {"bind", "1"}, {"smscode", "4321"}, {"0_0_1", "钱八"}}, true, 400, false},
        {"a code without bind",
         {{"mduid", "328"}, {"save", "1"}, {"smscode", "4321"}, {"0_0_1", "钱八"}},
         true,
         400,
         false},
        {"a code without bind, student",
         {{"mduid", "321"}, {"save", "1"}, {"smscode", "4321"}, {studentPhone, sms}},
         true,
         400,
         false},
    };
    for (const auto& c : cases) {
        LogIn(Who::Nobody);
        if (c.codeSent) {
            std::lock_guard lock(SessionLock());
            CHttpSession::Code& code = SessionMap()[kSession]->m_smsCode;
            code.text = QStringLiteral("4321");
            code.boundTo = sms;
            code.issued = XDateTime::Now();
        }
        const int mdu = c.params.value("mduid").toInt();
        const QString table = mdu == MDU_TEACHER ? QStringLiteral("TB_TEACHER") : QStringLiteral("TB_STUDENT");
        const int before = Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE RealName='钱八'").arg(table));
        const Answer a = Call("addnew", c.params);
        EXPECT_EQ(a.status == 200 && a.ErrId() != ERR_OK ? a.ErrId() : a.status, c.expected)
            << c.what << ": " << a.body.toStdString();
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE RealName='钱八'").arg(table)),
                  before + (c.stored ? 1 : 0))
            << c.what;
        std::lock_guard lock(SessionLock());
        const CXItem* current = SessionMap()[kSession]->GetCurrent();
        if (!c.stored) {
            EXPECT_EQ(current, nullptr) << c.what;
            continue;
        }
        // logged in as the new record, with no rights beyond an ordinary account's
        ASSERT_NE(current, nullptr) << c.what;
        EXPECT_EQ(current->m_nMduID, mdu);
        EXPECT_GT(current->m_nID, 0);
        EXPECT_EQ(current->RightRole(), ROLE_USER) << c.what;
        EXPECT_EQ(current->m_bEnabled, 1) << c.what;
        // the login belongs to this session, and its row brings it back after a restart
        EXPECT_EQ(current->LoginSession(), kSession) << c.what;
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TB_OPERLOG WHERE TypeID=%1 AND UserMduID=%2 AND "
                                       "UserID=%3 AND UserSession='%4' AND SessionEnd=0")
                            .arg(int(OPER_LOGIN))
                            .arg(mdu)
                            .arg(current->m_nID)
                            .arg(kSession)),
                  1)
            << c.what;
        if (mdu == MDU_TEACHER)
            EXPECT_EQ(QueryText(QStringLiteral("SELECT RightRole FROM TB_TEACHER WHERE ID=%1").arg(current->m_nID)),
                      "0");
    }

    // the code is checked before the record: a name taken already is not told to whoever
    // cannot show the phone is theirs; a form stopped after the code used the code up
    LogIn(Who::Nobody);
    {
        std::lock_guard lock(SessionLock());
        CHttpSession::Code& code = SessionMap()[kSession]->m_smsCode;
        code.text = QStringLiteral("4321");
        code.boundTo = sms;
        code.issued = XDateTime::Now();
    }
    XParamMap form{{"mduid", "321"}, {"bind", "1"}, {"smscode", "1111"}, {studentPhone, sms}, {studentName, "钱八"}};
    const Answer wrong = Call("addnew", form);
    EXPECT_EQ(wrong.ErrId(), ERR_ErrorSmsCode);
    EXPECT_FALSE(wrong.body.contains(QStringLiteral("重复"))) << wrong.body.toStdString();
    form["smscode"] = "4321";
    const Answer taken = Call("addnew", form);
    EXPECT_EQ(taken.ErrId(), ERR_FailMsg);
    EXPECT_TRUE(taken.body.contains(QStringLiteral("重复"))) << taken.body.toStdString();
    form[studentName] = QStringLiteral("孙九");
    EXPECT_EQ(Call("addnew", form).ErrId(), ERR_ExpireSmsCode);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TB_STUDENT WHERE RealName='孙九'")), 0);
}

TEST_F(EditRoutes, AddSubKeepsOneCachedLineAndSavesItOnce)
{
    LogIn(Who::Admin);
    const QString order = QString::number(FieldPosAt(CDBTeacher::StaticHeads(), XOFFSET(CDBTeacher, m_accounts), XAR));
    const QString phone =
        QStringLiteral("%1_0_%2").arg(order).arg(FieldPos(CDBTeacherAccount::StaticHeads(), "Content"));
    const QString query = QString::fromUtf8(IdQuery(m_school.t3));
    const int lines = ReadRecord(MDU_TEACHER, m_school.t3)->Member<CXArray>(XOFFSET(CDBTeacher, m_accounts)).GetSize();

    const Answer first = Call("addsub", {{"mduid", "322"}, {"query", query}, {"order", order}, {phone, "13511112222"}});
    EXPECT_EQ(first.ErrId(), ERR_OK);
    EXPECT_TRUE(first.body.contains("13511112222")) << first.body.toStdString();
    const Answer second = Call("addsub", {{"mduid", "322"}, {"query", query}, {"order", order}, {"update", "1"}});
    EXPECT_TRUE(second.body.contains("13511112222")) << second.body.toStdString();
    EXPECT_EQ(Call("addsub", {{"mduid", "322"}, {"query", query}, {"order", order}, {"save", "1"}}).Code(), ERR_OK);
    std::unique_ptr<CXItem> teacher = ReadRecord(MDU_TEACHER, m_school.t3);
    const CXArray& phones = teacher->Member<CXArray>(XOFFSET(CDBTeacher, m_accounts));
    ASSERT_EQ(phones.GetSize(), lines + 1);
    EXPECT_EQ(phones[lines]->m_strName, "13511112222");
    {
        std::lock_guard lock(SessionLock());
        EXPECT_FALSE(SessionMap()[kSession]->m_subParent);
        EXPECT_FALSE(SessionMap()[kSession]->m_subLine);
    }
    // a bad phone stops the save; positions that are no child list are refused
    EXPECT_EQ(
        Call("addsub", {{"mduid", "322"}, {"query", query}, {"order", order}, {"save", "1"}, {phone, "12"}}).Code(),
        ERR_FailMsg);
    EXPECT_EQ(Call("addsub", {{"mduid", "322"}, {"query", query}, {"order", "1"}}).Code(), 400);
    EXPECT_EQ(Call("addsub", {{"mduid", "322"}, {"query", query}, {"order", "0"}}).Code(), 400);
    EXPECT_EQ(ReadRecord(MDU_TEACHER, m_school.t3)->Member<CXArray>(XOFFSET(CDBTeacher, m_accounts)).GetSize(),
              lines + 1);
}

// A phone that names the school itself as a résumé line's 单位, in a new line or a changed
// one, stores the line as one here (no unit), as the desktop does.
TEST_F(EditRoutes, AResumeLineNamingTheSchoolIsStoredAsALineHere)
{
    CFakeAppServices::Installed().setup[QStringLiteral("RecordName")] = QStringLiteral("阳光艺校");
    LogIn(Who::Admin);
    const QString order = QString::number(FieldPosAt(CDBTeacher::StaticHeads(), XOFFSET(CDBTeacher, m_resumes), XAR));
    const int unit = FieldPos(CDBTeacherResume::StaticHeads(), "Unit");
    const QString query = QString::fromUtf8(IdQuery(m_school.t3));
    const QString units = QStringLiteral("SELECT COUNT(*) || ':' || GROUP_CONCAT('[' || Unit || ']') FROM "
                                         "TB_TEACHER_RESUME WHERE TeacherID=%1")
                              .arg(m_school.t3);
    ASSERT_EQ(QueryText(units), QStringLiteral("1:[]"));

    // the stored line changed to the school's name
    EXPECT_EQ(Call("setcol",
                   {{"mduid", "322"}, {"query", query}, {"key", QStringLiteral("%1_1_%2").arg(order).arg(unit)}},
                   QStringLiteral(" 阳光艺校").toUtf8())
                  .Code(),
              ERR_OK);
    EXPECT_EQ(QueryText(units), QStringLiteral("1:[]"));
    // a new line naming it
    EXPECT_EQ(Call("addsub", {{"mduid", "322"},
                              {"query", query},
                              {"order", order},
                              {"save", "1"},
                              {QStringLiteral("%1_0_%2").arg(order).arg(unit), QStringLiteral("阳光艺校")}})
                  .Code(),
              ERR_OK);
    EXPECT_EQ(QueryText(units), QStringLiteral("2:[],[]"));
    CFakeAppServices::Installed().setup.erase(QStringLiteral("RecordName"));
}

// --- printing -----------------------------------------------------------------------------

TEST_F(EditRoutes, PrintChoosesAPrinterAsksAndLogsOnlyAPrint)
{
    QTemporaryDir out;
    XPdfFileCatalog catalog(out.path());
    LogIn(Who::Admin);
    const int plain = SavedTemplate(MDU_COLLECT, QString());
    const int own = SavedTemplate(MDU_COLLECT, QStringLiteral("Office Laser"));
    const QString record = QString::number(m_school.c1);
    const QString prints = FormatString(u"SELECT COUNT(*) FROM TB_OPERLOG WHERE TypeID=%d AND MduID=%d AND ItemID=%d",
                                        OPER_PRT, MDU_COLLECT, m_school.c1);
    const struct
    {
        int templ;
        const char* printer;
        const char* confirmed;
        int expected;
    } steps[] = {
        {plain, "", "0", ERR_NoPrinter},
        {plain, "PDF Writer", "1", ERR_NoPrinter}, // not a device
        {plain, "Office Laser", "0", ERR_NeedConfirm},
        {plain, "office laser", "1", ERR_OK},
        // the template's own printer wins over the posted one
        {own, "PDF Writer", "1", ERR_OK},
    };
    for (const auto& s : steps) {
        const Answer a = Call(
            "print",
            {{"templ", QString::number(s.templ)}, {"id", record}, {"printer", s.printer}, {"confirmed", s.confirmed}});
        EXPECT_EQ(a.Code(), s.expected) << s.templ << " " << s.printer << ": " << a.body.toStdString();
    }
    ASSERT_EQ(catalog.jobs.size(), 2);
    EXPECT_TRUE(catalog.jobs[0].pdf.contains("Office Laser"));
    EXPECT_TRUE(catalog.jobs[1].pdf.contains("Office Laser"));
    EXPECT_EQ(Count(prints), 2);
    // the template's stored printer is unchanged by a job's choice
    EXPECT_TRUE(ReadRecord(MDU_TEMPL, plain)->Member<QString>(XOFFSET(CDBTempl, m_strPrinter)).isEmpty());

    // a job the printer does not take is a failure, and no print is logged
    catalog.m_fail = true;
    {
        ErrorCapture reports;
        const Answer a = Call("print", {{"templ", QString::number(own)}, {"id", record}, {"confirmed", "1"}});
        EXPECT_EQ(a.Code(), ERR_FailMsg);
        // the phone hears why, as the desktop does
        EXPECT_TRUE(a.body.contains(QStringLiteral("打印机脱机"))) << a.body.toStdString();
        EXPECT_FALSE(reports.reports.empty());
    }
    EXPECT_EQ(Count(prints), 2);
    // a job waiting in a paused printer's queue prints later: the phone hears it waits, and the
    // print is logged when the printer completes it, after the answer
    catalog.m_fail = false;
    catalog.m_waits = QStringLiteral("打印机 “Office Laser” 已暂停，打印任务在队列中等待，打印机恢复后打印。");
    const Answer waits = Call("print", {{"templ", QString::number(own)}, {"id", record}, {"confirmed", "1"}});
    EXPECT_EQ(waits.Code(), ERR_OK);
    EXPECT_TRUE(waits.body.contains(catalog.m_waits)) << waits.body.toStdString();
    EXPECT_EQ(Count(prints), 2);
    catalog.Finish(true);
    EXPECT_EQ(Count(prints), 3);
    // one that fails later is not logged as a print, and its failure goes to the operation log
    const Answer fails = Call("print", {{"templ", QString::number(own)}, {"id", record}, {"confirmed", "1"}});
    EXPECT_EQ(fails.Code(), ERR_OK);
    {
        ErrorCapture reports;
        catalog.Finish(false, QStringLiteral("打印机 “Office Laser” 未能打印：打印任务已被取消"));
        ASSERT_EQ(reports.reports.size(), 1u);
        EXPECT_TRUE(reports.reports[0].message.contains(QStringLiteral("打印任务已被取消")));
    }
    EXPECT_EQ(Count(prints), 3);
    catalog.m_waits.clear();
    // a template or record not there, a record ID of 0
    EXPECT_EQ(Call("print", {{"templ", "9999"}, {"id", record}, {"confirmed", "1"}}).Code(), ERR_NotFound);
    EXPECT_EQ(Call("print", {{"templ", QString::number(own)}, {"id", "9999"}, {"confirmed", "1"}}).Code(),
              ERR_NotFound);
    EXPECT_EQ(Call("print", {{"templ", QString::number(own)}, {"id", "0"}, {"confirmed", "1"}}).Code(), 400);
}

// --- preferences and update ------------------------------------------------------------

TEST_F(EditRoutes, SetupShowsValidatesAndSavesThePreferences)
{
    LogIn(Who::Admin);
    const CHeads* heads = CDBSetup::StaticHeads();
    const QString name = QStringLiteral("0_0_%1").arg(FieldPos(heads, "RecordName"));
    const QString pattern = QStringLiteral("0_0_%1").arg(FieldPos(heads, "KeyFmtRcp"));
    const QString remained = QStringLiteral("0_0_%1").arg(FieldPos(heads, "WarnRemained"));
    const QString form = QStringLiteral("0_0_%1").arg(FieldPos(heads, "LtdClassForm"));
    const QString logged = FormatString(u"SELECT COUNT(*) FROM TB_OPERLOG WHERE TypeID=%d", OPER_SETUP);

    const Answer part = Call("setup", {{"update", "1"}});
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^<\\?xml[^>]*>\\s*<r errid=\"100\">\\s*<item ")).match(part.body).hasMatch())
        << part.body.toStdString();
    const Answer page = Call("setup", {{"grouporder", "2"}, {"xsl", "setup"}});
    EXPECT_TRUE(page.body.contains("grouporder=\"2\"")) << page.body.toStdString();
    EXPECT_TRUE(page.body.contains("<app ")) << page.body.toStdString();

    // what the preferences dialog would refuse is refused; nothing is stored or logged
    const struct
    {
        QString key;
        QString value;
    } refused[] = {
        {pattern, "B[Y]"}, // a number pattern without a counter
        {remained, "5天"}, // not a whole number
        {remained, "0"},   // below the field's range
        {form, "7"},       // not one of the options
    };
    for (const auto& r : refused) {
        const Answer a = Call("setup", {{"save", "1"}, {r.key, r.value}});
        EXPECT_EQ(a.Code(), ERR_FailMsg) << r.key.toStdString() << " " << r.value.toStdString();
    }
    EXPECT_EQ(Count(logged), 0);
    EXPECT_EQ(m_setup->m_strKeyFmtRcp, "B[Y][nnnn]");

    const QString logo = QStringLiteral("0_0_%1").arg(FieldPos(heads, "StdLogoID"));
    const Answer saved =
        Call("setup", {{"save", "1"}, {name, QStringLiteral("Brenvale 艺术学校")}, {remained, "5"}, {logo, ""}});
    EXPECT_EQ(saved.Code(), ERR_OK);
    EXPECT_FALSE(saved.body.contains("<item")) << saved.body.toStdString();
    EXPECT_EQ(m_setup->m_strRecordName, QStringLiteral("Brenvale 艺术学校"));
    EXPECT_EQ(m_setup->m_nWarnRemained, 5);
    EXPECT_EQ(Count(logged), 2); // one row per changed preference
    CDBSetup reread;
    reread.Load();
    EXPECT_EQ(reread.m_strRecordName, QStringLiteral("Brenvale 艺术学校"));
}

TEST_F(EditRoutes, UpdateOnlyWithoutADesktopUserAndThroughTheLauncher)
{
    LogIn(Who::Admin);
    int launched = 0;
    QString downloadError;
    const auto previous = WebUpdaterDownload().Install([&downloadError] { return downloadError; });
    WebUpdaterLauncher().Install([&launched] { ++launched; });

    CFakeAppServices::Installed().user = &FixtureUser();
    const Answer busy = Call("update", {});
    EXPECT_EQ(busy.Code(), ERR_FailMsg);
    EXPECT_TRUE(busy.body.contains(QStringLiteral("主程序已登录"))) << busy.body.toStdString();
    CFakeAppServices::Installed().user = nullptr;

    downloadError = QStringLiteral("未能下载更新程序");
    const Answer failed = Call("update", {});
    EXPECT_EQ(failed.Code(), ERR_FailMsg);
    EXPECT_TRUE(failed.body.contains(downloadError));
    EXPECT_EQ(launched, 0);

    downloadError.clear();
    EXPECT_EQ(Call("update", {}).Code(), ERR_OK);
    EXPECT_EQ(launched, 1);
    LogIn(Who::Teacher);
    EXPECT_EQ(Call("update", {}).Code(), 400);
    EXPECT_EQ(launched, 1);
    WebUpdaterDownload().Install(previous);
}

// --- the pages --------------------------------------------------------------------------

// A page sheet with the shared frame put in place of its import (the transformation reads
// no files): the frame's templates come first, and the page's own title replaces the
// frame's default one.
QString PageSheet(const char* file)
{
    QString sheet = QString::fromUtf8(LoadResourceFile(QStringLiteral(":/www/%1").arg(QLatin1String(file))));
    QString share = QString::fromUtf8(LoadResourceFile(QStringLiteral(":/www/469-share.xsl")));
    EXPECT_FALSE(sheet.isEmpty());
    EXPECT_FALSE(share.isEmpty());
    share = share.mid(share.indexOf(QStringLiteral("<xsl:output")));
    share.truncate(share.indexOf(QStringLiteral("</xsl:stylesheet>")));
    share.remove(QRegularExpression(QStringLiteral("<xsl:template match=\"r\" mode=\"title\">.*?</xsl:template>")));
    sheet.replace(QStringLiteral("<xsl:import href=\"share.xsl\"/>"), share);
    return sheet;
}

TEST_F(EditRoutes, NewRecordPageShowsTheWebFormEscaped)
{
    LogIn(Who::Admin);
    const int namePos = FieldPos(CDBStudent::StaticHeads(), "RealName");
    const int listPos = FieldPosAt(CDBStudent::StaticHeads(), XOFFSET(CDBStudent, m_accounts), XAR);
    const int phonePos = FieldPos(CDBStudentAccount::StaticHeads(), "Content");
    const Answer page =
        Call("addnew", {{"mduid", "321"}, {"xsl", "editnew"}, {QStringLiteral("0_0_%1").arg(namePos), "<b>钱八</b>"}});
    const QString html = TransformXsl(page.body, PageSheet("462-editnew.xsl"));
    ASSERT_FALSE(html.isEmpty()) << page.body.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<title>新增学员</title>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("action=\"addnew\""))) << html.toStdString();
    EXPECT_TRUE(
        html.contains(QStringLiteral("name=\"0_0_%1\" type=\"text\" value=\"&lt;b&gt;钱八&lt;/b&gt;\"").arg(namePos)))
        << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("<b>钱八")));
    // the phone line of the form, and no login fields
    EXPECT_TRUE(html.contains(QStringLiteral("name=\"%1_1_%2\"").arg(listPos).arg(phonePos))) << html.toStdString();
    EXPECT_FALSE(
        html.contains(QStringLiteral("name=\"0_0_%1\"").arg(FieldPos(CDBStudent::StaticHeads(), "IsEnabled"))));
}

TEST_F(EditRoutes, SetupPageGroupsThePreferences)
{
    LogIn(Who::Admin);
    m_setup->m_strRecordName = QStringLiteral("A&B \"艺术\" <学校>");
    const int name = FieldPos(CDBSetup::StaticHeads(), "RecordName");
    const int form = FieldPos(CDBSetup::StaticHeads(), "LtdClassForm");
    const Answer page = Call("setup", {{"xsl", "setup"}, {"grouporder", "2"}}, {}, "GET");
    const QString html = TransformXsl(page.body, PageSheet("472-setup.xsl"));
    ASSERT_FALSE(html.isEmpty()) << page.body.toStdString();
    // saved by script as the XML body the server reads: a plain form post would send
    // url-encoded fields the server does not take, and the save would be lost
    EXPECT_TRUE(html.contains(QStringLiteral("<form class=\"form\" id=\"setupform\""))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("lvPost('setup?save=1', form)"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("method=\"post\""))) << html.toStdString();
    // the HTML output quotes a value holding double quotes with single ones
    EXPECT_TRUE(
        html.contains(QStringLiteral("name=\"0_0_%1\" type=\"text\" value='A&amp;B \"艺术\" &lt;学校&gt;'").arg(name)))
        << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("<学校>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<select id=\"f0_0_%1\" name=\"0_0_%1\">").arg(form)))
        << html.toStdString();
    // the second group is the open one
    const QRegularExpression groups(
        QStringLiteral("<details class=\"list\"( open=\"open\")?><summary>([^<]*)</summary>"));
    QStringList open, all;
    for (auto it = groups.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        all << m.captured(2);
        if (!m.captured(1).isEmpty())
            open << m.captured(2);
    }
    ASSERT_GE(all.size(), 2) << html.toStdString();
    EXPECT_EQ(open, QStringList{all[1]});
    EXPECT_EQ(all.removeDuplicates(), 0);

    // a save answers the notice
    const Answer saved = Call("setup", {{"save", "1"}, {"xsl", "setup"}});
    EXPECT_TRUE(TransformXsl(saved.body, PageSheet("472-setup.xsl")).contains(QStringLiteral("设置已保存")))
        << saved.body.toStdString();
}

TEST_F(EditRoutes, AttendanceTakenFromAPhoneConsumesTheReceiptsLessons)
{
    // an operator who may change class records takes attendance on today's planned class
    CXMap rights;
    rights.SetText(MDU_EDURCD, QString::number(RIGHT_QRY | RIGHT_MDF));
    LogInOperator(rights);
    const QString planned = PlannedClass(m_school.e1);
    CXMap query;
    ASSERT_TRUE(ParseWebRecordQuery(planned, query));
    auto firstStudent = [&query]() -> std::unique_ptr<CXItem> {
        std::unique_ptr<CXItem> record = ReadRecord(MDU_EDURCD, query);
        if (!record)
            return nullptr;
        auto& lines = record->Member<CXArray>(XOFFSET(CDBEduRcd, m_students));
        return lines.GetSize() ? std::unique_ptr<CXItem>(lines[0]->CopyTo(nullptr)) : nullptr;
    };
    std::unique_ptr<CXItem> before = firstStudent();
    ASSERT_TRUE(before);
    ASSERT_EQ(before->Member<int>(XOFFSET(CDBEduRcdStudent, m_nAttence)), 0);
    const int remained = before->Member<int>(XOFFSET(CDBEduRcdStudent, m_rcpRemained));

    const QString key = AttendanceKey(1);
    EXPECT_EQ(Call("setcol", {{"mduid", "334"}, {"query", planned}, {"key", key}}, "2").Code(), ERR_OK);
    std::unique_ptr<CXItem> after = firstStudent();
    ASSERT_TRUE(after);
    EXPECT_GT(after->m_nSubID, 0); // stored now
    EXPECT_EQ(after->Member<int>(XOFFSET(CDBEduRcdStudent, m_nAttence)), 2);
    EXPECT_EQ(after->Member<int>(XOFFSET(CDBEduRcdStudent, m_rcpRemained)), remained - 1);
}

// A class the phone's page shows as stored goes back to its plan when its last mark is put
// back to pending: the stored class is deleted, so the page's query by its ID names nothing any
// more. The answer tells the page the query that finds the class now, and the page, following
// it, is done on the planned class and may mark it again, with no error.
TEST_F(EditRoutes, AClassPutBackToItsPlanIsFollowedByTheEditPage)
{
    CXMap rights;
    rights.SetText(MDU_EDURCD, QString::number(RIGHT_QRY | RIGHT_MDF));
    LogInOperator(rights);
    const QString planned = PlannedClass(m_school.e1);
    CXMap plannedQuery;
    ASSERT_TRUE(ParseWebRecordQuery(planned, plannedQuery));
    const QString key = AttendanceKey(1);
    // what the edit page does with an answer: a query it names is the one the page goes on with
    QString page;
    const auto mark = [&](const char* attendance) {
        const Answer a = Call("setcol", {{"mduid", "334"}, {"query", page}, {"key", key}}, attendance);
        QXmlStreamReader xml(a.body);
        if (xml.readNextStartElement() && xml.attributes().hasAttribute(QStringLiteral("query")))
            page = xml.attributes().value(QStringLiteral("query")).toString();
        return a.Code();
    };
    const auto done = [&] {
        return Call("query", {{"mduid", "334"}, {"one", "1"}, {"xsl", "detail"}, {"query", page}}, {}, "GET");
    };
    // the teacher marks a student: the class is stored, and the page opened on it now names it
    page = planned;
    ASSERT_EQ(mark("2"), ERR_OK);
    std::unique_ptr<CXItem> stored = ReadRecord(MDU_EDURCD, plannedQuery);
    ASSERT_TRUE(stored);
    ASSERT_GT(stored->m_nID, 0);
    page = QString::fromUtf8(IdQuery(stored->m_nID));
    ASSERT_EQ(done().status, 200);

    // the mark put back: the stored class goes, the plan shows again
    EXPECT_EQ(mark("0"), ERR_OK);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TB_EDURCD WHERE ID=%1").arg(stored->m_nID)), 0);
    const Answer shown = done();
    EXPECT_EQ(shown.status, 200) << page.toStdString();
    EXPECT_TRUE(shown.body.contains(QStringLiteral("<item "))) << shown.body.toStdString();
    // and the page still marks the class
    EXPECT_EQ(mark("2"), ERR_OK);
    std::unique_ptr<CXItem> again = ReadRecord(MDU_EDURCD, plannedQuery);
    ASSERT_TRUE(again);
    EXPECT_GT(again->m_nID, 0);
    const CXArray& students = again->Member<CXArray>(XOFFSET(CDBEduRcd, m_students));
    ASSERT_GT(students.GetSize(), 0);
    EXPECT_EQ(students[0]->Member<int>(XOFFSET(CDBEduRcdStudent, m_nAttence)), 2);
}

TEST_F(EditRoutes, ClassEditPageOffersEachStudentsAttendanceUnderTheKeySetcolTakes)
{
    CXMap rights;
    rights.SetText(MDU_EDURCD, QString::number(RIGHT_QRY | RIGHT_MDF));
    LogInOperator(rights);
    const QString planned = PlannedClass(m_school.e1);
    const Answer page = Call("query", {{"mduid", "334"}, {"one", "1"}, {"xsl", "edit"}, {"query", planned}}, {}, "GET");
    const QString html = TransformXsl(page.body, PageSheet("463-edit.xsl"));
    ASSERT_FALSE(html.isEmpty()) << page.body.toStdString();
    const int list = FieldPosAt(CDBEduRcd::StaticHeads(), XOFFSET(CDBEduRcd, m_students), XAR);
    const int attendance = FieldPos(CDBEduRcdStudent::StaticHeads(), "Attence");
    const int student = FieldPos(CDBEduRcdStudent::StaticHeads(), "StudentID");
    // both students of the class (张三 (小明) and 陈七), each under its name, with a choice
    // of attendance keyed by list, line and field
    EXPECT_TRUE(html.contains(QStringLiteral("<legend>学员</legend>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<div class=\"title\">张三 (小明)</div>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<div class=\"title\">陈七</div>"))) << html.toStdString();
    for (int line : {1, 2}) {
        const QString key = QStringLiteral("%1_%2_%3").arg(list).arg(line).arg(attendance);
        EXPECT_TRUE(html.contains(QStringLiteral("<select id=\"f%1\" data-key=\"%1\">").arg(key)))
            << key.toStdString() << "\n"
            << html.toStdString();
        EXPECT_TRUE(html.contains(QStringLiteral("<label for=\"f%1\">考勤</label>").arg(key))) << key.toStdString();
        // the student link is the line's title, not a field offered again
        EXPECT_FALSE(html.contains(QStringLiteral("%1_%2_%3\"").arg(list).arg(line).arg(student)));
    }
    EXPECT_TRUE(html.contains(QStringLiteral("<option value=\"2\">准时</option>")));
}

TEST_F(EditRoutes, AnAccountChangesOnlyItsOwnRecords)
{
    // even where the school lets teachers' own logins change class records, 周杰 reaches his
    // Wednesday class and not 孙丽's Saturday one; a student reaches only her own record
    CModule* classes = FindModule(MDU_EDURCD);
    const int saved = classes->m_nTeacherRights;
    classes->m_nTeacherRights |= RIGHT_MDF;
    LogIn(Who::Teacher);
    const QString key = AttendanceKey(1);
    const QString saturday = PlannedClass(m_school.e2, "2026-03-14"), wednesday = PlannedClass(m_school.e1);
    EXPECT_EQ(Call("setcol", {{"mduid", "334"}, {"query", saturday}, {"key", key}}, "2").Code(), ERR_NotFound);
    EXPECT_EQ(Call("setcol", {{"mduid", "334"}, {"query", wednesday}, {"key", key}}, "2").Code(), ERR_OK);
    classes->m_nTeacherRights = saved;

    CModule* students = FindModule(MDU_STUDENT);
    const int savedStudent = students->m_nStudentRights;
    students->m_nStudentRights |= RIGHT_MDF;
    LogIn(Who::Student);
    const int memoPos = FieldPos(students->GetHeads(), QStringLiteral("RecordMemo"));
    const QString memoKey = QStringLiteral("0_0_%1").arg(memoPos);
    const QString other = QString::fromUtf8(IdQuery(m_school.s3));
    EXPECT_EQ(Call("setcol", {{"mduid", "321"}, {"query", other}, {"key", memoKey}}, "改了").Code(), ERR_NotFound);
    const QString own = QString::fromUtf8(IdQuery(m_school.s1));
    EXPECT_EQ(Call("setcol", {{"mduid", "321"}, {"query", own}, {"key", memoKey}}, "自己的").Code(), ERR_OK);
    students->m_nStudentRights = savedStudent;
}

} // namespace

namespace {

// A school whose saves name students that are gone: never stored, deleted, merged away. Each
// writer, from a phone or the desktop, is refused with what is gone and stores nothing naming
// them; the phones are answered 101.
class GoneLinks : public EditRoutes
{
protected:
    // The IDs of students that are not stored, and how they went.
    std::vector<std::pair<const char*, int>> GoneStudents()
    {
        auto saved = [](const char* name) {
            CDBStudent s;
            s.m_strRealName = s.m_strName = QString::fromUtf8(name);
            EXPECT_TRUE(SaveItem(nullptr, &s, nullptr, FixtureUser()));
            return s.m_nID;
        };
        const int deleted = saved("退学生");
        CDBStudent gone;
        gone.m_nID = deleted;
        gone.m_strName = QStringLiteral("退学生");
        EXPECT_TRUE(DeleteItem(nullptr, &gone, FixtureUser()));
        const int kept = saved("重名生"), merged = saved("重名生");
        EXPECT_TRUE(MergeDuplicateStudents(
            kept, merged, [](CXArray&) { return true; }, FixtureUser()));
        return {{"never stored", 9999}, {"deleted", deleted}, {"merged away", merged}};
    }
    static QString StudentLink(int id) { return QStringLiteral("<a href=\"xl:%1:%2\"></a>").arg(MDU_STUDENT).arg(id); }
};

TEST_F(GoneLinks, ASaveNamingAStudentThatIsGoneIsRefusedAndStoresNothing)
{
    LogIn(Who::Admin);
    const CHeads* receipt = FindModule(MDU_RECEIPT)->GetHeads();
    const int timetableStudents = FieldPosAt(FindModule(MDU_EDUSCH)->GetHeads(), XOFFSET(CDBEduSch, m_students), XAR);
    const int classStudents = FieldPosAt(CDBEduRcd::StaticHeads(), XOFFSET(CDBEduRcd, m_students), XAR);
    // a phone's answer: "done", or its code and message
    const auto outcome = [](const Answer& a) {
        const auto message = QRegularExpression(QStringLiteral("errmsg=\"([^\"]*)\"")).match(a.body);
        return a.Code() == ERR_OK ? QStringLiteral("done")
                                  : QStringLiteral("%1 %2").arg(a.Code()).arg(message.captured(1));
    };
    // a phone's new line naming the student, saved at once
    const auto addLine = [&](const char* mduId, const QString& query, int order, const CHeads* line, int student) {
        return Call("addsub", {{"mduid", mduId},
                               {"query", query},
                               {"order", QString::number(order)},
                               {"save", "1"},
                               {QStringLiteral("%1_0_%2").arg(order).arg(FieldPos(line, "StudentID")),
                                StudentLink(student)}});
    };
    const struct
    {
        const char* writer;
        // stores a row naming the student: "done", or how it was refused
        std::function<QString(int student)> save;
        const char* table; // where a row naming the student would be
    } writers[] = {
        {"a receipt from a phone",
         [&](int student) {
             return outcome(Call(
                 "addnew", {{"mduid", "331"},
                            {"save", "1"},
                            {QStringLiteral("0_0_%1").arg(FieldPos(receipt, "StudentID")), StudentLink(student)},
                            {QStringLiteral("0_0_%1").arg(FieldPos(receipt, "ChargeID")),
                             QStringLiteral("<a href=\"xl:%1:%2\">P1</a>").arg(MDU_CHARGE).arg(m_school.p1)},
                            {QStringLiteral("0_0_%1").arg(FieldPos(receipt, "PayType")), QStringLiteral("现金")}}));
         },
         "TB_RECEIPT"},
        {"a timetable line from a phone",
         [&](int student) {
             return outcome(addLine("333", QString::fromUtf8(IdQuery(m_school.e1)), timetableStudents,
                                    CDBEduSchStudent::StaticHeads(), student));
         },
         "TB_EDUSCH_STUDENT"},
        {"a line of a planned class from a phone",
         [&](int student) {
             return outcome(
                 addLine("334", PlannedClass(m_school.e1), classStudents, CDBEduRcdStudent::StaticHeads(), student));
         },
         "TB_EDURCD_STUDENT"},
        {"a receipt from the desktop",
         [&](int student) {
             CDBReceipt r;
             r.m_dtDate = FixtureNow();
             r.m_student.m_nID = student;
             r.m_charge.m_nID = m_school.p1;
             r.m_strPayType = QStringLiteral("现金");
             r.m_nPayNum = 1;
             r.m_nAdjDcntVal = 100;
             ErrorCapture capture;
             if (SaveItem(nullptr, &r, nullptr, FixtureUser()))
                 return QStringLiteral("done");
             QStringList reports;
             for (const XErrorReport& report : capture.reports)
                 reports << QStringLiteral("%1 %2").arg(ERR_FailMsg).arg(report.message);
             return reports.join(u'|');
         },
         "TB_RECEIPT"},
    };
    for (const auto& [how, student] : GoneStudents()) {
        for (const auto& w : writers) {
            SCOPED_TRACE(std::string(w.writer) + ", the student " + how);
            EXPECT_EQ(w.save(student), QStringLiteral("%1 所选的学员已不存在，可能已被删除。").arg(ERR_FailMsg));
            EXPECT_EQ(Count(FormatString(u"SELECT COUNT(*) FROM %s WHERE StudentID=%d", QString::fromLatin1(w.table),
                                         student)),
                      0);
        }
    }
    // the same saves of a student who is stored go through
    for (const auto& w : writers) {
        SCOPED_TRACE(w.writer);
        EXPECT_EQ(w.save(m_school.s4), QStringLiteral("done"));
    }
    EXPECT_EQ(AuditSchool(), QStringList());
}

} // namespace
