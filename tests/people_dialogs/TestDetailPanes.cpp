// Every module's detail pane on the fixture school's records, laid out as the desktop lays it
// out: in the pane control at the pane's default width, offscreen.
#include "CFakeAppServices.h"
#include "CHtmlCtrl.h"
#include "CXXmlDoc.h"
#include "FixtureSchool.h"
#include "TransformXsl.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtGui/QTextFrame>
#include <QtGui/QTextLayout>
#include <QtGui/QTextTable>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// What is wrong with a laid-out page: a value away from its label or past the view, a page
// wider than the view, a figure, an id or a short name broken over lines.
QStringList PaneFaults(CHtmlCtrl& pane, int* pairs)
{
    QStringList faults;
    QTextDocument* doc = pane.document();
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    layout->documentSize(); // laid out through to the end
    const qreal view = pane.viewport()->width();
    if (pane.horizontalScrollBar()->maximum() > 0)
        faults << QStringLiteral("the page scrolls sideways by %1 px").arg(pane.horizontalScrollBar()->maximum());
    const auto firstLine = [](const QTextBlock& block) {
        return block.layout()->lineCount() > 0 ? block.layout()->lineAt(0).naturalTextWidth() : 0.0;
    };
    const auto textAt = [doc](const QTextTableCell& cell) { return doc->findBlock(cell.firstPosition()); };
    QList<QTextFrame*> frames{doc->rootFrame()};
    for (qsizetype i = 0; i < frames.size(); ++i)
        frames << frames[i]->childFrames();
    for (QTextFrame* frame : frames) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table)
            continue;
        for (int r = 0; r < table->rows(); ++r)
            for (int c = 0; c < table->columns(); ++c) {
                const QTextBlock block = textAt(table->cellAt(r, c));
                const QString text = block.text().trimmed();
                if (block.layout()->lineCount() > 1 && !text.contains(u' ') &&
                    (text.contains(QRegularExpression(QStringLiteral("\\d"))) || text.size() <= 8))
                    faults << QStringLiteral("“%1” on %2 lines").arg(text).arg(block.layout()->lineCount());
            }
        // the tables of labels and values ask for a label column as narrow as its labels
        const QList<QTextLength> widths = table->format().columnWidthConstraints();
        if (table->columns() != 2 || widths.isEmpty() || widths[0].type() != QTextLength::PercentageLength)
            continue;
        // label and value rows: the value right after the widest label, and inside the view
        qreal labels = 0;
        for (int r = 0; r < table->rows(); ++r)
            if (table->cellAt(r, 0).columnSpan() == 1)
                labels = std::max(labels, firstLine(textAt(table->cellAt(r, 0))));
        for (int r = 0; r < table->rows(); ++r) {
            if (table->cellAt(r, 0).columnSpan() != 1)
                continue;
            const QTextBlock label = textAt(table->cellAt(r, 0));
            const QTextBlock value = textAt(table->cellAt(r, 1));
            if (label.text().isEmpty() || value.text().isEmpty())
                continue;
            ++*pairs;
            const qreal l = layout->blockBoundingRect(label).left();
            const qreal v = layout->blockBoundingRect(value).left();
            if (v > l + labels + 24 || v + firstLine(value) > view + 0.5)
                faults << QStringLiteral("%1 at %2 px, its value “%3” at %4 px in a %5 px view")
                              .arg(label.text())
                              .arg(l)
                              .arg(value.text())
                              .arg(v)
                              .arg(view);
        }
    }
    return faults;
}

class DetailPanes : public SchoolTest
{
protected:
    void SetUp() override
    {
        // registered before the school is built, so that their columns are marked writable
        m_more.Register({MDU_EDURCD, MDU_WAGES, MDU_TEMPL});
        SchoolTest::SetUp();
        ASSERT_TRUE(AddFixtureClassRecords(m_school));
        CFakeAppServices::Installed().user = &FixtureUser();
    }
    void TearDown() override
    {
        CFakeAppServices::Installed().user = nullptr;
        m_more.Unregister();
        SchoolTest::TearDown();
    }
    XTestModules m_more;
};

// Each value beside its label and inside the pane, nothing sideways, no figure, id or name
// broken over lines, for every record of every module at the pane's default width.
TEST_F(DetailPanes, EachValueStandsBesideItsLabelAndNothingBreaks)
{
    CHtmlCtrl pane;
    pane.resize(350, 700);
    pane.show();
    QApplication::processEvents();
    const QByteArray shots = qgetenv("LORVAN_SHOTS");
    int modules = 0;
    int pairs = 0;
    for (CModule* module : GetModules()) {
        if (module->IsHidden())
            continue;
        CXArray items(nullptr, true);
        ASSERT_TRUE(module->QueryItems(items, CXMap(), true, false)) << module->GetMduID();
        if (items.GetSize() == 0)
            continue;
        ++modules;
        for (int i = 0; i < std::min(items.GetSize(), 20); ++i) {
            CXItem* item = items.GetAt(i);
            SCOPED_TRACE((item->GetModuleName() + u' ' + item->m_strName).toStdString());
            pane.SetHTML(RecordPageHtml([&](CXXmlDoc& doc) { item->WriteXml(doc, 1, 0, &FixtureUser()); }));
            QApplication::processEvents();
            const QStringList faults = PaneFaults(pane, &pairs);
            EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
            if (i == 0 && !shots.isEmpty())
                pane.grab().save(QStringLiteral("%1/pane-%2.png").arg(QString::fromUtf8(shots)).arg(module->GetMduID()));
        }
    }
    EXPECT_GE(modules, 8);
    EXPECT_GT(pairs, modules * 3);
}

} // namespace
