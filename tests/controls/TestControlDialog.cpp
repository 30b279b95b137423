/*
 * Supplies the test records, the person dialog and the test helpers used by the control tests. The
 * static head builders describe each test record's fields as heads that tie a caption and data
 * type to a member offset. The person dialog is built from a fixed template, and its
 * DoDataExchange binds each control to a field of the person it was given. TempControlDb builds a
 * fresh database for a test and closes the shared session on both ends. WriteTestPng writes a
 * solid-colour image file and returns its path.
 */
#include "TestControlDialog.h"

#include "CXDBSession.h"
#include "CommandIds.h"
#include "DialogIds.h"
#include "OpenDatabase.h"
#include "XWinStyles.h"

#include <QtGui/QImage>

#include <gtest/gtest.h>

CHeads* CTestPhoto::StaticHeads()
{
    // The lambda fills the CHeads it is handed; each Add call records a caption, a type tag and
    // the member's offset from XOFFSET, so the offset must name a member of the same class.
    return BuildHeadsOnce<CTestPhoto>([](CHeads& h) {
        h.m_strItemType = QStringLiteral("照片");
        h.m_strItemUnit = QStringLiteral("张");
        h.m_strTable = QStringLiteral("TB_PHOTO");
        // A member head only, with no column name, so the photo date has a date format but no
        // table column of its own.
        h.AddMemberHead({}, QStringLiteral("日期"), XDT, XOFFSET(CTestPhoto, m_dtDate), QStringLiteral("%Y-%m-%d"),
                        QString(), 0, 0, 0, QString());
    });
}

CHeads* CTestPerson::StaticHeads()
{
    return BuildHeadsOnce<CTestPerson>([](CHeads& h) {
        h.m_strItemType = QStringLiteral("学员");
        h.m_strItemUnit = QStringLiteral("个");
        h.m_strTable = QStringLiteral("TB_STUDENT");
        // duplicate check 1: a warning indicator
        h.AddColumnHead({}, QStringLiteral("姓名"), 8 | 0x40, QStringLiteral("RealName"), XSW,
                        XOFFSET(CTestPerson, m_strName), QString(), QString(), 0, COL_SCHEMES, 0, QString());
        // This head maps m_strCity to a City column of TB_STUDENT, which TempControlDb adds to the
        // freshly created table.
        h.AddColumnHead({}, QStringLiteral("城市"), IN_EDIT, QStringLiteral("City"), XSW,
                        XOFFSET(CTestPerson, m_strCity), QString(), QString(), 0, COL_SCHEMES, 0, QString());
        // The format string is strftime style; the lesson-day test shows such a format reaching
        // the date control converted to a Qt format, and the trailing text becoming the control's
        // empty text.
        h.AddHead({}, QStringLiteral("生日"), IN_EDIT, QStringLiteral("Birthday"), XDT, XOFFSET(CTestPerson, m_dtBirth),
                  0, 0, 0, QStringLiteral("%Y年%#m月%#d日"), QStringLiteral("未知"), 0, COL_SCHEMES, 0, QString());
        h.AddHead({}, QStringLiteral("上课日"), IN_EDIT, QStringLiteral("LessonDay"), XDT,
                  XOFFSET(CTestPerson, m_dtLesson), 0, 0, 0, QStringLiteral("%Y年%#m月%#d日%A"), QStringLiteral("未定"),
                  0, COL_SCHEMES, 0, QString());
        h.AddHead({}, QStringLiteral("时间"), IN_EDIT, QStringLiteral("TimeSpan"), XTS, XOFFSET(CTestPerson, m_span), 0,
                  0, 0, QString(), QStringLiteral("全天"), 0, COL_SCHEMES, 0, QString());
        // The photo array has no column name.
        h.AddColumnHead({}, QStringLiteral("照片"), IN_EDIT, QString(), XAR, XOFFSET(CTestPerson, m_photos), QString(),
                        QString(), 0, COL_SCHEMES, 0, QString());
        // The logo is a member head, like the photo date, rather than a column.
        h.AddMemberHead({}, QStringLiteral("标志"), XIM, XOFFSET(CTestPerson, m_logo), QString(), QString(), 0, 0, 0,
                        QString());
    });
}

namespace {
const XDlgTemplate& PersonTemplate()
{
    using K = XCtrlKind;
    // Function-local static, built on first call and never destroyed before exit. Static labels
    // carry id -1 and are never bound. The other ids must match DoDataExchange, where the
    // birthday, time-span and image binders are given 0 in place of their ids.
    static const XDlgTemplate t{9100,
                                QStringLiteral("学员信息"),
                                0,
                                {{-1, K::Static, QStringLiteral("姓名："), 0, 0, 0},
                                 {IDC_P_NAME, K::Edit, QString(), WS_TABSTOP, 0, 1},
                                 {-1, K::Static, QStringLiteral("城市："), 0, 1, 0},
                                 {IDC_P_CITY, K::Combo, QString(), unsigned(CBS_DROPDOWN) | WS_TABSTOP, 1, 1},
                                 {-1, K::Static, QStringLiteral("生日："), 0, 2, 0},
                                 {IDC_BIRTHDAY, K::Custom, QString(), WS_TABSTOP, 2, 1},
                                 {-1, K::Static, QStringLiteral("上课日："), 0, 3, 0},
                                 {IDC_P_LESSON, K::Date, QString(), WS_TABSTOP | unsigned(DTS_SHOWNONE), 3, 1},
                                 {-1, K::Static, QStringLiteral("时间："), 0, 4, 0},
                                 {IDC_TIMESPAN, K::Custom, QString(), WS_TABSTOP, 4, 1},
                                 {IDC_IMAGES, K::Custom, QString(), 0, 5, 0, 2},
                                 {IDC_P_LOGO, K::Custom, QString(), 0, 6, 0, 2},
                                 {IDOK, K::Button, QStringLiteral("确定"), WS_GROUP, -1},
                                 {IDCANCEL, K::Button, QStringLiteral("取消"), 0, -1}},
                                QSize()};
    // Returned by reference because the constructor keeps the template's address, so it must
    // outlive every dialog.
    return t;
}
} // namespace

// Keeps the raw person pointer; DoDataExchange dereferences it on every pass, so the person must
// outlive the dialog.
CDlgTestPerson::CDlgTestPerson(CTestPerson* person, QWidget* parent)
    : CXDialogEx(false, &PersonTemplate(), parent), m_pPerson(person)
{}

void CDlgTestPerson::DoDataExchange(XDataExchange& dx)
{
    // Each binder gets the record and a member address; in the tests UpdateData(true) writes
    // control values back through these addresses.
    BindText(dx, IDC_P_NAME, m_pPerson, &m_pPerson->m_strName, ID_EDIT_MERGE);
    BindText(dx, IDC_P_CITY, m_pPerson, &m_pPerson->m_strCity);
    // Birthday passes both the date and the estimated flag; the birthday tests expect the flag to
    // stay 1 when the date came from an age and to become 0 for an exact date.
    BindBirthday(dx, 0, m_pPerson, &m_pPerson->m_dtBirth, &m_pPerson->m_nBirthEstimated);
    // weekdayMode makes the calendar popup snap a clicked day to the reference weekday; typing in
    // the box does not snap.
    BindDate(dx, IDC_P_LESSON, m_pPerson, &m_pPerson->m_dtLesson, weekdayMode);
    BindTimeSpan(dx, 0, m_pPerson, &m_pPerson->m_span);
    BindImages(dx, 0, m_pPerson, &m_pPerson->m_photos);
    BindImage(dx, IDC_P_LOGO, m_pPerson, &m_pPerson->m_logo);
}

TempControlDb::TempControlDb()
{
    // Closing the shared session here and in the destructor means each fixture starts and ends
    // with no shared connection open.
    CXDBSession::CloseShared();
    EXPECT_TRUE(CreateDatabase(GetConnectionString()));
    // EXPECT rather than ASSERT, since a constructor cannot return early; a failure is recorded
    // and the test continues.
    EXPECT_TRUE(Exec(QStringLiteral("ALTER TABLE TB_STUDENT ADD COLUMN City TEXT")));
}

TempControlDb::~TempControlDb() { CXDBSession::CloseShared(); }

// Uses its own session and returns false without running the SQL when the connection fails.
bool TempControlDb::Exec(const QString& sql)
{
    CXDBSession session;
    session.Connect();
    return session.IsConnected() && session.ExecuteSql(sql);
}

QString WriteTestPng(const QString& dir, const QString& name, QColor colour, QSize size)
{
    // RGB888 has no alpha channel, so the fill colour is stored opaque.
    QImage img(size, QImage::Format_RGB888);
    img.fill(colour);
    const QString path = dir + u'/' + name;
    // The save result is not checked; the path is returned either way.
    img.save(path, "PNG");
    return path;
}
