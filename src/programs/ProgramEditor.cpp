/*
 * Holds the stateless rules of the program editor windows. They turn a mode into its status text
 * and the editing state and row counts into the enabled commands. They also format the totals and
 * delete questions, tie the condition panel boxes together, clamp the age and energy arrows, and
 * encode the function key flags. Every function works only on its arguments.
 */
#include "programs/ProgramEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace oruk {

namespace {

// Strips blanks, tabs and line ends from both ends; a string of only those gives an empty result.
std::string Trim(const std::string& s) {
    const auto a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

} // namespace

// DeleteCondition breaks out to the last return, so it and any value not listed get the
// delete-condition text.
std::string ProgramEditorStatus(ProgramEditorMode mode) {
    switch (mode) {
    case ProgramEditorMode::Browse:
        return "【查詢療程模式】";
    case ProgramEditorMode::AddCondition:
        return "【新增條件模式】";
    case ProgramEditorMode::ChangeCondition:
        return "【修改療程模式】";
    case ProgramEditorMode::DeleteProgram:
        return "【刪除療程模式】";
    case ProgramEditorMode::DeleteCondition:
        break;
    }
    return "【刪除條件模式】";
}

ProgramEditorCommands EditorCommands(bool editing, ProgramGrid active, int programCount, int conditionCount) {
    ProgramEditorCommands c;
    // While a condition is being edited, only Confirm, Discard and the editing area are on;
    // returning early leaves grids, groups and Leave off.
    if (editing) {
        c.Confirm = c.Discard = true;
        c.Editing = true;
        return c;
    }
    c.Group = c.Leave = c.Grids = true;
    if (active == ProgramGrid::Programs) {
        c.AddProgram = true;
        c.ChangeProgram = c.DeleteProgram = programCount > 0;
    } else {
        // A condition belongs to a program: without one there is nothing to add it to.
        c.AddCondition = programCount > 0;
        c.ChangeCondition = c.DeleteCondition = programCount > 0 && conditionCount > 0;
    }
    return c;
}

std::string ProgramTotalText(int programs, int conditions) {
    char buf[64];
    // For example, 12 programs and 3 conditions give "    12  -  [ 3 ]".
    std::snprintf(buf, sizeof buf, "%6d  -  [ %d ]", programs, conditions);
    return buf;
}

std::string DeleteProgramQuestion(const std::string& programNumber, const std::string& programName) {
    return "您確定要刪除【" + Trim(programName) + "】這筆療程群組嗎 ?\n療程編號: " + Trim(programNumber);
}

std::string DeleteConditionQuestion(const std::string& conditionName) {
    return "您確定要刪除【" + Trim(conditionName) + "】這筆條件嗎 ?";
}

ConditionBoxStates BoxStates(const ConditionBoxes& b) {
    ConditionBoxStates s;
    s.WeakExcited = !b.Range;
    s.RangeList = s.Energy = b.Range;
    s.AgeLow = b.AgeAtLeast;
    s.AgeHigh = b.AgeAtMost;
    s.SexChoice = b.SexCondition;
    return s;
}

ConditionBoxes TickRange(ConditionBoxes b, bool on) {
    b.Range = on;
    if (on && b.RangeChoice < 0)
        b.RangeChoice = 0;
    return b;
}

AgeRange MoveLowerAge(AgeRange ages, int low) {
    // Example: {20, 30} with low 40 gives {40, 40}; a low of -5 becomes 0.
    ages.Low = std::clamp(low, 0, kAgeMax);
    ages.High = std::max(ages.High, ages.Low);
    return ages;
}

AgeRange MoveUpperAge(AgeRange ages, int high) {
    ages.High = std::clamp(high, 0, kAgeMax);
    ages.Low = std::min(ages.Low, ages.High);
    return ages;
}

// NaN and infinities map to 0. Other values truncate toward zero, then clamp, so 12.9 gives 12 and
// -0.5 gives 0.
int ArrowPosition(double value, int max) {
    if (!std::isfinite(value))
        return 0;
    return std::clamp(static_cast<int>(std::trunc(value)), 0, max);
}

// Steps from the truncated position, so 199.7 with 3 steps and a max of 200 gives 202, clamped to
// 200.
double StepArrow(double value, int steps, int max) {
    return std::clamp(ArrowPosition(value, max) + steps, 0, max);
}

// For example {true, false, false, true} gives "1001".
std::string FunctionKeyFlags(const std::array<bool, 4>& enabled) {
    std::string flags;
    for (bool on : enabled)
        flags += on ? '1' : '0';
    return flags;
}

bool ProgramNumberGiven(const std::string& number) {
    return !Trim(number).empty();
}

} // namespace oruk
