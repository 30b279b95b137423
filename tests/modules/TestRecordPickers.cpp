/*
 * Tests the course record pickers. The single-record picker finds by text and by pinyin initials,
 * logs every find, reports a miss and passes its newest find text to the next picker. The
 * multi-record picker moves rows between its candidate and chosen lists and can reset them. The
 * tests also cover the seam other code uses to open both pickers. The fixture seeds four courses
 * whose insert order gives the IDs 1 to 4 the tests rely on. m_ui records UI calls, and its
 * onModal callback acts as the user while a dialog runs modally.
 */
#include "CDlgSelMul.h"
#include "CDlgSelOne.h"
#include "CXEditCtrl.h"
#include "CXLinkCtrl.h"
#include "CXListCtrl.h"
#include "CommandIds.h"
#include "DialogIds_Modules.h"
#include "XCtrlProps.h"
#include "XWinStyles.h"
#include "CDialogPickers.h"
#include "EditFrame.h"
#include "ModuleHooks.h"
#include "ProgramSeams.h"
#include "XRecordPickers.h"
#include "RecordDbFixture.h"
#include "XUi.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLineEdit>

namespace {

class RecordPickers_ : public RecordDb
{
protected:
    void SetUp() override
    {
        RecordDb::SetUp();
        // m_user belongs to the fixture, so TearDown clears this pointer before the fixture goes
        // away.
        CFakeAppServices::Installed().user = &m_user;
        // Inserted in this order, 钢琴, 小提琴, 声乐 and 舞蹈 get IDs 1, 2, 3 and 4. Later checks such as
        // ID 4 or m_selIDs {2} depend on that.
        ASSERT_TRUE(Exec(
            QStringLiteral("INSERT INTO TB_TEST_COURSE (RecordName) VALUES ('钢琴'),('小提琴'),('声乐'),('舞蹈')")));
    }
    void TearDown() override
    {
        CFakeAppServices::Installed().user = nullptr;
        RecordDb::TearDown();
    }
    // Returns names in list row order, so comparisons check order as well as content.
    static QStringList Names(const CXListCtrl& list)
    {
        QStringList names;
        for (int i = 0; i < list.GetItemCount(); ++i)
            names << list.GetItemData(i)->m_strName;
        return names;
    }
    // Counts the find rows in the operation log, one per find.
    int FindRows() { return Count(QStringLiteral("SELECT COUNT(*) FROM TB_OPERLOG WHERE TypeID=%1").arg(OPER_FIND)); }
    XUiTestHooks m_ui;
};

} // namespace

TEST_F(RecordPickers_, OnePickedByTextAndByPinyinInitials)
{
    // The second argument is the starting record ID.
    CDlgSelOne dlg(MDU_COURSE, 99); // not among the candidates: nothing selected
    ASSERT_TRUE(dlg.Create());
    ASSERT_EQ(dlg.m_list->GetItemCount(), 4);
    EXPECT_EQ(dlg.m_list->GetSelectedCount(), 0);

    auto* find = qobject_cast<QLineEdit*>(dlg.GetDlgItem(ID_FIND_WHAT));
    // Pinyin initials also match a name, not only its literal text.
    find->setText(QStringLiteral("xtq")); // 小提琴
    dlg.OnFindNext();
    ASSERT_EQ(dlg.m_list->GetSelectedCount(), 1);
    EXPECT_EQ(dlg.m_list->GetItemData(dlg.m_list->GetFirstSelected())->m_strName, QStringLiteral("小提琴"));
    find->setText(QStringLiteral("钢"));
    dlg.OnFindNext();
    EXPECT_EQ(dlg.m_list->GetItemData(dlg.m_list->GetFirstSelected())->m_strName, QStringLiteral("钢琴"));
    // Moves the clock 0.01 day on, so the 吉他 find is logged later than the two before it.
    XClock::SetFixed(XDateTime(m_now.Day() + 0.01)); // the newest find
    find->setText(QStringLiteral("吉他"));
    // the find edit's own button finds the next match
    auto* edit = dynamic_cast<CXEditCtrl*>(dlg.GetDlgItem(ID_FIND_WHAT));
    ASSERT_TRUE(edit);
    // The button's find is posted rather than run at once, so sendPostedEvents is needed before
    // checking its effect.
    edit->Buttons().OnButton(ID_EDIT_FIND);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(dlg.m_strFind, QStringLiteral("吉他"));
    // The three rows come from xtq, 钢 and 吉他.
    EXPECT_EQ(FindRows(), 3) << "a find without a match is logged too";
    ASSERT_FALSE(m_ui.Calls(QStringLiteral("MessageBox")).empty()); // a balloon once the dialog shows
    EXPECT_EQ(m_ui.Calls(QStringLiteral("MessageBox")).back().text, QStringLiteral("没有找到 吉他。"));

    // the list's OK button ends the dialog with the selected row
    dlg.m_list->DispatchCommand(IDOK);
    // The failed 吉他 find left the selection on 钢琴, which is what OK returns.
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.m_pItem->m_strName, QStringLiteral("钢琴"));

    // The newest find becomes the next picker's first find text.
    CDlgSelOne next(MDU_COURSE, 0);
    EXPECT_EQ(next.m_strFind, QStringLiteral("吉他"));
}

TEST_F(RecordPickers_, SeveralPickedMovedBackAndReset)
{
    CDlgSelMul dlg(MDU_COURSE);
    dlg.m_selIDs = {2, 42}; // 42 is outside the query and is lost
    ASSERT_TRUE(dlg.Create());
    // Chosen rows come from m_selIDs, and the remaining candidates stay in ID order.
    EXPECT_EQ(Names(*dlg.m_chosenList), QStringList{QStringLiteral("小提琴")});
    EXPECT_EQ(Names(*dlg.m_list),
              (QStringList{QStringLiteral("钢琴"), QStringLiteral("声乐"), QStringLiteral("舞蹈")}));
    EXPECT_FALSE(dlg.GetDlgItem(IDC_MOVE_UP)->isEnabled());

    dlg.m_list->SetItemSelected(0, true);
    dlg.UpdateControls();
    EXPECT_TRUE(dlg.GetDlgItem(IDC_MOVE_DOWN)->isEnabled());
    EXPECT_FALSE(dlg.GetDlgItem(IDC_MOVE_UP)->isEnabled());
    // The picked row is appended after the already chosen 小提琴, not sorted by ID.
    dlg.OnChoose();
    EXPECT_EQ(Names(*dlg.m_chosenList), (QStringList{QStringLiteral("小提琴"), QStringLiteral("钢琴")}));
    // and back: at the end of the candidates
    dlg.m_chosenList->clearSelection();
    dlg.m_chosenList->SetItemSelected(0, true);
    // Removing 小提琴 appends it to the candidates instead of restoring its ID position.
    dlg.OnRemove();
    EXPECT_EQ(Names(*dlg.m_list),
              (QStringList{QStringLiteral("声乐"), QStringLiteral("舞蹈"), QStringLiteral("小提琴")}));
    // Reset rebuilds both lists from m_selIDs, undoing both moves.
    dlg.OnReset();
    EXPECT_EQ(Names(*dlg.m_chosenList), QStringList{QStringLiteral("小提琴")});
    EXPECT_EQ(Names(*dlg.m_list),
              (QStringList{QStringLiteral("钢琴"), QStringLiteral("声乐"), QStringLiteral("舞蹈")}));

    qobject_cast<QAbstractButton*>(dlg.GetDlgItem(IDOK))->click();
    ASSERT_EQ(dlg.m_result.GetSize(), 1);
    EXPECT_EQ(dlg.m_result[0]->m_strName, QStringLiteral("小提琴"));
}

TEST_F(RecordPickers_, OkWithoutAChoiceStaysOpenAndTheSeamRunsThePickers)
{
    CDlgSelMul dlg(MDU_COURSE);
    ASSERT_TRUE(dlg.Create());
    // With nothing chosen, OK produces no result and the dialog does not end with IDOK.
    qobject_cast<QAbstractButton*>(dlg.GetDlgItem(IDOK))->click();
    EXPECT_TRUE(dlg.m_result.GetSize() == 0);
    EXPECT_NE(dlg.result(), IDOK);

    InstallModuleLayerSeams();
    // The single picker gets row 3, which is ID 4 with no starting record. The multi picker
    // chooses candidate row 1, ID 2, because nothing starts chosen.
    m_ui.onModal = [](QDialog* d) {
        auto* one = qobject_cast<CDlgSelOne*>(d);
        if (one)
            one->m_list->SelectOnly(3);
        else
            static_cast<CDlgSelMul*>(d)->m_list->SetItemSelected(1, true), static_cast<CDlgSelMul*>(d)->OnChoose();
        qobject_cast<QAbstractButton*>(static_cast<CXDialogEx*>(d)->GetDlgItem(IDOK))->click();
        return d->result();
    };
    CXBase chosen;
    ASSERT_EQ(RecordPickers().ChooseOne(m_course, CXMap(), 0, chosen), IDOK);
    EXPECT_EQ(chosen.m_nID, 4);
    CXArray many(nullptr, true);
    ASSERT_EQ(RecordPickers().ChooseMany(m_course, CXMap(), {}, many), IDOK);
    ASSERT_EQ(many.GetSize(), 1);
    EXPECT_EQ(many[0]->m_nID, 2);
    // Clears the seam so later tests do not open pickers through it.
    SetRecordPickers(nullptr);
}

TEST_F(RecordPickers_, LinkListStartsThePickerWithItsLinksChosen)
{
    InstallModuleLayerSeams();
    CXLinkCtrl link;
    SetCtrlProps(&link, MDU_COURSE, QStringLiteral("SysLink"), 0, WS_EX_CLIENTEDGE);
    link.setText(QStringLiteral("<a href=\"xl:328:3\">声乐</a> <a href=\"xl:328:1\">钢琴</a>"));
    QStringList startedWith;
    int startedAt = -1;
    // For the single picker, records the starting record and cancels. For the multi picker,
    // records the starting chosen names and adds 舞蹈. With 钢琴 and 声乐 already chosen, 舞蹈 is
    // candidate row 1, after 小提琴.
    m_ui.onModal = [&](QDialog* d) {
        if (auto* one = qobject_cast<CDlgSelOne*>(d)) {
            startedAt = one->m_list->GetSelectedCount() == 1
                            ? one->m_list->GetItemData(one->m_list->GetFirstSelected())->m_nID
                            : 0;
            return int(IDCANCEL);
        }
        auto* many = static_cast<CDlgSelMul*>(d);
        startedWith = Names(*many->m_chosenList);
        many->m_list->SelectOnly(1); // 舞蹈
        many->OnChoose();
        many->m_list->DispatchCommand(IDOK);
        return d->result();
    };
    link.OnCommand(ID_LINK_SELECTMANY);
    // The link text lists 声乐 before 钢琴, yet the chosen list starts with 钢琴 (ID 1).
    EXPECT_EQ(startedWith, (QStringList{QStringLiteral("钢琴"), QStringLiteral("声乐")})) << "in the order read";
    // The link text is rewritten from the picker's result in chosen order, with the newly picked
    // 舞蹈 last.
    EXPECT_EQ(link.text(), QStringLiteral("<a href=\"xl:328:1\">钢琴</a> <a href=\"xl:328:3\">声乐</a> "
                                          "<a href=\"xl:328:4\">舞蹈</a>"));

    link.setText(QStringLiteral("<a href=\"xl:328:3\">声乐</a>"));
    // The picker is cancelled here, so only startedAt is checked.
    link.OnCommand(ID_LINK_SELECT);
    EXPECT_EQ(startedAt, 3) << "the one-record picker starts at the linked record";
    SetRecordPickers(nullptr);
}
