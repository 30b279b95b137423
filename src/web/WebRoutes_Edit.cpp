// The routes that change records from a phone (new records, child lines, single fields,
// deleting, automatic fill), print them on this computer, and change the preferences or
// update the program.
#include "WebRoutes.h"

#include "CDBSetup.h"
#include "CDBTempl.h"
#include "CHead.h"
#include "CHttpRequest.h"
#include "CHttpSession.h"
#include "CModule.h"
#include "CXArray.h"
#include "CXPrintTask.h"
#include "CXTimeSpan.h"
#include "CXXmlDoc.h"
#include "FieldRange.h"
#include "FormatString.h"
#include "LoginGrant.h"
#include "OperLog.h"
#include "QueryKeys.h"
#include "RecordSql.h"
#include "RecordWriter.h"
#include "Resources.h"
#include "UpdateServer.h"
#include "WebQueryMap.h"
#include "WebRecordQuery.h"
#include "WebUpdate.h"
#include "XAppServices.h"
#include "XDateTime.h"
#include "XWriteScope.h"
#include "XPrinterCatalog.h"

#include <QtCore/QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>

namespace xInternet {

namespace {

// The field a form key names in a record the way FillItemFromParams reads it ("prefix_0_field"
// for the record's own fields, "list_line_field" for an existing line's, prefix 0 only), with
// the record or line that holds it and the line's list; null when the key names none.
const CHead* FormFieldOf(const CXItem& item, const QString& key, int prefix, const CXItem*& holder, const CHead*& list)
{
    holder = nullptr;
    list = nullptr;
    const CHeads* heads = item.GetHeads();
    if (!heads || !IsFormFieldKey(key))
        return nullptr;
    const QStringList parts = key.split(u'_');
    const int a = parts[0].toInt(), b = parts[1].toInt(), c = parts[2].toInt();
    if (b == 0) {
        if (a != prefix || c >= heads->GetSize())
            return nullptr;
        holder = &item;
        return heads->GetAt(c);
    }
    if (prefix != 0 || a >= heads->GetSize())
        return nullptr;
    const CHead* lines = heads->GetAt(a);
    if (lines->m_nType != XAR || !lines->m_nOffset)
        return nullptr;
    const CXArray& array = item.Member<CXArray>(lines->m_nOffset);
    if (b > array.GetSize())
        return nullptr;
    const CHeads* lineHeads = array[b - 1]->GetHeads();
    if (!lineHeads || c >= lineHeads->GetSize())
        return nullptr;
    holder = array[b - 1];
    list = lines;
    return lineHeads->GetAt(c);
}

// Removes the form values the poster may not set, by the field each key names in the record
// the way FillItemFromParams reads them: administrator-only fields unless the poster is an
// administrator, and with webFormOnly (self-registration) every field not on the web's
// new-record form.
void DropForbiddenParams(const CXItem& item, XParamMap& params, int prefix, int role, bool webFormOnly)
{
    auto refused = [&](const CHead* head, const CHead* list) {
        if (role != ROLE_ADMIN && IsLoginField(item, *head))
            return true;
        if (!webFormOnly)
            return false;
        return list ? list->m_nHttpNew < 1 : head->m_nHttpNew < 1;
    };
    QStringList drop;
    for (auto it = params.begin(); it != params.end(); ++it) {
        if (!IsFormFieldKey(it.key()))
            continue;
        // anything else in this form is not ours to take
        const CXItem* holder = nullptr;
        const CHead* list = nullptr;
        const CHead* head = FormFieldOf(item, it.key(), prefix, holder, list);
        if (!head || refused(head, list))
            drop.append(it.key());
    }
    for (const QString& key : drop)
        params.remove(key);
}

// The phone numbers a new student or teacher registers: the lines of their web-form lists
// that belong to their own module (the login accounts).
QStringList RegisteredPhones(const CXItem& record)
{
    QStringList phones;
    const CHeads* heads = record.GetHeads();
    for (int i = 0; heads && i < heads->GetSize(); ++i) {
        const CHead* h = heads->GetAt(i);
        if (h->m_nType != XAR || !h->m_nOffset || h->m_nHttpNew < 1)
            continue;
        for (const CXItem* line : record.Member<CXArray>(h->m_nOffset))
            if (line->m_nMduID == record.m_nMduID && !line->IsModuleItem())
                phones.append(line->m_strName.trimmed());
    }
    return phones;
}

enum class XRead { Ok, Failed, NotFound, Several };

// Reads the one record the query names, with its pictures and long texts: whatever is stored
// afterwards writes those fields too, and must not write them empty.
//
// With a user, a role-0 account (a student's or teacher's own login) reaches only its own
// records, as in the lists: anything else reads as not found.
XRead ReadOne(CModule& module, CXMap query, std::unique_ptr<CXItem>& record, const CXItem* user)
{
    if (user && user->RightRole() == ROLE_USER) {
        // narrowing its own module would replace the record asked for by the user's own
        if (user->m_nMduID == module.GetMduID() && SingleRecordId(query) != user->m_nID)
            return XRead::NotFound;
        if (!NarrowToOwnRecords(module, *user, query))
            return XRead::NotFound;
    }
    CXArray items(nullptr, true);
    if (!module.QueryItems(items, query, false, false))
        return XRead::Failed;
    if (items.GetSize() == 0)
        return XRead::NotFound;
    if (items.GetSize() > 1)
        return XRead::Several;
    record.reset(items.Detach(0));
    record->m_pArray = nullptr;
    return XRead::Ok;
}

// How ReadOneOrAnswer reads, and what it answers when there is no one record.
struct XReadOne
{
    // as the requesting identity may reach the record; else as the program reads it
    bool asUser = true;
    // the message of the 102 for a record not there
    QString gone = QStringLiteral("记录不存在或已被删除！");
    // the status for a query that names several records
    int several = 400;
};

// Reads the one record a route works on and answers for it when there is none: 500 when the
// read failed, 102 when it is not there (or, read as the user, not the account's own), and
// by default 400 when the query names several.
bool ReadOneOrAnswer(CHttpRequest& request, CModule& module, const CXMap& query, std::unique_ptr<CXItem>& record,
                     const XReadOne& how = {})
{
    switch (ReadOne(module, query, record, how.asUser ? &request.m_user : nullptr)) {
    case XRead::Ok:
        return true;
    case XRead::Failed:
        request.AnswerStatus(500);
        return false;
    case XRead::NotFound:
        request.WriteXmlResult(ERR_NotFound, how.gone, 0);
        return false;
    case XRead::Several:
        request.AnswerStatus(how.several);
        return false;
    }
    return false;
}

// LinkGone: a link the record's check chose itself (a class line's receipt) names a record
// deleted meanwhile; nothing is answered yet, so that the change can be made again over
// what is stored now.
enum class XStore { Saved, Answered, Changed, LinkGone };

// Answers a save that failed: 102 as for a record not found when its row went meanwhile, 101
// with what is gone when a link it would write names a record not stored, and 500 for a
// failure. A save refused as changed meanwhile is left to the caller.
void AnswerRefusedSave(CHttpRequest& request)
{
    switch (LastSaveRefusal()) {
    case XSaveRefusal::Changed:
        return;
    case XSaveRefusal::RecordGone:
        return request.WriteXmlResult(ERR_NotFound, XReadOne().gone, 0);
    case XSaveRefusal::LinkGone:
        return request.WriteXmlResult(ERR_FailMsg, SaveRefusalText(), 0);
    case XSaveRefusal::None:
        break;
    }
    request.AnswerStatus(500);
}

// The query that finds a planned record a change left as planned again (a class whose last
// mark went back to pending) where the posted one named it by its ID: the save deleted its
// row, so it is found among the generated ones, by its plan. Empty for any other record, which
// the posted query still finds.
QString PlannedAgainQuery(const CXItem& record, const CXMap& posted)
{
    if (!record.IsAutoEmpty())
        return QString();
    const std::unique_ptr<CXItem> planned(record.CopyTo(nullptr));
    RowIdOf(*planned) = 0;
    const CXMap query = planned->GetRelateQuery(nullptr, nullptr);
    return query.IsEqual(posted) ? QString() : query.ToXml();
}

// What a route changes in the one record it works on.
struct XEdit
{
    // Makes the change in the record as read; false after answering why it cannot.
    std::function<bool(CXItem& record)> apply;
    // Whether a value the change is about differs between the record as the route first read
    // it and as stored now: the change would overwrite what someone else just saved, and is
    // refused instead. None: the change touches nothing another change could.
    std::function<bool(const CXItem& first, const CXItem& now)> clashes;
    // Why the change is no longer in the record after its validation; empty while it is.
    // Validation takes back a choice the record's state no longer admits (a student's
    // attendance in a class someone cancelled): told saved, the poster would lose it unseen.
    // None: it always holds.
    std::function<QString(const CXItem& record)> takenBack;
    bool validate = true;
};

// Answers why the poster may not store the version of a person over the earlier one, if she
// may not: 400 for a change of the role, rights, password or 登录, which no form of hers
// offers; the rights message for the numbers or employment of staff with rights, which she
// may see on the form as she does another person's. False when the change may be stored.
bool AnsweredLoginRefusal(CHttpRequest& request, const CXItem& earlier, const CXItem& record)
{
    const std::optional<XLoginAct> refusal = LoginRefusal(request.m_user, &earlier, record);
    if (!refusal)
        return false;
    if (*refusal == XLoginAct::Change)
        request.AnswerStatus(400);
    else
        request.WriteXmlResult(ERR_FailMsg, LoginRefusalText(earlier, *refusal), record.m_nID);
    return true;
}

// Stores a record a route changed: validated as the desktop validates a save (a stop answers
// 101 with its reason, a change the validation undid says why); an account's login, role and
// rights only as before unless an administrator changes them (400 otherwise); 500 when the
// store fails. Changed when the record was saved by someone else since the earlier copy was
// read, and with goneLinkAgain LinkGone when a link it writes names a record deleted
// meanwhile: nothing is stored then and nothing answered yet.
XStore ValidateAndStore(CHttpRequest& request, CXItem& record, CXItem& earlier, const XEdit& edit, CXDBSession* session,
                        bool goneLinkAgain)
{
    const CXItem& user = request.m_user;
    const bool validate = edit.validate;
    const int level = validate ? record.Validate(&user, true) : ST_NONE;
    if (validate && edit.takenBack) {
        const QString why = edit.takenBack(record);
        if (!why.isEmpty()) {
            request.WriteXmlResult(ERR_FailMsg, why, 0);
            return XStore::Answered;
        }
    }
    // an account's login, role and rights stay as they were unless an administrator changes them
    if (validate && AnsweredLoginRefusal(request, earlier, record))
        return XStore::Answered;
    if (level >= ST_STOP) {
        request.WriteXmlResult(ERR_FailMsg, record.GetErrorText(), 0);
        return XStore::Answered;
    }
    {
        const XSaveRefusalsAnswered answered;
        if (SaveItem(session, &record, &earlier, user))
            return XStore::Saved;
    }
    if (goneLinkAgain && LastSaveRefusal() == XSaveRefusal::LinkGone)
        return XStore::LinkGone;
    AnswerRefusedSave(request);
    return LastSaveRefusal() == XSaveRefusal::Changed ? XStore::Changed : XStore::Answered;
}

// Why a record's state takes back a choice made in it: the state its check names without a
// fault (a class "已取消！") and the field whose choice it admits no more.
QString ChoiceNotAdmittedText(const CXItem& record, const CHead& field)
{
    const QString type = record.GetHeads() ? record.GetHeads()->m_strItemType : QString();
    for (const CXStatus& status : record.m_status) {
        if (status.m_nLevel != ST_GRAY || status.m_strText.isEmpty())
            continue;
        QString state = status.m_strText;
        while (state.endsWith(u'！') || state.endsWith(u'。'))
            state.chop(1);
        return FormatString(u"该%s%s，此%s不能选择。", type, state, field.m_strName);
    }
    return FormatString(u"该%s当前不能选择此%s。", type, field.m_strName);
}

// Makes the change and stores it. When someone else saved the record since it was read, the
// record is read again under the write lock and the change made once more over what is
// stored now, so that a change of another field or line is kept; it is validated again, and
// refused with the message of a record changed meanwhile when it touches what the other
// change touched. So too when a record its link names was deleted meanwhile: a link the
// validation chose (the receipt a marked lesson is taken from) is chosen again among what is
// stored now, and only a link the poster named itself is refused as gone.
void StoreEdit(CHttpRequest& request, CModule& module, const CXMap& query, std::unique_ptr<CXItem> record,
               const XEdit& edit)
{
    const std::unique_ptr<CXItem> first(record->CopyTo(nullptr));
    std::unique_ptr<CXItem> earlier(record->CopyTo(nullptr));
    if (!edit.apply(*record))
        return;
    // what a person's login granted before, to end the logins a change of it withdraws; they
    // end once the change is committed
    std::optional<XLoginGrant> granted = LoginGrantOf(*earlier, &request.m_user);
    XStore stored = ValidateAndStore(request, *record, *earlier, edit, nullptr, true);
    if (stored == XStore::Changed || stored == XStore::LinkGone) {
        XWriteScope scope(nullptr);
        if (!scope.Begin(QStringLiteral("保存") + module.GetHeads()->m_strItemType)) {
            scope.Finish(false);
            return request.AnswerStatus(500);
        }
        if (!ReadOneOrAnswer(request, module, query, record)) {
            scope.Finish(false);
            return;
        }
        if (edit.clashes && edit.clashes(*first, *record)) {
            scope.Finish(false);
            return request.WriteXmlResult(ERR_FailMsg, ChangedMeanwhileText(), 0);
        }
        earlier.reset(record->CopyTo(nullptr));
        granted = LoginGrantOf(*earlier, &request.m_user);
        if (!edit.apply(*record)) {
            scope.Finish(false);
            return;
        }
        stored = ValidateAndStore(request, *record, *earlier, edit, &scope.Session(), false);
        if (!scope.Finish(stored == XStore::Saved) && stored == XStore::Saved)
            return request.AnswerStatus(500);
        if (stored == XStore::Changed)
            return request.WriteXmlResult(ERR_FailMsg, ChangedMeanwhileText(), 0);
    }
    // a page that named a class put back to its plan by its ID goes on with the plan's query
    if (stored != XStore::Saved)
        return;
    EndLoginsIfRegranted(granted, *record, &request.m_user);
    request.WriteXmlResult(ERR_OK, QString(), record->m_nID, PlannedAgainQuery(*record, query));
}

// The line of a record read again that is the line at the position in the record as first
// read: the same stored row, or for a line not stored yet (a planned class's student) the
// same linked record, counting repeats. -1 when it is gone.
int SameLine(const CXArray& firstLines, int index, const CXArray& lines)
{
    if (index < 0 || index >= firstLines.GetSize())
        return -1;
    CXItem& wanted = *firstLines[index];
    const int rowId = RowIdOf(wanted);
    int repeat = 0;
    for (int i = 0; i < index; ++i)
        repeat += RowIdOf(*firstLines[i]) <= 0 && firstLines[i]->m_nID == wanted.m_nID ? 1 : 0;
    for (int i = 0; i < lines.GetSize(); ++i) {
        CXItem& line = *lines[i];
        if (rowId > 0 ? RowIdOf(line) == rowId : line.m_nID == wanted.m_nID && repeat-- == 0)
            return i;
    }
    return -1;
}

// Whether two versions of a line differ in a stored value.
bool LinesDiffer(const CXItem& a, const CXItem& b)
{
    const CHeads* heads = a.GetHeads();
    for (int i = 0; heads && i < heads->GetSize(); ++i) {
        const CHead* h = heads->GetAt(i);
        if (h->m_bWritable && !h->m_pfnGet && h->m_nType != XAR && a.GetRawText(h) != b.GetRawText(h))
            return true;
    }
    return false;
}

// Whether a value of the record itself that a change made (from was to changed) has been
// changed by someone else to another value (now): the change would overwrite theirs.
bool ChangedOtherwise(const CXItem& was, const CXItem& changed, const CXItem& now)
{
    const CHeads* heads = was.GetHeads();
    for (int i = 0; heads && i < heads->GetSize(); ++i) {
        const CHead* h = heads->GetAt(i);
        if (!h->m_bWritable || h->m_pfnGet || h->m_nType == XAR || !h->m_nOffset)
            continue;
        const QString before = was.GetRawText(h), mine = changed.GetRawText(h), theirs = now.GetRawText(h);
        if (before != mine && before != theirs && mine != theirs)
            return true;
    }
    return false;
}

// Whether a posted text is a value the field can hold: a whole number for a number of
// units, a number for an amount, a date for a date, two times of day for a lesson's time.
// Read leniently, "abc" would be stored as 0 and "3天" as 3 while the page is told it was
// saved. An empty text clears the field; whether the record may be without it is for its
// validation to say.
bool FieldCanHold(const CHead& h, const QString& posted)
{
    const QString text = posted.trimmed();
    if (text.isEmpty())
        return true;
    bool ok = false;
    switch (h.m_nType) {
    case XIN: {
        static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]{1,10}$"));
        if (whole.match(text).hasMatch())
            text.toInt(&ok);
        return ok;
    }
    case XNU: {
        const double value = text.toDouble(&ok);
        return ok && std::isfinite(value);
    }
    case XDT: {
        XDateTime date;
        return date.ParseDateTime(text);
    }
    case XTS: {
        CXTimeSpan span;
        return span.Parse(text);
    }
    default:
        return true;
    }
}

// Whether every form value that FillItemFromParams would take into the record (a field the
// user may edit) is one its field can hold.
bool PostedValuesFit(const CXItem& item, const XParamMap& params, int prefix, const CXItem& user)
{
    for (auto it = params.begin(); it != params.end(); ++it) {
        const CXItem* holder = nullptr;
        const CHead* list = nullptr;
        const CHead* head = FormFieldOf(item, it.key(), prefix, holder, list);
        if (head && head->m_nOffset && holder->GetAccess(head, &user) > 0 && !FieldCanHold(*head, it.value()))
            return false;
    }
    return true;
}

// A posted text as the number FillItemFromParams makes of it for a field whose range is held:
// a whole number, an amount, or a date's day number. None for a blank or unreadable date
// (the date is cleared, and the record's validation judges that) or a field of another type.
std::optional<double> PostedNumber(const CHead& head, const QString& text)
{
    switch (head.m_nType) {
    case XIN: // unwrapped: a number past the int range is judged as such, not as what it wraps to
        return static_cast<double>(std::strtoll(text.toUtf8().constData(), nullptr, 10));
    case XNU:
        return std::strtod(text.toUtf8().constData(), nullptr);
    case XDT: {
        XDateTime date;
        if (!date.ParseDateTime(text.trimmed()) || date.Day() == 0)
            return std::nullopt;
        return date.Day();
    }
    default:
        return std::nullopt;
    }
}

// Why a value a form posted lies outside what its field admits in the record as filled (the
// range the desktop's edit holds the same field to, which may follow other values posted
// with it: a short-term package's period); empty when every value taken lies within. Fields
// the poster may not edit took nothing and are not judged here.
QString PostedOutOfRange(const CXItem& item, const XParamMap& posted, int prefix, const CXItem& user)
{
    for (auto it = posted.begin(); it != posted.end(); ++it) {
        const CXItem* holder = nullptr;
        const CHead* list = nullptr;
        const CHead* head = FormFieldOf(item, it.key(), prefix, holder, list);
        if (!head || !head->m_nOffset || holder->GetAccess(head, &user) <= 0)
            continue;
        const std::optional<double> value = PostedNumber(*head, it.value());
        const QString why = value ? FieldRangeError(*holder, *head, *value) : QString();
        if (!why.isEmpty())
            return why;
    }
    return QString();
}

// Whether a line of a list names no record: a line that is itself a link (a class's teacher,
// a package's course) with none chosen.
bool NamesNothing(const CXItem& line)
{
    const CHeads* heads = line.GetHeads();
    for (int i = 0; heads && i < heads->GetSize(); ++i) {
        const CHead* h = heads->GetAt(i);
        if (h->m_nType == XLK && h->m_nOffset == 0 && !h->m_pfnGet)
            return line.m_nID == 0;
    }
    return false;
}

// Removes the lines naming no record from a new record's lists: the phone's form starts each
// list with an empty line to choose in, and one left unchosen is no line, so the record's own
// check judges the list as it really is (a package needs a course; a class without a teacher
// has none rather than one naming nobody).
void DropLinesNamingNothing(CXItem& record)
{
    const CHeads* heads = record.GetHeads();
    for (int i = 0; heads && i < heads->GetSize(); ++i) {
        const CHead* h = heads->GetAt(i);
        if (h->m_nType != XAR || !h->m_nOffset || h->m_pfnGet)
            continue;
        CXArray& lines = record.Member<CXArray>(h->m_nOffset);
        for (int j = lines.GetSize() - 1; j >= 0; --j)
            if (NamesNothing(*lines[j]))
                lines.RemoveAt(j);
    }
}

// Whether a field holds the value a form posted for it, read as FillItemFromParams reads it.
bool HoldsPosted(const CXItem& holder, const CHead& head, const QString& value)
{
    switch (head.m_nType) {
    case XIN:
        return holder.Member<int>(head.m_nOffset) ==
               static_cast<int>(std::strtol(value.toUtf8().constData(), nullptr, 10));
    case XNU:
        return std::fabs(holder.Member<double>(head.m_nOffset) - std::strtod(value.toUtf8().constData(), nullptr)) <
               1e-9;
    case XDT: {
        XDateTime date;
        return date.ParseDateTime(value.trimmed()) && date == holder.Member<XDateTime>(head.m_nOffset);
    }
    case XLK: {
        CXBase link;
        link.SetLink(value);
        return link.m_nID == holder.Member<CXBase>(head.m_nOffset).m_nID;
    }
    case XTS: {
        CXTimeSpan span;
        return span.Parse(value) && span == holder.Member<CXTimeSpan>(head.m_nOffset);
    }
    case XSW:
        return holder.Member<QString>(head.m_nOffset) == value;
    default:
        return true;
    }
}

// Fills a form posted whole (a new receipt's package with its 数量) into the record. What a
// field admits may follow another field posted with it, which the record takes in only when
// it is checked: the values first refused are filled again after a check, so that each is
// judged against the values posted with it, never against the form's earlier ones. Then,
// after a last check, a posted value the record does not hold (a field its state keeps as it
// is, or a value the check rewrote) is named in the returned text rather than dropped unseen;
// empty when the record holds every one.
QString FillPostedForm(const CHttpRequest& request, CXItem& item, XParamMap fields, int prefix)
{
    const CXItem& user = request.m_user;
    const XParamMap posted = fields;
    request.FillItemFromParams(item, fields, prefix);
    if (std::any_of(fields.keyBegin(), fields.keyEnd(), [](const QString& key) { return IsFormFieldKey(key); })) {
        item.Validate(&user, false);
        request.FillItemFromParams(item, fields, prefix);
    }
    item.Validate(&user, false);
    for (auto it = posted.begin(); it != posted.end(); ++it) {
        const CXItem* holder = nullptr;
        const CHead* list = nullptr;
        const CHead* head = FormFieldOf(item, it.key(), prefix, holder, list);
        // a field the poster may edit holds what its check made of the value, as on the desktop;
        // one the form as posted no longer shows (a discount whose box was switched off with
        // it) takes no value and is not on the page to be named
        if (!head || !head->m_nOffset || holder->GetAccess(head, &user) != 0 || HoldsPosted(*holder, *head, it.value()))
            continue;
        return FormatString(u"%s不能为“%s”，请重新填写。", head->m_strName, it.value());
    }
    return QString();
}

// The record query of a page: one record by its ID, or a planned class record by its
// timetable and day.
bool ParseOneRecordQuery(const QString& text, CXMap& query)
{
    if (!ParseWebRecordQuery(text, query))
        return false;
    if (SingleRecordId(query) > 0)
        return true;
    return !query.Has(QKEY_IDS) && !query.Has(QKEY_NOT_IDS) && query.Has(MDU_EDUSCH) && query.Has(QKEY_DATE_FROM) &&
           query.Has(QKEY_DATE_TO);
}

// The one record a route's body names, in the module of the "mduid" parameter, for a user
// with the right on it; answers itself (400, or as ReadOneOrAnswer) and returns false when
// there is none to work on.
bool ReadPostedRecord(CHttpRequest& request, int right, std::unique_ptr<CXItem>& record, CModule*& module, CXMap& query)
{
    module = FindModule(request.GetParamInt(QStringLiteral("mduid")));
    if (!module || !ParseOneRecordQuery(QString::fromUtf8(request.m_body), query) ||
        !module->HasRight(request.m_user, right)) {
        request.AnswerStatus(400);
        return false;
    }
    return ReadOneOrAnswer(request, *module, query, record);
}

// The child-array field at a position of the module's field table; null when there is none.
const CHead* ChildListAt(const CModule& module, int order)
{
    const CHeads* heads = module.GetHeads();
    if (!heads || order < 1 || order > heads->GetSize() - 1)
        return nullptr;
    const CHead* h = heads->GetAt(order);
    return h->m_nType == XAR && h->m_nOffset ? h : nullptr;
}

// Moves the document's positions so that the next element is appended as the root's last
// child.
int AfterRootChildren(CXXmlDoc& doc)
{
    doc.m_nParentPos = doc.m_nMainPos = doc.m_nChildPos = 0;
    if (!doc.FindElement())
        return 0;
    const int root = doc.m_nMainPos;
    while (doc.FindChildElement()) {}
    doc.m_nParentPos = root;
    doc.m_nMainPos = doc.m_nChildPos;
    doc.m_nChildPos = 0;
    return root;
}

// Strict integer parameters: the preferences take none but whole numbers.
bool ParseInteger(const QString& text, int& value)
{
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok;
}

} // namespace

XHook<QString()>& WebUpdaterDownload()
{
    static XHook<QString()> download{[] { return DownloadUpdater(&WebStopEvent()); }};
    return download;
}

XHook<void()>& WebUpdaterLauncher()
{
    static XHook<void()> launcher;
    return launcher;
}

// --- records -----------------------------------------------------------------------------

void CHttpRequest::OnAddNew()
{
    const int mduId = GetParamInt(QStringLiteral("mduid"));
    CModule* module = FindModule(mduId);
    const QString smsCode = GetParamText(QStringLiteral("smscode")).trimmed();
    const bool update = GetParamInt(QStringLiteral("update")) != 0;
    const bool save = GetParamInt(QStringLiteral("save")) != 0;
    const bool bind = GetParamInt(QStringLiteral("bind")) != 0;
    if (!module) {
        AnswerStatus(400);
        return;
    }
    const bool mayAdd = module->HasRight(m_user, RIGHT_ADD);
    // Registering oneself: only a student or teacher, only saved and logged in at once, and
    // only with the SMS code sent to the phone being registered. Binding always needs that
    // code, whoever asks.
    const bool selfRegistration = !mayAdd && !smsCode.isEmpty();
    if ((!mayAdd && !selfRegistration) || (selfRegistration && !bind) ||
        (bind && ((mduId != MDU_STUDENT && mduId != MDU_TEACHER) || smsCode.isEmpty()))) {
        AnswerStatus(400);
        return;
    }
    // Posted values stay in the session's form, which a later save stores: they too come
    // only from a same-origin POST, so another site cannot fill in the form.
    if ((save || bind || HasFormFields(m_params)) && !AcceptStateChange())
        return;
    if (bind && MakeSessionCode(kSmsCodeAlphabet, false).isEmpty()) {
        WriteXmlResult(ERR_ExpireSmsCode, QStringLiteral("验证码已过期，请重新获取！"), 0);
        return;
    }

    // the session keeps the form: what was posted fills it, and the record is a copy of it
    std::unique_ptr<CXItem> record;
    QString notHeld;
    const bool filled = WithSession([&](CHttpSession& web) {
                            CXItem* cached = web.GetNewItem(mduId);
                            if (!cached)
                                return false;
                            std::unique_ptr<CXItem> before(cached->CopyTo(nullptr));
                            if (HasFormFields(m_params)) {
                                XParamMap fields = m_params;
                                DropForbiddenParams(*cached, fields, 0, m_user.RightRole(), selfRegistration);
                                // a value a field cannot hold is refused, and the form keeps
                                // what it had
                                if (!PostedValuesFit(*cached, fields, 0, m_user))
                                    return false;
                                notHeld = FillPostedForm(*this, *cached, fields, 0);
                                // a value whose box its switch, posted with it, turned on is
                                // judged now that the form shows it
                                if (notHeld.isEmpty() && !PostedValuesFit(*cached, fields, 0, m_user)) {
                                    before->CopyTo(cached);
                                    return false;
                                }
                                if (notHeld.isEmpty())
                                    notHeld = PostedOutOfRange(*cached, fields, 0, m_user);
                                if (!notHeld.isEmpty()) {
                                    before->CopyTo(cached);
                                    return false;
                                }
                            }
                            cached->Validate(&m_user, false);
                            if (!MayStoreLogin(m_user, before.get(), *cached)) {
                                before->CopyTo(cached);
                                return false;
                            }
                            record.reset(cached->CopyTo(nullptr));
                            return true;
                        }).value_or(false);
    if (!notHeld.isEmpty()) {
        WriteXmlResult(ERR_FailMsg, notHeld, 0);
        return;
    }
    if (!filled) {
        AnswerStatus(400);
        return;
    }

    if (save || bind) {
        // The code first: the checks below tell whether a name is taken already, which is
        // not for someone who cannot show the phone is theirs.
        if (bind) {
            const QStringList phones = RegisteredPhones(*record);
            const XCodeCheck check =
                CheckSessionCode(kSmsCodeAlphabet, smsCode, phones.size() == 1 ? phones[0] : QString());
            if (check == XCodeCheck::Expired) {
                WriteXmlResult(ERR_ExpireSmsCode, QStringLiteral("验证码已过期，请重新获取！"), 0);
                return;
            }
            if (check != XCodeCheck::Ok) {
                WriteXmlResult(ERR_ErrorSmsCode,
                               phones.size() == 1 ? QStringLiteral("验证码错误！")
                                                  : QStringLiteral("请填写一个手机号，即接收验证码的手机号！"),
                               0);
                return;
            }
        }
        // the desktop's check before storing a new record, duplicates included
        DropLinesNamingNothing(*record);
        if (record->Validate(&m_user, true) >= ST_STOP) {
            WriteXmlResult(ERR_FailMsg, record->GetErrorText(), 0);
            return;
        }
        bool saved = false;
        {
            const XSaveRefusalsAnswered answered;
            saved = SaveItem(nullptr, record.get(), nullptr, m_user);
        }
        if (!saved) {
            AnswerRefusedSave(*this);
            return;
        }
        if (bind) {
            // the new person is logged in through this session, and the login row carries
            // the session id, so a restart brings the login back
            std::unique_ptr<CXItem> identity(record->CopyTo(nullptr));
            identity->LoginSession() = m_user.LoginSession();
            identity->LoginAddress() = m_user.LoginAddress();
            CXItem login;
            identity->CopyTo(&login);
            const bool bound = WithSession([&identity](CHttpSession& web) {
                CXItem* added = identity.release();
                web.AddIdentity(added);
                web.SetCurrent(added);
            });
            if (bound)
                WriteOperLog(OPER_LOGIN, login, 0, 0, QString(), QString());
        }
    }

    CXXmlDoc doc;
    doc.AddElement(QStringLiteral("r"));
    if (!update) {
        AddPageHeader(doc, false);
        const int root = doc.m_nMainPos;
        doc.SetAttribute(root, QStringLiteral("mduid"), QString::number(mduId));
        doc.SetAttribute(root, QStringLiteral("itemtype"), LoadCommandText(mduId));
        doc.SetAttribute(root, QStringLiteral("username"), record->GetTitleText());
        // the default password opens every account still using it: administrators only
        doc.SetAttribute(root, QStringLiteral("defaultpwd"),
                         m_user.RightRole() == ROLE_ADMIN ? module->GetDefaultPassword() : QString());
        doc.SetAttribute(root, QStringLiteral("query"), record->GetRelateQuery(nullptr, nullptr).ToXml());
    }
    AfterRootChildren(doc);
    record->WriteXml(doc, update ? 2 : 1, 0, &m_user);
    WriteXmlPage(doc);
}

void CHttpRequest::OnAddSub()
{
    const int mduId = GetParamInt(QStringLiteral("mduid"));
    CModule* module = FindModule(mduId);
    const int order = GetParamInt(QStringLiteral("order"));
    const bool update = GetParamInt(QStringLiteral("update")) != 0;
    const bool save = GetParamInt(QStringLiteral("save")) != 0;
    CXMap query;
    const CHead* list = module ? ChildListAt(*module, order) : nullptr;
    if (!list || !ParseOneRecordQuery(GetParamText(QStringLiteral("query")), query) ||
        !module->HasRight(m_user, RIGHT_MDF)) {
        AnswerStatus(400);
        return;
    }
    if ((save || HasFormFields(m_params)) && !AcceptStateChange())
        return;

    // the parent record the form was opened on stays in the session while it is the same
    const std::optional<bool> cached = WithSession([&](CHttpSession& web) {
        if (web.m_subParent && web.m_subParent->m_nMduID == mduId &&
            web.m_subParent->GetRelateQuery(nullptr, nullptr).IsEqual(query))
            return true;
        web.m_subParent.reset();
        return false;
    });
    if (!cached) {
        AnswerStatus(400);
        return;
    }
    std::unique_ptr<CXItem> read;
    if (!*cached) {
        if (!ReadOneOrAnswer(*this, *module, query, read))
            return;
    }

    // the session's new line, filled with what was posted, added to a copy of the parent
    std::unique_ptr<CXItem> earlier, parent, line;
    QString outOfRange;
    const bool filled = WithSession([&](CHttpSession& web) {
                            if (!web.m_subParent) {
                                // another request of the session dropped the cached record meanwhile
                                if (!read)
                                    return false;
                                web.m_subParent = std::move(read);
                            }
                            earlier.reset(web.m_subParent->CopyTo(nullptr));
                            parent.reset(web.m_subParent->CopyTo(nullptr));
                            CXArray& lines = parent->Member<CXArray>(list->m_nOffset);
                            std::unique_ptr<CXItem> probe(lines.CreateItem());
                            if (!probe)
                                return false;
                            if (!web.m_subLine || web.m_subLine->GetHeads() != probe->GetHeads()) {
                                probe->Reset();
                                web.m_subLine = std::move(probe);
                            }
                            // a line kept from an earlier request still names the copy of the
                            // parent it was made in, which is gone; what may be changed in it
                            // depends on the parent (a one-to-one timetable's times)
                            web.m_subLine->m_pArray = &lines;
                            XParamMap posted;
                            std::unique_ptr<CXItem> unfilled(web.m_subLine->CopyTo(nullptr));
                            if (HasFormFields(m_params)) {
                                XParamMap fields = m_params;
                                DropForbiddenParams(*web.m_subLine, fields, order, m_user.RightRole(), false);
                                if (!PostedValuesFit(*web.m_subLine, fields, order, m_user))
                                    return false;
                                posted = fields; // the fill takes the values it uses out of fields
                                FillItemFromParams(*web.m_subLine, fields, order);
                            }
                            line.reset(web.m_subLine->CopyTo(nullptr));
                            CXItem* added = web.m_subLine->CopyTo(nullptr);
                            lines.AddAdopted(added);
                            added->m_nParentID = parent->m_nID;
                            added->Validate(&m_user, false);
                            // judged in the record it joins: a timetable's line within its dates
                            outOfRange = PostedOutOfRange(*added, posted, order, m_user);
                            if (!outOfRange.isEmpty()) {
                                unfilled->CopyTo(web.m_subLine.get());
                                web.m_subLine->m_pArray = &lines;
                                return false;
                            }
                            line->m_pArray = nullptr;
                            line->m_status = added->m_status;
                            if (save) {
                                web.m_subParent.reset();
                                web.m_subLine.reset();
                            }
                            return true;
                        }).value_or(false);
    if (!outOfRange.isEmpty()) {
        WriteXmlResult(ERR_FailMsg, outOfRange, 0);
        return;
    }
    if (!filled) {
        AnswerStatus(400);
        return;
    }

    if (!save) {
        CXXmlDoc doc;
        doc.AddElement(QStringLiteral("r"));
        doc.SetAttribute(doc.m_nMainPos, QStringLiteral("errid"), QString::number(ERR_OK));
        AfterRootChildren(doc);
        line->WriteXml(doc, update ? 2 : 1, 0, &m_user);
        WriteXmlPage(doc);
        return;
    }
    if (line->GetStatusLevel() >= ST_STOP) {
        WriteXmlResult(ERR_FailMsg, line->GetErrorText(), 0);
        return;
    }
    // The parent was read when the form opened: a line added meanwhile by someone else, or
    // any other change, is kept by adding this line to the record as stored now.
    XEdit edit;
    edit.apply = [&](CXItem& record) {
        CXItem* added = line->CopyTo(nullptr);
        record.Member<CXArray>(list->m_nOffset).AddAdopted(added);
        added->m_nParentID = record.m_nID;
        return true;
    };
    StoreEdit(*this, *module, query, std::move(earlier), edit);
}

void CHttpRequest::OnSetCol()
{
    CModule* module = FindModule(GetParamInt(QStringLiteral("mduid")));
    const QString key = GetParamText(QStringLiteral("key")).trimmed();
    CXMap query;
    if (!module || !ParseOneRecordQuery(GetParamText(QStringLiteral("query")), query) || m_body.isEmpty() ||
        !IsFormFieldKey(key) || !module->HasRight(m_user, RIGHT_MDF)) {
        AnswerStatus(400);
        return;
    }
    std::unique_ptr<CXItem> record;
    if (!ReadOneOrAnswer(*this, *module, query, record))
        return;

    // "list_line_field" names a line by its position in the record as first read; read
    // again, the record may have lines added or removed before it
    const QStringList parts = key.split(u'_');
    const int listPos = parts[0].toInt(), linePos = parts[1].toInt(), fieldPos = parts[2].toInt();
    const CHead* list = linePos > 0 ? ChildListAt(*module, listPos) : nullptr;
    const CHeads* heads = module->GetHeads();
    const std::unique_ptr<CXItem> first(record->CopyTo(nullptr));
    if (list && linePos > first->Member<CXArray>(list->m_nOffset).GetSize()) {
        AnswerStatus(400); // no such line
        return;
    }
    // the record itself, or the line the key names
    auto target = [&](const CXItem& record) -> const CXItem* {
        if (!list)
            return &record;
        const CXArray& lines = record.Member<CXArray>(list->m_nOffset);
        const int at = SameLine(first->Member<CXArray>(list->m_nOffset), linePos - 1, lines);
        return at < 0 ? nullptr : lines[at];
    };
    // the field the key names in the record or line, and the value it was given
    auto fieldOf = [&](const CXItem& item) { return (list ? item.GetHeads() : heads)->GetAt(fieldPos); };
    QString posted;
    XEdit edit;
    edit.apply = [&](CXItem& record) {
        const CXItem* line = target(record);
        if (!line) {
            WriteXmlResult(ERR_FailMsg, ChangedMeanwhileText(), 0);
            return false;
        }
        XParamMap field;
        const int at = list ? SameLine(first->Member<CXArray>(list->m_nOffset), linePos - 1,
                                       record.Member<CXArray>(list->m_nOffset)) +
                                  1
                            : 0;
        field.insert(list ? QStringLiteral("%1_%2_%3").arg(listPos).arg(at).arg(fieldPos) : key,
                     QString::fromUtf8(m_body));
        DropForbiddenParams(record, field, 0, m_user.RightRole(), false);
        const CHeads* fields = list ? line->GetHeads() : heads;
        const CHead* head = fields && fieldPos >= 0 && fieldPos < fields->GetSize() ? fields->GetAt(fieldPos) : nullptr;
        // a field that keeps no value in the row (a list, a figure computed on reading: a
        // page loaded before the record's fields moved may post its key) would be told saved
        // with nothing stored
        const bool allowed = !field.isEmpty() && head && SavesInColumn(*head) && FieldCanHold(*head, field.first());
        FillItemFromParams(record, field, 0);
        if (!allowed || !field.isEmpty()) {
            // a field the poster may not change, none of the record's, one that keeps no
            // value, or a value it cannot hold: nothing was taken
            AnswerStatus(400);
            return false;
        }
        // held to the range the desktop's edit holds it to, in the record as it now stands
        const std::optional<double> value = PostedNumber(*head, QString::fromUtf8(m_body));
        const QString outOfRange = value ? FieldRangeError(*line, *head, *value) : QString();
        if (!outOfRange.isEmpty()) {
            WriteXmlResult(ERR_FailMsg, outOfRange, 0);
            return false;
        }
        posted = line->GetRawText(fieldOf(*line));
        return true;
    };
    // a choice among options (an attendance mark) the validation takes back is one the record
    // no longer admits; other values a validation rewrites (a pay standard's month to its
    // first day, a payer who is the student to none) are stored as rewritten, as ever
    edit.takenBack = [&](const CXItem& record) {
        const CXItem* line = target(record);
        if (!line)
            return ChangedMeanwhileText();
        const CHead* field = fieldOf(*line);
        if (!line->GetFormat(field).contains(u'|') || line->GetRawText(field) == posted)
            return QString();
        return ChoiceNotAdmittedText(record, *field);
    };
    edit.clashes = [&](const CXItem& was, const CXItem& now) {
        const CXItem* before = target(was);
        const CXItem* after = target(now);
        if (!before || !after)
            return true;
        const CHeads* fields = list ? before->GetHeads() : heads;
        return fieldPos < 0 || fieldPos >= fields->GetSize() ||
               before->GetRawText(fields->GetAt(fieldPos)) != after->GetRawText(fields->GetAt(fieldPos));
    };
    StoreEdit(*this, *module, query, std::move(record), edit);
}

void CHttpRequest::OnDel()
{
    std::unique_ptr<CXItem> record;
    CModule* module = nullptr;
    CXMap query;
    if (!ReadPostedRecord(*this, RIGHT_DEL, record, module, query))
        return;
    // judged again under the write lock on the record as stored then: a class a teacher's
    // phone stored meanwhile keeps the receipt it took a lesson from. An automatic record (a
    // planned class) loses its stored version and shows its generated state again; one
    // deleted meanwhile is deleted.
    std::vector<XDeleteRefusal> refused;
    if (!DeleteAsStored(nullptr, {record.get()}, m_user, &refused)) {
        if (refused.empty())
            AnswerStatus(500);
        else
            WriteXmlResult(ERR_FailMsg, refused.front().reason, record->m_nID);
        return;
    }
    WriteXmlResult(ERR_OK, QString(), record->m_nID);
}

void CHttpRequest::OnDelSub()
{
    CModule* module = FindModule(GetParamInt(QStringLiteral("mduid")));
    const int order = GetParamInt(QStringLiteral("order"));
    const int lineId = GetParamInt(QStringLiteral("id"));
    const CHead* list = module ? ChildListAt(*module, order) : nullptr;
    CXMap query;
    if (!list || lineId == 0 || !ParseOneRecordQuery(QString::fromUtf8(m_body), query) ||
        !module->HasRight(m_user, RIGHT_MDF)) {
        AnswerStatus(400);
        return;
    }
    std::unique_ptr<CXItem> record;
    if (!ReadOneOrAnswer(*this, *module, query, record))
        return;
    auto find = [&](const CXItem& record) {
        const CXArray& lines = record.Member<CXArray>(list->m_nOffset);
        for (int i = 0; i < lines.GetSize(); ++i)
            if (RowIdOf(*lines[i]) == lineId)
                return i;
        return -1;
    };
    if (find(*record) < 0) {
        AnswerStatus(400);
        return;
    }
    // validated as the record is stored without the line, as an added line is: removing the
    // only item of a general receipt, or an alteration its lessons were taken under, leaves
    // it invalid and is refused with the record's own message
    XEdit edit;
    edit.apply = [&](CXItem& record) {
        const int index = find(record);
        CXArray& lines = record.Member<CXArray>(list->m_nOffset);
        if (index < 0) {
            WriteXmlResult(ERR_FailMsg, ChangedMeanwhileText(), record.m_nID);
            return false;
        }
        const QString refusal = lines[index]->GetDeleteError(&m_user);
        if (!refusal.isEmpty()) {
            WriteXmlResult(ERR_FailMsg, refusal, record.m_nID);
            return false;
        }
        std::unique_ptr<CXItem> baseline(record.CopyTo(nullptr));
        lines.RemoveAt(index);
        // a teacher's rights follow their rights lines
        return !AnsweredLoginRefusal(*this, *baseline, record);
    };
    // a line someone else changed meanwhile is not deleted unseen
    edit.clashes = [&](const CXItem& was, const CXItem& now) {
        const int before = find(was), after = find(now);
        return before < 0 || after < 0 ||
               LinesDiffer(*was.Member<CXArray>(list->m_nOffset)[before], *now.Member<CXArray>(list->m_nOffset)[after]);
    };
    StoreEdit(*this, *module, query, std::move(record), edit);
}

void CHttpRequest::OnAutoSet()
{
    std::unique_ptr<CXItem> record;
    CModule* module = nullptr;
    CXMap query;
    if (!ReadPostedRecord(*this, RIGHT_MDF, record, module, query))
        return;
    if (!record->CanAutoSet()) {
        AnswerStatus(500);
        return;
    }
    XEdit edit;
    edit.validate = false;
    edit.apply = [](CXItem& record) {
        record.AutoSet();
        return true;
    };
    // the lines fill only what is still open and merge with any other change; the record's
    // own values (a class held) do not overwrite another value saved meanwhile (a class
    // cancelled)
    edit.clashes = [](const CXItem& was, const CXItem& now) {
        const std::unique_ptr<CXItem> set(was.CopyTo(nullptr));
        set->AutoSet();
        return ChangedOtherwise(was, *set, now);
    };
    StoreEdit(*this, *module, query, std::move(record), edit);
}

// --- printing, preferences, update ---------------------------------------------------------

void CHttpRequest::OnPrint()
{
    const int templId = GetParamInt(QStringLiteral("templ"));
    const int recordId = GetParamInt(QStringLiteral("id"));
    const QString posted = GetParamText(QStringLiteral("printer")).trimmed();
    const bool confirmed = GetParamInt(QStringLiteral("confirmed")) != 0;
    CModule* templates = FindModule(MDU_TEMPL);
    if (!templates || templId <= 0) {
        AnswerStatus(400);
        return;
    }
    CXMap byId;
    byId.SetText(QKEY_IDS, QString::number(templId));
    // a by-ID read naming several records is the store's fault, not the request's: 500
    std::unique_ptr<CXItem> read;
    if (!ReadOneOrAnswer(*this, *templates, byId, read,
                         {.asUser = false, .gone = QStringLiteral("打印模板不存在或已被删除！"), .several = 500}))
        return;
    auto* templ = dynamic_cast<CDBTempl*>(read.get());
    if (!templ) {
        AnswerStatus(500);
        return;
    }
    templ->Validate(&m_user, false);
    if (templ->GetStatusLevel() >= ST_STOP) {
        WriteXmlResult(ERR_FailMsg, templ->GetErrorText(), 0);
        return;
    }
    CModule* module = FindModule(templ->m_nTemplMduID);
    if (!module || recordId <= 0 || !module->HasRight(m_user, RIGHT_PRT)) {
        AnswerStatus(400);
        return;
    }
    byId.SetText(QKEY_IDS, QString::number(recordId));
    std::unique_ptr<CXItem> record;
    if (!ReadOneOrAnswer(*this, *module, byId, record,
                         {.gone = QStringLiteral("要打印的记录不存在或已被删除！"), .several = 500}))
        return;

    // the template's own printer wins; else the one the phone chose; only real devices
    CXArray printers(nullptr, true);
    GetPrinterList(printers, true);
    auto installed = [&printers](const QString& name) {
        for (const CXItem* p : printers)
            if (!name.isEmpty() && p->m_strName.compare(name, Qt::CaseInsensitive) == 0)
                return p->m_strName;
        return QString();
    };
    QString printer = installed(templ->m_strPrinter);
    if (printer.isEmpty())
        printer = installed(posted);
    if (printer.isEmpty()) {
        WriteXmlResult(ERR_NoPrinter, QStringLiteral("请选择打印机"), 0);
        return;
    }
    if (!confirmed) {
        WriteXmlResult(ERR_NeedConfirm,
                       QStringLiteral("确定在打印机 “%1” 上打印 “%2” 吗？").arg(printer, record->GetTitleText()), 0);
        return;
    }
    // This job's copy of the template carries the printer; nothing is stored. The job renders
    // without widgets here on the connection thread and answers once the printer took or refused
    // it; the print is logged when the printer completes it, after this answer if need be.
    templ->m_strPrinter = printer;
    CXPrintTask task(templ, record.get(), false, false, &m_user, nullptr);
    if (!task.Run()) {
        // the phone hears why, as the desktop would
        const QString why = task.GetError();
        WriteXmlResult(ERR_FailMsg, why.isEmpty() ? QStringLiteral("打印未能完成，请检查打印机！") : why, 0);
        return;
    }
    // a job waiting in a paused or switched-off printer's queue prints later: the phone says so
    WriteXmlResult(ERR_OK, task.GetNote(), record->m_nID);
}

void CHttpRequest::OnSetup()
{
    if (m_user.RightRole() != ROLE_ADMIN) {
        AnswerStatus(400);
        return;
    }
    const bool update = GetParamInt(QStringLiteral("update")) != 0;
    const bool save = GetParamInt(QStringLiteral("save")) != 0;
    const int groupOrder = GetParamInt(QStringLiteral("grouporder"));
    if (save && !AcceptStateChange())
        return;

    CDBSetup setup;
    setup.BeginEdit();
    setup.Validate(&m_user, false);
    const CHeads* heads = setup.GetHeads();
    for (int i = 0; i < heads->GetSize(); ++i) {
        const CHead* h = heads->GetAt(i);
        const QString key = QStringLiteral("0_0_%1").arg(i);
        if (!m_params.contains(key) || !IsStoredSetupHead(h) || setup.GetAccess(h, &m_user) <= 0)
            continue;
        const QString value = m_params.value(key);
        int number = 0;
        switch (h->m_nType) {
        case XIN: {
            // the desktop's fields take whole numbers within the field's range only
            int min = 0, max = 0;
            setup.GetRange(h, min, max);
            if (h->IsOptionList()) {
                QStringList texts;
                QList<int> values;
                setup.GetOptions(h, texts, values);
                min = 0;
                max = static_cast<int>(texts.size()) - 1;
            }
            if (!ParseInteger(value, number) || number < min || number > max) {
                WriteXmlResult(ERR_FailMsg, QStringLiteral("“%1”的值无效！").arg(h->m_strName), 0);
                return;
            }
            setup.Member<int>(h->m_nOffset) = number;
            break;
        }
        case XIM:
            // a photo uploaded before, by its stored ID; left empty, the logo stays
            if (value.trimmed().isEmpty())
                break;
            if (!ParseInteger(value, number) || number < 0) {
                WriteXmlResult(ERR_FailMsg, QStringLiteral("“%1”的值无效！").arg(h->m_strName), 0);
                return;
            }
            setup.Member<CXImage>(h->m_nOffset).m_nPhotoID = number;
            break;
        case XSW:
            setup.Member<QString>(h->m_nOffset) = value;
            break;
        default:
            break;
        }
    }

    CXXmlDoc doc;
    doc.AddElement(QStringLiteral("r"));
    doc.SetAttribute(doc.m_nMainPos, QStringLiteral("errid"), QString::number(ERR_OK));
    if (save) {
        // validated as the preferences dialog validates before it stores
        if (setup.Validate(&m_user, true) >= ST_STOP) {
            WriteXmlResult(ERR_FailMsg, setup.GetErrorText(), 0);
            return;
        }
        setup.Save(m_user);
        WriteXmlPage(doc);
        return;
    }
    setup.Validate(&m_user, false);
    if (!update) {
        AddPageHeader(doc, true);
        doc.SetAttribute(doc.m_nMainPos, QStringLiteral("grouporder"), QString::number(groupOrder));
    }
    AfterRootChildren(doc);
    setup.WriteXml(doc, 0, 0, &m_user);
    WriteXmlPage(doc);
}

void CHttpRequest::OnUpdate()
{
    if (m_user.RightRole() != ROLE_ADMIN) {
        AnswerStatus(400);
        return;
    }
    if (AppServices().User()) {
        WriteXmlResult(ERR_FailMsg,
                       QStringLiteral("主程序已登录，为避免影响使用，请在后台注销主程序后再执行更新操作！"), 0);
        return;
    }
    const auto launcher = WebUpdaterLauncher().Get();
    if (!launcher) {
        WriteXmlResult(ERR_FailMsg, QStringLiteral("本机不能从网页启动更新程序，请在主程序中更新。"), 0);
        return;
    }
    const QString error = WebUpdaterDownload()();
    if (!error.isEmpty()) {
        WriteXmlResult(ERR_FailMsg, error, 0);
        return;
    }
    WriteXmlResult(ERR_OK, QString(), 0);
    (*launcher)();
}

const std::vector<XRoute>& EditRoutes()
{
    static const std::vector<XRoute> routes = {
        // mduid, the form's fields, save or bind (with smscode): the new-record form; saves it
        {.path = "addnew", .handler = &CHttpRequest::OnAddNew, .kind = XRouteKind::Form},
        // mduid, query, order, the line's fields, save: the form of a new line; saves it
        {.path = "addsub", .handler = &CHttpRequest::OnAddSub, .kind = XRouteKind::Form},
        // mduid, query, key, the new value as the body: changes one field of a record, ERR_OK or a clash
        {.path = "setcol", .handler = &CHttpRequest::OnSetCol, .kind = XRouteKind::Change},
        // mduid, the record's query map as the body: deletes the record, ERR_OK or why not
        {.path = "del", .handler = &CHttpRequest::OnDel, .kind = XRouteKind::Change},
        // mduid, order, id of the line, the record's query map as the body: deletes the line
        {.path = "delsub", .handler = &CHttpRequest::OnDelSub, .kind = XRouteKind::Change},
        // mduid, the record's query map as the body: fills in what the record works out itself
        {.path = "autoset", .handler = &CHttpRequest::OnAutoSet, .kind = XRouteKind::Change},
        // templ, id, printer, confirmed: prints a record, ERR_OK, ERR_NoPrinter or ERR_NeedConfirm;
        // it answers once the print server shows where the job stands, seconds later at times
        {.path = "print", .handler = &CHttpRequest::OnPrint, .kind = XRouteKind::Change, .waitsOnPeer = true},
        // grouporder, the preferences' fields, save: the preferences form (administrator); saves it
        {.path = "setup", .handler = &CHttpRequest::OnSetup, .kind = XRouteKind::Form},
        // downloads the program's update and starts it: ERR_OK or why not
        {.path = "update", .handler = &CHttpRequest::OnUpdate, .kind = XRouteKind::Change, .waitsOnPeer = true},
    };
    return routes;
}

} // namespace xInternet
