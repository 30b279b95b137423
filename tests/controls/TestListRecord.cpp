/*
 * Declares the columns a test lesson shows in lists, built once into shared heads: item type and
 * unit names, then one head per member tying a caption, value kind, member offset, display format,
 * grouping flag, width and column flags together.
 */
#include "TestListRecord.h"

CHeads* CTestLesson::StaticHeads()
{
    // 584: shown in module, sub and brief lists; 24: may group the list
    return BuildHeadsOnce<CTestLesson>([](CHeads& h) {
        h.m_strItemType = QStringLiteral("课程");
        h.m_strItemUnit = QStringLiteral("个");
        h.m_bGoodStatus = 1;
        h.AddMemberHead({}, QStringLiteral("名称"), XSW, XOFFSET(CTestLesson, m_strName), QString(), QString(), 0,
                        COL_BRIEF | COL_VIEW | COL_SUB, 10, QStringLiteral("课程的名称"));
        h.AddMemberHead({}, QStringLiteral("状态"), XIN, XOFFSET(CTestLesson, m_nState), QStringLiteral("停用|启用"),
                        QString(), 24, COL_BRIEF | COL_VIEW | COL_SUB, 0, QString());
        CHead* fee =
            h.AddMemberHead({}, QStringLiteral("实收"), XNU, XOFFSET(CTestLesson, m_fFee), QStringLiteral("%1.2f"),
                            QString(), 0, COL_BRIEF | COL_VIEW | COL_SUB, 8, QString());
        // The fee's "%1.2f" text is shown after a currency prefix.
        fee->m_strPrefix = QStringLiteral("¥");
        h.AddMemberHead({}, QStringLiteral("日期"), XDT, XOFFSET(CTestLesson, m_dtDate), QStringLiteral("%Y-%m-%d"),
                        QString(), 24, COL_BRIEF | COL_VIEW | COL_SUB, 10, QString());
        // The weekday column reads its own member, m_dtWeek, and shows only the day name through
        // "%A".
        h.AddMemberHead({}, QStringLiteral("星期"), XDT, XOFFSET(CTestLesson, m_dtWeek), QStringLiteral("%A"),
                        QString(), 0, COL_BRIEF | COL_VIEW | COL_SUB, 6, QString());
        CHead* rate = h.AddMemberHead({}, QStringLiteral("折扣"), XNU, XOFFSET(CTestLesson, m_fRate),
                                      QStringLiteral("%g"), QString(), 0, COL_BRIEF | COL_VIEW | COL_SUB, 4, QString());
        // The unit follows the "%g" value, so a rate shows as its number and a percent sign.
        rate->m_strUnit = QStringLiteral("%");
        h.AddMemberHead({}, QStringLiteral("时间"), XTS, XOFFSET(CTestLesson, m_nTime), QString(), QString(), 0,
                        COL_BRIEF | COL_VIEW | COL_SUB, 10, QString());
        // Column flags are 0 here, where every other head passes COL_BRIEF | COL_VIEW | COL_SUB,
        // so hours stay out of those lists.
        CHead* hours = h.AddMemberHead({}, QStringLiteral("课时"), XNU, XOFFSET(CTestLesson, m_fHours),
                                       QStringLiteral("%1.1f"), QString(), 0, 0, 4, QStringLiteral("每次课的时长"));
        hours->m_strUnit = QStringLiteral(" 小时");
    });
}
