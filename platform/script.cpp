// Scripted runs: frame-numbered input read from a text file, one event a line.
#include "platform/script.h"
#include "platform/platform_internal.h"
#include "platform/files.h"
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// L_EVENT lines carry a ScriptEvent handed to emit; the other kinds change the script's own state
// in PLAT_ScriptBeginFrame.
enum LineKind { L_EVENT, L_TEXT, L_SHOT, L_LIVE, L_POINTER };

struct ScriptLine {
  i32 frame;
  bool relative;  // counted from the first main-loop frame ("+N")
  LineKind kind;
  ScriptEvent ev;
  std::string arg;  // text or screenshot file
};

bool s_active = false;
// Counts PLAT_ScriptBeginFrame calls since the load: 1 during the first.
i32 s_frame = 0;
i32 s_mainStart = -1;  // frames pumped before the main loop began; -1 until it does
std::vector<ScriptLine> s_lines;  // in file order
std::vector<u32> s_typing;        // characters still to type, one a frame
// Index in s_typing of the next character to type.
size_t s_typed = 0;
bool s_live = false;  // the real devices and window events count too
// The screenshot due this frame; cleared at the start of every frame.
std::string s_shot;
std::string s_pointerReport;  // the file this frame's pointer goes to; empty: none

// Trims spaces, tabs, CR and LF at both ends; an all-blank string becomes empty.
void Trim(std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  size_t e = s.find_last_not_of(" \t\r\n");
  s = (b == std::string::npos) ? std::string() : s.substr(b, e - b + 1);
}

// The index is the button value of ScriptEvent (left 0, right 1, middle 2); any other word, even
// "Left", fails.
bool ParseButton(const std::string& w, i32* button) {
  static const char* const kNames[] = {"left", "right", "middle"};
  for (i32 i = 0; i < 3; i++)
    if (w == kNames[i]) { *button = i; return true; }
  return false;
}

// Only the number at the start is read; text after it is not looked at.
bool ParseUnit(const char* s, f32* out) {
  char* end = nullptr;
  double v = strtod(s, &end);
  if (end == s) return false;
  *out = (f32)v;
  return true;
}

// One line; false when it cannot be read.
bool ParseLine(std::string line, ScriptLine* out, bool* empty) {
  *empty = false;
  Trim(line);
  // Blank and '#' lines are reported through *empty and still count as read.
  if (line.empty() || line[0] == '#') { *empty = true; return true; }
  bool relative = line[0] == '+';
  const char* number = line.c_str() + (relative ? 1 : 0);
  // A digit must follow the optional '+' at once, so "+ 5" and "-3" fail; the range check then
  // turns away "+0" and frames above 100000000.
  if (*number < '0' || *number > '9') return false;
  char* end = nullptr;
  long frame = strtol(number, &end, 10);
  if (end == number || frame < 1 || frame > 100000000) return false;
  std::string rest(end);
  Trim(rest);
  // verb is the first word; arg is the rest after the one separator that follows it.
  size_t sp = rest.find_first_of(" \t");
  std::string verb = rest.substr(0, sp);
  std::string arg = (sp == std::string::npos) ? std::string() : rest.substr(sp + 1);
  // For every verb but text, a trailing " #..." is cut and an arg that starts with '#' is all
  // comment; text keeps both, so "5 text a #b" types "a #b".
  if (verb != "text") {
    size_t hash = (!arg.empty() && arg[0] == '#') ? 0 : arg.find(" #");
    if (hash != std::string::npos) arg.erase(hash);
    Trim(arg);
  }
  out->frame = (i32)frame;
  out->relative = relative;
  out->kind = L_EVENT;
  // A close event is the default, so "close" needs no setup of its own.
  out->ev = ScriptEvent{SEV_CLOSE, 0, 0, 0};
  // "move 0.5 0.25" gives x then y, as fractions that the emitter multiplies by the back-buffer
  // size.
  if (verb == "move") {
    out->ev.kind = SEV_MOVE;
    const char* p = arg.c_str();
    char* e2 = nullptr;
    double x = strtod(p, &e2);
    if (e2 == p) return false;
    if (!ParseUnit(e2, &out->ev.y)) return false;
    out->ev.x = (f32)x;
    return true;
  }
  if (verb == "down" || verb == "up") {
    out->ev.kind = verb == "down" ? SEV_DOWN : SEV_UP;
    return ParseButton(arg, &out->ev.value);
  }
  if (verb == "wheel") {
    out->ev.kind = SEV_WHEEL;
    // Only one step either way is accepted.
    if (arg == "1" || arg == "+1") out->ev.value = 1;
    else if (arg == "-1") out->ev.value = -1;
    else return false;
    return true;
  }
  if (verb == "keydown" || verb == "keyup") {
    out->ev.kind = verb == "keydown" ? SEV_KEYDOWN : SEV_KEYUP;
    // A name that maps to 0 makes the line unreadable.
    out->ev.value = PLAT_KeyFromName(arg.c_str());
    return out->ev.value != 0;
  }
  if (verb == "text") {
    out->kind = L_TEXT;
    out->arg = arg;
    while (!out->arg.empty() && (out->arg.back() == '\r' || out->arg.back() == '\n')) out->arg.pop_back();
    return !out->arg.empty();
  }
  if (verb == "screenshot") {
    out->kind = L_SHOT;
    out->arg = arg;
    return !arg.empty();
  }
  if (verb == "pointer") {
    out->kind = L_POINTER;
    out->arg = arg;
    return !arg.empty();
  }
  // close and live take no argument; anything after them makes the line unreadable.
  if (verb == "close") return arg.empty();
  if (verb == "live") {
    out->kind = L_LIVE;
    return arg.empty();
  }
  return false;
}

}  // namespace

bool PLAT_ScriptActive() { return s_active; }
i32 PLAT_ScriptFrame() { return s_active ? s_frame : 0; }
bool PLAT_ScriptLive() { return s_active && s_live; }

const char* PLAT_ScriptScreenshotPath() {
  return (s_active && !s_shot.empty()) ? s_shot.c_str() : nullptr;
}

// Swapped into a static: the path is handed out once, the pointer stays valid until the next
// report is taken, and a second call in the same frame returns null.
const char* PLAT_ScriptTakePointerReport() {
  if (!s_active || s_pointerReport.empty()) return nullptr;
  static std::string taken;
  taken.swap(s_pointerReport);
  s_pointerReport.clear();
  return taken.c_str();
}

// Also the reset at the start of every load.
void PLAT_ScriptStop() {
  s_active = false;
  s_frame = 0;
  s_mainStart = -1;
  s_lines.clear();
  s_typing.clear();
  s_typed = 0;
  s_shot.clear();
  s_pointerReport.clear();
  s_live = false;
}

// Lines are parsed into a local vector and swapped in only when all of them read, so a bad line
// leaves the run unscripted; the numbers in the message count blank lines too, from 1.
bool PLAT_ScriptLoadText(const char* text) {
  PLAT_ScriptStop();
  std::vector<ScriptLine> lines;
  const char* p = text ? text : "";
  i32 number = 0;
  while (*p) {
    const char* nl = strchr(p, '\n');
    std::string line = nl ? std::string(p, nl - p) : std::string(p);
    p = nl ? nl + 1 : p + line.size();
    number++;
    ScriptLine sl;
    bool empty = false;
    if (!ParseLine(line, &sl, &empty)) {
      fprintf(stderr, "script: line %d cannot be read: %s\n", number, line.c_str());
      return false;
    }
    if (!empty) lines.push_back(sl);
  }
  s_lines.swap(lines);
  s_active = true;
  return true;
}

PLAT_ScriptLoad PLAT_ScriptLoadFile(const char* path) {
  // Through the plain-file check of every other file: a FIFO would wait for good, a
  // device or a huge file would never end.
  bool notPlain = false;
  int fd = PLAT_OpenFile(path, "rb", &notPlain);
  if (fd < 0) {
    if (notPlain) {
      fprintf(stderr, "script: %s is not a plain file; running without a script\n", path);
      return PLAT_SCRIPT_REFUSED;
    }
    fprintf(stderr, "script: cannot open %s\n", path);
    return PLAT_SCRIPT_FAILED;
  }
  std::string text;
  char buf[4096];
  bool failed = false;
  // Reads at most one buffer past the limit, enough to tell a file of exactly
  // PLAT_SCRIPT_MAX_BYTES (ended by a 0 read) from a larger one; EINTR retries the read.
  while (text.size() <= PLAT_SCRIPT_MAX_BYTES) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed = n < 0;
      break;
    }
    text.append(buf, (size_t)n);
  }
  close(fd);
  if (text.size() > PLAT_SCRIPT_MAX_BYTES) {
    fprintf(stderr, "script: %s is larger than %u bytes; running without a script\n", path,
            (unsigned)PLAT_SCRIPT_MAX_BYTES);
    return PLAT_SCRIPT_REFUSED;
  }
  if (failed) {
    fprintf(stderr, "script: cannot read %s\n", path);
    return PLAT_SCRIPT_FAILED;
  }
  return PLAT_ScriptLoadText(text.c_str()) ? PLAT_SCRIPT_LOADED : PLAT_SCRIPT_FAILED;
}

void PLAT_ScriptLoadFromEnvironment() {
  const char* path = getenv("ZEMBRICKS_SCRIPT");
  // An unset or empty variable means no script; a refused file also runs without one, while a
  // failed one is replaced by a script that closes at frame 1.
  if (!path || !path[0]) return;
  if (PLAT_ScriptLoadFile(path) == PLAT_SCRIPT_FAILED) {
    // A run that was meant to be scripted must not wait for a player: close at once.
    PLAT_ScriptLoadText("1 close\n");
  }
}

void PLAT_ScriptMainLoopBegins() {
  // Only the first call after a load counts.
  if (s_active && s_mainStart < 0) s_mainStart = s_frame;
}

void PLAT_ScriptBeginFrame(void (*emit)(const ScriptEvent& ev)) {
  if (!s_active) return;
  s_frame++;
  s_shot.clear();
  // Every line is checked each frame, so several lines of one frame take effect in file order.
  for (const ScriptLine& line : s_lines) {
    // If the main loop began at s_frame 10, frame 11 matches "+1"; until it begins, at is -1,
    // which no line's frame (at least 1) matches.
    i32 at = line.relative ? (s_mainStart < 0 ? -1 : s_frame - s_mainStart) : s_frame;
    if (line.frame != at) continue;
    if (line.kind == L_SHOT) {
      s_shot = line.arg;
    } else if (line.kind == L_POINTER) {
      s_pointerReport = line.arg;
    } else if (line.kind == L_LIVE) {
      s_live = true;
    } else if (line.kind == L_TEXT) {
      const char* t = line.arg.c_str();
      while (*t) {
        u32 cp;
        // Each step uses at least one byte, so the loop always ends.
        t += PLAT_DecodeUtf8(t, &cp);
        s_typing.push_back(cp);
      }
    } else {
      emit(line.ev);
    }
  }
  // One character a frame; text reached while earlier text is still typing is queued behind it.
  if (s_typed < s_typing.size()) {
    ScriptEvent ev{SEV_CHAR, 0, 0, (i32)s_typing[s_typed++]};
    emit(ev);
    if (s_typed == s_typing.size()) {
      s_typing.clear();
      s_typed = 0;
    }
  }
}
