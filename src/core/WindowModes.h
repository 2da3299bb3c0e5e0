#pragma once

namespace oruk {

// How the manual value entry was opened; set in the shared state before it opens.
enum class ManualEntryMode {
    None = 0,
    Change = 1,  // change the record browser's selected measurement
    Add = 2,     // add a measurement to the record browser's selected subject
    Current = 3, // edit the measurement window's current measurement
};

// How the subject editor was opened.
enum class SubjectEditorMode {
    None = 0,
    Change = 1,         // change the record browser's subject
    AddFromBrowser = 2, // add from the record browser
    AddFromSave = 3,    // add from the save window
};

} // namespace oruk
