#include "StudentMerge.h"

#include "CDBStudent.h"
#include "CModule.h"
#include "CXAccessor.h"
#include "CXDBSession.h"
#include "OperLog.h"
#include "QueryKeys.h"
#include "RecordWriter.h"
#include "SqlPrepare.h"
#include "XWriteScope.h"

#include <vector>

namespace {

// One prepared statement with its parameters, bound in order.
struct XMergeStep
{
    QString sql;
    std::vector<std::variant<int, double, QString>> params;
};

bool RunStep(CXDBSession& session, const XMergeStep& step)
{
    CXAccessor cmd;
    bool ok = cmd.Prepare(session, PrepareSql(step.sql));
    for (size_t i = 0; ok && i < step.params.size(); ++i) {
        const int ordinal = static_cast<int>(i) + 1;
        const auto& p = step.params[i];
        if (const int* n = std::get_if<int>(&p))
            ok = cmd.SetParamInt(ordinal, *n);
        else if (const double* d = std::get_if<double>(&p))
            ok = cmd.SetParamDouble(ordinal, *d);
        else
            ok = cmd.SetParamText(ordinal, std::get<QString>(p));
    }
    ok = ok && cmd.Execute();
    if (!ok)
        ReportDbError(QStringLiteral("合并重名学员"), &cmd, QString());
    return ok;
}

// Reads the two students through the module's query; either is null when it is not among
// the results. False when the read failed (reported by the database layer).
bool ReadBoth(CModule& module, int keptId, int otherId, CXArray& read, CDBStudent*& kept, CDBStudent*& other)
{
    kept = nullptr;
    other = nullptr;
    CXMap query;
    query.SetText(QKEY_IDS, QStringLiteral("%1,%2").arg(keptId).arg(otherId));
    if (!module.QueryItems(read, query, false, false))
        return false;
    for (CXItem* item : read) {
        if (item->m_nID == keptId)
            kept = static_cast<CDBStudent*>(item);
        else if (item->m_nID == otherId)
            other = static_cast<CDBStudent*>(item);
    }
    return true;
}

bool SameName(const CDBStudent& kept, const CDBStudent& other)
{
    return kept.m_strRealName.compare(other.m_strRealName, Qt::CaseSensitive) == 0;
}

// The statements of the merge, the details copied decided by the two rows given.
std::vector<XMergeStep> MergeSteps(const CDBStudent& kept, const CDBStudent& other)
{
    const int keptId = kept.m_nID;
    const int otherId = other.m_nID;
    std::vector<XMergeStep> steps;
    if (kept.m_bBirthApprox && !other.m_bBirthApprox)
        steps.push_back({QStringLiteral("UPDATE TB_STUDENT SET BirthApprox=0,Birthday=? WHERE ID=?"),
                         {other.m_dtBirthday.Day(), keptId}});
    const std::pair<const char*, QString CDBStudent::*> texts[] = {
        {"Petname", &CDBStudent::m_strPetname},   {"Nation", &CDBStudent::m_strNation},
        {"AreaAddr", &CDBStudent::m_strAreaAddr}, {"ExactAddr", &CDBStudent::m_strExactAddr},
        {"IDCard", &CDBStudent::m_strIDCard},     {"Refereer", &CDBStudent::m_strRefereer},
        {"RecordMemo", &CDBStudent::m_strMemo},
    };
    for (const auto& [column, member] : texts)
        if ((kept.*member).isEmpty() && !(other.*member).isEmpty())
            steps.push_back({QStringLiteral("UPDATE TB_STUDENT SET %1=? WHERE ID=?").arg(QLatin1String(column)),
                             {other.*member, keptId}});
    // Where both sat in one class or one timetable, the kept student would end up with two
    // lines there. One stays: a line that consumed a receipt outweighs one that did not (when
    // both did, both stay, since each holds a lesson of its own receipt); otherwise the kept
    // student's. A timetable keeps the kept student's line, widened over the other's period,
    // and the class lines that pointed at the other's line point at it.
    for (const char* sql :
         {"DELETE FROM TB_EDURCD_STUDENT WHERE StudentID=?2 AND ReceiptID=0 AND EduRcdID IN "
          "(SELECT EduRcdID FROM TB_EDURCD_STUDENT WHERE StudentID=?1)",
          "DELETE FROM TB_EDURCD_STUDENT WHERE StudentID=?1 AND ReceiptID=0 AND EduRcdID IN "
          "(SELECT EduRcdID FROM TB_EDURCD_STUDENT WHERE StudentID=?2)",
          "UPDATE TB_EDUSCH_STUDENT AS K SET "
          "EduBgn=(SELECT CASE WHEN K.EduBgn=0 OR MIN(O.EduBgn)=0 THEN 0 ELSE MIN(K.EduBgn,MIN(O.EduBgn)) END "
          "FROM TB_EDUSCH_STUDENT AS O WHERE O.EduSchID=K.EduSchID AND O.StudentID=?2),"
          "EduEnd=(SELECT CASE WHEN K.EduEnd=0 OR MIN(O.EduEnd)=0 THEN 0 ELSE MAX(K.EduEnd,MAX(O.EduEnd)) END "
          "FROM TB_EDUSCH_STUDENT AS O WHERE O.EduSchID=K.EduSchID AND O.StudentID=?2) "
          "WHERE K.StudentID=?1 AND K.ID=(SELECT MIN(ID) FROM TB_EDUSCH_STUDENT WHERE EduSchID=K.EduSchID AND "
          "StudentID=?1) AND EXISTS(SELECT 1 FROM TB_EDUSCH_STUDENT WHERE EduSchID=K.EduSchID AND StudentID=?2)",
          "UPDATE TB_EDURCD_STUDENT SET SchSubID=(SELECT MIN(K.ID) FROM TB_EDUSCH_STUDENT AS K, TB_EDUSCH_STUDENT "
          "AS O WHERE O.ID=TB_EDURCD_STUDENT.SchSubID AND K.EduSchID=O.EduSchID AND K.StudentID=?1) "
          "WHERE SchSubID IN (SELECT O.ID FROM TB_EDUSCH_STUDENT AS O WHERE O.StudentID=?2 AND EXISTS"
          "(SELECT 1 FROM TB_EDUSCH_STUDENT AS K WHERE K.EduSchID=O.EduSchID AND K.StudentID=?1))",
          "DELETE FROM TB_EDUSCH_STUDENT WHERE StudentID=?2 AND EduSchID IN "
          "(SELECT EduSchID FROM TB_EDUSCH_STUDENT WHERE StudentID=?1)"})
        steps.push_back({QString::fromUtf8(sql), {keptId, otherId}});
    for (const char* sql : {"UPDATE TB_RECEIPT SET StudentID=? WHERE StudentID=?",
                            "UPDATE TB_EDURCD_STUDENT SET StudentID=? WHERE StudentID=?",
                            "UPDATE TB_EDUSCH_STUDENT SET StudentID=? WHERE StudentID=?",
                            "UPDATE TB_STUDENT_RESUME SET StudentID=? WHERE StudentID=?",
                            "UPDATE TB_OPERLOG SET ItemID=? WHERE ItemID=? AND MduID='MDU_STUDENT'",
                            "UPDATE TB_OPERLOG SET UserID=? WHERE UserID=? AND UserMduID='MDU_STUDENT'",
                            "UPDATE TB_PHOTO SET PersonID=? WHERE PersonID=? AND MduID='MDU_STUDENT'",
                            "UPDATE TB_ACCOUNT SET PersonID=? WHERE PersonID=? AND MduID='MDU_STUDENT'"})
        steps.push_back({QString::fromUtf8(sql), {keptId, otherId}});
    return steps;
}

} // namespace

QString MergeGoneText() { return QStringLiteral("未合并：要合并的两名学员中已有一名不存在，可能已被删除。"); }

QString MergeRenamedText() { return QStringLiteral("未合并：要合并的两名学员已不再重名，姓名已被他人修改。"); }

bool MergeDuplicateStudents(int keptId, int otherId, const XMergeConfirm& confirm, const CXItem& user)
{
    if (keptId <= 0 || otherId <= 0 || keptId == otherId)
        return false;
    CModule* module = FindModule(MDU_STUDENT);
    if (!module)
        return false;
    CXArray asked(nullptr, true);
    CDBStudent* kept = nullptr;
    CDBStudent* other = nullptr;
    if (!ReadBoth(*module, keptId, otherId, asked, kept, other) || !kept || !other || !SameName(*kept, *other))
        return false;
    CXArray shown(nullptr, false);
    shown.Add(kept);
    shown.Add(other);
    if (!confirm || !confirm(shown))
        return false;

    const QString task = QStringLiteral("合并重名学员");
    XWriteScope scope(nullptr);
    if (!scope.Begin(task))
        return false;
    CXDBSession& session = scope.Session();
    // The question may have stood open a while, and a phone may have saved either student
    // meanwhile. What is copied is decided by the rows as they are now, read again under the
    // write lock: a detail saved to the kept student stays, one saved to the other is what
    // the kept one takes. When they are no longer the pair the user agreed to (one gone, or
    // the names differ now), nothing is merged.
    CXArray current(nullptr, true);
    if (!ReadBoth(*module, keptId, otherId, current, kept, other))
        return false;
    // told as what it is, the merge not made and why, never as a save's refusal
    if (!kept || !other) {
        ReportDbError(task, nullptr, MergeGoneText());
        return false;
    }
    if (!SameName(*kept, *other)) {
        ReportDbError(task, nullptr, MergeRenamedText());
        return false;
    }
    const std::vector<XMergeStep> steps = MergeSteps(*kept, *other);
    // Every record the merge changes advances its row version first, while the other
    // student's rows still find them: a copy read before the merge (an open frame) is then
    // refused instead of writing back what the merge moved or copied in.
    const std::pair<int, const char*> changed[] = {
        {MDU_RECEIPT, "StudentID=?1"},
        {MDU_EDURCD, "ID IN (SELECT EduRcdID FROM TB_EDURCD_STUDENT WHERE StudentID=?1 OR SchSubID IN "
                     "(SELECT ID FROM TB_EDUSCH_STUDENT WHERE StudentID=?1))"},
        {MDU_EDUSCH, "ID IN (SELECT EduSchID FROM TB_EDUSCH_STUDENT WHERE StudentID=?1)"},
    };
    if (!AdvanceRowVersion(session, MDU_STUDENT, keptId))
        return false;
    for (const auto& [mduId, condition] : changed)
        if (!AdvanceRowVersions(session, mduId, QString::fromUtf8(condition), {otherId}))
            return false;
    for (const XMergeStep& step : steps)
        if (!RunStep(session, step))
            return false;
    // the other's lines now belong to the kept student: the delete must not touch them
    other->m_accounts.RemoveAll(other);
    other->m_photos.RemoveAll(other);
    other->m_resumes.RemoveAll(other);
    // judged as any delete, on the other student as stored now: the merge moved everything
    // that named them, so a refusal means a row the merge does not move names them still
    if (!DeleteAsStored(&session, {other}, user, nullptr))
        return false;
    // The log row goes with the merge: a merge that cannot be logged is not made.
    if (!WriteOperLog(OPER_MDF, user, MDU_STUDENT, *kept, QStringLiteral("合并重名"), QString(), &session)) {
        ReportDbError(task, nullptr, QStringLiteral("操作日志未能写入：") + GetOleDbErrorText());
        return false;
    }
    return scope.Finish(true);
}
