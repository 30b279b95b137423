#pragma once

#include "CDBTeacher.h"
#include "CModulePersonT.h"

#include <QtCore/QStringList>

// The teachers as a module: listed, found, filtered and edited on the desktop, and the
// users the desktop and web logins find (hidden keys IDC_TITLE and QKEY_PHONE_ACCOUNT).
class CModuleTeacher : public CModulePersonT<CDBTeacher>
{
public:
    CModuleTeacher();

    void AddQuickQueries(CXArray& schemes) override;
    QString GetItemTitleSql() const override;

    // The teacher module's own conditions for the keys present in the query, appended.
    // Dates become day numbers and every list key a list of integers (query maps also come
    // from web requests); no text of the query reaches the SQL.
    static void AddTeacherConditions(QStringList& conditions, const CXMap& query);
    // SQL 442 as prepared: (TeacherID, CourseID) per course a teacher teaches.
    static QString TeacherCourseSql();

    // The query of the users who may log in on the desktop: operators and administrators,
    // enabled, still employed here tomorrow; with a text, only the one it names (phone
    // number, identity-card number or exact name). With phoneOnly, the ordinary users who
    // may log in on a phone alone, otherwise alike.
    static CXMap LoginQuery(const QString& userText = QString(), bool phoneOnly = false);
    // Reads the login users (LoginQuery) into the array; false after a reported failure.
    bool ReadLoginUsers(CXArray& users, const QString& userText = QString(), bool phoneOnly = false);
    // Whether the teacher as read may log in on the desktop: role operator or administrator,
    // enabled, and an employment here that is open or ends after today.
    static bool CanLogIn(const CDBTeacher& teacher);

protected:
    bool ReadQuery(CXArray& items, CXMap query, bool bNoImages, bool bExpectOne, XPageRead* page) override;
    // class records, timetables and wages from the teacher's own figures
    int HasRelated(const CDBTeacher& teacher, int command) const override;
    // wages are asked for over the current year
    void AddRelateDates(int command, CXMap& query) const override;
};
