#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

class CXDBSession;
class CXImage;

// The bytes of one binary column of one row (none for a NULL column or a missing row). An
// empty table or column or an ID of 0 leaves the bytes untouched and is no failure. False
// when the database could not be read: the bytes are then empty, and nothing is reported
// (the caller tells its own user), so that an empty body is never mistaken for a stored one.
bool ReadBinaryColumn(const QString& table, const QString& column, int id, QByteArray& bytes);

// Writes the bytes (a null array: NULL) into the column of the row, on the session or on a
// connection of its own. A missing row is a failure. False after a reported failure
// ("保存二进制数据").
bool WriteBinaryColumn(CXDBSession* session, const QString& table, const QString& column, int id,
                       const QByteArray& bytes);

// Reloads the image from its TB_PHOTO row, or, when it has none, from the PNG resource of
// the id (none for 0). A failed read is reported ("读取 LOGO").
void LoadFromDB(CXImage& image, int resourceId);

// Shrinks the image to the preference ImgSizeMax (KB) when it is set.
void ShrinkToSizePreference(CXImage& image);

// Stores the image as a new TB_PHOTO row of the owner (module and person; 0 and 0 for a
// logo), shrunk to the pixel limit when one is given (pixels of the smaller side) and in
// any case to the preference ImgSizeMax (KB), the ceiling of every stored picture,
// optionally with pure white made transparent. The new photo ID, also kept by the image;
// 0 after a reported failure ("保存图片").
int SaveToDB(CXImage& image, int mduId, int personId, bool bWhiteToTransparent, int sizeLimit);

// The display order that marks the photo a person sent of themself from a phone. Placed
// before the photos the office orders (0 and up), as every phone photo was.
inline constexpr int kOwnPhotoOrder = -1000;

// As SaveToDB, for the photo a person sends of themself: it replaces the one they sent
// before, so a person holds one such photo however often a phone sends one. Photos the
// office added, or moved in the strip (which renumbers them), are left alone.
int SaveOwnPhoto(CXImage& image, int mduId, int personId, bool bWhiteToTransparent, int sizeLimit);

// Deletes the logo rows other than the preferences' small and large logo (StdLogoID,
// BigLogoID). Failures are reported ("删除旧图片").
void DeleteUnusedLogos();

// Whose photo a TB_PHOTO row is (module and person; 0 and 0 for a logo). False when there
// is no such row or it cannot be read (a failed read is reported, "读取图片").
bool ReadPhotoOwner(int photoId, int& mduId, int& personId);
