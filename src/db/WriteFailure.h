#pragma once

#include "db/DbSession.h"

#include <exception>

namespace oruk {

// The operator's words for the cause of a database failure, or nullptr when the cause is not
// one of those the database tells apart.
inline const char* DbCauseText(DbError::Kind kind) {
    switch (kind) {
    case DbError::Kind::Connection:
        return kServerLostMessage;
    case DbError::Kind::Busy:
        return "資料庫正被另一個程式使用中，這次的變更沒有寫入；請稍候再試一次。";
    case DbError::Kind::DiskFull:
        return "磁碟已滿，這次的變更沒有寫入；請清出磁碟空間後再試一次。";
    case DbError::Kind::Damaged:
        return "資料庫檔案已經損壞，這次的變更沒有寫入；請由備份還原資料庫。";
    case DbError::Kind::NotADatabase:
        return "這個檔案不是資料庫檔案，沒有寫入任何資料。";
    case DbError::Kind::NoAccess:
        return "沒有讀寫資料庫檔案的權限（或磁碟只能讀取），這次的變更沒有寫入。";
    case DbError::Kind::DiskError:
        return "磁碟發生讀寫錯誤，這次的變更沒有寫入；請檢查磁碟後再試一次。";
    case DbError::Kind::Vanished:
        return "資料庫檔案已經不在原處（資料夾被移除、磁碟被卸載或檔案被取代），這次的變更沒有保存；"
               "請確認工作目錄後重新啟動程式。";
    case DbError::Kind::WrongPassword:
        return "資料庫伺服器拒絕登入：帳號或密碼錯誤；請確認 ~/.pgpass 中的密碼。";
    case DbError::Kind::NoRights:
        return "資料庫伺服器上的這個帳號沒有使用這個資料庫的權限；請伺服器管理者授與權限。";
    case DbError::Kind::Other:
    case DbError::Kind::Duplicate:
        break;
    }
    return nullptr;
}

// The operator's words for a failed write: its cause when the database tells it (the server
// lost, a full disk, a file in use...), else `otherwise` (the words for a file database that
// cannot be written).
inline const char* WriteFailureText(const std::exception& e, const char* otherwise) {
    const auto* db = dynamic_cast<const DbError*>(&e);
    const char* cause = db ? DbCauseText(db->GetKind()) : nullptr;
    return cause ? cause : otherwise;
}

} // namespace oruk
