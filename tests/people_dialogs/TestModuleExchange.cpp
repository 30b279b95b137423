// The module's spreadsheet exchange on the students of the fixture school: a round trip
// through the office suite into a fresh database, the import command with its preview and
// one transaction, and the cell reader's rules.
#include "CDBCollect.h"
#include "CDBCollectItem.h"
#include "CDBEduRcd.h"
#include "CDBEduSch.h"
#include "CDBReceipt.h"
#include "CDBStudent.h"
#include "CDBStudentAccount.h"
#include "CDBTeacher.h"
#include "CDlgImportInfo.h"
#include "CFakeAppServices.h"
#include "CModuleCommands.h"
#include "CXListCtrl.h"
#include "CXMap.h"
#include "CommandIds.h"
#include "FixtureSchool.h"
#include "FormatString.h"
#include "ModuleExchange.h"
#include "ModuleRows.h"
#include "OpenDatabase.h"
#include "XSheetReader.h"
#include "XUi.h"
#include "XXlsxWriter.h"
#include "TestSupport.h"

#include <minizip/unzip.h>

#include <QtCore/QAbstractItemModel>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QColor>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

QString Part(const QString& path, const char* name)
{
    unzFile zip = unzOpen(QFile::encodeName(path).constData());
    QByteArray out;
    if (zip && unzLocateFile(zip, name, 1) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
        char buf[8192];
        int n = 0;
        while ((n = unzReadCurrentFile(zip, buf, sizeof buf)) > 0)
            out.append(buf, n);
        unzCloseCurrentFile(zip);
    }
    if (zip)
        unzClose(zip);
    return QString::fromUtf8(out);
}

// The exchanged value of a column as text: the record's field or its list's first line's.
QString Exchanged(const CXItem& item, const XExchangeColumn& column)
{
    const CXItem* source = &item;
    if (column.array) {
        const auto& lines = item.Member<CXArray>(column.array->m_nOffset);
        if (lines.IsEmpty())
            return QString();
        source = lines.GetAt(0);
    }
    return source->FormatText(column.head, false, false, false);
}

class ModuleExchange : public SchoolTest
{
protected:
    void SetUp() override
    {
        SchoolTest::SetUp();
        CFakeAppServices::Installed().user = &FixtureUser();
        m_students = FindModule(MDU_STUDENT);
        ASSERT_NE(m_students, nullptr);
    }
    void TearDown() override
    {
        CFakeAppServices::Installed().user = nullptr;
        SchoolTest::TearDown();
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    int StudentCount() const
    {
        return static_cast<int>(QueryNumber(QStringLiteral("SELECT COUNT(*) FROM TB_STUDENT")));
    }

    CModule* m_students = nullptr;
    QTemporaryDir m_dir;
    XUiTestHooks m_ui;
};

} // namespace

TEST_F(ModuleExchange, StudentsRoundTripThroughTheOfficeSuiteIntoAFreshDatabase)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "soffice is not installed";
    CXArray students(nullptr, true);
    ASSERT_TRUE(m_students->QueryItems(students, CXMap(), false, false));
    ASSERT_GE(students.GetSize(), 6);
    std::vector<const CXItem*> items(students.begin(), students.end());
    const std::vector<XExchangeColumn> columns = ExchangeColumns(*items.front());
    QStringList captions;
    for (const XExchangeColumn& c : columns)
        captions << c.caption;
    ASSERT_TRUE(captions.contains(QStringLiteral("姓名"))) << captions.join(u',').toStdString();
    ASSERT_TRUE(captions.contains(QStringLiteral("手机>号码"))) << captions.join(u',').toStdString();
    // a phone list with two lines exchanges its first only
    auto* first = static_cast<CDBStudent*>(students.GetAt(0));
    const int phones = first->m_accounts.GetSize();
    ASSERT_GE(phones, 1);

    // the list's help text becomes the comment on its header
    CHead* phoneHead = CDBStudent::StaticHeads()->FindByCaption(QStringLiteral("手机"));
    ASSERT_NE(phoneHead, nullptr);
    const QString savedHelp = phoneHead->m_strMemo;
    phoneHead->m_strMemo = QStringLiteral("学员登录用的手机号");
    QString error;
    const QString exported = Path(QStringLiteral("exported.xlsx"));
    const bool written = ExportItems(*m_students, items, exported, &error);
    phoneHead->m_strMemo = savedHelp;
    ASSERT_TRUE(written) << error.toStdString();
    const QString comments = Part(exported, "xl/comments1.xml");
    EXPECT_TRUE(comments.contains(QStringLiteral("学员登录用的手机号"))) << comments.left(300).toStdString();
    EXPECT_TRUE(Part(exported, "xl/drawings/vmlDrawing1.vml").contains(QLatin1String("width:96.75pt;height:56.25pt")));

    QDir().mkpath(Path(QStringLiteral("out")));
    QProcess p;
    p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + Path(QStringLiteral("profile")),
                      QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("xlsx"),
                      QStringLiteral("--outdir"), Path(QStringLiteral("out")), exported});
    ASSERT_TRUE(p.waitForFinished(kUntilOfficeEnds));
    const QString converted = Path(QStringLiteral("out/exported.xlsx"));
    ASSERT_TRUE(QFile::exists(converted)) << p.readAllStandardError().toStdString();

    std::vector<std::vector<QString>> expected;
    for (const CXItem* item : items) {
        expected.emplace_back();
        for (const XExchangeColumn& c : columns)
            expected.back().push_back(Exchanged(*item, c));
    }

    TempDatabase fresh;
    CXDBSession session;
    session.Connect();
    ASSERT_TRUE(MarkWritableColumns(session));
    CXArray imported(nullptr, true);
    std::map<const CXItem*, XImportMessages> warnings;
    ASSERT_TRUE(ReadImportFile(*m_students, converted, imported, warnings, &error)) << error.toStdString();
    ASSERT_EQ(imported.GetSize(), static_cast<int>(items.size()));
    ASSERT_TRUE(SaveImportedItems(*m_students, imported, FixtureUser(), QStringLiteral("导入")));

    CXArray back(nullptr, true);
    ASSERT_TRUE(m_students->QueryItems(back, CXMap(), false, false));
    ASSERT_EQ(back.GetSize(), static_cast<int>(items.size()));
    std::vector<const CXItem*> saved(back.begin(), back.end()); // in the order imported
    std::sort(saved.begin(), saved.end(), [](const CXItem* a, const CXItem* b) { return a->m_nID < b->m_nID; });
    for (std::size_t i = 0; i < saved.size(); ++i) {
        for (std::size_t c = 0; c < columns.size(); ++c)
            EXPECT_EQ(Exchanged(*saved[i], columns[c]), expected[i][c])
                << "record " << i << " column " << columns[c].caption.toStdString();
        // no more than the first line of a list comes back
        EXPECT_LE(static_cast<const CDBStudent*>(saved[i])->m_accounts.GetSize(), 1);
    }
    EXPECT_EQ(static_cast<const CDBStudent*>(saved[0])->m_accounts.GetSize(), 1);
}

TEST_F(ModuleExchange, EveryModulesExportImportsBackIntoAFreshSchoolWithItsLinksAndValues)
{
    // every module of the program, the class records with February taught
    XTestModules rest({MDU_EDURCD, MDU_WAGES, MDU_PRJQUERY, MDU_PRJORDER, MDU_TEMPL, MDU_OPERLOG});
    {
        CXDBSession session;
        session.Connect();
        ASSERT_TRUE(MarkWritableColumns(session));
    }
    ASSERT_TRUE(AddFixtureClassRecords(m_school));
    // the order a fresh school takes them in: what a module's records name comes in before them
    const int order[] = {MDU_COURSE,  MDU_CHARGE,  MDU_TEACHER, MDU_STUDENT,
                         MDU_RECEIPT, MDU_COLLECT, MDU_EDUSCH,  MDU_EDURCD};
    for (const XModuleRow& row : ModuleRows()) {
        const CModule* module = FindModule(row.mduId);
        ASSERT_NE(module, nullptr) << row.symbol;
        // a hidden module has no window to export from; the school has no print template
        if (!(row.caps & RIGHT_ADD) || row.hidden || row.mduId == MDU_TEMPL)
            continue;
        const std::unique_ptr<CXItem> sample(module->CreateItem());
        if (sample && !ExchangeColumns(*sample).empty())
            EXPECT_NE(std::find(std::begin(order), std::end(order), row.mduId), std::end(order))
                << row.symbol << " exchanges records but is not in the table";
    }

    struct Exported
    {
        CModule* module = nullptr;
        QString path;
        std::vector<XExchangeColumn> columns;
        std::vector<std::vector<QString>> rows; // each record's exchanged texts
    };
    std::vector<Exported> books;
    for (const int mduId : order) {
        Exported book;
        book.module = FindModule(mduId);
        ASSERT_NE(book.module, nullptr);
        CXArray records(nullptr, true);
        ASSERT_TRUE(book.module->QueryItems(records, CXMap(), false, false));
        ASSERT_GT(records.GetSize(), 0) << mduId;
        std::vector<const CXItem*> items(records.begin(), records.end());
        book.columns = ExchangeColumns(*items.front());
        for (const CXItem* item : items) {
            book.rows.emplace_back();
            for (const XExchangeColumn& c : book.columns)
                book.rows.back().push_back(Exchanged(*item, c));
        }
        book.path = Path(QStringLiteral("%1.xlsx").arg(mduId));
        QString error;
        ASSERT_TRUE(ExportItems(*book.module, items, book.path, &error)) << error.toStdString();
        books.push_back(std::move(book));
    }

    TempDatabase fresh;
    CXDBSession session;
    session.Connect();
    ASSERT_TRUE(MarkWritableColumns(session));
    for (const Exported& book : books) {
        const std::string name = book.module->GetName().toStdString();
        CXArray imported(nullptr, true);
        std::map<const CXItem*, XImportMessages> warnings;
        QString error;
        ASSERT_TRUE(ReadImportFile(*book.module, book.path, imported, warnings, &error)) << error.toStdString();
        ASSERT_EQ(imported.GetSize(), static_cast<int>(book.rows.size())) << name;
        for (const auto& [item, messages] : warnings)
            ADD_FAILURE() << name << " line " << item->m_nSubID << ": "
                          << (messages.warnings + messages.stops).join(u' ').toStdString();
        ASSERT_TRUE(SaveImportedItems(*book.module, imported, FixtureUser(), QStringLiteral("导入"))) << name;

        // read back as stored, in the order imported (saving timetables adds class records of their own)
        std::vector<int> ids;
        for (const CXItem* item : imported)
            ids.push_back(item->m_nID);
        CXArray back(nullptr, true);
        ASSERT_TRUE(book.module->QueryItems(back, CXMap(), false, false));
        std::vector<const CXItem*> saved;
        for (const int id : ids)
            for (const CXItem* item : back)
                if (item->m_nID == id)
                    saved.push_back(item);
        ASSERT_EQ(saved.size(), book.rows.size()) << name;
        for (std::size_t i = 0; i < saved.size(); ++i)
            for (std::size_t c = 0; c < book.columns.size(); ++c)
                EXPECT_EQ(Exchanged(*saved[i], book.columns[c]), book.rows[i][c])
                    << name << " record " << i << " column " << book.columns[c].caption.toStdString();
    }
    // no stored line names nothing
    for (const char* sql : {"SELECT COUNT(*) FROM TB_EDUSCH_TEACHER WHERE TeacherID = 0",
                            "SELECT COUNT(*) FROM TB_EDUSCH_STUDENT WHERE StudentID = 0",
                            "SELECT COUNT(*) FROM TB_EDURCD_TEACHER WHERE TeacherID = 0",
                            "SELECT COUNT(*) FROM TB_EDURCD_STUDENT WHERE StudentID = 0",
                            "SELECT COUNT(*) FROM TB_CHARGE_COURSE WHERE CourseID = 0"})
        EXPECT_EQ(QueryNumber(QString::fromUtf8(sql)), 0) << sql;
}

TEST_F(ModuleExchange, ALineWhoseLinkIsNotFoundOrEmptyIsLeftOutAndSaid)
{
    CModule* timetables = FindModule(MDU_EDUSCH);
    ASSERT_NE(timetables, nullptr);
    CXArray stored(nullptr, true);
    ASSERT_TRUE(timetables->QueryItems(stored, CXMap(), false, false));
    const CXItem* e1 = nullptr;
    for (const CXItem* item : stored)
        if (item->m_nID == m_school.e1)
            e1 = item;
    ASSERT_NE(e1, nullptr);
    // E1 as it is, then E1 with a teacher the school does not have and a student line
    // holding its dates and time but no student
    std::unique_ptr<CXItem> changed(e1->CopyTo(nullptr));
    auto* sch = static_cast<CDBEduSch*>(changed.get());
    ASSERT_FALSE(sch->m_teachers.IsEmpty());
    ASSERT_FALSE(sch->m_students.IsEmpty());
    sch->m_teachers.GetAt(0)->m_strName = QStringLiteral("钱老师");
    auto* student = static_cast<CDBEduSchStudent*>(sch->m_students.GetAt(0));
    student->m_nID = 0;
    student->m_strName.clear();
    student->m_strMemo = QStringLiteral("周三来");
    const QString path = Path(QStringLiteral("timetables.xlsx"));
    QString error;
    ASSERT_TRUE(ExportItems(*timetables, {e1, changed.get()}, path, &error)) << error.toStdString();

    CXArray imported(nullptr, true);
    std::map<const CXItem*, XImportMessages> warnings;
    ASSERT_TRUE(ReadImportFile(*timetables, path, imported, warnings, &error)) << error.toStdString();
    ASSERT_EQ(imported.GetSize(), 2);
    const auto* kept = static_cast<const CDBEduSch*>(imported.GetAt(0));
    ASSERT_EQ(kept->m_teachers.GetSize(), 1);
    EXPECT_EQ(kept->m_teachers.GetAt(0)->m_nID, m_school.t3);
    ASSERT_EQ(kept->m_students.GetSize(), 1);
    const CXItem* firstStudent = static_cast<const CDBEduSch*>(e1)->m_students.GetAt(0);
    EXPECT_EQ(kept->m_students.GetAt(0)->m_nID, firstStudent->m_nID);
    EXPECT_EQ(kept->m_students.GetAt(0)->m_strName, firstStudent->m_strName);

    const auto* left = static_cast<const CDBEduSch*>(imported.GetAt(1));
    EXPECT_TRUE(left->m_teachers.IsEmpty());
    EXPECT_TRUE(left->m_students.IsEmpty());
    EXPECT_EQ(warnings[left].warnings, QStringList({QStringLiteral("未找到名称包含 “钱老师” 的教师。"),
                                                    QStringLiteral("“学员>学员” 为空，未导入学员。")}));
    // the preview shows them beside the record's own problems
    EXPECT_TRUE(left->GetStatusText().contains(QStringLiteral("钱老师"))) << left->GetStatusText().toStdString();
}

TEST_F(ModuleExchange, ImportCommandSavesTheRowsWithoutErrorsInOneGo)
{
    // ten rows: two without a name stop in the preview, the other eight are imported
    CXArray rows(nullptr, true);
    for (int i = 0; i < 10; ++i) {
        auto* s = new CDBStudent;
        s->m_strRealName = (i == 3 || i == 7) ? QString() : QStringLiteral("新生%1").arg(i);
        s->m_nSex = i % 2;
        s->m_dtBirthday = XDateTime(2015, 1, 1 + i);
        s->m_strMemo = QStringLiteral("备注%1").arg(i);
        rows.AddAdopted(s);
    }
    std::vector<const CXItem*> items(rows.begin(), rows.end());
    const QString path = Path(QStringLiteral("ten.xlsx"));
    QString error;
    ASSERT_TRUE(ExportItems(*m_students, items, path, &error)) << error.toStdString();

    const int before = StudentCount();
    m_ui.fileName = path;
    int previewed = 0;
    QStringList problems;
    std::vector<QString> backgrounds;
    m_ui.onModal = [&](QDialog* d) -> int {
        auto* dlg = dynamic_cast<CDlgImportInfo*>(d);
        if (!dlg)
            return IDCANCEL;
        previewed = dlg->m_items.GetSize();
        dlg->resize(760, 420);
        dlg->show();
        QApplication::processEvents();
        for (const CXItem* item : dlg->m_items)
            problems << item->GetStatusText();
        const QAbstractItemModel* model = dlg->m_list->model();
        for (int r = 0; r < model->rowCount(); ++r)
            backgrounds.push_back(model->data(model->index(r, 0), Qt::BackgroundRole).value<QColor>().name());
        if (const char* out = std::getenv("LORVAN_SHOT")) // a look at the preview when asked for
            dlg->grab().save(QString::fromLocal8Bit(out));
        qobject_cast<QAbstractButton*>(dlg->GetDlgItem(IDOK))->click();
        return dlg->result();
    };
    ModuleCommands(*m_students).OnFileImport();
    EXPECT_EQ(previewed, 10);
    // the rows left out stand apart from those imported
    ASSERT_EQ(backgrounds.size(), 10u);
    for (std::size_t i = 0; i < backgrounds.size(); ++i)
        EXPECT_EQ(backgrounds[i] == backgrounds[3], i == 3 || i == 7) << i;
    const auto boxes = m_ui.Calls(QStringLiteral("MessageBox"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("共导入 8 名学员，另有 2 名有错误，未导入！"))
        << problems.join(u'\n').toStdString();
    EXPECT_EQ(StudentCount(), before + 8);
    EXPECT_EQ(QueryText(QStringLiteral("SELECT Sex || '|' || RecordMemo FROM TB_STUDENT WHERE RealName = '新生5'")),
              QStringLiteral("1|备注5"));
    const double birthday = QueryNumber(QStringLiteral("SELECT Birthday FROM TB_STUDENT WHERE RealName = '新生5'"));
    EXPECT_EQ(birthday, XDateTime(2015, 1, 6).Day());

    // a save that fails rolls the whole import back and says so
    CXArray more(nullptr, true);
    for (const char* name : {"补录一", "补录二", "补录三"}) {
        auto* s = new CDBStudent;
        s->m_strRealName = QString::fromUtf8(name);
        more.AddAdopted(s);
    }
    ASSERT_TRUE(ExportItems(*m_students, std::vector<const CXItem*>(more.begin(), more.end()), path, &error));
    m_ui.Clear();
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON TB_STUDENT WHEN NEW.RealName = '补录三' "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    {
        ErrorCapture errors;
        ModuleCommands(*m_students).OnFileImport();
        EXPECT_FALSE(errors.reports.empty());
    }
    const auto failed = m_ui.Calls(QStringLiteral("MessageBox"));
    ASSERT_FALSE(failed.empty());
    EXPECT_EQ(failed.back().text, QStringLiteral("导入时出现错误，没有学员被导入！"));
    EXPECT_EQ(StudentCount(), before + 8);

    // a file that is no book: the reader's reason, nothing imported
    m_ui.Clear();
    QFile junk(Path(QStringLiteral("junk.XLSX")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a book");
    junk.close();
    m_ui.fileName = junk.fileName();
    ModuleCommands(*m_students).OnFileImport();
    const auto opened = m_ui.Calls(QStringLiteral("MessageBox"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].text.startsWith(QStringLiteral("打开 “%1” 失败！\r\n").arg(junk.fileName())));
    EXPECT_EQ(StudentCount(), before + 8);
}

TEST_F(ModuleExchange, CellsAreReadByTheirFieldsType)
{
    // a record of the cell reader's own, with a field of each kind
    struct Row : public CXItem
    {
        int option = 0, count = 0, span = 0, discount = 0;
        double money = 0, share = 0;
        XDateTime date;
        QString text;
    };
    CHeads heads;
    const QString none;
    CHead* option = heads.AddMemberHead({}, QStringLiteral("Sex"), XIN, XOFFSET(Row, option), QStringLiteral("男|女"),
                                        none, 0, 0, 0, none);
    CHead* count = heads.AddMemberHead({}, QStringLiteral("人数"), XIN, XOFFSET(Row, count), none, none, 0, 0, 0, none);
    CHead* money = heads.AddMemberHead({}, QStringLiteral("金额"), XNU, XOFFSET(Row, money), none, none, 0, 0, 0, none);
    CHead* date = heads.AddMemberHead({}, QStringLiteral("日期"), XDT, XOFFSET(Row, date), none, none, 0, 0, 0, none);
    CHead* span = heads.AddMemberHead({}, QStringLiteral("时间"), XTS, XOFFSET(Row, span), none, none, 0, 0, 0, none);
    CHead* text = heads.AddMemberHead({}, QStringLiteral("备注"), XSW, XOFFSET(Row, text), none, none, 0, 0, 0, none);
    // percentages as the receipts' discount and the pay standards' share hold them
    CHead* discount = heads.AddMemberHead({}, QStringLiteral("折扣值"), XIN, XOFFSET(Row, discount),
                                          QStringLiteral("%d %"), none, 0, 0, 0, none);
    CHead* share = heads.AddMemberHead({}, QStringLiteral("分成"), XNU, XOFFSET(Row, share), QStringLiteral("%1.1f %"),
                                       none, 0, 0, 0, none);
    // and money in the pay standards' dress
    CHead* fee = heads.AddMemberHead({}, QStringLiteral("最低工资"), XNU, XOFFSET(Row, money),
                                     QStringLiteral("≥¥%1.2f /次"), none, 0, 0, 0, none);

    XSheet sheet;
    const QStringList header = {QStringLiteral("SEX"),     QStringLiteral("人数"),   QStringLiteral("金额"),
                                QStringLiteral("日期"),    QStringLiteral("时间"),   QStringLiteral("备注"),
                                QStringLiteral("sex"),     QStringLiteral("折扣值"), QStringLiteral("分成"),
                                QStringLiteral("最低工资")};
    for (int c = 0; c < header.size(); ++c)
        sheet.Set(0, c, XCell{XCell::Text, false, 0, header[c]});
    auto text_ = [](const char* t) { return XCell{XCell::Text, false, 0, QString::fromUtf8(t)}; };
    auto number = [](double v) { return XCell{XCell::Number, false, v, NumberText(v)}; };
    auto dateCell = [](double v) { return XCell{XCell::Number, true, v, NumberText(v)}; };
    auto percentCell = [](double v) { return XCell{XCell::Number, false, v, NumberText(v), true}; };
    struct Case
    {
        CHead* head;
        XCell cell;
        const char* expected; // the field's value after reading, as text
        const char* warning;  // empty: none
        const char* stop = "";
    } cases[] = {
        {option, text_("女"), "1", ""},
        {option, text_("男"), "0", ""},
        {option, text_("未知"), "0", "“Sex” 的值 “未知” 不是可选项（男、女），按 “男” 导入。"},
        {option, text_("F"), "0", "“Sex” 的值 “F” 不是可选项（男、女），按 “男” 导入。"},
        {count, number(18), "18", ""},
        {count, number(2.6), "-1", "", "“人数” 的值 “2.6” 不是整数，不能导入。"},
        {count, text_("十八"), "-1", "", "“人数” 的值 “十八” 不是数字，不能导入。"},
        {money, number(12.5), "12.5", ""},
        // money as it is typed: read as its amount, or the record stops
        {money, text_("¥30.00"), "30", ""},
        {money, text_("￥30"), "30", ""},
        {money, text_("30元"), "30", ""},
        {money, text_("1,200.00"), "1200", ""},
        {money, text_("-¥5"), "-5", ""},
        {money, text_("三十"), "-1", "", "“金额” 的值 “三十” 不是金额，不能导入。"},
        {money, text_("1,20"), "-1", "", "“金额” 的值 “1,20” 不是金额，不能导入。"},
        {money, text_("#VALUE!"), "-1", "", "“金额” 的值 “#VALUE!” 不是金额，不能导入。"},
        {fee, text_("≥¥30.00 /次"), "30", ""},
        // a date cell, a date text and the digits of a day are days, and so is a whole number
        // of days in a plain cell (a date that lost its format), said; other numbers are not
        {date, dateCell(46099), "46099", ""},
        {date, text_("2026-03-18"), "46099", ""},
        {date, number(20160901), "42614", ""},
        {date, text_("20160901"), "42614", ""},
        {date, number(46099), "46099", "“日期” 的值 46099 不是日期格式，按天数导入为 2026年3月18日。"},
        {date, text_("46099"), "46099", "“日期” 的值 46099 不是日期格式，按天数导入为 2026年3月18日。"},
        {date, number(9999), "-1", "“日期” 的值 “9999” 不是日期。"}, // a year, not 1927-05-17
        {date, number(10000), "10000", "“日期” 的值 10000 不是日期格式，按天数导入为 1927年5月18日。"},
        {date, number(73050), "73050", "“日期” 的值 73050 不是日期格式，按天数导入为 2099年12月31日。"},
        {date, number(73051), "-1", "“日期” 的值 “73051” 不是日期。"},
        {date, number(46099.5), "-1", "“日期” 的值 “46099.5” 不是日期。"},
        {date, number(2016), "-1", "“日期” 的值 “2016” 不是日期。"},
        {date, number(20161301), "-1", "“日期” 的值 “20161301” 不是日期。"},
        {date, dateCell(20160901), "-1", "“日期” 的值 “20160901” 不是日期。"},
        {date, XCell{}, "-1", ""}, // an empty cell leaves the default
        {span, text_("8:30～10:00"), "8301000", ""},
        {span, text_("8:30~10:00"), "8301000", ""},
        {span, text_("8:30-10:00"), "-1", "“时间” 的格式应为 “00:00～00:00”。"},
        {text, text_("  钢琴 "), "钢琴", ""},
        // a percent field holds the percentage: a cell formatted as one holds the fraction
        {discount, percentCell(0.95), "95", ""},
        {discount, text_("95%"), "95", ""},
        {discount, text_("95 ％"), "95", ""},
        {discount, number(95), "95", ""},
        {discount, number(0.95), "95", "“折扣值” 的值 0.95 是小数，按百分比 95 % 导入。"},
        {discount, percentCell(100), "100", "“折扣值” 的单元格显示为 10000%，按 100 % 导入。"},
        {discount, text_("九五折"), "-1", "", "“折扣值” 的值 “九五折” 不是数字，不能导入。"},
        {share, percentCell(0.575), "57.5", ""},
        {share, text_("25%"), "25", ""},
        {share, number(20), "20", ""},
        {share, number(0.25), "25", "“分成” 的值 0.25 是小数，按百分比 25 % 导入。"},
        // a formula's error result is no value, whatever the field
        {money, XCell{XCell::Error, false, 0, QStringLiteral("#DIV/0!")}, "-1", "",
         "“金额” 的值 “#DIV/0!” 是公式的错误结果，未导入。"},
        {text, XCell{XCell::Error, false, 0, QStringLiteral("#N/A")}, "-1",
         "“备注” 的值 “#N/A” 是公式的错误结果，未导入。"},
        // a text formula whose book kept a number: the text is not in the book
        {text, XCell{XCell::Number, false, 0, QStringLiteral("0"), false, true, false, true}, "-1", "",
         "“备注” 的公式应得出文字，工作簿中保存的却是数字 "
         "0（保存前未重新计算），不能导入，请在表格软件中重新计算后再保存。"},
    };
    for (const Case& c : cases) {
        Row row;
        row.option = row.count = row.span = row.discount = -1;
        row.money = row.share = -1;
        row.date = XDateTime(-1.0);
        row.text = QStringLiteral("-1");
        int column = 0; // the first header equal but for case
        while (header[column].compare(c.head->m_strName, Qt::CaseInsensitive) != 0)
            ++column;
        sheet.Set(1, column, c.cell);
        XImportMessages messages;
        ReadExcelCell(XImportSheet(sheet), 1, row, c.head, c.head->m_strName, messages);
        QString value;
        if (c.head == option)
            value = QString::number(row.option);
        else if (c.head == count)
            value = QString::number(row.count);
        else if (c.head == money || c.head == fee)
            value = QString::number(row.money);
        else if (c.head == date)
            value = QString::number(row.date.Day());
        else if (c.head == span)
            value = QString::number(row.span);
        else if (c.head == discount)
            value = QString::number(row.discount);
        else if (c.head == share)
            value = QString::number(row.share);
        else
            value = row.text;
        EXPECT_EQ(value, QString::fromUtf8(c.expected)) << c.cell.text.toStdString();
        EXPECT_EQ(messages.warnings.join(u'\n'), QString::fromUtf8(c.warning)) << c.cell.text.toStdString();
        EXPECT_EQ(messages.stops.join(u'\n'), QString::fromUtf8(c.stop)) << c.cell.text.toStdString();
    }
}

// A count, a number of days or a discount typed as an office says it, with the field's own
// unit, is the number typed; any other text stops its row, as money does, rather than leave
// the field at a default that decides lessons or money.
TEST_F(ModuleExchange, CountsTypedWithTheirUnitAreReadOrStopTheRow)
{
    struct Row : public CXItem
    {
        int value = 0;
    };
    CHeads heads;
    const QString none;
    const auto add = [&](const char* caption, const char* format) {
        return heads.AddMemberHead({}, QString::fromUtf8(caption), XIN, XOFFSET(Row, value), QString::fromUtf8(format),
                                   none, 0, 0, 0, none);
    };
    const CHead* lessons = add("课时调整值", "%+d 次");
    const CHead* days = add("有效期调整值", "%+d 天");
    const CHead* rate = add("每期课时", "%d 次/期");
    const CHead* rows = add("动态行", "≤ %d 行/页");
    const CHead* count = add("数量", "");
    const CHead* discount = add("折扣值", "%d %");
    const struct
    {
        const CHead* head;
        const char* text;
        int value; // when read
        const char* warning = "";
    } read[] = {
        {lessons, "2次", 2},      {lessons, "+2 次", 2}, {lessons, "−2次", -2},   {lessons, "２次", 2},
        {days, "30天", 30},       {days, "-10 天", -10}, {rate, "15次/期", 15},   {rate, "15次", 15},
        {rows, "≤ 18 行/页", 18}, {rows, "18行", 18},    {count, "2本", 2},       {count, "3 套", 3},
        {count, "1,200个", 1200}, {discount, "9折", 90}, {discount, "9.5折", 95}, {discount, "95折", 95},
        {discount, "10折", 100},  {discount, "95%", 95},
    };
    const struct
    {
        const CHead* head;
        const char* text;
    } stopped[] = {
        {lessons, "2节"},   {lessons, "2天"},   {lessons, "两次"}, {lessons, "2次次"},
        {days, "30次"},     {rate, "15期"},     {count, "2元"},    {count, "两本"},
        {count, "2本书籍"}, {discount, "80折"}, {discount, "0折"}, {discount, "九折"},
    };
    // a count is of whole lessons, days or pieces: rounding would change the money
    const struct
    {
        const CHead* head;
        const char* text;
    } fractions[] = {{lessons, "2.6次"}, {days, "0.5天"}, {count, "1.5本"}, {count, "1.5"}};
    XSheet sheet;
    auto readCell = [&](const CHead* head, const char* text, Row& row, XImportMessages& messages) {
        sheet.Set(0, 0, XCell{XCell::Text, false, 0, head->m_strName});
        sheet.Set(1, 0, XCell{XCell::Text, false, 0, QString::fromUtf8(text)});
        row.value = -1000;
        ReadExcelCell(XImportSheet(sheet), 1, row, head, head->m_strName, messages);
    };
    for (const auto& c : read) {
        Row row;
        XImportMessages messages;
        readCell(c.head, c.text, row, messages);
        EXPECT_EQ(row.value, c.value) << c.text;
        EXPECT_EQ(messages.warnings.join(u'\n'), QString::fromUtf8(c.warning)) << c.text;
        EXPECT_TRUE(messages.stops.isEmpty()) << c.text;
    }
    for (const auto& c : stopped) {
        Row row;
        XImportMessages messages;
        readCell(c.head, c.text, row, messages);
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(messages.stops,
                  QStringList(FormatString(u"“%s” 的值 “%s” 不是数字，不能导入。", c.head->m_strName, text)))
            << c.text;
        EXPECT_EQ(row.value, -1000) << c.text; // nothing stored
    }
    for (const auto& c : fractions) {
        Row row;
        XImportMessages messages;
        readCell(c.head, c.text, row, messages);
        EXPECT_EQ(messages.stops, QStringList(FormatString(u"“%s” 的值 “%s” 不是整数，不能导入。", c.head->m_strName,
                                                           QString::fromUtf8(c.text))))
            << c.text;
        EXPECT_EQ(row.value, -1000) << c.text;
    }
}

// A receipt line names its own unit: its count is read in that unit, and a count in another
// one stops the row as money in a count does.
TEST_F(ModuleExchange, ALineCountIsReadInTheLineOwnUnit)
{
    const CHead* number = nullptr;
    for (const CXItem* h : *CDBCollectItem::StaticHeads())
        if (static_cast<const CHead*>(h)->m_strName == QStringLiteral("数量"))
            number = static_cast<const CHead*>(h);
    ASSERT_NE(number, nullptr);
    const struct
    {
        const char* unit; // the line's
        const char* text;
        int value; // 0: stopped
    } cases[] = {
        {"本", "2本", 2}, {"本", "2 本", 2}, {"本", "2", 2},
        {"本", "2个", 0}, {"本", "2次", 0},  {"次/期", "2次", 2}, // the unit's first word, as for the fields' own units
        {"", "2个", 2},                                           // no unit typed: the line stops for that itself
    };
    XSheet sheet;
    sheet.Set(0, 0, XCell{XCell::Text, false, 0, QStringLiteral("数量")});
    for (const auto& c : cases) {
        CDBCollectItem line;
        line.m_strUnit = QString::fromUtf8(c.unit);
        line.m_nPayNum = -1000;
        sheet.Set(1, 0, XCell{XCell::Text, false, 0, QString::fromUtf8(c.text)});
        XImportMessages messages;
        ReadExcelCell(XImportSheet(sheet), 1, line, number, number->m_strName, messages);
        SCOPED_TRACE(std::string(c.unit) + " " + c.text);
        if (c.value) {
            EXPECT_EQ(line.m_nPayNum, c.value);
            EXPECT_TRUE(messages.isEmpty());
        } else {
            EXPECT_EQ(line.m_nPayNum, -1000);
            EXPECT_EQ(messages.stops,
                      QStringList(FormatString(u"“数量” 的值 “%s” 不是数字，不能导入。", QString::fromUtf8(c.text))));
        }
    }
}

// A date that decides money or lessons is read as an office types it, dots too, or stops its
// row; it is never left at its default (today). A date that decides nothing is only warned.
TEST_F(ModuleExchange, DatesThatDecideMoneyStopTheirRowWhenUnreadable)
{
    struct Row : public CXItem
    {
        XDateTime date;
    };
    CHeads heads;
    const QString none;
    const CHead* paid =
        Decisive(heads.AddMemberHead({}, QStringLiteral("日期"), XDT, XOFFSET(Row, date), none, none, 0, 0, 0, none));
    const CHead* born =
        heads.AddMemberHead({}, QStringLiteral("生日"), XDT, XOFFSET(Row, date), none, none, 0, 0, 0, none);
    auto text_ = [](const char* t) { return XCell{XCell::Text, false, 0, QString::fromUtf8(t)}; };
    const struct
    {
        XCell cell;
        double day; // -1: not a date
    } cases[] = {
        {text_("2026.3.18"), 46099},
        {text_("2026.03.18"), 46099},
        {text_("２０２６.３.１８"), 46099},
        {text_("2026/3/18"), 46099},
        {text_("2026-3-18"), 46099},
        {text_("2026年3月18日"), 46099},
        {text_("2026.3.32"), -1},
        {text_("2026.13.1"), -1},
        {text_("26.3.18"), -1},
        {text_("2026.3"), -1},
        {text_("3月18日"), -1},
        {XCell{XCell::Number, false, 2016, QStringLiteral("2016")}, -1}, // a year
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell.text.toStdString());
        XSheet sheet;
        for (const CHead* head : {paid, born}) {
            sheet.Set(0, 0, XCell{XCell::Text, false, 0, head->m_strName});
            sheet.Set(1, 0, c.cell);
            Row row;
            row.date = XDateTime(-1.0);
            XImportMessages messages;
            ReadExcelCell(XImportSheet(sheet), 1, row, head, head->m_strName, messages);
            if (c.day >= 0) {
                EXPECT_EQ(row.date.Day(), c.day);
                EXPECT_TRUE(messages.isEmpty());
                continue;
            }
            EXPECT_EQ(row.date.Day(), -1); // left as it was
            const QString said = FormatString(u"“%s” 的值 “%s” 不是日期", head->m_strName, c.cell.text);
            if (head == paid) {
                EXPECT_EQ(messages.stops, QStringList(said + QStringLiteral("，不能导入。")));
                EXPECT_TRUE(messages.warnings.isEmpty());
            } else {
                EXPECT_EQ(messages.warnings, QStringList(said + u'。'));
                EXPECT_TRUE(messages.stops.isEmpty());
            }
        }
    }
    // the receipts' own: their dates and the dates of what they sell decide money or lessons
    for (const CHeads* table : {CDBReceipt::StaticHeads(), CDBCollect::StaticHeads()})
        for (const CXItem* h : *table) {
            const auto* head = static_cast<const CHead*>(h);
            if (head->m_strColumn == QStringLiteral("PayDate"))
                EXPECT_TRUE(head->m_bDecisive) << head->m_strName.toStdString();
        }
}

// Reads a book of the test data (its name and suffix) as the module's import does.
static void ReadBook(int module, const char* book, const char* suffix, CXArray& items,
                     std::map<const CXItem*, XImportMessages>& messages)
{
    QString error;
    ASSERT_TRUE(ReadImportFile(*FindModule(module),
                               QStringLiteral(LORVAN_TEST_DATA "/") + QLatin1String(book) + QLatin1String(suffix),
                               items, messages, &error))
        << error.toStdString();
}

// Receipts and a general receipt typed from scratch in the office suite with units, and a
// date pasted as its value into a plain cell: each comes in worth what was typed, and a
// count that cannot be read keeps its record out (office_*_units.fods, saved as .xlsx and .xls).
TEST_F(ModuleExchange, BooksTypedWithUnitsImportWorthWhatWasTyped)
{
    for (const char* suffix : {".xlsx", ".xls"}) {
        SCOPED_TRACE(suffix);
        const auto said = [](const std::map<const CXItem*, XImportMessages>& messages, const CXItem* item) {
            QStringList all;
            if (const auto it = messages.find(item); it != messages.end()) {
                for (const QString& stop : it->second.stops)
                    all << u'!' + stop;
                all << it->second.warnings;
            }
            return all.join(u'|');
        };
        CXArray receipts(nullptr, true);
        std::map<const CXItem*, XImportMessages> receiptMessages;
        ReadBook(MDU_RECEIPT, "office_receipts_units", suffix, receipts, receiptMessages);
        ASSERT_EQ(receipts.GetSize(), 4);
        const auto receipt = [&](int i) { return static_cast<const CDBReceipt*>(receipts.GetAt(i)); };
        // 9折 of ¥3,000, 2次 more and 30天 longer; the date pasted as 46095 is 2026-03-14
        EXPECT_DOUBLE_EQ(receipt(0)->m_fPay, 2700);
        EXPECT_EQ(receipt(0)->m_nLesson, 17);
        EXPECT_EQ(receipt(0)->m_nAdjValidVal, 30);
        EXPECT_EQ(receipt(0)->m_dtDate.ToDate(), QDate(2026, 3, 14));
        EXPECT_EQ(said(receiptMessages, receipt(0)),
                  QStringLiteral("“日期” 的值 46095 不是日期格式，按天数导入为 2026年3月14日。"));
        EXPECT_DOUBLE_EQ(receipt(1)->m_fPay, 2850); // 9.5折
        EXPECT_EQ(receipt(1)->m_nLesson, 17);
        EXPECT_EQ(receipt(1)->m_nAdjValidVal, -10);
        EXPECT_EQ(said(receiptMessages, receipt(1)), QString());
        EXPECT_EQ(receipt(2)->GetStatusLevel(), ST_STOP);
        EXPECT_EQ(said(receiptMessages, receipt(2)), QStringLiteral("!“课时调整值” 的值 “2节” 不是数字，不能导入。"));
        EXPECT_EQ(receipt(3)->GetStatusLevel(), ST_STOP);
        EXPECT_EQ(said(receiptMessages, receipt(3)),
                  QStringLiteral("!“折扣值” 的值 “九折” 不是数字，不能导入。|"
                                 "!“有效期调整值” 的值 “30次” 不是数字，不能导入。"));

        CXArray collects(nullptr, true);
        std::map<const CXItem*, XImportMessages> collectMessages;
        ReadBook(MDU_COLLECT, "office_collects_units", suffix, collects, collectMessages);
        ASSERT_EQ(collects.GetSize(), 3);
        const auto line = [&](int i) {
            return static_cast<const CDBCollectItem*>(
                static_cast<const CDBCollect*>(collects.GetAt(i))->m_items.GetAt(0));
        };
        EXPECT_EQ(line(0)->m_nPayNum, 2); // 2本 at ¥38.00
        EXPECT_DOUBLE_EQ(line(0)->GetSubtotal(), 76);
        EXPECT_EQ(said(collectMessages, collects.GetAt(0)), QString());
        EXPECT_EQ(said(collectMessages, collects.GetAt(1)),
                  QStringLiteral("!“交款项>数量” 的值 “两次” 不是数字，不能导入。"));
        EXPECT_EQ(said(collectMessages, collects.GetAt(2)),
                  QStringLiteral("!“交款项>数量” 的值 “2元” 不是数字，不能导入。"));
    }
}

// Receipts typed by hand with dates as offices write them and counts in the line's unit:
// a date read as typed or the row stopped, never today's date for a day nobody typed; a count
// in another unit or not whole stops its row (office_*_dates/counts.fods, as .xlsx and .xls).
TEST_F(ModuleExchange, BooksTypedWithDatesAndCountsImportAsTypedOrStop)
{
    for (const char* suffix : {".xlsx", ".xls"}) {
        SCOPED_TRACE(suffix);
        const auto stops = [](const std::map<const CXItem*, XImportMessages>& messages, const CXItem* item) {
            const auto it = messages.find(item);
            return it == messages.end() ? QString() : it->second.stops.join(u'|');
        };
        CXArray receipts(nullptr, true);
        std::map<const CXItem*, XImportMessages> receiptMessages;
        ReadBook(MDU_RECEIPT, "office_receipts_dates", suffix, receipts, receiptMessages);
        ASSERT_EQ(receipts.GetSize(), 4);
        const auto receipt = [&](int i) { return static_cast<const CDBReceipt*>(receipts.GetAt(i)); };
        EXPECT_EQ(receipt(0)->m_dtDate.ToDate(), QDate(2026, 3, 10)); // "2026.3.10" as text
        EXPECT_EQ(receipt(1)->m_dtDate.ToDate(), QDate(2026, 3, 9));  // "2026/3/9"
        for (int i : {0, 1, 3}) // the last one's date is blank: the default stands, as ever
            EXPECT_EQ(stops(receiptMessages, receipt(i)), QString()) << i;
        EXPECT_EQ(receipt(2)->GetStatusLevel(), ST_STOP);
        EXPECT_EQ(stops(receiptMessages, receipt(2)), QStringLiteral("“日期” 的值 “2026.3.32” 不是日期，不能导入。"));

        CXArray collects(nullptr, true);
        std::map<const CXItem*, XImportMessages> collectMessages;
        ReadBook(MDU_COLLECT, "office_collects_counts", suffix, collects, collectMessages);
        ASSERT_EQ(collects.GetSize(), 4);
        const auto collect = [&](int i) { return static_cast<const CDBCollect*>(collects.GetAt(i)); };
        EXPECT_EQ(stops(collectMessages, collect(0)), QStringLiteral("“交款项>数量” 的值 “2个” 不是数字，不能导入。"));
        EXPECT_EQ(stops(collectMessages, collect(1)),
                  QStringLiteral("“交款项>数量” 的值 “1.5次” 不是整数，不能导入。"));
        EXPECT_EQ(stops(collectMessages, collect(2)), QString());
        const auto* line = static_cast<const CDBCollectItem*>(collect(2)->m_items.GetAt(0));
        EXPECT_EQ(line->m_nPayNum, 3);
        EXPECT_DOUBLE_EQ(line->GetSubtotal(), 114);
        EXPECT_EQ(collect(2)->m_dtDate.ToDate(), QDate(2026, 3, 10));
        EXPECT_EQ(stops(collectMessages, collect(3)), QStringLiteral("“日期” 的值 “三月十日” 不是日期，不能导入。"));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(collect(i)->GetStatusLevel() == ST_STOP, i != 2) << i;
    }
}

// A text formula of a book saved without recalculating holds 0 as its result: the record
// stops with the cell named, whichever format the book was saved in, rather than store "0".
TEST_F(ModuleExchange, TextFormulasSavedWithoutTheirTextStopTheirRecords)
{
    const QString stop = QStringLiteral("!“%1” 的公式应得出文字，工作簿中保存的却是数字 "
                                        "0（保存前未重新计算），不能导入，请在表格软件中重新计算后再保存。");
    for (const char* book : {"uncalculated.xlsx", "lo-uncalculated.xlsx", "lo-uncalculated.xls"}) {
        SCOPED_TRACE(book);
        CXArray rows(nullptr, true);
        std::map<const CXItem*, XImportMessages> messages;
        QString error;
        ASSERT_TRUE(ReadImportFile(*m_students, QStringLiteral(LORVAN_PLATFORM_BOOKS "/") + QLatin1String(book), rows,
                                   messages, &error))
            << error.toStdString();
        ASSERT_EQ(rows.GetSize(), 3);
        for (const CXItem* row : rows) {
            EXPECT_EQ(row->GetStatusLevel(), ST_STOP);
            QStringList said;
            for (const QString& s : messages[row].stops)
                said << u'!' + s;
            // 别名 (=A2&"班", filled down) is stale only as written: the office suite
            // recalculates a formula it shares
            QStringList expected;
            if (QLatin1String(book) == QLatin1String("uncalculated.xlsx"))
                expected << stop.arg(QStringLiteral("别名"));
            expected << stop.arg(QStringLiteral("住址")) << stop.arg(QStringLiteral("备注"));
            EXPECT_EQ(said, expected);
            EXPECT_NE(static_cast<const CDBStudent*>(row)->m_strMemo, QStringLiteral("0"));
        }
    }
}

// A percentage is stored as the percentage (95 for 95 %): the office suite shows the export
// as stored, and its own save of the book comes back as exported.
TEST_F(ModuleExchange, PercentagesShowInTheOfficeSuiteAsStoredAndComeBack)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "soffice is not installed";
    struct Book
    {
        int module, id;
        const char* file;
        const char* column;
        const char* shown;
    } books[] = {{MDU_RECEIPT, m_school.r1, "receipts", "折扣值", "95 %"},
                 {MDU_TEACHER, m_school.t3, "teachers", "工资标准>分成工资", "10.0 %"}};
    std::vector<std::unique_ptr<CXItem>> records;
    QStringList exported;
    for (const Book& b : books) {
        CXArray items(nullptr, true);
        CModule* module = FindModule(b.module);
        ASSERT_TRUE(module->QueryItems(items, CXMap(), false, false));
        const CXItem* item = nullptr;
        for (const CXItem* i : items)
            if (i->m_nID == b.id)
                item = i;
        ASSERT_NE(item, nullptr) << b.file;
        records.emplace_back(item->CopyTo(nullptr));
        QString error;
        exported << Path(QString::fromUtf8(b.file) + QStringLiteral(".xlsx"));
        ASSERT_TRUE(ExportItems(*module, {records.back().get()}, exported.back(), &error)) << error.toStdString();
    }
    const auto convert = [&](const QString& to, const QString& folder, const QStringList& files) {
        QDir().mkpath(folder);
        QProcess p;
        p.start(soffice, QStringList{QStringLiteral("-env:UserInstallation=file://") + Path(QStringLiteral("profile")),
                                     QStringLiteral("--headless"), QStringLiteral("--convert-to"), to,
                                     QStringLiteral("--outdir"), folder} +
                             files);
        EXPECT_TRUE(p.waitForFinished(kUntilOfficeEnds));
    };
    // the office suite's own save, and what it shows of it (as shown, in UTF-8)
    convert(QStringLiteral("xlsx"), Path(QStringLiteral("saved")), exported);
    const QStringList saved = {Path(QStringLiteral("saved/receipts.xlsx")),
                               Path(QStringLiteral("saved/teachers.xlsx"))};
    convert(QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), Path(QStringLiteral("shown")), saved);
    for (std::size_t b = 0; b < std::size(books); ++b) {
        SCOPED_TRACE(books[b].file);
        QFile csv(Path(QStringLiteral("shown/%1.csv").arg(QString::fromUtf8(books[b].file))));
        ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(csv.readAll()).split(u'\n');
        ASSERT_GE(lines.size(), 2);
        const auto field = [](const QString& line, int index) { // quoted fields may hold commas
            QStringList fields{QString()};
            bool quoted = false;
            for (const QChar c : line) {
                if (c == u'"')
                    quoted = !quoted;
                else if (c == u',' && !quoted)
                    fields << QString();
                else
                    fields.back() += c;
            }
            return fields.value(index);
        };
        const std::vector<XExchangeColumn> columns = ExchangeColumns(*records[b]);
        const auto column = std::find_if(columns.begin(), columns.end(), [&](const XExchangeColumn& c) {
            return c.caption == QString::fromUtf8(books[b].column);
        });
        ASSERT_NE(column, columns.end());
        const int index = static_cast<int>(column - columns.begin());
        EXPECT_EQ(field(lines[0], index), QString::fromUtf8(books[b].column));
        EXPECT_EQ(field(lines[1], index), QString::fromUtf8(books[b].shown)) << lines[1].toStdString();

        CXArray back(nullptr, true);
        std::map<const CXItem*, XImportMessages> read;
        QString error;
        ASSERT_TRUE(ReadImportFile(*FindModule(books[b].module), saved[static_cast<int>(b)], back, read, &error))
            << error.toStdString();
        ASSERT_EQ(back.GetSize(), 1);
        EXPECT_EQ(Exchanged(*back.GetAt(0), *column), Exchanged(*records[b], *column));
        for (const auto& [item, messages] : read)
            EXPECT_FALSE(messages.warnings.join(u'\n').contains(QString::fromUtf8(books[b].column)))
                << messages.warnings.join(u'\n').toStdString();
    }
}

// Lists a school's office typed in the office suite and saved there as .xlsx and .xls (the
// flat books beside them are what was typed): percentages typed as such, money as text,
// options in the office's own words, days as numbers. Each value comes in as it was meant,
// or the preview says what was taken instead; money nobody can read keeps its record out.
TEST_F(ModuleExchange, ListsTypedInTheOfficeSuiteImportAsMeant)
{
    struct Expect
    {
        const char* book;
        int module;
        int row;            // the record's line in the book
        const char* column; // its header
        const char* value;  // the field as text, without prefix and unit
        // what reading the row said, "|" between, "!" before a stop; null: not looked at
        const char* messages = nullptr;
    };
    const char* kNewBirthday = "2020年3月18日"; // a new student's, six years before today
    const Expect expects[] = {
        {"office_students", MDU_STUDENT, 2, "性别", "男",
         "“性别” 的值 “女生” 不是可选项（男、女），按 “男” 导入。|"
         "“登录” 的值 “是” 不是可选项（禁止、允许），按 “禁止” 导入。|"
         "“简历>年级” 的值 “小学三年级” 不是可选项（托前、托班、小班、"
         "中班、大班、一年级、二年级、三年级、四年级、五年级、六年级、"
         "初一、初二、初三、高一、高二、高三、大一、大二、大三、大四、"
         "社会人士），按 “托前” 导入。"},
        {"office_students", MDU_STUDENT, 2, "生日", "2016年9月1日"},
        {"office_students", MDU_STUDENT, 2, "登录", "禁止"},
        {"office_students", MDU_STUDENT, 3, "性别", "男",
         "“性别” 的值 “F” 不是可选项（男、女），按 “男” 导入。|"
         "“生日” 的值 “2016” 不是日期。"},
        {"office_students", MDU_STUDENT, 3, "生日", kNewBirthday},
        {"office_students", MDU_STUDENT, 3, "简历>年级", "三年级"},
        {"office_students", MDU_STUDENT, 4, "性别", "女", ""},
        {"office_students", MDU_STUDENT, 4, "生日", "2016年9月1日"},
        {"office_students", MDU_STUDENT, 5, "生日", "2016年9月1日", ""},
        {"office_students", MDU_STUDENT, 6, "生日", kNewBirthday, "“生日” 的值 “20161301” 不是日期。"},
        {"office_teachers", MDU_TEACHER, 2, "工资标准>分成工资", "25", ""},
        {"office_teachers", MDU_TEACHER, 2, "工资标准>固定工资", "3000"},
        {"office_teachers", MDU_TEACHER, 3, "工资标准>分成工资", "25", ""},
        {"office_teachers", MDU_TEACHER, 4, "工资标准>分成工资", "25",
         "“工资标准>分成工资” 的值 0.25 是小数，按百分比 25 % 导入。"},
        {"office_teachers", MDU_TEACHER, 5, "工资标准>分成工资", "20", ""},
        // a whole 100% in a percent cell is the share 100, in either format, not the number 1
        {"office_teachers", MDU_TEACHER, 6, "工资标准>分成工资", "100", ""},
        {"office_collects", MDU_COLLECT, 2, "交款项>单价", "30", ""},
        {"office_collects", MDU_COLLECT, 3, "交款项>单价", "30", ""},
        {"office_collects", MDU_COLLECT, 4, "交款项>单价", "30", ""},
        {"office_collects", MDU_COLLECT, 5, "交款项>单价", "1200", ""},
        {"office_collects", MDU_COLLECT, 6, "交款项>单价", "100", "“交款项>单价” 未填写，按默认值 ¥100.00 导入。"},
        {"office_collects", MDU_COLLECT, 7, "交款项>单价", "100", "!“交款项>单价” 的值 “三十” 不是金额，不能导入。"},
        {"office_collects", MDU_COLLECT, 8, "交款项>单价", "45.5", ""},
        // a receipt's adjustments: a book holds their values, not the switches they go with
        {"office_receipts", MDU_RECEIPT, 2, "折扣值", "95", ""},
        {"office_receipts", MDU_RECEIPT, 3, "折扣值", "95", ""},
        {"office_receipts", MDU_RECEIPT, 3, "价格调整值", "-50"},
        {"office_receipts", MDU_RECEIPT, 3, "课时调整值", "2"},
        {"office_receipts", MDU_RECEIPT, 3, "礼品价值", "120"},
        {"office_receipts", MDU_RECEIPT, 3, "上课日调整至", "2026年3月15日"},
        {"office_receipts", MDU_RECEIPT, 3, "有效期调整值", "10"},
    };
    for (const char* suffix : {".xlsx", ".xls"}) {
        std::map<QString, std::unique_ptr<CXArray>> books;
        std::map<QString, std::map<const CXItem*, XImportMessages>> read;
        for (const Expect& e : expects) {
            const QString book = QString::fromUtf8(e.book);
            SCOPED_TRACE(book.toStdString() + suffix + " line " + std::to_string(e.row) + " " + e.column);
            CModule* module = FindModule(e.module);
            ASSERT_NE(module, nullptr);
            if (!books.count(book)) {
                books[book] = std::make_unique<CXArray>(nullptr, true);
                QString error;
                ASSERT_TRUE(ReadImportFile(*module, QStringLiteral(LORVAN_TEST_DATA "/") + book + QLatin1String(suffix),
                                           *books[book], read[book], &error))
                    << error.toStdString();
            }
            const CXItem* item = nullptr;
            for (const CXItem* i : *books[book])
                if (i->m_nSubID == e.row)
                    item = i;
            ASSERT_NE(item, nullptr);
            const std::vector<XExchangeColumn> columns = ExchangeColumns(*item);
            const auto column = std::find_if(columns.begin(), columns.end(), [&](const XExchangeColumn& c) {
                return c.caption == QString::fromUtf8(e.column);
            });
            ASSERT_NE(column, columns.end());
            EXPECT_EQ(Exchanged(*item, *column), QString::fromUtf8(e.value));
            if (!e.messages)
                continue;
            QStringList said;
            if (read[book].count(item)) {
                for (const QString& stop : read[book][item].stops)
                    said << u'!' + stop;
                said << read[book][item].warnings;
            }
            EXPECT_EQ(said.join(u'|'), QString::fromUtf8(e.messages));
        }
        // and the receipts are worth what was typed: 95 % of ¥3,000, then less ¥50 too
        ASSERT_TRUE(books.count(QStringLiteral("office_receipts")));
        const CXArray& receipts = *books[QStringLiteral("office_receipts")];
        ASSERT_EQ(receipts.GetSize(), 2) << suffix;
        EXPECT_DOUBLE_EQ(static_cast<const CDBReceipt*>(receipts.GetAt(0))->m_fPay, 2850) << suffix;
        EXPECT_DOUBLE_EQ(static_cast<const CDBReceipt*>(receipts.GetAt(1))->m_fPay, 2800) << suffix;
        EXPECT_EQ(static_cast<const CDBReceipt*>(receipts.GetAt(1))->m_nLesson, 17) << suffix;
    }
}

// A receipt whose adjustments a book gives out of their ranges (what an older file may hold,
// or what is typed in the office suite) stops its own row with the range named; the row beside
// it imports, and nothing overflows on the way.
TEST_F(ModuleExchange, AnAdjustmentOutOfItsRangeStopsItsRowAlone)
{
    CModule* module = FindModule(MDU_RECEIPT);
    CXArray items(nullptr, true);
    ASSERT_TRUE(module->QueryItems(items, CXMap(), false, false));
    std::unique_ptr<CXItem> wrong, right;
    for (const CXItem* i : items) {
        if (i->m_nID == m_school.r1)
            wrong.reset(i->CopyTo(nullptr));
        if (i->m_nID == m_school.r5)
            right.reset(i->CopyTo(nullptr));
    }
    ASSERT_TRUE(wrong && right);
    wrong->m_strName = QStringLiteral("B990001"); // numbers of their own: no duplicate to say
    right->m_strName = QStringLiteral("B990002");
    auto& r = static_cast<CDBReceipt&>(*wrong);
    r.m_nAdjLsnVal = INT_MAX;
    r.m_nAdjValidVal = -1000;
    r.m_fAdjPriceVal = 1e300;
    QString error;
    const QString book = Path(QStringLiteral("receipts.xlsx"));
    ASSERT_TRUE(ExportItems(*module, {wrong.get(), right.get()}, book, &error)) << error.toStdString();

    CXArray back(nullptr, true);
    std::map<const CXItem*, XImportMessages> read;
    ASSERT_TRUE(ReadImportFile(*module, book, back, read, &error)) << error.toStdString();
    ASSERT_EQ(back.GetSize(), 2);
    const QString stopped = back.GetAt(0)->GetErrorText();
    for (const char* said : {"“课时调整值”的有效数值范围：-30 - 9999！", "“有效期调整值”的有效数值范围：-366 - 36500！",
                             "“价格调整值”的有效数值范围：-2147483648 - 2147483647！"})
        EXPECT_TRUE(stopped.contains(QString::fromUtf8(said))) << said << ": " << stopped.toStdString();
    EXPECT_EQ(back.GetAt(1)->GetErrorText(), QString());
}

TEST_F(ModuleExchange, CommandsNeedTheAddRightAndExportAListedRecord)
{
    struct Probe : public XCmdUI
    {
        void Enable(bool on) override { enabled = on; }
        bool enabled = false;
    };
    auto state = [this](int id) {
        Probe ui;
        ui.m_nID = id;
        EXPECT_TRUE(ModuleCommands(*m_students).OnCmdMsg(id, XCN_UPDATE, &ui));
        return ui.enabled;
    };
    EXPECT_TRUE(state(ID_FILE_IMPORT));
    EXPECT_FALSE(state(ID_FILE_EXPORT)); // no window lists a record

    // an operator granted queries on students only
    std::unique_ptr<CXItem> op(FixtureUser().CopyTo(nullptr));
    op->RightRole() = ROLE_OPERATOR;
    CXMap rights;
    rights.SetText(MDU_STUDENT, QString::number(RIGHT_QRY));
    op->RightData() = rights.ToXml();
    CFakeAppServices::Installed().user = op.get();
    EXPECT_FALSE(state(ID_FILE_IMPORT));
    rights.SetText(MDU_STUDENT, QString::number(RIGHT_QRY | RIGHT_ADD));
    op->RightData() = rights.ToXml();
    EXPECT_TRUE(state(ID_FILE_IMPORT));
    CFakeAppServices::Installed().user = &FixtureUser();
}

// A person's role and login are an administrator's to give, by a book too: an operator allowed
// to add teachers imports a book whose row makes a new teacher an operator; that row stops in
// the preview with the rights message and is not stored, the plain row beside it is. The
// administrator's import of the same book stores both.
TEST_F(ModuleExchange, ARowGrantingALoginIsImportedByAnAdministratorOnly)
{
    CModule* teachers = FindModule(MDU_TEACHER);
    ASSERT_NE(teachers, nullptr);
    std::unique_ptr<CXItem> op(FixtureUser().CopyTo(nullptr));
    op->RightRole() = ROLE_OPERATOR;
    CXMap rights;
    rights.SetText(MDU_TEACHER, QString::number(RIGHT_QRY | RIGHT_ADD | RIGHT_MDF));
    op->RightData() = rights.ToXml();

    for (const CXItem* user : {static_cast<const CXItem*>(op.get()), &FixtureUser()}) {
        const bool admin = user == &FixtureUser();
        SCOPED_TRACE(admin ? "administrator" : "operator");
        // a new front-desk operator and a plain teacher, named apart for each import
        const QString desk = admin ? QStringLiteral("新前台乙") : QStringLiteral("新前台甲");
        const QString plain = admin ? QStringLiteral("新老师乙") : QStringLiteral("新老师甲");
        CXArray rows(nullptr, true);
        for (const auto& [name, role] : {std::pair{desk, ROLE_OPERATOR}, std::pair{plain, ROLE_USER}}) {
            auto* t = new CDBTeacher;
            t->m_strRealName = name;
            t->RightRole() = role;
            rows.AddAdopted(t);
        }
        const QString path = Path(QStringLiteral("teachers.xlsx"));
        QString error;
        ASSERT_TRUE(ExportItems(*teachers, std::vector<const CXItem*>(rows.begin(), rows.end()), path, &error))
            << error.toStdString();

        CFakeAppServices::Installed().user = user;
        m_ui.Clear();
        m_ui.fileName = path;
        QStringList problems;
        m_ui.onModal = [&](QDialog* d) -> int {
            auto* dlg = dynamic_cast<CDlgImportInfo*>(d);
            if (!dlg)
                return IDCANCEL;
            for (const CXItem* item : dlg->m_items)
                problems << item->GetErrorText();
            qobject_cast<QAbstractButton*>(dlg->GetDlgItem(IDOK))->click();
            return dlg->result();
        };
        ModuleCommands(*teachers).OnFileImport();
        ASSERT_EQ(problems.size(), 2);
        EXPECT_EQ(problems[0].contains(QStringLiteral("只有管理员可以修改教师的角色、权限和登录！")), !admin)
            << problems[0].toStdString();
        EXPECT_EQ(problems[1], QString());
        const auto roleOf = [](const QString& name) {
            return QueryText(
                QStringLiteral("SELECT IFNULL(GROUP_CONCAT(RightRole), '') FROM TB_TEACHER WHERE RealName='%1'")
                    .arg(name));
        };
        EXPECT_EQ(roleOf(desk), admin ? QStringLiteral("1") : QString());
        EXPECT_EQ(roleOf(plain), QStringLiteral("0"));
    }
    CFakeAppServices::Installed().user = &FixtureUser();
}

// A list typed in the office suite with formulas (names built from parts, a sex chosen by a
// condition, a birthday computed and filled down, a failed formula) and saved as .xls imports
// as the same book saved as .xlsx does: every computed value taken, the failed one left empty
// with a warning in the preview.
TEST_F(ModuleExchange, FormulaCellsOfAnOfficeSuiteXlsImportAsItsXlsxDoes)
{
    struct Imported
    {
        QStringList fields;
        QStringList warnings;
    };
    auto import = [&](const char* name) {
        CXArray rows(nullptr, true);
        std::map<const CXItem*, XImportMessages> warnings;
        QString error;
        Imported out;
        EXPECT_TRUE(
            ReadImportFile(*m_students, QStringLiteral(LORVAN_BOOKS "/") + QLatin1String(name), rows, warnings, &error))
            << error.toStdString();
        for (const CXItem* row : rows) {
            const auto* s = static_cast<const CDBStudent*>(row);
            out.fields << QStringLiteral("%1|%2|%3|%4|%5")
                              .arg(s->m_strRealName)
                              .arg(s->m_nSex)
                              .arg(s->m_dtBirthday.ToDate().toString(Qt::ISODate), s->m_strAreaAddr, s->m_strMemo);
            out.warnings << (warnings[row].warnings + warnings[row].stops).join(u';');
        }
        return out;
    };
    const Imported xls = import("lo-student-formulas.xls");
    const Imported xlsx = import("lo-student-formulas.xlsx");
    const QStringList fields = {QStringLiteral("王小明|1|2016-09-01|花园小区|"),
                                QStringLiteral("王小明二|1|2016-09-02|花园小区|周六上午")};
    const QStringList warnings = {QStringLiteral("“备注” 的值 “#DIV/0!” 是公式的错误结果，未导入。"), QString()};
    EXPECT_EQ(xls.fields, fields);
    EXPECT_EQ(xls.warnings, warnings);
    EXPECT_EQ(xlsx.fields, fields);
    EXPECT_EQ(xlsx.warnings, warnings);
}

// The class records' export saved by the office suite without an edit: every date comes back
// a date, and what the suite shows of a weekday date, a money adjustment and a count is what
// the program shows.
TEST_F(ModuleExchange, ExportedFormatsSurviveAPlainSaveInTheOfficeSuite)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "soffice is not installed";
    XTestModules rest({MDU_EDURCD});
    ASSERT_TRUE(AddFixtureClassRecords(m_school));
    CModule* classes = FindModule(MDU_EDURCD);
    ASSERT_NE(classes, nullptr);
    CXArray records(nullptr, true);
    ASSERT_TRUE(classes->QueryItems(records, CXMap(), false, false));
    ASSERT_GT(records.GetSize(), 10);
    std::vector<const CXItem*> items(records.begin(), records.end());
    const QString exported = Path(QStringLiteral("classes.xlsx"));
    QString error;
    ASSERT_TRUE(ExportItems(*classes, items, exported, &error)) << error.toStdString();
    const auto convert = [&](const QString& to, const QString& folder, const QString& file) {
        QDir().mkpath(folder);
        QProcess p;
        p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + Path(QStringLiteral("profile")),
                          QStringLiteral("--headless"), QStringLiteral("--convert-to"), to, QStringLiteral("--outdir"),
                          folder, file});
        EXPECT_TRUE(p.waitForFinished(kUntilOfficeEnds));
    };
    convert(QStringLiteral("xlsx"), Path(QStringLiteral("saved")), exported);
    convert(QStringLiteral("xls"), Path(QStringLiteral("saved")), exported);
    const std::vector<XExchangeColumn> columns = ExchangeColumns(*items.front());
    const auto date = std::find_if(columns.begin(), columns.end(),
                                   [](const XExchangeColumn& c) { return c.caption == QStringLiteral("日期"); });
    ASSERT_NE(date, columns.end());
    for (const char* suffix : {".xlsx", ".xls"}) {
        SCOPED_TRACE(suffix);
        CXArray back(nullptr, true);
        std::map<const CXItem*, XImportMessages> read;
        ASSERT_TRUE(
            ReadImportFile(*classes, Path(QStringLiteral("saved/classes")) + QLatin1String(suffix), back, read, &error))
            << error.toStdString();
        ASSERT_EQ(back.GetSize(), records.GetSize());
        int sameDay = 0;
        for (int i = 0; i < back.GetSize(); ++i)
            sameDay += Exchanged(*back.GetAt(i), *date) == Exchanged(*items[static_cast<std::size_t>(i)], *date);
        EXPECT_EQ(sameDay, back.GetSize());
        for (const auto& [item, messages] : read)
            EXPECT_FALSE(messages.warnings.join(u'\n').contains(QStringLiteral("不是日期")))
                << messages.warnings.join(u'\n').toStdString();
    }

    // as the suite shows them: a weekday date, and a sign's every section in its dress
    convert(QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), Path(QStringLiteral("shown")),
            Path(QStringLiteral("saved/classes.xlsx")));
    QFile csv(Path(QStringLiteral("shown/classes.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csv.readAll()).split(u'\n');
    ASSERT_GE(lines.size(), 2);
    const int dateColumn = static_cast<int>(date - columns.begin());
    EXPECT_EQ(lines[1].split(u',').value(dateColumn), items.front()->FormatText(date->head, true, true, false));

    CHeads heads;
    const QString none;
    const auto add = [&](const char* format) {
        return heads.AddHead({}, QStringLiteral("c"), 0, QString(),
                             QString::fromUtf8(format).contains(u'.') ? XNU : XIN, 8, 0, 0, 0,
                             QString::fromUtf8(format), none, 0, 0, 0, none);
    };
    const CHead* heads3[] = {add("¥%+1.2f"), add("%+d 次"), add("≥¥%1.2f /次")};
    const QString formats = Path(QStringLiteral("formats.xlsx"));
    {
        XXlsxWriter book(formats, false, QString(), 9);
        ASSERT_TRUE(book.AddSheet(QStringLiteral("格式")));
        const double values[] = {-2700, 0, 30};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                book.WriteNumber(r, c, values[r], XCellStyle{-1, -1, 1, true, heads3[c]->GetExcelFormat()});
        ASSERT_TRUE(book.Close()) << book.ErrorText().toStdString();
    }
    convert(QStringLiteral("xlsx"), Path(QStringLiteral("saved")), formats);
    convert(QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), Path(QStringLiteral("shown")),
            Path(QStringLiteral("saved/formats.xlsx")));
    QFile shown(Path(QStringLiteral("shown/formats.csv")));
    ASSERT_TRUE(shown.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(shown.readAll()).trimmed().split(u'\n'),
              QStringList({QStringLiteral("¥-2700.00,-2700 次,-≥¥2700.00 /次"), QStringLiteral("¥0.00,0 次,≥¥0.00 /次"),
                           QStringLiteral("¥+30.00,+30 次,≥¥30.00 /次")}));
}

// Lists as offices keep them, typed in the office suite and saved as .xlsx and .xls (the
// flat books beside them are what was typed): a title above the header, a total row under
// the records, a note naming nobody, a name computed as a number; a notes sheet first; a
// book of another format.
TEST_F(ModuleExchange, TotalsTitlesAndNotesOfAnOfficeListAreNoRecords)
{
    XTestModules rest({MDU_EDURCD});
    struct Row
    {
        int line;          // in the book
        const char* title; // the record's title as read
        const char* said;  // what reading said, "|" between, "!" before a stop
    };
    struct Book
    {
        const char* name;
        int module;
        std::vector<Row> rows;
    } books[] = {
        {"office_teachers_totals",
         MDU_TEACHER,
         {{4, "钱老师", ""},
          {5, "0", "“姓名” 的值 “0” 是公式算出的数字，不像名称，请在表格软件中核对该公式。"},
          {6, "合　计", "!“合　计” 行是统计行，不是记录，不导入。"},
          {7, "", "!“工资标准>固定工资” 的值 2 是对上方各行的统计公式，本行是统计行，不导入。"},
          {8, "", "!未填写“姓名”，不是一名教师，不导入。"}}},
        {"office_classes_titled",
         MDU_EDURCD,
         {{3, nullptr, ""},
          {4, nullptr, ""},
          {5, nullptr, "!未填写“课程”、“教师>教师”、“学员>学员”，不是一次课堂记录，不导入。"},
          {6, nullptr, "!“合计” 行是统计行，不是记录，不导入。"}}},
    };
    for (const char* suffix : {".xlsx", ".xls"}) {
        for (const Book& b : books) {
            SCOPED_TRACE(std::string(b.name) + suffix);
            CXArray read(nullptr, true);
            std::map<const CXItem*, XImportMessages> messages;
            QString error;
            ASSERT_TRUE(
                ReadImportFile(*FindModule(b.module),
                               QStringLiteral(LORVAN_TEST_DATA "/") + QLatin1String(b.name) + QLatin1String(suffix),
                               read, messages, &error))
                << error.toStdString();
            ASSERT_EQ(read.GetSize(), static_cast<int>(b.rows.size()));
            for (std::size_t i = 0; i < b.rows.size(); ++i) {
                const CXItem* item = read.GetAt(static_cast<int>(i));
                const Row& row = b.rows[i];
                EXPECT_EQ(item->m_nSubID, row.line);
                if (row.title)
                    EXPECT_EQ(item->m_strName, QString::fromUtf8(row.title)) << row.line;
                QStringList said;
                for (const QString& stop : messages[item].stops)
                    said << u'!' + stop;
                said << messages[item].warnings;
                EXPECT_EQ(said.join(u'|'), QString::fromUtf8(row.said)) << row.line;
            }
        }
        // the class records under the title: each with its course, teacher and student
        CXArray classes(nullptr, true);
        std::map<const CXItem*, XImportMessages> messages;
        QString error;
        ASSERT_TRUE(ReadImportFile(*FindModule(MDU_EDURCD),
                                   QStringLiteral(LORVAN_TEST_DATA "/office_classes_titled") + QLatin1String(suffix),
                                   classes, messages, &error));
        for (int i = 0; i < 2; ++i) {
            const auto* rcd = static_cast<const CDBEduRcd*>(classes.GetAt(i));
            EXPECT_EQ(rcd->m_course.m_nID, m_school.piano);
            ASSERT_EQ(rcd->m_teachers.GetSize(), 1);
            EXPECT_EQ(rcd->m_teachers.GetAt(0)->m_nID, m_school.t3);
            ASSERT_EQ(rcd->m_students.GetSize(), 1);
            EXPECT_EQ(rcd->m_students.GetAt(0)->m_nID, i == 0 ? m_school.s4 : m_school.s5);
            EXPECT_EQ(rcd->m_dtDate.Day(), XDateTime(2026, 3, 2 + 7 * i).Day());
        }

        // a notes sheet first: the import says which header it looks for
        CXArray none(nullptr, true);
        error.clear();
        EXPECT_FALSE(ReadImportFile(*m_students,
                                    QStringLiteral(LORVAN_TEST_DATA "/office_students_notes") + QLatin1String(suffix),
                                    none, messages, &error));
        EXPECT_EQ(error, QStringLiteral("在工作表 “说明” 中未找到学员的表头，表头应是一行列名，如 “姓名”、“身份证号”"));
        EXPECT_TRUE(none.IsEmpty());
    }

    // an OpenDocument book, and a text list, also under an Excel name: said to need an Excel book
    QFile csv(Path(QStringLiteral("students.csv")));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("姓名,性别\n新同学,女\n");
    csv.close();
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(LORVAN_TEST_DATA "/office_students_notes.ods"), Path(QStringLiteral("ods.xlsx"))));
    for (const QString& path : {QStringLiteral(LORVAN_TEST_DATA "/office_students_notes.ods"), csv.fileName(),
                                Path(QStringLiteral("ods.xlsx"))}) {
        CXArray none(nullptr, true);
        std::map<const CXItem*, XImportMessages> messages;
        QString error;
        EXPECT_FALSE(ReadImportFile(*m_students, path, none, messages, &error)) << path.toStdString();
        EXPECT_EQ(error, QStringLiteral("只能导入 Excel 工作簿（.xlsx 或 .xls 格式），请在表格软件中将该文件另存为 "
                                        ".xlsx 或 .xls 格式后再导入"));
    }
}
