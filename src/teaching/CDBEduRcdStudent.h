#pragma once

#include "CDBReceipt.h"
#include "CHead.h"
#include "CXArray.h"
#include "CXItem.h"
#include "CXTimeSpan.h"

#include <utility>
#include <vector>

class CDBEduRcd;

// Whether a student line's attendance takes one lesson from its receipt: on time, late or
// absent, and not a trial. Every other line keeps no receipt, so the receipt view's count of
// stored lines per receipt counts exactly these.
inline bool IsConsuming(int attence, int lessonType) { return attence >= 2 && attence <= 4 && lessonType == 0; }

// The lessons a receipt had left for a lesson of a day it covered: those its period's end (or
// a later refund) has since zeroed still count for the days it covered.
int LessonsLeft(const CDBReceipt& receipt);

// The receipt a consuming line takes its lesson from, among the student's receipts for the
// course in the receipt module's order (newest payment first), each judged as it stood on the
// class date, whenever the lesson is marked: the first period-billed receipt, or short-term one
// with lessons left, whose period holds the class date; else the first long-term per-lesson
// receipt with lessons left, whatever its dates; else the last that may be charged (MayCharge).
// -1 when none may be: the lesson then stays uncharged, as one without a receipt does. The
// lessons an edit in hand gives back to a receipt (+) or takes from it (-) count with those it
// had left.
using XLessonsBack = std::vector<std::pair<int, int>>; // receipt ID, lessons
int PickReceipt(const CXArray& receipts, const XDateTime& classDate, const XLessonsBack& back = {});

// A student of one class: ID and title are the student's, its own row ID m_nSubID, its parent
// the class record. The rcp* figures are the student's receipts for the class course as read.
class CDBEduRcdStudent : public CXItemT<MDU_STUDENT>
{
public:
    CDBEduRcdStudent() { CDBEduRcdStudent::Reset(); }

    static CHeads* StaticHeads();
    CHeads* GetHeads() const override { return StaticHeads(); }
    CXItem* CreateNew() const override { return new CDBEduRcdStudent; }
    CXItem* CopyTo(CXItem* target) const override;
    // The consumed receipt is a link to the receipt module from the start: a line read from
    // the database gets its ID only, and the receipt's title is looked up by that module.
    void Reset() override;

    QString FormatText(const CHead* head, bool bUnit, bool bPrefix, bool bDisplay) const override;
    int Validate(const CXItem* user, bool bCheckDuplicates) override;
    int GetDefault(const CHead* head) const override;
    int GetAccess(const CHead* head, const CXItem* user) const override;
    QString GetFormat(const CHead* head) const override;
    QString GetEmptyText(const CHead* head) const override;
    QColor GetTextColor(const CHead* head) const override;
    CXMap GetRelateQuery(const CHead* head, const CXMap* base) const override;
    bool IsSubArray(const CXArray* array) const override { return array == &m_receipts; }
    bool IsAuto() const override;
    bool IsAutoEmpty() const override;
    void AutoReset() override;
    bool CanAutoSet() const override { return true; }
    void AutoSet() override;

    // Loads the student's receipts for the class course once, then picks the consumed one
    // when the line consumes and has none.
    void ChooseReceipt();
    // The receipt a new mark of this line would take among those offered (PickReceipt), the
    // lessons this edit gives back to or takes from each counted.
    int PickOffered() const;
    // A line whose receipt was chosen for another day than its class's now (the class moved)
    // is charged again as a new mark is: the receipt that covers the new day, or none, the line
    // then staying uncharged and flagged. A choice made after that stands.
    void ChargeForTheClassDay();
    // The receipt choice of a validation (the full check's first): the attendance a cancelled
    // class keeps, no receipt for a line that consumes nothing, and for one that consumes the
    // receipt of the class day, the office's selection, or a new pick.
    void SettleReceipt(bool bCheckDuplicates);
    // Why the receipt this edit charges the line to may not be charged on the class day; empty
    // when it may, or when the line keeps the charge it was stored with on the day it was
    // stored with. The class record refuses its save with it.
    QString BarredChargeText() const;
    // The remaining lessons after the edit in hand: the stored figure, with this record's
    // stored consumption of the student given back and its current consumption taken.
    int GetRemained() const;
    // Marks a line just read from the database that consumes without a receipt (see
    // m_bStoredUncharged).
    void NoteAsRead()
    {
        m_bStoredUncharged = m_nSubID > 0 && Consumes() && m_nOrgReceiptID == 0 && m_receipt.m_nID == 0;
    }
    // "total-consumed<marks>=remaining"; the ordinary text when nothing was bought.
    QString GetRemainedText() const;
    // The receipt of that ID among those this line, or another line of the same student in the
    // class, offers; null when none was loaded.
    const CDBReceipt* FindOffered(int receiptId) const;
    // The planned time: the timetable line's for one-to-one, the timetable's otherwise; empty
    // for a line that is not planned.
    CXTimeSpan GetPlannedSpan() const;

    const CDBEduRcd* GetOwner() const;
    bool Consumes() const { return IsConsuming(m_nAttence, m_nLessonType); }
    // 0 temporary, 1 planned, 2 trial.
    int GetKind() const;
    XDateTime GetClassDate() const;
    QString GetCourseName() const;
    // This line's share of the designated teacher's wage.
    double GetShareWage() const;

    int m_nSchSubID = 0;
    CXTimeSpan m_timeSpan;
    int m_nLessonType = 0;
    CXBase m_receipt;           // the consumed receipt; written as ReceiptID
    int m_nOrgReceiptID = 0;    // ReceiptID as read, never written
    XDateTime m_dtOrgClassDate; // the class's date as the line was read, never written
    XDateTime m_dtChargedFor;   // the class day the receipt was last chosen for; empty: as read
    // The student's receipts for the course, loaded by ChooseReceipt. Not a field of the
    // table: the line's save would write them as its own child rows.
    CXArrayT<CDBReceipt, true> m_receipts{this};
    double m_fIncome = 0;
    int m_rcpPayTimes = 0;
    XDateTime m_rcpEndMax;
    int m_rcpLessonAc = 0;
    int m_rcpCountIn = 0;
    int m_rcpRemained = 0;
    int m_rcpInvalid = 0;
    int m_nAttence = 0;
    int m_bReceiptsLoaded = 0; // the receipt module was asked (it may have found none)
    // Read from the database consuming with no receipt (stored before the student had one).
    // Such a line is charged only when its class is saved again: a reading check leaves it
    // unconsumed and flagged, so that the lists, the wages and the receipts, which count the
    // stored ReceiptID, all tell the same.
    int m_bStoredUncharged = 0;

private:
    // The student's lines of this class that consume as stored and as edited, and what the
    // edit changes in his lessons left and lapsed: a lesson taken from or given back to a
    // receipt zeroed by its period's end or a refund moves its lapsed lessons.
    struct XEditTally
    {
        int stored = 0, current = 0, remained = 0, invalid = 0;
    };
    XEditTally TallyEdit() const;
    // The lessons this edit takes from (+) or gives back to (-) each receipt: the student's
    // lines of this class as edited against as stored.
    XLessonsBack TakenInEdit() const;
};
