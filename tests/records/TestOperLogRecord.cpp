/*
 * Tests the CDBOperLog record class without a database: its column heads and the SELECT they
 * build, the grey used for placeholder texts, how login rows and other rows format their cells and
 * hide or show columns, and how a session ID is recognised as WeChat. Head() finds a column head
 * by its caption, which every test uses to name the cell it checks.
 */
#include "CDBOperLog.h"
#include "SqlPrepare.h"
#include "TestRecordClasses.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>

namespace {

// Returns null when no head has that caption, so a misspelt caption fails at the first use.
const CHead* Head(const char* caption) { return CDBOperLog::StaticHeads()->FindByCaption(QString::fromUtf8(caption)); }

TEST(CDBOperLog, FieldTableColumns)
{
    const CHeads& heads = *CDBOperLog::StaticHeads();
    EXPECT_EQ(heads.m_strTable, "TB_OPERLOG");
    QStringList columns;
    for (int i = 0; i < heads.GetSize(); ++i)
        columns.append(heads[i]->m_strColumn);
    // The two empty entries are heads with no database column; BuildSelect leaves them out, as the
    // SELECT below shows.
    EXPECT_EQ(columns.join(u','),
              "ID,OperTime,UserID,UserMduID,TypeID,SessionEnd,,MduID,ItemID,OperMemo,Extr,UserIP,,UserSession");
    EXPECT_EQ(Head("时间")->m_nSort, 2);
    EXPECT_EQ(Head("时间")->m_nGroupBy, 3);
    EXPECT_EQ(Head("来源")->m_strGroup, QString::fromUtf8("来源"));
    EXPECT_EQ(Head("内容")->m_nColSub, 1);
    // At class level every head has access 0; whether a column shows is decided per row by
    // GetAccess.
    for (int i = 0; i < heads.GetSize(); ++i)
        EXPECT_EQ(heads[i]->m_nAccess, 0) << heads[i]->m_strName.toStdString();
    EXPECT_EQ(PrepareSql(heads.BuildSelect(nullptr, nullptr)),
              "SELECT ID,OperTime,UserID,UserMduID,TypeID,SessionEnd,MduID,ItemID,OperMemo,Extr,UserIP,UserSession "
              "FROM TB_OPERLOG");
}

// The grey texts of a row (the built-in administrator "Admin", an empty content) are in the
// grey of text that reads on the row's page, not in the pale grey of disabled controls.
TEST(CDBOperLog, GreyTextsAreTheReadableGreyOfText)
{
    // The application palette is saved and restored before the expectations, so a failing check
    // cannot leave the test palette in place for later tests.
    const QPalette saved = QGuiApplication::palette();
    QPalette palette = saved;
    palette.setColor(QPalette::Active, QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Active, QPalette::Text, Qt::black);
    palette.setColor(QPalette::Active, QPalette::Base, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0xBE, 0xBE, 0xBE));
    QGuiApplication::setPalette(palette);
    CDBOperLog login;
    login.m_nTypeID = OPER_LOGIN;
    login.m_strMemo = QStringLiteral("登录成功");
    const QColor admin = login.GetTextColor(Head("用户"));
    const QColor memo = login.GetTextColor(Head("内容"));
    QGuiApplication::setPalette(saved);
    // The grey must differ from the disabled-text grey BEBEBE set above; the test pins the exact
    // value.
    EXPECT_EQ(admin.name(), QStringLiteral("#6d6d6d"));
    EXPECT_EQ(memo, QColor(Qt::black)); // a text of its own keeps the text colour
}

TEST(CDBOperLog, LoginRowsAndOtherRows)
{
    CTestModuleCourse courses;
    // Module names and item lookups resolve only for registered modules, which is why the course
    // module is registered before the course row is formatted.
    RegisterModule(&courses);
    CDBOperLog login;
    EXPECT_EQ(login.m_nMduID, MDU_OPERLOG);
    login.m_nTypeID = OPER_LOGIN;
    login.m_bSessionEnd = 1;
    login.m_user.m_dtDate = XDateTime(2024, 3, 9, 8, 5, 7);
    // An ended login adds the logged-out mark to its type text.
    EXPECT_EQ(login.FormatText(Head("类型"), true, true, true), QString::fromUtf8("登录 (已注销)"));
    // The time shows a two-digit year, month, day and hour without padding, and minutes and
    // seconds padded to two digits.
    EXPECT_EQ(login.FormatText(Head("时间"), true, true, true), "24-3-9 8:05:07");
    // A login row hides its item and module columns and shows its logout column; a row of another
    // type does the reverse.
    EXPECT_EQ(login.GetAccess(Head("项目"), nullptr), -1);
    EXPECT_EQ(login.GetAccess(Head("功能模块"), nullptr), -1);
    EXPECT_EQ(login.GetAccess(Head("注销"), nullptr), 0);
    // the built-in administrator (no name read for the link) shows as Admin, in grey
    EXPECT_EQ(login.FormatText(Head("用户"), true, true, true), "Admin");
    EXPECT_EQ(login.GetTextColor(Head("用户")), login.GetTextColor(Head("内容")));

    CDBOperLog modify;
    modify.m_nTypeID = OPER_MDF;
    modify.m_item.m_nMduID = MDU_COURSE;
    modify.m_item.m_nID = 15;
    EXPECT_EQ(modify.FormatText(Head("类型"), true, true, true), QString::fromUtf8("修改"));
    EXPECT_EQ(modify.GetAccess(Head("注销"), nullptr), -1);
    EXPECT_EQ(modify.GetAccess(Head("项目"), nullptr), 0);
    // Course 15 does not exist, so the item cell shows it as deleted while the module cell still
    // names the course module.
    EXPECT_EQ(modify.FormatText(Head("项目"), true, true, true), QString::fromUtf8("已删除"));
    EXPECT_EQ(modify.FormatText(Head("功能模块"), true, true, true), QString::fromUtf8("课程"));
    modify.m_nTypeID = OPER_QUERY;
    // A query row names no item, and a row with no IP shows its source as local.
    EXPECT_EQ(modify.FormatText(Head("项目"), true, true, true), QString::fromUtf8("无"));
    EXPECT_EQ(modify.FormatText(Head("来源"), true, true, true), QString::fromUtf8("本地"));
}

// A WeChat session needs the wx_ prefix and at least eight more characters: seven fail, eight and
// twelve pass. The WeChat column must agree with IsWeChatSession for each case.
TEST(CDBOperLog, WeChatSessions)
{
    CDBOperLog row;
    const struct
    {
        const char* session;
        bool wechat;
    } cases[] = {
        {"wx_12345678", true}, {"wx_1234567", false}, {"xx_12345678", false}, {"", false}, {"wx_oABCDEFGHIJK", true}};
    for (const auto& c : cases) {
        row.m_user.m_strSession = QString::fromUtf8(c.session);
        EXPECT_EQ(row.m_user.IsWeChatSession(), c.wechat) << c.session;
        EXPECT_EQ(row.FormatText(Head("微信"), true, true, true), QString::fromUtf8(c.wechat ? "是" : "否"))
            << c.session;
    }
}

} // namespace
