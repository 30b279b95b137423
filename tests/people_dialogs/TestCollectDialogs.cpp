/*
 * Drives the general receipt edit page and its item dialog against the fixture school's database.
 * SetUp installs a page maker for the receipt module, so CreateEditDialog builds a
 * CDlgEditCollect, and makes the fixture user the current user. TearDown undoes both before the
 * school's own teardown. Open loads a stored receipt by id, or none for a new one, then creates
 * and shows its frame. AnswerItemDialog scripts the next modal runs and must be set before the
 * command that opens the item dialog; the tests then check the list, the total label and the rows
 * the save writes.
 */
#include "CDBCollect.h"
#include "CDlgEdit.h"
#include "CDlgEditCollect.h"
#include "CDlgEditCollectItem.h"
#include "CFakeAppServices.h"
#include "CXCmd.h"
#include "CXListCtrl.h"
#include "CommandIds.h"
#include "DialogIds.h"
#include "DialogIds_People.h"
#include "EditFrame.h"
#include "FixtureSchool.h"
#include "QueryKeys.h"
#include "RecordWriter.h"
#include "XUi.h"

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <memory>

namespace {

class CollectDialogs : public SchoolTest
{
protected:
    void SetUp() override
    {
        SchoolTest::SetUp();
        SetEditPageMaker(MDU_COLLECT, [](bool bNew, const CXItem* item) -> std::unique_ptr<CXDialogEx> {
            return std::make_unique<CDlgEditCollect>(bNew, item);
        });
        CFakeAppServices::Installed().user = &FixtureUser();
    }
    void TearDown() override
    {
        // An empty maker removes the one installed in SetUp, and the user pointer is dropped while
        // the school still exists.
        SetEditPageMaker(MDU_COLLECT, {});
        CFakeAppServices::Installed().user = nullptr;
        SchoolTest::TearDown();
    }

    std::unique_ptr<CDlgEdit> Open(int id)
    {
        CXArray items(nullptr, true);
        // An id of 0 means a new receipt: no query is run, the frame gets a null item and bNew is
        // true.
        if (id) {
            CXMap query;
            query.SetText(QKEY_IDS, QString::number(id));
            // EXPECT rather than ASSERT, since an ASSERT cannot return from a function that yields
            // a value.
            EXPECT_TRUE(FindModule(MDU_COLLECT)->QueryItems(items, query, false, true));
        }
        std::unique_ptr<CDlgEdit> frame(
            CreateEditDialog(*FindModule(MDU_COLLECT), id == 0, id ? items.GetAt(0) : nullptr));
        // Create builds the controls before show; a null frame is returned as is for the caller's
        // ASSERT.
        if (frame) {
            frame->Create();
            frame->show();
        }
        return frame;
    }
    static CDlgEditCollect* Page(CDlgEdit& frame) { return static_cast<CDlgEditCollect*>(frame.m_pages[0]); }
    // qobject_cast gives null for a missing control or one of another type, which lets SetText try
    // a line edit and then a combo box.
    template <class W> static W* Ctrl(CXDialogEx& dlg, int id) { return qobject_cast<W*>(dlg.GetDlgItem(id)); }
    static void SetText(CXDialogEx& dlg, int id, const QString& text)
    {
        if (auto* edit = Ctrl<QLineEdit>(dlg, id))
            edit->setText(text);
        else if (auto* combo = Ctrl<QComboBox>(dlg, id))
            combo->setEditText(text);
        else
            ADD_FAILURE() << "no text control " << id;
    }

    // The item dialog as the user fills it: the amount it showed, then OK.
    struct XItemInput
    {
        QString content, unit, num, price;
        QString shownAmount;
    };
    void AnswerItemDialog(XItemInput& input)
    {
        // The lambda captures input by reference, so the caller's input must outlive every modal
        // run it answers; the amount is written back into it.
        m_ui.onModal = [&input](QDialog* d) {
            auto* dlg = dynamic_cast<CDlgEditCollectItem*>(d);
            // Any other modal dialog is cancelled.
            if (!dlg)
                return int(IDCANCEL);
            dlg->show(); // a refusal shows its balloon at a visible control
            SetText(*dlg, IDC_CONTENT, input.content);
            SetText(*dlg, IDC_UNIT, input.unit);
            SetText(*dlg, IDC_PAY_NUM, input.num);
            SetText(*dlg, IDC_UNIT_PRICE, input.price);
            // The amount is recomputed from the typed number and price before it is read, e.g. 2
            // and 100 give ¥200.00.
            dlg->UpdateControls();
            input.shownAmount = Ctrl<QLineEdit>(*dlg, IDC_PRICE)->text();
            Ctrl<QPushButton>(*dlg, IDOK)->click();
            // A refused OK leaves the dialog not accepted, so no line is added.
            return dlg->result();
        };
    }

    XUiTestHooks m_ui;
};

// The general receipt page issues a receipt: items added through their dialog (one refused
// for want of a unit), the total following them, and the save numbering it.
TEST_F(CollectDialogs, PageIssuesAReceiptWithItemsAddedInTheirDialog)
{
    auto frame = Open(0);
    ASSERT_TRUE(frame);
    CDlgEditCollect* page = Page(*frame);
    ASSERT_TRUE(page->m_list);
    EXPECT_EQ(page->Template()->caption, QStringLiteral("基本信息"));

    // The second step has no unit and is refused, so the count stays at 1; the third repeats it
    // with a unit and makes it 2.
    const struct
    {
        XItemInput input;
        const char* amount; // shown in the item dialog
        int lines;          // in the list afterwards
    } steps[] = {
        {{QStringLiteral("立式钢琴 UP-121"), QStringLiteral("台"), QStringLiteral("1"), QStringLiteral("12000")},
         "¥12,000.00",
         1},
        {{QStringLiteral("电子节拍器"), QString(), QStringLiteral("2"), QStringLiteral("100")}, "¥200.00", 1},
        {{QStringLiteral("电子节拍器"), QStringLiteral("台"), QStringLiteral("2"), QStringLiteral("100")},
         "¥200.00",
         2},
        {{QStringLiteral("钢琴基础教程"), QStringLiteral("本"), QStringLiteral("1"), QStringLiteral("13")},
         "¥13.00",
         3},
    };
    for (const auto& s : steps) {
        // A fresh copy per step, which the scripted dialog fills during the add command below.
        XItemInput input = s.input;
        AnswerItemDialog(input);
        // the list routes its add command to the page
        ASSERT_TRUE(page->m_list->OnCmdMsg(ID_LIST_ADDITEM, XCN_COMMAND, nullptr));
        EXPECT_EQ(input.shownAmount, QString::fromUtf8(s.amount));
        EXPECT_EQ(page->m_list->GetItemCount(), s.lines);
    }
    // the item without a unit was refused in its dialog
    ASSERT_FALSE(m_ui.Calls(QStringLiteral("Balloon")).empty());
    EXPECT_EQ(m_ui.Calls(QStringLiteral("Balloon"))[0].text, QStringLiteral("请输入单位！"));
    // 12000 + 2 x 100 + 13
    EXPECT_EQ(Ctrl<QLabel>(*page, IDC_PRICE)->text(), QStringLiteral("¥12,213.00"));

    SetText(*page, IDC_PAYER, QStringLiteral("李小雨妈妈"));
    SetText(*page, IDC_PAY_TYPE, QStringLiteral("支付宝"));
    // The frame is enlarged to at least 640×480 before the grab; the check is only that the image
    // was written.
    frame->resize(frame->size().expandedTo(QSize(640, 480)));
    QApplication::processEvents();
    EXPECT_TRUE(frame->grab().save(QStringLiteral("/tmp/collect-page.png")));
    Ctrl<QPushButton>(*frame, IDOK)->click();
    // The newest receipt row is the one this save wrote.
    EXPECT_EQ(QueryText(QStringLiteral("SELECT KeyName||'|'||Payer||'|'||PayType FROM TB_COLLECT WHERE ID=(SELECT "
                                       "MAX(ID) FROM TB_COLLECT)")),
              QStringLiteral("T260005|李小雨妈妈|支付宝"));
    // The sum is scaled by 100 and rounded to an integer, so 12213.00 compares as 1221300 without
    // float text.
    EXPECT_EQ(QueryText(QStringLiteral("SELECT CAST(ROUND(SUM(PayNum*UnitPrice)*100) AS INTEGER) FROM TB_COLLECT_ITEM "
                                       "WHERE CollectID=(SELECT MAX(ID) FROM TB_COLLECT)")),
              QStringLiteral("1221300"));
}

// Modify works on the one selected line; a copy made from a receipt saves lines of its own.
TEST_F(CollectDialogs, ModifyOneLineAndCopyAsNew)
{
    // Declared outside the block so the copy outlives the frame; it is built while the page still
    // exists.
    std::unique_ptr<CDlgEditCollect> copy;
    {
        auto frame = Open(m_school.c1);
        ASSERT_TRUE(frame);
        CDlgEditCollect* page = Page(*frame);
        ASSERT_EQ(page->m_list->GetItemCount(), 3);
        CXCmd modify(ID_EDIT_MODIFY);
        page->m_list->SetItemSelected(0, true);
        page->m_list->SetItemSelected(1, true);
        // With two lines selected, modify is disabled; with one, it is enabled.
        page->OnUpdateModifyItem(&modify);
        EXPECT_FALSE(modify.m_bEnabled);
        page->m_list->SetItemSelected(0, false);
        page->OnUpdateModifyItem(&modify);
        EXPECT_TRUE(modify.m_bEnabled);
        const CXItem* line = page->m_list->GetItemData(page->m_list->GetFirstSelected());
        XItemInput input{line->m_strMemo, QStringLiteral("台"), QStringLiteral("3"), QStringLiteral("100")};
        AnswerItemDialog(input);
        // a saved receipt opens locked: its line can be looked at, not changed
        page->OnModifyItem();
        // While locked the typed 3 and 100 do not take, so the dialog still shows the stored 2 ×
        // 100 and the total is unchanged.
        EXPECT_EQ(input.shownAmount, QStringLiteral("¥200.00"));
        EXPECT_EQ(Ctrl<QLabel>(*page, IDC_PRICE)->text(), QStringLiteral("¥12,213.00"));
        frame->OnUnlock(); // 编辑 ..., confirmed by the scripted answer
        page->OnModifyItem();
        EXPECT_EQ(input.shownAmount, QStringLiteral("¥300.00"));
        EXPECT_EQ(Ctrl<QLabel>(*page, IDC_PRICE)->text(), QStringLiteral("¥12,313.00")); // 12000 + 3 x 100 + 13
        // The modify replaced the line in place rather than adding one.
        EXPECT_EQ(page->m_collect.m_items.GetSize(), 3);

        // copy as new, from the page's receipt as it stands
        copy = std::make_unique<CDlgEditCollect>(true, &page->m_collect);
    }
    // A new copy clears the receipt id and name and every line id, so the save inserts new rows
    // instead of taking over the original's.
    EXPECT_EQ(copy->m_collect.m_nID, 0);
    EXPECT_TRUE(copy->m_collect.m_strName.isEmpty());
    for (const CXItem* line : copy->m_collect.m_items)
        EXPECT_EQ(line->m_nID, 0);
    // The check before a store runs first, as a save from the page would.
    copy->m_collect.Validate(&FixtureUser(), true);
    ASSERT_TRUE(SaveItem(nullptr, &copy->m_collect, nullptr, FixtureUser()));
    // the original's three rows stay its own (the modify above was not saved)
    EXPECT_EQ(QueryText(QStringLiteral("SELECT COUNT(*)||'|'||CAST(ROUND(SUM(PayNum*UnitPrice)*100) AS INTEGER) FROM "
                                       "TB_COLLECT_ITEM WHERE CollectID=%1")
                            .arg(m_school.c1)),
              QStringLiteral("3|1221300"));
    // The save set the copy's id; three lines now belong to it.
    EXPECT_EQ(
        QueryText(QStringLiteral("SELECT COUNT(*) FROM TB_COLLECT_ITEM WHERE CollectID=%1").arg(copy->m_collect.m_nID)),
        QStringLiteral("3"));
}

} // namespace
