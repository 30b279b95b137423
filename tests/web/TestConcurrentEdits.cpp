// Two writers on one class record at the same moment, from phones and from the desktop's
// save path: every change acknowledged is stored, every one refused is told as refused and
// leaves nothing behind, and the operation log and the lessons consumed follow only what
// was stored.
#include "CDBEduRcd.h"
#include "CDBEduRcdStudent.h"
#include "CDBReceipt.h"
#include "CDBStudent.h"
#include "CDBTeacher.h"
#include "CDBTeacherPay.h"
#include "CHead.h"
#include "CHttpRequest.h"
#include "CHttpSession.h"
#include "CDBPrjOrder.h"
#include "CDBTempl.h"
#include "CXAccessor.h"
#include "CMD5.h"
#include "CModuleReceipt.h"
#include "CXDBSession.h"
#include "FixtureSchool.h"
#include "FormatString.h"
#include "BinaryColumns.h"
#include "HttpParse.h"
#include "OpenDatabase.h"
#include "QueryKeys.h"
#include "RecordSql.h"
#include "RecordWriter.h"
#include "SchoolAudit.h"
#include "ServeOnSocketPair.h"
#include "StudentMerge.h"
#include "TestModules.h"
#include "TestSupport.h"
#include "TypedLines.h"
#include "WebRecordQuery.h"
#include "WebRoutes.h"
#include "WebService.h"
#include "WebLogins.h"
#include "WebState.h"

#include "CFakeAppServices.h"

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QRegularExpression>
#include <QtGui/QImage>
#include <QtCore/QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>

using namespace xInternet;

namespace {

// Runs both on threads of their own, released at the same moment, and waits for both.
void RunTogether(const std::function<void()>& first, const std::function<void()>& second)
{
    std::atomic<int> ready{0};
    auto start = [&ready](const std::function<void()>& work) {
        ready.fetch_add(1);
        while (ready.load() < 2)
            std::this_thread::yield();
        work();
    };
    std::thread a(start, std::cref(first)), b(start, std::cref(second));
    a.join();
    b.join();
}

// What one writer changes; each writer has targets of its own, except the shared line.
enum class Kind { Record, SameLine, OtherLine, Attendance, AddLine, DeleteLine };
const char* const kKindNames[] = {"record field", "same line", "other line", "attendance", "add line", "delete line"};
// A phone's request served in the test's thread as its connection thread would, a web client's
// sent to the running web service over a connection of its own, the desktop's save path.
enum class Path { Phone, Web, Desktop };
const char* const kPathNames[] = {" (phone)", " (web client)", " (desktop)"};

// The rounds of a long race: LORVAN_RACE_ROUNDS when set, for a longer or shorter run.
int RaceRounds(int rounds)
{
    const int wanted = qEnvironmentVariableIntValue("LORVAN_RACE_ROUNDS");
    return wanted > 0 ? wanted : rounds;
}

// One request over a fresh connection to the service on loopback; the answer's body, empty
// when none came.
QString Post(int port, const QString& session, const char* path, const XParamMap& params, const QByteArray& body)
{
    QByteArray target = QByteArray("/") + path;
    char separator = '?';
    for (auto it = params.begin(); it != params.end(); ++it) {
        target += separator + QUrl::toPercentEncoding(it.key()) + '=' + QUrl::toPercentEncoding(it.value());
        separator = '&';
    }
    const QByteArray host = "127.0.0.1:" + QByteArray::number(port);
    const QByteArray request = "POST " + target + " HTTP/1.1\r\nHost: " + host + "\r\nOrigin: http://" + host +
                               "\r\nCookie: SESSIONID=" + session.toLatin1() +
                               "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval patience{static_cast<time_t>(kPatience.count()), 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    QByteArray in;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        send(fd, request.constData(), static_cast<size_t>(request.size()), MSG_NOSIGNAL) == request.size()) {
        char buf[4096];
        for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) {
            in.append(buf, n);
            const qsizetype end = in.indexOf("\r\n\r\n");
            if (end >= 0 && in.size() >= end + 4 + GetHeaderInt(in.left(end + 4), "Content-length:", 0))
                break;
        }
    }
    close(fd);
    const qsizetype end = in.indexOf("\r\n\r\n");
    return end < 0 ? QString() : QString::fromUtf8(in.mid(end + 4));
}

int FieldPos(const CHeads* heads, const QString& column)
{
    for (int i = 0; i < heads->GetSize(); ++i)
        if (heads->GetAt(i)->m_strColumn == column)
            return i;
    ADD_FAILURE() << column.toStdString();
    return -1;
}

int StudentsPos()
{
    const CHeads* heads = CDBEduRcd::StaticHeads();
    for (int i = 0; i < heads->GetSize(); ++i)
        if (heads->GetAt(i)->m_nOffset == XOFFSET(CDBEduRcd, m_students) && heads->GetAt(i)->m_nType == XAR)
            return i;
    ADD_FAILURE();
    return -1;
}

std::unique_ptr<CDBEduRcd> ReadClass(const CXMap& query)
{
    CXArray items(nullptr, true);
    if (!FindModule(MDU_EDURCD)->QueryItems(items, query, false, false) || items.GetSize() != 1)
        return nullptr;
    std::unique_ptr<CXItem> record(items.Detach(0));
    record->m_pArray = nullptr;
    return std::unique_ptr<CDBEduRcd>(static_cast<CDBEduRcd*>(record.release()));
}

std::unique_ptr<CDBEduRcd> ReadClass(int id)
{
    CXMap query;
    query.SetText(QKEY_IDS, QString::number(id));
    return ReadClass(query);
}

CDBEduRcdStudent* LineOf(CDBEduRcd& record, int student)
{
    for (auto* line : Typed(record.m_students))
        if (line->m_nID == student)
            return line;
    return nullptr;
}

int LogRowsOf(int mduId, int recordId)
{
    return QueryText(FormatString(u"SELECT COUNT(*) FROM TB_OPERLOG WHERE MduID=%d AND ItemID=%d AND TypeID IN (%d,%d)",
                                  mduId, recordId, OPER_ADD, OPER_MDF))
        .toInt();
}

QStringList LogMemos(int recordId, int type)
{
    CXDBSession session;
    session.Connect();
    CXAccessor cmd;
    QStringList memos;
    if (!cmd.Open(session, FormatString(u"SELECT OperMemo FROM TB_OPERLOG WHERE MduID=%d AND ItemID=%d AND TypeID=%d",
                                        MDU_EDURCD, recordId, type))) {
        ADD_FAILURE() << "log not read";
        return memos;
    }
    while (cmd.MoveNext())
        memos.append(cmd.GetText(1));
    return memos;
}

int LogRows(int recordId, int type)
{
    return QueryText(FormatString(u"SELECT COUNT(*) FROM TB_OPERLOG WHERE MduID=%d AND ItemID=%d AND TypeID=%d",
                                  MDU_EDURCD, recordId, type))
        .toInt();
}

// What came back to one writer.
enum class Outcome { Saved, Refused, Failed };

class ConcurrentEdits : public SchoolTest
{
protected:
    void SetUp() override
    {
        SchoolTest::SetUp();
        m_teaching.Register({MDU_EDURCD, MDU_EDUSCH});
        CXDBSession session;
        session.Connect();
        ASSERT_TRUE(MarkWritableColumns(session));
        CDBStudent extra;
        extra.m_strName = QStringLiteral("周八");
        ASSERT_TRUE(SaveItem(nullptr, &extra, nullptr, FixtureUser()));
        m_s7 = extra.m_nID;
        // two phones, each in a session of its own, both the administrator
        std::lock_guard lock(SessionLock());
        for (const QString& id : m_sessions) {
            auto web = std::make_unique<CHttpSession>();
            CXMap teacher;
            teacher.SetText(QKEY_IDS, QString::number(m_school.t1));
            CXArray read(nullptr, true);
            ASSERT_TRUE(FindModule(MDU_TEACHER)->QueryItems(read, teacher, false, true));
            CXItem* identity = read.Detach(0);
            identity->m_pArray = nullptr;
            identity->LoginSession() = id;
            web->AddIdentity(identity);
            SessionMap().emplace(id, std::move(web));
        }
    }
    void TearDown() override
    {
        if (m_port)
            StopWebService();
        {
            std::lock_guard lock(SessionLock());
            SessionMap().clear();
        }
        m_teaching.Unregister();
        SchoolTest::TearDown();
    }

    // The student's class lines whose attendance took a lesson from a receipt.
    static int LessonsConsumed(int student)
    {
        return QueryText(FormatString(u"SELECT COUNT(*) FROM TB_EDURCD_STUDENT WHERE StudentID=%d AND Attence>1 AND "
                                      u"ReceiptID<>0",
                                      student))
            .toInt();
    }

    // A piano class of its own, stored, with five students waiting for attendance.
    int NewClass()
    {
        CDBEduRcd r;
        r.m_dtDate = XDateTime(2026, 3, 21);
        r.m_course.m_nID = m_school.piano;
        r.m_timeSpan = CXTimeSpan(14001530);
        r.m_nClassStatus = CLASS_PENDING;
        CDBEduRcdTeacher* t = r.m_teachers.CreateTyped();
        t->m_nID = m_school.t3;
        r.m_teachers.Add(t);
        for (int s : {m_school.s1, m_school.s2, m_school.s3, m_school.s4, m_school.s5}) {
            CDBEduRcdStudent* line = r.m_students.CreateTyped();
            line->m_nID = s;
            r.m_students.Add(line);
        }
        r.Validate(&FixtureUser(), true);
        EXPECT_LT(r.GetStatusLevel(), ST_STOP) << r.GetErrorText().toStdString();
        EXPECT_TRUE(SaveItem(nullptr, &r, nullptr, FixtureUser()));
        return r.m_nID;
    }

    // Starts the web service the web clients talk to.
    void StartService()
    {
        StartWebService();
        ASSERT_TRUE(WaitUntil([] { return GetWebServiceState().port != 0; }));
        m_port = GetWebServiceState().port;
    }

    // Serves one request of a phone on the calling thread, as its connection thread would, or
    // with web sends it to the running service.
    QString Call(int phone, const char* path, const XParamMap& params, const QByteArray& body, bool web = false)
    {
        if (web)
            return Post(m_port, m_sessions[phone], path, params, body);
        const QByteArray sent = ServeOnSocketPair([&](int socket) {
            CHttpRequest request(socket);
            request.m_strMethod = "POST";
            request.m_strPath = QString::fromLatin1(path);
            request.m_strHead = QByteArray("POST /") + path +
                                " HTTP/1.1\r\nHost: school.lan:8080\r\nOrigin: http://school.lan:8080\r\n\r\n";
            {
                std::lock_guard lock(SessionLock());
                SessionMap().at(m_sessions[phone])->GetCurrent()->CopyTo(&request.m_user);
            }
            request.m_user.LoginSession() = m_sessions[phone];
            request.m_params = params;
            request.m_body = body;
            DispatchRequest(request);
        });
        return QString::fromUtf8(sent);
    }

    // The targets of writer w (0 or 1): its record field, its own line, its line to delete
    // and its student to add.
    int OwnStudent(int w) const { return w ? m_school.s3 : m_school.s2; }
    int DeletedStudent(int w) const { return w ? m_school.s5 : m_school.s4; }
    int AddedStudent(int w) const { return w ? m_s7 : m_school.s6; }
    static QString Field(int w) { return w ? QStringLiteral("EduLocation") : QStringLiteral("RecordMemo"); }
    static QString Value(int w, int round) { return QStringLiteral("%1-%2").arg(w ? u'B' : u'A').arg(round); }

    Outcome ByPhone(int w, Kind kind, int id, int round, const CDBEduRcd& before, QString& why, bool web = false)
    {
        const QString query = QStringLiteral("<r><x id=\"1\">%1</x></r>").arg(id);
        const int list = StudentsPos();
        const CHeads* lineHeads = CDBEduRcdStudent::StaticHeads();
        auto lineKey = [&](int student, const QString& column) {
            int at = 0;
            for (int i = 0; i < before.m_students.GetSize(); ++i)
                if (before.m_students[i]->m_nID == student)
                    at = i + 1;
            return QStringLiteral("%1_%2_%3").arg(list).arg(at).arg(FieldPos(lineHeads, column));
        };
        XParamMap params{{"mduid", QString::number(MDU_EDURCD)}, {"query", query}};
        QString answer;
        switch (kind) {
        case Kind::Record:
            params.insert("key", QStringLiteral("0_0_%1").arg(FieldPos(CDBEduRcd::StaticHeads(), Field(w))));
            answer = Call(w, "setcol", params, Value(w, round).toUtf8(), web);
            break;
        case Kind::SameLine:
            params.insert("key", lineKey(m_school.s1, QStringLiteral("RecordMemo")));
            answer = Call(w, "setcol", params, Value(w, round).toUtf8(), web);
            break;
        case Kind::OtherLine:
            params.insert("key", lineKey(OwnStudent(w), QStringLiteral("RecordMemo")));
            answer = Call(w, "setcol", params, Value(w, round).toUtf8(), web);
            break;
        case Kind::Attendance:
            params.insert("key", lineKey(OwnStudent(w), QStringLiteral("Attence")));
            answer = Call(w, "setcol", params, QByteArray::number(ATTENCE_LEAVE), web);
            break;
        case Kind::AddLine: {
            CXBase student;
            student.m_nMduID = MDU_STUDENT;
            student.m_nID = AddedStudent(w);
            params.insert("order", QString::number(list));
            params.insert("save", "1");
            params.insert(QStringLiteral("%1_0_%2").arg(list).arg(FieldPos(lineHeads, QStringLiteral("StudentID"))),
                          student.GetLink());
            answer = Call(w, "addsub", params, QByteArray(), web);
            break;
        }
        case Kind::DeleteLine: {
            const CDBEduRcdStudent* line = LineOf(const_cast<CDBEduRcd&>(before), DeletedStudent(w));
            const XParamMap del{{"mduid", QString::number(MDU_EDURCD)},
                                {"order", QString::number(list)},
                                {"id", QString::number(line ? line->m_nSubID : 0)}};
            answer = Call(w, "delsub", del, query.toUtf8(), web);
            break;
        }
        }
        if (answer.contains(QStringLiteral("errid=\"%1\"").arg(ERR_OK)))
            return Outcome::Saved;
        why = answer;
        if (answer.contains(QStringLiteral("errid=\"%1\"").arg(ERR_FailMsg)) && answer.contains(ChangedMeanwhileText()))
            return Outcome::Refused;
        return Outcome::Failed;
    }

    Outcome ByDesktop(int w, Kind kind, int id, int round, QString& why)
    {
        std::unique_ptr<CDBEduRcd> record = ReadClass(id);
        if (!record) {
            why = QStringLiteral("not read");
            return Outcome::Failed;
        }
        std::unique_ptr<CXItem> earlier(record->CopyTo(nullptr));
        switch (kind) {
        case Kind::Record:
            (w ? record->m_strLocation : record->m_strMemo) = Value(w, round);
            break;
        case Kind::SameLine:
            LineOf(*record, m_school.s1)->m_strMemo = Value(w, round);
            break;
        case Kind::OtherLine:
            LineOf(*record, OwnStudent(w))->m_strMemo = Value(w, round);
            break;
        case Kind::Attendance:
            LineOf(*record, OwnStudent(w))->m_nAttence = ATTENCE_LEAVE;
            break;
        case Kind::AddLine: {
            CDBEduRcdStudent* line = record->m_students.CreateTyped();
            line->m_nID = AddedStudent(w);
            record->m_students.Add(line);
            break;
        }
        case Kind::DeleteLine:
            for (int i = 0; i < record->m_students.GetSize(); ++i)
                if (record->m_students[i]->m_nID == DeletedStudent(w)) {
                    record->m_students.RemoveAt(i);
                    break;
                }
            break;
        }
        if (record->Validate(&FixtureUser(), true) >= ST_STOP) {
            why = record->GetErrorText();
            return Outcome::Failed;
        }
        if (SaveItem(nullptr, record.get(), earlier.get(), FixtureUser()))
            return Outcome::Saved;
        why = QStringLiteral("save failed");
        return SaveRefusedAsChanged() ? Outcome::Refused : Outcome::Failed;
    }

    // Whether writer w's change is what the stored record shows.
    bool Stored(int w, Kind kind, int round, CDBEduRcd& stored)
    {
        switch (kind) {
        case Kind::Record:
            return (w ? stored.m_strLocation : stored.m_strMemo) == Value(w, round);
        case Kind::SameLine:
            return LineOf(stored, m_school.s1) && LineOf(stored, m_school.s1)->m_strMemo == Value(w, round);
        case Kind::OtherLine:
            return LineOf(stored, OwnStudent(w)) && LineOf(stored, OwnStudent(w))->m_strMemo == Value(w, round);
        case Kind::Attendance:
            return LineOf(stored, OwnStudent(w)) && LineOf(stored, OwnStudent(w))->m_nAttence == ATTENCE_LEAVE;
        case Kind::AddLine:
            return LineOf(stored, AddedStudent(w)) != nullptr;
        case Kind::DeleteLine:
            return LineOf(stored, DeletedStudent(w)) == nullptr;
        }
        return false;
    }

    // Runs the two writers released together over a fresh class, the given number of rounds,
    // and checks the stored record after each.
    void Race(Kind a, Path pa, Kind b, Path pb, int rounds)
    {
        const Kind kinds[2] = {a, b};
        const Path paths[2] = {pa, pb};
        const std::string name = std::string(kKindNames[int(a)]) + kPathNames[int(pa)] + " against " +
                                 kKindNames[int(b)] + kPathNames[int(pb)];
        for (int round = 0; round < rounds; ++round) {
            const int id = NewClass();
            std::unique_ptr<CDBEduRcd> before = ReadClass(id);
            ASSERT_TRUE(before) << name;
            Outcome outcome[2];
            QString why[2];
            auto run = [&](int w) {
                outcome[w] = paths[w] == Path::Desktop
                                 ? ByDesktop(w, kinds[w], id, round, why[w])
                                 : ByPhone(w, kinds[w], id, round, *before, why[w], paths[w] == Path::Web);
            };
            RunTogether([&] { run(0); }, [&] { run(1); });

            std::unique_ptr<CDBEduRcd> stored = ReadClass(id);
            ASSERT_TRUE(stored) << name;
            int saved = 0;
            for (int w = 0; w < 2; ++w) {
                ASSERT_NE(outcome[w], Outcome::Failed)
                    << name << " round " << round << ": writer " << w << ": " << why[w].toStdString();
                // a phone's change is refused only when the other change touched the same value
                if (paths[w] != Path::Desktop && outcome[w] == Outcome::Refused) {
                    EXPECT_TRUE(a == Kind::SameLine && b == Kind::SameLine) << name << " round " << round;
                }
                saved += outcome[w] == Outcome::Saved;
                const bool shown = Stored(w, kinds[w], round, *stored);
                if (a == Kind::SameLine && b == Kind::SameLine && outcome[0] == Outcome::Saved &&
                    outcome[1] == Outcome::Saved)
                    continue; // the later of two acknowledged changes of one value shows
                EXPECT_EQ(shown, outcome[w] == Outcome::Saved)
                    << name << " round " << round << ": writer " << w
                    << (outcome[w] == Outcome::Saved ? " was told saved" : " was refused");
            }
            if (a == Kind::SameLine && b == Kind::SameLine && saved == 2) {
                EXPECT_TRUE(Stored(0, a, round, *stored) || Stored(1, b, round, *stored)) << name;
            }
            EXPECT_GE(saved, 1) << name << " round " << round;
            // the lines nobody touched are all there, and only the changes stored were logged
            for (int s : {m_school.s1, m_school.s2, m_school.s3})
                EXPECT_TRUE(LineOf(*stored, s)) << name << " round " << round;
            EXPECT_EQ(LogRows(id, OPER_MDF), saved) << name << " round " << round;
            // each stored change logs its own value, never the other writer's as well
            const QStringList memos = LogMemos(id, OPER_MDF);
            const bool oneValue = a == Kind::SameLine && b == Kind::SameLine;
            for (int w = 0; w < 2 && !oneValue; ++w) {
                if (!HasValue(kinds[w]))
                    continue;
                const QString value = Value(w, round), other = Value(1 - w, round);
                EXPECT_EQ(memos.filter(value).size(), outcome[w] == Outcome::Saved ? 1 : 0)
                    << name << " round " << round << ": writer " << w << ": " << memos.join(u'|').toStdString();
                for (const QString& memo : memos)
                    EXPECT_FALSE(memo.contains(value) && memo.contains(other))
                        << name << " round " << round << ": " << memo.toStdString();
            }
            if (HasFailure())
                return;
        }
    }

    // The kinds whose change is a value of this writer's own, logged as text.
    static bool HasValue(Kind kind)
    {
        return kind == Kind::Record || kind == Kind::SameLine || kind == Kind::OtherLine;
    }

    XTestModules m_teaching;
    int m_port = 0;
    const QString m_sessions[2] = {QStringLiteral("00112233445566778899aabbccdd0001"),
                                   QStringLiteral("00112233445566778899aabbccdd0002")};
    int m_s7 = 0;
};

TEST_F(ConcurrentEdits, EveryPairOfChangesFromPhonesAndTheDesktop)
{
    const Kind kinds[] = {Kind::Record,     Kind::SameLine, Kind::OtherLine,
                          Kind::Attendance, Kind::AddLine,  Kind::DeleteLine};
    const std::pair<Path, Path> paths[] = {
        {Path::Phone, Path::Phone}, {Path::Phone, Path::Desktop}, {Path::Desktop, Path::Desktop}};
    for (const auto& [pa, pb] : paths)
        for (Kind a : kinds)
            for (Kind b : kinds) {
                // two phones or two desktops in either order are the same race
                if (pa == pb && int(b) < int(a))
                    continue;
                Race(a, pa, b, pb, 6);
                if (HasFailure())
                    return;
            }
}

// Two phones on one class, over and over: neither change is ever lost.
TEST_F(ConcurrentEdits, TwoPhonesNeverLoseEachOthersChange)
{
    Race(Kind::Record, Path::Phone, Kind::SameLine, Path::Phone, 200);
    Race(Kind::Record, Path::Phone, Kind::Attendance, Path::Phone, 200);
}

// The same through the running web service: two clients, each a connection of its own and
// a page thread of the service, on one class. 50 rounds each keep the suite within its time;
// LORVAN_RACE_ROUNDS=200 is the long run.
TEST_F(ConcurrentEdits, TwoWebClientsNeverLoseEachOthersChange)
{
    StartService();
    Race(Kind::Record, Path::Web, Kind::SameLine, Path::Web, RaceRounds(50));
    Race(Kind::Record, Path::Web, Kind::Attendance, Path::Web, RaceRounds(50));
}

// A student deleted while a receipt naming him is saved, at the same moment: by two phones, or
// in the office from a list read before and a receipt's frame. One of the two is refused, never
// both told done; no receipt names a student that is gone.
TEST_F(ConcurrentEdits, ADeleteAndASaveNamingItEndOneWayOrTheOther)
{
    const CHeads* receipt = FindModule(MDU_RECEIPT)->GetHeads();
    const auto link = [](int mduId, int id) { return QStringLiteral("<a href=\"xl:%1:%2\">x</a>").arg(mduId).arg(id); };
    const int rounds = RaceRounds(30);
    for (bool phoneDeletes : {true, false}) {
        int bothDone = 0, deletes = 0;
        for (int round = 0; round < rounds; ++round) {
            CDBStudent s;
            s.m_strRealName = s.m_strName = QStringLiteral("新生%1").arg(round);
            ASSERT_TRUE(SaveItem(nullptr, &s, nullptr, FixtureUser()));
            // the office's list read him before either began
            CXMap byId;
            byId.SetText(QKEY_IDS, QString::number(s.m_nID));
            CXArray held(nullptr, true);
            ASSERT_TRUE(FindModule(MDU_STUDENT)->QueryItems(held, byId, true, true));
            bool deleted = false, saved = false;
            XSaveRefusal refusal = XSaveRefusal::None;
            const auto remove = [&] {
                if (phoneDeletes) {
                    const QString answer = Call(0, "del", {{"mduid", QString::number(MDU_STUDENT)}},
                                                QStringLiteral("<r><x id=\"1\">%1</x></r>").arg(s.m_nID).toUtf8());
                    deleted = answer.contains(QStringLiteral("errid=\"100\""));
                } else {
                    std::vector<XDeleteRefusal> refused;
                    deleted = DeleteAsStored(nullptr, {held[0]}, FixtureUser(), &refused);
                }
            };
            const auto sell = [&] {
                if (!phoneDeletes) {
                    CDBReceipt r;
                    r.m_dtDate = FixtureNow();
                    r.m_student.m_nID = s.m_nID;
                    r.m_charge.m_nID = m_school.p1;
                    r.m_strPayType = QStringLiteral("现金");
                    r.m_nPayNum = 1;
                    r.m_nAdjDcntVal = 100;
                    const XSaveRefusalsAnswered answered;
                    saved = SaveItem(nullptr, &r, nullptr, FixtureUser());
                    refusal = LastSaveRefusal();
                } else {
                    const QString answer = Call(
                        1, "addnew",
                        {{"mduid", QString::number(MDU_RECEIPT)},
                         {"save", "1"},
                         {QStringLiteral("0_0_%1").arg(FieldPos(receipt, "StudentID")), link(MDU_STUDENT, s.m_nID)},
                         {QStringLiteral("0_0_%1").arg(FieldPos(receipt, "ChargeID")), link(MDU_CHARGE, m_school.p1)},
                         {QStringLiteral("0_0_%1").arg(FieldPos(receipt, "PayType")), QStringLiteral("现金")}},
                        {});
                    saved = answer.contains(QStringLiteral("errid=\"100\""));
                    if (!saved && !answer.contains(QStringLiteral("已不存在")))
                        ADD_FAILURE() << "the sale answered " << answer.toStdString();
                }
            };
            RunTogether(remove, sell);
            if (!phoneDeletes && !saved)
                EXPECT_EQ(refusal, XSaveRefusal::LinkGone);
            EXPECT_NE(deleted, saved) << "round " << round
                                      << (phoneDeletes ? ", two phones" : ", the office");
            bothDone += deleted && saved;
            deletes += deleted;
        }
        // how the rounds ended, for whoever runs the race long
        std::printf("%s: %d of %d rounds deleted the student, %d told both done\n",
                    phoneDeletes ? "a phone deletes, another sells" : "the office's list deletes, its frame sells",
                    deletes, rounds, bothDone);
    }
    EXPECT_EQ(AuditSchool(), QStringList());
}

// A phone's change to a record another phone deletes at the same moment: stored before the
// delete, or answered as a record not found, never a failure with an error report.
TEST_F(ConcurrentEdits, AChangeToARecordDeletedMeanwhileIsAnsweredAsNotFound)
{
    const int memo = FieldPos(FindModule(MDU_STUDENT)->GetHeads(), QStringLiteral("RecordMemo"));
    int notFound = 0;
    const int rounds = RaceRounds(30);
    for (int round = 0; round < rounds; ++round) {
        CDBStudent s;
        s.m_strRealName = s.m_strName = QStringLiteral("转学生%1").arg(round);
        ASSERT_TRUE(SaveItem(nullptr, &s, nullptr, FixtureUser()));
        const QString query = QStringLiteral("<r><x id=\"1\">%1</x></r>").arg(s.m_nID);
        QString changed, deleted;
        RunTogether(
            [&] {
                changed = Call(0, "setcol",
                               {{"mduid", QString::number(MDU_STUDENT)},
                                {"query", query},
                                {"key", QStringLiteral("0_0_%1").arg(memo)}},
                               QByteArray("转走了"));
            },
            [&] {
                deleted = Call(1, "del", {{"mduid", QString::number(MDU_STUDENT)}}, query.toUtf8());
            });
        EXPECT_TRUE(deleted.contains(QStringLiteral("errid=\"100\""))) << deleted.toStdString();
        const bool stored = changed.contains(QStringLiteral("errid=\"100\""));
        const bool gone = changed.contains(QStringLiteral("errid=\"102\"")) &&
                          changed.contains(QStringLiteral("记录不存在或已被删除！"));
        EXPECT_TRUE(stored || gone) << "round " << round << ": " << changed.toStdString();
        notFound += gone;
    }
    std::printf("%d of %d changes found the student deleted\n", notFound, rounds);
}
} // namespace

namespace {

// Every record that keeps a row version, saved from a copy read before a phone changed it:
// the desktop's save is refused and changes nothing, and the phone's change stays.
TEST_F(ConcurrentEdits, ASaveFromACopyReadBeforeAPhonesChangeIsRefused)
{
    const struct
    {
        int mduId;
        int id;
    } cases[] = {{MDU_STUDENT, m_school.s1}, {MDU_TEACHER, m_school.t2}, {MDU_EDURCD, NewClass()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mduId);
        CModule* module = FindModule(c.mduId);
        CXMap query;
        query.SetText(QKEY_IDS, QString::number(c.id));
        CXArray read(nullptr, true);
        ASSERT_TRUE(module->QueryItems(read, query, false, true));
        std::unique_ptr<CXItem> desk(read.Detach(0));
        desk->m_pArray = nullptr;
        std::unique_ptr<CXItem> earlier(desk->CopyTo(nullptr));
        const int logs = LogRowsOf(c.mduId, c.id);

        const CHeads* heads = module->GetHeads();
        const QString memoKey = QStringLiteral("0_0_%1").arg(FieldPos(heads, QStringLiteral("RecordMemo")));
        const QString answer = Call(0, "setcol",
                                    {{"mduid", QString::number(c.mduId)},
                                     {"query", QStringLiteral("<r><x id=\"1\">%1</x></r>").arg(c.id)},
                                     {"key", memoKey}},
                                    QByteArray("手机备注"));
        ASSERT_TRUE(answer.contains(QStringLiteral("errid=\"%1\"").arg(ERR_OK))) << answer.toStdString();

        desk->m_strMemo = QStringLiteral("桌面备注");
        EXPECT_FALSE(SaveItem(nullptr, desk.get(), earlier.get(), FixtureUser()));
        EXPECT_TRUE(SaveRefusedAsChanged());
        EXPECT_EQ(LogRowsOf(c.mduId, c.id), logs + 1); // the phone's change alone

        CXArray again(nullptr, true);
        ASSERT_TRUE(module->QueryItems(again, query, false, true));
        EXPECT_EQ(again[0]->m_strMemo, QStringLiteral("手机备注"));
        // read again, the desktop's copy saves
        std::unique_ptr<CXItem> fresh(again[0]->CopyTo(nullptr));
        fresh->m_pArray = nullptr;
        std::unique_ptr<CXItem> freshEarlier(fresh->CopyTo(nullptr));
        fresh->m_strMemo = QStringLiteral("桌面备注");
        EXPECT_TRUE(SaveItem(nullptr, fresh.get(), freshEarlier.get(), FixtureUser()));
        EXPECT_FALSE(SaveRefusedAsChanged());
    }
}

// A class shown from its timetable before it was stored, saved twice from one frame's copy:
// the first save stores it, and the second is checked against what was stored. A phone that
// marked a student and a line memo between the two keeps both (and the lesson consumed), the
// frame is refused; without a phone, the second save's log row tells its own change alone.
TEST_F(ConcurrentEdits, AClassStoredByAFramesFirstSaveGuardsItsNextOne)
{
    const auto consumed = [this] { return LessonsConsumed(m_school.s1); };
    const int list = StudentsPos();
    const CHeads* lineHeads = CDBEduRcdStudent::StaticHeads();
    for (const bool phone : {true, false}) {
        SCOPED_TRACE(phone ? "a phone between the saves" : "the frame alone");
        // E1's Wednesday classes after today are planned, not stored
        CXMap plan;
        plan.SetText(MDU_EDUSCH, QString::number(m_school.e1));
        plan.SetDate(QKEY_DATE_FROM, phone ? XDateTime(2026, 3, 25) : XDateTime(2026, 4, 1));
        plan.SetDate(QKEY_DATE_TO, phone ? XDateTime(2026, 3, 25) : XDateTime(2026, 4, 1));
        std::unique_ptr<CDBEduRcd> frame = ReadClass(plan);
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->m_nID, 0);
        std::unique_ptr<CXItem> earlier(frame->CopyTo(nullptr));
        frame->m_strLocation = QStringLiteral("二号琴房"); // an untouched plan is not stored
        frame->Validate(&FixtureUser(), true);
        ASSERT_TRUE(SaveItem(nullptr, frame.get(), earlier.get(), FixtureUser()));
        const int id = frame->m_nID;
        ASSERT_GT(id, 0);
        const int lessons = consumed();

        if (phone) {
            std::unique_ptr<CDBEduRcd> shown = ReadClass(id);
            ASSERT_TRUE(shown);
            int at = 0;
            for (int i = 0; i < shown->m_students.GetSize(); ++i)
                if (shown->m_students[i]->m_nID == m_school.s1)
                    at = i + 1;
            ASSERT_GT(at, 0);
            const std::pair<const char*, QByteArray> marks[] = {{"Attence", QByteArray::number(ATTENCE_ONTIME)},
                                                                {"RecordMemo", QByteArray("手机行备注")}};
            for (const auto& [column, value] : marks) {
                const QString answer = Call(0, "setcol",
                                            {{"mduid", QString::number(MDU_EDURCD)},
                                             {"query", QStringLiteral("<r><x id=\"1\">%1</x></r>").arg(id)},
                                             {"key", QStringLiteral("%1_%2_%3")
                                                         .arg(list)
                                                         .arg(at)
                                                         .arg(FieldPos(lineHeads, QString::fromLatin1(column)))}},
                                            value);
                ASSERT_TRUE(answer.contains(QStringLiteral("errid=\"%1\"").arg(ERR_OK))) << answer.toStdString();
            }
            ASSERT_EQ(consumed(), lessons + 1);
        }

        frame->m_strMemo = QStringLiteral("桌面备注");
        frame->Validate(&FixtureUser(), true);
        const bool saved = SaveItem(nullptr, frame.get(), earlier.get(), FixtureUser());
        std::unique_ptr<CDBEduRcd> stored = ReadClass(id);
        ASSERT_TRUE(stored);
        if (phone) {
            EXPECT_FALSE(saved);
            EXPECT_TRUE(SaveRefusedAsChanged());
            const CDBEduRcdStudent* line = LineOf(*stored, m_school.s1);
            ASSERT_TRUE(line) << "the phone's line was deleted";
            EXPECT_EQ(line->m_nAttence, ATTENCE_ONTIME);
            EXPECT_EQ(line->m_strMemo, QStringLiteral("手机行备注"));
            EXPECT_EQ(consumed(), lessons + 1);
            EXPECT_NE(stored->m_strMemo, QStringLiteral("桌面备注"));
        } else {
            EXPECT_TRUE(saved);
            EXPECT_EQ(stored->m_strMemo, QStringLiteral("桌面备注"));
            const QStringList memos = LogMemos(id, OPER_MDF);
            ASSERT_EQ(memos.size(), 1);
            EXPECT_EQ(memos[0].split(QStringLiteral("\r\n")).size(), 1) << memos[0].toStdString();
            EXPECT_TRUE(memos[0].contains(QStringLiteral("桌面备注"))) << memos[0].toStdString();
        }
    }
}

// A phone takes attendance that consumes a lesson while the desktop saves the class: the lesson
// is taken exactly when the attendance is stored, and given back with the class.
TEST_F(ConcurrentEdits, AttendanceConsumesALessonOnlyWhenItIsStored)
{
    const auto consumed = [this] { return LessonsConsumed(m_school.s1); };
    const int before = consumed();
    const int list = StudentsPos();
    const int attendance = FieldPos(CDBEduRcdStudent::StaticHeads(), QStringLiteral("Attence"));
    for (int round = 0; round < 20; ++round) {
        const int id = NewClass();
        std::unique_ptr<CDBEduRcd> read = ReadClass(id);
        ASSERT_TRUE(read);
        int at = 0;
        for (int i = 0; i < read->m_students.GetSize(); ++i)
            if (read->m_students[i]->m_nID == m_school.s1)
                at = i + 1;
        QString answer, why;
        Outcome desk = Outcome::Failed;
        RunTogether(
            [&] {
                answer = Call(0, "setcol",
                              {{"mduid", QString::number(MDU_EDURCD)},
                               {"query", QStringLiteral("<r><x id=\"1\">%1</x></r>").arg(id)},
                               {"key", QStringLiteral("%1_%2_%3").arg(list).arg(at).arg(attendance)}},
                              QByteArray::number(ATTENCE_ONTIME));
            },
            [&] { desk = ByDesktop(1, Kind::Record, id, round, why); });
        ASSERT_TRUE(answer.contains(QStringLiteral("errid=\"%1\"").arg(ERR_OK))) << answer.toStdString();
        ASSERT_NE(desk, Outcome::Failed) << why.toStdString();
        std::unique_ptr<CDBEduRcd> stored = ReadClass(id);
        ASSERT_TRUE(stored);
        const CDBEduRcdStudent* line = LineOf(*stored, m_school.s1);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->m_nAttence, ATTENCE_ONTIME) << "round " << round;
        EXPECT_NE(line->m_receipt.m_nID, 0) << "round " << round;
        EXPECT_EQ(consumed(), before + 1) << "round " << round;
        EXPECT_EQ(LogRows(id, OPER_MDF), desk == Outcome::Saved ? 2 : 1) << "round " << round;
        EXPECT_TRUE(DeleteItem(nullptr, stored.get(), FixtureUser()));
        EXPECT_EQ(consumed(), before);
        if (HasFailure())
            return;
    }
}

// A class cancelled on the desktop keeps no attendance but an absence: a phone whose page
// still offered another mark, posted after or while the class was cancelled, is told the
// class is cancelled (reopening the page would not help: nobody else changed the mark) and
// stores nothing, while an absence is stored as ever.
TEST_F(ConcurrentEdits, AttendanceACancellationUndoesIsRefusedNotToldSaved)
{
    const int list = StudentsPos();
    const int attendance = FieldPos(CDBEduRcdStudent::StaticHeads(), QStringLiteral("Attence"));
    auto post = [&](int id, const CDBEduRcd& shown, int value) {
        int at = 0;
        for (int i = 0; i < shown.m_students.GetSize(); ++i)
            if (shown.m_students[i]->m_nID == m_school.s1)
                at = i + 1;
        return Call(0, "setcol",
                    {{"mduid", QString::number(MDU_EDURCD)},
                     {"query", QStringLiteral("<r><x id=\"1\">%1</x></r>").arg(id)},
                     {"key", QStringLiteral("%1_%2_%3").arg(list).arg(at).arg(attendance)}},
                    QByteArray::number(value));
    };
    auto cancel = [&](CDBEduRcd& copy, QString& why) {
        std::unique_ptr<CXItem> earlier(copy.CopyTo(nullptr));
        copy.m_nClassStatus = CLASS_CANCELLED;
        copy.Validate(&FixtureUser(), true);
        if (SaveItem(nullptr, &copy, earlier.get(), FixtureUser()))
            return Outcome::Saved;
        why = QStringLiteral("save failed");
        return SaveRefusedAsChanged() ? Outcome::Refused : Outcome::Failed;
    };
    const auto ok = QStringLiteral("errid=\"%1\"").arg(ERR_OK);
    const QString cancelled = QStringLiteral("该课堂记录已取消，此考勤不能选择。");

    // the page was shown before the class was cancelled
    const struct
    {
        int value;
        bool kept;
    } marks[] = {{ATTENCE_ONTIME, false}, {ATTENCE_LATE, false}, {ATTENCE_LEAVE, false}, {ATTENCE_ABSENT, true}};
    for (const auto& m : marks) {
        SCOPED_TRACE(m.value);
        const int id = NewClass();
        std::unique_ptr<CDBEduRcd> shown = ReadClass(id);
        std::unique_ptr<CDBEduRcd> desk = ReadClass(id);
        ASSERT_TRUE(shown && desk);
        QString why;
        ASSERT_EQ(cancel(*desk, why), Outcome::Saved) << why.toStdString();
        const QString answer = post(id, *shown, m.value);
        std::unique_ptr<CDBEduRcd> stored = ReadClass(id);
        ASSERT_TRUE(stored);
        EXPECT_EQ(answer.contains(ok), m.kept) << answer.toStdString();
        if (!m.kept) {
            EXPECT_TRUE(answer.contains(cancelled)) << answer.toStdString();
        }
        EXPECT_EQ(LineOf(*stored, m_school.s1)->m_nAttence, m.kept ? m.value : ATTENCE_PENDING);
        EXPECT_EQ(LogRows(id, OPER_MDF), m.kept ? 2 : 1);
    }

    // the class is cancelled from a copy read before, while the phone takes attendance: one
    // of the two is stored, and the other is told it was not
    for (int round = 0; round < 40; ++round) {
        const int id = NewClass();
        std::unique_ptr<CDBEduRcd> shown = ReadClass(id);
        std::unique_ptr<CDBEduRcd> desk = ReadClass(id);
        ASSERT_TRUE(shown && desk);
        QString answer, why;
        Outcome office = Outcome::Failed;
        RunTogether([&] { answer = post(id, *shown, ATTENCE_ONTIME); }, [&] { office = cancel(*desk, why); });
        ASSERT_NE(office, Outcome::Failed) << why.toStdString();
        const bool taken = answer.contains(ok);
        if (!taken) {
            EXPECT_TRUE(answer.contains(cancelled)) << answer.toStdString();
        }
        std::unique_ptr<CDBEduRcd> stored = ReadClass(id);
        ASSERT_TRUE(stored);
        EXPECT_NE(taken, office == Outcome::Saved) << "round " << round;
        EXPECT_EQ(LineOf(*stored, m_school.s1)->m_nAttence, taken ? ATTENCE_ONTIME : ATTENCE_PENDING)
            << "round " << round;
        EXPECT_EQ(stored->IsCancelled(), office == Outcome::Saved) << "round " << round;
        EXPECT_EQ(LogRows(id, OPER_MDF), 1) << "round " << round;
        if (HasFailure())
            return;
    }
}

// The receipt module as the school's, but the office deletes the first receipt of a student's
// it was asked for right after the read: what a teacher's mark meets when the office deletes
// a receipt between the mark's choice of it and its store.
class CReceiptsDeletedWhileRead : public CModuleReceipt
{
public:
    bool QueryItems(CXArray& items, CXMap query, bool bNoImages, bool bExpectOne) override
    {
        const int first = items.GetSize();
        const bool read = CModuleReceipt::QueryItems(items, query, bNoImages, bExpectOne);
        if (read && m_armed && query.Has(MDU_STUDENT) && items.GetSize() > first) {
            m_armed = false;
            std::vector<XDeleteRefusal> refused;
            m_deleted = DeleteAsStored(nullptr, {items[first]}, FixtureUser(), &refused) ? items[first]->m_nID : 0;
        }
        return read;
    }

    bool m_armed = true;
    int m_deleted = 0;
};

// A teacher's mark racing the office's delete of the receipt it would take the lesson from:
// the teacher chose no receipt, so the lesson is taken from the student's other one; with none
// left the mark is stored as for a student who never had one, never refused as naming a gone
// receipt.
TEST_F(ConcurrentEdits, AMarkWhoseReceiptIsDeletedMeanwhileTakesAnother)
{
    const int list = StudentsPos();
    const int attendance = FieldPos(CDBEduRcdStudent::StaticHeads(), QStringLiteral("Attence"));
    for (const int receipts : {2, 1}) {
        SCOPED_TRACE(receipts);
        CDBStudent student;
        student.m_strName = QStringLiteral("钱九%1").arg(receipts);
        ASSERT_TRUE(SaveItem(nullptr, &student, nullptr, FixtureUser()));
        std::vector<int> bought;
        for (int i = 0; i < receipts; ++i) {
            CDBReceipt r;
            r.m_dtDate = XDateTime(2026, 3, 1 + i);
            r.m_student.m_nID = student.m_nID;
            r.m_charge.m_nID = m_school.p1;
            r.m_strPayType = QStringLiteral("现金");
            r.m_nPayNum = 1;
            r.m_nAdjDcntVal = 100;
            ASSERT_TRUE(SaveItem(nullptr, &r, nullptr, FixtureUser()));
            bought.push_back(r.m_nID);
        }
        CDBEduRcd lesson;
        lesson.m_dtDate = XDateTime(2026, 3, 21);
        lesson.m_course.m_nID = m_school.piano;
        lesson.m_timeSpan = CXTimeSpan(14001530);
        CDBEduRcdTeacher* t = lesson.m_teachers.CreateTyped();
        t->m_nID = m_school.t3;
        lesson.m_teachers.Add(t);
        CDBEduRcdStudent* line = lesson.m_students.CreateTyped();
        line->m_nID = student.m_nID;
        lesson.m_students.Add(line);
        ASSERT_TRUE(SaveItem(nullptr, &lesson, nullptr, FixtureUser()));

        CModule* school = FindModule(MDU_RECEIPT);
        CReceiptsDeletedWhileRead racing;
        UnregisterModule(school);
        RegisterModule(&racing);
        const QString answer = Call(0, "setcol",
                                    {{"mduid", QString::number(MDU_EDURCD)},
                                     {"query", QStringLiteral("<r><x id=\"1\">%1</x></r>").arg(lesson.m_nID)},
                                     {"key", QStringLiteral("%1_1_%2").arg(list).arg(attendance)}},
                                    QByteArray::number(ATTENCE_ONTIME));
        UnregisterModule(&racing);
        RegisterModule(school);

        // the newest receipt is the one the mark chose first, and the office deleted it
        ASSERT_EQ(racing.m_deleted, bought.back());
        EXPECT_FALSE(answer.contains(QStringLiteral("已不存在"))) << answer.toStdString();
        std::unique_ptr<CDBEduRcd> stored = ReadClass(lesson.m_nID);
        ASSERT_TRUE(stored);
        const CDBEduRcdStudent* kept = LineOf(*stored, student.m_nID);
        ASSERT_NE(kept, nullptr);
        EXPECT_TRUE(answer.contains(QStringLiteral("errid=\"%1\"").arg(ERR_OK))) << answer.toStdString();
        EXPECT_EQ(kept->m_nAttence, ATTENCE_ONTIME);
        // with no receipt left the mark is kept as for any student without one: uncharged and flagged
        EXPECT_EQ(kept->m_receipt.m_nID, receipts == 2 ? bought.front() : 0);
        EXPECT_EQ(kept->GetStatusText().contains(QStringLiteral("请选择一项报名收据！")), receipts == 1);
    }
    EXPECT_EQ(AuditSchool(), QStringList());
}

// A phone marks a class held with everyone on time while the desktop saves the class: the
// phone's marks fill only what is still open and keep the desktop's memo, and a class the
// desktop cancelled meanwhile is not marked held over it.
TEST_F(ConcurrentEdits, AutomaticAttendanceKeepsOtherChangesAndNoCancellation)
{
    const auto ok = QStringLiteral("errid=\"%1\"").arg(ERR_OK);
    for (const bool cancels : {false, true}) {
        for (int round = 0; round < 20; ++round) {
            const std::string name = std::string(cancels ? "cancel" : "memo") + " round " + std::to_string(round);
            const int id = NewClass();
            QString answer, why;
            Outcome office = Outcome::Failed;
            RunTogether(
                [&] {
                    answer = Call(0, "autoset", {{"mduid", QString::number(MDU_EDURCD)}},
                                  QStringLiteral("<r><x id=\"1\">%1</x></r>").arg(id).toUtf8());
                },
                [&] {
                    std::unique_ptr<CDBEduRcd> record = ReadClass(id);
                    if (!record)
                        return;
                    std::unique_ptr<CXItem> earlier(record->CopyTo(nullptr));
                    if (cancels)
                        record->m_nClassStatus = CLASS_CANCELLED;
                    else
                        record->m_strMemo = Value(1, round);
                    record->Validate(&FixtureUser(), true);
                    office = SaveItem(nullptr, record.get(), earlier.get(), FixtureUser())
                                 ? Outcome::Saved
                                 : (SaveRefusedAsChanged() ? Outcome::Refused : Outcome::Failed);
                });
            ASSERT_NE(office, Outcome::Failed) << name;
            const bool taken = answer.contains(ok);
            if (!taken) {
                ASSERT_TRUE(answer.contains(ChangedMeanwhileText())) << name << answer.toStdString();
            }
            std::unique_ptr<CDBEduRcd> stored = ReadClass(id);
            ASSERT_TRUE(stored);
            EXPECT_TRUE(taken || office == Outcome::Saved) << name;
            // a memo never stands in the way of the marks, and stays when it was stored
            if (!cancels) {
                EXPECT_TRUE(taken) << name;
                EXPECT_EQ(stored->m_strMemo == Value(1, round), office == Outcome::Saved) << name;
            }
            // refused only over a cancellation, which then stands; held when the desktop's save
            // was refused (when both were stored, the later one shows)
            if (!taken) {
                EXPECT_TRUE(stored->IsCancelled()) << name;
            }
            if (taken && office == Outcome::Refused) {
                EXPECT_EQ(stored->m_nClassStatus, CLASS_HELD) << name;
            }
            // the marks are there exactly when the class shows held
            EXPECT_EQ(LineOf(*stored, m_school.s2)->m_nAttence,
                      stored->m_nClassStatus == CLASS_HELD ? ATTENCE_ONTIME : ATTENCE_PENDING)
                << name;
            EXPECT_EQ(LogRows(id, OPER_MDF), int(taken) + int(office == Outcome::Saved)) << name;
            if (HasFailure())
                return;
        }
    }
}

// A value the validation rewrites rather than refuses is stored as rewritten and told saved:
// a pay standard starts on its month's first day.
TEST_F(ConcurrentEdits, AValueTheValidationRewritesIsStoredAsRewritten)
{
    const CHeads* heads = CDBTeacher::StaticHeads();
    int list = -1;
    for (int i = 0; i < heads->GetSize(); ++i)
        if (heads->GetAt(i)->m_nType == XAR && heads->GetAt(i)->m_nOffset == XOFFSET(CDBTeacher, m_pays))
            list = i;
    ASSERT_GE(list, 0);
    const auto readPays = [this] {
        CXArray read(nullptr, true);
        CXMap query;
        query.SetText(QKEY_IDS, QString::number(m_school.t3));
        EXPECT_TRUE(FindModule(MDU_TEACHER)->QueryItems(read, query, false, true));
        QStringList begins;
        for (const CXItem* pay : static_cast<const CDBTeacher*>(read[0])->m_pays)
            begins << static_cast<const CDBTeacherPay*>(pay)->m_validity.m_begin.Format(QStringLiteral("%Y-%m-%d"));
        return begins;
    };
    const QStringList before = readPays();
    ASSERT_EQ(before.size(), 2);
    const QString answer = Call(0, "setcol",
                                {{"mduid", QString::number(MDU_TEACHER)},
                                 {"query", QStringLiteral("<r><x id=\"1\">%1</x></r>").arg(m_school.t3)},
                                 {"key", QStringLiteral("%1_%2_%3")
                                             .arg(list)
                                             .arg(before.indexOf(QStringLiteral("2026-01-01")) + 1)
                                             .arg(FieldPos(CDBTeacherPay::StaticHeads(), QStringLiteral("DateBgn")))}},
                                QByteArray("2026-02-15"));
    EXPECT_TRUE(answer.contains(QStringLiteral("errid=\"%1\"").arg(ERR_OK))) << answer.toStdString();
    EXPECT_TRUE(readPays().contains(QStringLiteral("2026-02-01"))) << readPays().join(u',').toStdString();
}

} // namespace

namespace {

// A text one writer changes: a column of the record itself, or of its line at a position
// (from 1) in the list whose lines are rows of the named table.
struct XTarget
{
    const char* column;
    const char* lineTable = nullptr;
    int line = 0;
};

// A kind of record and two values of it that two writers change, neither touching the other's.
struct XKind
{
    const char* name;
    int mduId;
    int id;
    XTarget target[2];
    bool phones = true; // whether a phone may change both values (a receipt's own fields it may not)
    int owner = 0;      // the module whose schemes a scheme is read among
};

// The same race on every kind of record the office or a phone saves.
class EveryKindEdits : public ConcurrentEdits
{
protected:
    void SetUp() override
    {
        ConcurrentEdits::SetUp();
        m_more.Register({MDU_TEMPL, MDU_PRJORDER});
        CXDBSession session;
        session.Connect();
        ASSERT_TRUE(MarkWritableColumns(session));
    }
    void TearDown() override
    {
        m_more.Unregister();
        ConcurrentEdits::TearDown();
    }

    int NewTemplate()
    {
        CDBTempl templ;
        templ.m_strName = QStringLiteral("收据模板");
        templ.m_nTemplMduID = MDU_COLLECT;
        templ.m_templ = QByteArray("{\\rtf1 [KeyName]}");
        EXPECT_TRUE(SaveItem(nullptr, &templ, nullptr, FixtureUser()));
        return templ.m_nID;
    }
    int NewColumnScheme()
    {
        CDBPrjOrder scheme;
        scheme.m_strName = QStringLiteral("收款视图");
        scheme.m_nParentID = MDU_COLLECT;
        EXPECT_TRUE(SaveItem(nullptr, &scheme, nullptr, FixtureUser()));
        return scheme.m_nID;
    }

    static std::unique_ptr<CXItem> Read(const XKind& k)
    {
        CXMap query;
        query.SetText(QKEY_IDS, QString::number(k.id));
        if (k.owner)
            query.SetText(QKEY_MODULE, QString::number(k.owner));
        CXArray items(nullptr, true);
        if (!FindModule(k.mduId)->QueryItems(items, query, false, true) || items.GetSize() != 1)
            return nullptr;
        std::unique_ptr<CXItem> record(items.Detach(0));
        record->m_pArray = nullptr;
        return record;
    }

    // The position of the record's list of lines of the table; -1 when there is none.
    static int ListPos(const CXItem& record, const char* lineTable)
    {
        const CHeads* heads = record.GetHeads();
        for (int i = 0; i < heads->GetSize(); ++i) {
            const CHead* h = heads->GetAt(i);
            if (h->m_nType == XAR && h->m_nOffset && record.Member<CXArray>(h->m_nOffset).GetHeads() &&
                record.Member<CXArray>(h->m_nOffset).GetHeads()->m_strTable == QLatin1String(lineTable))
                return i;
        }
        return -1;
    }

    // The record or line the target names, and its field.
    static CXItem* TargetOf(CXItem& record, const XTarget& t, const CHead*& field)
    {
        CXItem* item = &record;
        if (t.lineTable) {
            const int list = ListPos(record, t.lineTable);
            if (list < 0)
                return nullptr;
            CXArray& lines = record.Member<CXArray>(record.GetHeads()->GetAt(list)->m_nOffset);
            if (t.line > lines.GetSize())
                return nullptr;
            item = lines[t.line - 1];
        }
        const CHeads* heads = item->GetHeads();
        field = nullptr;
        for (int i = 0; i < heads->GetSize() && !field; ++i)
            if (heads->GetAt(i)->m_strColumn == QLatin1String(t.column) && heads->GetAt(i)->m_nType == XSW)
                field = heads->GetAt(i);
        return field ? item : nullptr;
    }

    static int PosOf(const CHeads* heads, const CHead* field)
    {
        for (int i = 0; i < heads->GetSize(); ++i)
            if (heads->GetAt(i) == field)
                return i;
        return -1;
    }

    static QString Shown(CXItem& record, const XTarget& t)
    {
        const CHead* field = nullptr;
        CXItem* item = TargetOf(record, t, field);
        return item ? item->GetRawText(field) : QString();
    }

    Outcome PhoneChange(int w, const XKind& k, const QString& value, QString& why, bool web)
    {
        const XTarget& t = k.target[w];
        const std::unique_ptr<CXItem> shown = Read(k);
        const CHead* field = nullptr;
        CXItem* item = shown ? TargetOf(*shown, t, field) : nullptr;
        if (!item) {
            why = QStringLiteral("no such field");
            return Outcome::Failed;
        }
        const int fieldPos = PosOf(item->GetHeads(), field);
        const QString key = t.lineTable
                                ? QStringLiteral("%1_%2_%3").arg(ListPos(*shown, t.lineTable)).arg(t.line).arg(fieldPos)
                                : QStringLiteral("0_0_%1").arg(fieldPos);
        const QString answer = Call(w, "setcol",
                                    {{"mduid", QString::number(k.mduId)},
                                     {"query", QStringLiteral("<r><x id=\"1\">%1</x></r>").arg(k.id)},
                                     {"key", key}},
                                    value.toUtf8(), web);
        if (answer.contains(QStringLiteral("errid=\"%1\"").arg(ERR_OK)))
            return Outcome::Saved;
        why = answer;
        return answer.contains(ChangedMeanwhileText()) ? Outcome::Refused : Outcome::Failed;
    }

    Outcome DesktopChange(int w, const XKind& k, const QString& value, QString& why)
    {
        const std::unique_ptr<CXItem> record = Read(k);
        const CHead* field = nullptr;
        CXItem* item = record ? TargetOf(*record, k.target[w], field) : nullptr;
        if (!item) {
            why = QStringLiteral("no such field");
            return Outcome::Failed;
        }
        const std::unique_ptr<CXItem> earlier(record->CopyTo(nullptr));
        item->Member<QString>(field->m_nOffset) = value;
        if (record->Validate(&FixtureUser(), true) >= ST_STOP) {
            why = record->GetErrorText();
            return Outcome::Failed;
        }
        if (SaveItem(nullptr, record.get(), earlier.get(), FixtureUser()))
            return Outcome::Saved;
        why = QStringLiteral("save failed");
        return SaveRefusedAsChanged() ? Outcome::Refused : Outcome::Failed;
    }

    static QStringList ChangeMemos(int mduId, int id)
    {
        CXDBSession session;
        session.Connect();
        CXAccessor cmd;
        QStringList memos;
        if (cmd.Open(session,
                     FormatString(u"SELECT OperMemo FROM TB_OPERLOG WHERE MduID=%d AND ItemID=%d AND TypeID=%d", mduId,
                                  id, OPER_MDF)))
            while (cmd.MoveNext())
                memos.append(cmd.GetText(1));
        return memos;
    }

    // Two writers on the paths given change their values of one record together, round after
    // round: each is told saved exactly when its value is stored (a phone, whose value the
    // other does not touch, always), and the log names no value that is not stored. The
    // number of acknowledged changes lost.
    int RaceKind(const XKind& k, Path pa, Path pb, int rounds, int pair)
    {
        const Path paths[2] = {pa, pb};
        const std::string name = std::string(k.name) + kPathNames[int(pa)] + " against" + kPathNames[int(pb)];
        int lost = 0;
        for (int round = 0; round < rounds; ++round) {
            QString value[2], why[2];
            Outcome outcome[2];
            for (int w = 0; w < 2; ++w)
                value[w] = QStringLiteral("%1%2-%3").arg(w ? u'B' : u'A').arg(pair).arg(round, 4, 10, QChar(u'0'));
            auto run = [&](int w) {
                outcome[w] = paths[w] == Path::Desktop ? DesktopChange(w, k, value[w], why[w])
                                                       : PhoneChange(w, k, value[w], why[w], paths[w] == Path::Web);
            };
            RunTogether([&] { run(0); }, [&] { run(1); });
            const std::unique_ptr<CXItem> stored = Read(k);
            if (!stored) {
                ADD_FAILURE() << name << ": not read";
                return lost;
            }
            const QStringList memos = ChangeMemos(k.mduId, k.id);
            for (int w = 0; w < 2; ++w) {
                EXPECT_NE(outcome[w], Outcome::Failed)
                    << name << " round " << round << ": writer " << w << ": " << why[w].toStdString();
                if (paths[w] != Path::Desktop) {
                    EXPECT_NE(outcome[w], Outcome::Refused) << name << " round " << round << ": writer " << w;
                }
                const bool saved = outcome[w] == Outcome::Saved;
                const bool shown = Shown(*stored, k.target[w]) == value[w];
                lost += saved && !shown;
                EXPECT_EQ(shown, saved) << name << " round " << round << ": writer " << w
                                        << (saved ? " was told saved" : " was refused");
                EXPECT_LE(memos.filter(value[w]).size(), saved ? 1 : 0)
                    << name << " round " << round << ": writer " << w << ": " << memos.join(u'|').toStdString();
            }
            EXPECT_TRUE(outcome[0] == Outcome::Saved || outcome[1] == Outcome::Saved) << name << " round " << round;
            // lost changes are counted to the end; any other failure ends the race
            if (HasFailure() && lost == 0)
                return lost;
        }
        return lost;
    }

    std::vector<XKind> Kinds()
    {
        return {
            {"general receipt",
             MDU_COLLECT,
             m_school.c1,
             {{"Content", "TB_COLLECT_ITEM", 1}, {"Content", "TB_COLLECT_ITEM", 2}}},
            {"enrolment receipt",
             MDU_RECEIPT,
             m_school.r6,
             {{"Insider", "TB_RECEIPT_ALTER", 1}, {"RecordMemo", "TB_RECEIPT_ALTER", 1}}},
            {"enrolment receipt's own fields", MDU_RECEIPT, m_school.r1, {{"RecordMemo"}, {"Payer"}}, false},
            {"timetable", MDU_EDUSCH, m_school.e1, {{"EduLocation"}, {"RecordMemo"}}},
            {"course", MDU_COURSE, m_school.piano, {{"GroupName"}, {"RecordMemo"}}},
            {"package", MDU_CHARGE, m_school.p1, {{"RecordName"}, {"RecordMemo"}}},
            {"print template", MDU_TEMPL, NewTemplate(), {{"Printer"}, {"RecordMemo"}}},
            // read among its module's schemes, which a phone's query never names
            {"column scheme", MDU_PRJORDER, NewColumnScheme(), {{"PrjName"}, {"RecordMemo"}}, false, MDU_COLLECT},
            {"student", MDU_STUDENT, m_school.s3, {{"ExactAddr"}, {"RecordMemo"}}},
            {"teacher", MDU_TEACHER, m_school.t2, {{"ExactAddr"}, {"RecordMemo"}}},
            {"class record", MDU_EDURCD, NewClass(), {{"EduLocation"}, {"RecordMemo"}}},
        };
    }

    XTestModules m_more;
};

// Every kind of record, two phones, a phone and the desktop, two desktops: no change told
// saved is lost, and a change refused leaves no log row.
TEST_F(EveryKindEdits, NoAcknowledgedChangeIsLostOnAnyKind)
{
    const std::pair<Path, Path> paths[] = {
        {Path::Phone, Path::Phone}, {Path::Phone, Path::Desktop}, {Path::Desktop, Path::Desktop}};
    QStringList lostPerKind;
    for (const XKind& k : Kinds()) {
        int lost = 0;
        for (int p = 0; p < 3; ++p)
            if (k.phones || paths[p].first == Path::Desktop)
                lost += RaceKind(k, paths[p].first, paths[p].second, RaceRounds(6), p);
        lostPerKind << QStringLiteral("%1: %2").arg(QString::fromLatin1(k.name)).arg(lost);
    }
    std::printf("lost per kind: %s\n", lostPerKind.join(QStringLiteral(", ")).toUtf8().constData());
}

// Two web clients on a general receipt (the item of line 1 against line 2) and on a
// timetable, each client a connection of its own to the running service, 200 rounds each: not
// one change lost.
TEST_F(EveryKindEdits, TwoWebClientsNeverLoseEachOthersChangeOnAReceiptOrATimetable)
{
    StartService();
    const std::vector<XKind> kinds = Kinds();
    for (const XKind& k : {kinds[0], kinds[3]}) {
        const int lost = RaceKind(k, Path::Web, Path::Web, RaceRounds(200), 0);
        std::printf("%s: %d of %d changes lost\n", k.name, lost, 2 * RaceRounds(200));
        EXPECT_EQ(lost, 0) << k.name;
    }
}

// A writer that changes stored records without their frame's save: what it needs stored
// before the frames read, the records the frames hold, the write, and whether it is still
// what the database shows.
struct XWriter
{
    const char* name;
    std::function<void()> before;
    std::function<std::vector<std::pair<int, int>>()> frames; // module and record
    std::function<void()> write;
    std::function<bool()> kept;
};

class EveryWriterEdits : public EveryKindEdits
{
protected:
    // Serves one request of the person on the calling thread, as a connection thread would.
    static QString CallAs(const CXItem& who, const char* path, const XParamMap& params, const QByteArray& body)
    {
        const QByteArray sent = ServeOnSocketPair([&](int socket) {
            CHttpRequest request(socket);
            request.m_strMethod = "POST";
            request.m_strPath = QString::fromLatin1(path);
            request.m_strHead = QByteArray("POST /") + path +
                                " HTTP/1.1\r\nHost: school.lan:8080\r\nOrigin: http://school.lan:8080\r\n\r\n";
            who.CopyTo(&request.m_user);
            request.m_params = params;
            request.m_body = body;
            DispatchRequest(request);
        });
        return QString::fromUtf8(sent);
    }
    static std::unique_ptr<CXItem> ReadRecord(int mduId, int id)
    {
        CXMap query;
        query.SetText(QKEY_IDS, QString::number(id));
        CXArray read(nullptr, true);
        if (!FindModule(mduId)->QueryItems(read, query, false, true) || read.GetSize() != 1)
            return nullptr;
        std::unique_ptr<CXItem> record(read.Detach(0));
        record->m_pArray = nullptr;
        return record;
    }
    static QByteArray Png(QRgb color)
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(color);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
    static bool Ok(const QString& answer) { return answer.contains(QStringLiteral("errid=\"%1\"").arg(ERR_OK)); }
    QString Stored(const char* sql) const
    {
        // %1 S1, %2 S2, %3 the class
        return QueryText(QString::fromUtf8(sql)
                             .replace(QStringLiteral("%1"), QString::number(m_school.s1))
                             .replace(QStringLiteral("%2"), QString::number(m_school.s2))
                             .replace(QStringLiteral("%3"), QString::number(m_class)));
    }
    int OwnPhoto() const
    {
        return QueryText(FormatString(u"SELECT IFNULL(MAX(ID),0) FROM TB_PHOTO WHERE MduID=%d AND PersonID=%d AND "
                                      u"DispOrder=%d",
                                      MDU_STUDENT, m_school.s1, kOwnPhotoOrder))
            .toInt();
    }

    int m_class = 0;
};

// Every writer that changes a versioned record outside its frame's save, against frames that
// read the record before: each frame's save is refused as changed by someone else, and the
// writer's change stays.
TEST_F(EveryWriterEdits, AFrameReadBeforeAnotherWriterIsRefused)
{
    std::unique_ptr<CXItem> student = ReadRecord(MDU_STUDENT, m_school.s1);
    ASSERT_TRUE(student);
    const int templ = NewTemplate();
    int firstPhoto = 0;
    const auto setPassword = [this] {
        ASSERT_TRUE(Exec(FormatString(u"UPDATE TB_STUDENT SET UserPassword='%s' WHERE ID=%d",
                                      Md5HexW(QStringLiteral("旧密码")), m_school.s1)));
    };
    const auto s1 = [this] { return std::vector<std::pair<int, int>>{{MDU_STUDENT, m_school.s1}}; };
    const XWriter writers[] = {
        {"password changed on the student's phone", setPassword, s1,
         [&] {
             EXPECT_TRUE(Ok(CallAs(*student, "mdfpwd",
                                   {{"oldpwd", Md5HexW(QStringLiteral("旧密码"))},
                                    {"newpwd", Md5HexW(QStringLiteral("新密码"))},
                                    {"newpwd2", Md5HexW(QStringLiteral("新密码"))}},
                                   {})));
         },
         [&] {
             return Stored("SELECT UserPassword FROM TB_STUDENT WHERE ID=%1")
                        .compare(Md5HexW(QStringLiteral("新密码")), Qt::CaseInsensitive) == 0;
         }},
        {"password reset from an administrator's phone", setPassword, s1,
         [&] {
             Call(0, "resetpwd", {{"mduid", QString::number(MDU_STUDENT)}, {"id", QString::number(m_school.s1)}}, {});
         },
         [&] { return Stored("SELECT IFNULL(UserPassword,'') FROM TB_STUDENT WHERE ID=%1").isEmpty(); }},
        {"own photo sent from the phone", [] {}, s1,
         [&] {
             EXPECT_TRUE(
                 Ok(CallAs(*student, "uploadimg",
                           {{"mduid", QString::number(MDU_STUDENT)}, {"personid", QString::number(m_school.s1)}},
                           Png(qRgb(200, 0, 0)))));
         },
         [&] { return OwnPhoto() != 0; }},
        {"own photo the frame shows replaced from the phone",
         [&] {
             EXPECT_TRUE(
                 Ok(CallAs(*student, "uploadimg",
                           {{"mduid", QString::number(MDU_STUDENT)}, {"personid", QString::number(m_school.s1)}},
                           Png(qRgb(0, 200, 0)))));
             firstPhoto = OwnPhoto();
         },
         s1,
         [&] {
             EXPECT_TRUE(
                 Ok(CallAs(*student, "uploadimg",
                           {{"mduid", QString::number(MDU_STUDENT)}, {"personid", QString::number(m_school.s1)}},
                           Png(qRgb(0, 0, 200)))));
         },
         [&] { return OwnPhoto() != 0 && OwnPhoto() != firstPhoto; }},
        {"template body uploaded from a phone", [] {},
         [&] {
             return std::vector<std::pair<int, int>>{{MDU_TEMPL, templ}};
         },
         [&] {
             EXPECT_TRUE(
                 Ok(Call(0, "uploadrtf", {{"mduid", QString::number(MDU_TEMPL)}, {"id", QString::number(templ)}},
                         QByteArray("{\\rtf1 手机模板}"))));
         },
         [&] {
             return QueryText(FormatString(u"SELECT CAST(Templ AS TEXT) FROM TB_TEMPL WHERE ID=%d", templ)) ==
                    QStringLiteral("{\\rtf1 手机模板}");
         }},
        {"duplicate students merged",
         [&] {
             m_class = NewClass(); // S1 and S2 both sit in it
             ASSERT_TRUE(Exec(FormatString(u"UPDATE TB_STUDENT SET Nation='' WHERE ID=%d; UPDATE TB_STUDENT SET "
                                           u"Nation='满族' WHERE ID=%d",
                                           m_school.s1, m_school.s2)));
         },
         [&] {
             return std::vector<std::pair<int, int>>{
                 {MDU_STUDENT, m_school.s1}, {MDU_RECEIPT, m_school.r5}, {MDU_EDURCD, m_class}};
         },
         [&] {
             EXPECT_TRUE(MergeDuplicateStudents(
                 m_school.s1, m_school.s2, [](CXArray&) { return true; }, FixtureUser()));
         },
         [&] {
             return Stored("SELECT Nation FROM TB_STUDENT WHERE ID=%1") == QStringLiteral("满族") &&
                    QueryText(FormatString(u"SELECT StudentID FROM TB_RECEIPT WHERE ID=%d", m_school.r5)).toInt() ==
                        m_school.s1 &&
                    Stored("SELECT COUNT(*) FROM TB_EDURCD_STUDENT WHERE EduRcdID=%3 AND StudentID=%2").toInt() == 0 &&
                    Stored("SELECT COUNT(*) FROM TB_EDURCD_STUDENT WHERE EduRcdID=%3 AND StudentID=%1").toInt() == 1;
         }},
        {"a text renamed everywhere",
         [&] { ASSERT_TRUE(Exec(FormatString(u"UPDATE TB_STUDENT SET Nation='汉' WHERE ID=%d", m_school.s1))); }, s1,
         [] {
             EXPECT_TRUE(ReplaceColumnValue(QStringLiteral("TB_STUDENT"), QStringLiteral("Nation"),
                                            QStringLiteral("汉"), QStringLiteral("汉族")));
         },
         [&] { return Stored("SELECT Nation FROM TB_STUDENT WHERE ID=%1") == QStringLiteral("汉族"); }},
        {"a line's text renamed everywhere",
         [&] {
             ASSERT_NE(m_class, 0); // the class of the merge
             ASSERT_TRUE(Exec(FormatString(u"UPDATE TB_EDURCD_STUDENT SET RecordMemo='迟到' WHERE EduRcdID=%d AND "
                                           u"StudentID=%d",
                                           m_class, m_school.s3)));
         },
         [&] {
             return std::vector<std::pair<int, int>>{{MDU_EDURCD, m_class}};
         },
         [] {
             EXPECT_TRUE(ReplaceColumnValue(QStringLiteral("TB_EDURCD_STUDENT"), QStringLiteral("RecordMemo"),
                                            QStringLiteral("迟到"), QStringLiteral("迟到十分钟")));
         },
         [&] {
             return QueryText(
                        FormatString(u"SELECT RecordMemo FROM TB_EDURCD_STUDENT WHERE EduRcdID=%d AND StudentID=%d",
                                     m_class, m_school.s3)) == QStringLiteral("迟到十分钟");
         }},
    };
    for (const XWriter& w : writers) {
        SCOPED_TRACE(w.name);
        w.before();
        std::vector<std::pair<std::unique_ptr<CXItem>, std::unique_ptr<CXItem>>> frames;
        for (const auto& [mduId, id] : w.frames()) {
            std::unique_ptr<CXItem> record = ReadRecord(mduId, id);
            ASSERT_TRUE(record) << mduId;
            std::unique_ptr<CXItem> earlier(record->CopyTo(nullptr));
            frames.emplace_back(std::move(record), std::move(earlier));
        }
        w.write();
        ASSERT_TRUE(w.kept()) << "the write did not happen";
        QStringList told;
        for (auto& [record, earlier] : frames) {
            SCOPED_TRACE(record->m_nMduID);
            record->m_strMemo = QStringLiteral("桌面备注");
            const bool saved = SaveItem(nullptr, record.get(), earlier.get(), FixtureUser());
            const bool refused = SaveRefusedAsChanged();
            EXPECT_FALSE(saved);
            EXPECT_TRUE(refused);
            told << (saved ? QStringLiteral("saved") : refused ? QStringLiteral("refused") : QStringLiteral("failed"));
        }
        const bool kept = w.kept();
        EXPECT_TRUE(kept);
        std::printf("%s: frames %s, the write %s\n", w.name, told.join(u',').toUtf8().constData(),
                    kept ? "kept" : "lost");
    }
}

// A frame's write outside its save (a text renamed everywhere from it, a password reset from
// its page) and what the frame then does about its copies: renames its text in them and
// follows its own write, so that its next save is not refused for it. The follower is what
// it does to each copy.
using XFollow = std::function<void(CXItem& copy)>;

XFollow RenameFromFrame(const QString& table, const QString& column, const QString& oldText, const QString& newText)
{
    XAdvancedRows advanced;
    EXPECT_TRUE(ReplaceColumnValue(table, column, oldText, newText, &advanced));
    return [=](CXItem& copy) {
        FollowOwnRename(copy, table, column, oldText, newText);
        FollowOwnWrite(copy, advanced);
    };
}

XFollow ResetFromFrame(CXItem& record)
{
    record.StoredPassword().clear();
    XAdvancedRows advanced;
    EXPECT_TRUE(SavePassword(record, FixtureUser(), &advanced));
    return [=](CXItem& copy) { FollowOwnWrite(copy, advanced); };
}

// A frame follows only a write of its own. Another writer's change to the frame's record,
// made before the frame renames a text its record does not hold, or while the frame renames
// the text its record holds, leaves the frame's next save refused and the other's change
// stored; the frame's own writes (a rename of its record's text or of its line's, a password
// reset) leave it saved.
TEST_F(EveryWriterEdits, AFrameFollowsOnlyItsOwnWrite)
{
    std::unique_ptr<CXItem> student = ReadRecord(MDU_STUDENT, m_school.s1);
    ASSERT_TRUE(student);
    const auto place = [this](const char* text) {
        ASSERT_TRUE(Exec(QStringLiteral("UPDATE TB_EDUSCH SET EduLocation='%1' WHERE ID=%2")
                             .arg(QString::fromUtf8(text))
                             .arg(m_school.e1)));
    };
    const auto placeIs = [this](const char* text) {
        return QueryText(QStringLiteral("SELECT EduLocation FROM TB_EDUSCH WHERE ID=%1").arg(m_school.e1)) ==
               QString::fromUtf8(text);
    };
    const auto setCol = [this](int mduId, int id, const char* column, const QString& value) {
        const QString key = QStringLiteral("0_0_%1").arg(FieldPos(FindModule(mduId)->GetHeads(), column));
        EXPECT_TRUE(Ok(Call(0, "setcol",
                            {{"mduid", QString::number(mduId)},
                             {"query", QStringLiteral("<r><x id=\"1\">%1</x></r>").arg(id)},
                             {"key", key}},
                            value.toUtf8())));
    };
    // a text only the other timetable or student holds
    const auto renameOthers = [] {
        return RenameFromFrame(QStringLiteral("TB_EDUSCH"), QStringLiteral("EduLocation"), QStringLiteral("美术教室"),
                               QStringLiteral("美术教室二"));
    };
    const auto renameOthersNation = [this] {
        EXPECT_TRUE(Exec(FormatString(u"UPDATE TB_STUDENT SET Nation='满族' WHERE ID=%d", m_school.s2)));
        return RenameFromFrame(QStringLiteral("TB_STUDENT"), QStringLiteral("Nation"), QStringLiteral("满族"),
                               QStringLiteral("满族人"));
    };
    const auto renameOwnPlace = [] {
        return RenameFromFrame(QStringLiteral("TB_EDUSCH"), QStringLiteral("EduLocation"), QStringLiteral("琴房一"),
                               QStringLiteral("钢琴房"));
    };
    const XParamMap ownPhoto{{"mduid", QString::number(MDU_STUDENT)}, {"personid", QString::number(m_school.s1)}};
    const struct
    {
        const char* name;
        int mduId;
        int id;
        std::function<void()> before;              // stored before the frame reads
        std::function<void()> other;               // another writer's change; none for the frame's own writes
        bool otherBetween;                         // the other's change between the frame's write and its follow
        std::function<XFollow(CXItem& record)> own; // the frame's write
        std::function<bool()> kept;                // the other's change, or the frame's own write, stored
    } cases[] = {
        {"a phone's place, then an unrelated rename", MDU_EDUSCH, m_school.e1, [&] { place("琴房一"); },
         [&] { setCol(MDU_EDUSCH, m_school.e1, "EduLocation", QStringLiteral("琴房二")); }, false,
         [&](CXItem&) { return renameOthers(); }, [&] { return placeIs("琴房二"); }},
        {"a phone's memo, then an unrelated rename", MDU_STUDENT, m_school.s1, [] {},
         [&] { setCol(MDU_STUDENT, m_school.s1, "RecordMemo", QStringLiteral("手机备注")); }, false,
         [&](CXItem&) { return renameOthersNation(); },
         [&] { return Stored("SELECT RecordMemo FROM TB_STUDENT WHERE ID=%1") == QStringLiteral("手机备注"); }},
        {"a phone's photo, then an unrelated rename", MDU_STUDENT, m_school.s1, [] {},
         [&] { EXPECT_TRUE(Ok(CallAs(*student, "uploadimg", ownPhoto, Png(qRgb(200, 0, 0))))); }, false,
         [&](CXItem&) { return renameOthersNation(); }, [&] { return OwnPhoto() != 0; }},
        {"a phone's password, then an unrelated rename", MDU_STUDENT, m_school.s1,
         [&] {
             ASSERT_TRUE(Exec(FormatString(u"UPDATE TB_STUDENT SET UserPassword='%s' WHERE ID=%d",
                                           Md5HexW(QStringLiteral("旧密码")), m_school.s1)));
         },
         [&] {
             EXPECT_TRUE(Ok(CallAs(*student, "mdfpwd",
                                   {{"oldpwd", Md5HexW(QStringLiteral("旧密码"))},
                                    {"newpwd", Md5HexW(QStringLiteral("新密码"))},
                                    {"newpwd2", Md5HexW(QStringLiteral("新密码"))}},
                                   {})));
         },
         false, [&](CXItem&) { return renameOthersNation(); },
         [&] {
             return Stored("SELECT UserPassword FROM TB_STUDENT WHERE ID=%1")
                        .compare(Md5HexW(QStringLiteral("新密码")), Qt::CaseInsensitive) == 0;
         }},
        {"a phone's place just before the frame renames the place", MDU_EDUSCH, m_school.e1, [&] { place("琴房一"); },
         [&] { setCol(MDU_EDUSCH, m_school.e1, "EduLocation", QStringLiteral("琴房二")); }, false,
         [&](CXItem&) { return renameOwnPlace(); }, [&] { return placeIs("琴房二"); }},
        {"a phone's place just after the frame renames the place", MDU_EDUSCH, m_school.e1, [&] { place("琴房一"); },
         [&] { setCol(MDU_EDUSCH, m_school.e1, "EduLocation", QStringLiteral("琴房二")); }, true,
         [&](CXItem&) { return renameOwnPlace(); }, [&] { return placeIs("琴房二"); }},
        {"the frame's own rename", MDU_EDUSCH, m_school.e1, [&] { place("琴房一"); }, nullptr, false,
         [&](CXItem&) { return renameOwnPlace(); }, [&] { return placeIs("钢琴房"); }},
        {"the frame's own rename of its line's text", MDU_EDUSCH, m_school.e1,
         [&] {
             ASSERT_TRUE(Exec(FormatString(u"UPDATE TB_EDUSCH_STUDENT SET RecordMemo='带琴谱' WHERE ID=%d",
                                           m_school.e1S1)));
         },
         nullptr, false,
         [&](CXItem&) {
             return RenameFromFrame(QStringLiteral("TB_EDUSCH_STUDENT"), QStringLiteral("RecordMemo"),
                                    QStringLiteral("带琴谱"), QStringLiteral("带上琴谱"));
         },
         [&] {
             return QueryText(FormatString(u"SELECT RecordMemo FROM TB_EDUSCH_STUDENT WHERE ID=%d", m_school.e1S1)) ==
                    QStringLiteral("带上琴谱");
         }},
        {"the frame's own password reset", MDU_STUDENT, m_school.s1,
         [&] {
             ASSERT_TRUE(Exec(FormatString(u"UPDATE TB_STUDENT SET UserPassword='%s' WHERE ID=%d",
                                           Md5HexW(QStringLiteral("旧密码")), m_school.s1)));
         },
         nullptr, false, [](CXItem& record) { return ResetFromFrame(record); },
         [&] { return Stored("SELECT IFNULL(UserPassword,'') FROM TB_STUDENT WHERE ID=%1").isEmpty(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        std::unique_ptr<CXItem> record = ReadRecord(c.mduId, c.id);
        ASSERT_TRUE(record);
        std::unique_ptr<CXItem> earlier(record->CopyTo(nullptr));
        if (c.other && !c.otherBetween)
            c.other();
        const XFollow follow = c.own(*record);
        if (c.other && c.otherBetween)
            c.other();
        follow(*record);
        follow(*earlier);
        record->m_strMemo = QStringLiteral("桌面备注");
        const bool saved = SaveItem(nullptr, record.get(), earlier.get(), FixtureUser());
        const bool refused = !saved && SaveRefusedAsChanged();
        const bool kept = c.kept();
        EXPECT_EQ(saved, !c.other);
        EXPECT_EQ(refused, bool(c.other)) << "a refusal tells the user: " << ChangedMeanwhileText().toStdString();
        EXPECT_TRUE(kept);
        std::printf("%s: the frame's save %s, the %s %s\n", c.name,
                    saved     ? "saved"
                    : refused ? "refused"
                              : "failed",
                    c.other ? "other's change" : "frame's own write", kept ? "kept" : "lost");
    }
}

// A rename matches the stored texts as their column compares them: a column compared without
// case (ASCII letters only, as the database folds them) renames the other spelling too, in a
// record and in a line, and the frame that holds the other spelling takes the new text, so its
// next save neither writes the old one back nor logs a change nobody made. Other letters, and
// a column compared exactly, leave the other spelling alone, in the rows and in the frame.
TEST_F(EveryWriterEdits, ARenameFollowsHowItsColumnCompares)
{
    // 李四's frame renames a text S1 holds in one spelling and 李四 in another
    const struct
    {
        const char* name;
        const char* table;
        const char* column;
        const char* select; // the text of the person %d
        const char* s1Text;
        const char* s3Text;
        const char* newText;
        const char* s3After; // stored for 李四 after the frame's save
    } cases[] = {
        {"a pet name", "TB_STUDENT", "Petname", "SELECT Petname FROM TB_STUDENT WHERE ID=%d", "Tom", "tom", "Tommy",
         "Tommy"},
        {"a phone line", "TB_ACCOUNT", "Content",
         "SELECT GROUP_CONCAT(Content) FROM TB_ACCOUNT WHERE MduID=321 AND PersonID=%d", "Tom", "tom", "Tommy",
         "Tommy"},
        {"letters the database does not fold", "TB_STUDENT", "Petname", "SELECT Petname FROM TB_STUDENT WHERE ID=%d",
         "Émile", "émile", "Emil", "émile"},
        {"a column compared exactly", "TB_STUDENT", "Nation", "SELECT Nation FROM TB_STUDENT WHERE ID=%d", "Han", "han",
         "Hans", "han"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString table = QString::fromLatin1(c.table), column = QString::fromLatin1(c.column);
        const auto set = [&](int person, const char* text) {
            const QString where = table == u"TB_ACCOUNT"
                                      ? FormatString(u"MduID=%d AND PersonID=%d", MDU_STUDENT, person)
                                      : FormatString(u"ID=%d", person);
            ASSERT_TRUE(
                Exec(FormatString(u"UPDATE %s SET %s='%s' WHERE %s", table, column, QString::fromUtf8(text), where)));
        };
        const auto stored = [&](int person) { return QueryText(FormatString(QString::fromUtf8(c.select), person)); };
        set(m_school.s1, c.s1Text);
        set(m_school.s3, c.s3Text);
        ASSERT_EQ(stored(m_school.s3), QString::fromUtf8(c.s3Text));
        std::unique_ptr<CXItem> record = ReadRecord(MDU_STUDENT, m_school.s3);
        ASSERT_TRUE(record);
        std::unique_ptr<CXItem> earlier(record->CopyTo(nullptr));
        const XFollow follow =
            RenameFromFrame(table, column, QString::fromUtf8(c.s1Text), QString::fromUtf8(c.newText));
        EXPECT_EQ(stored(m_school.s1), QString::fromUtf8(c.newText));
        follow(*record);
        follow(*earlier);
        record->m_strMemo = QStringLiteral("桌面备注");
        EXPECT_TRUE(SaveItem(nullptr, record.get(), earlier.get(), FixtureUser()));
        EXPECT_FALSE(SaveRefusedAsChanged());
        EXPECT_EQ(stored(m_school.s3), QString::fromUtf8(c.s3After));
        const QString logged = QueryText(FormatString(u"SELECT OperMemo FROM TB_OPERLOG WHERE MduID=%d AND ItemID=%d "
                                                      u"AND TypeID=%d ORDER BY ID DESC LIMIT 1",
                                                      MDU_STUDENT, m_school.s3, OPER_MDF));
        EXPECT_TRUE(logged.contains(QStringLiteral("桌面备注"))) << logged.toStdString();
        EXPECT_FALSE(logged.contains(QString::fromUtf8(c.s3Text))) << logged.toStdString();
    }
}

} // namespace
