#pragma once

#include "core/WindowModes.h"
#include "records/Records.h"

#include <string>

namespace oruk {

// The subject editor's decisions, apart from its window.

struct SubjectEditorTexts {
    std::string caption, status;
};
SubjectEditorTexts SubjectEditorTextsFor(SubjectEditorMode mode);

// The birthday picker on opening: a stored birthday (above 4000 days) is shown and ticked;
// otherwise the picker shows now, which becomes the no-birthday reference, and is unticked.
struct BirthdayStart {
    bool ticked = false;
    double picker = 0;    // days
    double reference = 0; // days; only without a birthday
    bool withoutBirthday = true;
};
BirthdayStart BirthdayOnOpen(double storedBirth, double now);

// Enter in the picker: a dialog opened without a birthday whose picker still shows the reference
// day has had no birthday typed, so the tick goes again.
bool UntickOnPickerEnter(const BirthdayStart& start, double pickerDay);

// DBIRTH as written: the picker's day without a time part when ticked, 0 otherwise.
double StoredBirthday(bool ticked, double pickerDay);

// How many characters a text box takes (as the box counts them, in UTF-16 units): the column's
// limit, or more when the stored text is longer (an import, an older file, the server), so the
// box shows it whole rather than cutting it. Typing more than the limit stays impossible, and a
// save refuses the field only when it was changed.
int BoxLimit(const std::string& stored, int columnLimit);

// Whether the boxes differ from what the editor opened with (what Escape would throw away).
bool SubjectEdited(const Subject& opened, const Subject& now);

} // namespace oruk
