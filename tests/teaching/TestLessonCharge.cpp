// Which receipt a marked lesson is charged to, on the fixture school: the one that covered the
// class's day, whenever the lesson is marked; never one refunded or ended before that day. The
// receipts, the class lines and the wages tell the same.
#include "CDBCharge.h"
#include "CDBWages.h"
#include "DbTestSupport.h"
#include "FebruaryTaughtTest.h"
#include "FormatString.h"
#include "QueryKeys.h"
#include "RecordWriter.h"
#include "SchoolAudit.h"
#include "TextUtils.h"
#include "TypedLines.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace {

// A receipt's lesson figures as the receipt view gives them, and as its own check computes
// them again from what it consumed.
struct XFigures
{
    int countIn = -1, remained = -1, invalid = -1;
    bool operator==(const XFigures&) const = default;
};
void PrintTo(const XFigures& f, std::ostream* os)
{
    *os << "consumed " << f.countIn << ", left " << f.remained << ", lapsed " << f.invalid;
}

class LessonCharge : public FebruaryTaughtTest
{
protected:
    // A piano package of 4 lessons at ¥100.
    int Package(int classType, int fixedDate, int validDays, XDateTime usefulBgn, XDateTime usefulEnd)
    {
        CDBCharge c;
        // a course's own dates tell two short-term packages apart
        c.m_strName = FormatString(u"钢琴%d%d", classType, fixedDate) +
                      (usefulBgn.Day() != 0 ? usefulBgn.Format(QStringLiteral("%m%d")) : QString());
        c.m_nClassType = classType;
        c.m_nFixedDate = fixedDate;
        c.m_nLessonNum = 4;
        c.m_fUnitPrice = 100;
        c.m_nValidDays = validDays;
        c.m_dtCheckBgn = XDateTime(2026, 1, 1);
        c.m_dtUsefulBgn = usefulBgn;
        c.m_dtUsefulEnd = usefulEnd;
        CXItem* line = c.m_courses.CreateItem();
        line->m_nID = m_school.piano;
        c.m_courses.Add(line);
        c.Validate(&FixtureUser(), true);
        EXPECT_TRUE(c.GetErrorText().isEmpty()) << c.GetErrorText().toStdString();
        return SaveItem(nullptr, &c, nullptr, FixtureUser()) ? c.m_nID : 0;
    }

    // S4 (who holds nothing yet) buys a package, as the receipt page saves it.
    std::unique_ptr<CDBReceipt> Buy(const char* key, XDateTime paid, int package, int lessonAdjust = 0)
    {
        auto r = std::make_unique<CDBReceipt>();
        r->m_strName = QString::fromUtf8(key);
        r->m_dtDate = paid;
        r->m_student.m_nID = m_school.s4;
        r->m_charge.m_nID = package;
        r->m_strPayType = QStringLiteral("现金");
        r->m_nPayNum = 1;
        r->m_nAdjDcntVal = 100;
        r->m_nAdjLsn = lessonAdjust != 0;
        r->m_nAdjLsnVal = lessonAdjust;
        r->Validate(&FixtureUser(), true);
        EXPECT_TRUE(r->GetErrorText().isEmpty()) << r->GetErrorText().toStdString();
        EXPECT_TRUE(SaveItem(nullptr, r.get(), nullptr, FixtureUser()));
        return r;
    }

    // A temporary piano class of T3 with S4, everybody set on time (全部到课) and saved as the
    // class page saves it, at the moment given.
    int Mark(XDateTime day, XDateTime at)
    {
        XClock::SetFixed(at);
        CDBEduRcd lesson;
        lesson.m_dtDate = day;
        lesson.m_course.m_nID = m_school.piano;
        lesson.m_timeSpan = CXTimeSpan(18001930);
        auto* t = lesson.m_teachers.CreateTyped();
        t->m_nID = m_school.t3;
        lesson.m_teachers.Add(t);
        auto* line = lesson.m_students.CreateTyped();
        line->m_nID = m_school.s4;
        lesson.m_students.Add(line);
        lesson.AutoSet();
        lesson.Validate(&FixtureUser(), true);
        EXPECT_TRUE(SaveItem(nullptr, &lesson, nullptr, FixtureUser()));
        XClock::SetFixed(FixtureNow());
        return lesson.m_nID;
    }

    // The class read as stored, for an edit.
    static std::unique_ptr<CDBEduRcd> ReadClass(int classId)
    {
        CXArrayT<CDBEduRcd, true> read;
        CXMap byId;
        byId.SetText(QKEY_IDS, QString::number(classId));
        if (!FindModule(MDU_EDURCD)->QueryItems(read, byId, true, true) || read.GetSize() != 1)
            return nullptr;
        return std::unique_ptr<CDBEduRcd>(static_cast<CDBEduRcd*>(read.Detach(0)));
    }

    // The class edited as the class page or a phone saves it: its check, and its save when the
    // check stops nothing.
    struct XSaved
    {
        int level = ST_STOP;
        QString errors;
        bool saved = false;
    };
    template <class Edit> static XSaved EditClass(int classId, Edit edit)
    {
        const std::unique_ptr<CDBEduRcd> lesson = ReadClass(classId);
        if (!lesson)
            return {ST_STOP, QStringLiteral("not read"), false};
        edit(*lesson);
        XSaved done{lesson->Validate(&FixtureUser(), true), lesson->GetErrorText(), false};
        if (done.level < ST_STOP)
            done.saved = SaveItem(nullptr, lesson.get(), nullptr, FixtureUser());
        return done;
    }
    static XSaved Move(int classId, XDateTime to)
    {
        return EditClass(classId, [&](CDBEduRcd& lesson) { lesson.m_dtDate = to; });
    }

    static int StoredReceipt(int classId)
    {
        return QueryText(FormatString(u"SELECT ReceiptID FROM TB_EDURCD_STUDENT WHERE EduRcdID=%d", classId)).toInt();
    }

    static XFigures Figures(int receiptId)
    {
        CXArrayT<CDBReceipt, true> read;
        CXMap query;
        query.SetText(QKEY_IDS, QString::number(receiptId));
        if (!FindModule(MDU_RECEIPT)->QueryItems(read, query, true, true))
            return {};
        const XFigures viewed{read[0]->m_nCountIn, read[0]->m_nRemained, read[0]->m_nLsnInvalid};
        read[0]->Validate(&FixtureUser(), false);
        const XFigures computed{read[0]->m_nCountIn, read[0]->m_nRemained, read[0]->m_nLsnInvalid};
        EXPECT_EQ(viewed, computed) << "receipt " << receiptId << ": the view and the check differ";
        return viewed;
    }

    static CXMap March()
    {
        CXMap march;
        march.SetDate(QKEY_DATE_FROM, XDateTime(2026, 3, 1));
        march.SetDate(QKEY_DATE_TO, XDateTime(2026, 3, 31));
        return march;
    }
};

// The class of a short-term or period receipt's last day, marked that evening or the next
// morning: charged to that receipt either way, its lesson taken from those that would have
// lapsed; the per-lesson package keeps all of its lessons.
struct XLastDay
{
    const char* what;
    int classType, fixedDate;
    XDateTime markedAt;
};

class LastDayOfAPeriod : public LessonCharge, public ::testing::WithParamInterface<XLastDay>
{};

TEST_P(LastDayOfAPeriod, IsChargedToItWheneverItIsMarked)
{
    const XLastDay& c = GetParam();
    // 定期: 30 days from 02-15; 短期: the course runs 02-16 .. 03-17 (yesterday)
    const int package = c.fixedDate ? Package(0, 1, 0, XDateTime(2026, 2, 16), XDateTime(2026, 3, 17))
                                    : Package(1, 0, 30, XDateTime(0.0), XDateTime(0.0));
    ASSERT_NE(package, 0);
    const auto perLesson = Buy("B260101", XDateTime(2026, 2, 1), m_school.p1);
    const auto period = Buy("B260102", XDateTime(2026, 2, 15), package);
    ASSERT_EQ(period->m_dtValidEnd.DateOnly(), XDateTime(2026, 3, 17)) << c.what;

    const int lesson = Mark(XDateTime(2026, 3, 17), c.markedAt);
    EXPECT_EQ(StoredReceipt(lesson), period->m_nID) << c.what;
    EXPECT_EQ(Figures(perLesson->m_nID), (XFigures{0, 15, 0})) << c.what;
    // after midnight its 3 lessons left have lapsed, the one taken not among them
    EXPECT_EQ(Figures(period->m_nID), (XFigures{1, 0, 3})) << c.what;

    // the class as read: the student's lessons left are the per-lesson package's 15, untouched
    CXArrayT<CDBEduRcd, true> read;
    CXMap byId;
    byId.SetText(QKEY_IDS, QString::number(lesson));
    ASSERT_TRUE(FindModule(MDU_EDURCD)->QueryItems(read, byId, true, true));
    const CDBEduRcdStudent* line = read[0]->m_students[0];
    EXPECT_EQ(line->GetRemained(), 15) << c.what;
    EXPECT_EQ(line->m_rcpInvalid, 3) << c.what;
    EXPECT_EQ(line->GetErrorText(), QString()) << c.what;
    EXPECT_EQ(AuditSchool(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Receipts, LastDayOfAPeriod,
                         ::testing::Values(XLastDay{"短期, that evening", 0, 1, XDateTime(2026, 3, 17, 21, 30, 0)},
                                           XLastDay{"短期, the next morning", 0, 1, XDateTime(2026, 3, 18, 0, 40, 0)},
                                           XLastDay{"定期, that evening", 1, 0, XDateTime(2026, 3, 17, 21, 30, 0)},
                                           XLastDay{"定期, the next morning", 1, 0, XDateTime(2026, 3, 18, 8, 0, 0)}));

// A period-billed or short-term receipt covers the days of its period only, both ends included:
// a lesson of a day before it began or after it ended is charged to nothing and flagged on the
// line, and the office choosing that receipt for it is refused with the period's bound.
struct XPeriodDay
{
    XDateTime day;
    bool charged;
    const char* refusal; // the hand-pick's refusal when not charged
};

class ThePeriodOfAReceipt : public LessonCharge, public ::testing::WithParamInterface<int>
{};

TEST_P(ThePeriodOfAReceipt, HoldsOnlyItsOwnDays)
{
    const bool shortTerm = GetParam() == 1;
    // both run 02-16 .. 03-10: the short-term course's dates, bought before it begins; the
    // period card 22 days from its payment
    const int package = shortTerm ? Package(0, 1, 0, XDateTime(2026, 2, 16), XDateTime(2026, 3, 10))
                                  : Package(1, 0, 22, XDateTime(0.0), XDateTime(0.0));
    ASSERT_NE(package, 0);
    const auto period = Buy("B260104", shortTerm ? XDateTime(2026, 2, 10) : XDateTime(2026, 2, 16), package);
    ASSERT_EQ(period->m_validity.m_begin.DateOnly(), XDateTime(2026, 2, 16));
    ASSERT_EQ(period->m_dtValidEnd.DateOnly(), XDateTime(2026, 3, 10));

    const XPeriodDay days[] = {
        {XDateTime(2026, 2, 15), false, "收据B260104有效期自2026年2月16日起，不能消此课！"},
        {XDateTime(2026, 2, 16), true, ""},
        {XDateTime(2026, 3, 10), true, ""},
        {XDateTime(2026, 3, 11), false, "收据B260104有效期至2026年3月10日，不能消此课！"},
    };
    for (const XPeriodDay& d : days) {
        const QString what =
            d.day.Format(QStringLiteral("%Y-%m-%d")) + QString::fromUtf8(shortTerm ? " 短期" : " 定期");
        const int lesson = Mark(d.day, FixtureNow());
        EXPECT_EQ(StoredReceipt(lesson), d.charged ? period->m_nID : 0) << what.toStdString();
        if (d.charged)
            continue;
        CXArrayT<CDBEduRcd, true> read;
        CXMap byId;
        byId.SetText(QKEY_IDS, QString::number(lesson));
        ASSERT_TRUE(FindModule(MDU_EDURCD)->QueryItems(read, byId, true, true));
        CDBEduRcdStudent* line = read[0]->m_students[0];
        EXPECT_TRUE(line->GetStatusText().contains(QStringLiteral("请选择一项报名收据！"))) << what.toStdString();
        line->ChooseReceipt();
        ASSERT_EQ(line->m_receipts.GetSize(), 1);
        line->m_receipts[0]->m_bSelected = 1;
        line->Validate(&FixtureUser(), true);
        EXPECT_TRUE(line->GetErrorText().contains(QString::fromUtf8(d.refusal)))
            << what.toStdString() << ": " << line->GetErrorText().toStdString();
    }
    // the two lessons of its period taken, the other two lapsed with it
    EXPECT_EQ(Figures(period->m_nID), (XFigures{2, 0, 2}));
    EXPECT_EQ(AuditSchool(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Receipts, ThePeriodOfAReceipt, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "ShortTerm" : "PeriodBilled"; });

// A period paid in the afternoon holds its first day whole, though a per-lesson receipt stands
// beside it; a class charged to the period and moved within it keeps it, moved to a day before
// it is charged as a new mark of that day is: to the per-lesson receipt.
TEST_F(LessonCharge, APeriodHoldsItsFirstDayWholeAndAClassMovedOutOfItIsChargedAgain)
{
    const int perLesson = Package(0, 0, 0, XDateTime(0.0), XDateTime(0.0));
    const int card = Package(1, 0, 22, XDateTime(0.0), XDateTime(0.0));
    ASSERT_NE(perLesson, 0);
    ASSERT_NE(card, 0);
    const auto lessons = Buy("B260201", XDateTime(2026, 2, 1), perLesson);
    const auto period = Buy("B260202", XDateTime(2026, 2, 16, 14, 30, 0), card);
    const int lesson = Mark(XDateTime(2026, 2, 16), XDateTime(2026, 2, 16, 20, 0, 0));
    EXPECT_EQ(StoredReceipt(lesson), period->m_nID);

    const struct
    {
        XDateTime to;
        int charged;
    } moves[] = {{XDateTime(2026, 2, 20), period->m_nID}, {XDateTime(2026, 2, 12), lessons->m_nID}};
    for (const auto& m : moves) {
        const XSaved moved = Move(lesson, m.to);
        EXPECT_LT(moved.level, ST_STOP) << moved.errors.toStdString();
        EXPECT_TRUE(moved.saved);
        EXPECT_EQ(StoredReceipt(lesson), m.charged);
    }
    EXPECT_EQ(AuditSchool(), QStringList());
}

// A make-up lesson moved to another day is charged again as a new mark of that day is: past
// the end of the short-term package it was charged to, to the student's next package that holds
// the new day; back into the first; before any package, to the per-lesson receipt; and from it
// into a package's period again, to the package, whose lesson would otherwise lapse. Each
// receipt counts exactly the lesson it holds.
TEST_F(LessonCharge, AMovedLessonIsChargedAsANewMarkOfItsNewDay)
{
    const int first = Package(0, 1, 0, XDateTime(2026, 2, 16), XDateTime(2026, 3, 10));
    const int next = Package(0, 1, 0, XDateTime(2026, 3, 11), XDateTime(2026, 4, 10));
    ASSERT_NE(first, 0);
    ASSERT_NE(next, 0);
    const auto perLesson = Buy("B260301", XDateTime(2026, 1, 20), m_school.p1);
    const auto a = Buy("B260302", XDateTime(2026, 2, 10), first);
    const auto b = Buy("B260303", XDateTime(2026, 3, 5), next);
    const int lesson = Mark(XDateTime(2026, 3, 9), FixtureNow());
    ASSERT_EQ(StoredReceipt(lesson), a->m_nID);

    const struct
    {
        XDateTime to;
        const CDBReceipt* charged;
    } moves[] = {
        {XDateTime(2026, 3, 16), b.get()},
        {XDateTime(2026, 3, 5), a.get()},
        {XDateTime(2026, 2, 10), perLesson.get()},
        {XDateTime(2026, 2, 20), a.get()},
    };
    for (const auto& m : moves) {
        const std::string what = m.to.Format(QStringLiteral("%Y-%m-%d")).toStdString();
        const XSaved moved = Move(lesson, m.to);
        EXPECT_LT(moved.level, ST_STOP) << what << ": " << moved.errors.toStdString();
        EXPECT_TRUE(moved.saved) << what;
        EXPECT_EQ(StoredReceipt(lesson), m.charged->m_nID) << what;
        for (const CDBReceipt* r : {perLesson.get(), a.get(), b.get()})
            EXPECT_EQ(Figures(r->m_nID).countIn, r == m.charged ? 1 : 0) << what << ", " << r->m_strName.toStdString();
    }
    EXPECT_EQ(AuditSchool(), QStringList());
}

// A moved lesson gives its own lesson back before it is charged again: the receipt whose last
// lesson it took keeps it on the new day, and no older receipt is charged in its place.
TEST_F(LessonCharge, AMovedLessonKeepsTheLastLessonItTook)
{
    const auto older = Buy("B260501", XDateTime(2026, 1, 5), m_school.p1);
    const auto last = Buy("B260502", XDateTime(2026, 2, 1), m_school.p1, -14); // one lesson
    const int lesson = Mark(XDateTime(2026, 3, 2), FixtureNow());
    ASSERT_EQ(StoredReceipt(lesson), last->m_nID);
    const XSaved moved = Move(lesson, XDateTime(2026, 3, 3));
    EXPECT_TRUE(moved.saved) << moved.errors.toStdString();
    EXPECT_EQ(StoredReceipt(lesson), last->m_nID);
    EXPECT_EQ(Figures(last->m_nID), (XFigures{1, 0, 0}));
    EXPECT_EQ(Figures(older->m_nID), (XFigures{0, 15, 0}));
}

// A class moved to a day no receipt of the student covers is stored there, its line charged to
// nothing and flagged, as a new mark of that day is; so too a cancelled class whose student was
// absent, whose line keeps its charge until it moves.
class AClassMovedPastEveryReceipt : public LessonCharge, public ::testing::WithParamInterface<bool>
{};

TEST_P(AClassMovedPastEveryReceipt, IsStoredWithItsLineUncharged)
{
    const bool cancelled = GetParam();
    const int package = Package(0, 1, 0, XDateTime(2026, 2, 16), XDateTime(2026, 3, 10));
    ASSERT_NE(package, 0);
    const auto a = Buy("B260601", XDateTime(2026, 2, 10), package);
    const int lesson = Mark(XDateTime(2026, 3, 9), FixtureNow());
    ASSERT_EQ(StoredReceipt(lesson), a->m_nID);
    if (cancelled) {
        const XSaved done = EditClass(lesson, [](CDBEduRcd& c) {
            c.m_nClassStatus = CLASS_CANCELLED;
            c.m_students[0]->m_nAttence = ATTENCE_ABSENT;
        });
        ASSERT_TRUE(done.saved) << done.errors.toStdString();
        ASSERT_EQ(StoredReceipt(lesson), a->m_nID); // the absence keeps its lesson
    }

    const XSaved moved = Move(lesson, XDateTime(2026, 3, 12));
    EXPECT_LT(moved.level, ST_STOP) << moved.errors.toStdString();
    EXPECT_TRUE(moved.saved);
    EXPECT_EQ(StoredReceipt(lesson), 0);
    EXPECT_EQ(Figures(a->m_nID), (XFigures{0, 0, 4}));
    const std::unique_ptr<CDBEduRcd> read = ReadClass(lesson);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->m_dtDate.DateOnly(), XDateTime(2026, 3, 12));
    EXPECT_TRUE(read->m_students[0]->Consumes());
    EXPECT_TRUE(read->m_students[0]->GetStatusText().contains(QStringLiteral("请选择一项报名收据！")))
        << read->m_students[0]->GetStatusText().toStdString();
    EXPECT_EQ(AuditSchool(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Classes, AClassMovedPastEveryReceipt, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "CancelledWithAnAbsence" : "Held"; });

// The same rule from the receipt's end: a change that would leave a lesson charged to the
// receipt outside its period (a refund dated before it, the validity shortened under it, the
// start moved after it) is refused, naming the lessons and the bound they set; up to the bound
// it is stored. A re-mark of a lesson after a refund dated on its day keeps its charge and the
// month's wages.
TEST_F(LessonCharge, AChangeOfAReceiptLeavesNoChargedLessonOutsideItsPeriod)
{
    const int card = Package(1, 0, 30, XDateTime(0.0), XDateTime(0.0)); // 02-16 .. 03-18
    ASSERT_NE(card, 0);
    const auto period = Buy("B260701", XDateTime(2026, 2, 16), card);
    std::vector<int> lessons;
    for (const XDateTime day : {XDateTime(2026, 3, 2), XDateTime(2026, 3, 5), XDateTime(2026, 3, 9)}) {
        lessons.push_back(Mark(day, FixtureNow()));
        ASSERT_EQ(StoredReceipt(lessons.back()), period->m_nID);
    }
    const auto alter = [](CDBReceipt& r, XDateTime day, int type, int days) {
        auto* line = static_cast<CDBReceiptAlter*>(r.m_alters.CreateItem());
        line->m_dtDate = day;
        line->m_nAlterType = type;
        line->m_fAlterPrice = type ? -100 : 0;
        line->m_nAlterValid = days;
        line->m_strInsider = QStringLiteral("家长");
        r.m_alters.Add(line);
    };
    const struct
    {
        const char* what;
        std::function<void(CDBReceipt&)> change;
        const char* refusal; // null: stored
    } cases[] = {
        {"a refund dated before two of them", [&](CDBReceipt& r) { alter(r, XDateTime(2026, 3, 4), 1, 0); },
         "此收据已消2026年3月5日、2026年3月9日的课，退费日期不能早于2026年3月9日！"},
        {"the validity shortened under the last", [&](CDBReceipt& r) { alter(r, XDateTime(2026, 3, 1), 0, -10); },
         "此收据已消2026年3月9日的课，“最终有效期”不能早于2026年3月9日！"},
        {"the start moved after the first",
         [](CDBReceipt& r) {
             r.m_nAdjBgn = 1;
             r.m_dtAdjBgnVal = XDateTime(2026, 3, 3);
         },
         "此收据已消2026年3月2日的课，“生效日期”不能晚于2026年3月2日！"},
        {"the validity shortened to the last", [&](CDBReceipt& r) { alter(r, XDateTime(2026, 3, 1), 0, -9); }, nullptr},
        {"a refund dated on the last", [&](CDBReceipt& r) { alter(r, XDateTime(2026, 3, 9), 1, 0); }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CXArrayT<CDBReceipt, true> read;
        CXMap byId;
        byId.SetText(QKEY_IDS, QString::number(period->m_nID));
        ASSERT_TRUE(FindModule(MDU_RECEIPT)->QueryItems(read, byId, true, true));
        CDBReceipt& r = *read[0];
        c.change(r);
        const int level = r.Validate(&FixtureUser(), true);
        if (c.refusal) {
            EXPECT_GE(level, ST_STOP);
            EXPECT_TRUE(r.GetErrorText().contains(QString::fromUtf8(c.refusal))) << r.GetErrorText().toStdString();
            continue;
        }
        EXPECT_LT(level, ST_STOP) << r.GetErrorText().toStdString();
        ASSERT_TRUE(SaveItem(nullptr, &r, nullptr, FixtureUser()));
    }
    // refunded: the lesson not taken lapses
    EXPECT_EQ(Figures(period->m_nID), (XFigures{3, 0, 1}));

    // the last lesson marked on leave and then on time again, in one edit and in two saves
    const auto wages = [&] {
        CXMap march = March();
        march.SetText(MDU_TEACHER, QString::number(m_school.t3));
        CXArrayT<CDBWages, true> rows;
        EXPECT_TRUE(m_wages->QueryItems(rows, march, true, false));
        return rows.GetSize() == 1 ? rows[0]->GetLessonWage() : -1.0;
    };
    const double paid = wages();
    const auto mark = [](int attence) {
        return [attence](CDBEduRcd& c) {
            c.m_students[0]->m_nAttence = attence;
            c.Validate(&FixtureUser(), false);
        };
    };
    EXPECT_TRUE(EditClass(lessons[2], [&](CDBEduRcd& c) {
                    mark(ATTENCE_LEAVE)(c);
                    mark(ATTENCE_ONTIME)(c);
                }).saved);
    EXPECT_EQ(StoredReceipt(lessons[2]), period->m_nID);
    EXPECT_TRUE(EditClass(lessons[2], mark(ATTENCE_LEAVE)).saved);
    EXPECT_EQ(StoredReceipt(lessons[2]), 0);
    EXPECT_TRUE(EditClass(lessons[2], mark(ATTENCE_ONTIME)).saved);
    EXPECT_EQ(StoredReceipt(lessons[2]), period->m_nID);
    EXPECT_DOUBLE_EQ(wages(), paid);
    EXPECT_EQ(AuditSchool(), QStringList());
}

// A refund ends what a receipt covers: a lesson of a day before it is charged to the receipt
// whenever it is marked (overdrawing it rather than lapsing below 0); a lesson after it is
// charged to nothing, flagged on the line and in the wages, and pays the teacher only his
// minimum; the office cannot choose the refunded receipt for it either.
TEST_F(LessonCharge, ALessonAfterARefundIsChargedToNothing)
{
    // 2 lessons (15 less 13), one taken on 03-02, refunded 03-10
    auto receipt = Buy("B260103", XDateTime(2026, 2, 1), m_school.p1, -13);
    EXPECT_EQ(StoredReceipt(Mark(XDateTime(2026, 3, 2), XDateTime(2026, 3, 2, 20, 0, 0))), receipt->m_nID);
    auto* refund = static_cast<CDBReceiptAlter*>(receipt->m_alters.CreateItem());
    refund->m_dtDate = XDateTime(2026, 3, 10);
    refund->m_nAlterType = 1;
    refund->m_fAlterPrice = -200;
    refund->m_strInsider = QStringLiteral("家长");
    receipt->m_alters.Add(refund);
    receipt->Validate(&FixtureUser(), true);
    ASSERT_TRUE(SaveItem(nullptr, receipt.get(), nullptr, FixtureUser()));
    EXPECT_EQ(Figures(receipt->m_nID), (XFigures{1, 0, 1}));

    // classes of 03-09 and 03-05, marked after the refund: the receipt covered their days
    const int ninth = Mark(XDateTime(2026, 3, 9), FixtureNow());
    EXPECT_EQ(StoredReceipt(ninth), receipt->m_nID);
    EXPECT_EQ(Figures(receipt->m_nID), (XFigures{2, 0, 0}));
    EXPECT_EQ(StoredReceipt(Mark(XDateTime(2026, 3, 5), FixtureNow())), receipt->m_nID);
    EXPECT_EQ(Figures(receipt->m_nID), (XFigures{3, -1, 0})); // owed, never lapsed below 0

    // the class of 03-12, after the refund: nothing charged
    const int twelfth = Mark(XDateTime(2026, 3, 12), FixtureNow());
    EXPECT_EQ(StoredReceipt(twelfth), 0);
    EXPECT_EQ(Figures(receipt->m_nID), (XFigures{3, -1, 0}));

    CXArrayT<CDBEduRcd, true> read;
    CXMap byId;
    byId.SetText(QKEY_IDS, QString::number(twelfth));
    ASSERT_TRUE(FindModule(MDU_EDURCD)->QueryItems(read, byId, true, true));
    CDBEduRcdStudent* line = read[0]->m_students[0];
    EXPECT_EQ(line->m_receipt.m_nID, 0);
    EXPECT_TRUE(line->GetStatusText().contains(QStringLiteral("请选择一项报名收据！")));

    // T3's March: the three charged lessons paid (30 each, share 10 % of ¥200, base 20), the
    // 03-12 class only its base topped up to the minimum of 60, and the uncharged lesson said
    CXMap march = March();
    march.SetText(MDU_TEACHER, QString::number(m_school.t3));
    CXArrayT<CDBWages, true> rows;
    ASSERT_TRUE(m_wages->QueryItems(rows, march, true, false));
    ASSERT_EQ(rows.GetSize(), 1);
    EXPECT_EQ(rows[0]->CountConsumed(), 3);
    EXPECT_DOUBLE_EQ(rows[0]->GetPerStudentWage(), 90);
    EXPECT_DOUBLE_EQ(rows[0]->GetTopUpWage(), 40);
    EXPECT_DOUBLE_EQ(rows[0]->GetLessonWage(), 3 * 70 + 60);
    EXPECT_TRUE(rows[0]->GetStatusText().contains(QStringLiteral("未计消课")));
    EXPECT_EQ(AuditSchool(), QStringList());

    // the office opens the student and picks the refunded receipt itself: refused
    line->ChooseReceipt();
    ASSERT_EQ(line->m_receipts.GetSize(), 1);
    line->m_receipts[0]->m_bSelected = 1;
    line->Validate(&FixtureUser(), true);
    EXPECT_EQ(line->m_receipt.m_nID, receipt->m_nID);
    EXPECT_TRUE(line->GetErrorText().contains(QStringLiteral("收据B260103已于2026年3月10日退费，不能消此课！")))
        << line->GetErrorText().toStdString();
}

} // namespace
