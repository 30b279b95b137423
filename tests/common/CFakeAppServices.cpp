/*
 * Implements the recording fake services. The first instance constructed becomes the one Installed
 * returns, until that instance is destroyed. Each message box and SQL error is appended to the
 * public lists first, and then fails the running test unless expectPrompts is set. Progress is
 * written as text lines into the progress list. Clear puts every field back to its default between
 * tests.
 */
#include "CFakeAppServices.h"

#include <gtest/gtest.h>

namespace {

// The instance Installed dereferences. It is null before any construction and after the installed
// one is destroyed, so Installed must not be called then.
CFakeAppServices* g_installed = nullptr;

// Appends to the fake's progress list through a reference, so it must not outlive the fake it came
// from. Destroying it writes "end".
class FakeProgress final : public XProgress
{
public:
    explicit FakeProgress(QStringList& log) : m_log(log) {}
    ~FakeProgress() override { m_log.append(QStringLiteral("end")); }
    void Step(const QString& text) override { m_log.append(QStringLiteral("step:") + text); }

private:
    QStringList& m_log;
};

} // namespace

CFakeAppServices& CFakeAppServices::Installed() { return *g_installed; }

CFakeAppServices::CFakeAppServices()
{
    // A second instance made while one is installed leaves the first one installed.
    if (!g_installed)
        g_installed = this;
}

CFakeAppServices::~CFakeAppServices()
{
    if (g_installed == this)
        g_installed = nullptr;
}

QVariant CFakeAppServices::SetupValue(const QString& key) const
{
    auto it = setup.find(key);
    return it == setup.end() ? QVariant() : it->second;
}

void CFakeAppServices::ShowSqlError(const QString& task, const QString& sql, const QString& message)
{
    sqlErrors.push_back({task, sql, message});
    if (!expectPrompts)
        ADD_FAILURE() << "unscripted database error dialog: " << task.toStdString() << " | " << message.toStdString()
                      << " | " << sql.toStdString();
}

int CFakeAppServices::MessageBox(QWidget*, const QString& text, const QString& caption, unsigned type)
{
    messages.push_back({text, caption, type});
    if (!expectPrompts)
        ADD_FAILURE() << "unscripted message box: " << caption.toStdString() << " | " << text.toStdString();
    // Every box gets the same answer, whatever its type.
    return answer;
}

std::unique_ptr<XProgress> CFakeAppServices::BeginProgress(const QString& title, int steps)
{
    progress.append(QStringLiteral("begin:%1:%2").arg(title).arg(steps));
    return std::make_unique<FakeProgress>(progress);
}

void CFakeAppServices::Clear()
{
    answer = IDOK;
    expectPrompts = false;
    user = nullptr; // the record it pointed at usually belonged to the test that ends
    setup.clear();
    messages.clear();
    sqlErrors.clear();
    progress.clear();
    commandIcon = nullptr;
}
