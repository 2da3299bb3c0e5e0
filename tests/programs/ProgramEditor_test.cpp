/*
 * Tests the program editor's free helper functions without any widgets: the status text for each
 * editor mode, which commands are enabled given the editing state, the active grid and how many
 * programs and conditions exist, the total and delete-question texts, how the condition boxes
 * enable one another, and how ages and energy arrows are clamped and stepped.
 */
#include "programs/ProgramEditor.h"

#include <gtest/gtest.h>

namespace oruk {
namespace {

TEST(ProgramEditor, StatusTextsOfTheModes) {
    EXPECT_EQ(ProgramEditorStatus(ProgramEditorMode::Browse), "【查詢療程模式】");
    EXPECT_EQ(ProgramEditorStatus(ProgramEditorMode::AddCondition), "【新增條件模式】");
    EXPECT_EQ(ProgramEditorStatus(ProgramEditorMode::ChangeCondition), "【修改療程模式】");
    EXPECT_EQ(ProgramEditorStatus(ProgramEditorMode::DeleteProgram), "【刪除療程模式】");
    EXPECT_EQ(ProgramEditorStatus(ProgramEditorMode::DeleteCondition), "【刪除條件模式】");
}

// Each row gives the editing flag, active grid and counts, then the twelve expected command flags
// in the order of the column comment. For example, not editing on the Conditions grid with 3
// programs and 0 conditions enables only group, addC, leave and grids. The same grid with 0
// programs also turns addC off. While editing, only confirm, discard and editing are on.
TEST(ProgramEditor, CommandsFollowTheActiveGridAndWhatExists) {
    using G = ProgramGrid;
    struct {
        bool editing;
        G grid;
        int programs, conditions;
        ProgramEditorCommands expected;
    } cases[] = {
        // group addP chgP delP addC chgC delC confirm discard leave grids editing
        {false,
         G::Programs,
         0,
         0,
         {true, true, false, false, false, false, false, false, false, true, true, false}},
        {false,
         G::Programs,
         3,
         0,
         {true, true, true, true, false, false, false, false, false, true, true, false}},
        {false,
         G::Conditions,
         3,
         0,
         {true, false, false, false, true, false, false, false, false, true, true, false}},
        {false,
         G::Conditions,
         3,
         2,
         {true, false, false, false, true, true, true, false, false, true, true, false}},
        {false,
         G::Conditions,
         0,
         0,
         {true, false, false, false, false, false, false, false, false, true, true, false}},
        {true,
         G::Conditions,
         3,
         2,
         {false, false, false, false, false, false, false, true, true, false, false, true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EditorCommands(c.editing, c.grid, c.programs, c.conditions), c.expected)
            << c.editing << " " << static_cast<int>(c.grid) << " " << c.programs << " " << c.conditions;
}

TEST(ProgramEditor, TotalsAndQuestions) {
    // The count is right-aligned in six characters, so 12 gets four leading spaces, and 1234567
    // overflows that width without being cut. The bracketed second number is never padded.
    EXPECT_EQ(ProgramTotalText(12, 3), "    12  -  [ 3 ]");
    EXPECT_EQ(ProgramTotalText(0, 0), "     0  -  [ 0 ]");
    EXPECT_EQ(ProgramTotalText(1234567, 12345), "1234567  -  [ 12345 ]");
    // The program number and name are trimmed of surrounding spaces before they go into the
    // question, and so is the condition name below.
    EXPECT_EQ(DeleteProgramQuestion(" P7 ", "  安神療程 "),
              "您確定要刪除【安神療程】這筆療程群組嗎 ?\n療程編號: P7");
    EXPECT_EQ(DeleteConditionQuestion("失眠 "), "您確定要刪除【失眠】這筆條件嗎 ?");
}

TEST(ProgramEditor, BoxesThatDependOnOthers) {
    // Default boxes leave only the first of the six states on; the later checks show how ticking
    // AgeAtMost and SexCondition, and then unticking the range, changes that pattern.
    ConditionBoxes b;
    EXPECT_EQ(BoxStates(b), (ConditionBoxStates{true, false, false, false, false, false}));
    b.RangeChoice = -1;
    b = TickRange(b, true);
    EXPECT_EQ(b.RangeChoice, 0); // "等於 =" when nothing was chosen
    b.RangeChoice = 2;
    EXPECT_EQ(TickRange(b, true).RangeChoice, 2); // a choice stays
    b.AgeAtMost = true;
    b.SexCondition = true;
    EXPECT_EQ(BoxStates(b), (ConditionBoxStates{false, true, true, false, true, true}));
    b = TickRange(b, false);
    b.AgeAtLeast = true;
    EXPECT_EQ(BoxStates(b), (ConditionBoxStates{true, false, false, true, true, true}));
}

TEST(ProgramEditor, AgesKeepTheirOrderAndArrowsTakeWholeNumbers) {
    // A new lower age above the upper one drags the upper age up with it, a new upper age below
    // the lower drags the lower down, and the ages are clamped to 0 through 100 (140 becomes 100,
    // -5 becomes 0).
    EXPECT_EQ(MoveLowerAge({20, 40}, 30), (AgeRange{30, 40}));
    EXPECT_EQ(MoveLowerAge({20, 40}, 55), (AgeRange{55, 55})); // the upper age moves along
    EXPECT_EQ(MoveUpperAge({20, 40}, 15), (AgeRange{15, 15})); // and the lower one the other way
    EXPECT_EQ(MoveUpperAge({20, 40}, 140), (AgeRange{20, 100}));
    EXPECT_EQ(MoveLowerAge({20, 40}, -5), (AgeRange{0, 40}));

    // ArrowPosition truncates toward zero and clamps to 0 through kEnergyMax, which these checks
    // show to be 200. StepArrow steps from the truncated whole number, so 30.7 goes to 31 or 29
    // and never leaves the 200 limit.
    EXPECT_EQ(ArrowPosition(30.7, kEnergyMax), 30);
    EXPECT_EQ(ArrowPosition(250, kEnergyMax), 200);
    EXPECT_EQ(ArrowPosition(-3, kEnergyMax), 0);
    EXPECT_DOUBLE_EQ(StepArrow(30.7, 1, kEnergyMax), 31);
    EXPECT_DOUBLE_EQ(StepArrow(30.7, -1, kEnergyMax), 29);
    EXPECT_DOUBLE_EQ(StepArrow(200, 1, kEnergyMax), 200);
}

TEST(ProgramEditor, FunctionKeysAndNumber) {
    // One character per flag, and an empty set still gives four zeros. A program number counts as
    // given only if it has a character other than spaces and tabs.
    EXPECT_EQ(FunctionKeyFlags({true, false, true, false}), "1010");
    EXPECT_EQ(FunctionKeyFlags({}), "0000");
    EXPECT_TRUE(ProgramNumberGiven(" A1"));
    EXPECT_FALSE(ProgramNumberGiven("  \t"));
    EXPECT_FALSE(ProgramNumberGiven(""));
}

} // namespace
} // namespace oruk
