// The places the SQL texts keep for a module's read to fill ("/*AND ...*/"): what is not
// filled stays a comment and goes, so a name misspelt in the SQL or in the code reads every
// row without an error.
#include "CDBEduRcd.h"
#include "CDBEduRcdStudent.h"
#include "CDBEduRcdTeacher.h"
#include "CDBEduSch.h"
#include "CDBEduSchStudent.h"
#include "CDBEduSchTeacher.h"
#include "CDBReceipt.h"
#include "CDBStudent.h"
#include "CDBStudentCourse.h"
#include "CHead.h"
#include "CModuleEduRcd.h"
#include "CModuleEduSch.h"
#include "CModuleReceipt.h"
#include "CModuleStudent.h"
#include "SqlPrepare.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The places of the text, its line comments left out (they may name a place to explain it).
QSet<QString> PlacesIn(QString sql)
{
    sql.remove(QRegularExpression(QStringLiteral("--[^\n]*")));
    QSet<QString> places;
    static const QRegularExpression place(QStringLiteral(R"(/\*\s*AND\b[^*]*\*/)"));
    for (auto it = place.globalMatch(sql); it.hasNext();)
        places.insert(it.next().captured(0));
    return places;
}

const QSet<QString>& NamedPlaces()
{
    static const QSet<QString> named = {QString::fromLatin1(CHeads::kRepeatedConditions),
                                        QString::fromLatin1(CHeads::kOneStudent),
                                        QString::fromLatin1(CHeads::kClassFigures),
                                        QString::fromLatin1(CHeads::kReceiptFigures),
                                        QString::fromLatin1(CHeads::kFigures),
                                        QString::fromLatin1(CHeads::kStudentIdInPage),
                                        QString::fromLatin1(CHeads::kUserIdInPage),
                                        QString::fromLatin1(CHeads::kRealNameInPage)};
    return named;
}

} // namespace

// Every place in every SQL text of the program is one the code names.
TEST(SqlPlaceholders, EveryPlaceInTheSqlTextsIsNamed)
{
    const QStringList files = QDir(QStringLiteral(":/sql")).entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    int found = 0;
    for (const QString& name : files) {
        QFile file(QStringLiteral(":/sql/") + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(name);
        for (const QString& place : PlacesIn(QString::fromUtf8(file.readAll()))) {
            EXPECT_TRUE(NamedPlaces().contains(place)) << qPrintable(name) << ": " << qPrintable(place);
            ++found;
        }
    }
    EXPECT_GT(found, 10);
}

// Each read that fills places: every name it fills is a place of the statements it reads
// with those names, and every place of them (but the conditions, which the SELECT's
// building fills) is one it fills.
TEST(SqlPlaceholders, EachReadFillsThePlacesOfItsStatements)
{
    CModuleStudent students;
    CModuleReceipt receipts;
    const QList<int> page{1, 2};
    XSqlNameMap studentNames;
    ASSERT_TRUE(students.GetPageReadNames(studentNames, nullptr, QString()));
    ASSERT_TRUE(students.GetPageReadNames(studentNames, &page, QString()));
    struct XRead
    {
        const char* what;
        XSqlNameMap names;
        std::vector<const CHeads*> statements;
    };
    const XRead reads[] = {
        {"timetables",
         CModuleEduSch::ReadNames(1, false, false),
         {CDBEduSch::StaticHeads(), CDBEduSchStudent::StaticHeads(), CDBEduSchTeacher::StaticHeads()}},
        {"class records",
         CModuleEduRcd::ReadNames(1, false),
         {CDBEduRcd::StaticHeads(), CDBEduRcdStudent::StaticHeads(), CDBEduRcdTeacher::StaticHeads()}},
        {"students", studentNames, {CDBStudent::StaticHeads(), CDBStudentCourse::StaticHeads()}},
    };
    for (const XRead& read : reads) {
        QSet<QString> places;
        for (const CHeads* heads : read.statements)
            places.unite(PlacesIn(heads->m_strSql));
        int filled = 0;
        for (const auto& [name, value] : read.names) {
            if (!name.startsWith(u"/*"))
                continue; // (a view's token, not a place)
            EXPECT_TRUE(places.contains(name)) << read.what << " fill " << qPrintable(name);
            ++filled;
        }
        EXPECT_GT(filled, 0) << read.what;
        for (const QString& place : places) {
            if (place != QLatin1String(CHeads::kRepeatedConditions))
                EXPECT_TRUE(read.names.count(place)) << read.what << " never fill " << qPrintable(place);
        }
    }
    // the receipts' page names are for a list of every receipt alone
    XSqlNameMap receiptNames;
    const CHeads& heads = *CDBReceipt::StaticHeads();
    const QStringList byId{QStringLiteral("ID=1")};
    EXPECT_TRUE(receipts.GetPageReadNames(receiptNames, nullptr, heads.BuildSelect(nullptr, nullptr)));
    EXPECT_EQ(receiptNames.count(QString::fromLatin1(kReceiptViewSchoolToken)), 1u);
    EXPECT_FALSE(receipts.GetPageReadNames(receiptNames, nullptr, heads.BuildSelect(nullptr, &byId)));
}

// The SELECT's building fills the conditions' place wherever a statement keeps it.
TEST(SqlPlaceholders, TheConditionsPlaceIsFilledByTheSelect)
{
    const QStringList conditions{QStringLiteral("ID=1")};
    const CHeads* all[] = {CDBEduSch::StaticHeads(),  CDBEduSchStudent::StaticHeads(), CDBEduSchTeacher::StaticHeads(),
                           CDBEduRcd::StaticHeads(),  CDBEduRcdStudent::StaticHeads(), CDBEduRcdTeacher::StaticHeads(),
                           CDBStudent::StaticHeads(), CDBStudentCourse::StaticHeads()};
    int kept = 0;
    for (const CHeads* heads : all) {
        if (!heads->m_strSql.contains(QLatin1String(CHeads::kRepeatedConditions)))
            continue;
        ++kept;
        EXPECT_FALSE(heads->BuildSelect(nullptr, &conditions).contains(QLatin1String(CHeads::kRepeatedConditions)))
            << qPrintable(heads->m_strItemType);
    }
    EXPECT_GT(kept, 3);
}
