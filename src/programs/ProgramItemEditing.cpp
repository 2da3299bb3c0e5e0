/*
 * Reports an edit when any of nine fields differs; MKey, PrtFG, ProMed and ProHel are not
 * compared.
 */
#include "programs/ProgramItemEditing.h"

namespace oruk {

bool ProgramItemEdited(const Program& opened, const Program& now) {
    return opened.ProNo != now.ProNo || opened.ProName != now.ProName || opened.ProData != now.ProData ||
           opened.ProPict != now.ProPict || opened.ProScal != now.ProScal || opened.ProFN != now.ProFN ||
           opened.ProScrp != now.ProScrp || opened.ProPrg != now.ProPrg || opened.ProParm != now.ProParm;
}

} // namespace oruk
