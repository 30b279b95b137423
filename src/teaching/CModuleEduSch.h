#pragma once

#include "CDBEduSch.h"
#include "CModule.h"

// The timetables: listed by period, weekday, class form, course, teacher, student, receipt
// and class record; the class-record module reads them to generate its classes.
class CModuleEduSch : public CProgramModuleT<CDBEduSch>
{
public:
    CModuleEduSch();

    // The timetables the class records of the query are planned from, read as QueryItems
    // reads them for that (bNoImages) but without the figures of their own class records
    // (how many, how many held, the first and the latest), which no class record shows and
    // which cost a timetable its whole history; the receipt figures of the student lines,
    // which the planned lines carry, are read unless bReceiptFigures is false; without bTitles
    // the links are left untitled (checked and ordered all the same).
    bool QueryToPlan(CXArray& items, const CXMap& query, bool bReceiptFigures = true, bool bTitles = true);
    bool IsChildListQuery(const CXMap& query) const override;
    int MakeRelateQuery(const CXArray& items, int command, CXMap& query, const CXItem& user) const override;
    void AddQuickQueries(CXArray& schemes) override;
    int GetMaxQueryDate() const override;
    QString GetItemTitleSql() const override;

    // The module's own conditions for the keys present in the query, appended. Only integers
    // reach the SQL. The light read (class-record generation) also finds a person's
    // timetables through his class-record lines.
    static void AddEduSchConditions(QStringList& conditions, const CXMap& query, bool bLight);
    // The one student key 321 names, else 0.
    static int SingleStudent(const CXMap& query);

    // The two pickers of the batch add: the enabled packages of the timetable's course,
    // then the students who enrolled with the chosen package (key 1, found here: the key
    // carries IDs only) without those the timetable lists (key 2).
    static CXMap BatchPackageQuery(const CDBEduSch& sch);
    static CXMap BatchStudentQuery(const CDBEduSch& sch, int chargeId);

    // The names the timetables' statements are read with: one student's lines (student not
    // 0), and the class-record or receipt figures left out.
    static XSqlNameMap ReadNames(int student, bool bClassFigures, bool bReceiptFigures);

protected:
    bool ReadQuery(CXArray& items, CXMap query, bool bNoImages, bool bExpectOne, XPageRead* page) override;
    bool ReadTimetables(CXArray& items, const CXMap& query, bool bNoImages, bool bExpectOne, bool bClassFigures,
                        bool bReceiptFigures, bool bTitles = true, XPageRead* page = nullptr);
};
