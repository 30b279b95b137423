/*
 * Builds the timetable module's SQL conditions from query keys and reads timetables with them. The
 * keys cover begin and end days, weekdays, class form, and the IDs of courses, teachers, students,
 * receipts and class records, and each reaches SQL only as integers. ReadQuery and QueryToPlan
 * both go through ReadTimetables. It joins the shared conditions with AddEduSchConditions, takes
 * its statement names from ReadNames and reads on one session. When the query names exactly one
 * student, it stamps that student on each new timetable and revalidates it before titling or
 * ordering. The file also supplies quick-query schemes, the relate query toward class records, and
 * the two picker queries of the batch add.
 */
#include "CModuleEduSch.h"

#include "CXAccessor.h"
#include "CXDBSession.h"
#include "CodePages.h"
#include "CommandIds.h"
#include "FormatString.h"
#include "OperLog.h"
#include "QueryKeys.h"
#include "ResourceIds.h"
#include "Resources.h"
#include "TextUtils.h"

namespace {

// Parses the key's ID list into integers through SplitInts, so the conditions built from it carry
// numbers rather than query text.
QList<int> IdsOf(const CXMap& query, int key)
{
    QList<int> ids;
    SplitInts(query.GetIdList(key), ids);
    return ids;
}

// The condition with the key's IDs in every "%s"; an empty list finds nothing.
QString IdCondition(const CXMap& query, int key, const char16_t* format)
{
    // Every "%s" is replaced, so a format that names the list twice, like the light student and
    // teacher conditions, gets the same IDs in both places.
    const QList<int> ids = IdsOf(query, key);
    // A key that is present but holds no usable IDs must still restrict, so it becomes a condition
    // that matches no row rather than being dropped and matching all.
    if (ids.isEmpty())
        return QStringLiteral("1=0");
    const QString list = JoinInts(ids);
    QString text = QString::fromUtf16(format);
    text.replace(QStringLiteral("%s"), list);
    return text;
}

// Choice values of an option key, kept to those the option has.
QString ChoiceList(const CXMap& query, int key, int count)
{
    QList<int> values;
    SplitInts(query.GetText(key), values);
    QList<int> kept;
    // Keeps the first occurrence of each value within 0..count-1. With count 7, "1,9,1,6" keeps 1
    // and 6; an empty result makes the caller write 1=0.
    for (int v : values)
        if (v >= 0 && v < count && !kept.contains(v))
            kept << v;
    return JoinInts(kept);
}

} // namespace

CModuleEduSch::CModuleEduSch()
{
    const auto add = [this](auto&&... args) { m_options.push_back(std::make_unique<CXQueryOption>(args...)); };
    add(QUERY_FIND, ID_FIND_WHAT);
    add(QUERY_MONTH, QKEY_DATE_FROM, 0, QStringLiteral("开课日期≥"));
    add(QUERY_MONTH, QKEY_DATE_TO, 0, QStringLiteral("开课日期≤"));
    add(QUERY_MONTH, QKEY_END_FROM, 0, QStringLiteral("结课日期≥"));
    add(QUERY_MONTH, QKEY_END_TO, 0, QStringLiteral("结课日期≤"));
    // The labels are '|'-separated, and their positions 0 to 6 are the values ChoiceList accepts
    // for this key, in the Monday-first order the weekday formula below uses.
    add(QUERY_OPTION, QKEY_WEEKDAYS, 0, QStringLiteral("星期"),
        QStringLiteral("星期一|星期二|星期三|星期四|星期五|星期六|星期日"));
    // Positions 0 and 1 are the values kept for this key and compared with ClassForm.
    add(QUERY_OPTION, IDC_FORM_MANY, 0, QStringLiteral("编制"), QStringLiteral("一对多|一对一"));
    add(QUERY_ITEM, MDU_COURSE, 0);
    add(QUERY_ITEM, MDU_TEACHER, 0);
    add(QUERY_ITEM, MDU_STUDENT, 0);
    add(QUERY_ITEM, MDU_RECEIPT, 1);
    add(QUERY_ITEM, MDU_EDURCD, 1);
}

int CModuleEduSch::SingleStudent(const CXMap& query)
{
    // Returns 0 when the key is absent or names no student or several; only a one-ID list yields
    // its ID.
    if (!query.Has(MDU_STUDENT))
        return 0;
    const QList<int> ids = IdsOf(query, MDU_STUDENT);
    return ids.size() == 1 ? ids.first() : 0;
}

// A query about exactly one student lists that student's own timetables as a child list.
bool CModuleEduSch::IsChildListQuery(const CXMap& query) const { return SingleStudent(query) != 0; }

void CModuleEduSch::AddEduSchConditions(QStringList& conditions, const CXMap& query, bool bLight)
{
    // Dates reach SQL as whole day numbers and are compared with the day columns DateBgn and
    // DateEnd.
    const auto day = [&query](int key) { return static_cast<int>(query.GetDate(key).Day()); };
    if (query.Has(QKEY_DATE_FROM))
        conditions << FormatString(u"DateBgn>=%d", day(QKEY_DATE_FROM));
    if (query.Has(QKEY_DATE_TO))
        conditions << FormatString(u"DateBgn<=%d", day(QKEY_DATE_TO));
    // A DateEnd of 0 counts as not ended: such a timetable passes an end-from bound and fails any
    // end-to bound.
    if (query.Has(QKEY_END_FROM))
        conditions << FormatString(u"(DateEnd=0 OR DateEnd>=%d)", day(QKEY_END_FROM));
    if (query.Has(QKEY_END_TO))
        conditions << FormatString(u"(DateEnd<>0 AND DateEnd<=%d)", day(QKEY_END_TO));
    if (query.Has(QKEY_WEEKDAYS)) {
        // the weekday of a day number, Monday 0: day 0 (1899-12-30) was a Saturday
        const QString days = ChoiceList(query, QKEY_WEEKDAYS, 7);
        // For example, DateBgn 2 gives (2+5) MOD 7 = 0, a Monday; with the choice "5,6" only
        // timetables that start on Saturday or Sunday match.
        conditions << (days.isEmpty() ? QStringLiteral("1=0") : FormatString(u"((DateBgn + 5) MOD 7) IN (%s)", days));
    }
    if (query.Has(IDC_FORM_MANY)) {
        // both forms may be ticked in the query form: a list, not one value
        const QString forms = ChoiceList(query, IDC_FORM_MANY, 2);
        conditions << (forms.isEmpty() ? QStringLiteral("1=0") : FormatString(u"ClassForm IN (%s)", forms));
    }
    if (query.Has(MDU_COURSE))
        conditions << IdCondition(query, MDU_COURSE, u"CourseID IN (%s)");
    // Matches the timetables that the given class records belong to.
    if (query.Has(MDU_EDURCD))
        conditions << IdCondition(query, MDU_EDURCD,
                                  u"ID IN (SELECT DISTINCT EduSchID FROM TB_EDURCD WHERE ID IN (%s))");
    // Matches receipts through the class-record student lines, joined to their records for the
    // timetable ID.
    if (query.Has(MDU_RECEIPT))
        conditions << IdCondition(query, MDU_RECEIPT,
                                  u"ID IN (SELECT DISTINCT EduSchID FROM TB_EDURCD_STUDENT LEFT JOIN TB_EDURCD ON "
                                  u"TB_EDURCD.ID=TB_EDURCD_STUDENT.EduRcdID WHERE ReceiptID IN (%s))");
    // The light read also matches a student through class-record lines, not only through timetable
    // lines.
    if (query.Has(MDU_STUDENT))
        conditions << IdCondition(
            query, MDU_STUDENT,
            bLight ? u"(ID IN (SELECT DISTINCT EduSchID FROM TB_EDURCD_STUDENT LEFT JOIN TB_EDURCD ON "
                     u"TB_EDURCD.ID=TB_EDURCD_STUDENT.EduRcdID WHERE StudentID IN (%s)) OR ID IN (SELECT DISTINCT "
                     u"EduSchID FROM TB_EDUSCH_STUDENT WHERE StudentID IN (%s)))"
                   : u"ID IN (SELECT DISTINCT EduSchID FROM TB_EDUSCH_STUDENT WHERE StudentID IN (%s))");
    if (query.Has(MDU_TEACHER))
        conditions << IdCondition(
            query, MDU_TEACHER,
            bLight ? u"(ID IN (SELECT DISTINCT EduSchID FROM TB_EDURCD_TEACHER LEFT JOIN TB_EDURCD ON "
                     u"TB_EDURCD.ID=TB_EDURCD_TEACHER.EduRcdID WHERE TeacherID IN (%s)) OR ID IN (SELECT DISTINCT "
                     u"EduSchID FROM TB_EDUSCH_TEACHER WHERE TeacherID IN (%s)))"
                   : u"ID IN (SELECT DISTINCT EduSchID FROM TB_EDUSCH_TEACHER WHERE TeacherID IN (%s))");
}

// The normal read passes bNoImages on as the light flag, reads both kinds of figures and titles
// the links.
bool CModuleEduSch::ReadQuery(CXArray& items, CXMap query, bool bNoImages, bool bExpectOne, XPageRead* page)
{
    return ReadTimetables(items, query, bNoImages, bExpectOne, true, true, true, page);
}

// The plan read is always light, never expects a single item and leaves out the class-record
// figures.
bool CModuleEduSch::QueryToPlan(CXArray& items, const CXMap& query, bool bReceiptFigures, bool bTitles)
{
    return ReadTimetables(items, query, true, false, false, bReceiptFigures, bTitles);
}

XSqlNameMap CModuleEduSch::ReadNames(int student, bool bClassFigures, bool bReceiptFigures)
{
    XSqlNameMap names;
    // Each entry maps a name from CHeads to a SQL fragment that the statements use; here the
    // student lines are narrowed to one ID.
    if (student)
        names[QString::fromLatin1(CHeads::kOneStudent)] = FormatString(u"AND StudentID=%d", student);
    // (the class-record sums then find no rows and read as none)
    if (!bClassFigures)
        names[QString::fromLatin1(CHeads::kClassFigures)] = QStringLiteral("AND 0");
    if (!bReceiptFigures)
        names[QString::fromLatin1(CHeads::kReceiptFigures)] = QStringLiteral("AND 0");
    // An empty map leaves every statement as it is, and ReadTimetables then passes null instead of
    // the map.
    return names;
}

bool CModuleEduSch::ReadTimetables(CXArray& items, const CXMap& query, bool bNoImages, bool bExpectOne,
                                   bool bClassFigures, bool bReceiptFigures, bool bTitles, XPageRead* page)
{
    QStringList conditions;
    BuildQueryConditions(conditions, query);
    AddEduSchConditions(conditions, query, bNoImages);
    const int student = SingleStudent(query);
    const XSqlNameMap names = ReadNames(student, bClassFigures, bReceiptFigures);
    CXDBSession session;
    session.Connect();
    // Items may already hold rows, so only those from this index on belong to this read and get
    // the student stamp.
    const int first = items.GetSize();
    if (!ReadItems(session, items, conditions, bNoImages, bExpectOne, names.empty() ? nullptr : &names,
                   query.GetText(ID_FIND_WHAT), page))
        return false;
    if (student) {
        for (int i = first; i < items.GetSize(); ++i) {
            auto* sch = static_cast<CDBEduSch*>(items.GetAt(i));
            sch->m_student.m_nID = student;
            // the messages are now those of the student's own lines
            sch->Validate(nullptr, false);
        }
    }
    // With titles, the titling result is returned and CheckAndOrder is not called on this path.
    if (bTitles)
        return ReadLinkTitles(session, items, page);
    // Without titles, the rows are still checked and ordered, and the read reports success.
    CheckAndOrder(items, page);
    return true;
}

int CModuleEduSch::MakeRelateQuery(const CXArray& items, int command, CXMap& query, const CXItem& user) const
{
    const int base = CModule::MakeRelateQuery(items, command, query, user);
    // The base result wins when it is non-zero; only the relate command toward class records is
    // handled here.
    if (base != 0 || command != ID_REL_EDURCD)
        return base;
    bool due = false;
    QStringList links;
    for (const CXItem* item : items) {
        // The query is made only if at least one timetable has something scheduled; links keep
        // their first-seen order with duplicates removed.
        due = due || static_cast<const CDBEduSch*>(item)->GetScheduled() > 0;
        const QString link = item->GetLink();
        if (!link.isEmpty() && !links.contains(link))
            links << link;
    }
    // -1 when none of the timetables has anything scheduled.
    if (!due)
        return -1;
    // The links are joined by spaces as the class-record module's timetable key.
    query.SetPlainText(MDU_EDUSCH, links.join(u' '));
    return 1;
}

void CModuleEduSch::AddQuickQueries(CXArray& schemes)
{
    const XDateTime today = XDateTime::Today();
    const XDateTime tomorrow = today.AddDays(1);
    const int year = today.Year();
    // One map is reused for every scheme: each step sets only the keys it changes, and keys set
    // for earlier schemes stay set in q.
    CXMap q;
    const auto add = [&](const char* name, const char* memo, int users, bool separator) {
        AddQueryScheme(schemes, q, users, QString::fromUtf8(name), QString::fromUtf8(memo), separator);
    };
    q.SetDate(QKEY_END_FROM, today.AddDays(-30));
    add("近一个月", "最近一个月内结课或未结课的课程表", 0, false);
    q.SetDate(QKEY_END_FROM, today.AddDays(-91));
    add("近三个月", "最近三个月内结课或未结课的课程表", 0, true);
    q.SetDate(QKEY_END_FROM, tomorrow);
    add("未结课", "未结束（结课日期在明天及之后）的课程表", 2, false);
    q.SetDate(QKEY_END_TO, today);
    add("已结课", "已结课（结课日期在今天及之前）的课程表", 2, true);
    q.SetText(IDC_FORM_MANY, QStringLiteral("0"));
    q.SetDate(QKEY_END_FROM, tomorrow);
    add("一对多", "未结课的一对多课程表", 0, false);
    q.SetText(IDC_FORM_MANY, QStringLiteral("1"));
    q.SetDate(QKEY_END_FROM, tomorrow);
    add("一对一", "未结束的一对一课程表", 0, true);
    q.SetText(QKEY_WEEKDAYS, QStringLiteral("0,1,2,3,4"));
    q.SetDate(QKEY_END_FROM, tomorrow);
    add("平时", "开课日期在周一至周五的未结束课程表", 0, false);
    q.SetText(QKEY_WEEKDAYS, QStringLiteral("5,6"));
    q.SetDate(QKEY_END_FROM, tomorrow);
    add("周末", "开课日期在周六和周日的未结束课程表", 0, true);
    const char* names[] = {"今年", "去年", "前年"};
    const char* memos[] = {"今年上课的课程表", "去年上课的课程表", "前年上课的课程表"};
    // For n = 1, end ≥ 1 January and begin ≤ 31 December of last year, so the scheme finds
    // timetables running at any time in that year. Only the last of the three passes separator
    // true.
    for (int n = 0; n < 3; ++n) {
        q.SetDate(QKEY_END_FROM, XDateTime(year - n, 1, 1));
        q.SetDate(QKEY_DATE_TO, XDateTime(year - n, 12, 31));
        add(names[n], memos[n], 0, n == 2);
    }
}

int CModuleEduSch::GetMaxQueryDate() const
{
    // Today's day number plus the RcdAdvance setup, with 180 passed as its default.
    return EduSch::DayOf(XDateTime::Today()) + EduSch::SetupInt("RcdAdvance", 180);
}

QString CModuleEduSch::GetItemTitleSql() const
{
    // The static is loaded from the resource on the first call and returned on every later call.
    static const QString sql = LoadResourceText(IDR_SQL_EDUSCH_TITLE, RT_SQL, CP_UTF8);
    return sql;
}

CXMap CModuleEduSch::BatchPackageQuery(const CDBEduSch& sch)
{
    CXMap query;
    query.SetPlainText(MDU_COURSE, sch.m_course.GetLink());
    query.SetText(IDC_CHOICE_0, QStringLiteral("1"));
    return query;
}

CXMap CModuleEduSch::BatchStudentQuery(const CDBEduSch& sch, int chargeId)
{
    QList<int> enrolled;
    CXDBSession session;
    session.Connect();
    CXAccessor cmd;
    // Reads each distinct student holding a receipt for the charge, taken from the row's first
    // column.
    if (cmd.Open(session, FormatString(u"SELECT DISTINCT StudentID FROM TB_RECEIPT WHERE ChargeID=%d", chargeId))) {
        while (cmd.MoveNext())
            enrolled << static_cast<int>(cmd.GetNumber(1));
    } else {
        // On failure the error is reported and the list stays empty, so the query names only ID 0.
        ReportDbError(QStringLiteral("读取报名学员"), &cmd, QString());
    }
    CXMap query;
    // nobody enrolled: a list naming no student, never an empty key that lists everyone
    query.SetText(QKEY_IDS, enrolled.isEmpty() ? QStringLiteral("0") : JoinInts(enrolled));
    QList<int> listed;
    // Collects the students the timetable already lists, skipping ID 0 and duplicates, to exclude
    // them from the picker.
    for (const CXItem* line : sch.m_students)
        if (line->m_nID != 0 && !listed.contains(line->m_nID))
            listed << line->m_nID;
    if (!listed.isEmpty())
        query.SetText(QKEY_NOT_IDS, JoinInts(listed));
    return query;
}
