// A record stored elsewhere while its frame is open, in every frame that shows lines: the
// frame's save is refused, the user reads the stored record into the frame, and the frame then
// shows it whole, as a frame opened now would, and saves what is typed afterwards. Run in the
// sanitizer build, reading every cell finds a list that still shows lines the reload freed.
#include "BinaryColumns.h"
#include "CDBCollect.h"
#include "CDBReceipt.h"
#include "CDBTempl.h"
#include "CDlgEditReceiptAlt.h"
#include "CDlgEdit.h"
#include "CLorvanApp.h"
#include "CModule.h"
#include "CXImage.h"
#include "CXImagesCtrl.h"
#include "CXListCtrl.h"
#include "DialogIds.h"
#include "EditFrame.h"
#include "FrameFixture.h"
#include "QueryKeys.h"
#include "RecordWriter.h"
#include "ResourceIds.h"
#include "XUi.h"

#include <QtGui/QImage>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeView>

#include <algorithm>
#include <functional>
#include <string>
#include <memory>

namespace {

std::unique_ptr<CXItem> ReadStored(CModule& module, int id)
{
    CXArray items(nullptr, true);
    CXMap query;
    query.SetText(QKEY_IDS, QString::number(id));
    if (!module.QueryItems(items, query, false, true) || items.GetSize() != 1)
        return nullptr;
    return std::unique_ptr<CXItem>(items.GetAt(0)->CopyTo(nullptr));
}

// Every cell of the list, each role the list draws with read (a freed line is read there);
// the texts and tips kept.
void ReadCells(const QAbstractItemModel& model, const QModelIndex& parent, QStringList& out)
{
    for (int r = 0; r < model.rowCount(parent); ++r) {
        for (int c = 0; c < model.columnCount(parent); ++c) {
            const QModelIndex cell = model.index(r, c, parent);
            for (int role : {Qt::BackgroundRole, Qt::ForegroundRole, Qt::CheckStateRole, Qt::TextAlignmentRole})
                model.data(cell, role);
            out << model.data(cell, Qt::DisplayRole).toString() + u'|' + model.data(cell, Qt::ToolTipRole).toString();
        }
        ReadCells(model, model.index(r, 0, parent), out);
    }
}

// What the frame shows, page by page: each bound control's text, each list's cells and each
// photo strip's position.
QStringList Shown(const CDlgEdit& frame)
{
    QStringList shown;
    for (CXDialogEx* page : frame.m_pages) {
        shown << QString::fromLatin1(page->metaObject()->className());
        for (const auto& binding : page->BindingsByID())
            shown << QStringLiteral("%1: %2").arg(binding.first).arg(page->GetControlText(binding.first));
        // (the list has no meta-object of its own: looked for among the tree views)
        for (QTreeView* view : page->findChildren<QTreeView*>())
            if (const auto* list = dynamic_cast<const CXListCtrl*>(view)) {
                shown << QStringLiteral("list %1 rows").arg(list->GetItemCount());
                ReadCells(*list->model(), QModelIndex(), shown);
            }
        for (const CXImagesCtrl* photos : page->findChildren<CXImagesCtrl*>())
            shown << QStringLiteral("photos ") + photos->Model().PositionText();
    }
    return shown;
}

// The lines where two frames' shows differ, for the message; empty when they agree.
std::string Differences(const QStringList& shown, const QStringList& expected)
{
    QStringList out;
    for (qsizetype i = 0; i < std::max(shown.size(), expected.size()); ++i)
        if (shown.value(i) != expected.value(i))
            out << QStringLiteral("%1: %2 | expected %3").arg(i).arg(shown.value(i), expected.value(i));
    return out.join(u'\n').toStdString();
}

void TypeMemo(CDlgEdit& frame, const QString& text)
{
    QWidget* memo = frame.m_pages.front()->GetDlgItem(IDC_MEMO);
    if (auto* edit = qobject_cast<QLineEdit*>(memo))
        edit->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(memo))
        combo->setEditText(text);
    else
        ADD_FAILURE() << "no memo";
}

void PressOk(CDlgEdit& frame) { qobject_cast<QPushButton*>(frame.GetDlgItem(IDOK))->click(); }

class EditFrameReload : public FrameFixture
{
protected:
    // The record opened in its frame over the main window, the module's list open behind it
    // (a save then reads the record again for the list), unlocked when it opens locked.
    std::unique_ptr<CDlgEdit> Open(CModule& module, int id)
    {
        const std::unique_ptr<CXItem> stored = ReadStored(module, id);
        if (!stored)
            return nullptr;
        std::unique_ptr<CDlgEdit> frame = CreateEditDialog(module, false, stored.get());
        if (!frame)
            return nullptr;
        frame->setParent(m_frame.get(), frame->windowFlags());
        frame->Create();
        frame->show();
        // every page as it shows once its tab was chosen (a choice's captions come from its field)
        for (CXDialogEx* page : frame->m_pages)
            page->UpdateControls();
        Pump();
        if (IsWndReadOnly(frame.get())) {
            m_ui.answer = IDOK;
            frame->OnUnlock();
        }
        m_ui.Clear();
        return frame;
    }
    // What a frame opened now on the stored record shows.
    QStringList ShownNow(CModule& module, int id)
    {
        const std::unique_ptr<CDlgEdit> frame = Open(module, id);
        return frame ? Shown(*frame) : QStringList();
    }
    // Another operator saves the record through its own save path: a memo of theirs, and
    // whatever else `change` does.
    static void SavedElsewhere(CModule& module, int id, const std::function<void(CXItem&)>& change = {})
    {
        const std::unique_ptr<CXItem> before = ReadStored(module, id);
        ASSERT_TRUE(before);
        const std::unique_ptr<CXItem> after(before->CopyTo(nullptr));
        after->m_strMemo = QStringLiteral("另一处的备注");
        if (change)
            change(*after);
        ASSERT_TRUE(SaveItem(nullptr, after.get(), before.get(), FixtureUser()));
    }
    // The person's phone sends a photo of them.
    static void PhoneSendsPhoto(int mduId, int id)
    {
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        CXImage photo;
        photo.SetImage(picture);
        ASSERT_GT(SaveOwnPhoto(photo, mduId, id, false, 0), 0);
    }
    QString StoredMemo(CModule& module, int id)
    {
        const std::unique_ptr<CXItem> stored = ReadStored(module, id);
        return stored ? stored->m_strMemo : QString();
    }
    bool AskedAboutAClash() const
    {
        for (const XUiTestHooks::Call& call : m_ui.Calls(QStringLiteral("MessageBox")))
            if (call.text.startsWith(ChangedMeanwhileText()))
                return true;
        return false;
    }

    XUiTestHooks m_ui;
};

TEST_F(EditFrameReload, AReloadAfterAClashShowsTheStoredRecordWholeAndSavesWhatIsTypedNext)
{
    ASSERT_TRUE(AddFixtureClassRecords(m_school));
    CDBTempl templ;
    templ.m_strName = QStringLiteral("报名收据");
    templ.m_nTemplMduID = MDU_RECEIPT;
    templ.m_templ = LoadResourceBytes(IDR_RTF_ENROLMENT_RECEIPT, RT_RTF);
    ASSERT_TRUE(SaveItem(nullptr, &templ, nullptr, FixtureUser()));

    const auto dropLastLine = [](int offset) {
        return [offset](CXItem& record) {
            CXArray& lines = record.Member<CXArray>(offset);
            ASSERT_GE(lines.GetSize(), 2);
            lines.RemoveAt(lines.GetSize() - 1);
        };
    };
    const struct
    {
        const char* name;
        int mduId;
        int id;
        // advances the record's row version from outside the frame
        std::function<void(CModule&, int)> elsewhere;
    } cases[] = {
        {"student (a phone's photo)", MDU_STUDENT, m_school.s1,
         [](CModule&, int id) { PhoneSendsPhoto(MDU_STUDENT, id); }},
        {"teacher (a phone's photo)", MDU_TEACHER, m_school.t3,
         [](CModule&, int id) { PhoneSendsPhoto(MDU_TEACHER, id); }},
        {"enrolment receipt with alterations", MDU_RECEIPT, m_school.r6,
         [](CModule& m, int id) { SavedElsewhere(m, id); }},
        {"general receipt (an item dropped)", MDU_COLLECT, m_school.c1,
         [&](CModule& m, int id) { SavedElsewhere(m, id, dropLastLine(XOFFSET(CDBCollect, m_items))); }},
        {"timetable", MDU_EDUSCH, m_school.e1, [](CModule& m, int id) { SavedElsewhere(m, id); }},
        {"class record", MDU_EDURCD, m_school.makeUp, [](CModule& m, int id) { SavedElsewhere(m, id); }},
        {"print template", MDU_TEMPL, templ.m_nID, [](CModule& m, int id) { SavedElsewhere(m, id); }},
        {"package", MDU_CHARGE, m_school.p4, [](CModule& m, int id) { SavedElsewhere(m, id); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CModule* module = FindModule(c.mduId);
        ASSERT_TRUE(module);
        ASSERT_TRUE(CLorvanApp::OpenModule(c.mduId));
        Pump();
        const std::unique_ptr<CDlgEdit> frame = Open(*module, c.id);
        ASSERT_TRUE(frame);
        const QStringList opened = Shown(*frame);
        ASSERT_NO_FATAL_FAILURE(c.elsewhere(*module, c.id));

        // the save is refused; the user first keeps their typing, then asks for the stored record
        TypeMemo(*frame, QStringLiteral("办公室备注"));
        m_ui.answer = IDOK;
        PressOk(*frame);
        const std::size_t asked = m_ui.Calls(QStringLiteral("MessageBox")).size();
        ASSERT_TRUE(AskedAboutAClash());
        ASSERT_TRUE(frame->isVisible());
        m_ui.Clear();
        m_ui.answers.assign(asked - 1, IDOK);
        m_ui.answers.push_back(IDYES);
        PressOk(*frame);
        EXPECT_EQ(m_ui.Calls(QStringLiteral("MessageBox")).size(), asked);
        ASSERT_TRUE(frame->isVisible());
        Pump();
        const QStringList reloaded = Shown(*frame);
        EXPECT_EQ(Differences(reloaded, ShownNow(*module, c.id)), "");
        EXPECT_NE(reloaded, opened);

        // saved as before a print, the frame stays open on the record as stored
        TypeMemo(*frame, QStringLiteral("重新读取后的备注"));
        m_ui.Clear();
        m_ui.answer = IDOK;
        EXPECT_TRUE(frame->SaveAndRefresh());
        EXPECT_FALSE(AskedAboutAClash());
        Pump();
        EXPECT_EQ(StoredMemo(*module, c.id), QStringLiteral("重新读取后的备注"));
        EXPECT_EQ(Differences(Shown(*frame), ShownNow(*module, c.id)), "");

        // and OK stores what is typed last
        TypeMemo(*frame, QStringLiteral("最后的备注"));
        m_ui.Clear();
        PressOk(*frame);
        EXPECT_FALSE(AskedAboutAClash());
        EXPECT_FALSE(frame->isVisible());
        EXPECT_EQ(StoredMemo(*module, c.id), QStringLiteral("最后的备注"));
    }
}

// An alteration deleted while the receipt was stored elsewhere: the save is refused and the
// user asked, and while the question is open the list shows no line the delete freed.
TEST_F(EditFrameReload, AnAlterationDeletedWhileTheReceiptChangedElsewhereLeavesNoFreedLineShown)
{
    CModule* module = FindModule(MDU_RECEIPT);
    ASSERT_TRUE(module);
    ASSERT_TRUE(CLorvanApp::OpenModule(MDU_RECEIPT));
    Pump();
    const std::unique_ptr<CDlgEdit> frame = Open(*module, m_school.r6);
    ASSERT_TRUE(frame);
    CDlgEditReceiptAlt* page = nullptr;
    for (CXDialogEx* p : frame->m_pages)
        if (auto* alt = qobject_cast<CDlgEditReceiptAlt*>(p))
            page = alt;
    ASSERT_TRUE(page && page->m_list);
    const int lines = page->m_list->GetItemCount();
    ASSERT_GE(lines, 1);
    SavedElsewhere(*module, m_school.r6);

    // every prompt of the delete reads the list as a paint under it would
    QStringList shownDuringPrompts;
    m_ui.onUnscripted = [&](const XUiTestHooks::Call&) {
        if (page->m_list->model())
            ReadCells(*page->m_list->model(), QModelIndex(), shownDuringPrompts);
    };
    m_ui.answer = IDOK; // the delete confirmed, the stored receipt not read
    page->m_list->SetItemSelected(0, true);
    page->OnDeleteItems();
    m_ui.onUnscripted = nullptr;
    EXPECT_TRUE(AskedAboutAClash());
    EXPECT_EQ(page->m_list->GetItemCount(), lines);
    const std::unique_ptr<CXItem> stored = ReadStored(*module, m_school.r6);
    ASSERT_TRUE(stored);
    EXPECT_EQ(static_cast<CDBReceipt*>(stored.get())->m_alters.GetSize(), lines);
}

} // namespace
