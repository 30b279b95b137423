// The photo strip in the person dialog (the row's buttons, adding, deleting, opening), the
// picture control and command icons of image lists.
#include "CXImageCtrl.h"
#include "CXImageList.h"
#include "CXImagesCtrl.h"
#include "CommandIds.h"
#include "DialogIds.h"
#include "ProgramPaths.h"
#include "TestControlDialog.h"
#include "XCmdRow.h"
#include "XUi.h"

#include <gtest/gtest.h>

#include <QtCore/QFileInfo>
#include <QtGui/QContextMenuEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

namespace {

// Each test gets its own home folder, UI hooks and person, plus a dialog built on that person.
// Members initialise in declaration order, so person already exists when dlg takes its address.
class ImageControls : public ::testing::Test
{
protected:
    // Appends n photos named "1" to "n", each a 20×20 blue image dated one day after the previous
    // one. The names let a test follow a photo after it is reordered.
    void AddPhotos(int n)
    {
        for (int i = 0; i < n; ++i) {
            CXItem* p = person.m_photos.CreateItem();
            p->m_strName = QString::number(i + 1);
            QImage img(20, 20, QImage::Format_RGB888);
            img.fill(Qt::blue);
            p->Image().SetImage(img);
            p->m_dtDate = XDateTime(2026, 12, i + 1);
            person.m_photos.Add(p);
        }
    }
    // Builds and shows the dialog and returns its photo strip resized to 300×200. It returns null
    // when IDC_IMAGES is not a CXImagesCtrl.
    CXImagesCtrl* Open()
    {
        dlg.Create();
        dlg.show();
        auto* strip = dynamic_cast<CXImagesCtrl*>(dlg.GetDlgItem(IDC_IMAGES));
        if (strip)
            strip->resize(300, 200);
        return strip;
    }
    // Refreshes the commands first so each button's m_rc and enabled state are current. It then
    // clicks the centre of that button's rectangle on the row widget.
    void Click(CXImagesCtrl* strip, int id)
    {
        strip->UpdateCommands();
        QTest::mouseClick(strip->Row(), Qt::LeftButton, {}, strip->Command(id)->m_rc.center());
    }

    ScopedHome home;
    XUiTestHooks ui;
    CTestPerson person;
    CDlgTestPerson dlg{&person};
};

} // namespace

TEST_F(ImageControls, RowButtonsBrowseAndReorder)
{
    AddPhotos(3);
    CXImagesCtrl* strip = Open();
    ASSERT_NE(strip, nullptr);
    // Position is one-based: with three photos, 1 is the first and the position button reads
    // "1/3". With no photos it is 0.
    EXPECT_EQ(strip->Model().Position(), 1);
    strip->UpdateCommands();
    EXPECT_EQ(strip->Command(ID_PHOTO_POS)->m_strText, QStringLiteral("1/3"));
    EXPECT_FALSE(strip->Command(ID_PHOTO_PREV)->m_bEnabled);

    // the row lies along the bottom: left buttons from the left, right ones from the right
    const QRect prev = strip->Command(ID_PHOTO_PREV)->m_rc;
    const QRect view = strip->Command(ID_PHOTO_VIEW)->m_rc;
    EXPECT_EQ(prev.left(), 0);
    EXPECT_EQ(view.right(), strip->width() - 1);
    EXPECT_EQ(strip->Row()->geometry().bottom(), strip->height() - 1);

    Click(strip, ID_PHOTO_NEXT);
    EXPECT_EQ(strip->Model().Position(), 2);
    // Moving forward swaps the current photo with the one before it. From position 2, photo "2"
    // becomes first, the position drops to 1, and m_nDispOrder is renumbered 0, 1, 2 to match the
    // new order.
    Click(strip, ID_PHOTO_FORWARD);
    EXPECT_EQ(strip->Model().Position(), 1);
    EXPECT_EQ(person.m_photos[0]->m_strName, QStringLiteral("2"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(person.m_photos[i]->m_nDispOrder, i);
    // a disabled button does nothing
    Click(strip, ID_PHOTO_PREV);
    EXPECT_EQ(strip->Model().Position(), 1);

    // the context menu lists the commands with separators and runs the chosen one
    ui.menuChoice = ID_PHOTO_NEXT;
    // The hooks answer the menu with ID_PHOTO_NEXT as if the user chose it, so the position moves
    // from 1 to 2 and the menu is recorded once.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), strip->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(strip, &menu);
    ASSERT_EQ(ui.Calls(QStringLiteral("Menu")).size(), 1u);
    EXPECT_EQ(strip->Model().Position(), 2);
}

TEST_F(ImageControls, AddDeleteAndView)
{
    CXImagesCtrl* strip = Open();
    // No photos yet, so position 0 means nothing is shown.
    EXPECT_EQ(strip->Model().Position(), 0);
    ui.fileName = WriteTestPng(home.Path(), QStringLiteral("a.png"), Qt::red);
    // Adding asks for a file through the Open hook, which answers with the red PNG just written
    // under the home folder.
    strip->OnCommand(ID_LIST_ADDITEM);
    ASSERT_EQ(ui.Calls(QStringLiteral("Open")).size(), 1u);
    EXPECT_EQ(ui.Calls(QStringLiteral("Open"))[0].caption, QStringLiteral("添加照片"));
    const QString filter = CXImagesCtrl::PhotoFilter();
    EXPECT_TRUE(filter.startsWith(QStringLiteral("所有图片文件 (*.BMP *.JPG *.JPEG *.GIF *.PNG")))
        << filter.toStdString();
    EXPECT_TRUE(filter.contains(QStringLiteral("*.png")) && filter.contains(QStringLiteral("*.PNG")));
    ASSERT_EQ(person.m_photos.GetSize(), 1);
    EXPECT_EQ(person.m_photos[0]->Image().GetWidth(), 40);
    // The new item points back to the array it joined.
    EXPECT_EQ(person.m_photos[0]->m_pArray, &person.m_photos);
    EXPECT_EQ(strip->Model().Position(), 1);

    // a file that is no picture
    ui.fileName = home.Path() + QStringLiteral("/missing.png");
    strip->OnCommand(ID_LIST_ADDITEM);
    // An unreadable file gives one message box starting with the open-failure text, and the array
    // keeps its single photo.
    ASSERT_EQ(ui.Calls(QStringLiteral("MessageBox")).size(), 1u);
    EXPECT_TRUE(ui.Calls(QStringLiteral("MessageBox"))[0].text.startsWith(QStringLiteral("打开 “")));
    EXPECT_EQ(person.m_photos.GetSize(), 1);

    // view: saved under Temp by the minute and opened
    strip->OnCommand(ID_PHOTO_VIEW);
    ASSERT_EQ(ui.Calls(QStringLiteral("Shell")).size(), 1u);
    const QString path = ui.Calls(QStringLiteral("Shell"))[0].text;
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_TRUE(path.endsWith(FormatDateTime(XDateTime::Now(), QStringLiteral("%Y%m%d%H%M.jpg"))));
    const XDateTime t1(XDateTime(2026, 12, 10, 9, 30, 5)), t2(XDateTime(2026, 12, 10, 9, 30, 55));
    // Two times 50 seconds apart within the same minute give one name, so ViewFileName drops the
    // seconds.
    EXPECT_EQ(CXImagesCtrl::ViewFileName(t1), CXImagesCtrl::ViewFileName(t2));

    // delete asks; Cancel keeps, OK removes and shows the placeholder
    ui.Clear();
    // The hooks answer the confirmation with Cancel. The prompt names the number of selected
    // photos, here 1.
    ui.answer = IDCANCEL;
    strip->OnCommand(ID_EDIT_DELETE);
    ASSERT_EQ(ui.Calls(QStringLiteral("MessageBox")).size(), 1u);
    EXPECT_EQ(ui.Calls(QStringLiteral("MessageBox"))[0].text, QStringLiteral("确定要删除选中的 1 张照片吗？\r\n"));
    EXPECT_EQ(person.m_photos.GetSize(), 1);
    ui.answer = IDOK;
    strip->OnCommand(ID_EDIT_DELETE);
    EXPECT_EQ(person.m_photos.GetSize(), 0);
    // After the only photo is deleted the position falls back to 0, and Placeholder must be a real
    // image for the strip to show.
    EXPECT_EQ(strip->Model().Position(), 0);
    EXPECT_FALSE(CXImagesCtrl::Placeholder().isNull());

    // read-only: no adding
    SetWndReadOnly(&dlg, true);
    ui.Clear();
    // Read-only set on the dialog reaches the strip, which then never opens the file dialog.
    strip->OnCommand(ID_LIST_ADDITEM);
    EXPECT_TRUE(ui.Calls(QStringLiteral("Open")).empty());
}

TEST_F(ImageControls, PictureControlTakesTheImage)
{
    Open();
    auto* logo = dynamic_cast<CXImageCtrl*>(dlg.GetDlgItem(IDC_P_LOGO));
    ASSERT_NE(logo, nullptr);
    // The logo control is bound to the person's own m_logo, checked by address.
    EXPECT_EQ(logo->m_pImage, &person.m_logo);
}

TEST(ImageList, LargeIconsCentreTheSmallIconOnTheMask)
{
    CXImageList list(32);
    QPixmap red(16, 16);
    red.fill(Qt::red);
    // A 16-pixel icon goes into a 32-pixel slot centred, with an 8-pixel border of mask colour on
    // each side. So (7,7) is mask, (8,8) to (23,23) is the icon, and (24,24) is mask again.
    const int index = list.AddIcon(ID_EDIT_HISTORY, red);
    EXPECT_EQ(index, 0);
    const QImage img = list.Image(index).toImage();
    EXPECT_EQ(img.size(), QSize(32, 32));
    EXPECT_EQ(img.pixelColor(7, 7), CXImageList::MaskColour());
    EXPECT_EQ(img.pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(23, 23), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(24, 24), CXImageList::MaskColour());
    EXPECT_EQ(list.AddCmdIcon(ID_EDIT_HISTORY), 0); // known: the same index
    EXPECT_EQ(list.AddCmdIcon(40000), -1);          // no icon
    // The repeated command added no second image.
    EXPECT_EQ(list.Count(), 1);
}

// Not a check: run with --gtest_also_run_disabled_tests to look at the person dialog with
// every value control in /tmp/controls-dialog.png.
TEST(ControlsScreenshot, DISABLED_PersonDialog)
{
    // Fixing the clock makes anything in the dialog that depends on the current time render the
    // same on each run; Reset at the end releases it.
    XClock::SetFixed(XDateTime(XDateTime(2026, 12, 10).Day() + 0.5));
    CTestPerson person;
    person.m_strName = QStringLiteral("张小明");
    person.m_strCity = QStringLiteral("上海");
    person.m_dtBirth = XDateTime(2016, 5, 3);
    person.m_dtLesson = XDateTime(2026, 12, 16);
    person.m_span = CXTimeSpan(8000930);
    CXItem* photo = person.m_photos.CreateItem();
    QImage img(160, 120, QImage::Format_RGB888);
    img.fill(QColor(120, 170, 220));
    photo->Image().SetImage(img);
    photo->m_dtDate = XDateTime(2026, 9, 1);
    person.m_photos.Add(photo);
    QImage logo(48, 48, QImage::Format_ARGB32);
    logo.fill(QColor(200, 60, 60, 160));
    person.m_logo.SetImage(logo);
    CDlgTestPerson dlg(&person);
    dlg.Create();
    // Minimum sizes make the photo strip and the logo large enough to see in the saved image.
    dlg.GetDlgItem(IDC_IMAGES)->setMinimumSize(280, 180);
    dlg.GetDlgItem(IDC_P_LOGO)->setMinimumSize(280, 70);
    dlg.show();
    QApplication::processEvents();
    dlg.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX); // the table's size is fixed
    dlg.resize(380, 560);
    QApplication::processEvents();
    // grab renders the whole dialog into a pixmap; the check only confirms that the file was
    // written.
    EXPECT_TRUE(dlg.grab().save(QStringLiteral("/tmp/controls-dialog.png")));
    XClock::Reset();
}
