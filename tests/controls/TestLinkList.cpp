// The link list: anchors in and out, which module it links to, its button layout, its
// commands and what a click on one of its links does.
#include "CFakeAppServices.h"
#include "CXLinkCtrl.h"
#include "CModule.h"
#include "CommandIds.h"
#include "QueryKeys.h"
#include "TestDialogRecord.h"
#include "XCtrlProps.h"
#include "XMainWindow.h"
#include "XReadOnly.h"
#include "XUi.h"
#include "XWinStyles.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

#include <memory>

namespace {

// The students module reads one record per query and remembers what it was asked.
class CReadingModule : public CModuleT<CTestPupil>
{
public:
    // Records each query as XML and whether a single row was expected. It then answers with one
    // new item whose ID is the query's QKEY_IDS value, so any looked-up ID is found. items takes
    // the item through AddAdopted.
    bool QueryItems(CXArray& items, CXMap query, bool, bool bExpectOne) override
    {
        queries.push_back(query.ToXml());
        expectOne = bExpectOne;
        CXItem* item = CreateItem();
        item->m_nID = query.GetInt(QKEY_IDS);
        items.AddAdopted(item);
        return true;
    }
    std::vector<QString> queries;
    bool expectOne = false;
};

// Pickers and editors that answer without a dialog. Each chooser fills fixed records and returns
// answer, so setting answer to false makes every picker act cancelled even though its output was
// filled.
class CFakeActions : public XLinkActions
{
public:
    bool CreateNew(CModule& module, CXBase& created) override
    {
        // The new record has ID 77 in whatever module asked and is named 新学员, the text expected
        // after ID_EDIT_ADDNEW.
        created.m_nMduID = module.GetMduID();
        created.m_nID = 77;
        created.m_strName = QStringLiteral("新学员");
        return answer;
    }
    bool ChooseOne(CModule&, const CXMap& query, const CXBase& current, CXBase& chosen) override
    {
        lastQuery = query.ToXml();
        // startedAt keeps the ID of the record the control showed when the picker opened; -1 means
        // the picker was never reached.
        startedAt = current.m_nID;
        chosen.m_nMduID = MDU_STUDENT;
        chosen.m_nID = 9;
        chosen.m_strName = QStringLiteral("韩梅梅");
        return answer;
    }
    bool ChooseMany(CModule&, const CXArray& current, CXArray& chosen) override
    {
        startedWith = current.GetSize();
        // Returns 9, 5, 9. The repeated 9 shows how the control treats a record chosen twice: the
        // resulting text holds 9 and then 5 only.
        for (int id : {9, 5, 9}) {
            auto* ref = new CXItem;
            ref->m_nMduID = MDU_STUDENT;
            ref->m_nID = id;
            ref->m_strName = id == 9 ? QStringLiteral("韩梅梅") : QStringLiteral("李雷");
            chosen.AddAdopted(ref);
        }
        return answer;
    }
    int OpenItems(CModule& module, CXArray& items, bool bViewOnly) override
    {
        // Remembers the module, the first item's ID (0 for an empty array) and the view-only flag.
        // It answers IDCANCEL every time.
        opened.push_back({module.GetMduID(), items.GetSize() ? items.GetAt(0)->m_nID : 0, bViewOnly});
        return IDCANCEL;
    }
    struct Open
    {
        int module;
        int id;
        bool viewOnly;
    };
    bool answer = true;
    QString lastQuery;
    int startedAt = -1;
    int startedWith = -1;
    std::vector<Open> opened;
};

// Collects the IDs of command events posted to it and passes every other event on to QObject.
class CMainWindowProbe : public QObject
{
public:
    bool event(QEvent* e) override
    {
        if (e->type() != XCommandEvent::EventType())
            return QObject::event(e);
        commands.push_back(static_cast<XCommandEvent*>(e)->m_nID);
        return true;
    }
    std::vector<int> commands;
};

class LinkList : public ::testing::Test
{
protected:
    // The students module gets query and add rights and the user is an admin, so by default every
    // link button is allowed. TearDown restores the previous actions and main window and clears
    // the user.
    void SetUp() override
    {
        RegisterModule(&m_students);
        m_students.m_nCaps = RIGHT_QRY | RIGHT_ADD;
        m_previousActions = SetLinkActions(&m_actions);
        m_previousMain = XSetMainWindow(&m_main);
        m_user.RightRole() = ROLE_ADMIN;
        CFakeAppServices::Installed().user = &m_user;
    }
    void TearDown() override
    {
        SetLinkActions(m_previousActions);
        XSetMainWindow(m_previousMain);
        CFakeAppServices::Installed().user = nullptr;
    }
    // A bare reference that carries only a module, an ID and a name.
    static std::unique_ptr<CXBase> Ref(int mdu, int id, const QString& name)
    {
        auto ref = std::make_unique<CXBase>();
        ref->m_nMduID = mdu;
        ref->m_nID = id;
        ref->m_strName = name;
        return ref;
    }

    CReadingModule m_students;
    CFakeActions m_actions;
    XLinkActions* m_previousActions = nullptr;
    CMainWindowProbe m_main;
    QObject* m_previousMain = nullptr;
    CXItem m_user;
    // Declared last, so it is destroyed before the module, the actions and the probe.
    CXLinkCtrl m_link;
};

TEST_F(LinkList, AnchorsInAndOut)
{
    m_link.SetLink(*Ref(MDU_STUDENT, 5, QStringLiteral("A&B琴行")));
    // MDU_STUDENT appears as 321 in the href. The title is HTML-escaped, so & becomes &amp;, and
    // GetLink turns it back.
    EXPECT_EQ(m_link.text(), QStringLiteral("<a href=\"xl:321:5\">A&amp;B琴行</a>"));
    CXBase back;
    ASSERT_TRUE(m_link.GetLink(back));
    EXPECT_EQ(back.m_nMduID, 321);
    EXPECT_EQ(back.m_nID, 5);
    EXPECT_EQ(back.m_strName, QStringLiteral("A&B琴行"));

    // A zero ID or an unregistered module (999) writes no link, and the text becomes empty.
    for (const auto& [mdu, id] : {std::pair<int, int>{MDU_STUDENT, 0}, std::pair<int, int>{999, 5}}) {
        m_link.SetLink(*Ref(mdu, id, QStringLiteral("x")));
        EXPECT_EQ(m_link.text(), QString()) << mdu << ":" << id;
    }

    // texts written before titles were escaped still read
    m_link.setText(QStringLiteral("<a href=\"xl:321:5\">A&B琴行</a>"));
    ASSERT_TRUE(m_link.GetLink(back));
    EXPECT_EQ(back.m_strName, QStringLiteral("A&B琴行"));

    // With several anchors, only the first is read.
    m_link.setText(QStringLiteral("<a href=\"xl:321:5\">王</a> 以及 <a href=\"xl:321:6\">李</a> 其他"));
    ASSERT_TRUE(m_link.GetLink(back));
    EXPECT_EQ(back.m_nID, 5);
    EXPECT_EQ(back.m_strName, QStringLiteral("王"));

    // Plain text, a non-xl href, and an xl href missing its ID all fail, and a failed read resets
    // the ID to 0 (3 becomes 0).
    for (const char* text : {"plain text", "<a href=\"http://x\">x</a>", "<a href=\"xl:321\">x</a>"}) {
        m_link.setText(QString::fromLatin1(text));
        back.m_nID = 3;
        EXPECT_FALSE(m_link.GetLink(back)) << text;
        EXPECT_EQ(back.m_nID, 0) << text;
    }
}

TEST_F(LinkList, ModuleOfTheControl)
{
    // With no text and no properties the control has no module.
    EXPECT_EQ(m_link.GetModuleID(), 0);
    m_link.SetLink(*Ref(MDU_STUDENT, 5, QStringLiteral("王")));
    EXPECT_EQ(m_link.GetModuleID(), MDU_STUDENT);
    // An anchor to an unregistered module gives 0 rather than 999.
    m_link.setText(QStringLiteral("<a href=\"xl:999:5\">?</a>"));
    EXPECT_EQ(m_link.GetModuleID(), 0);
    SetCtrlProps(&m_link, MDU_STUDENT, QStringLiteral("SysLink"), 0, 0);
    // The properties' module counts even while the text still names the unknown module 999.
    EXPECT_EQ(m_link.GetModuleID(), MDU_STUDENT);
}

TEST(LinkListLayout, RowOrColumnByHeight)
{
    // none has ID 0 and gets no rectangle; the other buttons are laid out from the right edge in
    // list order.
    CXCmd a(ID_EDIT_ADDNEW), b(ID_LINK_SELECT), c(ID_LINK_SELECTMANY), none(0);
    const std::vector<CXCmd*> cmds{&a, &none, &b, &c};
    // The return is the extent the buttons take: three 24-pixel buttons make 72 in a row. In a
    // column it is one button's 24.
    EXPECT_EQ(CXLinkCtrl::LayoutButtons(QRect(0, 0, 200, 40), 24, cmds), 72); // 38 < 72: a row
    EXPECT_EQ(a.m_rc, QRect(175, 1, 24, 24));                                 // first rightmost
    // Each next button in a row sits 24 further left: 175, 151, 127. 175 = 200 − 1 − 24 leaves a
    // one-pixel border.
    EXPECT_EQ(b.m_rc, QRect(151, 1, 24, 24));
    EXPECT_EQ(c.m_rc, QRect(127, 1, 24, 24));
    EXPECT_TRUE(none.m_rc.isEmpty());
    // With height 80 the inner 78 is at least 72, so the buttons stack at the right edge at y 1,
    // 25 and 49.
    EXPECT_EQ(CXLinkCtrl::LayoutButtons(QRect(0, 0, 200, 80), 24, cmds), 24); // a column
    EXPECT_EQ(a.m_rc, QRect(175, 1, 24, 24));
    EXPECT_EQ(b.m_rc, QRect(175, 25, 24, 24));
    EXPECT_EQ(c.m_rc, QRect(175, 49, 24, 24));
}

TEST_F(LinkList, ClicksOnLinks)
{
    XUiTestHooks hooks;
    // Empty text, the unknown module 999 and the incomplete xl:321 do nothing. xc:32882 posts a
    // command, xl:321:5 reads record 5 and opens it view-only, and the web address goes to the
    // Shell hook.
    m_link.OnLinkClicked(QString());
    m_link.OnLinkClicked(QStringLiteral("xc:32882"));
    m_link.OnLinkClicked(QStringLiteral("xl:321:5"));
    m_link.OnLinkClicked(QStringLiteral("xl:999:5"));
    m_link.OnLinkClicked(QStringLiteral("xl:321"));
    m_link.OnLinkClicked(QStringLiteral("https://example.org/"));
    // Commands are posted, so the probe sees them only once posted events are sent.
    QCoreApplication::sendPostedEvents(&m_main);

    EXPECT_EQ(m_main.commands, std::vector<int>{32882});
    ASSERT_EQ(m_students.queries.size(), 1u);
    // The lookup's query holds ID 5 and asks for exactly one row.
    EXPECT_EQ(m_students.queries[0], QStringLiteral("<r><x id=\"1\">5</x></r>"));
    EXPECT_TRUE(m_students.expectOne);
    ASSERT_EQ(m_actions.opened.size(), 1u);
    EXPECT_EQ(m_actions.opened[0].module, MDU_STUDENT);
    EXPECT_EQ(m_actions.opened[0].id, 5);
    EXPECT_TRUE(m_actions.opened[0].viewOnly);
    ASSERT_EQ(hooks.Calls(QStringLiteral("Shell")).size(), 1u);
    EXPECT_EQ(hooks.Calls(QStringLiteral("Shell"))[0].text, QStringLiteral("https://example.org/"));
}

TEST_F(LinkList, ButtonsFollowTheUsersRights)
{
    // WS_EX_CLIENTEDGE marks a boxed control; the plain control below, without it, gets no
    // buttons.
    SetCtrlProps(&m_link, 0, QStringLiteral("SysLink"), 0, WS_EX_CLIENTEDGE);
    CTestPupil record;
    const auto link = Ref(MDU_STUDENT, 0, QString());
    CXItem clerk;
    clerk.RightRole() = ROLE_OPERATOR;
    // The clerk is an operator whose right data names module 321; with it only the choose button
    // is added.
    clerk.RightData() = QStringLiteral("<r><x id=\"321\">2</x></r>");
    CFakeAppServices::Installed().user = &clerk;
    m_link.AddLinkButtons(&record, link.get());
    ASSERT_EQ(m_link.m_cmds.size(), 1u) << "query right only: choose";
    EXPECT_EQ(m_link.m_cmds[0]->m_nID, ID_LINK_SELECT);

    CXLinkCtrl full;
    SetCtrlProps(&full, 0, QStringLiteral("SysLink"), 0, WS_EX_CLIENTEDGE);
    CFakeAppServices::Installed().user = &m_user;
    full.AddLinkButtons(&record, link.get());
    ASSERT_EQ(full.m_cmds.size(), 2u);
    // For the admin, add comes first and choose second.
    EXPECT_EQ(full.m_cmds[0]->m_nID, ID_EDIT_ADDNEW);

    // The buttons stay as built, but DoUpdate recomputes their enabled state against the current
    // user. Switching to the clerk disables add and leaves choose enabled.
    full.SetLink(*Ref(MDU_STUDENT, 5, QStringLiteral("王")));
    CFakeAppServices::Installed().user = &clerk;
    for (const auto& c : full.m_cmds)
        c->DoUpdate(&full);
    EXPECT_FALSE(full.m_cmds[0]->m_bEnabled) << "no add right";
    EXPECT_TRUE(full.m_cmds[1]->m_bEnabled);

    CXLinkCtrl plain; // no client edge: no buttons
    plain.AddLinkButtons(&record, link.get());
    EXPECT_TRUE(plain.m_cmds.empty());
}

TEST_F(LinkList, CommandsThroughThePickers)
{
    m_link.SetLink(*Ref(MDU_STUDENT, 5, QStringLiteral("李雷")));
    // With answer false every picker acts cancelled. The text stays, ChooseOne starts from the
    // linked ID 5, and ChooseMany starts from the one linked record.
    m_actions.answer = false;
    for (int id : {ID_EDIT_ADDNEW, ID_LINK_SELECT, ID_LINK_SELECTMANY})
        m_link.OnCommand(id);
    EXPECT_EQ(m_link.text(), QStringLiteral("<a href=\"xl:321:5\">李雷</a>")) << "cancelled pickers keep the text";
    EXPECT_EQ(m_actions.startedAt, 5);
    EXPECT_EQ(m_actions.startedWith, 1);

    m_actions.answer = true;
    m_link.OnCommand(ID_LINK_SELECTMANY);
    // The chosen 9, 5, 9 become two anchors separated by a space, with the repeated 9 kept once.
    EXPECT_EQ(m_link.text(), QStringLiteral("<a href=\"xl:321:9\">韩梅梅</a> <a href=\"xl:321:5\">李雷</a>"));
    m_link.OnCommand(ID_LINK_SELECT);
    // Choosing one record replaces the whole list with that record.
    EXPECT_EQ(m_link.text(), QStringLiteral("<a href=\"xl:321:9\">韩梅梅</a>"));
    m_link.OnCommand(ID_EDIT_ADDNEW);
    EXPECT_EQ(m_link.text(), QStringLiteral("<a href=\"xl:321:77\">新学员</a>"));

    CXLinkCtrl unlinked;
    m_actions.startedAt = -1;
    // With no module from either the text or the properties, the command returns before any picker
    // opens.
    unlinked.OnCommand(ID_LINK_SELECT);
    EXPECT_EQ(m_actions.startedAt, -1) << "no module, nothing happens";
}

TEST_F(LinkList, CueTextShowsWhileEmpty)
{
    // The cue passed to the constructor starts as the control's own text, so nothing shows in the
    // disabled text colour until the text is cleared.
    CXLinkCtrl link(QStringLiteral("请选择学员"));
    SetCtrlProps(&link, MDU_STUDENT, QStringLiteral("SysLink"), 0, WS_EX_CLIENTEDGE);
    EXPECT_EQ(link.m_strCue, QStringLiteral("请选择学员"));
    QPalette palette = link.palette();
    // The cue shows in the palette's disabled text colour. A pure green is set here so that its
    // pixels can be counted exactly.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0, 128, 0));
    link.setPalette(palette);
    link.AddCmd(ID_LINK_SELECT);
    link.resize(200, 30);
    auto greenPixels = [&link] {
        const QImage image = link.grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y) == QColor(0, 128, 0);
        return n;
    };
    EXPECT_EQ(greenPixels(), 0) << "the template text is the control's text at first";
    link.setText(QString());
    EXPECT_GT(greenPixels(), 0);
    // Once a link is set, the cue disappears again.
    link.SetLink(*Ref(MDU_STUDENT, 5, QStringLiteral("王")));
    EXPECT_EQ(greenPixels(), 0);
}

// A boxed link shows its record whether it can be changed or not: a saved timetable's
// course is read-only, and its box must still name the course.
TEST_F(LinkList, BoxedLinkShowsItsRecordEditableAndReadOnly)
{
    // A strong blue set as the link colour. The pixel count below accepts nearby shades produced
    // by antialiasing.
    const QColor linkColour(0, 0, 200);
    for (const bool readOnly : {false, true}) {
        QWidget dialog; // a read-only box takes its dialog's colour
        // Owned by dialog, which deletes it at the end of each pass.
        auto& link = *new CXLinkCtrl(&dialog);
        SetCtrlProps(&link, MDU_STUDENT, QStringLiteral("SysLink"), 0, WS_EX_CLIENTEDGE);
        QPalette palette = link.palette();
        palette.setColor(QPalette::Link, linkColour);
        link.setPalette(palette);
        link.AddCmd(ID_LINK_SELECT);
        link.resize(200, 30);
        link.SetLink(*Ref(MDU_STUDENT, 5, QStringLiteral("王小明")));
        // Read-only is applied after the link is set, so the check covers a shown record turning
        // read-only.
        SetWndReadOnly(&link, readOnly);
        const QImage image = link.grab().toImage();
        int inked = 0; // pixels of the link's colour, give or take the antialiasing
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                inked += c.blue() > 150 && c.red() < 100 && c.green() < 100;
            }
        // More than 10 pixels of the link colour means the name was drawn in both states.
        EXPECT_GT(inked, 10) << (readOnly ? "read-only" : "editable");
    }
}

} // namespace
