/*
 * Google Test cases for the application's message dialogs: icon choice, Chinese button texts,
 * loading of Qt's Chinese translations, listed items in a message box, the read-only SQL error
 * dialog, the progress dialog and the exit question. Modal dialogs are closed by zero-delay timers
 * queued before exec(), which fire once exec's event loop is running. Tests read the dialogs'
 * member widgets (m_pList, m_pBar, m_pHide and others) directly. Shot takes screenshots only on
 * request, so normal runs are unaffected.
 */
#include "CDlgAppExit.h"
#include "CDlgMsgBox.h"
#include "CDlgMsgSQLErr.h"
#include "CDlgProgress.h"
#include "CommandIds.h"
#include "XAppServices.h"
#include "XUi.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QTranslator>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileIconProvider>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTreeWidget>

namespace {

// Saves a picture of the window when LORVAN_SHOTS names a folder, to look at by eye.
void Shot(QWidget& w, const char* name)
{
    // An unset or empty variable means no picture is saved.
    const QString folder = qEnvironmentVariable("LORVAN_SHOTS");
    if (!folder.isEmpty())
        w.grab().save(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
}

TEST(MessageDialogs, MessageBoxIconFollowsTheTypeAndAWarningOtherwise)
{
    // Each case pairs MB_ flags with the expected QStyle pixmap; MB_OK has no icon bit and so
    // falls back to the warning icon, while MB_OKCANCEL | MB_ICONERROR shows that button bits do
    // not change the icon choice.
    const struct
    {
        unsigned type;
        int icon;
    } cases[] = {
        {MB_ICONERROR, QStyle::SP_MessageBoxCritical},  {MB_ICONQUESTION, QStyle::SP_MessageBoxQuestion},
        {MB_ICONWARNING, QStyle::SP_MessageBoxWarning}, {MB_ICONINFORMATION, QStyle::SP_MessageBoxInformation},
        {MB_OK, QStyle::SP_MessageBoxWarning},          {MB_OKCANCEL | MB_ICONERROR, QStyle::SP_MessageBoxCritical}};
    for (const auto& c : cases)
        EXPECT_EQ(CDlgMsgBox::IconFor(c.type), c.icon) << c.type;
}

// The plain message boxes answer in Chinese, whatever Qt's own texts are.
TEST(MessageDialogs, PlainMessageBoxButtonsAreInChinese)
{
    const struct
    {
        unsigned type;
        QStringList buttons;
    } cases[] = {
        {MB_OK | MB_ICONINFORMATION, {QStringLiteral("确定")}},
        {MB_OKCANCEL | MB_ICONWARNING, {QStringLiteral("确定"), QStringLiteral("取消")}},
        {MB_YESNO | MB_ICONQUESTION, {QStringLiteral("是"), QStringLiteral("否")}},
        {MB_YESNOCANCEL | MB_ICONQUESTION, {QStringLiteral("是"), QStringLiteral("否"), QStringLiteral("取消")}},
    };
    for (const auto& c : cases) {
        const auto box =
            XUi::CreateMessageBox(nullptr, QStringLiteral("要删除选中的记录吗？"), QStringLiteral("删除"), c.type);
        // Both lists are sorted before comparing, so only the set of texts matters, not the order
        // in which the box lays out its buttons.
        QStringList texts;
        for (const QAbstractButton* b : box->buttons())
            texts << b->text();
        texts.sort();
        QStringList expected = c.buttons;
        expected.sort();
        EXPECT_EQ(texts, expected) << c.type;
        // Only the OK/Cancel box is shown and captured, giving one picture instead of four.
        if (c.type == (MB_OKCANCEL | MB_ICONWARNING)) {
            box->show();
            Shot(*box, "msgbox-okcancel");
        }
    }
}

// With Debian's Qt translations installed, Qt's own texts (file dialogs, edit menus) are
// Chinese too.
TEST(MessageDialogs, QtsOwnTextsLoadInChinese)
{
    QTranslator* translator = XUi::InstallQtTranslations();
    // Without the translation files the function returns null, and the test is skipped rather than
    // failed.
    if (!translator)
        GTEST_SKIP() << "Qt's Chinese translations are not installed";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Open"), QStringLiteral("打开(&O)"));
    // the kind the file dialog's list shows for a folder, which Qt's translations leave out
    QTemporaryDir dir;
    // A real temporary folder is used because the icon provider looks at the path on disk to
    // decide its kind.
    EXPECT_EQ(QFileIconProvider().type(QFileInfo(dir.path())), QStringLiteral("文件夹"));
    // Removing and deleting the translator keeps Chinese texts from staying installed for the
    // remaining tests in the process.
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

TEST(MessageDialogs, MessageBoxListsItemsAndClosesWithOkOrCancelEvenWhenEmpty)
{
    CDlgMsgBox box(MB_ICONWARNING);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("提示标题"));
    // The zero-delay timer fires inside exec's loop, so accept() ends the modal run; the box has
    // no text or items, which shows that an empty box still closes.
    QTimer::singleShot(0, &box, &QDialog::accept);
    EXPECT_EQ(box.exec(), QDialog::Accepted);
    // The same object is run a second time to check that it can be reopened and closed with
    // reject.
    QTimer::singleShot(0, &box, &QDialog::reject);
    EXPECT_EQ(box.exec(), QDialog::Rejected);

    CDlgMsgBox named(MB_ICONERROR, QStringLiteral("删除"));
    named.SetText(QStringLiteral("选中的 2 个课程中有 2 个不能删除："));
    named.AddItem(QStringLiteral("钢琴"), QStringLiteral("已有学员报名，不能删除。"));
    named.AddItem(QStringLiteral("声乐"), QStringLiteral("已有课程表，不能删除。"));
    EXPECT_EQ(named.windowTitle(), QStringLiteral("删除"));
    // ASSERT stops the test before topLevelItem(1) could be read out of range; column 1 holds the
    // reason text.
    ASSERT_EQ(named.m_pList->topLevelItemCount(), 2);
    EXPECT_EQ(named.m_pList->topLevelItem(1)->text(1), QStringLiteral("已有课程表，不能删除。"));
    named.show();
    Shot(named, "msgbox");
}

TEST(MessageDialogs, SqlErrorShowsItsThreeTextsReadOnly)
{
    const QString sql = QStringLiteral("SELECT *\nFROM TB_STUDENT\n").repeated(40);
    CDlgMsgSQLErr dlg(QStringLiteral("读取学员"), sql, QStringLiteral("no such column: Foo"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("数据库访问错误"));
    EXPECT_EQ(dlg.m_pTask->text(), QStringLiteral("读取学员"));
    EXPECT_EQ(dlg.m_pSql->toPlainText(), sql);
    EXPECT_TRUE(dlg.m_pTask->isReadOnly());
    EXPECT_TRUE(dlg.m_pSql->isReadOnly());
    EXPECT_TRUE(dlg.m_pError->isReadOnly());
    dlg.show();
    // Processing events lets the layout settle before the grab, so the picture shows the laid-out
    // sizes.
    QApplication::processEvents();
    Shot(dlg, "sqlerror");
}

TEST(MessageDialogs, ProgressWithoutRangeNeverMovesAndCannotBeClosed)
{
    // A range of 0 leaves the bar at 0 on every step, and a null step text keeps the previous
    // label, as checked below.
    CDlgProgress still(QStringLiteral("导入"), 0);
    still.Step(QStringLiteral("正在读取 ..."));
    still.Step(QString());
    EXPECT_EQ(still.m_pBar->value(), 0);
    EXPECT_EQ(still.m_pText->text(), QStringLiteral("正在读取 ..."));

    CDlgProgress stepped(QStringLiteral("升级数据库"), 3);
    // Five steps against a range of 3 leave the bar at 3, not 5.
    for (int i = 0; i < 5; ++i)
        stepped.Step(QStringLiteral("第 %1 步").arg(i + 1));
    EXPECT_EQ(stepped.m_pBar->value(), 3);
    // Esc normally rejects a QDialog; here neither Esc nor close() may close the dialog.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&stepped, &esc);
    EXPECT_FALSE(stepped.close());
    EXPECT_TRUE(stepped.isVisible());
    Shot(stepped, "progress");
}

TEST(MessageDialogs, ExitQuestionAnswersExitHideOrCancel)
{
    const struct
    {
        bool hideDisabled;
        int button; // 0 hide, 1 exit, 2 cancel, 3 Esc
        int result;
    } cases[] = {
        {false, 0, ID_APP_HIDE}, {false, 1, IDOK}, {false, 2, IDCANCEL}, {false, 3, IDCANCEL}, {true, 1, IDOK}};
    for (const auto& c : cases) {
        CDlgAppExit dlg;
        // The flag is set before exec() so that the dialog already sees it when it is shown.
        dlg.m_bHideDisabled = c.hideDisabled;
        // The lambda runs inside exec's loop, checks that the hide button's enabled state matches
        // the flag, then clicks or rejects; capturing by reference is sound because exec() blocks
        // until the lambda has run.
        QTimer::singleShot(0, &dlg, [&dlg, &c] {
            EXPECT_EQ(dlg.m_pHide->isEnabled(), !c.hideDisabled);
            if (c.button == 3)
                dlg.reject();
            else
                (c.button == 0 ? dlg.m_pHide : c.button == 1 ? dlg.m_pExit : dlg.m_pCancel)->click();
        });
        EXPECT_EQ(dlg.exec(), c.result) << c.button;
    }
    // A final dialog with hiding disabled is shown only to capture its look with the disabled hide
    // button.
    CDlgAppExit shown;
    shown.m_bHideDisabled = true;
    shown.show();
    Shot(shown, "exit");
}

} // namespace
