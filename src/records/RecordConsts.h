#pragma once

// Numbers the records, the SQL texts, the web pages and the stored data share. The SQL and
// XSL texts name them by the quoted symbols that ReplaceSqlSymbols turns into these values.

// Module ids: equal to each module's resource id and command id.
enum : int {
    MDU_STUDENT = 321,
    MDU_TEACHER = 322,
    MDU_PRJQUERY = 323,
    MDU_PRJORDER = 324,
    MDU_COURSE = 328,
    MDU_CHARGE = 329,
    MDU_RECEIPT = 331,
    MDU_COLLECT = 332,
    MDU_EDUSCH = 333,
    MDU_EDURCD = 334,
    MDU_OPERLOG = 336,
    MDU_TEMPL = 337,
    MDU_WAGES = 338,
};

// Operation types of the operation log.
enum : int {
    OPER_LOGIN = 0,
    OPER_LOGOUT = 1,
    OPER_QUERY = 2,
    OPER_FIND = 3,
    OPER_ADD = 4,
    OPER_DEL = 5,
    OPER_MDF = 6,
    OPER_PRT = 7,
    OPER_MSG = 8,
    OPER_SETUP = 9,
    OPER_RUN = 10,
    OPER_PROXY = 11,
};

// Status levels of validation messages; the highest is the record's status.
enum : int {
    ST_NONE = 0,
    ST_GRAY = 1,
    ST_GOOD = 2,
    ST_WARN = 3,
    ST_STOP = 4,
};

// Kinds of query options.
enum : int {
    QUERY_FIND = 1,
    QUERY_DATE = 2,
    QUERY_MONTH = 3,
    QUERY_ITEM = 4,
    QUERY_OPTION = 5,
    QUERY_HIDE = 6,
};

// Field types of the field tables.
enum : int {
    XNONE = 0,
    XIN = 1,  // int, also an option index
    XNU = 2,  // double: money and amounts
    XDT = 3,  // date
    XBS = 4,  // user-and-date stamp (an embedded CXBase)
    XLK = 5,  // link to a record of another module
    XAR = 6,  // child array
    XIM = 7,  // image
    XTS = 8,  // time span
    XDR = 9,  // date range, always computed
    XSW = 10, // text
    XSA = 11, // narrow byte text, read and written as a stream
    XRW = 12, // per-row print keyword
};

// The three flag words of a field-table row (CHeads::AddHead). Each word packs small numbers
// three bits apart, which CHeads::AddHead unpacks into the head's members; a row names them:
// IN_EDIT | IN_WEB, LIST_TITLE, COL_SCHEMES. 0 is "none of these".
//
// Input word: the web form for new records (bits 0-2, m_nHttpNew), the base access (bits 3-5,
// m_nAccess) and the duplicate check of a text (bits 6-8, m_nUnique).
enum : unsigned {
    IN_WEB = 1,             // on the web form for new records
    IN_WEB_REQUIRED = 2,    // on that form and required there
    IN_EDIT = 1 << 3,       // editable
    IN_EDIT_OWN = 2 << 3,   // editable by the record's own rules, left alone by a read-only page
    IN_DUP_WARN = 1 << 6,   // a duplicate text is warned about
    IN_DUP_REFUSE = 2 << 6, // a duplicate text is refused
};

// List word: the order the module sorts by after a query (bits 0-2, m_nSort), the default
// grouping column (bits 3-5, m_nGroupBy), part of the mark text (bits 6-8, m_nColMark) and of
// the title text (bits 9-11, m_nColTitle).
enum : unsigned {
    LIST_SORT_ASC = 1,
    LIST_SORT_DESC = 2,
    LIST_GROUP_VIEW = 1 << 3,  // grouping column of the default list
    LIST_GROUP_BRIEF = 2 << 3, // grouping column of brief and child lists
    LIST_MARK = 1 << 6,
    LIST_TITLE = 1 << 9,
};

// Column word: the column sets the field is a column of. The detail scheme (bits 0-2,
// m_nColDetail), the default scheme (bit 3, m_nColView), a print keyword (bit 4, m_nColPrint),
// the child line (bits 6-8, m_nColSub) and the brief scheme and brief lists (bits 9-11,
// m_nColBrief).
enum : unsigned {
    COL_DETAIL = 1,
    COL_VIEW = 1 << 3,
    COL_PRINT = 1 << 4,
    COL_SUB = 1 << 6,
    COL_BRIEF = 1 << 9,
    COL_SCHEMES = COL_BRIEF | COL_VIEW | COL_DETAIL, // the three built-in schemes
    COL_ALL = COL_SCHEMES | COL_SUB,                 // and the child line
};

// The words as the design writes them in numbers.
static_assert((IN_EDIT | IN_WEB) == 9 && (IN_EDIT | IN_WEB_REQUIRED | IN_DUP_REFUSE) == 138);
static_assert(LIST_TITLE == 512 && LIST_MARK == 64 && (LIST_GROUP_VIEW | LIST_GROUP_BRIEF) == 3 << 3);
static_assert(COL_SCHEMES == 521 && COL_ALL == 585 && (COL_BRIEF | COL_DETAIL) == 513);

// Rights bits of a module's capability and rights words.
enum : int {
    RIGHT_QRY = 0x02,
    RIGHT_ADD = 0x04,
    RIGHT_MDF = 0x08,
    RIGHT_DEL = 0x10,
    RIGHT_PRT = 0x40,
    RIGHT_MSG = 0x80,
};

// What a user's rights word means (the stored RightRole): an account sees its own records
// through the module's student or teacher rights, an operator has the per-module rights
// granted in RightData, an administrator may do everything the module can.
enum : int {
    ROLE_USER = 0,
    ROLE_OPERATOR = 1,
    ROLE_ADMIN = 2,
};
