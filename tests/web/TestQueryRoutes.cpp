// The query route and the pickers on the fixture school, answered over a socket pair as the
// connection thread would answer them, for identities put into web sessions directly.
#include "CDBStudent.h"
#include "CFakeAppServices.h"
#include "CHttpRequest.h"
#include "CHttpSession.h"
#include "CXDBSession.h"
#include "CXXmlDoc.h"
#include "CommandIds.h"
#include "FixtureSchool.h"
#include "CMD5.h"
#include "QueryKeys.h"
#include "Resources.h"
#include "OpenDatabase.h"
#include "RecordWriter.h"
#include "ServeOnSocketPair.h"
#include "TransformXsl.h"
#include "WebQueryMap.h"
#include "WebResources.h"
#include "WebService.h"
#include "SqlPrepare.h"
#include "XPrinterCatalog.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <random>
#include <set>
#include <thread>

using namespace xInternet;

namespace {

// Drives the web query route, the record, history, printer and template pickers, and the pages
// their sheets make, against the fixture school, serving each request over a socket pair through
// DispatchRequest. LogIn puts identities straight into the shared session map under one fixed
// session key. Ask then builds a request that carries that key and a copy of the session's current
// identity, and parses the reply into an XAnswer whose root is the "r" element. SetUp registers
// the modules the routes need before any request, and TearDown empties the session map under its
// lock before unregistering them. HtmlLists reuses these helpers to compare lists the server turns
// into HTML with the XML answers turned into HTML by the same sheet.
const QString kSession = QStringLiteral("0123456789abcdef0123456789abcdef");

// One answer: the status and, for a page, the document's root with its children.
struct XAnswer
{
    // Read from the three characters after the first space of the reply, so "HTTP/1.1 404 Not
    // Found" gives 404; toInt gives 0 when they are not a number.
    int status = 0;
    // Everything after the blank line that ends the headers; empty when the reply has no such
    // line.
    QByteArray body;
    // The document sits on the heap so the object that doc refers to keeps its address when Ask
    // returns the answer by move; the unique_ptr also makes XAnswer move-only.
    std::unique_ptr<CXXmlDoc> owner = std::make_unique<CXXmlDoc>();
    // A reference member deletes the assignment operators, so an XAnswer can be move-constructed
    // but never assigned; each test keeps a fresh variable per answer.
    CXXmlDoc& doc = *owner; // the document outlives moves of the answer
    // Position of the top-level "r" element once the body is parsed; it stays 0 for an empty or
    // HTML body.
    int root = 0;

    // The root's attributes carry the paging and scheme values the tests check, such as itemcount,
    // pagecount, pageindex, query and queryname.
    QString Root(const char* name) const { return doc.GetAttribute(root, QString::fromLatin1(name)); }
    // The positions of the root's children of that name, in order.
    QList<int> Children(const char* name)
    {
        // Non-const because walking the children moves the document's shared cursor fields.
        QList<int> out;
        // All three cursor fields are reset on each call so a search left over from an earlier
        // call cannot start partway through the children.
        doc.m_nParentPos = 0;
        doc.m_nMainPos = root;
        doc.m_nChildPos = 0;
        // Each successful FindChildElement leaves m_nChildPos on the next child of that name,
        // which is collected; the loop ends when no further match is found.
        while (doc.FindChildElement(QString::fromLatin1(name)))
            out.append(doc.m_nChildPos);
        return out;
    }
    // Same walk as Children, but under any element; m_nParentPos is left as it stands and only the
    // main and child cursors are set.
    QList<int> ChildrenOf(int parent, const char* name)
    {
        QList<int> out;
        doc.m_nMainPos = parent;
        doc.m_nChildPos = 0;
        while (doc.FindChildElement(QString::fromLatin1(name)))
            out.append(doc.m_nChildPos);
        return out;
    }
    // Ids of the root's item children as integers; the set drops duplicates and order, and an id
    // that is not a number counts as 0.
    std::set<int> ItemIds()
    {
        std::set<int> ids;
        for (int pos : Children("item"))
            ids.insert(doc.GetAttribute(pos, QStringLiteral("id")).toInt());
        return ids;
    }
    // Unlike Root, this reads an attribute of any element position returned by Children or
    // ChildrenOf.
    QString Attr(int pos, const char* name) const { return doc.GetAttribute(pos, QString::fromLatin1(name)); }
};

// Two printers of which one is a file queue.
class XTwoPrinters : public XPrinterCatalog
{
public:
    // With physical set, three entries come back, of which Office-Laser and Front-Desk have the
    // last field true and PDF has it false. The selprinter checks expect two columns, Office-Laser
    // first, so the picker leaves out the false entry. Front-Desk carries a status text that its
    // mark must contain.
    QList<XPrinterEntry> List() override
    {
        XPrinterEntry office{QStringLiteral("Office-Laser"), 0, {}, true};
        XPrinterEntry pdf{QStringLiteral("PDF"), 0, {}, false};
        XPrinterEntry front{QStringLiteral("Front-Desk"), 1, {QStringLiteral("缺纸")}, true};
        return physical ? QList<XPrinterEntry>{office, pdf, front} : QList<XPrinterEntry>{pdf};
    }
    // Reports capabilities as found without filling in the caps; the pickers here never need their
    // contents.
    bool Capabilities(const QString&, XPrinterCaps&) override { return true; }
    // Every submission fails at once; nothing in these tests prints.
    XJobState Submit(const QString&, const QString&, const XPrintSettings&, QString&, XJobFollow) override
    {
        return XJobState::Failed;
    }
    // Cleared to leave only the file queue, for which the picker must list nothing.
    bool physical = true;
};

class QueryRoutes : public SchoolTest
{
protected:
    // Runs the school fixture's setup first; if that already failed, nothing further is registered
    // over a broken database.
    void SetUp() override
    {
        SchoolTest::SetUp();
        if (HasFailure())
            return;
        // The class record, template and query modules are registered here; TearDown unregisters
        // them.
        m_modules.Register({MDU_EDURCD, MDU_TEMPL, MDU_PRJQUERY});
        CXDBSession session;
        session.Connect();
        // ASSERT inside SetUp ends only SetUp on failure; gtest then still runs TearDown, which
        // unregisters the modules.
        ASSERT_TRUE(MarkWritableColumns(session));
        InvalidateQuerySchemes();
    }
    // Tears down in reverse order: the sessions, then the modules, then the school. This way no
    // identity from one test is left in the process-wide session map for the next.
    void TearDown() override
    {
        {
            // The inner scope releases SessionLock before Unregister and the base TearDown run.
            std::lock_guard lock(SessionLock());
            SessionMap().clear();
        }
        m_modules.Unregister();
        SchoolTest::TearDown();
    }

    // The record of a student or teacher as a web identity.
    static CXItem* Identity(int mduId, int id)
    {
        CXArray found(nullptr, true);
        CXMap query;
        query.SetText(QKEY_IDS, QString::number(id));
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void and this one returns a pointer.
        EXPECT_TRUE(FindModule(mduId)->QueryItems(found, query, true, true));
        EXPECT_EQ(found.GetSize(), 1);
        CXItem* identity = found.GetSize() ? found[0]->CopyTo(new CXItem) : new CXItem;
        identity->LoginSession() = kSession;
        return identity;
    }

    // The session holds these identities, the first current (none: a session without login).
    void LogIn(std::initializer_list<std::pair<int, int>> identities)
    {
        std::lock_guard lock(SessionLock());
        // The map is cleared first, so a second LogIn in the same test replaces the session's
        // identities instead of adding another session.
        SessionMap().clear();
        auto web = std::make_unique<CHttpSession>();
        // Identities are added in the order given; the records are read by Identity before the
        // session is stored.
        for (auto [mdu, id] : identities)
            web->AddIdentity(Identity(mdu, id));
        SessionMap().emplace(kSession, std::move(web));
    }

    // Answers one request of the session the way the connection thread does.
    XAnswer Ask(const QString& path, const std::map<QString, QString>& params, const QByteArray& body = {})
    {
        const QByteArray sent = ServeOnSocketPair([&](int socket) {
            CHttpRequest request(socket);
            // A non-empty body makes the request a POST, otherwise it is a GET, so tests that must
            // reach a route as a POST pass a token body such as "x" or "<r/>".
            request.m_strMethod = body.isEmpty() ? "GET" : "POST";
            request.m_strPath = path;
            // a page of this server posts (a state-changing route asks who sent the form)
            request.m_strHead = request.m_strMethod + " /" + path.toUtf8() +
                                " HTTP/1.1\r\nHost: school.lan:8080\r\nOrigin: http://school.lan:8080\r\n" +
                                m_extraHead + "\r\n";
            request.m_body = body;
            // Session key and client address are set before the identity is copied in; a session
            // without a current identity leaves m_user with only these two.
            request.m_user.LoginSession() = kSession;
            request.m_user.LoginAddress() = QStringLiteral("192.168.1.9");
            for (const auto& [k, v] : params)
                request.m_params.insert(k, v);
            {
                // The current identity is read under SessionLock, because routes such as the
                // identity switch change the session map while they run.
                std::lock_guard lock(SessionLock());
                auto it = SessionMap().find(kSession);
                if (it != SessionMap().end() && it->second->GetCurrent())
                    it->second->GetCurrent()->CopyTo(&request.m_user);
            }
            // Routes by path and parameters; a refused request comes back as a status without a
            // body.
            DispatchRequest(request);
        });

        XAnswer answer;
        // For "HTTP/1.1 200 OK" the first space is at 8, so mid(9, 3) is "200".
        const qsizetype space = sent.indexOf(' ');
        answer.status = sent.mid(space + 1, 3).toInt();
        // The +4 skips the CR LF CR LF that separates the headers from the body.
        const qsizetype end = sent.indexOf("\r\n\r\n");
        answer.body = end < 0 ? QByteArray() : sent.mid(end + 4);
        // Only non-HTML bodies are parsed as XML; an HTML answer keeps its bytes in body and root
        // stays 0. A parse failure reports the first 300 bytes.
        if (!answer.body.isEmpty() && !sent.left(end).contains("Content-Type: text/html")) {
            EXPECT_TRUE(answer.doc.SetDocText(QString::fromUtf8(answer.body))) << answer.body.left(300).toStdString();
            // Cursors are reset so FindElement looks for "r" from the top of the document.
            answer.doc.m_nParentPos = answer.doc.m_nMainPos = answer.doc.m_nChildPos = 0;
            answer.doc.FindElement(QStringLiteral("r"));
            answer.root = answer.doc.m_nMainPos;
        }
        return answer;
    }

    // mduid is always set from the argument, overwriting any given in params; params is taken by
    // value so the caller's map is left unchanged.
    XAnswer Query(int mduId, std::map<QString, QString> params = {}, const QByteArray& body = {})
    {
        params[QStringLiteral("mduid")] = QString::number(mduId);
        return Ask(QStringLiteral("query"), params, body);
    }

    // Expected receipts of a student read straight from the modules, bypassing the web route and
    // its narrowing. The student record's link under the MDU_STUDENT key selects that student's
    // receipts.
    std::set<int> ReceiptsOf(int student)
    {
        CXArray items(nullptr, true);
        CXMap query;
        query.SetText(QKEY_IDS, QString::number(student));
        EXPECT_TRUE(FindModule(MDU_STUDENT)->QueryItems(items, query, true, true));
        CXArray receipts(nullptr, true);
        CXMap byStudent;
        // Relies on the student lookup above having found a record.
        byStudent.SetPlainText(MDU_STUDENT, items[0]->GetLink());
        EXPECT_TRUE(FindModule(MDU_RECEIPT)->QueryItems(receipts, byStudent, true, false));
        std::set<int> ids;
        for (const CXItem* r : receipts)
            ids.insert(r->m_nID);
        return ids;
    }

    // Modules this fixture registers in SetUp and unregisters in TearDown.
    XTestModules m_modules;
    // Starts empty in each test, since gtest builds a new fixture for every test; tests that set
    // it clear it again after their requests.
    QByteArray m_extraHead; // header lines the next requests carry, each ending in CR LF
};

// --- the sanitiser --------------------------------------------------------------------

TEST_F(QueryRoutes, WebMapsKeepOnlyWhatParses)
{
    // The class record module decides which keys are known; keys of other modules are dropped.
    const CModule& classes = *FindModule(MDU_EDURCD);
    struct Case
    {
        int key;
        const char* in;
        // Cases whose output is "" and not null are accepted with the key absent or empty. For
        // instance, "3, 5|7" under QKEY_IDS loses its spaces and has "|" turned into commas,
        // giving "3,5,7", while links in the form "xl:334:15" give their ids "15,16".
        const char* out; // null: the map is refused
    } cases[] = {
        {QKEY_IDS, "3, 5|7", "3,5,7"},
        {QKEY_IDS, "<a href=\"xl:334:15\">x</a><a href=\"xl:334:16\">y</a>", "15,16"},
        {QKEY_IDS, "1) OR (1=1", nullptr},
        {QKEY_IDS, "SELECT ID FROM TB_TEACHER", nullptr},
        {QKEY_NOT_IDS, "4 UNION SELECT UserPassword FROM TB_TEACHER", nullptr},
        {MDU_STUDENT, "<a href=\"xl:321:4\">A&amp;B</a>", "<a href=\"xl:321:4\">A&amp;B</a>"},
        {MDU_STUDENT, "4,9", "4,9"},
        {MDU_STUDENT, "4) OR 1=1 --", nullptr},
        {MDU_STUDENT, "<b>4</b>", nullptr},
        {1242, "1|3", "1,3"},
        {1242, "1,3", "1,3"},
        {1242, "", ""},
        {1242, "0);DELETE FROM TB_STUDENT;--", nullptr},
        {QKEY_DATE_FROM, "2026-03-01", "2026-03-01"},
        {QKEY_DATE_FROM, "2026-03-01') OR ('1'='1", nullptr},
        {ID_FIND_WHAT, "O'Brien %_", "O'Brien %_"},
        {9999, "1", ""},        // unknown: dropped
        {IDC_ENABLED, "1", ""}, // not this module's: dropped
        {MDU_TEACHER, "", ""},  // an empty reference list reads as no records
    };
    // Each case puts one key into an otherwise empty map, so a refusal can only come from that
    // key.
    for (const Case& c : cases) {
        CXMap raw;
        raw.SetPlainText(c.key, QString::fromUtf8(c.in));
        // An empty optional is a refusal of the whole map; a value is the map keeping only what
        // parsed.
        const std::optional<CXMap> clean = WebQueryMap(classes, raw);
        if (!c.out) {
            EXPECT_FALSE(clean.has_value()) << c.key << " " << c.in;
            continue;
        }
        ASSERT_TRUE(clean.has_value()) << c.key << " " << c.in;
        // Only the unknown key 9999 and IDC_ENABLED, which is not this module's, are accepted but
        // removed; every other accepted key must still be present.
        const bool dropped = c.key == 9999 || c.key == IDC_ENABLED;
        EXPECT_EQ(clean->Has(c.key), !dropped) << c.key;
        // An empty teacher reference list becomes "0", a list that matches no record, so it cannot
        // be read as no condition at all.
        if (c.key == MDU_TEACHER)
            EXPECT_EQ(clean->GetText(c.key), "0");
        else
            EXPECT_EQ(clean->GetText(c.key), QString::fromUtf8(c.out)) << c.key << " " << c.in;
    }

    // the find text is bounded and loses control characters
    CXMap raw;
    // "a\nb" followed by 300 x's: the newline is removed, giving "ab" and the x's, and the text is
    // cut to kMaxWebFindText characters.
    raw.SetPlainText(ID_FIND_WHAT, QStringLiteral("a\nb") + QString(300, u'x'));
    const std::optional<CXMap> clean = WebQueryMap(classes, raw);
    ASSERT_TRUE(clean);
    EXPECT_EQ(clean->GetText(ID_FIND_WHAT).size(), kMaxWebFindText);
    EXPECT_TRUE(clean->GetText(ID_FIND_WHAT).startsWith(QStringLiteral("abx")));
}

TEST_F(QueryRoutes, RoleZeroReadsOnlyItsOwnRecords)
{
    // A student identity built by hand with no role set, as the test name calls role zero.
    CXItem student;
    student.m_nMduID = MDU_STUDENT;
    student.m_nID = m_school.s3;
    student.m_strName = QStringLiteral("李四");
    CXMap query;
    // For receipts, the narrowing adds the student's own id as the student list of the query.
    EXPECT_TRUE(NarrowToOwnRecords(*FindModule(MDU_RECEIPT), student, query));
    EXPECT_EQ(query.GetIdList(MDU_STUDENT), QString::number(m_school.s3));
    // The query is emptied between calls so each check sees only what that one call added.
    query.RemoveAll();
    // For the student module, the narrowing becomes the student's own id under QKEY_IDS.
    EXPECT_TRUE(NarrowToOwnRecords(*FindModule(MDU_STUDENT), student, query));
    EXPECT_EQ(query.GetText(QKEY_IDS), QString::number(m_school.s3));
    // the course list has no way to tell a student's courses: nothing is read
    query.RemoveAll();
    // false means the route must read nothing at all for this module and identity.
    EXPECT_FALSE(NarrowToOwnRecords(*FindModule(MDU_COURSE), student, query));
    // With ROLE_OPERATOR the course list is allowed and the query is left empty, so nothing is
    // narrowed.
    student.RightRole() = ROLE_OPERATOR;
    query.RemoveAll();
    EXPECT_TRUE(NarrowToOwnRecords(*FindModule(MDU_COURSE), student, query));
    EXPECT_TRUE(query.IsEmpty());
}

// --- the query route ------------------------------------------------------------------

TEST_F(QueryRoutes, PagesOfThirtyClampedToTheLastAndFirst)
{
    // 59 added to the fixture's students makes 65, which at 30 a page is 3 pages of 30, 30 and 5.
    for (int i = 0; i < 59; ++i) {
        CDBStudent student;
        student.m_strRealName = QStringLiteral("学员%1").arg(i, 2, 10, QLatin1Char('0'));
        // Validate fills the record's derived fields before it is saved as the fixture user.
        student.Validate(&FixtureUser(), true);
        ASSERT_TRUE(SaveItem(nullptr, &student, nullptr, FixtureUser()));
    }
    LogIn({{MDU_TEACHER, m_school.t1}});
    struct Case
    {
        const char* page;
        int index, items;
    } cases[] = {{"0", 0, 30}, {"1", 1, 30}, {"7", 2, 5}, {"-1", 0, 30}};
    std::set<int> seen;
    for (const Case& c : cases) {
        // An empty "query" asks for the whole list instead of the default scheme, so every page
        // counts all 65.
        XAnswer a = Query(MDU_STUDENT, {{"query", ""}, {"page", c.page}});
        ASSERT_EQ(a.status, 200);
        EXPECT_EQ(a.Root("itemcount"), "65");
        EXPECT_EQ(a.Root("pagecount"), "3");
        EXPECT_EQ(a.Root("perpage"), "30");
        EXPECT_EQ(a.Root("pageindex"), QString::number(c.index)) << c.page;
        const std::set<int> ids = a.ItemIds();
        EXPECT_EQ(static_cast<int>(ids.size()), c.items) << c.page;
        seen.insert(ids.begin(), ids.end());
    }
    EXPECT_EQ(seen.size(), 65u); // the pages together hold every record once

    // A map for an id that no student has: page 2 of an empty list clamps to 0 and the page counts
    // as 0.
    XAnswer none = Query(MDU_STUDENT, {{"query", "<r><x id=\"1\">999999</x></r>"}, {"page", "2"}});
    EXPECT_EQ(none.Root("itemcount"), "0");
    EXPECT_EQ(none.Root("pagecount"), "0");
    EXPECT_EQ(none.Root("pageindex"), "0");
    EXPECT_TRUE(none.Children("item").isEmpty());
}

TEST_F(QueryRoutes, DefaultSchemeUnlessTheQueryIsGivenEmpty)
{
    LogIn({{MDU_TEACHER, m_school.t1}});
    // no query at all: the first scheme for operators and administrators, marked current
    XAnswer first = Query(MDU_STUDENT);
    ASSERT_EQ(first.status, 200);
    QList<int> querys = first.Children("querys");
    ASSERT_EQ(querys.size(), 1);
    QList<int> schemes = first.ChildrenOf(querys[0], "query");
    ASSERT_FALSE(schemes.isEmpty());
    EXPECT_EQ(first.Attr(schemes[0], "name"), QStringLiteral("近一年有活动"));
    EXPECT_EQ(first.Attr(schemes[0], "curr"), "1");
    EXPECT_EQ(first.Root("query"), first.doc.GetText(schemes[0]));
    EXPECT_EQ(first.Root("queryname"), QStringLiteral("近一年有活动"));

    // "query=" with nothing: every record; only the scheme with an empty map is current
    XAnswer all = Query(MDU_STUDENT, {{"query", ""}});
    EXPECT_EQ(all.Root("itemcount"), "6");
    EXPECT_EQ(all.Root("query"), "");
    querys = all.Children("querys");
    ASSERT_EQ(querys.size(), 1);
    int current = 0;
    for (int pos : all.ChildrenOf(querys[0], "query")) {
        if (all.Attr(pos, "curr") == "1") {
            ++current;
            EXPECT_EQ(all.Attr(pos, "name"), QStringLiteral("全部"));
        }
    }
    EXPECT_EQ(current, 1);
    // The conditions block appears once even when the query is empty.
    EXPECT_EQ(all.Children("QueryConditions").size(), 1);
}

TEST_F(QueryRoutes, SchemesFollowTheAudienceOfTheRole)
{
    // class records: 本周/上周/下周 for all, 本月.. for accounts, 今天.. for operators
    auto names = [this](XAnswer& a) {
        QStringList out;
        for (int q : a.Children("querys"))
            for (int pos : a.ChildrenOf(q, "query"))
                out << a.Attr(pos, "name");
        return out;
    };
    // T3 is a teacher account, T1 an administrator, so the two see different scheme sets.
    LogIn({{MDU_TEACHER, m_school.t3}});
    XAnswer teacher = Query(MDU_EDURCD);
    ASSERT_EQ(teacher.status, 200);
    const QStringList forAccounts = names(teacher);
    EXPECT_TRUE(forAccounts.contains(QStringLiteral("本周")));
    EXPECT_TRUE(forAccounts.contains(QStringLiteral("本月")));
    EXPECT_FALSE(forAccounts.contains(QStringLiteral("今天")));

    LogIn({{MDU_TEACHER, m_school.t1}});
    XAnswer admin = Query(MDU_EDURCD);
    const QStringList forOperators = names(admin);
    EXPECT_TRUE(forOperators.contains(QStringLiteral("本周")));
    EXPECT_TRUE(forOperators.contains(QStringLiteral("今天")));
    EXPECT_FALSE(forOperators.contains(QStringLiteral("本月")));
    // The administrator's default scheme for class records is 本周, and a period scheme carries a
    // link query for the period before.
    EXPECT_EQ(admin.Root("queryname"), QStringLiteral("本周"));
    EXPECT_NE(admin.Root("queryprev"), "");
}

TEST_F(QueryRoutes, AccountsSeeTheirOwnRecordsWhileThePageShowsTheirQuery)
{
    LogIn({{MDU_STUDENT, m_school.s3}});
    // A student's receipt list is narrowed to the student's own, whatever the query says.
    XAnswer receipts = Query(MDU_RECEIPT, {{"query", ""}});
    ASSERT_EQ(receipts.status, 200);
    EXPECT_EQ(receipts.ItemIds(), ReceiptsOf(m_school.s3));
    EXPECT_EQ(receipts.ItemIds(), (std::set<int>{m_school.r2, m_school.r3}));
    // The root echoes the query as asked, not the narrowed one, so the page's links and conditions
    // show what the user chose.
    EXPECT_EQ(receipts.Root("query"), ""); // the unnarrowed query

    // asking for another student's receipts still lists only one's own
    XAnswer other = Query(MDU_RECEIPT, {{"query", QStringLiteral("<r><x id=\"321\">%1</x></r>").arg(m_school.s1)}});
    EXPECT_EQ(other.ItemIds(), ReceiptsOf(m_school.s3));

    // class records: S3 is in no timetable, S1 in both; the teacher T3 teaches E1 only
    const std::map<QString, QString> thisMonth = {
        {"query", "<r><x id=\"1047\">2026-03-01</x><x id=\"1048\">2026-03-31</x></r>"}};
    XAnswer none = Query(MDU_EDURCD, thisMonth);
    ASSERT_EQ(none.status, 200);
    // S3 attends no timetable, so the same month holds no class record for S3.
    EXPECT_EQ(none.Root("itemcount"), "0");
    LogIn({{MDU_STUDENT, m_school.s1}});
    XAnswer s1 = Query(MDU_EDURCD, thisMonth);
    // spec is "1" when the list is narrowed to one designated student.
    EXPECT_EQ(s1.Root("spec"), "1"); // one designated student: the student's own lines
    LogIn({{MDU_TEACHER, m_school.t3}});
    XAnswer t3 = Query(MDU_EDURCD, thisMonth);
    LogIn({{MDU_TEACHER, m_school.t1}});
    XAnswer admin = Query(MDU_EDURCD, thisMonth);
    // The administrator's unnarrowed count is the reference: S1, in both timetables, sees as many
    // records, and T3 sees some but fewer.
    const int all = admin.Root("itemcount").toInt();
    EXPECT_GT(all, 0);
    EXPECT_EQ(s1.Root("itemcount").toInt(), all);
    EXPECT_GT(t3.Root("itemcount").toInt(), 0);
    EXPECT_LT(t3.Root("itemcount").toInt(), all);

    // a student's student list is the student alone
    LogIn({{MDU_STUDENT, m_school.s3}});
    // Students are refused the student list outright, not given a narrowed one.
    EXPECT_EQ(Query(MDU_STUDENT).status, 400); // students may not list students at all
}

TEST_F(QueryRoutes, OneRecordPages)
{
    LogIn({{MDU_TEACHER, m_school.t1}});
    // one=1 with an id asks for a single record's page.
    XAnswer one = Query(MDU_RECEIPT, {{"one", "1"}, {"id", QString::number(m_school.r1)}});
    ASSERT_EQ(one.status, 200);
    EXPECT_EQ(one.ItemIds(), std::set<int>{m_school.r1});
    // A single record page carries no schemes, no conditions and no message templates.
    EXPECT_TRUE(one.Children("querys").isEmpty());
    EXPECT_TRUE(one.Children("QueryConditions").isEmpty());
    EXPECT_TRUE(one.Children("tmpls").isEmpty()); // no module here may send messages
    const QList<int> items = one.Children("item");
    ASSERT_EQ(items.size(), 1);
    // The record's fields come as col children of its item.
    EXPECT_FALSE(one.ChildrenOf(items[0], "col").isEmpty());
    EXPECT_EQ(one.Attr(items[0], "wxrcvercount"), "");

    // A single record page needs an id or a non-empty query; an empty query is no record. mduid 0
    // and an unknown module are refused as well.
    EXPECT_EQ(Query(MDU_RECEIPT, {{"one", "1"}}).status, 400);
    EXPECT_EQ(Query(MDU_RECEIPT, {{"one", "1"}, {"query", ""}}).status, 400);
    EXPECT_EQ(Query(0).status, 400);
    EXPECT_EQ(Query(999).status, 400);
}

TEST_F(QueryRoutes, NoPageCarriesAPasswordHash)
{
    // T3 is given a stored hash, which must appear in no answer in either letter case.
    const QString hash = Md5HexW(QStringLiteral("secret-of-t3"));
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE TB_TEACHER SET UserPassword='%1' WHERE ID=%2").arg(hash).arg(m_school.t3)));
    // The default password is read from the fake application's setup.
    CFakeAppServices::Installed().setup[QStringLiteral("DefaultPwd0")] = QStringLiteral("583920");
    LogIn({{MDU_TEACHER, m_school.t1}});
    // Both the list ("0") and the single record page ("1") are checked for the hash and for the
    // default password shown to the administrator.
    for (const char* one : {"0", "1"}) {
        XAnswer a = Query(MDU_TEACHER, {{"one", one}, {"query", ""}, {"id", QString::number(m_school.t3)}});
        ASSERT_EQ(a.status, 200);
        EXPECT_FALSE(a.body.contains(hash.toUtf8())) << one;
        EXPECT_FALSE(a.body.contains(hash.toUpper().toUtf8())) << one;
        EXPECT_EQ(a.Root("defaultpwd"), "583920");
    }
    XAnswer detail = Query(MDU_TEACHER, {{"one", "1"}, {"id", QString::number(m_school.t3)}});
    const QList<int> items = detail.Children("item");
    ASSERT_EQ(items.size(), 1);
    // T3's password was set to something other than the configured default, so the detail page
    // reports it as not the default.
    EXPECT_EQ(detail.Attr(items[0], "isdefaultpwd"), "0");

    // the default password is for administrators: an operator may query teachers too
    ASSERT_TRUE(Exec(
        QStringLiteral("UPDATE TB_TEACHER SET RightData='<r><x id=\"322\">2</x></r>' WHERE ID=%1").arg(m_school.t2)));
    LogIn({{MDU_TEACHER, m_school.t2}});
    XAnswer oper = Query(MDU_TEACHER, {{"query", ""}});
    ASSERT_EQ(oper.status, 200);
    EXPECT_EQ(oper.Root("defaultpwd"), "");
    // Cleared so the next test does not find the default password in the setup.
    CFakeAppServices::Installed().setup.clear();
}

TEST_F(QueryRoutes, ConditionsShowTheQuery)
{
    LogIn({{MDU_TEACHER, m_school.t1}});
    // "|" from older maps, "," from the web: both mark their choices, and the query comes
    // back with commas
    for (const char* days : {"1|3", "1,3"}) {
        // The query sets the weekdays condition with the separator of this pass and one student
        // link. The link is entity-escaped inside the map's XML, and its id is S1's.
        XAnswer a = Query(MDU_EDURCD, {{"query", QStringLiteral("<r><x id=\"1242\">%1</x><x id=\"321\">"
                                                                "&lt;a href=\"xl:321:%2\"&gt;张三&lt;/a&gt;</x></r>")
                                                     .arg(QString::fromLatin1(days))
                                                     .arg(m_school.s1)}});
        ASSERT_EQ(a.status, 200) << days;
        // The echoed query, parsed back into a map, always lists the weekdays with commas.
        EXPECT_EQ(CXMap(a.Root("query")).GetText(QKEY_WEEKDAYS), "1,3");
        const QList<int> conditions = a.Children("QueryConditions");
        ASSERT_EQ(conditions.size(), 1);
        bool sawDays = false, sawStudent = false;
        for (int c : a.ChildrenOf(conditions[0], "condition")) {
            if (a.Attr(c, "id") == "1242") {
                sawDays = true;
                // The weekdays condition is expected as type 5, marked set, with exactly options 1
                // and 3 checked.
                EXPECT_EQ(a.Attr(c, "type"), "5");
                EXPECT_EQ(a.Attr(c, "set"), "1");
                QStringList checked;
                for (int o : a.ChildrenOf(c, "option"))
                    if (a.Attr(o, "checked") == "1")
                        checked << a.Attr(o, "val");
                EXPECT_EQ(checked, (QStringList{"1", "3"})) << days;
            } else if (a.Attr(c, "id") == "321") {
                sawStudent = true;
                EXPECT_EQ(a.Attr(c, "set"), "1");
                // A set reference condition shows each linked record as an item whose text is the
                // link's name and whose itemid is the record's id.
                const QList<int> refs = a.ChildrenOf(c, "item");
                ASSERT_EQ(refs.size(), 1);
                EXPECT_EQ(a.doc.GetText(refs[0]), QStringLiteral("张三"));
                EXPECT_EQ(a.Attr(refs[0], "itemid"), QString::number(m_school.s1));
            } else if (a.Attr(c, "id") == "1047") {
                EXPECT_EQ(a.Attr(c, "set"), "0");
                EXPECT_EQ(a.Attr(c, "val"), "2026-03-18"); // the option's default: today
            }
        }
        // Both set conditions must be found; only the date condition may be missing.
        EXPECT_TRUE(sawDays && sawStudent);
    }
}

TEST_F(QueryRoutes, MessageLinksSwitchTheSessionsIdentity)
{
    // T3 is current; S1 is a second identity of the same session, as a message link would add.
    LogIn({{MDU_TEACHER, m_school.t3}, {MDU_STUDENT, m_school.s1}});
    const QString logins = QStringLiteral("SELECT COUNT(*) FROM TB_OPERLOG WHERE TypeID=0");
    // Logins are counted in the operations log before the switch, to check that the switch records
    // one.
    const double before = QueryNumber(logins);
    XAnswer a =
        Query(MDU_RECEIPT,
              {{"query", ""}, {"usermduid", QString::number(MDU_STUDENT)}, {"userid", QString::number(m_school.s1)}});
    // usermduid and userid switch the session to the named identity before the route runs, so the
    // receipts are read as S1.
    ASSERT_EQ(a.status, 200); // the teacher may not read receipts; the student may
    EXPECT_EQ(a.ItemIds(), ReceiptsOf(m_school.s1));
    EXPECT_EQ(QueryNumber(logins), before + 1);
    {
        std::lock_guard lock(SessionLock());
        // The switch must persist in the session map, not only in this request's copy of the
        // identity.
        const CXItem* current = SessionMap()[kSession]->GetCurrent();
        EXPECT_EQ(current->m_nMduID, MDU_STUDENT);
        EXPECT_EQ(current->m_nID, m_school.s1);
    }
    // later requests of the session act as the student
    EXPECT_EQ(Query(MDU_RECEIPT, {{"query", ""}}).ItemIds(), ReceiptsOf(m_school.s1));

    // an identity the session does not hold
    XAnswer gone =
        Query(MDU_EDURCD, {{"usermduid", QString::number(MDU_STUDENT)}, {"userid", QString::number(m_school.s3)}});
    ASSERT_EQ(gone.status, 200);
    EXPECT_EQ(gone.Root("errid"), "101");
    EXPECT_EQ(gone.Root("errmsg"), QStringLiteral("登录已过期！"));
    // The lock is held until the end of the test, after the last request.
    std::lock_guard lock(SessionLock());
    EXPECT_EQ(SessionMap()[kSession]->GetCurrent()->m_nID, m_school.s1);
}

TEST_F(QueryRoutes, InjectionThroughTheQueryIsRefusedOrHarmless)
{
    LogIn({{MDU_TEACHER, m_school.t1}});
    // Counted before the attempts, so the end check proves no statement in them deleted a student.
    const double students = QueryNumber(QStringLiteral("SELECT COUNT(*) FROM TB_STUDENT"));
    const char* refused[] = {
        "<r><x id=\"1\">0) OR (1=1</x></r>",     "<r><x id=\"2\">0) OR (1=1</x></r>",
        "<r><x id=\"321\">1) OR 1=1 --</x></r>", "<r><x id=\"328\">1);DELETE FROM TB_STUDENT;--</x></r>",
        "<r><x id=\"1242\">0) OR (1=1</x></r>",  "<r><x id=\"1065\">1,2) OR (1=1</x></r>",
        "<r><x id=\"1047\">0 OR 1=1</x></r>",
    };
    // Each map is tried three ways: as the "query" parameter, as a POST body to the query route,
    // and as the record picker's body. Each must be refused with 400.
    for (const char* q : refused) {
        EXPECT_EQ(Query(MDU_EDURCD, {{"query", QString::fromUtf8(q)}}).status, 400) << q;
        EXPECT_EQ(Query(MDU_EDURCD, {}, QByteArray(q)).status, 400) << q;
        EXPECT_EQ(Ask(QStringLiteral("selitem"), {{"mduid", "334"}}, QByteArray(q)).status, 400) << q;
    }
    // a find text is looked for literally
    XAnswer find = Query(MDU_STUDENT, {{"query", "<r><x id=\"33208\">' OR '1'='1</x></r>"}});
    ASSERT_EQ(find.status, 200);
    EXPECT_EQ(find.Root("itemcount"), "0");
    // "%" is looked for as a character, not as a wildcard that matches every name.
    XAnswer pattern = Query(MDU_STUDENT, {{"query", "<r><x id=\"33208\">%</x></r>"}});
    EXPECT_EQ(pattern.Root("itemcount"), "0");
    EXPECT_EQ(QueryNumber(QStringLiteral("SELECT COUNT(*) FROM TB_STUDENT")), students);
}

// A map that is not well-formed names nothing the list could narrow by: refused, never
// read as an empty map that lists every record. A well-formed empty map still lists all.
TEST_F(QueryRoutes, AMapThatIsNotWellFormedIsRefused)
{
    LogIn({{MDU_TEACHER, m_school.t1}});
    // Each malformed map is refused on all three ways in; none may fall back to the whole list.
    const char* malformed[] = {
        "<r><x id=\"1\">5</x>",         // not closed
        "<r><x id=\"one\">5</x></r>",   // a key that is no number
        "1",                            // no map at all
        "<r><x id=\"1\">5</x></r></r>", // more than one map
    };
    for (const char* q : malformed) {
        EXPECT_EQ(Query(MDU_STUDENT, {{"query", QString::fromUtf8(q)}}).status, 400) << q;
        EXPECT_EQ(Query(MDU_STUDENT, {}, QByteArray(q)).status, 400) << q;
        EXPECT_EQ(Ask(QStringLiteral("selitem"), {{"mduid", "321"}}, QByteArray(q)).status, 400) << q;
    }
    // A well-formed empty map lists every record of the module, six columns here.
    XAnswer all = Ask(QStringLiteral("selitem"), {{"mduid", "321"}}, QByteArray("<r></r>"));
    ASSERT_EQ(all.status, 200);
    EXPECT_EQ(all.Children("col").size(), 6);
}

// --- the pickers ----------------------------------------------------------------------

TEST_F(QueryRoutes, RecordPickerNarrowsLikeTheList)
{
    LogIn({{MDU_STUDENT, m_school.s1}});
    // A student's record picker on receipts lists only that student's receipts, one col each,
    // whose text is never empty.
    XAnswer mine = Ask(QStringLiteral("selitem"), {{"mduid", "331"}}, QByteArray("<r></r>"));
    ASSERT_EQ(mine.status, 200);
    // errid 100 is the success code of a picker answer.
    EXPECT_EQ(mine.Root("errid"), "100");
    EXPECT_EQ(mine.Root("itemtype"), LoadCommandText(MDU_RECEIPT));
    std::set<int> ids;
    for (int col : mine.Children("col")) {
        ids.insert(mine.Attr(col, "id").toInt());
        EXPECT_FALSE(mine.doc.GetText(col).isEmpty());
    }
    EXPECT_EQ(ids, ReceiptsOf(m_school.s1));
    LogIn({{MDU_TEACHER, m_school.t1}});
    XAnswer all = Ask(QStringLiteral("selitem"), {{"mduid", "331"}}, QByteArray("<r></r>"));
    // The administrator sees all seven fixture receipts in the same picker.
    EXPECT_EQ(all.Children("col").size(), 7);
}

TEST_F(QueryRoutes, InputHistoryMostUsedFirstFromWhitelistedColumnsOnly)
{
    // R1, R2 and R4 get one memo and R5 another, so the history has two values used three times
    // and once.
    const QString memo = QStringLiteral("UPDATE TB_RECEIPT SET RecordMemo='%1' WHERE ID IN (%2)");
    ASSERT_TRUE(Exec(memo.arg(QStringLiteral("分期付款"),
                              QStringLiteral("%1,%2,%3").arg(m_school.r1).arg(m_school.r2).arg(m_school.r4))));
    ASSERT_TRUE(Exec(memo.arg(QStringLiteral("转介绍")).arg(m_school.r5)));
    // T2 may add receipts, which is what the history picker of a receipt column asks for.
    LogIn({{MDU_TEACHER, m_school.t2}}); // may add receipts
    // Table and column names are matched without regard to case.
    XAnswer a = Ask(QStringLiteral("selhist"), {{"tab", "tb_receipt"}, {"col", "recordmemo"}});
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(a.Root("itemunit"), QStringLiteral("条"));
    EXPECT_EQ(a.Root("itemtype"), QStringLiteral("历史记录"));
    const QList<int> cols = a.Children("col");
    ASSERT_EQ(cols.size(), 2);
    EXPECT_EQ(a.doc.GetText(cols[0]), QStringLiteral("分期付款"));
    // Values come most used first, each with its use count as mark and id 0.
    EXPECT_EQ(a.Attr(cols[0], "mark"), QStringLiteral("3 引用"));
    EXPECT_EQ(a.Attr(cols[0], "id"), "0");
    EXPECT_EQ(a.doc.GetText(cols[1]), QStringLiteral("转介绍"));
    EXPECT_EQ(a.Attr(cols[1], "mark"), QStringLiteral("1 引用"));

    // Every teacher now has a stored hash, so any answer leaking the password column would carry
    // one.
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE TB_TEACHER SET UserPassword='%1'").arg(Md5HexW(QStringLiteral("x")))));
    LogIn({{MDU_TEACHER, m_school.t1}});
    // Passwords, names with SQL appended, a system table, the ID column and empty names are all
    // refused; only the listed history columns are answered.
    const std::pair<const char*, const char*> refused[] = {
        {"TB_TEACHER", "UserPassword"},
        {"TB_STUDENT", "UserPassword"},
        {"TB_RECEIPT", "RecordMemo FROM TB_TEACHER --"},
        {"TB_RECEIPT WHERE 1=1 --", "RecordMemo"},
        {"sqlite_master", "sql"},
        {"TB_RECEIPT", "ID"},
        {"TB_RECEIPT", ""},
        {"", "RecordMemo"},
    };
    for (auto [tab, col] : refused) {
        XAnswer r = Ask(QStringLiteral("selhist"), {{"tab", tab}, {"col", col}});
        EXPECT_EQ(r.status, 400) << tab << " " << col;
        // A refused picker answers with a status and nothing else.
        EXPECT_TRUE(r.body.isEmpty());
    }
}

TEST_F(QueryRoutes, PrinterAndTemplatePickers)
{
    XTwoPrinters printers;
    // The catalog is swapped for the two-printer stub; the previous one is restored before the
    // template checks.
    XPrinterCatalog* previous = SetPrinterCatalog(&printers);
    LogIn({{MDU_TEACHER, m_school.t1}});
    XAnswer a = Ask(QStringLiteral("selprinter"), {});
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(a.Root("itemtype"), QStringLiteral("打印机"));
    EXPECT_EQ(a.Root("itemunit"), QStringLiteral("个"));
    const QList<int> cols = a.Children("col");
    ASSERT_EQ(cols.size(), 2); // the file queue is no printer
    EXPECT_EQ(a.doc.GetText(cols[0]), "Office-Laser");
    // A ready printer with no status text is marked 就绪; its id is 0 like every picker column
    // without a record.
    EXPECT_EQ(a.Attr(cols[0], "mark"), QStringLiteral("就绪"));
    EXPECT_EQ(a.Attr(cols[0], "id"), "0");
    // Front-Desk, second because the file queue is skipped, shows its status text in its mark.
    EXPECT_TRUE(a.Attr(cols[1], "mark").contains(QStringLiteral("缺纸")));
    printers.physical = false;
    // With only the file queue left, the picker lists nothing.
    EXPECT_TRUE(Ask(QStringLiteral("selprinter"), {}).Children("col").isEmpty());
    SetPrinterCatalog(previous);

    // templates: the enabled ones of the module, none for a module without any
    CXArray own(nullptr, true);
    CXMap enabled;
    enabled.SetPlainText(IDC_ENABLED, QStringLiteral("1"));
    enabled.SetPlainText(QKEY_MODULE, QString::number(MDU_COLLECT));
    ASSERT_TRUE(FindModule(MDU_TEMPL)->QueryItems(own, enabled, true, false));
    XAnswer templ = Ask(QStringLiteral("seltempl"), {{"mduid", QString::number(MDU_COLLECT)}});
    ASSERT_EQ(templ.status, 200);
    EXPECT_EQ(templ.Root("itemtype"), LoadCommandText(MDU_TEMPL));
    EXPECT_EQ(templ.Children("col").size(), own.GetSize());
    // With every template disabled, the picker must list none.
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE TB_TEMPL SET IsEnabled=0")));
    EXPECT_TRUE(Ask(QStringLiteral("seltempl"), {{"mduid", QString::number(MDU_COLLECT)}}).Children("col").isEmpty());
}

// --- who may use what -----------------------------------------------------------------

// The built-in administrator (the teacher module's ID 0) uses the pickers as any
// administrator does; an identity with ID 0 and no login is still nobody.
TEST_F(QueryRoutes, TheBuiltInAdministratorUsesThePickers)
{
    // Every receipt gets the same memo, so the history picker has exactly one value.
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE TB_RECEIPT SET RecordMemo='分期付款'")));
    XTwoPrinters printers;
    XPrinterCatalog* previous = SetPrinterCatalog(&printers);
    // A session with one hand-made identity of ID 0, carrying the given module, name and role.
    auto session = [](int mduId, const QString& name, int role) {
        std::lock_guard lock(SessionLock());
        SessionMap().clear();
        auto web = std::make_unique<CHttpSession>();
        auto* identity = new CXItem;
        identity->m_nMduID = mduId;
        identity->m_nID = 0;
        identity->m_strName = name;
        identity->RightRole() = role;
        identity->LoginSession() = kSession;
        web->AddIdentity(identity);
        SessionMap().emplace(kSession, std::move(web));
    };
    const struct
    {
        const char* path;
        std::map<QString, QString> params;
    } pickers[] = {{"selprinter", {}},
                   {"seltempl", {{"mduid", "331"}}},
                   {"selhist", {{"tab", "TB_RECEIPT"}, {"col", "RecordMemo"}}}};
    const struct
    {
        const char* who;
        int mduId;
        const char* name;
        int status;
    } identities[] = {{"the administrator", MDU_TEACHER, "Admin", 200},
                      {"a nameless teacher identity", MDU_TEACHER, "", 400},
                      {"a student identity without ID", MDU_STUDENT, "Admin", 400}};
    for (const auto& who : identities) {
        session(who.mduId, QString::fromUtf8(who.name), 2);
        for (const auto& p : pickers)
            EXPECT_EQ(Ask(QString::fromLatin1(p.path), p.params).status, who.status) << p.path << " as " << who.who;
    }
    session(MDU_TEACHER, QStringLiteral("Admin"), 2);
    // One column, since all receipts share one memo.
    EXPECT_EQ(Ask(QStringLiteral("selhist"), {{"tab", "TB_RECEIPT"}, {"col", "RecordMemo"}}).Children("col").size(), 1);
    SetPrinterCatalog(previous);
}

TEST_F(QueryRoutes, AuthorisationMatrix)
{
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE TB_RECEIPT SET RecordMemo='分期付款'")));
    XTwoPrinters printers;
    XPrinterCatalog* previous = SetPrinterCatalog(&printers);
    // Indexes both identities and each route's expected statuses; None uses a session without any
    // identity.
    enum Who { None, Student, OtherStudent, Teacher, Operator, Admin };
    const std::pair<int, int> identities[] = {{0, 0},
                                              {MDU_STUDENT, m_school.s1},
                                              {MDU_STUDENT, m_school.s3},
                                              {MDU_TEACHER, m_school.t3},
                                              {MDU_TEACHER, m_school.t2},
                                              {MDU_TEACHER, m_school.t1}};
    struct Route
    {
        const char* path;
        std::map<QString, QString> params;
        QByteArray body;
        // The expectations are indexed as None, S1, S3, T3, T2 and T1.
        int expected[6]; // status per identity, in the order above
    } routes[] = {
        {"query", {{"mduid", "331"}, {"query", ""}}, {}, {400, 200, 200, 400, 200, 200}},
        {"query", {{"mduid", "321"}, {"query", ""}}, {}, {400, 400, 400, 400, 400, 200}},
        {"query", {{"mduid", "334"}, {"query", ""}}, {}, {400, 200, 200, 200, 200, 200}},
        {"query", {{"mduid", "328"}, {"query", ""}}, {}, {400, 400, 400, 400, 400, 200}},
        {"selitem", {{"mduid", "331"}}, "<r/>", {400, 200, 200, 400, 200, 200}},
        {"selitem", {{"mduid", "322"}}, "<r/>", {400, 400, 400, 400, 400, 200}},
        {"selprinter", {}, {}, {400, 400, 400, 400, 400, 200}},
        {"seltempl", {{"mduid", "331"}}, {}, {400, 400, 400, 400, 400, 200}},
        {"selhist", {{"tab", "TB_RECEIPT"}, {"col", "RecordMemo"}}, {}, {400, 400, 400, 400, 200, 200}},
        // the account routes that act on someone else's account: administrators only
        {"resetpwd", {{"mduid", "321"}, {"id", QString::number(m_school.s3)}}, "x", {400, 400, 400, 400, 400, 200}},
        {"logout", {{"mduid", "321"}, {"id", QString::number(m_school.s3)}}, "x", {400, 400, 400, 400, 400, 200}},
        {"bind", {}, {}, {200, 200, 200, 200, 200, 200}},
    };
    // Receipt ids seen by S1 and by S3, kept to check that the two sets never overlap.
    std::set<int> seenBy[2];
    for (int who = None; who <= Admin; ++who) {
        if (who == None)
            LogIn({});
        else
            LogIn({identities[who]});
        for (Route& r : routes) {
            XAnswer a = Ask(QString::fromLatin1(r.path), r.params, r.body);
            // The failure label names the route, its first parameter's value and the identity's
            // index.
            const std::string cell = std::string(r.path) + " " +
                                     (r.params.empty() ? std::string() : r.params.begin()->second.toStdString()) +
                                     " as " + std::to_string(who);
            EXPECT_EQ(a.status, r.expected[who]) << cell;
            if (a.status == 400) {
                EXPECT_TRUE(a.body.isEmpty()) << cell;
            }
            // The receipt query and the receipt picker are the routes that list receipts; the
            // template picker also names module 331 but lists templates.
            const bool receiptList =
                r.params.count("mduid") && r.params.at("mduid") == "331" && QByteArray(r.path) != "seltempl";
            if (a.status != 200 || !receiptList)
                continue;
            std::set<int> ids = a.ItemIds();
            // Query answers list records as items, pickers as cols, so both are gathered.
            for (int col : a.Children("col"))
                ids.insert(a.Attr(col, "id").toInt());
            if (who == Student || who == OtherStudent) {
                EXPECT_EQ(ids, ReceiptsOf(identities[who].second)) << r.path;
                seenBy[who - Student].insert(ids.begin(), ids.end());
            } else {
                // Every other identity allowed these routes sees all seven receipts.
                EXPECT_EQ(ids.size(), 7u) << r.path << " as " << who;
            }
        }
    }
    // one student's receipts are never among the other's
    for (int id : seenBy[0])
        EXPECT_EQ(seenBy[1].count(id), 0u) << id;
    SetPrinterCatalog(previous);
}

} // namespace

// --- the record pages -----------------------------------------------------------------

namespace {

// The page through the sheet as a browser would style it: the sheet and the frame it imports
// side by side, with the symbols the server replaces when it serves them.
QString Render(const QByteArray& page, const char* sheet, const QString& params = QString())
{
    // The "update" parameter is passed only when given; an empty one is left out.
    XSheetParams args;
    if (!params.isEmpty())
        args.emplace_back("update", params);
    // The sheet name keeps only the part after the first "-", so "465-items.xsl" is looked up as
    // "items.xsl".
    const QString html = TransformNamedSheet(page, QString::fromLatin1(sheet).section(u'-', 1), args, WebSheets());
    EXPECT_FALSE(html.isEmpty()) << sheet;
    return html;
}

// The "query" parameter of the first link of the page whose address begins so, as the
// server reads it.
QString QueryOfLink(const QString& html, const QString& begins)
{
    // The first href starting with begins, which is escaped so its "?" and "&amp;" are matched
    // literally.
    const QRegularExpression href(QStringLiteral("href=\"(") + QRegularExpression::escape(begins) +
                                  QStringLiteral("[^\"]*)\""));
    const QRegularExpressionMatch link = href.match(html);
    EXPECT_TRUE(link.hasMatch()) << begins.toStdString();
    QString address = link.captured(1);
    // Entities are undone as a browser would before it sends the address. "&amp;" goes last, so
    // "&amp;lt;" becomes "&lt;" and not "<".
    address.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    address.replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    XParamMap params;
    // The part after "?" is parsed; without a "?", indexOf gives -1 and the whole address is
    // parsed.
    ParseQueryParams(address.mid(address.indexOf(u'?') + 1).toUtf8(), params);
    return params.value(QStringLiteral("query"));
}

} // namespace

TEST_F(QueryRoutes, TeacherListsThisWeeksClassesAndOpensOne)
{
    LogIn({{MDU_TEACHER, m_school.t3}});
    // No query: T3's first scheme, this week; xsl=items makes the XML name items.xsl as its
    // stylesheet.
    XAnswer week = Query(MDU_EDURCD, {{"xsl", "items"}}); // the first scheme: this week
    ASSERT_EQ(week.status, 200);
    EXPECT_TRUE(week.body.contains("<?xml-stylesheet type=\"text/xsl\" href=\"items.xsl\"?>"));
    const QList<int> items = week.Children("item");
    ASSERT_EQ(items.size(), 1); // E1 on Wednesday 2026-03-18
    const QString list = Render(week.body, "465-items.xsl");
    EXPECT_TRUE(list.contains(QStringLiteral("<title>课堂记录 - 本周</title>")));
    EXPECT_TRUE(list.contains(QStringLiteral("共 1 ")));
    // One scheme is shown as the current button and five others as secondary buttons, six in all
    // for a teacher account.
    EXPECT_TRUE(list.contains(QStringLiteral("class=\"button small\"")));         // the current scheme
    EXPECT_EQ(list.count(QStringLiteral("class=\"button small secondary\"")), 5); // the others
    EXPECT_TRUE(list.contains(QStringLiteral("‹ 上一期")));
    // the record opens by its query (a planned class has no ID of its own yet), with the
    // characters that would cut the parameter short encoded
    EXPECT_EQ(week.Attr(items[0], "id"), "0");
    const QString query = week.Attr(items[0], "query");
    // The query read back from the link must equal the item's, proving that its special characters
    // survived the address.
    EXPECT_EQ(QueryOfLink(list, QStringLiteral("query?mduid=334&amp;one=1")), query);
    EXPECT_TRUE(list.contains(week.Attr(items[0], "name")));
    EXPECT_FALSE(list.contains(QStringLiteral("第 1 / 1 页"))); // one page: no pager
    EXPECT_FALSE(list.contains(QStringLiteral("新建")));        // a teacher account may not add

    // The single class page is opened with the same query the list link carries.
    XAnswer one = Query(MDU_EDURCD, {{"one", "1"}, {"query", week.Attr(items[0], "query")}, {"xsl", "detail"}});
    ASSERT_EQ(one.status, 200);
    const QString detail = Render(one.body, "461-detail.xsl");
    EXPECT_TRUE(detail.contains(QStringLiteral("<td class=\"cap\" colspan=\"2\">学员</td>")));
    EXPECT_TRUE(detail.contains(QStringLiteral("<span>张三 (小明)<small>")));
    EXPECT_TRUE(detail.contains(QStringLiteral("<span>陈七<small>")));
    // The remaining lessons are shown as the lessons bought minus the lessons used, negative when
    // more were used.
    EXPECT_TRUE(detail.contains(QStringLiteral("<small>剩余课时：15-17=-2</small>")));
    EXPECT_TRUE(detail.contains(QStringLiteral("琴房一")));
    EXPECT_FALSE(detail.contains(QStringLiteral(">修改</button>"))); // no right to change it

    // the partial refresh: the body alone
    const QString fragment = Render(one.body, "461-detail.xsl", QStringLiteral("1"));
    EXPECT_FALSE(fragment.contains(QStringLiteral("<html")));
    EXPECT_TRUE(fragment.contains(QStringLiteral("<span>陈七<small>")));
}

// A class's page lists its students in the order they joined the timetable, not by their IDs.
TEST_F(QueryRoutes, AClassPageListsItsStudentsInTheOrderTheyJoined)
{
    // 李四 (S3) joins E1 after 张三 (小明) (S1) and 陈七 (S6)
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_EDUSCH_STUDENT (EduSchID, StudentID) VALUES (%1, %2)")
                         .arg(m_school.e1)
                         .arg(m_school.s3)));
    LogIn({{MDU_TEACHER, m_school.t3}});
    XAnswer week = Query(MDU_EDURCD, {{"xsl", "items"}});
    const QList<int> items = week.Children("item");
    ASSERT_EQ(items.size(), 1);
    XAnswer one = Query(MDU_EDURCD, {{"one", "1"}, {"query", week.Attr(items[0], "query")}, {"xsl", "detail"}});
    ASSERT_EQ(one.status, 200);
    const QString detail = Render(one.body, "461-detail.xsl");
    QList<qsizetype> at;
    for (const char16_t* name : {u"张三 (小明)", u"陈七", u"李四"})
        at << detail.indexOf(QStringLiteral("<span>") + QString::fromUtf16(name) + QStringLiteral("<small>"));
    // All three names must be found, in the order they joined.
    EXPECT_TRUE(at[0] >= 0 && at[0] < at[1] && at[1] < at[2]) << at[0] << " " << at[1] << " " << at[2];
}

TEST_F(QueryRoutes, StudentSeesReceiptsWithLessonsLeft)
{
    LogIn({{MDU_STUDENT, m_school.s3}});
    XAnswer receipts = Query(MDU_RECEIPT, {{"query", ""}, {"xsl", "items"}});
    ASSERT_EQ(receipts.status, 200);
    const QString list = Render(receipts.body, "465-items.xsl");
    const QList<int> items = receipts.Children("item");
    // S3 has two receipts, and each name is looked for in its HTML-escaped form.
    ASSERT_EQ(items.size(), 2);
    for (int item : items)
        EXPECT_TRUE(list.contains(receipts.Attr(item, "name").toHtmlEscaped()));

    XAnswer one = Query(MDU_RECEIPT, {{"one", "1"}, {"id", QString::number(m_school.r2)}, {"xsl", "detail"}});
    ASSERT_EQ(one.status, 200);
    const QString detail = Render(one.body, "461-detail.xsl");
    // The remaining lessons of R2 are shown as a sum that comes to 0.
    EXPECT_TRUE(detail.contains(QStringLiteral("<td class=\"cap\">剩余课时</td><td>12-8₋₄=0</td>")));
    EXPECT_TRUE(detail.contains(QStringLiteral("<td>¥960.00</td>"))); // the amount's sign once
    // another student's receipt cannot be read by this student (the failed read is reported)
    ErrorCapture reports;
    XAnswer other = Query(MDU_RECEIPT, {{"one", "1"}, {"id", QString::number(m_school.r1)}, {"xsl", "detail"}});
    // Another student's receipt reads as not found, 404, with an empty body.
    EXPECT_EQ(other.status, 404);
    EXPECT_TRUE(other.body.isEmpty());
    EXPECT_EQ(reports.reports.size(), 1u);
}

TEST_F(QueryRoutes, PagesEscapeWhatUsersTypedAndPageThroughLongLists)
{
    // 40 added to the fixture's six make 46 students, two pages at 30 a page. The first name is a
    // script tag, and every memo tries to break out of an attribute.
    for (int i = 0; i < 40; ++i) {
        CDBStudent student;
        student.m_strRealName = i ? QStringLiteral("学员%1").arg(i) : QStringLiteral("<script>alert(1)</script>");
        student.m_strMemo = QStringLiteral("\"><img src=x onerror=alert(2)>");
        student.Validate(&FixtureUser(), true);
        ASSERT_TRUE(SaveItem(nullptr, &student, nullptr, FixtureUser()));
    }
    LogIn({{MDU_TEACHER, m_school.t1}});
    // The find text is "<script>" escaped inside the map's XML; only the first added student
    // matches.
    XAnswer a =
        Query(MDU_STUDENT, {{"query", "<r><x id=\"33208\">&lt;script&gt;</x></r>"}, {"page", "0"}, {"xsl", "items"}});
    ASSERT_EQ(a.status, 200);
    const QString found = Render(a.body, "465-items.xsl");
    EXPECT_FALSE(found.contains(QStringLiteral("<script>alert")));
    EXPECT_TRUE(found.contains(QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt;")));
    EXPECT_EQ(a.Root("itemcount"), "1");

    // Page 1 is the second and last page: it links back but not forward.
    XAnswer page = Query(MDU_STUDENT, {{"query", ""}, {"page", "1"}, {"xsl", "items"}});
    const QString second = Render(page.body, "465-items.xsl");
    EXPECT_TRUE(second.contains(QStringLiteral("第 2 / 2 页")));
    EXPECT_TRUE(second.contains(QStringLiteral(">上一页</a>")));
    EXPECT_FALSE(second.contains(QStringLiteral(">下一页</a>")));
    EXPECT_FALSE(second.contains(QStringLiteral("<img src=x")));
    // An administrator's list offers the button to add a student.
    EXPECT_TRUE(second.contains(QStringLiteral("新建学员")));

    // A single record page opened by find text instead of id; it must match exactly one record.
    XAnswer detail =
        Query(MDU_STUDENT, {{"one", "1"}, {"query", "<r><x id=\"33208\">script</x></r>"}, {"xsl", "detail"}});
    ASSERT_EQ(detail.Children("item").size(), 1);
    const QString html = Render(detail.body, "461-detail.xsl");
    EXPECT_FALSE(html.contains(QStringLiteral("<script>alert")));
    EXPECT_FALSE(html.contains(QStringLiteral("<img src=x")));
    EXPECT_TRUE(html.contains(QStringLiteral(">修改</button>")));
}

TEST_F(QueryRoutes, EditPageOffersWhatTheUserMayChange)
{
    LogIn({{MDU_TEACHER, m_school.t1}});
    XAnswer a = Query(MDU_STUDENT, {{"one", "1"}, {"id", QString::number(m_school.s1)}, {"xsl", "edit"}});
    ASSERT_EQ(a.status, 200);
    const QString html = Render(a.body, "463-edit.xsl");
    const QList<int> items = a.Children("item");
    ASSERT_EQ(items.size(), 1);
    int editable = 0, shown = 0;
    for (int col : a.ChildrenOf(items[0], "col")) {
        // Only fields shown on the detail page count, and type 6 fields are skipped.
        if (a.Attr(col, "coldetail") != "1" || a.Attr(col, "type") == "6")
            continue;
        ++shown;
        // A field's input key is made from its order attribute; it must be on the page exactly
        // when the field is writable.
        const QString key = QStringLiteral("data-key=\"0_0_%1\"").arg(a.Attr(col, "order"));
        EXPECT_EQ(html.contains(key), a.Attr(col, "rw") == "1") << a.Attr(col, "name").toStdString();
        editable += a.Attr(col, "rw") == "1";
    }
    // The page must hold both writable and read-only fields.
    EXPECT_GT(editable, 0);
    EXPECT_GT(shown, editable);
    EXPECT_TRUE(html.contains(QStringLiteral("value=\"张三\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("setcol?mduid=")));
}

TEST_F(QueryRoutes, ListLinksCarryQueriesWithLinksAndSigns)
{
    LogIn({{MDU_TEACHER, m_school.t1}});
    // The query mixes dates, a find text full of address-special characters and a student link
    // whose name holds an escaped ampersand.
    XAnswer a =
        Query(MDU_EDURCD, {{"xsl", "items"},
                           {"query", QStringLiteral("<r><x id=\"1047\">2026-03-01</x><x id=\"1048\">2026-03-31</x>"
                                                    "<x id=\"33208\">a&amp;b+c#d%e</x><x id=\"321\">&lt;a "
                                                    "href=\"xl:321:%1\"&gt;张三 &amp;amp; 小明&lt;/a&gt;</x></r>")
                                         .arg(m_school.s1)}});
    ASSERT_EQ(a.status, 200);
    ASSERT_NE(a.Root("querynext"), "");
    // The next period's query must carry the ampersand, so the check below proves that it is
    // encoded in the link.
    ASSERT_TRUE(a.Root("querynext").contains(u'&'));
    const QString html = Render(a.body, "465-items.xsl");
    // The first link with page=0 and a query is the previous period's.
    EXPECT_EQ(QueryOfLink(html, QStringLiteral("query?mduid=334&amp;xsl=items&amp;page=0&amp;query=")),
              a.Root("queryprev"));
    // the second period link is the next one
    const qsizetype next = html.indexOf(QStringLiteral("下一期"));
    ASSERT_GT(next, 0);
    // The text before the 下一期 label ends inside its link, whose "<a " is the last one before the
    // label.
    EXPECT_EQ(QueryOfLink(html.left(next).mid(html.left(next).lastIndexOf(QStringLiteral("<a "))),
                          QStringLiteral("query?mduid=334")),
              a.Root("querynext"));
}

// --- lists made into HTML on the server -----------------------------------------------

class HtmlLists : public QueryRoutes
{
protected:
    // Runs the statements (each ending in ";") in one session.
    static bool Exec(const QString& sql)
    {
        // Every statement runs in this one session, so the BEGIN and COMMIT below bracket them
        // all. It stops at the first statement that fails.
        CXDBSession s;
        s.Connect();
        // Splitting on every ";" means no value may contain one; the generated text below has
        // none. SkipEmptyParts drops the empty piece after the final ";".
        for (const QString& statement : sql.split(u';', Qt::SkipEmptyParts))
            if (!s.ExecuteSql(statement))
                return false;
        return true;
    }

    // A school generated beside the fixture's: 45 students (names and memos with what XML
    // escapes, line breaks and blank lines), receipts, four timetables of the first teacher
    // and 70 class records of hers around today, held, pending or cancelled, some without
    // lines and some with lines of students without a receipt.
    void AddGeneratedSchool()
    {
        // Fixed seed, so every run builds the same kind of data.
        std::mt19937 rng(5);
        // A number from 0 to n-1.
        auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        // The day number of the date these tests treat as today; dates below are counted from it.
        const int today = static_cast<int>(XDateTime(2026, 3, 18).Day());
        QString sql = QStringLiteral("BEGIN;");
        const int firstStudent = 1000;
        // Students take IDs from 1000. Every third student, from i=0, gets a petname with a double
        // quote and a doubled apostrophe, which SQL reads as one apostrophe. Every student whose
        // index is not a multiple of four gets a memo with a blank line and a tab.
        for (int i = 0; i < 45; ++i)
            sql += QStringLiteral("INSERT INTO TB_STUDENT (ID, RealName, Petname, RecordMemo) VALUES "
                                  "(%1, '生成&<学员>%2', '%3', '%4');")
                       .arg(firstStudent + i)
                       .arg(i)
                       .arg(i % 3 ? QString() : QStringLiteral("\"小%1''").arg(i))
                       .arg(i % 4 ? QStringLiteral("备注\r\n\r\n第二段\t%1").arg(i) : QString());
        // Only even-numbered students get a receipt, so odd ones have none. Indexes divisible by
        // four get p2, the others p1, paid 60 to 259 days before today.
        for (int i = 0; i < 45; i += 2)
            sql +=
                QStringLiteral("INSERT INTO TB_RECEIPT (StudentID, ChargeID, PayDate, PayNum) VALUES (%1, %2, %3, 1);")
                    .arg(firstStudent + i)
                    .arg(i % 4 ? m_school.p1 : m_school.p2)
                    .arg(today - 60 - pick(200));
        // Four timetables, IDs 1000 to 1003, alternating art and piano from art. Each began 120
        // days ago, is taught by T1 and has three students: t=1 takes 1003 to 1005.
        for (int t = 0; t < 4; ++t) {
            const int sch = 1000 + t;
            sql += QStringLiteral("INSERT INTO TB_EDUSCH (ID, CourseID, DateBgn, TimeSpan) VALUES (%1, %2, %3, %4);")
                       .arg(sch)
                       .arg(t % 2 ? m_school.piano : m_school.art)
                       .arg(today - 120)
                       .arg((9 + t) * 1000000 + (9 + t) * 100 + 45);
            sql += QStringLiteral("INSERT INTO TB_EDUSCH_TEACHER (EduSchID, TeacherID) VALUES (%1, %2);")
                       .arg(sch)
                       .arg(m_school.t1);
            for (int n = 0; n < 3; ++n)
                sql += QStringLiteral("INSERT INTO TB_EDUSCH_STUDENT (EduSchID, StudentID) VALUES (%1, %2);")
                           .arg(sch)
                           .arg(firstStudent + t * 3 + n);
        }
        // 70 class records, IDs 1000 to 1069, dated from 10 days before today to 3 after. About
        // one in five belongs to no timetable (0), status is 0 to 2, and about a third carry
        // markup and blank lines in their memo.
        for (int k = 0; k < 70; ++k) {
            const int record = 1000 + k;
            const int sch = pick(5) == 0 ? 0 : 1000 + pick(4);
            sql += QStringLiteral("INSERT INTO TB_EDURCD (ID, ClassDate, CourseID, TimeSpan, EduSchID, ClassStatus, "
                                  "RecordMemo) VALUES (%1, %2, %3, %4, %5, %6, '%7');")
                       .arg(record)
                       .arg(today - 10 + pick(14))
                       .arg(pick(2) ? m_school.piano : m_school.art)
                       .arg((8 + pick(10)) * 1000000 + (8 + pick(10)) * 100 + 45)
                       .arg(sch)
                       .arg(pick(3))
                       .arg(pick(3) ? QString() : QStringLiteral("<b>&\r\n\r\n</b>"));
            // About one record in six gets no teacher or student lines at all.
            if (pick(6) == 0)
                continue; // no lines at all
            sql += QStringLiteral("INSERT INTO TB_EDURCD_TEACHER (EduRcdID, TeacherID, Attence) VALUES (%1, %2, %3);")
                       .arg(record)
                       .arg(m_school.t1)
                       .arg(pick(4));
            // One to three student lines, each for any of the 45 students, so some lines are for
            // students without a receipt.
            for (int n = 1 + pick(3); n > 0; --n)
                sql += QStringLiteral("INSERT INTO TB_EDURCD_STUDENT (EduRcdID, StudentID, Attence) VALUES (%1, %2, "
                                      "%3);")
                           .arg(record)
                           .arg(firstStudent + pick(45))
                           .arg(pick(4));
        }
        sql += QStringLiteral("COMMIT;");
        // An ASSERT here returns only from this helper, so the caller checks HasFatalFailure.
        ASSERT_TRUE(Exec(sql));
    }

    // Every list module's first pages as each of the accounts sees them: the HTML answer
    // against the XML answer of the same request made into HTML by the same sheet, as the
    // server made every page before lists were written for their sheet.
    void CompareEveryList()
    {
        // An administrator, a teacher account and a student, so each narrowing is compared.
        const std::pair<int, int> accounts[] = {
            {MDU_TEACHER, m_school.t1}, {MDU_TEACHER, m_school.t3}, {MDU_STUDENT, m_school.s1}};
        int pages = 0;
        for (const auto& account : accounts) {
            LogIn({account});
            for (CModule* module : GetModules()) {
                // the default scheme, and the whole list
                for (const bool whole : {false, true}) {
                    // At most three pages of each list, fewer when pagecount says the list is
                    // shorter.
                    for (int page = 0; page < 3; ++page) {
                        std::map<QString, QString> params = {{"xsl", "items"}, {"page", QString::number(page)}};
                        if (whole)
                            params[QStringLiteral("query")] = QString();
                        // The first request has no Accept line, so the XML comes back; the same
                        // request with a browser's Accept line comes back as HTML made by the
                        // server.
                        m_extraHead.clear();
                        XAnswer xml = Query(module->GetMduID(), params);
                        m_extraHead = "Accept: text/html,application/xhtml+xml,*/*;q=0.8\r\n";
                        XAnswer html = Query(module->GetMduID(), params);
                        m_extraHead.clear();
                        const QString where = QStringLiteral("module %1 as %2:%3, %4 page %5")
                                                  .arg(module->GetMduID())
                                                  .arg(account.first)
                                                  .arg(account.second)
                                                  .arg(whole ? u"whole list"_qs : u"default scheme"_qs)
                                                  .arg(page);
                        // Both forms must agree on the status; a refused module ends this
                        // variant's pages.
                        ASSERT_EQ(html.status, xml.status) << qPrintable(where);
                        if (xml.status != 200)
                            break;
                        // The XML transformed by items.xsl with an empty update parameter is the
                        // page the HTML answer must equal byte for byte.
                        const QByteArray expected = TransformNamedSheet(xml.body, QStringLiteral("items.xsl"),
                                                                        {{"update", QString()}}, WebSheets())
                                                        .toUtf8();
                        ASSERT_FALSE(expected.isEmpty()) << qPrintable(where);
                        // Compared as std::string so a mismatch prints both pages.
                        EXPECT_EQ(html.body.toStdString(), expected.toStdString()) << qPrintable(where);
                        ++pages;
                        // Stops after the last page; a pagecount of 0 stops after page 0.
                        if (page + 1 >= xml.Root("pagecount").toInt())
                            break;
                    }
                }
            }
        }
        // More than 20 pages must have been compared, so the loop cannot pass by refusing
        // everything.
        EXPECT_GT(pages, 20);
    }
};

TEST_F(HtmlLists, RenderAsTheWholeXmlDoesOnTheFixtureSchool) { CompareEveryList(); }

TEST_F(HtmlLists, RenderAsTheWholeXmlDoesOnAGeneratedSchool)
{
    // The generated school is added to the fixture's before the same comparison.
    AddGeneratedSchool();
    // Stops if the generated data could not be inserted, since the helper's ASSERT does not end
    // the test.
    if (HasFatalFailure())
        return;
    CompareEveryList();
}

// A list sheet the school put in the web folder may read anything of the page: it gets the
// whole document, as the XML answer carries it.
TEST_F(HtmlLists, ASheetOfTheWebFolderGetsTheWholePage)
{
    // A sheet of this name in the web folder under the database home stands in for the built-in
    // one.
    const QString www = m_db.Home() + QStringLiteral("/www");
    ASSERT_TRUE(QDir().mkpath(www));
    QFile sheet(www + QStringLiteral("/items.xsl"));
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
    // A text sheet that writes, for each item, its id, the count of its col children, the count of
    // cols with a default value, and its table.
    sheet.write(R"XSL(<?xml version="1.0" encoding="utf-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text"/>
  <xsl:template match="/">
    <xsl:for-each select="r/item">
      <xsl:value-of select="@id"/>:<xsl:value-of select="count(col)"/>:<xsl:value-of select="count(.//col[@deftval])"/>:<xsl:value-of select="@tab"/>;
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
)XSL");
    sheet.close();
    LogIn({{MDU_TEACHER, m_school.t1}});
    const std::map<QString, QString> params = {{"xsl", "items"}, {"query", ""}};
    XAnswer xml = Query(MDU_STUDENT, params);
    // Asking for HTML makes the server apply the folder's sheet itself.
    m_extraHead = "Accept: text/html\r\n";
    XAnswer html = Query(MDU_STUDENT, params);
    m_extraHead.clear();
    ASSERT_EQ(html.status, 200);
    // The same sheet on the XML answer gives what the HTML answer must equal.
    const QString expected = TransformNamedSheet(xml.body, QStringLiteral("items.xsl"), {}, WebSheets());
    // the list row carries the fields' details: the table of each record, the defaults
    EXPECT_TRUE(expected.contains(QStringLiteral(":TB_STUDENT;"), Qt::CaseInsensitive))
        << qPrintable(expected.left(200));
    // Equal text means the server gave the folder's sheet the whole document, field details
    // included.
    EXPECT_EQ(QString::fromUtf8(html.body), expected);
}
