// The web twin of a module's list view ("query": lists, a record's detail and edit view)
// and the small choosers the pages open (printers, print templates, records, input history).
#include "WebRoutes.h"

#include "CDBPrjQuery.h"
#include "CHead.h"
#include "CHttpRequest.h"
#include "CHttpSession.h"
#include "CModule.h"
#include "CXArray.h"
#include "CXDBSession.h"
#include "CXItem.h"
#include "CXXmlDoc.h"
#include "OperLog.h"
#include "QueryKeys.h"
#include "RecordLookups.h"
#include "Resources.h"
#include "TextUtils.h"
#include "WebItemXml.h"
#include "WebListPage.h"
#include "CWxRcver.h"
#include "CWxTmpl.h"
#include "WebQueryMap.h"
#include "WebRecordQuery.h"
#include "WxTmplMsg.h"
#include "XPrinterCatalog.h"

#include <algorithm>
#include <mutex>

namespace xInternet {

namespace {

constexpr int kPerPage = 30;

QString Flag(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

// Appends an element as the last child of `parent` and returns its position.
int AddChild(CXXmlDoc& doc, int parent, const QString& name, const QString& text = QString())
{
    doc.m_nMainPos = parent;
    doc.m_nChildPos = 0;
    while (doc.FindChildElement()) {}
    doc.AddElement(name, text, CXXmlDoc::ADD_AS_CHILD);
    return doc.m_nChildPos;
}

// Leaves the document positioned so that the next WriteXml appends after root's last child.
void ToAppendAfterLastChild(CXXmlDoc& doc, int root)
{
    doc.m_nMainPos = root;
    doc.m_nChildPos = 0;
    while (doc.FindChildElement()) {}
    doc.m_nParentPos = root;
    doc.m_nMainPos = doc.m_nChildPos;
    doc.m_nChildPos = 0;
}

int RootOf(CXXmlDoc& doc)
{
    doc.m_nParentPos = doc.m_nMainPos = doc.m_nChildPos = 0;
    doc.FindElement();
    return doc.m_nMainPos;
}

// Whether the scheme is meant for the role: 2 everybody, 0 operators and administrators,
// 1 student and teacher accounts.
bool SchemeFitsRole(int audience, int role)
{
    return audience == 2 || (audience == 0 && role != ROLE_USER) || (audience == 1 && role == ROLE_USER);
}

void AvailableSchemes(CModule& module, int role, CXArray& out)
{
    CXArray all(nullptr, true);
    module.GetQuerySchemes(all);
    for (const CXItem* item : all) {
        const auto* scheme = dynamic_cast<const CDBPrjQuery*>(item);
        if (scheme && SchemeFitsRole(scheme->m_nUsers, role))
            out.AddAdopted(scheme->CopyTo(nullptr));
    }
}

void WriteConditions(CXXmlDoc& doc, int root, const CModule& module, const CXMap& query)
{
    const int conditions = AddChild(doc, root, QStringLiteral("QueryConditions"));
    for (const auto& option : module.m_options) {
        const int key = option->m_nKey;
        const int c = AddChild(doc, conditions, QStringLiteral("condition"));
        doc.SetAttribute(c, QStringLiteral("type"), QString::number(option->m_nKind));
        doc.SetAttribute(c, QStringLiteral("id"), QString::number(key));
        doc.SetAttribute(c, QStringLiteral("name"), option->m_strCaption);
        doc.SetAttribute(c, QStringLiteral("readonly"), QString::number(option->m_bReadOnly));
        switch (option->m_nKind) {
        case QUERY_FIND:
        case QUERY_HIDE:
            doc.SetAttribute(c, QStringLiteral("set"), Flag(query.Has(key)));
            doc.SetAttribute(c, QStringLiteral("val"), query.GetText(key));
            break;
        case QUERY_DATE:
        case QUERY_MONTH: {
            const XDateTime date = query.Has(key) ? query.GetDate(key) : option->m_dtDefault;
            doc.SetAttribute(c, QStringLiteral("set"), Flag(query.Has(key)));
            doc.SetAttribute(
                c, QStringLiteral("val"),
                date.Format(option->m_nKind == QUERY_DATE ? QStringLiteral("%Y-%m-%d") : QStringLiteral("%Y-%m")));
            break;
        }
        case QUERY_ITEM: {
            CXArray refs(nullptr, true);
            const int n = query.GetItems(key, &refs);
            doc.SetAttribute(c, QStringLiteral("set"), Flag(n > 0));
            for (const CXItem* ref : refs) {
                const int i = AddChild(doc, c, QStringLiteral("item"), ref->m_strName);
                doc.SetAttribute(i, QStringLiteral("itemid"), QString::number(ref->m_nID));
                doc.SetAttribute(i, QStringLiteral("mduid"), QString::number(ref->m_nMduID));
            }
            break;
        }
        case QUERY_OPTION:
            doc.SetAttribute(c, QStringLiteral("set"), Flag(query.Has(key)));
            for (qsizetype i = 0; i < option->m_arrTexts.size() && i < option->m_arrValues.size(); ++i) {
                const int o = AddChild(doc, c, QStringLiteral("option"), option->m_arrTexts[i]);
                // stored lists come with "," from the web and the SQL, with "|" from older maps
                doc.SetAttribute(o, QStringLiteral("checked"),
                                 Flag(query.Has(key) && query.ListHas(key, option->m_arrValues[i])));
                doc.SetAttribute(o, QStringLiteral("val"), QString::number(option->m_arrValues[i]));
            }
            break;
        default:
            break;
        }
    }
}

// A chooser's answer: <r errid itemunit itemtype><col id mark>title</col>...</r>.
struct XChoice
{
    QString text;
    int id = 0;
    QString mark;
};

void WriteChoices(CHttpRequest& request, const QString& unit, const QString& type, const QList<XChoice>& choices)
{
    CXXmlDoc doc(QStringLiteral("<r/>"));
    const int root = RootOf(doc);
    doc.SetAttribute(root, QStringLiteral("errid"), QString::number(ERR_OK));
    doc.SetAttribute(root, QStringLiteral("itemunit"), unit);
    doc.SetAttribute(root, QStringLiteral("itemtype"), type);
    for (const XChoice& choice : choices) {
        const int col = AddChild(doc, root, QStringLiteral("col"), choice.text);
        doc.SetAttribute(col, QStringLiteral("id"), QString::number(choice.id));
        doc.SetAttribute(col, QStringLiteral("mark"), choice.mark);
    }
    request.WriteXmlPage(doc);
}

QList<XChoice> RecordChoices(const CXArray& items)
{
    QList<XChoice> choices;
    for (const CXItem* item : items)
        choices.append({item->GetTitleText(), item->m_nID, item->GetMarkText()});
    return choices;
}

// Somebody is logged in: a person's own record, or the built-in administrator, whose ID is 0.
bool LoggedIn(const CXItem& user)
{
    return !user.m_strName.isEmpty() && user.m_nMduID != 0 && (user.m_nID != 0 || IsBuiltInAdmin(user));
}

bool MayPrintSomewhere(const CXItem& user)
{
    const auto& modules = GetModules();
    return std::any_of(modules.begin(), modules.end(),
                       [&user](const CModule* m) { return m->HasRight(user, RIGHT_PRT); });
}

bool IsPasswordColumn(const CHead& head)
{
    return head.m_nOffset == XRARE(m_strPassword) ||
           head.m_strColumn.contains(QStringLiteral("password"), Qt::CaseInsensitive);
}

// The text column of the table as the field tables spell them, for a table and column a
// page asked about; empty when the user may not read the input history of that column: it
// must be a stored text field of a module (or of its child lines) the user may query and
// change records of, and never a password.
bool FindHistoryColumn(const CXItem& user, const QString& tab, const QString& col, QString& table, QString& column)
{
    auto match = [&](const CHeads& heads) {
        if (heads.m_strTable.compare(tab, Qt::CaseInsensitive) != 0)
            return false;
        for (int i = 0; i < heads.GetSize(); ++i) {
            const CHead* h = heads.GetAt(i);
            if (h->m_nType != XSW || !h->m_bWritable || h->m_strColumn.isEmpty() || IsPasswordColumn(*h))
                continue;
            if (h->m_strColumn.compare(col, Qt::CaseInsensitive) == 0) {
                table = heads.m_strTable;
                column = h->m_strColumn;
                return true;
            }
        }
        return false;
    };
    for (CModule* module : GetModules()) {
        // the history serves typing into a form: only who may add or change records sees it
        if (!module->HasRight(user, RIGHT_QRY) ||
            !(module->HasRight(user, RIGHT_ADD) || module->HasRight(user, RIGHT_MDF)))
            continue;
        const CHeads* heads = module->GetHeads();
        if (!heads)
            continue;
        if (match(*heads))
            return true;
        std::unique_ptr<CXItem> blank(module->CreateItem());
        for (int i = 0; blank && i < heads->GetSize(); ++i) {
            const CHead* h = heads->GetAt(i);
            if (h->m_nType != XAR || !h->m_nOffset)
                continue;
            const CHeads* lineHeads = blank->Member<CXArray>(h->m_nOffset).GetHeads();
            if (!lineHeads) {
                std::unique_ptr<CXItem> line(blank->Member<CXArray>(h->m_nOffset).CreateItem());
                lineHeads = line ? line->GetHeads() : nullptr;
            }
            if (lineHeads && match(*lineHeads))
                return true;
        }
    }
    return false;
}

// The map a browser sent: empty for no text, nothing when the text is no well-formed map.
// Read leniently such a text is an empty map, which would list every record the user may see.
std::optional<CXMap> PostedMap(const QString& text)
{
    if (text.trimmed().isEmpty())
        return CXMap();
    if (!IsWellFormedMap(text))
        return std::nullopt;
    return CXMap(text);
}

// Links in messages name the identity of the session they are for; the rights that count are
// those of the identity the request then acts as (a student's link opened while the phone's
// teacher identity is current must not be refused on the teacher's). Makes the identity the
// link names ("usermduid", "userid") the request's and the session's current one, and logs
// the switch; false, having answered, when the session holds no such identity.
bool ActAsLinkedIdentity(CHttpRequest& request)
{
    const int userMdu = request.GetParamInt(QStringLiteral("usermduid"));
    const int userId = request.GetParamInt(QStringLiteral("userid"));
    CXItem& user = request.m_user;
    if (!userMdu || !userId || (userMdu == user.m_nMduID && userId == user.m_nID))
        return true;
    const bool switched = request
                              .WithSession([&](CHttpSession& web) {
                                  for (CXItem* identity : web.Identities()) {
                                      if (identity->m_nMduID != userMdu || identity->m_nID != userId)
                                          continue;
                                      const QString session = user.LoginSession();
                                      const QString address = user.LoginAddress();
                                      identity->CopyTo(&user);
                                      user.LoginSession() = session;
                                      if (user.LoginAddress().isEmpty())
                                          user.LoginAddress() = address;
                                      web.SetCurrent(identity);
                                      return true;
                                  }
                                  return false;
                              })
                              .value_or(false);
    if (!switched) {
        request.WriteXmlResult(ERR_FailMsg, QStringLiteral("登录已过期！"), 0);
        return false;
    }
    WriteOperLog(OPER_LOGIN, user, 0, 0, QString(), QString());
    return true;
}

// The query map the request sends (the body, else the "query" parameter) as the module takes
// it; for none, the record the "id" parameter names, if any. Nothing when a map is not well
// formed or the module refuses it.
std::optional<CXMap> RequestedQuery(const CHttpRequest& request, const CModule& module)
{
    std::optional<CXMap> raw = PostedMap(QString::fromUtf8(request.m_body));
    if (raw && raw->IsEmpty())
        raw = PostedMap(request.GetParamText(QStringLiteral("query")));
    if (!raw)
        return std::nullopt;
    std::optional<CXMap> query = WebQueryMap(module, *raw);
    const int id = request.GetParamInt(QStringLiteral("id"));
    if (query && query->IsEmpty() && id)
        query->SetPlainText(QKEY_IDS, QString::number(id));
    return query;
}

// The records a list or record page shows, as read.
struct XPageRecords
{
    CXArray items{nullptr, true};
    // the page of the list, or for one record a list of its own
    XListPage listPage;
    // whether the query lists the child lines of records rather than the records
    bool spec = false;
};

// Reads what the page shows from one state of the database: for one record what the query
// names, else the page the request asks for (and the list's count), narrowed to the user's
// own records. False when the read failed.
bool ReadPageRecords(const CHttpRequest& request, CModule& module, const CXMap& query, bool one, bool rowsOnly,
                     XPageRecords& read)
{
    CXMap effective = query;
    read.listPage.page = request.GetParamInt(QStringLiteral("page"));
    read.listPage.perPage = kPerPage;
    read.listPage.rowsOnly = rowsOnly;
    if (NarrowToOwnRecords(module, request.m_user, effective)) {
        // the page's count, its rows and what they show read from one state of the database
        const XReadSnapshot snapshot;
        if (!(one ? module.QueryItems(read.items, effective, false, true)
                  : module.QueryPage(read.items, effective, read.listPage)))
            return false;
    }
    read.spec = module.IsChildListQuery(effective);
    // QueryPage placed the page in the list; one record (or none read) is a list of its own
    if (one || read.listPage.total == 0)
        read.listPage.Place(read.items.GetSize());
    return true;
}

// The page's root attributes: the module, what the user may do in it, the query with the
// periods before and after it, and the paging.
void WriteQueryAttributes(const CHttpRequest& request, CXXmlDoc& doc, int root, CModule& module, const CXMap& query,
                          const XPageRecords& read)
{
    const CXItem& user = request.m_user;
    const CHeads* heads = module.GetHeads();
    const CXMap prev = module.GetPrevPeriod(query);
    const CXMap next = module.GetNextPeriod(query);
    const int count = read.listPage.total;
    auto attr = [&doc, root](const char* name, const QString& value) {
        doc.SetAttribute(root, QString::fromLatin1(name), value);
    };
    // the default password opens every account still using it: administrators only
    attr("defaultpwd", user.RightRole() == ROLE_ADMIN ? module.GetDefaultPassword() : QString());
    attr("mduid", QString::number(module.GetMduID()));
    attr("itemtype", LoadCommandText(module.GetMduID()));
    attr("itemunit", heads ? heads->m_strItemUnit : QString());
    attr("group", module.GetGroupName());
    attr("memo", module.GetDescription());
    attr("spec", Flag(read.spec));
    attr("canadd", Flag(module.HasRight(user, RIGHT_ADD)));
    attr("canprt", Flag(module.HasRight(user, RIGHT_PRT)));
    attr("candel", Flag(module.HasRight(user, RIGHT_DEL)));
    attr("canmdf", Flag(module.HasRight(user, RIGHT_MDF)));
    attr("canmsg", Flag(module.HasRight(user, RIGHT_MSG)));
    attr("query", query.ToXml());
    attr("queryprev", prev.ToXml());
    attr("querynext", next.ToXml());
    attr("queryname", module.GetQueryText(query, true, false));
    attr("queryinfo", module.GetQueryText(query, true, true));
    attr("queryprevinfo", prev.IsEmpty() ? QString() : module.GetQueryText(prev, true, true));
    attr("querynextinfo", next.IsEmpty() ? QString() : module.GetQueryText(next, true, true));
    attr("itemcount", QString::number(count));
    attr("pageindex", QString::number(read.listPage.page));
    attr("pagecount", QString::number((count + kPerPage - 1) / kPerPage));
    attr("perpage", QString::number(kPerPage));
}

// The schemes a list may switch to, the one shown marked.
void WriteSchemes(CXXmlDoc& doc, int root, const CXArray& schemes, const CXMap& query)
{
    const int list = AddChild(doc, root, QStringLiteral("querys"));
    for (const CXItem* item : schemes) {
        const auto* scheme = static_cast<const CDBPrjQuery*>(item);
        const CXMap map(scheme->RightData());
        const int q = AddChild(doc, list, QStringLiteral("query"), map.ToXml());
        doc.SetAttribute(q, QStringLiteral("name"), scheme->m_strName);
        doc.SetAttribute(q, QStringLiteral("memo"), scheme->m_strMemo);
        doc.SetAttribute(q, QStringLiteral("curr"), Flag(map.IsEqual(query)));
    }
}

// The module's WeChat notice templates, for the notice form of one record.
void WriteNoticeTemplates(CXXmlDoc& doc, int root, const CModule& module)
{
    const int list = AddChild(doc, root, QStringLiteral("tmpls"));
    for (const CXItem* item : module.m_wxTmpls) {
        const auto* tmpl = static_cast<const CWxTmpl*>(item);
        const int t = AddChild(doc, list, QStringLiteral("tmpl"));
        doc.SetAttribute(t, QStringLiteral("id"), tmpl->m_strShortId);
        doc.SetAttribute(t, QStringLiteral("title"), tmpl->m_strName);
        doc.SetAttribute(t, QStringLiteral("userdeftitle"), tmpl->GetUserDefTitle());
        doc.SetAttribute(t, QStringLiteral("userdefvalue"), tmpl->GetUserDefContent());
    }
}

// A record's notice receivers, each with every template's message to them, under the record's
// element.
void WriteNoticeReceivers(CXXmlDoc& doc, int itemPos, const CModule& module, const CXArray& rcvers)
{
    doc.m_nMainPos = itemPos;
    doc.m_nChildPos = 0;
    doc.AddElement(QStringLiteral("rcvers"));
    const int list = doc.m_nMainPos;
    for (const CXItem* item : rcvers) {
        const auto* rcver = static_cast<const CWxRcver*>(item);
        const int r = AddChild(doc, list, QStringLiteral("rcver"));
        doc.SetAttribute(r, QStringLiteral("mduid"), QString::number(rcver->m_nMduID));
        doc.SetAttribute(r, QStringLiteral("id"), QString::number(rcver->m_nID));
        doc.SetAttribute(r, QStringLiteral("subid"), QString::number(rcver->m_nSubID));
        doc.SetAttribute(r, QStringLiteral("name"), rcver->GetTitleText());
        const int msgs = AddChild(doc, r, QStringLiteral("msgs"));
        for (const CXItem* t : module.m_wxTmpls) {
            const auto* tmpl = static_cast<const CWxTmpl*>(t);
            const int m = AddChild(doc, msgs, QStringLiteral("msg"));
            doc.SetAttribute(m, QStringLiteral("id"), tmpl->m_strShortId);
            doc.SetAttribute(m, QStringLiteral("title"), tmpl->m_strName);
            // the sender's own text is filled in on the phone
            doc.SetAttribute(m, QStringLiteral("preview"),
                             tmpl->FormatText(QStringLiteral("[MsgUserDef]"), rcver->m_keywords, true));
        }
    }
}

// The page's records after the root's other children: list rows alone for the built-in list
// sheet, else each record's fields; with notices, each record's count of receivers, and
// for one record shown alone the receivers themselves.
void WritePageRecords(const CHttpRequest& request, CXXmlDoc& doc, int root, const CModule& module, XPageRecords& read,
                      bool one, bool rowsOnly, bool notices)
{
    const CXItem* user = &request.m_user;
    const int spec = read.spec ? 1 : 0;
    const bool alone = one && read.listPage.total == 1;
    ToAppendAfterLastChild(doc, root);
    for (CXItem* item : read.items) {
        if (rowsOnly) {
            WriteWebListRowXml(*item, doc, spec, user);
            continue;
        }
        WriteWebItemXml(*item, doc, one ? 1 : 0, spec, user);
        if (!notices || read.spec)
            continue;
        const int itemPos = doc.m_nMainPos;
        CXArray rcvers(nullptr, true);
        CollectWxRcvers(*item, rcvers, user);
        doc.SetAttribute(itemPos, QStringLiteral("wxrcvercount"), QString::number(rcvers.GetSize()));
        if (!alone || rcvers.GetSize() == 0)
            continue;
        WriteNoticeReceivers(doc, itemPos, module, rcvers);
        ToAppendAfterLastChild(doc, root);
    }
}

} // namespace

void CHttpRequest::OnQuery()
{
    CModule* module = FindModule(GetParamInt(QStringLiteral("mduid")));
    const bool one = GetParamInt(QStringLiteral("one")) != 0;
    if (!module)
        return AnswerStatus(400);
    if (!ActAsLinkedIdentity(*this))
        return;
    if (!module->HasRight(m_user, RIGHT_QRY))
        return AnswerStatus(400);

    const std::optional<CXMap> requested = RequestedQuery(*this, *module);
    if (!requested)
        return AnswerStatus(400);
    CXMap query = *requested;
    CXArray schemes(nullptr, true);
    AvailableSchemes(*module, m_user.RightRole(), schemes);
    if (query.IsEmpty()) {
        if (one)
            return AnswerStatus(400);
        if (!m_params.contains(QStringLiteral("query")) && !schemes.IsEmpty())
            query = CXMap(static_cast<const CDBPrjQuery*>(schemes[0])->RightData());
    }

    // a list a browser gets as HTML from the program's own list sheet carries what that
    // sheet shows of a row, not the fields' details and child lines the XML answer has
    const bool rowsOnly = !one && RendersBuiltInSheet(QStringLiteral("items"));
    XPageRecords read;
    if (!ReadPageRecords(*this, *module, query, one, rowsOnly, read))
        return AnswerStatus(404);

    CXXmlDoc doc(QStringLiteral("<r/>"));
    AddPageHeader(doc, false);
    const int root = RootOf(doc);
    WriteQueryAttributes(*this, doc, root, *module, query, read);
    if (!one) {
        WriteSchemes(doc, root, schemes, query);
        WriteConditions(doc, root, *module, query);
    }
    const bool notices = module->HasCapability(RIGHT_MSG, false);
    if (notices && one && read.listPage.total == 1)
        WriteNoticeTemplates(doc, root, *module);
    WritePageRecords(*this, doc, root, *module, read, one, rowsOnly, notices);

    // The program's own list sheet is written straight from the document; a partial refresh
    // (rare) and a page the writer will not vouch for are left to the sheet.
    if (rowsOnly && GetParamText(QStringLiteral("update")) != u"1") {
        const QByteArray html = RenderBuiltInListPage(doc);
        if (!html.isEmpty())
            return SendHtml(html);
    }
    WriteXmlPage(doc);
}

void CHttpRequest::OnSelPrinter()
{
    if (!LoggedIn(m_user) || !MayPrintSomewhere(m_user))
        return AnswerStatus(400);
    CXArray printers(nullptr, true);
    GetPrinterList(printers, true);
    QList<XChoice> choices;
    for (const CXItem* printer : printers) {
        QString status = printer->GetStatusText();
        if (status.isEmpty())
            status = QStringLiteral("就绪");
        choices.append({printer->m_strName, 0, status});
    }
    WriteChoices(*this, QStringLiteral("个"), QStringLiteral("打印机"), choices);
}

void CHttpRequest::OnSelTempl()
{
    const int mduId = GetParamInt(QStringLiteral("mduid"));
    const CModule* printed = FindModule(mduId);
    CModule* templates = FindModule(MDU_TEMPL);
    if (!LoggedIn(m_user) || !printed || !templates || !printed->HasRight(m_user, RIGHT_PRT))
        return AnswerStatus(400);
    CXMap query;
    query.SetPlainText(IDC_ENABLED, QStringLiteral("1"));
    query.SetPlainText(QKEY_MODULE, QString::number(mduId));
    CXArray items(nullptr, true);
    if (!templates->QueryItems(items, query, true, false))
        return AnswerStatus(500);
    const CHeads* heads = templates->GetHeads();
    WriteChoices(*this, heads ? heads->m_strItemUnit : QString(), LoadCommandText(MDU_TEMPL), RecordChoices(items));
}

void CHttpRequest::OnSelItem()
{
    CModule* module = FindModule(GetParamInt(QStringLiteral("mduid")));
    if (!module || !module->HasRight(m_user, RIGHT_QRY))
        return AnswerStatus(400);
    const std::optional<CXMap> posted = PostedMap(QString::fromUtf8(m_body));
    std::optional<CXMap> query = posted ? WebQueryMap(*module, *posted) : std::nullopt;
    if (!query)
        return AnswerStatus(400);
    CXArray items(nullptr, true);
    if (NarrowToOwnRecords(*module, m_user, *query) && !module->QueryItems(items, *query, true, false))
        return AnswerStatus(500);
    const CHeads* heads = module->GetHeads();
    WriteChoices(*this, heads ? heads->m_strItemUnit : QString(), LoadCommandText(module->GetMduID()),
                 RecordChoices(items));
}

void CHttpRequest::OnSelHist()
{
    const QString tab = GetParamText(QStringLiteral("tab"));
    const QString col = GetParamText(QStringLiteral("col"));
    QString table, column;
    if (tab.isEmpty() || col.isEmpty() || !LoggedIn(m_user) || !FindHistoryColumn(m_user, tab, col, table, column))
        return AnswerStatus(400);
    // only the names of the field tables reach the SQL, never the request's text
    CXArray values(nullptr, true);
    ReadInputHistory(values, table, column);
    QList<XChoice> choices;
    for (const CXItem* value : values)
        choices.append({value->m_strName, 0, QStringLiteral("%1 引用").arg(value->m_nID)});
    WriteChoices(*this, QStringLiteral("条"), QStringLiteral("历史记录"), choices);
}

const std::vector<XRoute>& QueryRoutes()
{
    static const std::vector<XRoute> routes = {
        // mduid, query (a query map), page, one, update: a module's list page or one record's page
        {.path = "query", .handler = &CHttpRequest::OnQuery},
        // mduid, a query map as the body: the records a link field may choose
        {.path = "selitem", .handler = &CHttpRequest::OnSelItem},
        // the printers a print may go to
        {.path = "selprinter", .handler = &CHttpRequest::OnSelPrinter},
        // mduid: the print templates of a module
        {.path = "seltempl", .handler = &CHttpRequest::OnSelTempl},
        // tab, col: the values entered before in a field
        {.path = "selhist", .handler = &CHttpRequest::OnSelHist},
    };
    return routes;
}

} // namespace xInternet
