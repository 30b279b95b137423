// The main of every test executable: a (widget or GUI) application on Qt's offscreen
// platform, a program folder of its own, and the fake application services. Tests are
// strict: an error report no ErrorCapture took, and a prompt no test scripted, fail the
// running test.
#include "CFakeAppServices.h"
#include "XErrorReporter.h"
#if defined(LORVAN_TEST_WIDGETS) && LORVAN_TEST_WIDGETS
#include "XUi.h"
#endif

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("LORVAN_HOME", home.path().toLocal8Bit());
    // a desktop's screen rather than the platform's 800x600, on which windows would be fitted
    // smaller than an office screen fits them (a -platform argument still chooses another)
    QFile screen(home.filePath(QStringLiteral("screen.json")));
    if (screen.open(QIODevice::WriteOnly))
        screen.write(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1920, "height": 1080,)"
                     R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    screen.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screen.fileName().toLocal8Bit());

#if defined(LORVAN_TEST_WIDGETS) && LORVAN_TEST_WIDGETS
    QApplication app(argc, argv);
#else
    QGuiApplication app(argc, argv);
#endif
    CFakeAppServices services;
    SetAppServices(&services);
    SetErrorSink([](const XErrorReport& r) {
        ADD_FAILURE() << "unexpected error report: " << r.task.toStdString() << " | " << r.message.toStdString()
                      << (r.detail.isEmpty() ? std::string() : " [" + r.detail.toStdString() + "]");
    });
#if defined(LORVAN_TEST_WIDGETS) && LORVAN_TEST_WIDGETS
    // Under every test's own hooks: whatever reaches these was asked of nobody's script.
    XUiTestHooks unscripted;
    unscripted.onUnscripted = [](const XUiTestHooks::Call& c) {
        ADD_FAILURE() << "unscripted " << c.kind.toStdString() << ": " << c.caption.toStdString() << " | "
                      << c.text.toStdString();
    };
#endif

    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    SetErrorSink(nullptr);
    SetAppServices(nullptr);
    return rc;
}
