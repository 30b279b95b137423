// The desktop's WeChat notice dialog, run headless on the fixture school's make-up class.
#include "CDlgSendWxMsg.h"
#include "CHead.h"
#include "CWxRcver.h"
#include "CXEditCtrl.h"
#include "CXListCtrl.h"
#include "CommandIds.h"
#include "DialogIds.h"
#include "DialogIds_Web.h"
#include "RecordLookups.h"
#include "WxNoticeTest.h"
#include "XUi.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

namespace {

// The probe remembers the last Enable call. It starts false, so an update handler that never calls
// Enable reads as disabled.
struct XEnableProbe : XCmdUI
{
    void Enable(bool on) override { enabled = on; }
    bool enabled = false;
};

class SendWxMsgDialog : public WxNoticeTest
{
protected:
    // The dialog's update path runs through OnCmdMsg with XCN_UPDATE, exactly as the UI would.
    // What the handler sets on the probe is the enabled state for that command id.
    static bool Enabled(CDlgSendWxMsg& dlg, int id)
    {
        XEnableProbe probe;
        probe.m_nID = id;
        dlg.OnCmdMsg(id, XCN_UPDATE, &probe);
        return probe.enabled;
    }
    static QAbstractButton* Radio(CDlgSendWxMsg& dlg, int i)
    {
        // Template radios have consecutive ids from IDC_WXMSG_TMPL0, so i is the zero-based
        // template slot.
        return qobject_cast<QAbstractButton*>(dlg.GetDlgItem(IDC_WXMSG_TMPL0 + i));
    }
    static QString Preview(CDlgSendWxMsg& dlg) { return dlg.m_preview->toPlainText(); }
    static void Ok(CDlgSendWxMsg& dlg) { qobject_cast<QPushButton*>(dlg.GetDlgItem(IDOK))->click(); }
    // This counts every TypeID 8 row in the log. Each successful send writes one per receiver
    // line.
    int MsgRows() const
    {
        return static_cast<int>(QueryNumber(QStringLiteral("SELECT COUNT(*) FROM TB_OPERLOG WHERE TypeID=8")));
    }
};

TEST_F(SendWxMsgDialog, ChoosesTemplateEditsTheSendersLineAndSends)
{
    Bind(m_school.s1, QStringLiteral("oS1"));
    CXItem* rcd = Read(MDU_EDURCD, m_school.makeUp);
    ASSERT_TRUE(rcd);
    XUiTestHooks ui;
    CDlgSendWxMsg dlg(rcd);
    ASSERT_TRUE(dlg.Create());
    dlg.resize(480, 560);

    // one receiver, checked since bound; the class record's three templates offered
    ASSERT_EQ(dlg.m_list->GetItemCount(), 1);
    EXPECT_TRUE(dlg.m_list->GetCheck(0));
    EXPECT_EQ(dlg.m_list->GetItemData(0)->m_nID, m_school.s1);
    const QString titles[] = {QStringLiteral("上课提醒"), QStringLiteral("调课通知"), QStringLiteral("课程取消通知")};
    // Five radio slots exist, and only as many are shown as the record's module has templates
    // (three here). Each visible slot is captioned with its template title, in order.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(Radio(dlg, i));
        EXPECT_EQ(Radio(dlg, i)->isVisibleTo(&dlg), i < 3) << i;
        if (i < 3)
            EXPECT_EQ(Radio(dlg, i)->text(), titles[i]);
    }
    EXPECT_TRUE(Radio(dlg, 0)->isChecked());
    // the reminder has no line of the sender's: the edit stays off
    EXPECT_FALSE(dlg.m_edit->isEnabled());
    // The preview is the first template filled with this record's values: the student's name, then
    // the lesson date.
    EXPECT_TRUE(Preview(dlg).startsWith(u"张三 (小明)您好！2026年2月14日")) << Preview(dlg).toStdString();
    EXPECT_TRUE(Preview(dlg).contains(u"\n课程名称：钢琴（"));
    // The single receiver is already checked, so "check all" is off and "clear" is on. With only
    // one row to preview, both arrows are off.
    EXPECT_FALSE(Enabled(dlg, IDC_CHECKALL));
    EXPECT_TRUE(Enabled(dlg, IDC_CHECKCLR));
    EXPECT_FALSE(Enabled(dlg, ID_ARROW_DN));
    EXPECT_FALSE(Enabled(dlg, ID_ARROW_UP));

    // the lesson moved: its reason is the sender's line, offered with the default text
    Radio(dlg, 1)->click();
    // m_nTmpl follows the clicked radio's slot index.
    EXPECT_EQ(dlg.m_nTmpl, 1);
    EXPECT_TRUE(dlg.m_edit->isEnabled());
    EXPECT_EQ(dlg.m_edit->text(), u"临时调整，不便之处，敬请谅解！");
    // The label just before the edit in z-order carries the template's user-defined line caption.
    // It follows the chosen template.
    EXPECT_EQ(dlg.PrevInZOrder(dlg.m_edit)->property("text").toString(), u"调课原因：");
    EXPECT_TRUE(Preview(dlg).contains(u"调课原因：临时调整，不便之处，敬请谅解！"));
    dlg.m_edit->setText(QStringLiteral("老师出差"));
    // setText does not emit textEdited, so the signal is raised by hand to make the preview update
    // as it would after typing.
    emit dlg.m_edit->textEdited(dlg.m_edit->text());
    EXPECT_TRUE(Preview(dlg).contains(u"调课原因：老师出差"));

    // A screenshot is taken only when the directory variable is set; otherwise the dialog is never
    // shown.
    if (const QByteArray dir = qgetenv("LORVAN_SCREENSHOT_DIR"); !dir.isEmpty()) {
        dlg.show();
        dlg.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("send_wx_msg.png")));
    }

    // nobody checked: a balloon, nothing sent
    dlg.DispatchCommand(IDC_CHECKCLR);
    EXPECT_FALSE(dlg.m_list->GetCheck(0));
    EXPECT_TRUE(Enabled(dlg, IDC_CHECKALL));
    EXPECT_FALSE(Enabled(dlg, IDC_CHECKCLR));
    // Pressing OK with no receiver checked stops at a balloon, before any confirmation box or
    // send.
    Ok(dlg);
    ASSERT_EQ(ui.Calls(QStringLiteral("Balloon")).size(), 1u);
    EXPECT_EQ(ui.Calls(QStringLiteral("Balloon"))[0].text, u"请勾选要接收微信通知的学员！");
    EXPECT_TRUE(ui.Calls(QStringLiteral("MessageBox")).empty());

    // an empty reason is asked about; cancelling sends nothing
    dlg.DispatchCommand(IDC_CHECKALL);
    dlg.m_edit->setText(QString());
    emit dlg.m_edit->textEdited(QString());
    // The UI record is cleared so the counts below cover only this press. IDCANCEL is queued as
    // the answer to the empty-reason question.
    ui.Clear();
    ui.answers = {IDCANCEL};
    Ok(dlg);
    ASSERT_EQ(ui.Calls(QStringLiteral("MessageBox")).size(), 1u);
    EXPECT_EQ(ui.Calls(QStringLiteral("MessageBox"))[0].text, u"当前未输入调课通知的调课原因，确定要发送吗？");
    EXPECT_EQ(ui.Calls(QStringLiteral("MessageBox"))[0].caption, u"微信通知");
    EXPECT_EQ(m_wx.Count(QStringLiteral("cgi-bin/message/template/send")), 0);

    // confirmed: sent, reported, logged, closed
    dlg.m_edit->setText(QStringLiteral("老师出差"));
    emit dlg.m_edit->textEdited(dlg.m_edit->text());
    ui.Clear();
    // Two answers are queued: the "about to send" confirmation, then the "sent" report.
    ui.answers = {IDOK, IDOK};
    Ok(dlg);
    const auto boxes = ui.Calls(QStringLiteral("MessageBox"));
    ASSERT_EQ(boxes.size(), 2u);
    // The confirmation lists each checked receiver's name after a blank line, in \r\n pairs.
    EXPECT_EQ(boxes[0].text, u"即将发送调课通知到以下学员：\r\n\r\n张三 (小明)");
    EXPECT_EQ(boxes[1].text, u"已发送调课通知到以下学员：\r\n\r\n张三 (小明)！");
    EXPECT_EQ(dlg.result(), IDOK);
    const auto sent = m_wx.Calls(QStringLiteral("cgi-bin/message/template/send"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].json.value("touser").toString(), u"oS1");
    // keyword4 is the change-notice template's user-defined item, so the typed reason goes there.
    EXPECT_EQ(sent[0].json.value("data").toObject().value("keyword4").toObject().value("value").toString(),
              u"老师出差");
    EXPECT_EQ(MsgRows(), 1);
    // The sender's own text is stored in the log row's Extr column.
    EXPECT_EQ(QueryText(QStringLiteral("SELECT Extr FROM TB_OPERLOG WHERE TypeID=8")), u"老师出差");

    // what was typed becomes the edit's history for this module's notices
    CDlgSendWxMsg next(rcd);
    // A dialog opened later for the same record offers the edit-history button. The history for
    // the edit's table and column holds exactly the one reason sent.
    ASSERT_TRUE(next.Create());
    EXPECT_TRUE(next.m_edit->Buttons().Cmd(ID_EDIT_HISTORY));
    CXArray history(nullptr, true);
    ASSERT_EQ(ReadInputHistory(history, next.m_edit->Buttons().m_strTable, next.m_edit->Buttons().m_strColumn), 1);
    EXPECT_EQ(history.GetAt(0)->m_strName, u"老师出差");
}

// Two lines of one student: both listed, the confirmation names each line, the success
// each student once; previous and next walk the preview.
TEST_F(SendWxMsgDialog, RepeatedStudentAndWalkingThePreview)
{
    Bind(m_school.s1, QStringLiteral("oS1"));
    CXItem* rcd = Read(MDU_EDURCD, m_school.makeUp);
    ASSERT_TRUE(rcd);
    // The student list is found by its head: array type with the caption 学员. Its first line is
    // appended again, so the same student appears twice.
    for (const CXItem* h : *rcd->GetHeads()) {
        const auto* head = static_cast<const CHead*>(h);
        if (head->m_nType == XAR && head->m_strName == u"学员") {
            CXArray& students = rcd->Member<CXArray>(head->m_nOffset);
            students.Add(students.GetAt(0)->CopyTo(students.CreateItem()));
        }
    }
    XUiTestHooks ui;
    CDlgSendWxMsg dlg(rcd);
    ASSERT_TRUE(dlg.Create());
    ASSERT_EQ(dlg.m_list->GetItemCount(), 2);
    // The preview starts at the first receiver. Down moves it to the second, where down turns off
    // and up turns on.
    EXPECT_EQ(dlg.m_nCurrent, 0);
    EXPECT_TRUE(Enabled(dlg, ID_ARROW_DN));
    dlg.DispatchCommand(ID_ARROW_DN);
    EXPECT_EQ(dlg.m_nCurrent, 1);
    EXPECT_FALSE(Enabled(dlg, ID_ARROW_DN));
    EXPECT_TRUE(Enabled(dlg, ID_ARROW_UP));
    ui.answers = {IDOK, IDOK};
    Ok(dlg);
    const auto boxes = ui.Calls(QStringLiteral("MessageBox"));
    ASSERT_EQ(boxes.size(), 2u);
    // The confirmation joins names with 、 and the report with a comma. The repeated line is named
    // with " (2)" both times.
    EXPECT_EQ(boxes[0].text, u"即将发送上课提醒到以下学员：\r\n\r\n张三 (小明)、张三 (小明) (2)");
    EXPECT_EQ(boxes[1].text, u"已发送上课提醒到以下学员：\r\n\r\n张三 (小明),张三 (小明) (2)！");
    // each line is a message of its own
    EXPECT_EQ(m_wx.Count(QStringLiteral("cgi-bin/message/template/send")), 2);
    // One message and one log row are written per receiver line, even though both lines are the
    // same student.
    EXPECT_EQ(MsgRows(), 2);
}

TEST_F(SendWxMsgDialog, OffersAtMostFourTemplatesAndNeverOpensWithoutReceivers)
{
    // Six templates are built for the edu record module, and one more with mduid 999 matches no
    // module, so it lands nowhere.
    QByteArray xml = "<r>";
    for (int i = 1; i <= 6; ++i)
        xml += "<tmpl mduid=\"MDU_EDURCD\" id=\"T" + QByteArray::number(i) + "\" title=\"模板" + QByteArray::number(i) +
               "\"><item key=\"first\" title=\"\" userdef=\"0\" content=\"[学员]\"/></tmpl>";
    LoadWxTemplates(xml + "<tmpl mduid=\"999\" id=\"X\" title=\"无此模块\"/></r>");
    // All six are kept for the record module. The receipt module ends with none, so this load
    // leaves it without templates.
    ASSERT_EQ(FindModule(MDU_EDURCD)->m_wxTmpls.GetSize(), 6);
    EXPECT_EQ(FindModule(MDU_RECEIPT)->m_wxTmpls.GetSize(), 0);

    Bind(m_school.s1, QStringLiteral("oS1"));
    CXItem* rcd = Read(MDU_EDURCD, m_school.makeUp);
    ASSERT_TRUE(rcd);
    {
        CDlgSendWxMsg dlg(rcd);
        ASSERT_TRUE(dlg.Create());
        // Only four of the six templates get a visible radio. The fourth is captioned with the
        // fourth template's title.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Radio(dlg, i)->isVisibleTo(&dlg), i < 4) << i;
        EXPECT_EQ(Radio(dlg, 3)->text(), u"模板4");
    }

    // the trial lesson's student has no WeChat login: a warning instead of the dialog, since
    // nobody could be sent anything
    CXItem* trial = Read(MDU_EDURCD, m_school.trial);
    ASSERT_TRUE(trial);
    XUiTestHooks ui;
    // No student of the trial lesson is bound, so RunSendWxMsg shows one message box naming the
    // module and never runs the dialog modally.
    RunSendWxMsg(nullptr, trial);
    const auto boxes = ui.Calls(QStringLiteral("MessageBox"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("当前%1中无用户通过微信公众号登录绑定，无法发送微信通知！").arg(trial->GetModuleName()));
    EXPECT_TRUE(ui.Calls(QStringLiteral("Modal")).empty());
}

} // namespace
