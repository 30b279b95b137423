// Threads, the error reporter and the application seam.
#include "CFakeAppServices.h"
#include "TestSupport.h"
#include "XAppServices.h"
#include "XThread.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <thread>

namespace {

// Checks the shared test plumbing: UI-thread detection and its override, a manual-reset event, the
// global error sink, the strict checks that fail a test, and the default application services.
// Each test changes process-wide state (the thread override, the error sink, the installed
// services) and puts it back before it ends, so later tests see the normal setup. ErrorCapture
// collects reports inside its scope. Without it, the test main's sink turns any report into a test
// failure.
TEST(IsUiThread, MainThreadOnlyUnlessOverridden)
{
    EXPECT_TRUE(IsUiThread());
    bool onWorker = true;
    std::thread([&] { onWorker = IsUiThread(); }).join();
    EXPECT_FALSE(onWorker);

    // An override of 0 forces false even on the main thread, 1 forces true on a worker, and -1
    // goes back to detecting by thread.
    SetUiThreadOverride(0);
    EXPECT_FALSE(IsUiThread());
    SetUiThreadOverride(1);
    std::thread([&] { onWorker = IsUiThread(); }).join();
    EXPECT_TRUE(onWorker);
    SetUiThreadOverride(-1);
    EXPECT_TRUE(IsUiThread());
}

TEST(ManualResetEvent, StaysSetUntilResetAndWakesEveryWaiter)
{
    ManualResetEvent stop;
    // Before Set, a 10 ms wait times out and returns false.
    EXPECT_FALSE(stop.Wait(std::chrono::milliseconds(10)));
    std::vector<std::thread> waiters;
    std::atomic<int> woke{0};
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            // A waiter counts only if Wait returns true within kPatience, so a count of 3 shows
            // that one Set wakes every waiter.
            if (stop.Wait(kPatience))
                ++woke;
        });
    stop.Set();
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(woke, 3);
    EXPECT_TRUE(stop.IsSet());
    // Once set, even a zero time-out returns true at once.
    EXPECT_TRUE(stop.Wait(std::chrono::milliseconds(0)));
    EXPECT_TRUE(stop.Wait()); // no time-out, already set
    stop.Reset();
    EXPECT_FALSE(stop.IsSet());
    EXPECT_FALSE(ManualResetEvent().IsSet());
    EXPECT_TRUE(ManualResetEvent(true).IsSet());
}

TEST(ErrorReporter, OneSinkAndNoChainedReports)
{
    ErrorCapture capture;
    ReportError(QStringLiteral("读取学员"), QStringLiteral("SELECT *"), QStringLiteral("no such table"));
    ASSERT_EQ(capture.reports.size(), 1u);
    EXPECT_EQ(capture.reports[0].task, QString::fromUtf8("读取学员"));
    EXPECT_EQ(capture.reports[0].detail, "SELECT *");
    EXPECT_EQ(capture.reports[0].message, "no such table");

    // a sink whose own work fails and reports again must not recurse
    int calls = 0;
    // This sink reports again from inside itself. A count of 1 shows the nested report is dropped
    // instead of re-entering the sink.
    XErrorSink previous = SetErrorSink([&](const XErrorReport&) {
        ++calls;
        ReportError(QStringLiteral("写操作记录"), {}, QStringLiteral("disk full"));
    });
    ReportError(QStringLiteral("保存"), {}, QStringLiteral("locked"));
    EXPECT_EQ(calls, 1);
    // Reaching the sink a second time shows the guard was released after the first report.
    ReportError(QStringLiteral("保存"), {}, QStringLiteral("locked again")); // the guard was released
    EXPECT_EQ(calls, 2);
    // Put back the captured sink so that later reports still reach capture.
    SetErrorSink(previous);

    // A report from another thread reaches the same capture, which brings the count to 2.
    std::thread([] { ReportError(QStringLiteral("后台"), {}, QStringLiteral("x")); }).join();
    ASSERT_EQ(capture.reports.size(), 2u);
    EXPECT_EQ(capture.reports[1].task, QString::fromUtf8("后台"));
}

// The test main's sink and the fake fail the running test on what it did not expect.
TEST(StrictTests, AnUncapturedReportOrUnscriptedMessageBoxFails)
{
    EXPECT_NONFATAL_FAILURE(ReportError(QStringLiteral("保存"), {}, QStringLiteral("locked")),
                            "unexpected error report: 保存 | locked");
    // The ON_ALL_THREADS form is needed because the failure is raised on the worker thread.
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(
        std::thread([] { ReportError(QStringLiteral("后台"), {}, QStringLiteral("x")); }).join(),
        "unexpected error report: 后台");
    EXPECT_NONFATAL_FAILURE(
        AppServices().MessageBox(nullptr, QStringLiteral("确定?"), QStringLiteral("删除"), MB_OKCANCEL),
        "unscripted message box: 删除 | 确定?");
    EXPECT_NONFATAL_FAILURE(
        AppServices().ShowSqlError(QStringLiteral("读取"), QStringLiteral("SELECT 1"), QStringLiteral("x")),
        "unscripted database error dialog: 读取");
    CFakeAppServices& app = CFakeAppServices::Installed();
    // With prompts expected, MessageBox returns the scripted answer instead of failing the test.
    app.expectPrompts = true;
    app.answer = IDCANCEL;
    EXPECT_EQ(AppServices().MessageBox(nullptr, QStringLiteral("确定?"), QStringLiteral("删除"), MB_OKCANCEL),
              IDCANCEL);
    app.Clear();
    EXPECT_FALSE(app.expectPrompts);
}

TEST(AppServices, HeadlessDefaultsAnswerSafely)
{
    // SetAppServices returns the services it replaces. Installing nullptr makes AppServices() fall
    // back to the headless defaults.
    XAppServices* installed = SetAppServices(nullptr);
    XAppServices& defaults = AppServices();
    EXPECT_EQ(defaults.MessageBox(nullptr, QStringLiteral("t"), QStringLiteral("c"), MB_OK), IDOK);
    // With no user present, each prompt gets the declining answer where there is one: IDOK for
    // MB_OK, IDCANCEL for OK/Cancel, IDNO for Yes/No.
    EXPECT_EQ(defaults.MessageBox(nullptr, QStringLiteral("删除?"), QStringLiteral("c"), MB_OKCANCEL | MB_ICONWARNING),
              IDCANCEL);
    EXPECT_EQ(defaults.MessageBox(nullptr, QStringLiteral("?"), QStringLiteral("c"), MB_YESNO), IDNO);
    EXPECT_EQ(defaults.Admin(), nullptr);
    EXPECT_FALSE(defaults.SetupValue(QStringLiteral("BackupPath")).isValid());
    auto progress = defaults.BeginProgress(QStringLiteral("导出"), 3);
    // Even the defaults hand back a progress object, so callers can call Step without checking for
    // null.
    ASSERT_NE(progress, nullptr);
    progress->Step(QStringLiteral("1"));
    // Reinstalling returns nullptr because the defaults were in use.
    EXPECT_EQ(SetAppServices(installed), nullptr);
    EXPECT_EQ(&AppServices(), installed);
}

} // namespace
