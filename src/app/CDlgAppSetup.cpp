/*
 * The preferences dialog puts a group list on the left beside a scrolling CDlgAppSetupPage that
 * holds every setting. Choosing a group scrolls the page to it, and scrolling the page selects the
 * group it has reached; m_bSyncing stops each side from echoing the other back. Only an
 * administrator gets an editable page, and everyone else sees it read-only with a tip. OK
 * validates, copies the controls into the page's copy and saves it under the current user.
 */
#include "CDlgAppSetup.h"

#include "CDlgAppSetupPage.h"
#include "CXListBox.h"
#include "DialogIds.h"
#include "DialogIds_App.h"
#include "XIconStatic.h"
#include "XWinStyles.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>

#include <algorithm>

namespace {

const XDlgTemplate& SetupTemplate()
{
    using K = XCtrlKind;
    // The page slot sits beside the group list in row 0, and the administrator tip lies in row 1
    // under them.
    static const XDlgTemplate t{IDD_APP_SETUP,
                                QStringLiteral("首选项"),
                                WS_MAXIMIZEBOX,
                                {{IDC_SETUP_GROUPS, K::Custom, QString(), WS_TABSTOP, 0, 0},
                                 {IDC_SETUP_PLACEHOLDER, K::Custom, QString(), 0, 0, 1},
                                 {-1, K::Static, QStringLiteral("[t]管理员登录后可修改首选项。"), 0, 1, 0, 2},
                                 {IDOK, K::Button, QStringLiteral("确定"), WS_TABSTOP, -1, 0},
                                 {IDCANCEL, K::Button, QStringLiteral("取消"), WS_TABSTOP, -1, 1}},
                                QSize(860, 620)};
    return t;
}

} // namespace

int SetupGroupAtScroll(int pos, int groups, int range)
{
    // No groups or an empty scroll range selects the first group and avoids dividing by zero.
    if (groups <= 0 || range <= 0)
        return 0;
    // Rounds pos*groups/range to the nearest whole number in 64 bits so the product cannot
    // overflow: pos 30, groups 4, range 100 gives 340/200 = 1, and pos 40 gives 420/200 = 2.
    const long long twice = 2LL * pos * groups + range; // rounded, as a multiply-divide rounds
    // At the very end, pos 100 would give 900/200 = 4, which is clamped to the last group, 3.
    return std::clamp(static_cast<int>(twice / (2LL * range)), 0, groups - 1);
}

CDlgAppSetup::CDlgAppSetup(QWidget* parent) : CXDialogEx(false, &SetupTemplate(), parent) {}

bool CDlgAppSetup::CanEdit() const
{
    const CXItem* user = AppServices().User();
    return user && user->RightRole() == ROLE_ADMIN;
}

bool CDlgAppSetup::OnInitDialog()
{
    CXDialogEx::OnInitDialog();

    // the list and the page take the room; the tip and the buttons keep theirs
    if (auto* outer = qobject_cast<QBoxLayout*>(Content()->layout())) {
        outer->setStretch(0, 1);
        outer->setStretch(1, 0);
        if (auto* grid = qobject_cast<QGridLayout*>(outer->itemAt(0)->layout())) {
            grid->setRowStretch(0, 1);
            grid->setColumnStretch(1, 1);
        }
    }
    QWidget* groupSlot = GetDlgItem(IDC_SETUP_GROUPS);
    m_pGroups = new CXListBox(groupSlot);
    FillSlot(groupSlot, m_pGroups);
    groupSlot->setFixedWidth(150);
    // The icon-and-text tip is shown only to users who may not edit.
    for (QWidget* w : ZOrder())
        if (qobject_cast<XIconStatic*>(w))
            w->setVisible(!CanEdit());

    QWidget* slot = GetDlgItem(IDC_SETUP_PLACEHOLDER);
    m_pPage = new CDlgAppSetupPage(slot);
    // The page defers to the dialog's own check, so an unset one counts as still logged in.
    m_pPage->m_stillLoggedIn = [this] { return !m_stillLoggedIn || m_stillLoggedIn(); };
    m_pPage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_pPage->Create();
    if (!CanEdit())
        SetWndReadOnly(m_pPage, true);
    FillSlot(slot, m_pPage, 2);

    // wide enough for the page beside its scroll bar; the slot's width is worked out from
    // the dialog's, as nothing is laid out before the dialog shows
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // Example: a dialog 860 wide, a list of 150, margins of 11 and 11 and spacing of 6 leave 682;
    // a page needing 660 plus a 17-pixel bar plus 4 is 681, so the dialog does not grow.
    int slotWidth = width() - groupSlot->width();
    if (auto* outer = Content()->layout()) {
        const QMargins m = outer->contentsMargins();
        slotWidth -= m.left() + m.right() + std::max(outer->spacing(), 0);
    }
    // the page's least width (its guidance lines wrap) and its full height
    const QSize content(m_pPage->Content()->minimumSizeHint().width(), m_pPage->Content()->sizeHint().height());
    const int missing = content.width() + bar + 4 - slotWidth;
    if (missing > 0)
        resize(width() + missing, height());
    m_pPage->SetScrollSize(content.width(), content.height());

    for (const QGroupBox* g : m_pPage->Groups())
        m_pGroups->addItem(g->title().trimmed());
    connect(m_pGroups, &QListWidget::currentRowChanged, this, [this](int row) { OnGroupChanged(row); });
    for (QScrollBar* bar : m_pPage->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
        if (bar->orientation() == Qt::Vertical)
            connect(bar, &QScrollBar::valueChanged, this, [this](int pos) { OnPageScrolled(pos); });
    m_pGroups->setCurrentRow(0);
    m_pGroups->setFocus();
    return true;
}

void CDlgAppSetup::OnGroupChanged(int row)
{
    // A row change made by OnPageScrolled is ignored, and so is -1 from a cleared list.
    if (m_bSyncing || row < 0)
        return;
    m_bSyncing = true;
    m_pPage->ScrollToLine(row);
    m_bSyncing = false;
}

void CDlgAppSetup::OnPageScrolled(int pos)
{
    if (m_bSyncing)
        return;
    const int row =
        SetupGroupAtScroll(pos, static_cast<int>(m_pPage->Groups().size()), m_pPage->ScrollModel(true).Range());
    m_bSyncing = true;
    m_pGroups->setCurrentRow(row);
    m_bSyncing = false;
}

void CDlgAppSetup::OnOK()
{
    // A non-administrator, or a login that has ended, closes the dialog without saving.
    if (!CanEdit() || (m_stillLoggedIn && !m_stillLoggedIn())) {
        EndDialog(IDCANCEL); // nothing of the copy is kept
        return;
    }
    if (!m_pPage->Validate())
        return;
    m_pPage->UpdateData(true);
    // The copy is saved only when a user is logged in, but the dialog closes with IDOK either way.
    if (const CXItem* user = AppServices().User())
        m_pPage->m_setup.Save(*user);
    EndDialog(IDOK);
}
