#pragma once

#include "db/DbSession.h"

#include <exception>

namespace oruk {

// The operator's words for a failed write: the server's when it could not be reached, else
// `otherwise` (the words for a file database that cannot be written).
inline const char* WriteFailureText(const std::exception& e, const char* otherwise) {
    const auto* db = dynamic_cast<const DbError*>(&e);
    return db && db->GetKind() == DbError::Kind::Connection ? kServerLostMessage : otherwise;
}

} // namespace oruk
