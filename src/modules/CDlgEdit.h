#pragma once

#include "CXArray.h"
#include "CXDialogEx.h"

#include <vector>

class CHtmlCtrl;
class CModule;
class CXListCtrl;
class QPushButton;
class QTabBar;

// The one modal frame every record opens in: the module's page dialogs on tabs, an
// information pane with the record as HTML, and buttons for re-editing, preview, printing
// and WeChat notices. It validates across all pages, saves and refreshes the module's list.
class CDlgEdit : public CXDialogEx
{
    Q_OBJECT
    X_DECLARE_MESSAGE_MAP()
public:
    CDlgEdit(bool bAddNew, int mduId, QWidget* parent = nullptr);
    ~CDlgEdit() override;

    CXItem* GetItem() override;
    CXDialogEx* FirstPage() const override { return m_pages.empty() ? nullptr : m_pages.front(); }
    bool SaveAndRefresh();
    // How often the user took the stored record in place of the frame's copy after a refused
    // save: a page that put back what it changed before a failed save must not put it over
    // the record read meanwhile.
    int ReloadCount() const { return m_nReloads; }
    bool NeedsSave() const;
    // Before a command that needs the record as stored (a print, a notice, a merge that closes
    // the frame): with changes on the pages, "%s前将保存当前%s！" and the save; false when the
    // command must not go on.
    bool SaveFirst(int command);
    bool Validate() override;
    void UpdateControls() override;
    void AfterOwnWrite(const XAdvancedRows& advanced) override;
    void AfterOwnRename(const QString& table, const QString& column, const QString& oldText,
                        const QString& newText, const XAdvancedRows& advanced) override;

    void OnTabSelChange(int index);
    void OnViewDetail();
    void OnUnlock();
    void OnPreview();
    void OnPrintCmd();
    void OnWxMsg();

    std::vector<CXDialogEx*> m_pages; // owned, in tab order; page 0 holds the record
    QTabBar* m_tab = nullptr;
    CHtmlCtrl* m_html = nullptr;
    QPushButton* m_btnInfo = nullptr;
    bool m_bShowInfo = false;
    CXArray m_templs{nullptr, true};
    CXItem* m_pOrgItem = nullptr;

    // The information pane's width at the screen's DPI.
    static int PaneWidth(int dpi);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;
    void resizeEvent(QResizeEvent* e) override;
    // Selects the page binding the member and shows the balloon there.
    bool ShowMemberTip(int member, int type, const QString& text) override;

private:
    CModule* Module() const;
    bool PlacedInMainWindow() const;
    void PlacePane();
    // The record as the pages hold it, in the detail pane.
    void ShowRecordInPane();
    // After a save refused because someone else saved the record meanwhile: tells the user
    // and, when they want it, shows the record as stored now.
    void OfferReload();
    // The stored record in place of the frame's copy, shown on every page and in the pane.
    // The copy frees the lines the frame held: the pages let go of them first.
    void TakeStoredRecord(const CXItem& stored);
    // The record loaded into every page, their controls made current with it.
    void ShowRecordOnPages();
    void OnPrint(int command, bool preview);
    // The list the module shows its records in, if it shows one.
    static CXListCtrl* ModuleList(CModule& module);
    // After a print of the record: its print stamp read again into this frame and its list row.
    void AfterPrint();

    int m_nPaneWidth = 0;
    int m_nReloads = 0;
    int m_nSaveRight = 0; // the right a save needs (RIGHT_ADD or RIGHT_MDF)
    int m_nPaneShrink = 0; // what the frame gave up of its pages' width to keep the pane on the screen
};
