/*
 * Reads and writes single binary columns by row ID, and stores photos and logos in TB_PHOTO on top
 * of that. Reads open their own session. WriteBinaryColumn uses a caller's session when one is
 * given; StorePhoto passes its own, so inserting the row, writing its bytes and advancing the
 * owner's row version all commit together in one XWriteScope. The size rules come from the
 * ImgSizeMax setup value, read under the application mutex. Logo rows are those with MduID and
 * PersonID both 0, and DeleteUnusedLogos keeps only the ones the setup still names.
 */
#include "BinaryColumns.h"

#include "CXBlobAccessor.h"
#include "CXDBSession.h"
#include "CXImage.h"
#include "FormatString.h"
#include "OperLog.h"
#include "RecordWriter.h"
#include "Resources.h"
#include "TextUtils.h"
#include "XAppServices.h"
#include "XWriteScope.h"

#include <QtCore/QBuffer>

#include <mutex>

bool ReadBinaryColumn(const QString& table, const QString& column, int id, QByteArray& bytes)
{
    if (table.isEmpty() || column.isEmpty() || id == 0)
        return true;
    bytes.clear();
    CXDBSession session;
    session.Connect();
    CXBlobAccessor cmd;
    // The ID is selected alongside the column, but only the stream is read. When Open fails, false
    // is returned with the bytes already cleared.
    if (!cmd.Open(session, FormatString(u"SELECT ID,%s FROM %s WHERE ID=%d", column, table, id)))
        return false;
    // When no row comes back the bytes stay empty, and the result depends only on whether the
    // accessor recorded a failure.
    if (cmd.MoveNext())
        bytes = cmd.GetStream();
    return !cmd.Failed();
}

bool WriteBinaryColumn(CXDBSession* session, const QString& table, const QString& column, int id,
                       const QByteArray& bytes)
{
    // The local session is constructed even when one is passed in, but it is only connected when
    // it is used. It lives until return, so the pointer into it stays valid.
    CXDBSession own;
    if (!session) {
        own.Connect();
        session = &own;
    }
    CXAccessor cmd;
    // The bytes go in as parameter 1, not in the SQL text. The first step that fails stops the
    // chain, and the report takes its details from the accessor.
    if (!cmd.Prepare(*session, FormatString(u"UPDATE %s SET %s=? WHERE ID=%d", table, column, id)) ||
        !cmd.SetParamBytes(1, bytes) || !cmd.Execute()) {
        ReportDbError(QStringLiteral("保存二进制数据"), &cmd, QString());
        return false;
    }
    // Zero changed rows means there is no row with that ID. Any count other than 1 is refused with
    // the same message.
    if (cmd.GetChanges() != 1) {
        ReportDbError(QStringLiteral("保存二进制数据"), &cmd, FormatString(u"%s 中没有 ID 为 %d 的记录。", table, id));
        return false;
    }
    return true;
}

void LoadFromDB(CXImage& image, int resourceId)
{
    // Destroyed first, so an early return below leaves the image empty rather than still showing
    // the old picture.
    image.Destroy();
    // A stored photo ID comes before the resource: the resource is used only while m_nPhotoID is
    // 0.
    if (image.m_nPhotoID) {
        CXDBSession session;
        session.Connect();
        CXBlobAccessor cmd;
        // Reported when the query cannot open, or when no row comes back because of an error. A
        // missing row without an error is not reported and goes on to read the stream.
        if (!cmd.Open(session, FormatString(u"SELECT ID,Photo FROM TB_PHOTO WHERE ID=%d", image.m_nPhotoID)) ||
            (!cmd.MoveNext() && cmd.Failed())) {
            ReportDbError(QStringLiteral("读取 LOGO"), &cmd, QString());
            return;
        }
        QByteArray bytes = cmd.GetStream();
        // The buffer reads the QByteArray in place; both are locals of this block, so they outlive
        // LoadStream.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        image.LoadStream(&buffer);
        return;
    }
    if (resourceId == 0)
        return;
    // the whole file: a PNG holds zero bytes from its header on
    QByteArray bytes = LoadResourceFile(ResourcePath(resourceId, RT_PNG));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    image.LoadStream(&buffer);
}

namespace {

// The school's picture size preference ImgSizeMax, in KB (0: none).
int SizePreferenceKB()
{
    XAppServices& app = AppServices();
    std::lock_guard lock(app.Mutex());
    // Read under the application mutex. A missing or non-numeric value converts to 0, which
    // callers take as no limit.
    return app.SetupValue(QStringLiteral("ImgSizeMax")).toInt();
}

} // namespace

void ShrinkToSizePreference(CXImage& image)
{
    if (const int kb = SizePreferenceKB(); kb > 0)
        image.Shrink(kb, false);
}

namespace {

// The image as it is stored: shrunk to the pixel limit when one is asked, and in any case to
// the preference ImgSizeMax (KB), which a caller's pixel limit may go below but never above.
// The size rule estimates the scale from the encoded size, which an image's content may
// not follow closely: shrunk again while the bytes are still over it.
QByteArray StoredBytes(CXImage& image, bool bWhiteToTransparent, int sizeLimit)
{
    // The pixel limit (second argument true) is applied before the KB preference (false), so
    // whichever shrinks further decides the result.
    if (sizeLimit > 0)
        image.Shrink(sizeLimit, true);
    const int kb = SizePreferenceKB();
    if (kb > 0)
        image.Shrink(kb, false);
    // Turned transparent after shrinking, so it works on the final pixels. This can change the
    // encoded size that the loop below checks.
    if (bWhiteToTransparent)
        image.WhiteToTransparent();
    QByteArray bytes;
    image.GetBytes(&bytes);
    // At most four more passes, and only while the encoding is over kb*1024 bytes. For example,
    // with kb 64, 70000 bytes exceed 65536 and trigger another Shrink. After the fourth pass the
    // bytes are kept as they are.
    for (int again = 0; kb > 0 && again < 4 && bytes.size() > kb * 1024; ++again) {
        image.Shrink(kb, false);
        image.GetBytes(&bytes);
    }
    return bytes;
}

int StorePhoto(CXImage& image, int mduId, int personId, bool bWhiteToTransparent, int sizeLimit, bool bOwnPhoto)
{
    const QString task = QStringLiteral("保存图片");
    // the row and its bytes go together: no photo row without its image
    XWriteScope scope(nullptr);
    if (!scope.Begin(task))
        return 0;
    CXDBSession& session = scope.Session();
    CXAccessor remove;
    // Only the own-photo path deletes, and only the row at kOwnPhotoOrder for this module and
    // person, in the same scope as the insert that replaces it.
    if (bOwnPhoto && !remove.Open(session, FormatString(u"DELETE FROM TB_PHOTO WHERE MduID=%d AND PersonID=%d AND "
                                                        u"DispOrder=%d",
                                                        mduId, personId, kOwnPhotoOrder))) {
        ReportDbError(task, &remove, QString());
        return 0;
    }
    CXAccessor insert;
    CXAccessor identity;
    // Own photos get display order kOwnPhotoOrder and others get 0. The new ID is read back with
    // SELECT @@Identity on the same session.
    if (!insert.Open(session, FormatString(u"INSERT INTO TB_PHOTO (MduID,PersonID,DispOrder) VALUES (%d,%d,%d)", mduId,
                                           personId, bOwnPhoto ? kOwnPhotoOrder : 0)) ||
        !identity.Open(session, QStringLiteral("SELECT @@Identity")) || !identity.MoveNext()) {
        // The identity accessor has no SQL only when the insert failed before it ran, so the
        // insert's error is the one reported.
        ReportDbError(task, identity.GetSql().isEmpty() ? &insert : &identity, QString());
        return 0;
    }
    const int id = static_cast<int>(identity.GetNumber(1));
    // Closed before the same session runs the UPDATE in WriteBinaryColumn.
    identity.Close();
    // Shrinking happens only once the row exists. The row version is advanced only for a module's
    // photo, so a logo (mduId 0) skips that step.
    const QByteArray bytes = StoredBytes(image, bWhiteToTransparent, sizeLimit);
    // a person's photos are lines of their record: a copy of it read before must not drop
    // this one, nor save over one it replaced
    if (!WriteBinaryColumn(&session, QStringLiteral("TB_PHOTO"), QStringLiteral("Photo"), id, bytes) ||
        (mduId != 0 && !AdvanceRowVersion(session, mduId, personId)) || !scope.Finish(true))
        return 0;
    // Set only after Finish(true) succeeds, so on any failure the image keeps its old photo ID.
    image.m_nPhotoID = id;
    return id;
}

} // namespace

int SaveToDB(CXImage& image, int mduId, int personId, bool bWhiteToTransparent, int sizeLimit)
{
    return StorePhoto(image, mduId, personId, bWhiteToTransparent, sizeLimit, false);
}

int SaveOwnPhoto(CXImage& image, int mduId, int personId, bool bWhiteToTransparent, int sizeLimit)
{
    return StorePhoto(image, mduId, personId, bWhiteToTransparent, sizeLimit, true);
}

void DeleteUnusedLogos()
{
    // Both logo IDs are collected under the mutex, and the delete runs after the lock is released.
    QList<int> kept;
    {
        XAppServices& app = AppServices();
        std::lock_guard lock(app.Mutex());
        for (const char* key : {"StdLogoID", "BigLogoID"}) {
            const int id = app.SetupValue(QString::fromLatin1(key)).toInt();
            if (id != 0)
                kept.append(id);
        }
    }
    // With no logo set, every logo row is deleted. Otherwise the kept IDs, joined by JoinInts,
    // form the NOT IN list.
    const QString sql =
        kept.isEmpty()
            ? QStringLiteral("DELETE FROM TB_PHOTO WHERE MduID=0 AND PersonID=0")
            : FormatString(u"DELETE FROM TB_PHOTO WHERE ID NOT IN(%s) AND MduID=0 AND PersonID=0", JoinInts(kept));
    CXDBSession session;
    session.Connect();
    CXAccessor cmd;
    if (!cmd.Open(session, sql))
        ReportDbError(QStringLiteral("删除旧图片"), &cmd, QString());
}

bool ReadPhotoOwner(int photoId, int& mduId, int& personId)
{
    // Zeroed first, so every false return leaves 0 and 0. That pair is also a logo's owner, so
    // callers must check the return value.
    mduId = personId = 0;
    if (photoId == 0)
        return false;
    CXDBSession session;
    session.Connect();
    CXAccessor cmd;
    if (!cmd.Open(session, FormatString(u"SELECT MduID,PersonID FROM TB_PHOTO WHERE ID=%d", photoId))) {
        ReportDbError(QStringLiteral("读取图片"), &cmd, QString());
        return false;
    }
    if (!cmd.MoveNext()) {
        if (cmd.Failed())
            ReportDbError(QStringLiteral("读取图片"), &cmd, QString());
        return false;
    }
    mduId = static_cast<int>(cmd.GetNumber(1));
    personId = static_cast<int>(cmd.GetNumber(2));
    return true;
}
