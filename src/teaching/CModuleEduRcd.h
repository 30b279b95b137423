#pragma once

#include "CDBEduRcd.h"
#include "CModule.h"

// The class records: a query reads the stored records of the period, generates the planned
// ones from the timetables that apply and lays the stored ones over them. Planned records are
// never stored in advance.
class CModuleEduRcd : public CProgramModuleT<CDBEduRcd>
{
public:
    CModuleEduRcd();

    bool QueryItems(CXArray& items, CXMap query, bool bNoImages, bool bExpectOne) override;
    // Reads the list in full only from the earliest day the page shows on; a page of list rows
    // reads the list once without what its rows do not show.
    bool QueryPage(CXArray& items, const CXMap& query, XListPage& page) override;
    bool IsChildListQuery(const CXMap& query) const override;
    void AddQuickQueries(CXArray& schemes) override;
    int GetMaxQueryDate() const override;
    QString GetItemTitleSql() const override;
    bool RecordsTitleThemselves() const override { return true; }

    // The conditions on stored class records; the designated student's ID, or 0.
    QStringList BuildConditions(const CXMap& query, int* designated) const;
    // The names the class records' statements are read with: one student's lines (student not
    // 0), and the receipt figures of the student lines left out.
    static XSqlNameMap ReadNames(int student, bool bReceiptFigures);
    // The query for the timetables the period's planned records come from.
    static CXMap TimetableQuery(const CXMap& query, int designated);
    // The day of every record of the list the query gives, worked out from the records' and
    // timetables' own rows and the people of their lines; false when that cannot be done
    // here (a find text, a failed read): the whole list is read then.
    bool ListDays(const CXMap& query, QList<int>& days) const;

private:
    // QueryItems; without the receipt figures of the student lines (which read as none) when
    // bReceiptFigures is false: no list row of a class record shows them. Without bTitles the
    // records are in the list's order but neither titled nor validated (TitleRecords does it
    // for those shown).
    bool ReadList(CXArray& items, const CXMap& query, bool bNoImages, bool bExpectOne, bool bReceiptFigures,
                  bool bTitles);
    // QueryPage for list rows: the whole list read without what no row shows, then the page's
    // records titled. One pass: the light rows would cost as much as the list itself.
    bool QueryRowsPage(CXArray& items, const CXMap& query, XListPage& page);
    // What ReadList does to the records it read once they are in order: their link titles,
    // their lines' order and their messages.
    bool TitleRecords(CXDBSession& session, CXArray& records);
};
