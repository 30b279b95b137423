// Every dialog the program makes, as it first opens: each number field reads back the value
// it shows with its prefix and unit.
#include "CDlgEdit.h"
#include "CDlgProxyView.h"
#include "CDlgSelOne.h"
#include "CHead.h"
#include "CModule.h"
#include "CXEditNumber.h"
#include "CXListCtrl.h"
#include "CXRibbonBar.h"
#include "EditFrame.h"
#include "EveryDialog.h"
#include "FrameFixture.h"
#include "XUi.h"

#include <QtCore/QRegularExpression>
#include <QtWidgets/QPushButton>

#include <functional>
#include <memory>
#include <vector>

namespace {

class NumberFields : public FrameFixture
{
protected:
    // Runs check on every dialog the program opens and on each page inside it, named for
    // the messages.
    void ForEveryDialog(const std::function<void(CXDialogEx&, const std::string&)>& check)
    {
        const auto each = [&](CXDialogEx& top, const QString& name) {
            QList<CXDialogEx*> dialogs{&top};
            dialogs += top.findChildren<CXDialogEx*>();
            for (CXDialogEx* dlg : dialogs)
                check(*dlg, (name + u' ' + QString::fromLatin1(dlg->metaObject()->className())).toStdString());
        };
        // a new record that names others asks for them first: the first of each is taken
        XUiTestHooks hooks;
        hooks.onModal = [](QDialog* dialog) {
            auto* picker = qobject_cast<CDlgSelOne*>(dialog);
            if (!picker || !picker->m_list || picker->m_list->GetItemCount() == 0)
                return 2; // IDCANCEL
            picker->m_list->SelectOnly(0);
            qobject_cast<QPushButton*>(picker->GetDlgItem(IDOK))->click();
            return picker->result();
        };
        for (CModule* module : GetModules()) {
            // a new record, and the first one stored
            CXArray stored(nullptr, true);
            if (!module->RequiresQuery())
                module->QueryItems(stored, CXMap(), false, false);
            const CXItem* first = stored.IsEmpty() ? nullptr : stored.GetAt(0);
            for (const CXItem* item : std::vector<const CXItem*>{nullptr, first}) {
                std::unique_ptr<CDlgEdit> frame = CreateEditDialog(*module, item == nullptr, item);
                if (!frame)
                    continue;
                frame->setParent(m_frame.get(), frame->windowFlags());
                frame->Create();
                each(*frame, module->GetName() + (item ? QStringLiteral(" stored") : QStringLiteral(" new")));
                frame->close();
            }
        }
        const XEveryDialog every(*m_frame);
        std::vector<std::pair<const char*, XEveryDialog::Make>> dialogs = every.Makers();
        // the relay's view, whose status question the hooks above answer
        dialogs.emplace_back("proxy view", [&] { return std::make_unique<CDlgProxyView>(m_frame.get()); });
        for (const auto& [name, make] : dialogs) {
            std::unique_ptr<CXDialogEx> dlg = make();
            dlg->Create();
            each(*dlg, QString::fromUtf8(name));
            dlg->close();
        }
    }
};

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
