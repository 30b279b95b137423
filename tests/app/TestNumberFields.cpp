// Every dialog the program makes, as it first opens: each number field reads back the value
// it shows with its prefix and unit.
#include "CHead.h"
#include "CXEditNumber.h"
#include "EveryDialog.h"

#include <QtCore/QRegularExpression>

#include <string>
#include <vector>

namespace {

class NumberFields : public EveryDialogFixture
{};

// Each number field, shown as when it loses the focus (prefix, number, unit), reads back
// the value it was given: whole and fractional amounts, and negative ones where the range
// allows them.
TEST_F(NumberFields, EveryNumberFieldReadsBackWhatItShows)
{
    int fields = 0;
    ForEveryDialog([&](CXDialogEx& dlg, const std::string& name) {
        for (const auto& [id, b] : dlg.BindingsByID()) {
            auto* edit = qobject_cast<CXEditNumber*>(dlg.GetDlgItem(id));
            const CHead* head = edit && b.pItem && b.pItem->GetHeads()
                                    ? b.pItem->GetHeads()->FindByOffset(static_cast<int>(b.nOffset))
                                    : nullptr;
            if (!head)
                continue;
            ++fields;
            ASSERT_FALSE(edit->hasFocus());
            const QRegularExpressionMatch decimals =
                QRegularExpression(QStringLiteral("\\.(\\d+)f")).match(edit->m_strFormat);
            std::vector<double> values{30};
            if (decimals.hasMatch() && decimals.captured(1).toInt() >= 1)
                values.push_back(12.5);
            values.push_back(-30);
            std::erase_if(values, [&](double v) { return v < edit->RangeMin() || v > edit->RangeMax(); });
            if (values.empty())
                values.push_back(edit->RangeMax());
            const QString before = edit->text();
            for (double v : values) {
                edit->SetValue(v);
                const QString shown = edit->text();
                EXPECT_TRUE(shown.startsWith(edit->m_strPrefix) && shown.endsWith(edit->m_strUnit))
                    << name << " " << head->m_strName.toStdString() << ": " << shown.toStdString();
                EXPECT_DOUBLE_EQ(edit->GetValue(), v)
                    << name << " " << head->m_strName.toStdString() << ": " << shown.toStdString();
            }
            edit->setText(before); // the dialog closes as it opened
        }
    });
    EXPECT_GT(fields, 20);
}

} // namespace
