/*
 * Holds the program preferences as one item whose heads map each setting to a member by offset.
 * The stored heads are read from and written to the Global section of the settings, and logos are
 * kept as TB_PHOTO rows named by ID. One instance is installed as the current setup and shared
 * under the application mutex. BeginEdit copies the current setup. Save then writes only the
 * fields that differ from that start, logs each change, copies it into the current setup, drops
 * unused logo rows and, when the Wx app ID or secret changed, asks the token thread to refresh.
 */
#include "CDBSetup.h"

#include "BinaryColumns.h"
#include "CHead.h"
#include "OperLog.h"
#include "ProgramPaths.h"
#include "Settings.h"
#include "Version.h"
#include "VersionDocument.h"
#include "WebState.h"
#include "XAppServices.h"
#include "XService.h"

#include <atomic>
#include <chrono>
#include <cstdlib>

namespace {

#define SETUP_OFFSET(member) static_cast<int>(offsetof(CDBSetup, member))

const QString kSection = QStringLiteral("Global");

// Set by SetCurrentSetup and read by CurrentSetup. BeginEdit and Save reach it only while holding
// the application mutex.
XService<CDBSetup> g_current;

// The C library's reading of a stored number: the leading decimal part, 0 for none.
int DecimalPrefix(const QString& text)
{
    // The UTF-8 bytes are held in a local, so the pointer strtol reads stays valid. For example,
    // "180 days" gives 180, "-5x" gives -5, and "abc" or an empty text gives 0.
    const QByteArray bytes = text.toUtf8();
    return static_cast<int>(std::strtol(bytes.constData(), nullptr, 10));
}

void CopyField(const CHead* head, const CDBSetup& from, CDBSetup& to)
{
    // Copies one stored field by its type. Types other than int, text and image are left as they
    // were.
    switch (head->m_nType) {
    case XIN:
        to.Member<int>(head->m_nOffset) = from.Member<int>(head->m_nOffset);
        break;
    case XSW:
        to.Member<QString>(head->m_nOffset) = from.Member<QString>(head->m_nOffset);
        break;
    case XIM: {
        // the row id goes along even when the picture is empty (a built-in picture that
        // could not be read): else the old row would stay the logo in use
        CXImage& image = to.Member<CXImage>(head->m_nOffset);
        image.CopyFrom(from.Member<CXImage>(head->m_nOffset));
        image.m_nPhotoID = from.Member<CXImage>(head->m_nOffset).m_nPhotoID;
        break;
    }
    default:
        break;
    }
}

bool IsNumberPattern(const QString& pattern)
{
    // Checks only that "[n" and "n]" both occur, as in the default B[Y][nnnn].
    return pattern.contains(QLatin1String("[n")) && pattern.contains(QLatin1String("n]"));
}

} // namespace

CDBSetup::CDBSetup() { CDBSetup::Reset(); }

CDBSetup::~CDBSetup() = default;

CHeads* CDBSetup::StaticHeads()
{
    // The helper lambdas fill in the arguments shared by each kind of head. Numbers are edit heads
    // with a min and max, images go in the LOGO group with their resource id as default, and
    // computed heads are read through getters.
    return BuildHeadsOnce<CDBSetup>([](CHeads& heads) {
        heads.m_strItemType = QStringLiteral("首选项");
        heads.m_strItemUnit = QStringLiteral("项");
        const QString none;
        auto text = [&](const char16_t* group, const char* caption, unsigned input, const char* key, int offset,
                        const QString& def, const QString& empty, const char* help) {
            CHead* head = heads.AddTextHead(group, QString::fromUtf8(caption), input, QString::fromLatin1(key), XSW,
                                            offset, def, empty, QString::fromUtf8(help));
            return head;
        };
        auto number = [&](const char16_t* group, const char* caption, const char* key, int offset, int def, int min,
                          int max, const char* format, unsigned columns, const char* help) {
            return heads.AddHead(group, QString::fromUtf8(caption), IN_EDIT, QString::fromLatin1(key), XIN, offset, def,
                                 min, max, QString::fromUtf8(format), none, 0, columns, 0, QString::fromUtf8(help));
        };
        auto image = [&](const char* caption, const char* key, int offset, int resource, const char* help) {
            return heads.AddHead(u"LOGO", QString::fromUtf8(caption), IN_EDIT, QString::fromLatin1(key), XIM, offset,
                                 resource, 0, 0, none, none, 0, COL_SCHEMES, 0, QString::fromUtf8(help));
        };
        auto computed = [&](const char16_t* group, const char* caption, QString (CDBSetup::*getter)() const,
                            const char* help) {
            return heads.AddComputedHead(group, QString::fromUtf8(caption), XSW, CHeads::Getter(getter), none, none, 0,
                                         COL_SCHEMES, 0, QString::fromUtf8(help));
        };
        const char* orgFooter = "在机构网站的页脚中显示，根据打印模板设置可以显示在打印收据中。";
        const char* simpler = "符合自身实情的设置有利于简化日常操作。";
        text(u"机构信息", "名称", IN_EDIT | IN_WEB, "RecordName", SETUP_OFFSET(m_strRecordName),
             QStringLiteral("Brenvale"), none,
             "显示在机构网站的页脚中和打印收据中，根据打印模板设置可以显示在打印收据中。");
        text(u"机构信息", "简称", IN_EDIT | IN_WEB, "GroupName", SETUP_OFFSET(m_strGroupName),
             QStringLiteral("Brenvale"), none, "用于短信验证码的签名。");
        text(u"机构信息", "地址", IN_EDIT | IN_WEB, "LtdLocation", SETUP_OFFSET(m_strLtdLocation), none, none,
             orgFooter);
        text(u"机构信息", "联系方式", IN_EDIT | IN_WEB, "LtdContact", SETUP_OFFSET(m_strLtdContact), none, none,
             orgFooter);
        text(u"机构信息", "网站标题", IN_EDIT | IN_WEB, "LtdTitle", SETUP_OFFSET(m_strLtdTitle),
             QStringLiteral("Lorvan Manager"), none, "用于机构网站的标题。");
        image("小", "StdLogoID", SETUP_OFFSET(m_imgStdLogo), 421,
              "用于机构网站的 LOGO，根据打印模板设置可以显示在打印收据中。\n更换的图片将自动缩小至 100 "
              "像素高度。不透明图片将以白为透明色自动转换成透明背景图片。");
        image("大", "BigLogoID", SETUP_OFFSET(m_imgBigLogo), 420,
              "根据打印模板设置可以显示在打印收据中。\n更换的图片将自动缩小至 100 "
              "像素高度。不透明图片将以白为透明色自动转换成透明背景图片。");
        number(u"选项", "可提前考勤", "RcdAdvance", SETUP_OFFSET(m_nRcdAdvance), 180, 1, 730, "%d 天", COL_SCHEMES,
               "根据课程表自动生成课堂记录时，只自动生成今天之后该天数之前的课堂记录。");
        number(u"选项", "课时不足提醒", "WarnRemained", SETUP_OFFSET(m_nWarnRemained), 3, 1, 30, "≤%d 次", COL_SCHEMES,
               "学员某课程剩余课时低于此值将提醒。");
        number(u"选项", "有试听提醒天数", "DemoWarnDays", SETUP_OFFSET(m_nDemoWarnDays), 60, 1, 730, "≤%d 天",
               COL_SCHEMES, "学员在此天数之内有试听课程时将提醒。");
        // Min and max are both 0 here, and the format is a pipe-separated list of choices; the
        // open-with settings below have the same form.
        number(u"选项", "班级编制", "LtdClassForm", SETUP_OFFSET(m_nLtdClassForm), 0, 0, 0,
               "默认一对多|默认一对一|仅一对多|仅一对一", COL_SCHEMES, simpler);
        number(u"选项", "一对多课默认时长", "DefaultDur0", SETUP_OFFSET(m_nDefaultDur0), 90, 1, 1440, "%d 分钟",
               COL_SCHEMES, simpler);
        number(u"选项", "一对一课默认时长", "DefaultDur1", SETUP_OFFSET(m_nDefaultDur1), 45, 1, 1440, "%d 分钟",
               COL_SCHEMES, simpler);
        text(u"选项", "报名收据编号格式", IN_EDIT | IN_WEB, "KeyFmtRcp", SETUP_OFFSET(m_strKeyFmtRcp),
             QStringLiteral("B[Y][nnnn]"), none, "新建报名收据时将根据此编号格式自动编号。");
        text(u"选项", "普通收据编号格式", IN_EDIT | IN_WEB, "KeyFmtClc", SETUP_OFFSET(m_strKeyFmtClc),
             QStringLiteral("T[Y][nnnn]"), none, "新建普通收据时将根据此编号格式自动编号。");
        text(u"选项", "教师默认密码", IN_EDIT | IN_WEB, "DefaultPwd0", SETUP_OFFSET(m_strDefaultPwd0),
             QStringLiteral("583920"), none, "新建教师时的默认密码或原有教师重置密码后的密码。");
        text(u"选项", "学员默认密码", IN_EDIT | IN_WEB, "DefaultPwd1", SETUP_OFFSET(m_strDefaultPwd1),
             QStringLiteral("740316"), none, "新建学员时的默认密码或原有学员重置密码后的密码。");
        // Its column ImgSizeMax is the setup value that the photo store reads as its KB limit.
        number(u"选项", "上传图片大小", "ImgSizeMax", SETUP_OFFSET(m_nImgSizeMax), 64, 1, 9999, "≤%d KB", COL_SCHEMES,
               "上传的照片将自动缩小至此处指定的大小。");
        number(u"选项", "无操作超时注销", "LoginTimeout", SETUP_OFFSET(m_nLoginTimeout), 5, 1, 60, "%d 分钟", 0,
               "已登录至主界面后在此时间内无任何操作时将自动注销退回至登录界面，如果之后在此时间内仍无任何操作将"
               "自动隐藏到系统托盘。");
        number(u"选项", "表格文件打开方式", "OpenWithXls", SETUP_OFFSET(m_nOpenWithXls), 0, 0, 0,
               "系统默认|LibreOffice Calc|WPS 表格|打开所在文件夹并选中", 0,
               "软件使用 Excel 格式的文件导入导出数据，可使用 LibreOffice Calc、WPS 表格等软件编辑。请根据实际软件安装"
               "情况或使用习惯设定该文件的默认打开方式。");
        number(u"选项", "模板文件打开方式", "OpenWithRtf", SETUP_OFFSET(m_nOpenWithRtf), 0, 0, 0,
               "系统默认|LibreOffice Writer|WPS 文字|AbiWord|打开所在文件夹并选中", 0,
               "打印模板使用 RTF 格式文件，可使用 LibreOffice Writer、WPS 文字、AbiWord 等软件编辑。请根据实际软件"
               "安装情况或使用习惯设定该文件的默认打开方式。");
        number(u"数据库备份", "备份周期", "BackupDays", SETUP_OFFSET(m_nBackupDays), 1, 1, 365, "%d 天", COL_SCHEMES,
               "安装位置下的数据库文件 Lorvan.mdb 将按该周期定期备份。");
        number(u"数据库备份", "备份保留", "BackupHold", SETUP_OFFSET(m_nBackupHold), 180, 2, 3650, "%d 天", COL_SCHEMES,
               "备份的数据库文件超过备份保留天数后自动删除。");
        text(u"数据库备份", "备份路径", IN_EDIT, "BackupPath", SETUP_OFFSET(m_strBackupPath), QStringLiteral("backup"),
             QStringLiteral("同软件安装位置"),
             "此处数据库备份路径通常是软件安装位置的相对路径，为空时同软件安装位置。");
        // A second head with the same caption shows the backup path resolved against the program's
        // folder.
        computed(u"数据库备份", "备份路径", &CDBSetup::GetBackupFolder, "数据库实际备份路径。");
        text(u"集成微信公众号", "AppID", IN_EDIT | IN_WEB, "WxAppID", SETUP_OFFSET(m_strWxAppID), none, none,
             "在微信公众号后台 [设置与开发] > [基本配置] > [公众号开发信息] 获取 AppID 填写在此处。");
        text(u"集成微信公众号", "AppSecret", IN_EDIT | IN_WEB, "WxAppSecret", SETUP_OFFSET(m_strWxAppSecret), none,
             none, "在微信公众号后台 [设置与开发] > [基本配置] > [公众号开发信息] 获取 AppSecret 填写在此处。");
        text(u"集成微信公众号", "验证文件内容", IN_EDIT, "WxMPverify", SETUP_OFFSET(m_strWxMPverify), none, none,
             "在微信公众号后台 [设置与开发] > [公众号设置] > [功能设置] > [网页授权域名] > [设置] 按提示下载文件 "
             "“MP_verify_*.txt” 并打开，在此处填写其中的内容。");
        computed(u"集成微信公众号", "网页授权域名", &CDBSetup::GetWxDomain,
                 "在微信公众号后台 [设置与开发] > [公众号设置] > [功能设置] > [网页授权域名] > [设置] > [域名 n] "
                 "处填写此处内容。");
        computed(u"集成微信公众号", "网页登录地址", &CDBSetup::GetWxLoginUrl,
                 "在微信公众号后台 [内容与互动] > [自定义菜单] 中添加一个 “跳转网页” 类型的菜单，填写此处地址，"
                 "教师和学员即可通过公众号菜单使用本软件。");
        computed(u"软件更新", "当前版本", &CDBSetup::GetOwnVersion, "");
        computed(u"软件更新", "最新版本", &CDBSetup::GetLatestVersion, "");
    });
}

bool IsStoredSetupHead(const CHead* head)
{
    // A head is stored only with a member offset, access 1 and a column name. Load, ResetGroup and
    // Save all filter by this.
    return head && head->m_nOffset != 0 && head->m_nAccess == 1 && !head->m_strColumn.isEmpty();
}

bool SameSetupValue(const CHead* head, const CDBSetup& a, const CDBSetup& b)
{
    // Images compare only by photo ID, so a new picture counts as a change only once it has a new
    // row ID. Unknown types count as equal, so they are never saved.
    switch (head->m_nType) {
    case XIN:
        return a.Member<int>(head->m_nOffset) == b.Member<int>(head->m_nOffset);
    case XSW:
        return a.Member<QString>(head->m_nOffset) == b.Member<QString>(head->m_nOffset);
    case XIM:
        return a.Member<CXImage>(head->m_nOffset).m_nPhotoID == b.Member<CXImage>(head->m_nOffset).m_nPhotoID;
    default:
        return true;
    }
}

QString SetupValueText(const CHead* head, const CDBSetup& setup)
{
    // Images are stored as their photo ID. Every type other than int and image is read as text.
    switch (head->m_nType) {
    case XIN:
        return QString::number(setup.Member<int>(head->m_nOffset));
    case XIM:
        return QString::number(setup.Member<CXImage>(head->m_nOffset).m_nPhotoID);
    default:
        return setup.Member<QString>(head->m_nOffset);
    }
}

int CDBSetup::Validate(const CXItem* user, bool bCheckDuplicates)
{
    m_status.clear();
    // Both receipt-number formats must contain a numbered part. A status message is added for each
    // one without it, before the base checks run.
    for (const QString* pattern : {&m_strKeyFmtRcp, &m_strKeyFmtClc})
        if (!IsNumberPattern(*pattern))
            AddStatus(4, pattern, "应包含一个形同 “[n…]” 的顺序编号部分！");
    CXItem::Validate(user, bCheckDuplicates);
    return GetStatusLevel();
}

int CDBSetup::GetAccess(const CHead* head, const CXItem* user) const
{
    // LtdClassForm 3 hides DefaultDur0 and 2 hides DefaultDur1; the values 0 and 1 show both.
    if (head->m_nOffset == SETUP_OFFSET(m_nDefaultDur0) && m_nLtdClassForm == 3)
        return -1;
    if (head->m_nOffset == SETUP_OFFSET(m_nDefaultDur1) && m_nLtdClassForm == 2)
        return -1;
    return CXItem::GetAccess(head, user);
}

void CDBSetup::Load()
{
    const CHeads* heads = GetHeads();
    for (int i = 0; i < heads->GetSize(); ++i) {
        const CHead* head = heads->GetAt(i);
        if (!IsStoredSetupHead(head))
            continue;
        switch (head->m_nType) {
        case XIN:
            // The head's default is the fallback text, and the leading digits are then taken. For
            // example, a missing RcdAdvance gives "180" and then 180.
            Member<int>(head->m_nOffset) =
                DecimalPrefix(ReadSetting(kSection, head->m_strColumn, QString::number(head->m_nDefault)));
            break;
        case XIM: {
            CXImage& image = Member<CXImage>(head->m_nOffset);
            // The photo ID is read first. LoadFromDB then loads that row or, for ID 0, the
            // built-in picture whose resource id is the head's default.
            image.m_nPhotoID = DecimalPrefix(ReadSetting(kSection, head->m_strColumn, QStringLiteral("0")));
            LoadFromDB(image, head->m_nDefault);
            break;
        }
        default:
            Member<QString>(head->m_nOffset) = ReadSetting(kSection, head->m_strColumn, head->m_strDefault);
            break;
        }
    }
    // Validated as the administrator and without the duplicate check, so the status messages match
    // the loaded values.
    Validate(AppServices().Admin(), false);
}

void CDBSetup::BeginEdit()
{
    // The current setup is copied into a fresh object under the mutex, then into this one after
    // the lock is released. With no current setup, both keep their constructor defaults. Save
    // reads m_pStart as this edit's starting point.
    auto start = std::make_unique<CDBSetup>();
    {
        std::lock_guard lock(AppServices().Mutex());
        if (CDBSetup* current = CurrentSetup())
            current->CopyTo(start.get());
    }
    start->CopyTo(this);
    m_pStart = std::move(start);
}

QString CDBSetup::ChangeText(const CHead* head) const
{
    QString value;
    // An image logs only whether it is custom or default, and the secret logs a fixed text instead
    // of its value.
    if (head->m_nType == XIM)
        value = Member<CXImage>(head->m_nOffset).m_nPhotoID ? QStringLiteral("自定义") : QStringLiteral("默认");
    else if (head->m_nOffset == SETUP_OFFSET(m_strWxAppSecret))
        value = QStringLiteral("已修改"); // a password: operators read the log
    else
        value = FormatText(head, true, true, true);
    return head->m_strName + QStringLiteral("：") + value;
}

void CDBSetup::Save(const CXItem& oper)
{
    XAppServices& app = AppServices();
    // what this edit started from; without a start, the current preferences as the Part's
    // plain diff (a fresh record holds every field it means to set)
    CDBSetup base;
    // Copied outside the mutex: m_pStart belongs to this edit alone.
    if (m_pStart) {
        m_pStart->CopyTo(&base);
    } else {
        std::lock_guard lock(app.Mutex());
        if (CDBSetup* current = CurrentSetup())
            current->CopyTo(&base);
    }

    // Only stored heads whose value differs from the start are written. Values that another edit
    // saved in the meantime are therefore not overwritten by fields this edit never touched.
    std::vector<const CHead*> changed;
    const CHeads* heads = GetHeads();
    for (int i = 0; i < heads->GetSize(); ++i)
        if (const CHead* head = heads->GetAt(i); IsStoredSetupHead(head) && !SameSetupValue(head, *this, base))
            changed.push_back(head);

    // the store may report through a dialog: never under the lock
    for (const CHead* head : changed) {
        // A changed image is reloaded from its new row, or from its resource for ID 0, before its
        // ID is written.
        if (head->m_nType == XIM)
            LoadFromDB(Member<CXImage>(head->m_nOffset), head->m_nDefault);
        // Each change is written and logged one at a time, so one log line matches each written
        // setting.
        WriteSetting(kSection, head->m_strColumn, SetupValueText(head, *this));
        WriteOperLog(OPER_SETUP, oper, 0, 0, ChangeText(head), QString());
    }

    bool wxChanged = false;
    {
        std::lock_guard lock(app.Mutex());
        if (CDBSetup* current = CurrentSetup()) {
            for (const CHead* head : changed) {
                // The flag compares against the current setup, not the start. A key that another
                // edit has already applied therefore does not trigger another refresh.
                if (head->m_nOffset == SETUP_OFFSET(m_strWxAppID) || head->m_nOffset == SETUP_OFFSET(m_strWxAppSecret))
                    wxChanged = wxChanged || !SameSetupValue(head, *this, *current);
                // Only the changed fields are copied into the shared setup. The fields of other
                // edits stay, and Validate then refreshes its status messages.
                CopyField(head, *this, *current);
            }
            current->Validate(nullptr, false);
        }
    }
    // a later save from this same edit starts from what it has saved now
    auto start = std::make_unique<CDBSetup>();
    CopyTo(start.get());
    m_pStart = std::move(start);

    // Runs after the new logo IDs have been written and copied into the current setup.
    DeleteUnusedLogos();

    // The token thread takes the new keys at once; the caller goes on with the account it
    // then reaches. Without a token thread in this service run (no relay) nothing answers,
    // so the request is left for one that starts later and nobody waits.
    if (wxChanged) {
        if (XWxTokenRunning::Any()) {
            // The refreshed event is reset before the request is set, so an answer left over from
            // an earlier refresh is not taken as this one. The wait gives up after 10000
            // milliseconds.
            WxRefreshedEvent().Reset();
            WxRefreshEvent().Set();
            WxRefreshedEvent().Wait(std::chrono::milliseconds(10000));
        } else {
            WxRefreshEvent().Set();
        }
    }
}

void CDBSetup::ResetGroup(const QString& caption)
{
    const CHeads* heads = GetHeads();
    for (int i = 0; i < heads->GetSize(); ++i) {
        const CHead* head = heads->GetAt(i);
        if (!IsStoredSetupHead(head))
            continue;
        // An empty caption resets every stored head. Otherwise only the heads whose group matches
        // the caption are reset, ignoring case.
        if (!caption.isEmpty() && head->m_strGroup.compare(caption, Qt::CaseInsensitive) != 0)
            continue;
        switch (head->m_nType) {
        case XIN:
            Member<int>(head->m_nOffset) = head->m_nDefault;
            break;
        case XIM: {
            CXImage& image = Member<CXImage>(head->m_nOffset);
            // Dropping the row ID makes LoadFromDB fall back to the built-in picture. Once a later
            // Save writes that 0, the old row is no longer a logo in use.
            image.m_nPhotoID = 0;
            LoadFromDB(image, head->m_nDefault);
            break;
        }
        default:
            Member<QString>(head->m_nOffset) = head->m_strDefault;
            break;
        }
    }
    // Validated as the current user, so the messages reflect the defaults just set.
    Validate(AppServices().User(), false);
}

QString CDBSetup::GetBackupFolder() const { return ToExeAbsolutePath(m_strBackupPath); }

QString CDBSetup::GetWxDomain() const
{
    QString url = xInternet::GetInternetUrl();
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    if (scheme >= 0)
        url = url.mid(scheme + 3);
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

QString CDBSetup::GetWxLoginUrl() const { return xInternet::GetInternetUrl(); }

QString CDBSetup::GetOwnVersion() const { return FormatVersion(GetOwnFileVersion()); }

QString CDBSetup::GetLatestVersion() const { return FormatVersion(::GetLatestVersion()); }

CDBSetup* SetCurrentSetup(CDBSetup* setup) { return g_current.Install(setup); }
CDBSetup* CurrentSetup() { return g_current.Get(); }

XEvent& WxRefreshEvent()
{
    // Function-local statics, created on first use and shared by Save and whatever waits on or
    // answers the request.
    static XEvent event(false, true);
    return event;
}

XEvent& WxRefreshedEvent()
{
    static XEvent event(false, false);
    return event;
}

namespace {
// Counts live XWxTokenRunning objects. Save waits for a refresh answer only while the count is
// above 0.
std::atomic<int> g_wxTokenThreads{0};
}

// The count goes up on construction and down on destruction, so Any is true exactly while one of
// these objects exists.
XWxTokenRunning::XWxTokenRunning() { ++g_wxTokenThreads; }
XWxTokenRunning::~XWxTokenRunning() { --g_wxTokenThreads; }
bool XWxTokenRunning::Any() { return g_wxTokenThreads.load() > 0; }
