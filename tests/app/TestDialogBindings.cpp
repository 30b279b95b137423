// Every dialog the program makes, as it first opens: each control bound to a record member
// is bound to one of the record's fields, for a member the field table does not know neither
// loads nor stores.
#include "CHead.h"
#include "EveryDialog.h"

#include <string>

namespace {

class DialogBindings : public EveryDialogFixture
{};

TEST_F(DialogBindings, EveryBoundControlHasItsField)
{
    int bound = 0;
    ForEveryDialog([&](CXDialogEx& dlg, const std::string& name) {
        for (const auto& [id, b] : dlg.BindingsByID()) {
            if (!b.pItem)
                continue;
            ++bound;
            const CHeads* heads = b.pItem->GetHeads();
            EXPECT_TRUE(heads && heads->FindByOffset(static_cast<int>(b.nOffset)))
                << name << ": control " << id << " bound to offset " << b.nOffset << " of "
                << (heads ? heads->m_strItemType.toStdString() : std::string("a record without fields"));
        }
    });
    EXPECT_GT(bound, 100);
}

} // namespace
