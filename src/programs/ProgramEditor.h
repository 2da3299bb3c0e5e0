#pragma once

#include "programs/ProgramLibrary.h"

#include <array>
#include <string>

namespace oruk {

// What the three windows of the program editor decide besides drawing: modes, enabled commands,
// the counts text, questions, and how the boxes of the condition panels depend on each other.

enum class ProgramEditorMode { Browse, AddCondition, ChangeCondition, DeleteProgram, DeleteCondition };
// "【查詢療程模式】", "【新增條件模式】", "【修改療程模式】", "【刪除療程模式】", "【刪除條件模式】".
std::string ProgramEditorStatus(ProgramEditorMode mode);

enum class ProgramGrid { Programs, Conditions };

struct ProgramEditorCommands {
    bool Group = false, AddProgram = false, ChangeProgram = false, DeleteProgram = false;
    bool AddCondition = false, ChangeCondition = false, DeleteCondition = false;
    bool Confirm = false, Discard = false, Leave = false;
    bool Grids = false;   // both grids usable
    bool Editing = false; // condition data, panels, picture buttons and "Scaled  1 : 1" usable
    friend bool operator==(const ProgramEditorCommands&, const ProgramEditorCommands&) = default;
};
// Browsing: the active grid's commands (those that need a row only when there is one); editing a
// condition: only confirm and discard.
ProgramEditorCommands EditorCommands(bool editing, ProgramGrid active, int programCount, int conditionCount);

// "療程總計:" followed by this: the programs six places wide, "  -  [ ", the conditions of the
// current program, " ]". A count of 0 shows its digit.
std::string ProgramTotalText(int programs, int conditions);

// The delete questions name what goes: the program by name and number, the condition by name.
std::string DeleteProgramQuestion(const std::string& programNumber, const std::string& programName);
std::string DeleteConditionQuestion(const std::string& conditionName);

// Which boxes of the panels are usable, from what is ticked: "範圍" takes "虛弱" and "亢奮" out and
// brings the comparison list and the body-energy value in; each age box its value; the sex box
// its two choices.
struct ConditionBoxStates {
    bool WeakExcited = true, RangeList = false, Energy = false, AgeLow = false, AgeHigh = false,
         SexChoice = false;
    friend bool operator==(const ConditionBoxStates&, const ConditionBoxStates&) = default;
};
ConditionBoxStates BoxStates(const ConditionBoxes& boxes);
// Ticking "範圍" chooses "等於 =" when no comparison is chosen yet.
ConditionBoxes TickRange(ConditionBoxes boxes, bool on);

// The age arrows (0 to 100): the upper age follows a lower age moved above it, and the other way.
struct AgeRange {
    int Low = 0, High = 0;
    friend bool operator==(const AgeRange&, const AgeRange&) = default;
};
AgeRange MoveLowerAge(AgeRange ages, int low);
AgeRange MoveUpperAge(AgeRange ages, int high);
inline constexpr int kAgeMax = 100;
inline constexpr int kEnergyMax = 200;
// The arrows take whole numbers: the position of a stored value, and where a step from it lands.
int ArrowPosition(double value, int max);
double StepArrow(double value, int steps, int max);

// ProFN: one "1"/"0" per function key.
std::string FunctionKeyFlags(const std::array<bool, 4>& enabled);
// The program item window saves only with a number.
bool ProgramNumberGiven(const std::string& number);

// Longest texts the columns take (characters).
inline constexpr int kProNoLength = 12;
inline constexpr int kProNameLength = 24;
inline constexpr int kProSubNLength = 24;
inline constexpr int kProNoteLength = 50;
inline constexpr int kFunctionTextLength = 150;

} // namespace oruk
