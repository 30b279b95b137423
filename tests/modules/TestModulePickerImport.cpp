/*
 * Tests two dialogs over a database fixture. The first is the module picker, which lists the
 * modules the current user may reach and needs one selected row before OK. The second is the
 * import preview, which marks records with duplicate names through their alert text and removes
 * the marked records when OK is pressed. The PickerImport fixture registers the query-scheme and
 * order modules and installs m_user as the current user, then undoes both in reverse order on
 * tear-down. Each test shapes the user's rights or the import list before calling Create.
 */
#include "CDBPrjOrder.h"
#include "CDBPrjQuery.h"
#include "CDlgImportInfo.h"
#include "CDlgSelModule.h"
#include "CModulePrjOrder.h"
#include "CModulePrjQuery.h"
#include "CXListCtrl.h"
#include "CommandIds.h"
#include "RecordDbFixture.h"
#include "XUi.h"

#include <QtWidgets/QAbstractButton>

namespace {

class PickerImport : public RecordDb
{
protected:
    void SetUp() override
    {
        RecordDb::SetUp();
        RegisterModule(&m_queries);
        RegisterModule(&m_orders);
        CFakeAppServices::Installed().user = &m_user;
    }
    void TearDown() override
    {
        // Clears the current user before the modules go, since m_user is destroyed with the
        // fixture.
        CFakeAppServices::Installed().user = nullptr;
        UnregisterModule(&m_orders);
        UnregisterModule(&m_queries);
        RecordDb::TearDown();
    }
    // Makes a course record whose m_nSubID serves only as a tag for finding the item again after
    // the dialog removes others.
    static CXItem* Course(const char* name, int row)
    {
        auto* c = new CTestCourse;
        c->m_strName = QString::fromUtf8(name);
        c->m_nSubID = row;
        return c;
    }
    CModulePrjQuery m_queries;
    CModulePrjOrder m_orders;
    XUiTestHooks m_ui;
};

} // namespace

TEST_F(PickerImport, ModulePickerListsVisibleModulesAndNeedsOneRow)
{
    // An operator granted queries on courses only.
    m_user.RightRole() = ROLE_OPERATOR;
    // Rights are stored as XML keyed by module. Here only the course module has an entry,
    // RIGHT_QRY, so course must be listed while the scheme, order and charge modules are not.
    CXMap rights;
    rights.SetText(MDU_COURSE, QString::number(RIGHT_QRY));
    m_user.RightData() = rights.ToXml();
    CDlgSelModule dlg;
    ASSERT_TRUE(dlg.Create());
    QList<int> ids;
    for (const CXItem* item : dlg.m_items)
        ids << item->m_nMduID;
    EXPECT_FALSE(ids.contains(MDU_PRJQUERY));
    EXPECT_FALSE(ids.contains(MDU_PRJORDER));
    EXPECT_FALSE(ids.contains(MDU_CHARGE));
    ASSERT_TRUE(ids.contains(MDU_COURSE));

    // OK starts disabled. Selecting one row and rerunning UpdateControls enables it, and clicking
    // it stores that row's module ID.
    EXPECT_FALSE(dlg.GetDlgItem(IDOK)->isEnabled());
    dlg.m_list->SelectOnly(0);
    dlg.UpdateControls();
    ASSERT_TRUE(dlg.GetDlgItem(IDOK)->isEnabled());
    const int first = dlg.m_list->GetItemData(0)->m_nMduID;
    qobject_cast<QAbstractButton*>(dlg.GetDlgItem(IDOK))->click();
    EXPECT_EQ(dlg.m_nMduID, first);
}

TEST_F(PickerImport, ImportPreviewMarksDuplicatesAndDropsErrorsOnOk)
{
    CDlgImportInfo dlg(MDU_COURSE);
    // Rows 2 and 4 share a name, and rows 5 and 6 both have an empty name. The check on index 3
    // shows that an empty name is not marked as a duplicate of another empty name.
    dlg.m_items.AddAdopted(Course("钢琴", 2));
    dlg.m_items.AddAdopted(Course("声乐", 3));
    dlg.m_items.AddAdopted(Course("钢琴", 4));
    dlg.m_items.AddAdopted(Course("", 5));
    dlg.m_items.AddAdopted(Course("", 6));
    ASSERT_TRUE(dlg.Create());
    EXPECT_TRUE(dlg.m_items[0]->GetAlertText().contains(QStringLiteral("存在名称或编号重复的项目！")));
    EXPECT_TRUE(dlg.m_items[2]->GetAlertText().contains(QStringLiteral("存在名称或编号重复的项目！")));
    EXPECT_FALSE(dlg.m_items[3]->GetAlertText().contains(QStringLiteral("存在名称或编号重复的项目！")));
    // A second pass over the same records does not pile the messages up.
    dlg.UpdateControls();
    EXPECT_EQ(dlg.m_items[0]->GetAlertText().count(QStringLiteral("存在名称")), 1);

    // On OK, the marked rows 2 and 4 are gone from m_items while the unique row 3 stays.
    qobject_cast<QAbstractButton*>(dlg.GetDlgItem(IDOK))->click();
    EXPECT_EQ(dlg.result(), IDOK);
    QList<int> rows;
    for (const CXItem* item : dlg.m_items)
        rows << item->m_nSubID;
    EXPECT_FALSE(rows.contains(2));
    EXPECT_FALSE(rows.contains(4));
    EXPECT_TRUE(rows.contains(3));

    // With no items, OK does not close the dialog with IDOK.
    CDlgImportInfo empty(MDU_COURSE);
    ASSERT_TRUE(empty.Create());
    qobject_cast<QAbstractButton*>(empty.GetDlgItem(IDOK))->click();
    EXPECT_NE(empty.result(), IDOK);
}

TEST_F(PickerImport, DeletingOneOfTwoDuplicatesByTheListButtonClearsTheOthersMark)
{
    CDlgImportInfo dlg(MDU_COURSE);
    dlg.m_items.AddAdopted(Course("钢琴", 2));
    dlg.m_items.AddAdopted(Course("钢琴", 4));
    ASSERT_TRUE(dlg.Create());
    ASSERT_TRUE(dlg.m_items[0]->GetAlertText().contains(QStringLiteral("存在名称或编号重复的项目！")));
    // Finds the row tagged 4 through its item data, so the test does not depend on the list's
    // display order.
    for (int i = 0; i < dlg.m_list->GetItemCount(); ++i)
        if (dlg.m_list->GetItemData(i)->m_nSubID == 4)
            dlg.m_list->SelectOnly(i);
    ASSERT_TRUE(dlg.m_list->DispatchCommand(ID_EDIT_DELETE)); // the confirmation answers OK
    // Deleting one of the pair leaves a single item, and the survivor's duplicate mark is cleared.
    ASSERT_EQ(dlg.m_items.GetSize(), 1);
    EXPECT_EQ(dlg.m_items[0]->m_nSubID, 2);
    EXPECT_FALSE(dlg.m_items[0]->GetAlertText().contains(QStringLiteral("存在名称或编号重复的项目！")));
}
