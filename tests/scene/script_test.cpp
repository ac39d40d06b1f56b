// The script engine: readers, lookup, routines and their waits, and the commands.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "scene_fixture.h"

namespace {

using ScriptTest = SceneTest;

TEST_F(ScriptTest, NumbersReadAsTheLanguageSays) {
  const struct {
    const char* text;
    f32 number;
    i32 integer;
  } cases[] = {
      {"12", 12.0f, 12},           {"-2.5", -2.5f, 15},  // the "." makes an integer 1, then the 5 follows
      {"-0.25x", 1.0f, 1},         {"ON", 1.0f, 1},
      {")", 0.0f, 0},              {"", 0.0f, 0},
      {"99999999999", 1e11f, INT32_MAX},  // integers saturate
      {"-99999999999", -1e11f, INT32_MIN},
  };
  // Each text goes through both readers, so one string shows how the float and the integer
  // readings differ, as with "-2.5".
  for (const auto& c : cases) {
    f32 f;
    i32 i;
    SCRIPT_ReadFloat(c.text, &f);
    SCRIPT_ReadInt(c.text, &i);
    EXPECT_FLOAT_EQ(f, c.number) << c.text;
    EXPECT_EQ(i, c.integer) << c.text;
  }
  // R(1,4): 1..5 as a number, 1..4 as an integer.
  for (int k = 0; k < 200; ++k) {
    f32 f;
    i32 i;
    SCRIPT_ReadFloat("R(1,4)", &f);
    // The reader returns the text just past the whole R(...) form, leading blank included.
    const char* end = SCRIPT_ReadInt("R(1,4) next", &i);
    ASSERT_TRUE(f >= 1.0f && f <= 5.0f) << f;
    ASSERT_TRUE(i >= 1 && i <= 4) << i;
    ASSERT_STREQ(end, " next");
  }
}

TEST_F(ScriptTest, ReadersStopAtTheEndOfTheText) {
  char word[8];
  // An 8-byte buffer keeps 7 characters and the terminator.
  SCRIPT_ReadWord("ABCDEFGHIJKL", word, sizeof word, false);
  EXPECT_STREQ(word, "ABCDEFG") << "cut to the buffer";
  SCRIPT_ReadWord("B(3", word, sizeof word, true);
  EXPECT_STREQ(word, "B(3") << "an open parenthesis at the end of the text";
  char s[64];
  // An unterminated string gets the error text appended, and the reader returns at the terminator.
  const char* p = SCRIPT_ReadString("'no end", s, sizeof s);
  EXPECT_STREQ(s, "no endERROR IN STRING");
  EXPECT_EQ(*p, 0);
  // The quote in "it's" is followed by a letter and does not end the string; the quote before the
  // blank does.
  SCRIPT_ReadString("'it's here' x", s, sizeof s);
  EXPECT_STREQ(s, "it's here");
  SCRIPT_ReadRest("abc", s, sizeof s);
  EXPECT_STREQ(s, "abc");
  EXPECT_EQ(*SCRIPT_SkipBlanks("; comment\n"), 0) << "a comment also ends at LF";
  EXPECT_EQ(*SCRIPT_SkipBlanks("[label"), 0);
}

TEST_F(ScriptTest, LookupIgnoresCaseAfterAnUpperCaseFirstLetter) {
  const struct {
    const char* word;
    bool found;
  } cases[] = {{"SET", true}, {"Set", true}, {"SeT", true}, {"set", false}, {"SETS", false}, {"", false}};
  for (const auto& c : cases) {
    SceneObject* o = Make(std::string("#ROUTINE R {") + c.word + "(IVAR1, 5) }");
    Start(o);
    Frame();
    // IVAR1 reaches 5 only when the word was found as SET and ran.
    EXPECT_EQ(o->ivar[0] == 5, c.found) << c.word;
  }
}

TEST_F(ScriptTest, ACommandWithoutItsParenthesisResetsItsSlots) {
  SceneObject* o = Make("#ROUTINE R { SET(FVAR1, 3) SET\n(FVAR2, 4) }");
  // A value the reset must overwrite, so the '*' checked below can only come from the bare SET.
  g_ScriptArgs.c[0] = 'Q';
  Start(o);
  Frame();
  EXPECT_EQ(o->fvar[0], 3.0f);
  EXPECT_EQ(g_ScriptArgs.c[0], '*');
  EXPECT_EQ(o->fvar[1], 0.0f) << "the words on the next line are not its arguments";
}

TEST_F(ScriptTest, IfConditions) {
  const struct {
    const char* condition;
    bool runs;
  } cases[] = {
      {"FVAR1>=, 2", true},   {"!FVAR1>=, 2", false}, {"FVAR1<, 2", false}, {"FVAR1, 2", true},
      {"FVAR1!, 2", false},   {"IVAR2==, 7", true},   {"IVAR2>, 7", false}, {"RGB>, 127", true},
      {"TIMER3>, 0", true},  {"DFG_HIDE", true},     {"DFG_RENDER", false}, {"!DFG_RENDER", true},
      {"CONTHOOK", true},     {"CONTNOPE", false},      {"FVAR9>, 2", true},  // no such variable: runs
      {"FV", true},           {"I", true},            {"TI", true},          {"TIMER", true},
      {"XYZ", true},
  };
  for (const auto& c : cases) {
    // The #HOOK line is what CONTHOOK finds and CONTNOPE does not; the ELSE branch writes 2, so
    // the result tells which branch ran.
    SceneObject* o = Make(std::string("#HOOK\n#ROUTINE R { IF(") + c.condition + ") SET(FVAR3, 1) ELSE SET(FVAR3, 2) }");
    // The values the conditions compare against: FVAR1 is 2, IVAR2 is 7, RGB reads colour[2] as
    // 128, and DFG_HIDE is the only flag set.
    o->fvar[0] = 2.0f;
    o->ivar[1] = 7;
    o->colour[2] = 128;
    o->flags = DFG_HIDE;
    Start(o);
    Frame();
    EXPECT_EQ(o->fvar[2], c.runs ? 1.0f : 2.0f) << c.condition;
  }
}

TEST_F(ScriptTest, AFailingIfRunsTheElseBlock) {
  SceneObject* o = Make(
      "#ROUTINE R { IF(FVAR1==, 1) { SET(IVAR1, 1) SET(IVAR2, 1) } ELSE { SET(IVAR1, 2) SET(IVAR2, 2) } SET(IVAR3, 9) }");
  Start(o);
  Frame();
  EXPECT_EQ(o->ivar[0], 2);
  EXPECT_EQ(o->ivar[1], 2);
  EXPECT_EQ(o->ivar[2], 9);
}

TEST_F(ScriptTest, UnknownCommandsAreSkippedWithTheWordAfterThem) {
  SceneObject* o = Make("#ROUTINE R { FROB SET(IVAR1, 4) SET(IVAR2, 5) lowercase SET(IVAR3, 6) }");
  Start(o);
  Frame();
  // Each unknown word takes the statement after it along, so IVAR1 and IVAR3 stay 0 while the SET
  // between them runs.
  EXPECT_EQ(o->ivar[0], 0);
  EXPECT_EQ(o->ivar[1], 5);
  EXPECT_EQ(o->ivar[2], 0);
}

// A jump to a missing label starts the routine over, once a frame; the restarted
// routine still ends at its own closing brace.
TEST_F(ScriptTest, GotoAMissingLabelStartsTheRoutineOver) {
  SceneObject* o = Make("#ROUTINE R { ADD(IVAR1, 1) IF(IVAR1<, 3) GOTO(NOWHERE) SET(IVAR2, 1) }\n"
                        "#ROUTINE S { SET(IVAR3, 9) }");
  ScriptRoutine* r = Start(o);
  ASSERT_NE(r, nullptr);
  for (i32 f = 1; f <= 3; ++f) {
    Frame();
    // Frames 1 and 2 find IVAR1 below 3 and start over at the jump; frame 3 finds it at 3, goes
    // past the jump and ends the routine.
    EXPECT_EQ(o->ivar[0], f);
  }
  EXPECT_EQ(o->ivar[1], 1);  // the third run went past the jump
  EXPECT_EQ(o->ivar[2], 0);  // and never read on into the next routine
  EXPECT_FALSE(r->active);
}

TEST_F(ScriptTest, WaitsHoldTheRoutineForTheirTime) {
  // statements, then the frame (1-based) on which IVAR1 becomes 1
  const struct {
    const char* body;
    i32 frame;
  } cases[] = {
      {"SLEEP(3) SET(IVAR1, 1)", 5},  // SLEEP's frame, three held, on the fourth after
      {"WAIT(0.05) SET(IVAR1, 1)", 5},
      {"GOTO(NOWHERE) SET(IVAR1, 1)", 0},  // a missing label starts over before the SET
      {"[TOP] ADD(IVAR1, 1) IF(IVAR1<, 3) GOTO(top)", 1},
      {"KILL(ROU) SET(IVAR1, 1)", 0},
  };
  for (const auto& c : cases) {
    SceneObject* o = Make(std::string("#ROUTINE R { ") + c.body + " }");
    ASSERT_NE(Start(o), nullptr);
    // at stays 0 when IVAR1 never reaches 1 within ten frames, which is what the GOTO and KILL
    // cases expect.
    i32 at = 0;
    for (i32 f = 1; f <= 10 && !at; ++f) {
      Frame();
      if (o->ivar[0] >= 1) at = f;
    }
    EXPECT_EQ(at, c.frame) << c.body;
  }
}

TEST_F(ScriptTest, FadesEndOnTheirTarget) {
  SceneObject* o = Make("#ROUTINE R { RGB(SET, 0) RGB(TO, 25, 25, 25, 10) SET(IVAR1, 1) }");
  Start(o);
  std::vector<int> reds;
  for (int f = 0; f < 5; ++f) {
    Frame();
    // colour[2] is the red byte, printed first in the golden dump's rgb column.
    reds.push_back(o->colour[2]);
  }
  // Frame 1 sets 0 and starts the fade, then each frame adds 10 until the value stops at 25 rather
  // than going past it to 30.
  EXPECT_EQ(reds, (std::vector<int>{0, 10, 20, 25, 25}));
  // Targets past a byte, negative steps and a rate of 0 still end.
  const char* bodies[] = {"RGB(TO, 999, 999, 999, -50)", "SCALE(TO, 2, 0)", "SCALE(TO, 0.5, -0.1)",
                          "PUP(PAWALK) WAIT(0)"};
  for (const char* body : bodies) {
    SceneObject* p = Make(std::string("#ROUTINE R { ") + body + " SET(IVAR1, 1) }");
    Start(p);
    // Each of these bodies must reach its SET within 20 frames.
    for (int f = 0; f < 20 && !p->ivar[0]; ++f) Frame();
    EXPECT_EQ(p->ivar[0], 1) << body;
  }
  SceneObject* s = Make("#ROUTINE R { SCALE(TO, 2, 0.1) }");
  Start(s);
  for (int f = 0; f < 11; ++f) Frame();
  // The fade ends exactly on its target, on x and z alike.
  EXPECT_FLOAT_EQ(s->transform.scale.x, 2.0f);
  EXPECT_FLOAT_EQ(s->transform.scale.z, 2.0f);
}

TEST_F(ScriptTest, CalledRoutinesWakeTheirCaller) {
  SceneObject* o = Make(
      "#ROUTINE R { ROU(GOSUB, SUB) SET(IVAR1, 1) }\n"
      "#ROUTINE SUB { SLEEP(2) SET(IVAR2, 1) }");
  Start(o);
  i32 subDone = 0, callerDone = 0;
  for (i32 f = 1; f <= 8; ++f) {
    Frame();
    if (!subDone && o->ivar[1]) subDone = f;
    if (!callerDone && o->ivar[0]) callerDone = f;
  }
  EXPECT_EQ(subDone, 4);
  EXPECT_EQ(callerDone, 5) << "the caller's record comes first: it goes on the next frame";
  // A caller whose record comes later goes on in the frame its callee ends.
  SceneObject* late = Make("#ROUTINE R { ROU(GOSUB, SUB) SET(IVAR1, 1) }\n#ROUTINE SUB { SET(IVAR2, 1) }");
  // Started first, the filler takes a record before late's routine; freeing it at 504 leaves an
  // earlier record for the callee.
  ScriptRoutine* filler = SCRIPT_StartRoutine("F", nullptr, "#ROUTINE F { SLEEP(9) }");
  ASSERT_NE(filler, nullptr);
  Start(late);
  filler->active = 0;  // the callee takes the earlier, free record
  Frame();
  EXPECT_EQ(late->ivar[1], 0);
  Frame();
  EXPECT_EQ(late->ivar[1], 1);
  EXPECT_EQ(late->ivar[0], 1) << "the caller's record comes later: it goes on in the same frame";
  // A caller whose callee is ended from outside goes on too; a freed record wakes nobody.
  SceneObject* p = Make("#ROUTINE R { ROU(GOSUB, SUB) SET(IVAR1, 1) }\n#ROUTINE SUB { SLEEP(50) }");
  Start(p);
  Frame();
  // Ended from outside while still asleep; the caller's SET shows up on the next frame.
  SCRIPT_KillRoutines(p, "SUB");
  Frame();
  EXPECT_EQ(p->ivar[0], 1);
}

TEST_F(ScriptTest, RunNowRunsEveryStatementOfItsText) {
  const struct {
    const char* text;
    i32 iv1, iv2;
  } cases[] = {
      {"ADD(IVAR1, 1) SET(IVAR2, 7)", 1, 7},
      {"{ SET(IVAR1, 2) } SET(IVAR2, 3)", 2, 0},  // the closing brace ends the text
      {"SET(IVAR1, 4) SLEEP(1) SET(IVAR2, 5)", 4, 0},  // a wait is not carried on later
  };
  for (const auto& c : cases) {
    SceneObject* o = Make("");
    // SCRIPT_RunNow is given no object, so the statements reach the object through
    // g_CurrentObject.
    g_CurrentObject = o;
    SCRIPT_RunNow(c.text);
    Frame();
    // Two more frames show that nothing of the text is carried on after SCRIPT_RunNow returns.
    Frame();
    EXPECT_EQ(o->ivar[0], c.iv1) << c.text;
    EXPECT_EQ(o->ivar[1], c.iv2) << c.text;
    EXPECT_FALSE(SCRIPT_Routine(0)->active) << c.text;
  }
  g_CurrentObject = nullptr;
}

TEST_F(ScriptTest, The512thRoutineIsRefused) {
  SceneObject* o = Make("#ROUTINE R { SLEEP(100) }");
  // Record 0 is kept for SCRIPT_RunNow, so records 1 to SCRIPT_ROUTINES-1 are all the starts that
  // can succeed.
  for (i32 i = 1; i < SCRIPT_ROUTINES; ++i) ASSERT_NE(Start(o), nullptr) << i;
  EXPECT_EQ(Start(o), nullptr);
  EXPECT_EQ(SCRIPT_LastAllocated(), nullptr);
  g_CurrentObject = o;
  // Destroying the object frees every routine it owned, which leaves all the records free again.
  OBJ_Destroy();
  for (i32 i = 1; i < SCRIPT_ROUTINES; ++i) ASSERT_FALSE(SCRIPT_Routine(i)->active);
}

TEST_F(ScriptTest, DyingObjectsLoseTheirRoutinesAndTags) {
  SceneObject* o = Make("#ROUTINE R { OBJ(SET, ME) KILL(OBJ) SET(IVAR1, 1) SLEEP(1) SET(IVAR2, 1) }");
  Start(o);
  Frame();
  EXPECT_EQ(o->ivar[0], 1) << "KILL OBJ lets the routine go on";
  // The tag names the object while it is dying.
  EXPECT_EQ(SCRIPT_FindTag("ME"), o);
  Frame();
  Frame();
  EXPECT_EQ(o->ivar[1], 0) << "a dying object's routine is freed, not stepped";
  // Six frames after the kill the object has left the list, and the tag went with it.
  for (int f = 0; f < 3; ++f) Frame();
  EXPECT_EQ(SCRIPT_FindTag("ME"), nullptr);
}

TEST_F(ScriptTest, PlacesAndObjectChoice) {
  LevelImageBuilder lb;
  // The place at index n lies at (4, 5, 6); the ORIENT checks below read its direction from it.
  const int n = lb.Add(1, "SPOT", 4, 5, 6);
  std::vector<u8> block = lb.Build();
  LVL_Load(block.data(), (u32)block.size());
  SceneObject* target = Make("#NAME Other");
  SceneObject* o = Make(
      "#ROUTINE R { TRANS(SET, V(1,2,3)) SET(FVAR1, 1) ORIENT(F) TRANS(SET, O(1,0,0)) ORIENT(G(" + std::to_string(n) +
      ")) OBJ(GROUP, other) SET(IVAR1, 8) }");
  o->transform.dir = {1, 0, 0};
  Start(o);
  Frame();
  // V sets the position to (1, 2, 3) and O moves it by (1, 0, 0), so x ends at 2.
  EXPECT_EQ(o->transform.position.x, 2.0f) << "V then O";
  EXPECT_EQ(o->transform.dir.x, 1.0f) << "ORIENT(G) with no current level changes nothing";
  // The lower-case "other" still found the object named "Other", and the SET after OBJ(GROUP)
  // wrote to it.
  EXPECT_EQ(target->ivar[0], 8) << "OBJ GROUP chose the named object";
  // With the loaded level current, ORIENT(G) now has a place to read.
  LVL_SetCurrent(0);
  SceneObject* q = Make("#ROUTINE R { ORIENT(G(" + std::to_string(n) + ")) ORIENT(G(999)) ORIENT(S) TRANS(RE) }");
  Start(q);
  Frame();
  // Only x and y of the place count: √(16+25) = √41 ≈ 6.40, which gives about 0.625 and 0.781, and
  // the statements after the first G leave that direction as it is.
  EXPECT_NEAR(q->transform.dir.x, 4 / std::sqrt(41.0f), 1e-5f);
  EXPECT_NEAR(q->transform.dir.y, 5 / std::sqrt(41.0f), 1e-5f);
}

// Runs a fixture script on a seeded generator with a fixed frame time and writes each
// frame's object state; compared with the stored dump.
TEST_F(ScriptTest, FixtureScriptMatchesItsGoldenDump) {
  std::ifstream in(std::string(ZB_SOURCE_DIR) + "/tests/data/scene/routine.txt", std::ios::binary);
  ASSERT_TRUE(in.good());
  std::stringstream text;
  text << in.rdbuf();
  SceneObject* o = Make(text.str());
  Make("#NAME Buddy");
  Start(o, "Main");
  std::ostringstream dump;
  char line[256];
  for (int f = 0; f < 40; ++f) {
    Frame();
    // One line a frame, red first, so every change in the script's state shows up in a
    // line-by-line diff against the stored dump.
    std::snprintf(line, sizeof line, "%02d rgb %d %d %d scale %.3f fv %.3f %.3f %.3f iv %d %d %d t %.2f\n", f,
                  o->colour[2], o->colour[1], o->colour[0], o->transform.scale.x, o->fvar[0], o->fvar[1],
                  o->fvar[2], o->ivar[0], o->ivar[1], o->ivar[2], g_ScriptTimers[0]);
    dump << line;
  }
  const std::string golden = std::string(ZB_SOURCE_DIR) + "/tests/data/scene/routine_dump.txt";
  std::ifstream want(golden, std::ios::binary);
  std::stringstream expected;
  expected << want.rdbuf();
  // With no golden file, or an empty one, the actual dump is written to the temp directory and the
  // test fails, naming that file.
  if (!want.good() || expected.str().empty()) {
    std::error_code ec;
    const std::string actual = (std::filesystem::temp_directory_path(ec) / "routine_dump.txt").string();
    std::ofstream(actual) << dump.str();
    FAIL() << "no golden dump; the actual one is " << actual;
  }
  EXPECT_EQ(dump.str(), expected.str());
}

}  // namespace
