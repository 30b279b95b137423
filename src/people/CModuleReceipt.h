#pragma once

#include "CDBReceipt.h"
#include "CModule.h"

// The enrolment receipts: issued from the ribbon, found by date, student, course, package,
// adjustment, alteration, status and the user who issued them.
class CModuleReceipt : public CProgramModuleT<CDBReceipt>
{
public:
    CModuleReceipt();

    QString GetKeyFormat() const override;
    // A receipt linked from elsewhere (a class line, a collection) is titled by its number.
    QString GetItemTitleSql() const override;
    void AddQuickQueries(CXArray& schemes) override;
    int MakeRelateQuery(const CXArray& items, int command, CXMap& query, const CXItem& user) const override;

    // The receipt module's own conditions for the keys present in the query, appended.
    static void AddReceiptConditions(QStringList& conditions, const CXMap& query);
    // A list of every receipt reads its figures through the view computed for the whole school
    // at once; its page's light rows, which show no figure, through the view that computes
    // each receipt's own. False for a list read through the latter already.
    bool GetPageReadNames(XSqlNameMap& names, const QList<int>* pageIds, const QString& statement) const override;

protected:
    bool ReadQuery(CXArray& items, CXMap query, bool bNoImages, bool bExpectOne, XPageRead* page) override;
};
