// Script commands. Handlers read only the argument slots and act on the current object
// (the routine's object); a verb is chosen by a few of its letters, read only where the
// word is long enough to have them.
#include "scene/commands.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "audio/sound.h"
#include "core/log.h"
#include "core/random.h"
#include "core/timing.h"
#include "graphics/camera.h"
#include "graphics/mesh.h"
#include "graphics/screenfx.h"
#include "scene/leech.h"
#include "scene/level.h"
#include "scene/object.h"
#include "scene/puppet.h"
#include "scene/script.h"
#include "scene/trans.h"

namespace {

// Each row pairs an id and a command word with its handler and a list of argument codes. The table
// ends at the row with a null word, and SCRIPT_Commands hands it out. SND and SOUND share
// COM_SOUND, and CLICKED runs COM_ELSE.
ScriptCommand s_Commands[] = {
    {0, COM_NULL, "NULL", {0}, 0},
    {1, COM_ADD, "ADD", {4, 14}, 0},
    {2, COM_ACTION, "ACTION", {0}, 0},
    {3, COM_CAM, "CAM", {4, 14}, 0},
    {4, COM_ELSE, "CLICKED", {4, 5}, 0},
    {5, COM_NONE, "DEBUG", {4}, 0},
    {6, COM_EVENT, "EVENT", {4}, 0},
    {7, COM_ELSE, "ELSE", {0}, 0},
    {8, COM_FX, "FX", {4, 5, 14, 15, 16}, 0},
    {9, COM_GOTO, "GOTO", {4}, 0},
    {10, COM_IF, "IF", {4, 14}, 0},
    {11, COM_NONE, "INTREST", {4, 5}, 0},
    {12, COM_KILL, "KILL", {4}, 0},
    {13, COM_LEECH, "LEECH", {4, 5, 10, 6}, 0},
    {14, COM_ORIENT, "ORIENT", {4}, 0},
    {15, COM_ONE, "ONE", {0}, 0},
    {16, COM_OBJ, "OBJ", {4, 5}, 0},
    {18, COM_PUP, "PUP", {4, 14, 15, 16}, 0},
    {19, COM_ROU, "ROU", {4, 5}, 0},
    {20, COM_RGB, "RGB", {4, 10, 11, 12, 13}, 0},
    {21, COM_RETURN, "RETURN", {0}, 0},
    {22, COM_SET, "SET", {4, 14, 1}, 0},
    {23, COM_SLEEP, "SLEEP", {10}, 0},
    {24, COM_SCALE, "SCALE", {4, 14, 15}, 0},
    {25, COM_SOUND, "SND", {4, 5}, 0},
    {26, COM_SOUND, "SOUND", {4, 5}, 0},
    {27, COM_SWAY, "SWAY", {1, 14, 15}, 0},
    {28, COM_TRANSANIM, "TRANSANIM", {4, 14, 15, 16}, 0},
    {29, COM_TRANS, "TRANS", {4, 5}, 0},
    {30, COM_WAIT, "WAIT", {14}, 0},
    {0, COM_NULL, nullptr, {0}, 0},
};

ScriptArgs& A() { return g_ScriptArgs; }
// The character at i, or 0 when the word is shorter.
char At(const char* w, size_t i) { return i < std::strlen(w) ? w[i] : 0; }
// At gives 0 past the end, so a word shorter than two letters never matches.
bool Starts(const char* w, char a, char b) { return At(w, 0) == a && At(w, 1) == b; }
void PauseEnd() {
  SCRIPT_Pause();
  SCRIPT_End();
}
// NaN gives 0, values at or beyond the 32-bit range saturate, and the rest truncate toward zero:
// 3.9 → 3 and -3.9 → -3.
i32 Truncated(f32 v) {
  if (!(v == v)) return 0;
  if (v >= 2147483520.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return (i32)v;
}
// Example: 300 → 255, -5 → 0.
i32 Clamp255(i64 v) { return v < 0 ? 0 : v > 255 ? 255 : (i32)v; }
f32 Number(const char* s) { return s ? (f32)std::atof(s) : 0.0f; }
// Fields that are not parsed stay 0: "1.5,2" gives (1.5, 2, 0).
void Floats3(const char* s, Vec3* out) {
  *out = {0.0f, 0.0f, 0.0f};
  std::sscanf(s, "%f,%f,%f", &out->x, &out->y, &out->z);
}

// The word after "#NAME" in an object's property text, or empty.
void ObjectName(const SceneObject* o, char* out, i32 size) {
  out[0] = 0;
  const char* p = o && o->text ? SCRIPT_FindKeyword(o->text, "NAME") : nullptr;
  if (p) SCRIPT_ReadWord(p, out, size, false);
}

// Case-insensitive; an object without NAME is compared by the empty name.
bool NamedAs(const SceneObject* o, const char* name) {
  char n[SCRIPT_WORD_SIZE];
  ObjectName(o, n, sizeof n);
  return strcasecmp(n, name) == 0;
}

// Digits '1'..'3' pick slots 0..2 and timer digits '0'..'9' pick timers 0..9. Any other digit
// gives null, which conditions report as unknown and SET ignores.
f32* FloatVar(SceneObject* o, char digit) { return digit >= '1' && digit <= '3' ? &o->fvar[digit - '1'] : nullptr; }
i32* IntVar(SceneObject* o, char digit) { return digit >= '1' && digit <= '3' ? &o->ivar[digit - '1'] : nullptr; }
f32* Timer(char digit) { return digit >= '0' && digit <= '9' ? &g_ScriptTimers[digit - '0'] : nullptr; }

void AfterMove(SceneObject* o) {
  OBJ_Touch(o);
  if (o->puppet) PUP_PlaceBones(o);
}

// A one-shot sample plays even without an object. A looping one needs the object and replaces its
// current voice.
void StartSound(SceneObject* o, const char* name, bool loop) {
  SampleId s = SND_FindSample(name);
  if (loop) {
    if (!o) return;
    if (o->voice) SND_Stop(o->voice);  // one looping voice per object
    o->voice = SND_Play(s, true, -1.0f, 1.0f, 0.0f);
  } else {
    SND_Play(s, false, -1.0f, 1.0f, 0.0f);
  }
}

}  // namespace

const ScriptCommand* SCRIPT_Commands() { return s_Commands; }

// The largest of the object's three colour channels, or 0 without an object.
i32 SCRIPT_ColourMax() {
  const SceneObject* o = g_CurrentObject;
  if (!o) return 0;
  i32 m = o->colour[0];
  if (o->colour[1] > m) m = o->colour[1];
  if (o->colour[2] > m) m = o->colour[2];
  return m;
}

// The first letter picks the place. B and BO read a bone index and fraction after 2 or 3 letters,
// and BO keeps the object's axes. F faces the camera. G uses the entity numbered after two
// letters, S the object's source entity, O an offset from the object and V absolute coordinates.
// Direction and up default to the object's. On any failure or unknown letter nothing is written,
// and a null output is skipped.
void SCRIPT_ResolvePlace(const char* w, Vec3* position, Vec3* dir, Vec3* up) {
  SceneObject* o = g_CurrentObject;
  if (!o || !w) return;
  Vec3 p = {0, 0, 0}, d = o->transform.dir, u = o->transform.up;
  switch (At(w, 0)) {
    case 'B': {
      const bool own = At(w, 1) == 'O';
      const size_t from = own ? 3 : 2;
      i32 bone = 0;
      f32 fraction = 0.0f;
      if (std::strlen(w) < from) return;
      std::sscanf(w + from, "%d,%f", &bone, &fraction);
      const PuppetBone* b = PUP_Bone(o, bone);
      if (!b) return;
      p = PUP_BonePoint(o, bone, fraction);
      if (!own) d = b->worldDir, u = b->worldUp;
      break;
    }
    case 'F': {
      p = o->transform.position;
      d = {g_Camera.position.x - p.x, g_Camera.position.y - p.y, g_Camera.position.z - p.z};
      VEC_Normalise(&d);
      u = g_Camera.up;
      break;
    }
    case 'G': {
      const LevelEntity* e = std::strlen(w) > 2 ? LVL_GetEntity(std::atoi(w + 2), nullptr) : nullptr;
      if (!e) return;
      p = e->position, d = e->dir, u = e->up;
      break;
    }
    case 'O': {
      if (std::strlen(w) < 2) return;
      Floats3(w + 2, &p);
      VEC_Add(&p, o->transform.position);
      break;
    }
    case 'S': {
      const LevelEntity* e = o->source;
      if (!e) return;
      p = e->position, d = e->dir, u = e->up;
      break;
    }
    case 'V': {
      if (std::strlen(w) < 2) return;
      Floats3(w + 2, &p);
      break;
    }
    default:
      return;
  }
  if (position) *position = p;
  if (dir) *dir = d;
  if (up) *up = u;
}

// Handler of the table's row 0.
void COM_NULL() {
  LOG_Fatal("COM_NULL Found");
  SCRIPT_Pause();
}

void COM_ADD() {
  A().i[0] = Truncated(A().f[0]);
  const char* w = A().w[0];
  if (g_CurrentObject && At(w, 0) == 'I' && At(w, 4) == '1') {
    const i64 v = (i64)g_CurrentObject->ivar[0] + A().i[0];
    g_CurrentObject->ivar[0] = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : (i32)v;
  }
}

void COM_ACTION() {}
void COM_NONE() {}

// S shakes the camera by the float amount, U passes the truncated integer; the routine pauses
// either way.
void COM_CAM() {
  A().i[0] = Truncated(A().f[0]);
  if (At(A().w[0], 0) == 'S') CAM_Shake(A().f[0]);
  else if (At(A().w[0], 0) == 'U') CAM_ShakeAck(A().i[0]);
  SCRIPT_Pause();
}

// Skips the statement after it. Reached after an IF whose statement ran, it passes over the ELSE
// branch.
void COM_ELSE() { SCRIPT_SetNextPosition(SCRIPT_SkipStatement(SCRIPT_NextPosition())); }

void COM_EVENT() { SCRIPT_RaiseEvent(A().w[0]); }

void COM_FX() {
  FX_RunCommand(g_CurrentObject, A().w[0], A().w[1], A().f[0], A().f[1], A().f[2]);
}

// A missing label ends the routine. The new position is set and the routine paused.
void COM_GOTO() {
  const char* p = SCRIPT_FindLabel(A().w[0]);
  if (!p) {
    SCRIPT_End();
    return;
  }
  // Without the label the routine starts over, before its opening brace again.
  ScriptRoutine* r = g_CurrentRoutine;
  if (r && p == r->start) r->depth = 0;
  SCRIPT_SetNextPosition(p);
  SCRIPT_Pause();
}

namespace {

// Cuts the operator (and one blank before it) from the end of a condition word.
i32 CutOperator(char* w) {
  size_t n = std::strlen(w);
  i32 op = 0;
  size_t cut = 0;
  if (n >= 2 && w[n - 1] == '=' && (w[n - 2] == '=' || w[n - 2] == '!' || w[n - 2] == '<' || w[n - 2] == '>')) {
    op = w[n - 2] == '=' ? 0 : w[n - 2] == '!' ? 1 : w[n - 2] == '<' ? 3 : 5;
    cut = 2;
  } else if (n >= 1 && (w[n - 1] == '=' || w[n - 1] == '!' || w[n - 1] == '<' || w[n - 1] == '>')) {
    op = w[n - 1] == '=' ? 0 : w[n - 1] == '!' ? 1 : w[n - 1] == '<' ? 2 : 4;
    cut = 1;
  }
  n -= cut;
  if (cut && n >= 1 && w[n - 1] == ' ') --n;
  w[n] = 0;
  return op;
}

// Swaps 0↔1, 2↔5 and 3↔4, so a leading ! turns < into >= and so on.
i32 Negated(i32 op) {
  static const i32 kSwap[6] = {1, 0, 5, 4, 3, 2};
  return op >= 0 && op < 6 ? kSwap[op] : op;
}

// 1 holds, 0 fails, -1 no condition of that name (the next statement simply runs).
i32 Condition(char* word, f32 number, i32 integer) {
  SceneObject* o = g_CurrentObject;
  i32 op = CutOperator(word);
  const char* w = word;
  if (w[0] == '!') {
    op = Negated(op);
    ++w;
  }
  const char a = At(w, 0), b = At(w, 1);
  auto numeric = [&](f32 left, f32 right) { return SCRIPT_TestFails(left, right, op) ? 0 : 1; };
  auto truth = [&](bool v) { return (op == 1 ? !v : v) ? 1 : 0; };
  if (a == 'C' && b == 'H') return numeric(RAND_Float(0.0f, 100.0f), number);
  if (a == 'T' && b == 'I') {
    f32* t = Timer(At(w, 5));
    return t ? numeric(*t, number) : -1;
  }
  if (a == 'T' && b == 'A') return truth(FX_Letterbox());
  if (!o) return -1;
  if (a == 'F' && b == 'V') {
    f32* v = FloatVar(o, At(w, 4));
    return v ? numeric(*v, number) : -1;
  }
  if (a == 'I' && b == 'V') {
    i32* v = IntVar(o, At(w, 4));
    return v ? numeric((f32)*v, (f32)integer) : -1;
  }
  if (a == 'R' && b == 'G') return numeric((f32)SCRIPT_ColourMax(), (f32)integer);
  if (a == 'P' && b == 'U') {
    if (!o->puppet || !o->puppet->image) return -1;
    return numeric(o->puppet->time * o->puppet->image->timeUnit, number);
  }
  if (a == 'P' && b == 'A') {
    if (!o->puppet) return -1;
    const i32 id = PAN_Find(w);
    return truth(id != 0 && o->puppet->animation == id);
  }
  if (a == 'B' && b == 'F') return truth(MESH_IsNamed(w, o));
  if (a == 'C' && b == 'O') return truth(std::strlen(w) > 4 && SCRIPT_FindKeyword(o->text, w + 4) != nullptr);
  if (a == 'R' && b == 'O') return truth(std::strlen(w) > 4 && SCRIPT_RoutineRunning(w + 4, g_CurrentRoutine));
  if (a == 'D' && b == 'F') {
    const DfgFlagRow* row = OBJ_FindFlag(w);
    return row ? truth((o->flags & row->objectFlag) != 0) : -1;
  }
  return -1;
}

}  // namespace

// The word is copied because CutOperator writes into it. An unknown condition (-1) runs the next
// statement just like a held one. On failure that statement is skipped, and if ELSE follows,
// execution resumes after the ELSE word so its statement runs.
void COM_IF() {
  char word[SCRIPT_WORD_SIZE];
  std::memcpy(word, A().w[0], sizeof word);
  A().i[0] = Truncated(A().f[0]);
  if (Condition(word, A().f[0], A().i[0]) != 0) return;
  const char* p = SCRIPT_SkipStatement(SCRIPT_NextPosition());
  char next[SCRIPT_COMMAND_SIZE];
  const char* after = SCRIPT_ReadWord(SCRIPT_SkipBlanks(p), next, sizeof next, false);
  SCRIPT_SetNextPosition(std::strcmp(next, "ELSE") == 0 ? after : p);
}

// R or S ends only the routine. Otherwise the object must be in the dynamic list: O kills it and
// the routine goes on, any other word also ends the routine.
void COM_KILL() {
  SceneObject* o = g_CurrentObject;
  const char v = At(A().w[0], 0);
  if (v == 'R' || v == 'S') {
    PauseEnd();
    return;
  }
  if (!o || !OBJ_IsInList(o, OBJ_DynamicList())) {
    LOG_Fatal("Tried to kill a non-dynamic object");
    return;
  }
  OBJ_Kill(o);
  if (v != 'O') PauseEnd();
}

void COM_LEECH() { LEECH_AttachFromSlots(nullptr, -1); }

// Turns the object in the horizontal plane toward the resolved place. An unresolved place leaves
// the target at the object itself, so nothing changes.
void COM_ORIENT() {
  SceneObject* o = g_CurrentObject;
  if (!o) return;
  Vec3 target = o->transform.position;
  SCRIPT_ResolvePlace(A().w[0], &target, nullptr, nullptr);
  Vec3 d = {target.x - o->transform.position.x, target.y - o->transform.position.y, 0.0f};
  if (d.x == 0.0f && d.y == 0.0f) return;  // nothing to face: the direction stays
  o->transform.dir = *VEC_Normalise(&d);
  OBJ_Touch(o);
}

// Ends this routine when another active routine has the same name, ignoring case; unnamed routines
// are never ended.
void COM_ONE() {
  const ScriptRoutine* me = g_CurrentRoutine;
  if (!me || !me->name[0]) return;
  for (i32 i = 0; i < SCRIPT_ROUTINES; ++i) {
    const ScriptRoutine* r = SCRIPT_Routine(i);
    if (r != me && r->active && strcasecmp(r->name, me->name) == 0) {
      PauseEnd();
      return;
    }
  }
}

// GR finds the first dynamic object in the owner's group with the name. GE looks for a tag and
// falls back to the owner, ME takes the owner, SE only tags the current object, GU finds an entity
// by number and LV searches fixed objects on the owner's level. When nothing is found the routine
// keeps its object, and the current object is reset from it either way.
void COM_OBJ() {
  ScriptRoutine* r = g_CurrentRoutine;
  if (!r) return;
  char name[SCRIPT_WORD_SIZE];
  std::memcpy(name, A().w[1], sizeof name);
  const char* verb = A().w[0];
  SceneObject* owner = r->owner;
  SceneObject* found = nullptr;
  if (Starts(verb, 'G', 'R')) {
    ObjectGroup* group = owner ? owner->group : nullptr;
    SceneObject* head = OBJ_DynamicList();
    for (SceneObject* o = head->next; o && o != head && !found; o = o->next)
      if (o->group == group && NamedAs(o, name)) found = o;
  } else if (Starts(verb, 'G', 'E')) {
    found = SCRIPT_FindTag(name);
    if (!found) found = owner;
  } else if (Starts(verb, 'M', 'E')) {
    found = owner;
  } else if (Starts(verb, 'S', 'E')) {
    SCRIPT_AddTag(g_CurrentObject, name);
  } else if (Starts(verb, 'G', 'U')) {
    found = OBJ_FindByEntity(LVL_GetEntity(std::atoi(name), nullptr));
  } else if (Starts(verb, 'L', 'V')) {
    if (owner && owner->source) {
      SceneObject* head = OBJ_FixedList();
      for (SceneObject* o = head->next; o && o != head && !found; o = o->next)
        if (LVL_LevelOf(o->source) == owner->source->level && NamedAs(o, name)) found = o;
    }
  }
  if (found) r->object = found;
  g_CurrentObject = r->object;
}

// SE runs even without a puppet. PA plays the animation named by the whole verb and leaves a
// pending puppet wait for a later WAIT 0. BP names its key from the second letter on and defaults
// to 0.5 and 1. RT picks a random time up to the last key.
void COM_PUP() {
  SceneObject* o = g_CurrentObject;
  if (!o) return;
  const char* verb = A().w[0];
  const f32 a = A().f[0], b = A().f[1];
  if (Starts(verb, 'S', 'E')) {
    PUP_SetPuppet();
    return;
  }
  PuppetInstance* p = o->puppet;
  if (!p) return;
  if (Starts(verb, 'P', 'A')) {
    PUP_Play(PAN_Find(verb), false);
    if (g_CurrentRoutine) g_CurrentRoutine->pendingWait = SCRIPT_WAIT_PUPPET;
  } else if (Starts(verb, 'B', 'P')) {
    PUP_BlendToKey(PAN_Find(verb + 1), a != 0.0f ? a : 0.5f, b != 0.0f ? b : 1.0f);
  } else if (Starts(verb, 'B', 'L')) {
    PUP_BlendFrom(a);
  } else if (Starts(verb, 'B', 'O')) {
    p->boneLock = 1;
  } else if (Starts(verb, 'S', 'N')) {
    PUP_SnapToFirstKey();
  } else if (Starts(verb, 'S', 'M')) {
    PUP_LimitWeights(a);
  } else if (Starts(verb, 'S', 'H')) {
    PUP_Shake(a);
  } else if (Starts(verb, 'F', 'R')) {
    PUP_SetKey(Truncated(a));
  } else if (Starts(verb, 'R', 'T')) {
    if (p->image && !p->image->keys.empty()) p->time = RAND_Float(0.0f, p->image->keys.back().time);
  }
}

// Verbs are read by their first and third letters. G?S starts the routine and waits for it as its
// caller, G?T starts it and ends this one, and S?A starts it and leaves a pending call wait. S?O
// kills the named routines, or ends this one when no name is given. A failed start leaves this
// routine running.
void COM_ROU() {
  ScriptRoutine* me = g_CurrentRoutine;
  const char* verb = A().w[0];
  char name[SCRIPT_WORD_SIZE];
  std::memcpy(name, A().w[1], sizeof name);
  const char v0 = At(verb, 0), v2 = At(verb, 2);
  if (v0 == 'G' && (v2 == 'S' || v2 == 'T')) {
    ScriptRoutine* r = SCRIPT_StartRoutine(name, g_CurrentObject, nullptr);
    if (!r) return;
    if (v2 == 'S') {
      r->caller = me;
      if (me) me->state = SCRIPT_WAIT_CALL;
      SCRIPT_Pause();
    } else {
      PauseEnd();
    }
  } else if (v0 == 'S' && v2 == 'A') {
    ScriptRoutine* r = SCRIPT_StartRoutine(name, g_CurrentObject, nullptr);
    if (!r) return;
    r->caller = me;
    if (me) me->pendingWait = SCRIPT_WAIT_CALL;
  } else if (v0 == 'S' && v2 == 'O') {
    if (name[0]) SCRIPT_KillRoutines(g_CurrentObject, name);
    else PauseEnd();
  }
}

void COM_RGB() {
  SceneObject* o = g_CurrentObject;
  i32 r = A().i[0], g = A().i[1], b = A().i[2], step = A().i[3];
  // A single value means grey: 100, 0, 0 becomes 100, 100, 100. A step of 0 becomes 1.
  if (g == 0 && b == 0) g = b = r;
  if (step == 0) step = 1;
  const char* verb = A().w[0];
  const i32 rgb[3] = {r, g, b};
  if (At(verb, 0) == 'T') {
    if (!g_CurrentRoutine) return;
    // Targets a byte can reach, so the fade always ends.
    for (i32 k = 0; k < 3; ++k) g_CurrentRoutine->colourTarget[k] = Clamp255(rgb[k]);
    g_CurrentRoutine->colourStep = step;
    g_CurrentRoutine->state = SCRIPT_FADE_COLOUR;
    SCRIPT_Pause();
    return;
  }
  if (!o) return;
  // Channels are stored in reverse, with red going to colour[2]. A adds, SE sets and SU subtracts,
  // each clamped to 0..255.
  for (i32 k = 0; k < 3; ++k) {
    u8& c = o->colour[2 - k];
    if (At(verb, 0) == 'A') c = (u8)Clamp255((i64)c + rgb[k]);
    else if (Starts(verb, 'S', 'E')) c = (u8)Clamp255(rgb[k]);
    else if (Starts(verb, 'S', 'U')) c = (u8)Clamp255((i64)c - rgb[k]);
  }
}

void COM_RETURN() { PauseEnd(); }

// TI takes the timer digit at letter 6, FV and IV take their slot digit at letter 5, and BF sets a
// mesh found by name. DF turns a flag on when the integer is nonzero and off when it is zero, on
// both the object and its source entity.
void COM_SET() {
  SceneObject* o = g_CurrentObject;
  const char* w = A().w[0];
  A().i[0] = Truncated(A().f[0]);
  if (Starts(w, 'T', 'I')) {
    if (f32* t = Timer(At(w, 5))) *t = A().f[0];
    return;
  }
  if (!o) return;
  if (Starts(w, 'F', 'V')) {
    if (f32* v = FloatVar(o, At(w, 4))) *v = A().f[0];
  } else if (Starts(w, 'I', 'V')) {
    if (i32* v = IntVar(o, At(w, 4))) *v = A().i[0];
  } else if (Starts(w, 'B', 'F')) {
    if (i32 id = MESH_Find(w)) OBJ_SetMesh(o, id, true);
  } else if (Starts(w, 'D', 'F')) {
    const DfgFlagRow* row = OBJ_FindFlag(w);
    if (!row) return;
    const bool on = A().i[0] != 0;
    o->flags = on ? (o->flags | row->objectFlag) : (o->flags & ~row->objectFlag);
    if (o->source) o->source->flags = on ? (o->source->flags | row->entityFlag) : (o->source->flags & ~row->entityFlag);
  }
}

void COM_SLEEP() {
  if (!g_CurrentRoutine) return;
  g_CurrentRoutine->sleep = A().i[0];
  g_CurrentRoutine->state = SCRIPT_SLEEP;
  SCRIPT_Pause();
}

// S sets a uniform scale and R scales the source entity's scale. T targets relative to the current
// x scale: at scale 2, arguments 1.5 and 0.1 give a target of 3 and a step of 0.2.
void COM_SCALE() {
  SceneObject* o = g_CurrentObject;
  if (!o) return;
  const f32 a = A().f[0], b = A().f[1];
  const char v = At(A().w[0], 0);
  if (v == 'S') {
    o->transform.scale = {a, a, a};
    OBJ_Touch(o);
  } else if (v == 'T') {
    if (!g_CurrentRoutine) return;
    g_CurrentRoutine->scaleTarget = a * o->transform.scale.x;
    g_CurrentRoutine->scaleStep = b * o->transform.scale.x;
    g_CurrentRoutine->state = SCRIPT_FADE_SCALE;
    SCRIPT_Pause();
  } else if (v == 'R') {
    if (!o->source) return;
    o->transform.scale = {a * o->source->scale.x, a * o->source->scale.y, a * o->source->scale.z};
    OBJ_Touch(o);
  }
}

// PL loops when letter 5 is L, and AT when letter 7 is. SN plays the sample named by the verb
// itself. FA works on the object's voice: letter 5 O fades to 0, U restarts from 0 and fades to 1,
// both over the given seconds.
void COM_SOUND() {
  SceneObject* o = g_CurrentObject;
  const char* verb = A().w[0];
  const char* word = A().w[1];
  if (Starts(verb, 'P', 'L')) {
    StartSound(o, word, At(verb, 4) == 'L');
  } else if (Starts(verb, 'A', 'T')) {
    if (o) StartSound(o, word, At(verb, 6) == 'L');
  } else if (Starts(verb, 'S', 'N')) {
    SND_Play(SND_FindSample(verb), false, -1.0f, 1.0f, 0.0f);
    if (word[0]) SND_SetVolume(Number(word), 0);
  } else if (Starts(verb, 'V', 'O')) {
    SND_SetVolume(Number(word), 0);
  } else if (Starts(verb, 'F', 'A')) {
    if (!o || !o->voice) return;
    if (At(verb, 4) == 'O') {
      SND_FadeTo(0.0f, Number(word), o->voice);
    } else if (At(verb, 4) == 'U') {
      SND_SetFadeLevel(0.0f, o->voice);
      SND_FadeTo(1.0f, Number(word), o->voice);
    }
  } else if (Starts(verb, 'S', 'E')) {
    if (o && o->voice && At(verb, 3) == 'F' && At(verb, 4) == 'A') SND_SetEndFade(Number(word), o->voice);
  }
}

namespace {
void Turn(SceneObject* o, char axis, f32 angle) {
  if (axis == 'X') MATRIX_RotateAxesX(&o->transform.dir, &o->transform.up, angle);
  else if (axis == 'Y') MATRIX_RotateAxesY(&o->transform.dir, &o->transform.up, angle);
  else if (axis == 'Z') MATRIX_RotateAxesZ(&o->transform.dir, &o->transform.up, angle);
}
}  // namespace

// The phase for axis X, Y or Z lives in fvar[0..2], the same slots FV variables use. Each frame
// the phase advances by seconds × rate, and the object turns by cos(phase) × amplitude.
void COM_SWAY() {
  SceneObject* o = g_CurrentObject;
  const char axis = A().c[0];
  if (!o || axis < 'X' || axis > 'Z') return;
  f32& phase = o->fvar[axis - 'X'];
  phase += g_Time.gameSeconds * A().f[0];
  Turn(o, axis, std::cos(phase) * A().f[1]);
  OBJ_Touch(o);
}

// Animation kinds: TH is 1, SW is 2/3/4 for X/Y/other at letter 5, CI is 5/6/7 at letter 7, LO is
// 8. The setter verbs work without an object, and SC sets both XS and YS.
void COM_TRANSANIM() {
  SceneObject* o = g_CurrentObject;
  const char* v = A().w[0];
  const f32 a = A().f[0];
  if (Starts(v, 'T', 'H')) {
    if (o) TRANS_AddAnim(o, 1);
  } else if (Starts(v, 'S', 'W')) {
    if (o) TRANS_AddAnim(o, At(v, 4) == 'X' ? 2 : At(v, 4) == 'Y' ? 3 : 4);
  } else if (Starts(v, 'C', 'I')) {
    if (o) TRANS_AddAnim(o, At(v, 6) == 'X' ? 5 : At(v, 6) == 'Y' ? 6 : 7);
  } else if (Starts(v, 'L', 'O')) {
    if (o) TRANS_AddAnim(o, 8);
  } else if (Starts(v, 'D', 'O')) {
    TRANS_SetDO(a);
  } else if (Starts(v, 'T', 'O')) {
    TRANS_SetTO(a);
  } else if (Starts(v, 'S', 'P')) {
    TRANS_SetSP(a);
  } else if (Starts(v, 'X', 'S')) {
    TRANS_SetXS(a);
  } else if (Starts(v, 'Y', 'S')) {
    TRANS_SetYS(a);
  } else if (Starts(v, 'R', 'A')) {
    TRANS_SetRA(a);
  } else if (Starts(v, 'S', 'C')) {
    TRANS_SetXS(a);
    TRANS_SetYS(a);
  }
}

// RE restores the source entity's transform. SE moves to a resolved place, changing position and
// direction but not up. RO turns about the axis at letter 4 by rate × seconds. Bones are always
// re-placed afterwards.
void COM_TRANS() {
  SceneObject* o = g_CurrentObject;
  if (!o) return;
  const char* v = A().w[0];
  if (Starts(v, 'R', 'E')) {
    if (const LevelEntity* e = o->source) {
      o->transform.position = e->position;
      o->transform.dir = e->dir;
      o->transform.up = e->up;
      o->transform.scale = e->scale;
    }
  } else if (Starts(v, 'S', 'E')) {
    SCRIPT_ResolvePlace(A().w[1], &o->transform.position, &o->transform.dir, nullptr);
  } else if (Starts(v, 'R', 'O')) {
    Turn(o, At(v, 3), g_Time.gameSeconds * Number(A().w[1]));
  }
  AfterMove(o);
}

void COM_WAIT() {
  ScriptRoutine* r = g_CurrentRoutine;
  if (!r) return;
  // An argument of 0 adopts the wait left pending by PUP PA or ROU S?A; otherwise the routine
  // waits the given seconds.
  if (A().f[0] == 0.0f && r->pendingWait != 0) {
    r->state = r->pendingWait;
  } else {
    r->seconds = A().f[0];
    r->state = SCRIPT_WAIT_SECONDS;
  }
  SCRIPT_Pause();
}
