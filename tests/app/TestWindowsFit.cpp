// Windows on small screens: every module's edit frame, the record pickers, the module picker
// and the preferences fit the screen the tests run on (the offscreen screen, and in the
// labelled runs 1366x768 and 1024x600), keep their buttons in view, and pickers show their
// lists however small a size was remembered.
#include "CDBStudent.h"
#include "CDBEduRcd.h"
#include "CDBTeacher.h"
#include "CDlgAppSetup.h"
#include "CDlgEditEduRcdStudent.h"
#include "CDlgEditStudentResume.h"
#include "CDlgEditTeacherResume.h"
#include "CDlgEdit.h"
#include "CDlgSelModule.h"
#include "CDlgSelMul.h"
#include "CDlgSelOne.h"
#include "CXDateCtrl.h"
#include "CXListCtrl.h"
#include "CXRibbonBar.h"
#include "CModule.h"
#include "CommandIds.h"
#include "QueryKeys.h"
#include "EditFrame.h"
#include "EveryDialog.h"
#include "FrameFixture.h"
#include "Settings.h"
#include "XDialogLogic.h"
#include "XLayoutFit.h"
#include "XListModel.h"
#include "XCommandActions.h"
#include "XUi.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using WindowsFit = FrameFixture;

// With LORVAN_SHOTS naming a folder, the whole screen with the window on it.
void ScreenShot(const char* name)
{
    const QByteArray folder = qgetenv("LORVAN_SHOTS");
    if (folder.isEmpty() || !QGuiApplication::primaryScreen())
        return;
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromUtf8(folder) + u'/' + QString::fromUtf8(name));
}

QRect Screen() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// The window shown on the screen: within the room the screen leaves it, no larger at its
// least, and its OK and Cancel inside it.
void ExpectFits(CXDialogEx& dlg, const QString& name)
{
    SCOPED_TRACE(name.toStdString());
    dlg.show();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    const QSize room = WindowRoom(Screen(), &dlg);
    EXPECT_LE(dlg.width(), room.width());
    EXPECT_LE(dlg.height(), room.height());
    EXPECT_LE(dlg.minimumHeight(), room.height());
    EXPECT_TRUE(Screen().contains(dlg.geometry())) << dlg.geometry().x() << "," << dlg.geometry().y();
    for (int id : {IDOK, IDCANCEL})
        if (QWidget* button = dlg.GetDlgItem(id); button && !button->isHidden()) {
            const QRect at(button->mapTo(&dlg, QPoint(0, 0)), button->size());
            EXPECT_TRUE(dlg.rect().contains(at)) << "button " << id << " at " << at.y() << " of " << dlg.height();
        }
    // controls that scroll anyway keep their lists showing a few rows, never a header over a
    // sliver
    if (dlg.ScrollsToFit()) {
        // a window narrower than the screen's room scrolls only up and down
        if (const auto* scroll = dlg.findChild<QScrollArea*>(QStringLiteral("fitScroll")); scroll && dlg.width() < room.width())
            EXPECT_FALSE(scroll->horizontalScrollBar()->isVisibleTo(&dlg))
                << "a sideways bar at " << dlg.width() << " of " << room.width() << " wide: the controls want "
                << scroll->widget()->minimumSizeHint().width() << ", the view has " << scroll->viewport()->width();
        for (const CXListCtrl* list : dlg.findChildren<CXListCtrl*>())
            if (list->isVisibleTo(&dlg))
                EXPECT_GE(list->viewport()->height(), 3 * list->fontMetrics().height())
                    << CtrlId(list) << " of " << dlg.height();
    }
}

// Each list the window shows keeps room for three rows below its header, and each of its side
// buttons lies whole inside the list, beside its rows, header and scroll bars rather than
// under them.
void ExpectListsRoomy(CXDialogEx& dlg, const QString& name)
{
    SCOPED_TRACE(name.toStdString());
    for (CXListCtrl* list : dlg.findChildren<CXListCtrl*>()) {
        if (!list->isVisibleTo(&dlg))
            continue;
        EXPECT_GE(list->viewport()->height(), 3 * RowHeight()) << CtrlId(list) << " of " << dlg.height();
        if (list->GetCmdCount() == 0)
            continue;
        auto inList = [list](const QWidget* w) { return QRect(w->mapTo(list, QPoint(0, 0)), w->size()); };
        std::vector<std::pair<const char*, QRect>> parts{{"rows", inList(list->viewport())}};
        if (!list->header()->isHidden())
            parts.emplace_back("header", inList(list->header()));
        if (list->horizontalScrollBar()->isVisibleTo(list))
            parts.emplace_back("horizontal bar", inList(list->horizontalScrollBar()));
        if (list->verticalScrollBar()->isVisibleTo(list))
            parts.emplace_back("vertical bar", inList(list->verticalScrollBar()));
        for (const auto& cmd : list->m_cmds) {
            if (!cmd->m_nID || !cmd->m_bShown)
                continue;
            const QRect at(list->Strip()->mapTo(list, cmd->m_rc.topLeft()), cmd->m_rc.size());
            EXPECT_TRUE(list->contentsRect().contains(at)) << CtrlId(list) << " button " << cmd->m_nID << " at "
                                                           << at.y() << "+" << at.height() << " of " << list->height();
            for (const auto& [part, rc] : parts)
                EXPECT_FALSE(at.intersects(rc)) << CtrlId(list) << " button " << cmd->m_nID << " under its " << part;
        }
    }
}

// The window shows its dates and list cells whole: each date box's text within its box, each
// list cell's text and margins within its column, and with wholeRows every column of a list
// inside the list without scrolling sideways.
void ExpectTextsShowWhole(CXDialogEx& dlg, const QString& name, bool wholeRows = false)
{
    SCOPED_TRACE(name.toStdString());
    dlg.show();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    int texts = 0;
    for (CXDateCtrl* date : dlg.findChildren<CXDateCtrl*>()) {
        auto* edit = date->Edit() ? date->Edit()->findChild<QLineEdit*>() : nullptr;
        if (!date->isVisibleTo(&dlg) || !date->HasDate() || !edit)
            continue;
        ++texts;
        EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()) + 4, edit->width())
            << CtrlId(date) << ": " << edit->text().toStdString();
    }
    for (CXListCtrl* list : dlg.findChildren<CXListCtrl*>()) {
        if (!list->isVisibleTo(&dlg))
            continue;
        // a list that keeps room for its columns has it inside the window, not past its edge
        const int left = list->mapTo(&dlg, QPoint(0, 0)).x();
        EXPECT_TRUE(left >= 0 && left + list->width() <= dlg.width())
            << CtrlId(list) << " from " << left << " to " << left + list->width() << " of " << dlg.width();
        const QFontMetrics fm(list->font());
        for (int c = 0; c < list->GetColumnCount(); ++c) {
            const CHead* head = list->m_heads[list->GetHeadOfColumn(c)];
            // the column left to fill the list's width takes what the others leave
            if (head->m_nWidth == -1)
                continue;
            const int width = list->header()->sectionSize(c);
            if (wholeRows)
                EXPECT_LE(list->header()->sectionPosition(c) + width, list->viewport()->width())
                    << CtrlId(list) << " " << head->m_strName.toStdString();
            int room = width - 10; // the cell's margins
            if (c == 0)
                room -= RowHeight() / 4; // the selection arrow's strip
            for (int r = 0; r < list->GetItemCount(); ++r) {
                const QString text = list->Model()->TextsOf(r).value(c);
                ++texts;
                EXPECT_LE(fm.horizontalAdvance(text), room)
                    << CtrlId(list) << " " << head->m_strName.toStdString() << ": " << text.toStdString();
            }
        }
    }
    EXPECT_GT(texts, 0);
    if (const QByteArray folder = qgetenv("LORVAN_SHOTS"); !folder.isEmpty())
        dlg.grab().save(
            QStringLiteral("%1/texts-%2.png").arg(QString::fromUtf8(folder), QString(name).replace(u' ', u'-')));
}

// The column of that caption, in each list the window shows it in, lies inside the list's
// rows as the list opens, not past their right edge.
void ExpectColumnInView(CXDialogEx& dlg, const QString& caption)
{
    int found = 0;
    for (CXListCtrl* list : dlg.findChildren<CXListCtrl*>()) {
        if (!list->isVisibleTo(&dlg))
            continue;
        for (int c = 0; c < list->GetColumnCount(); ++c)
            if (list->m_heads[list->GetHeadOfColumn(c)]->m_strName == caption) {
                ++found;
                const int right = list->header()->sectionViewportPosition(c) + list->header()->sectionSize(c);
                EXPECT_LE(right, list->viewport()->width()) << CtrlId(list) << " " << caption.toStdString();
            }
    }
    EXPECT_GT(found, 0) << caption.toStdString();
}

TEST_F(WindowsFit, EveryEditFrameFitsTheScreenAndScrollsWhatItCannotShow)
{
    // a new record that names others asks for them first: the first of each is taken
    XUiTestHooks hooks;
    hooks.onModal = TakeFirstOfEachPicker;
    bool anyScrolls = false;
    for (CModule* module : GetModules()) {
        std::unique_ptr<CDlgEdit> frame = CreateEditDialog(*module, true, nullptr);
        if (!frame)
            continue;
        frame->setParent(m_frame.get(), frame->windowFlags());
        frame->Create();
        ExpectFits(*frame, module->GetName());
        ExpectListsRoomy(*frame, module->GetName());
        if (frame->ScrollsToFit()) {
            anyScrolls = true;
            if (module->GetMduID() == MDU_TEACHER)
                ScreenShot("fit-new-teacher.png");
        }
        frame->close();
    }
    // the teacher's frame wants more height than a 768-pixel screen has
    if (Screen().height() <= 768)
        EXPECT_TRUE(anyScrolls);
}

TEST_F(WindowsFit, PickersShowTheirListsHoweverSmallTheRememberedSize)
{
    const int dpi = ScreenDpi();
    auto expectList = [&](CXDialogEx& dlg, CXListCtrl* list, const QString& name) {
        ExpectFits(dlg, name);
        ASSERT_NE(list, nullptr);
        // a list to choose from keeps room for a header and several rows, inside the window
        EXPECT_TRUE(dlg.rect().contains(QRect(list->mapTo(&dlg, QPoint(0, 0)), list->size())))
            << name.toStdString() << " " << dlg.width() << "x" << dlg.height();
        EXPECT_GE(list->height(), 200 * dpi / 96 - 1) << name.toStdString();
        EXPECT_GE(list->width(), 400 * dpi / 96 - 1) << name.toStdString();
    };
    for (int mdu : {MDU_COURSE, MDU_CHARGE, MDU_STUDENT, MDU_TEACHER, MDU_EDUSCH}) {
        CDlgSelOne picker(mdu, 0, m_frame.get());
        // a size remembered from the days the picker opened squashed
        WriteSetting(m_user.m_strName, picker.SizeKey(), FormatDialogSize(184, 78, 1));
        picker.Create();
        expectList(picker, picker.m_list, picker.m_strCaption);
        if (mdu == MDU_STUDENT)
            ScreenShot("fit-student-picker.png");
        picker.close();
    }
    CDlgSelMul many(MDU_COURSE, m_frame.get());
    WriteSetting(m_user.m_strName, many.SizeKey(), FormatDialogSize(270, 116, 1));
    many.Create();
    ExpectFits(many, many.m_strCaption);
    many.close();
    CDlgSelModule modules(m_frame.get());
    modules.Create();
    expectList(modules, modules.m_list, QStringLiteral("modules"));
    modules.close();
    CDlgAppSetup setup(m_frame.get());
    setup.Create();
    ExpectFits(setup, QStringLiteral("setup"));
    setup.close();
}

// Frames of saved records, whose lists hold lines, as they open and with their detail pane
// shown: the pane widens the frame, which then moves to stay on the screen, and on a screen
// too narrow for both shrinks to it and scrolls its pages.
TEST_F(WindowsFit, SavedRecordFramesKeepTheirListsAndDetailPaneOnTheScreen)
{
    UseProgramIcons();
    MakeFrame();
    auto read = [](int mdu, int id, CXArray& items) {
        CXMap query;
        query.SetText(QKEY_IDS, QString::number(id));
        return FindModule(mdu)->QueryItems(items, query, false, true) && items.GetSize() == 1;
    };
    CXArray receipts(nullptr, true), students(nullptr, true), teachers(nullptr, true), timetables(nullptr, true);
    ASSERT_TRUE(read(MDU_RECEIPT, m_school.r1, receipts));
    ASSERT_TRUE(read(MDU_STUDENT, m_school.s1, students));
    ASSERT_TRUE(read(MDU_TEACHER, m_school.t3, teachers));
    ASSERT_TRUE(read(MDU_EDUSCH, m_school.e1, timetables));
    // E1's class of 2026-03-11: a teacher and two students
    CXArrayT<CDBEduRcd, false> records;
    CXMap query;
    query.SetText(MDU_EDUSCH, QString::number(m_school.e1));
    query.SetDate(QKEY_DATE_FROM, XDateTime(2026, 3, 11));
    query.SetDate(QKEY_DATE_TO, XDateTime(2026, 3, 11));
    ASSERT_TRUE(FindModule(MDU_EDURCD)->QueryItems(records, query, false, true));
    ASSERT_FALSE(records.IsEmpty());
    std::unique_ptr<CDBEduRcd> rcd(records[0]);
    for (int i = 1; i < records.GetSize(); ++i)
        delete records[i];
    // a class of eight: more students than the list shows at once
    ASSERT_EQ(rcd->m_students.GetSize(), 2);
    for (int i = 0; i < 6; ++i) {
        auto* line = rcd->m_students.CreateTyped();
        rcd->m_students[i % 2]->CopyTo(line);
        rcd->m_students.Add(line);
    }

    const QSize room = WindowRoom(Screen(), nullptr);
    struct Case
    {
        const char* name;
        int mdu;
        const CXItem* item;
        int rememberedWidth; // 0: none; else the width the user left the frame at
        const char* column;  // a column its lists show whole, null for none
    };
    const Case cases[] = {
        {"receipt", MDU_RECEIPT, receipts.GetAt(0), 0, nullptr},
        {"student", MDU_STUDENT, students.GetAt(0), 0, nullptr},
        {"teacher", MDU_TEACHER, teachers.GetAt(0), 0, "固定工资"},
        {"timetable", MDU_EDUSCH, timetables.GetAt(0), 0, "剩余课时"},
        {"class-record", MDU_EDURCD, rcd.get(), 0, "剩余课时"},
        // left wider than the screen has room for beside the pane
        {"wide-receipt", MDU_RECEIPT, receipts.GetAt(0), room.width() - CDlgEdit::PaneWidth(ScreenDpi()) / 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CDlgEdit> frame = CreateEditDialog(*FindModule(c.mdu), false, c.item);
        ASSERT_TRUE(frame);
        frame->setParent(m_frame.get(), frame->windowFlags());
        if (c.rememberedWidth)
            WriteSetting(m_user.m_strName, frame->SizeKey(), FormatDialogSize(c.rememberedWidth, room.height(), 1));
        frame->Create();
        frame->show();
        Pump();
        // where it opens over the main window: in the middle of the screen
        frame->move(Screen().center() - QPoint(frame->width() / 2, frame->height() / 2));
        const QString name = QString::fromUtf8(c.name);
        ExpectFits(*frame, name);
        ExpectListsRoomy(*frame, name);
        if (c.column) {
            ExpectColumnInView(*frame, QString::fromUtf8(c.column));
            ExpectTextsShowWhole(*frame, name);
        }
        ScreenShot(QStringLiteral("fit-%1.png").arg(name).toUtf8().constData());
        auto* detail = qobject_cast<QPushButton*>(frame->GetDlgItem(ID_VIEW_DETAIL));
        ASSERT_TRUE(detail);
        const int narrow = frame->width();
        detail->click();
        Pump();
        ExpectFits(*frame, name + QStringLiteral(" with its detail pane"));
        EXPECT_TRUE(Screen().contains(frame->frameGeometry()))
            << frame->frameGeometry().x() << "+" << frame->frameGeometry().width();
        const auto* pane = frame->findChild<QWidget*>(QStringLiteral("infoPane"));
        ASSERT_TRUE(pane);
        EXPECT_TRUE(pane->isVisible());
        EXPECT_TRUE(frame->rect().contains(pane->geometry()))
            << pane->x() << "+" << pane->width() << " of " << frame->width();
        // the pages keep their width beside the pane when the screen has room for both
        if (narrow + CDlgEdit::PaneWidth(ScreenDpi()) <= room.width())
            EXPECT_EQ(frame->width(), narrow + CDlgEdit::PaneWidth(ScreenDpi()));
        else
            EXPECT_TRUE(frame->ScrollsToFit());
        ScreenShot(QStringLiteral("fit-%1-detail.png").arg(name).toUtf8().constData());
        detail->click();
        Pump();
        EXPECT_FALSE(pane->isVisible());
        EXPECT_EQ(frame->width(), narrow);
        frame->close();
    }
}

// Every other dialog the program opens: the line dialogs of the edit pages, the list's own
// dialogs, the print, web and start-up dialogs, each as it first opens.
TEST_F(WindowsFit, EveryOtherDialogFitsTheScreen)
{
    const XEveryDialog every(*m_frame);
    for (const auto& [name, make] : every.Makers()) {
        std::unique_ptr<CXDialogEx> dlg = make();
        dlg->Create();
        ExpectFits(*dlg, QString::fromUtf8(name));
        dlg->close();
    }
}

// The main window comes back at its remembered size only where that fits the screen, so
// without a window manager to maximise it, it still shows whole.
TEST_F(WindowsFit, TheMainWindowFitsTheScreenItStartsOn)
{
    const QString section = QStringLiteral("Admin");
    WriteSetting(section, QStringLiteral("MainFrm.Maxmize"), QStringLiteral("0"));
    WriteSetting(section, FrameSizeKey(true, ScreenDpi()), QStringLiteral("1600"));
    WriteSetting(section, FrameSizeKey(false, ScreenDpi()), QStringLiteral("1000"));
    m_frame->SwitchUser(false);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    const QSize room = WindowRoom(Screen(), m_frame.get());
    EXPECT_LE(m_frame->width(), room.width());
    EXPECT_LE(m_frame->height(), room.height());
    EXPECT_LE(m_frame->minimumHeight(), room.height());
    EXPECT_TRUE(Screen().contains(m_frame->geometry()));
    ScreenShot("fit-main-window.png");
}

// Every command a tab of the ribbon offers (a drop-down counts as its button).
void CategoryCommands(const std::vector<XRibbonElement>& elements, std::vector<int>& ids)
{
    for (const XRibbonElement& e : elements) {
        if (e.kind == XRibbonElement::Kind::Row)
            CategoryCommands(e.items, ids);
        else if (e.kind != XRibbonElement::Kind::Separator)
            ids.push_back(e.id);
    }
}

bool MenuOffers(const QMenu* menu, const QAction* action)
{
    for (const QAction* a : menu->actions())
        if (a == action || (a->menu() && MenuOffers(a->menu(), action)))
            return true;
    return false;
}

// The ribbon of a main window this size, on each of its tabs: no element covers another,
// each lies inside the ribbon, and every command of the tab is a button that shows or an
// entry of a shown button's menu.
void ExpectRibbonFits(CMainFrame& frame, QSize size)
{
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    frame.resize(size);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(frame.width(), size.width());
    CXRibbonBar& ribbon = *frame.RibbonBar();
    const QRect inside = ribbon.rect();
    for (int c = 0; c < ribbon.CategoryCount(); ++c) {
        SCOPED_TRACE(ribbon.CategoryLabel(c).toStdString());
        ribbon.SetActiveCategory(c);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        auto* panels = ribbon.findChild<QWidget*>(QStringLiteral("RibbonPanels"));
        ASSERT_NE(panels, nullptr);
        std::vector<std::pair<QWidget*, QRect>> shown;
        for (QWidget* w : panels->findChildren<QWidget*>())
            if ((qobject_cast<QToolButton*>(w) || qobject_cast<QComboBox*>(w)) && w->isVisible())
                shown.emplace_back(w, QRect(w->mapTo(&ribbon, QPoint(0, 0)), w->size()));
        ASSERT_FALSE(shown.empty());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const auto& [w, at] = shown[i];
            EXPECT_TRUE(inside.contains(at))
                << w->objectName().toStdString() << " at " << at.x() << "+" << at.width() << " of " << inside.width();
            for (std::size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(at.intersects(shown[j].second))
                    << w->objectName().toStdString() << " over " << shown[j].first->objectName().toStdString();
        }
        std::vector<int> ids;
        for (const XRibbonPanel& p : ribbon.Category(c)->panels)
            CategoryCommands(p.elements, ids);
        for (int id : ids) {
            const QAction* action =
                ribbon.DropDownMenu(id) ? ribbon.DropDownMenu(id)->menuAction() : frame.Actions()->Action(id);
            bool reached = false;
            for (const auto& [w, at] : shown) {
                if (w->property("ribbonElementId").toInt() == id)
                    reached = true;
                else if (auto* b = qobject_cast<QToolButton*>(w);
                         b && b->menu() && b->menu() != ribbon.DropDownMenu(id)) {
                    emit b->menu()->aboutToShow(); // a menu may fill itself as it opens
                    reached = reached || MenuOffers(b->menu(), action);
                }
            }
            EXPECT_TRUE(reached) << id;
        }
        if (const QByteArray folder = qgetenv("LORVAN_SHOTS"); !folder.isEmpty())
            ribbon.grab().save(QStringLiteral("%1/ribbon-%2-%3x%4.png")
                                   .arg(QString::fromUtf8(folder))
                                   .arg(c)
                                   .arg(size.width())
                                   .arg(size.height()));
    }
}

} // namespace

// The ribbon of a window as wide as a small office's screen shows every command of each tab
// without one button over another: too wide, its panels' large buttons become small ones, then
// panels fold into one button with their commands as a menu; a wider window brings them back.
TEST_F(WindowsFit, TheRibbonShowsEveryCommandWithoutOverlapAtTheWindowsWidth)
{
    UseProgramIcons();
    MakeFrame();
    // as after a login: the user's layout and the program's look
    WriteSetting(QStringLiteral("Admin"), QStringLiteral("MainFrm.Maxmize"), QStringLiteral("0"));
    m_frame->SwitchUser(false);
    m_frame->show();
    ExpectRibbonFits(*m_frame, QSize(1024, 600));
    // 操作 wants more than 1024 pixels: some of its panels shrank
    const std::vector<XRibbonBar::PanelSize> narrow = m_frame->RibbonBar()->PanelSizes(0);
    EXPECT_LT(std::ranges::count(narrow, XRibbonBar::PanelSize::Large), std::ssize(narrow));
    ExpectRibbonFits(*m_frame, QSize(1366, 768));
    ExpectRibbonFits(*m_frame, Screen().size());
    // wide enough again, every panel shows as it is defined
    m_frame->RibbonBar()->SetActiveCategory(0);
    m_frame->resize(2400, 768);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    for (int id : {ID_EDIT_ADDNEW, ID_XCTRL_STCOLOR, ID_VIEW_DETAIL, ID_SUBMENU_UNIT})
        EXPECT_TRUE(m_frame->RibbonBar()->Button(id)->isVisibleTo(m_frame->RibbonBar())) << id;
    EXPECT_EQ(m_frame->RibbonBar()->Button(ID_EDIT_ADDNEW)->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    for (int c : {0, 1})
        for (XRibbonBar::PanelSize size : m_frame->RibbonBar()->PanelSizes(c))
            EXPECT_EQ(size, XRibbonBar::PanelSize::Large) << c;
}

// Dates and numbers in the lists of a record's pages and line dialogs show whole: a teacher's
// and a student's résumé, the receipts a class's student may take lessons from.
TEST_F(WindowsFit, DatesAndListCellsShowWhole)
{
    auto read = [](int mdu, int id, CXArray& items) {
        CXMap query;
        query.SetText(QKEY_IDS, QString::number(id));
        return FindModule(mdu)->QueryItems(items, query, false, true) && items.GetSize() == 1;
    };
    CXArray teachers(nullptr, true), students(nullptr, true);
    ASSERT_TRUE(read(MDU_TEACHER, m_school.t1, teachers));
    ASSERT_TRUE(read(MDU_STUDENT, m_school.s1, students));
    // the teacher employed here again from a day whose date is as wide as dates come
    auto& teacher = *static_cast<CDBTeacher*>(teachers.GetAt(0));
    auto* job = teacher.m_resumes.CreateTyped();
    job->m_nStage = 7;
    job->m_period = {XDateTime(2026, 12, 18), XDateTime(2027, 11, 28)};
    teacher.m_resumes.Add(job);
    for (auto [mdu, item] : {std::pair{MDU_TEACHER, teachers.GetAt(0)}, std::pair{MDU_STUDENT, students.GetAt(0)}}) {
        std::unique_ptr<CDlgEdit> frame = CreateEditDialog(*FindModule(mdu), false, item);
        ASSERT_TRUE(frame);
        frame->setParent(m_frame.get(), frame->windowFlags());
        frame->Create();
        ExpectTextsShowWhole(*frame, FindModule(mdu)->GetName());
        frame->close();
    }

    // the line dialogs of both résumés
    CDlgEditTeacherResume jobDialog(job, &teacher.m_resumes, false, m_frame.get());
    jobDialog.Create();
    ExpectTextsShowWhole(jobDialog, QStringLiteral("teacher resume"));
    jobDialog.close();
    auto& student = *static_cast<CDBStudent*>(students.GetAt(0));
    CDlgEditStudentResume gradeDialog(false, *student.m_resumes[0], m_frame.get());
    gradeDialog.Create();
    ExpectTextsShowWhole(gradeDialog, QStringLiteral("student resume"));
    gradeDialog.close();

    // S1 in E1's class of 2026-03-11, with its two piano receipts
    CXArrayT<CDBEduRcd, false> records;
    CXMap query;
    query.SetText(MDU_EDUSCH, QString::number(m_school.e1));
    query.SetDate(QKEY_DATE_FROM, XDateTime(2026, 3, 11));
    query.SetDate(QKEY_DATE_TO, XDateTime(2026, 3, 11));
    ASSERT_TRUE(FindModule(MDU_EDURCD)->QueryItems(records, query, false, true));
    ASSERT_FALSE(records.IsEmpty());
    std::unique_ptr<CDBEduRcd> rcd(records[0]);
    const CXItem* s1 = nullptr;
    for (int i = 0; i < rcd->m_students.GetSize(); ++i)
        if (rcd->m_students[i]->m_nID == m_school.s1)
            s1 = rcd->m_students[i];
    ASSERT_TRUE(s1);
    CDlgEditEduRcdStudent dlg(s1, &rcd->m_students, false, m_frame.get());
    dlg.Create();
    ExpectTextsShowWhole(dlg, QStringLiteral("class student"), true);
}
