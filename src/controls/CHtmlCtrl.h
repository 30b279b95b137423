#pragma once

#include <QtWidgets/QTextBrowser>

// The pane that shows records as HTML (detail panes, the edit frame's information pane,
// the read-only view of several records). It understands the program's links: "xc:<id>"
// (also "xc:query", "xc:modify") sends a command to the main window, "xl:<module>:<id>"
// asks the main window to show that record; web addresses open in the desktop's browser.
// Images come only from "data:" URIs, which the pane decodes itself.
// The pane never scrolls sideways for a table: a table wider than the view gives up its last
// columns, and gets them back when the view is wide enough again.
class CHtmlCtrl : public QTextBrowser
{
    Q_OBJECT
public:
    explicit CHtmlCtrl(QWidget* parent = nullptr);

    // Replaces the icon placeholders ("img?id=modify", ...) by data URIs and shows the HTML.
    void SetHTML(const QString& html);

    // Removes the last columns of the tables that make the document wider than its text
    // width, inner tables first, down to one column each; says whether any went.
    static bool GiveUpColumns(QTextDocument& doc);

    // The navigation hook: cancel is set for every "xc:" and "xl:" link, acted on or not;
    // anything else navigates.
    void OnBeforeNavigate2(const QString& url, bool& cancel);

    // The HTML with its placeholders replaced, as SetHTML shows it.
    static QString ReplaceIconPlaceholders(QString html);

    QVariant loadResource(int type, const QUrl& name) override;

protected:
    // The pane's border is a disabled combo-box frame around the page.
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void OnAnchorClicked(const QUrl& url);
    // Shows m_html fitted to the view, at the same place down the page when asked.
    void ShowFitted(bool keepPlace);

    QString m_html;          // as last given to SetHTML, placeholders replaced
    int m_fittedWidth = -1;  // the view's width it was fitted to
    int m_fittedRevision = -1; // the document as fitted: anything shown since is not ours to redo
    bool m_gaveUp = false;   // columns were given up
    bool m_fitting = false;
};
