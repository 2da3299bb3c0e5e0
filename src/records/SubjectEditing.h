#pragma once

#include "core/WindowModes.h"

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

} // namespace oruk
