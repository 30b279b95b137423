#pragma once

#include "CDBStudent.h"
#include "CModulePersonT.h"

#include <QtCore/QStringList>

// The students as a module: listed, found, filtered and edited on the desktop, and found by
// the desktop and web logins through the hidden keys IDC_TITLE (phone, identity card or
// name) and QKEY_PHONE_ACCOUNT (phone).
class CModuleStudent : public CModulePersonT<CDBStudent>
{
public:
    CModuleStudent();

    void AddQuickQueries(CXArray& schemes) override;
    QString GetItemTitleSql() const override;

    // The student module's own conditions for the keys present in the query, appended.
    // Every list key becomes a list of integers (query maps also come from web requests).
    static void AddStudentConditions(QStringList& conditions, const CXMap& query);
    // The login keys IDC_TITLE and QKEY_PHONE_ACCOUNT as "ID IN (...)" of the students the
    // text finds through bound lookups (phone, identity card or exact name, by the text's
    // kind); the text itself never becomes SQL. False after a reported database failure.
    static bool AddLoginConditions(CXDBSession& session, QStringList& conditions, const CXMap& query);
    // SQL 440 as prepared: (StudentID, CourseID, ItemStatus) per course line.
    static QString CourseLineSql();
    // the page's order from the latest activity alone; its students' figures of theirs alone
    bool GetPageReadNames(XSqlNameMap& names, const QList<int>* pageIds, const QString& statement) const override;

protected:
    bool ReadQuery(CXArray& items, CXMap query, bool bNoImages, bool bExpectOne, XPageRead* page) override;
    // receipts, timetables and class records through the student's course lines
    int HasRelated(const CDBStudent& student, int command) const override;
};
