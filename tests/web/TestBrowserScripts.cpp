// The browser scripts, run by node as the server serves them: MD5 against node's own, QR
// codes read back by a barcode reader, the result codes against the server's, and a form's
// body read by the server's parser.
#include "CDBOperLog.h"
#include "CHttpRequest.h"
#include "DbTestSupport.h"
#include "HttpParse.h"
#include "OpenDatabase.h"
#include "TestSupport.h"
#include "WebResources.h"
#include "WebService.h"
#include "WebState.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace xInternet;

namespace {

// The three scripts are written as the service serves them into a temporary folder. The node
// driver runs with that folder and a JSON array of texts, and its standard output is parsed as one
// JSON object.
TEST(BrowserScripts, RunAsServed)
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QString zbar = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    // The test is skipped, not failed, when either tool is missing.
    if (node.isEmpty() || zbar.isEmpty())
        GTEST_SKIP() << "node and zbarimg are needed (Debian nodejs, zbar-tools)";
    QTemporaryDir dir;
    for (const char* name : {"md5.js", "qrcode.js", "global.js"}) {
        const QString text = GetWebResource(QString::fromLatin1(name));
        // An empty resource would mean the service serves nothing under that name.
        ASSERT_FALSE(text.isEmpty()) << name;
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    // from one module (version 1) to version 29, with version information, and UTF-8
    const QStringList texts = {QStringLiteral("1"),
                               QStringLiteral("http://192.168.1.5:8080/"),
                               QStringLiteral("钢琴课 王老师 周一 18:00"),
                               QStringLiteral("https://open.weixin.qq.com/connect/oauth2/authorize?appid=wx1234567890"
                                              "&redirect_uri=http%3A%2F%2Fexample.org%2Fwxauth#wechat_redirect"),
                               QString(300, u'x'),
                               QString(1200, u'z')};
    QByteArray list = "[";
    for (const QString& t : texts)
        list += (list.size() > 1 ? "," : "") + ("\"" + t.toUtf8() + "\"");
    list += "]";

    QProcess process;
    process.start(node,
                  {QStringLiteral(LORVAN_WEB_TEST_SCRIPTS "/browser_scripts.js"), dir.path(), QString::fromUtf8(list)});
    // The driver gets at most 60 seconds, and its error output is shown when it exits nonzero.
    ASSERT_TRUE(process.waitForFinished(60000));
    const QByteArray output = process.readAllStandardOutput();
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    cJSON* json = cJSON_Parse(output.constData());
    ASSERT_NE(json, nullptr) << output.constData();

    // The md5 entry must be an empty array.
    EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(json, "md5")), 0) << output.constData();

    const cJSON* qr = cJSON_GetObjectItem(json, "qr");
    // One decoded string is expected per text, in the same order.
    ASSERT_EQ(cJSON_GetArraySize(qr), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        const char* decoded = cJSON_GetStringValue(cJSON_GetArrayItem(qr, i));
        // A non-string item yields null, shown as "(none)" so the failure names the index.
        EXPECT_EQ(QString::fromUtf8(decoded ? decoded : "(none)"), texts[i]) << i;
    }

    // Each constant the script defines is paired with the server's value. The size check below
    // catches a script that defines more codes or fewer.
    const struct
    {
        const char* name;
        int value;
    } codes[] = {{"ERR_OK", ERR_OK},
                 {"ERR_FailMsg", ERR_FailMsg},
                 {"ERR_NotFound", ERR_NotFound},
                 {"ERR_Repeat", ERR_Repeat},
                 {"ERR_HasBound", ERR_HasBound},
                 {"ERR_ErrorPassword", ERR_ErrorPassword},
                 {"ERR_ErrorSmsCode", ERR_ErrorSmsCode},
                 {"ERR_ExpireSmsCode", ERR_ExpireSmsCode},
                 {"ERR_ErrorArtCode", ERR_ErrorArtCode},
                 {"ERR_BusySmsCode", ERR_BusySmsCode},
                 {"ERR_FailedSmsCode", ERR_FailedSmsCode},
                 {"ERR_NoPrinter", ERR_NoPrinter},
                 {"ERR_NeedConfirm", ERR_NeedConfirm}};
    const cJSON* defined = cJSON_GetObjectItem(json, "codes");
    EXPECT_EQ(cJSON_GetArraySize(defined), static_cast<int>(std::size(codes)));
    for (const auto& c : codes) {
        const cJSON* value = cJSON_GetObjectItem(defined, c.name);
        EXPECT_TRUE(cJSON_IsNumber(value) && value->valueint == c.value) << c.name;
    }

    // the form's body as the server reads it: names lower-cased, values intact, the
    // password as its MD5 and an unticked box as 0
    XParamMap params;
    // The server's own parser reads the body the driver produced.
    ParseBodyParams(QByteArray(cJSON_GetStringValue(cJSON_GetObjectItem(json, "body"))), params);
    EXPECT_EQ(params.value(QStringLiteral("username")), QStringLiteral("王<老师> & \"Co\""));
    // The password arrives as an MD5 hex digest, not as typed.
    EXPECT_EQ(params.value(QStringLiteral("password")), QStringLiteral("e14fcd72fc01736928c70c08a0328de5"));
    EXPECT_EQ(params.value(QStringLiteral("remember")), QStringLiteral("0"));
    // Exactly three fields: the form sends nothing else.
    EXPECT_EQ(params.size(), 3);
    cJSON_Delete(json);
}

// A page of the www folder in a real browser, served by the running service: the scripts as
// served, a form posted by global.js as an XML body and its refusal shown above the form, and
// a QR code drawn as SVG.
TEST(BrowserScripts, AFormPostedByScriptInARealBrowser)
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty())
        GTEST_SKIP() << "Debian chromium is needed";
    TempDatabase db;
    {
        CXDBSession session;
        session.Connect();
        // The columns are marked before the service starts, as the service's log writes need.
        ASSERT_TRUE(MarkWritableColumns(session, *CDBOperLog::StaticHeads()));
    }
    // The page goes into the www folder under the temporary home, from which the service serves
    // it.
    QDir().mkpath(db.Home() + QStringLiteral("/www"));
    QFile page(db.Home() + QStringLiteral("/www/probe.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    // The page stores lvMd5's digest and lvQrCode's result as body attributes, draws the QR into
    // #qr, and submits the form with requestSubmit so that global.js posts it.
    page.write(R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>t</title>
<link rel="stylesheet" href="style.css"><script src="global.js"></script><script src="md5.js"></script>
<script src="qrcode.js"></script></head><body><div id="page">
<form class="form" id="f" data-post="uploadrtf"><input name="id" value="3">
<input name="password" type="password" value="123456" data-md5="1"><button type="submit">go</button></form>
<div id="qr"></div></div><script>
document.body.setAttribute("data-md5", lvMd5("123456"));
document.body.setAttribute("data-qr", String(lvQrCode("http://192.168.1.5:8080/", document.getElementById("qr"))));
document.getElementById("f").requestSubmit();
</script></body></html>)");
    page.close();

    StartWebService();
    int port = 0;
    // The port is read only once the service reports a nonzero one.
    ASSERT_TRUE(WaitUntil([&] { return (port = GetWebServiceState().port) != 0; }));
    QProcess browser;
    // The virtual time budget lets the scripts and the post finish before the DOM is dumped.
    browser.start(chromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                             QStringLiteral("--disable-gpu"), QStringLiteral("--virtual-time-budget=5000"),
                             QStringLiteral("--dump-dom"), QStringLiteral("http://127.0.0.1:%1/probe.html").arg(port)});
    const bool finished = browser.waitForFinished(90000);
    // The service is stopped before any assertion, so a failed wait does not leave it running.
    StopWebService();
    ASSERT_TRUE(finished);
    const QString dom = QString::fromUtf8(browser.readAllStandardOutput());
    // The digest must be the one the service expects for the form's password too.
    EXPECT_TRUE(dom.contains(QStringLiteral("data-md5=\"e14fcd72fc01736928c70c08a0328de5\""))) << dom.toStdString();
    EXPECT_TRUE(dom.contains(QStringLiteral("data-qr=\"true\""))) << dom.toStdString();
    EXPECT_TRUE(dom.contains(QStringLiteral("<svg"))) << dom.toStdString();
    // nobody is logged in: the template route refuses, and the form says so
    EXPECT_TRUE(
        dom.contains(QStringLiteral("<form class=\"form\" id=\"f\" data-post=\"uploadrtf\"><div class=\"error\" "
                                    "role=\"alert\">请求失败（400）</div>")))
        << dom.toStdString();
}

} // namespace
