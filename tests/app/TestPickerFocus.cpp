// Choosing windows open ready for the keyboard: a picker with the focus in its find box, the
// printer chooser in its list, where Down and Enter choose a printer.
#include "CDlgSelMul.h"
#include "CDlgSelOne.h"
#include "CDlgSelPrinter.h"
#include "CXListCtrl.h"
#include "CommandIds.h"
#include "DialogIds.h"
#include "FrameFixture.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>

#include <functional>
#include <memory>

namespace {

using PickerFocus = FrameFixture;

void Show(CXDialogEx& dlg)
{
    dlg.Create();
    dlg.show();
    dlg.activateWindow();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void Press(QWidget* to, Qt::Key key)
{
    ASSERT_NE(to, nullptr);
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(to, &down);
    QApplication::sendEvent(to, &up);
    QCoreApplication::processEvents();
}

TEST_F(PickerFocus, EachChooserOpensWithTheFocusWhereTypingChooses)
{
    QWidget* parent = m_frame.get();
    using Make = std::function<std::unique_ptr<CXDialogEx>()>;
    struct Case
    {
        const char* name;
        Make make;
        int focusId; // the control that takes the first key (a list, in its slot)
    };
    const Case cases[] = {
        {"one student", [&] { return std::make_unique<CDlgSelOne>(MDU_STUDENT, 0, parent); }, ID_FIND_WHAT},
        {"one course, one chosen", [&] { return std::make_unique<CDlgSelOne>(MDU_COURSE, 1, parent); }, ID_FIND_WHAT},
        {"many courses", [&] { return std::make_unique<CDlgSelMul>(MDU_COURSE, parent); }, ID_FIND_WHAT},
        {"printers", [&] { return std::make_unique<CDlgSelPrinter>(parent); }, IDC_RECORD_LIST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CXDialogEx> dlg = c.make();
        Show(*dlg);
        QWidget* focus = dlg->focusWidget();
        ASSERT_NE(focus, nullptr);
        QWidget* wanted = dlg->GetDlgItem(c.focusId);
        EXPECT_TRUE(focus == wanted || (wanted && wanted->isAncestorOf(focus)))
            << focus->metaObject()->className() << " " << focus->property("text").toString().toStdString();
        dlg->close();
    }
}

// Down and Enter in the printer chooser choose the first printer, never 取消.
TEST_F(PickerFocus, DownAndEnterChooseAPrinter)
{
    CDlgSelPrinter dlg(m_frame.get());
    Show(dlg);
    ASSERT_GT(dlg.m_list->GetItemCount(), 0);
    Press(dlg.focusWidget(), Qt::Key_Down);
    Press(dlg.focusWidget(), Qt::Key_Return);
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.m_strPrinter, dlg.m_printers[0]->m_strName);
}

} // namespace
