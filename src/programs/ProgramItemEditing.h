#pragma once

#include "programs/ProgramLibrary.h"

namespace oruk {

// Whether the program item window's boxes differ from what it opened with: number, name,
// treatment text, picture and its scale, the four function keys with their texts. Escape asks
// before throwing such a difference away.
bool ProgramItemEdited(const Program& opened, const Program& now);

} // namespace oruk
