/*
 * Builds the column schemas of the test record classes. Each StaticHeads passes a filling lambda
 * to BuildHeadsOnce and returns its CHeads; the array test expects repeated calls to give the same
 * pointer. The lambda sets the item type, unit and table (or an SQL text), then adds heads that
 * bind a caption, input flags, a column name, a type code and a member offset. The operations
 * tests find heads by caption through FindByCaption, so these captions are the keys they use.
 * Parents reach their child records through array heads over member arrays, and the children carry
 * a ParentID head.
 */
#include "TestRecordClasses.h"

// Course schema: key, a name that refuses duplicates, an option-coded state, a price and a grouped
// note text.
CHeads* CTestCourse::StaticHeads()
{
    return BuildHeadsOnce<CTestCourse>([](CHeads& heads) {
        heads.m_strItemType = QStringLiteral("课程");
        heads.m_strItemUnit = QStringLiteral("门");
        heads.m_strTable = QStringLiteral("TB_TEST_COURSE");
        // Set on the course and charge schemas only.
        heads.m_bGoodStatus = 1;
        heads.AddViewColumnHead({}, QStringLiteral("PrimaryKey"), QStringLiteral("ID"), XIN,
                                XOFFSET(CTestCourse, m_nID), QString(), QString(), 0, 0, 0, QString());
        // With IN_DUP_REFUSE, Validate(…, true) asks the duplicate finder about this value. The
        // finder receives table TB_TEST_COURSE and column RecordName, which come from m_strTable
        // and this head; it returns the other record's ID, and a non-zero result gives a stop
        // status.
        heads.AddColumnHead({}, QStringLiteral("名称"), IN_EDIT | IN_WEB_REQUIRED | IN_DUP_REFUSE,
                            QStringLiteral("RecordName"), XSW, XOFFSET(CTestCourse, m_strName), QString(), QString(),
                            LIST_TITLE, COL_SCHEMES, 0, QString());
        // The value picks one of the '|'-separated option texts, and the default is 1. On the
        // charge's equivalent head, state 1 shows 启用, and 5 lies past both options and shows
        // nothing.
        heads.AddHead({}, QStringLiteral("状态"), IN_EDIT, QStringLiteral("IsEnabled"), XIN,
                      XOFFSET(CTestCourse, m_nState), 1, 0, 0, QStringLiteral("停用|启用"), QString(), LIST_GROUP_VIEW,
                      COL_SCHEMES, 0, QString());
        heads.AddColumnHead({}, QStringLiteral("单价"), IN_EDIT, QStringLiteral("Price"), XNU,
                            XOFFSET(CTestCourse, m_fPrice), QString(), QString(), 0, COL_SCHEMES, 0, QString());
        // Text head in the 其他 group with default text 无 and empty text 无记录.
        heads.AddTextHead(u"其他", QStringLiteral("备注"), IN_EDIT, QStringLiteral("TeacherNote"), XSW,
                          XOFFSET(CTestCourse, m_strTeacherNote), QStringLiteral("无"), QStringLiteral("无记录"),
                          QString());
    });
}

// Child line of a charge, stored in its own table. Its key is bound to m_nSubID, not m_nID.
CHeads* CTestCourseLine::StaticHeads()
{
    return BuildHeadsOnce<CTestCourseLine>([](CHeads& heads) {
        heads.m_strItemType = QStringLiteral("课程");
        heads.m_strItemUnit = QStringLiteral("门");
        heads.m_strTable = QStringLiteral("TB_TEST_CHARGE_COURSE");
        heads.AddViewColumnHead({}, QStringLiteral("PrimaryKey"), QStringLiteral("ID"), XIN,
                                XOFFSET(CTestCourseLine, m_nSubID), QString(), QString(), 0, 0, 0, QString());
        // Links the line to its charge through ChargeID. CreateItem on a charge's array fills
        // m_nParentID from the charge's m_nID.
        heads.AddViewColumnHead({}, QStringLiteral("ParentID"), QStringLiteral("ChargeID"), XIN,
                                XOFFSET(CTestCourseLine, m_nParentID), QString(), QString(), 0, 0, 0, QString());
        heads.AddColumnHead({}, QStringLiteral("课程"), IN_EDIT | IN_WEB, QStringLiteral("CourseID"), XLK, 0, QString(),
                            QString(), LIST_TITLE, COL_SCHEMES, 0, QString());
        // The '%d 次' format applies to displayed text only, so raw text stays plain digits.
        heads.AddHead({}, QStringLiteral("课时"), IN_EDIT, QStringLiteral("Lessons"), XIN,
                      XOFFSET(CTestCourseLine, m_nLessons), 1, 0, 0, QStringLiteral("%d 次"), QString(), 0, COL_SCHEMES,
                      0, QString());
    });
}

// Backs the 总价 computed head. For example, 10 times at 150 gives 1500, displayed with the currency
// flag as ¥1,500.00.
double CTestCharge::GetTotal() const { return m_nTimes * m_fPrice; }

// Starts at m_dtBegin and ends 30 days later only when the begin date is non-zero; otherwise the
// end is a zero date. For example, 2024-09-01 gives a range up to 2024-10-01.
CXDateRange CTestCharge::GetPeriod() const
{
    return CXDateRange(m_dtBegin, m_dtBegin.Day() ? m_dtBegin.AddDays(30) : XDateTime(0.0));
}

// Charge schema with one head for each type code the format, raw-text and sort tests exercise,
// including two computed heads.
CHeads* CTestCharge::StaticHeads()
{
    return BuildHeadsOnce<CTestCharge>([](CHeads& heads) {
        heads.m_strItemType = QStringLiteral("课时包");
        heads.m_strItemUnit = QStringLiteral("项");
        heads.m_strTable = QStringLiteral("TB_TEST_CHARGE");
        heads.m_bGoodStatus = 1;
        heads.AddViewColumnHead({}, QStringLiteral("PrimaryKey"), QStringLiteral("ID"), XIN,
                                XOFFSET(CTestCharge, m_nID), QString(), QString(), 0, 0, 0, QString());
        // AddTextHead returns the added head, so its column title flag can be set in the same
        // statement. Its default 新课时包 is what GetDefaultText returns for the name.
        heads
            .AddTextHead({}, QStringLiteral("名称"), IN_EDIT | IN_WEB_REQUIRED | IN_DUP_REFUSE,
                         QStringLiteral("RecordName"), XSW, XOFFSET(CTestCharge, m_strName), QStringLiteral("新课时包"),
                         QString(), QString())
            ->m_nColTitle = 1;
        // Default 1; the operations tests read 1 from a fresh charge's raw text. Displayed with
        // grouping, 1234 becomes '1,234 次'.
        heads.AddHead({}, QStringLiteral("课时"), IN_EDIT, QStringLiteral("Times"), XIN, XOFFSET(CTestCharge, m_nTimes),
                      1, 0, 0, QStringLiteral("%d 次"), QString(), 0, COL_SCHEMES, 0, QString());
        heads.AddColumnHead({}, QStringLiteral("单价"), IN_EDIT, QStringLiteral("Price"), XNU,
                            XOFFSET(CTestCharge, m_fPrice), QString(), QString(), 0, COL_SCHEMES, 0, QString());
        // A zero date displays the empty text 长期, and its group text is 长期 too.
        heads.AddColumnHead({}, QStringLiteral("开始"), IN_EDIT, QStringLiteral("BeginDate"), XDT,
                            XOFFSET(CTestCharge, m_dtBegin), QString(), QStringLiteral("长期"), 0, COL_SCHEMES, 0,
                            QString());
        heads.AddHead({}, QStringLiteral("时间"), IN_EDIT, QStringLiteral("TimeSpan"), XTS,
                      XOFFSET(CTestCharge, m_nTimeSpan), 8301000, 0, 0, QString(), QString(), 0, COL_SCHEMES, 0,
                      QString());
        heads.AddHead({}, QStringLiteral("状态"), IN_EDIT, QStringLiteral("IsEnabled"), XIN,
                      XOFFSET(CTestCharge, m_nState), 1, 0, 0, QStringLiteral("停用|启用"), QString(), 0, COL_SCHEMES,
                      0, QString());
        // A blank room displays 无记录 only when display formatting is asked for.
        heads.AddColumnHead({}, QStringLiteral("教室"), IN_EDIT, QStringLiteral("Room"), XSW,
                            XOFFSET(CTestCharge, m_strRoom), QString(), QStringLiteral("无记录"), 0, COL_SCHEMES, 0,
                            QString());
        // Link to a teacher. An ordinary teacher gets no access to it, and Validate fills it with
        // the ordinary user who validates.
        heads.AddColumnHead({}, QStringLiteral("教师"), IN_EDIT, QStringLiteral("TeacherID"), XLK,
                            XOFFSET(CTestCharge, m_teacher), QString(), QString(), 0, COL_SCHEMES, 0, QString());
        heads.AddColumnHead({}, QStringLiteral("课程"), IN_EDIT, QStringLiteral("CourseID"), XLK,
                            XOFFSET(CTestCharge, m_course), QString(), QString(), 0, COL_SCHEMES, 0, QString());
        // The stamp shows as its date followed by its name, or as the name alone when no date is
        // set.
        heads.AddMemberHead({}, QStringLiteral("修改"), XBS, XOFFSET(CTestCharge, m_stamp), QString(), QString(), 0,
                            COL_SCHEMES, 0, QString());
        // Array head over the child lines, with no column. Its displayed text joins the line
        // titles with CRLF, dropping empty and repeated titles.
        heads.AddColumnHead({}, QStringLiteral("课程明细"), IN_WEB, QString(), XAR, XOFFSET(CTestCharge, m_lines),
                            QString(), QString(), 0, COL_SCHEMES, 0, QString());
        // Computed heads take a getter from a const member function instead of a member offset.
        heads.AddComputedHead({}, QStringLiteral("总价"), XNU, CHeads::Getter(&CTestCharge::GetTotal), QString(),
                              QString(), 0, COL_SCHEMES, 0, QString());
        heads.AddComputedHead({}, QStringLiteral("有效期"), XDR, CHeads::Getter(&CTestCharge::GetPeriod), QString(),
                              QString(), 0, COL_SCHEMES, 0, QString());
    });
}

CHeads* CTestTeacher::StaticHeads()
{
    return BuildHeadsOnce<CTestTeacher>([](CHeads& heads) {
        heads.m_strItemType = QStringLiteral("教师");
        heads.m_strItemUnit = QStringLiteral("位");
        heads.m_strTable = QStringLiteral("TB_TEACHER");
        heads.AddViewColumnHead({}, QStringLiteral("PrimaryKey"), QStringLiteral("ID"), XIN,
                                XOFFSET(CTestTeacher, m_nID), QString(), QString(), 0, 0, 0, QString());
        heads.AddColumnHead({}, QStringLiteral("姓名"), IN_EDIT | IN_WEB_REQUIRED | IN_DUP_REFUSE,
                            QStringLiteral("RealName"), XSW, XOFFSET(CTestTeacher, m_strName), QString(), QString(),
                            LIST_TITLE, COL_SCHEMES, 0, QString());
    });
}

// Account schema whose table condition limits rows to the student module's accounts.
CHeads* CTestAccount::StaticHeads()
{
    return BuildHeadsOnce<CTestAccount>([](CHeads& heads) {
        heads.m_strItemType = QStringLiteral("账号");
        heads.m_strItemUnit = QStringLiteral("个");
        heads.m_strTable = QStringLiteral("TB_ACCOUNT");
        heads.m_strCondition = QStringLiteral("MduID='MDU_STUDENT'");
        heads.AddViewColumnHead({}, QStringLiteral("PrimaryKey"), QStringLiteral("ID"), XIN,
                                XOFFSET(CTestAccount, m_nID), QString(), QString(), 0, 0, 0, QString());
        heads.AddViewColumnHead({}, QStringLiteral("ParentID"), QStringLiteral("PersonID"), XIN,
                                XOFFSET(CTestAccount, m_nParentID), QString(), QString(), 0, 0, 0, QString());
        // Carries the owning module with a default and no input flags, so it is not edited.
        heads.AddHead({}, QStringLiteral("模块"), 0, QStringLiteral("MduID"), XIN, XOFFSET(CTestAccount, m_nOwnerMdu),
                      MDU_STUDENT, 0, 0, QString(), QString(), 0, 0, 0, QString());
        heads.AddColumnHead({}, QStringLiteral("账号"), IN_EDIT, QStringLiteral("Content"), XSW,
                            XOFFSET(CTestAccount, m_strName), QString(), QString(), 0, COL_SCHEMES, 0, QString());
    });
}

// Student schema; its accounts are reached through the array head over m_accounts.
CHeads* CTestStudent::StaticHeads()
{
    return BuildHeadsOnce<CTestStudent>([](CHeads& heads) {
        heads.m_strItemType = QStringLiteral("学员");
        heads.m_strItemUnit = QStringLiteral("位");
        heads.m_strTable = QStringLiteral("TB_STUDENT");
        heads.AddViewColumnHead({}, QStringLiteral("PrimaryKey"), QStringLiteral("ID"), XIN,
                                XOFFSET(CTestStudent, m_nID), QString(), QString(), 0, 0, 0, QString());
        heads.AddColumnHead({}, QStringLiteral("姓名"), IN_EDIT | IN_WEB_REQUIRED | IN_DUP_REFUSE,
                            QStringLiteral("RealName"), XSW, XOFFSET(CTestStudent, m_strName), QString(), QString(),
                            LIST_TITLE, COL_SCHEMES, 0, QString());
        heads.AddColumnHead({}, QStringLiteral("账号"), IN_WEB, QString(), XAR, XOFFSET(CTestStudent, m_accounts),
                            QString(), QString(), 0, COL_SCHEMES, 0, QString());
    });
}

// Receipt schema covering the image and template type codes as well as a link to a student.
CHeads* CTestReceipt::StaticHeads()
{
    return BuildHeadsOnce<CTestReceipt>([](CHeads& heads) {
        heads.m_strItemType = QStringLiteral("收据");
        heads.m_strItemUnit = QStringLiteral("张");
        heads.m_strTable = QStringLiteral("TB_TEST_RECEIPT");
        heads.AddViewColumnHead({}, QStringLiteral("PrimaryKey"), QStringLiteral("ID"), XIN,
                                XOFFSET(CTestReceipt, m_nID), QString(), QString(), 0, 0, 0, QString());
        // Flags 0 make the receipt number not editable.
        heads.AddColumnHead({}, QStringLiteral("编号"), 0, QStringLiteral("KeyName"), XSW,
                            XOFFSET(CTestReceipt, m_strName), QString(), QString(), LIST_TITLE, COL_SCHEMES, 0,
                            QString());
        heads.AddColumnHead({}, QStringLiteral("金额"), IN_EDIT, QStringLiteral("Amount"), XNU,
                            XOFFSET(CTestReceipt, m_fAmount), QString(), QString(), 0, COL_SCHEMES, 0, QString());
        heads.AddColumnHead({}, QStringLiteral("备注"), IN_EDIT, QStringLiteral("RecordMemo"), XSW,
                            XOFFSET(CTestReceipt, m_strMemo), QString(), QString(), 0, COL_SCHEMES, 0, QString());
        heads.AddColumnHead({}, QStringLiteral("内部说明"), IN_EDIT, QStringLiteral("Note"), XSW,
                            XOFFSET(CTestReceipt, m_strNote), QString(), QString(), 0, 0, 0, QString());
        heads.AddColumnHead({}, QStringLiteral("学员"), IN_EDIT, QStringLiteral("StudentID"), XLK,
                            XOFFSET(CTestReceipt, m_student), QString(), QString(), 0, COL_SCHEMES, 0, QString());
        heads.AddColumnHead({}, QStringLiteral("标志"), IN_EDIT, QStringLiteral("Logo"), XIM,
                            XOFFSET(CTestReceipt, m_logo), QString(), QString(), 0, 0, 0, QString());
        heads.AddColumnHead({}, QStringLiteral("模板"), IN_EDIT, QStringLiteral("Template"), XSA,
                            XOFFSET(CTestReceipt, m_template), QString(), QString(), 0, 0, 0, QString());
    });
}

// Read through an SQL text instead of a table, so only the parent ID and lesson count of each line
// are loaded.
CHeads* CTestLessonCount::StaticHeads()
{
    return BuildHeadsOnce<CTestLessonCount>([](CHeads& heads) {
        heads.m_strItemType = QStringLiteral("课时");
        heads.m_strItemUnit = QStringLiteral("项");
        heads.m_strSql = QStringLiteral("SELECT ChargeID, Lessons FROM TB_TEST_CHARGE_COURSE");
        heads.AddViewColumnHead({}, QStringLiteral("ParentID"), QStringLiteral("ChargeID"), XIN,
                                XOFFSET(CTestLessonCount, m_nParentID), QString(), QString(), 0, 0, 0, QString());
        heads.AddViewColumnHead({}, QStringLiteral("课时"), QStringLiteral("Lessons"), XIN,
                                XOFFSET(CTestLessonCount, m_nLessons), QString(), QString(), 0, COL_SCHEMES, 0,
                                QString());
    });
}

// A narrower schema over the charge table: key, a view-only name, and the lesson counts through
// the m_counts array.
CHeads* CTestChargeView::StaticHeads()
{
    return BuildHeadsOnce<CTestChargeView>([](CHeads& heads) {
        heads.m_strItemType = QStringLiteral("课时包");
        heads.m_strItemUnit = QStringLiteral("项");
        heads.m_strTable = QStringLiteral("TB_TEST_CHARGE");
        heads.AddViewColumnHead({}, QStringLiteral("PrimaryKey"), QStringLiteral("ID"), XIN,
                                XOFFSET(CTestChargeView, m_nID), QString(), QString(), 0, 0, 0, QString());
        heads.AddViewColumnHead({}, QStringLiteral("名称"), QStringLiteral("RecordName"), XSW,
                                XOFFSET(CTestChargeView, m_strName), QString(), QString(), LIST_TITLE, COL_SCHEMES, 0,
                                QString());
        heads.AddColumnHead({}, QStringLiteral("课时"), IN_WEB, QString(), XAR, XOFFSET(CTestChargeView, m_counts),
                            QString(), QString(), 0, COL_SCHEMES, 0, QString());
    });
}
