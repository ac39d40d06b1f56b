// The start-up splash (pre-splash picture, animated logo, post-splash picture) and the
// loading screen that the preload draws once per entry.
#include "screens/splash.h"
#include "core/app.h"
#include "core/archive.h"
#include "core/config.h"
#include "core/input.h"
#include "core/log.h"
#include "core/random.h"
#include "core/timing.h"
#include "graphics/device.h"
#include "graphics/quad.h"
#include "graphics/render.h"
#include "graphics/texture.h"
#include "screens/app.h"

namespace {

// One coloured piece of the logo: its texture, its centre and half size in screen fractions, and a
// tint scaled by the fading alpha.
struct SplashPart {
  const char* texture;
  f32 cx, cy, halfW, halfH;
  f32 r, g, b;
};

const SplashPart kParts[] = {
    {"TEX_OSTLERED", 0.52f, 0.27f, 0.15f, 0.15f, 0.0f, 0.5f, 0.5f},
    {"TEX_OSTLEGREEN", 0.5f, 0.52f, 0.15f, 0.15f, 0.5f, 0.0f, 0.5f},
    {"TEX_OSTLEBLUE", 0.5f, 0.73f, 0.15f, 0.15f, 0.5f, 0.5f, 0.0f},
};

// The back picture sits near the far end of the depth range, and the splash, bar and logo near the
// front.
constexpr f32 kSplashDepth = 0.0004f;
constexpr f32 kBackDepth = 0.9997f;
constexpr f32 kFrontDepth = 0.0003f;

// logoClock counts seconds of the logo. preTimer and postTimer count down from 1. The two hooks,
// when set, run before and after each splash frame's drawing.
struct SplashState {
  f32 logoClock;
  u8 preSplash, postSplash;
  f32 preTimer = 1.0f, postTimer = 1.0f;  // the splash runs once per process
  f32 startDelay;
  void (*beforeHook)();
  void (*afterHook)();
};
SplashState s_splash;

// Loads a texture for keeps; true only when the content was found, so a missing
// entry never makes a texture of whatever block was current before.
bool LoadKept(const char* cid) {
  // Checks first so a missing entry loads nothing.
  if (!LMO_CIDExists(cid)) return false;
  u8* data = LMO_LoadCID(cid, true);
  // g_Content.size holds the size of the block just loaded, and an empty block is refused.
  if (!data || g_Content.size == 0) return false;
  TEX_Load(cid, data, g_Content.size);
  return true;
}

// Sets every quad attribute on each call, so nothing carries over from the previous draw.
void DrawQuad(const char* texture, i32 blend, f32 depth, f32 x0, f32 y0, f32 x1, f32 y1, f32 grey) {
  QUAD_SetRect(x0, y0, x1, y1);
  QUAD_SetUV(0.0f, 0.0f, 1.0f, 1.0f);
  QUAD_SetDepth(depth);
  QUAD_SetColour(grey, grey, grey, 1.0f);
  RND_SetBlend(blend);
  RND_SetTexture(TEX_Find(texture), 0);
  QUAD_Draw();
}

// A full-screen picture shown for four seconds, or until a click.
void DrawPicture(const char* texture, f32* timer) {
  *timer -= g_Time.gameSeconds * 0.25f;
  DrawQuad(texture, 0, kSplashDepth, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f);
  if (g_Mouse.leftPressed) {
    g_Mouse.leftPressed = 0;
    *timer = 0.0f;
  }
}

f32 Clamp(f32 v, f32 lo, f32 hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

bool SPLASH_DrawLogo() {
  TIME_SkipSmoothing();
  s_splash.logoClock += g_Time.frameSeconds;
  const f32 t = s_splash.logoClock;

  // Rises at 1.5 per second to the 0.5 cap at about 0.33 s. From 4.5 s it falls at 1 per second,
  // reaching 0 at 5 s.
  f32 b = Clamp(t <= 4.0f ? t * 1.5f : 1.0f - (t - 4.0f), 0.0f, 0.5f);
  DrawQuad("TEX_FX_WHITE", 0, kSplashDepth, 0.0f, 0.0f, 1.0f, 1.0f, b);

  for (i32 i = 0; i < 3; i++) {
    const SplashPart& part = kParts[i];
    // The parts start at 0.5, 0.6 and 0.7 s and grow at 2.6 per second. Past 0.7 they grow at 0.3
    // of that pace. For the first part at t = 1.0, raw 1.3 becomes (1.3 - 0.6) * 0.3 + 0.7 = 0.91,
    // and it reaches 1 at about 1.12 s.
    f32 s = (t - (0.5f + 0.1f * (f32)i)) * 2.6f;
    if (s > 0.7f) s = (s - 0.6f) * 0.3f + 0.7f;
    if (s <= 0.0f) continue;
    if (s > 1.0f) s = 1.0f;
    f32 e = UTIL_EaseSin(s);
    f32 a = e;
    // Alpha drops by 0.7 over the second after 1.3 s, then by a further 0.3 per second after 3.5
    // s.
    if (t > 1.3f) a -= t - 1.3f < 1.0f ? (t - 1.3f) * 0.7f : 0.7f;
    if (a > 0.0f && t > 3.5f) a -= (t - 3.5f) * 0.3f;
    if (a <= 0.0f) continue;
    QUAD_SetRect(part.cx - part.halfW * e, part.cy - part.halfH * e, part.cx + part.halfW * e, part.cy + part.halfH * e);
    QUAD_Scale(0.9f, 0.5f, 0.5f);
    QUAD_SetUV(0.0f, 0.0f, 1.0f, 1.0f);
    QUAD_SetDepth(kSplashDepth);
    QUAD_SetColour(a * part.r, a * part.g, a * part.b, 1.0f);
    RND_SetBlend(3);
    RND_SetTexture(TEX_Find(part.texture), 0);
    QUAD_Draw();
  }

  // The logo and its shadow are drawn only while the white backdrop is at its 0.5 plateau, from
  // about 0.33 s to 4.5 s.
  if (b >= 0.5f) {
    f32 k = (t - 1.3f) * 1.3f;
    // The shadow grows at 0.65 per second from 1.3 s and caps at 0.5 at about 2.07 s.
    k = (k > 0.0f ? k : 0.0f) * 0.5f;
    if (k > 0.5f) k = 0.5f;
    // The offset is taken before the late fade, so it runs from -0.0075 to 0.0075 and then stays
    // put while the shadow fades at 0.9 per second after 3.8 s.
    f32 offset = (k - 0.25f) * 0.03f;
    if (t > 3.8f) k -= (t - 3.8f) * 0.9f;
    if (k > 0.0f) {
      QUAD_SetRect(0.32f, 0.1f, 0.68f, 0.9f);
      QUAD_Move(offset, offset);
      QUAD_Scale(0.9f, 0.5f, 0.5f);
      QUAD_SetUV(0.0f, 0.0f, 1.0f, 1.0f);
      QUAD_SetDepth(kSplashDepth);
      QUAD_SetColour(k, k, k, 1.0f);
      RND_SetBlend(3);
      RND_SetTexture(TEX_Find("TEX_OSTLESHADOW"), 0);
      QUAD_Draw();
    }
    QUAD_SetRect(0.32f, 0.1f, 0.68f, 0.9f);
    QUAD_Scale(0.9f, 0.5f, 0.5f);
    QUAD_SetUV(0.0f, 0.0f, 1.0f, 1.0f);
    QUAD_SetDepth(kSplashDepth);
    QUAD_SetColour(b, b, b, 1.0f);
    RND_SetBlend(2);
    RND_SetTexture(TEX_Find("TEX_OSTLELOGO"), 0);
    QUAD_Draw();
  }
  // True once the logo has run past five seconds.
  return s_splash.logoClock > 5.0f;
}

bool SPLASH_Run() {
  s_splash.logoClock = 0.0f;
  static const char* const kTextures[] = {"TEX_OSTLERED", "TEX_OSTLEGREEN", "TEX_OSTLEBLUE",
                                          "TEX_FX_WHITE", "TEX_OSTLESHADOW", "TEX_OSTLELOGO"};
  // A texture that fails to load is only skipped.
  for (const char* cid : kTextures) LoadKept(cid);
  if (LoadKept("TEX_PRESPLASH")) {
    s_splash.preSplash = 1;
    LOG_Print("Pre-Splash Found");
  }
  if (LoadKept("TEX_POSTSPLASH")) {
    s_splash.postSplash = 1;
    LOG_Print("Post-Splash Found");
  }
  TIME_Reset();
  // Nothing is drawn until the game clock passes this delay, which is 0.5 s in a window and 2 s
  // full screen.
  s_splash.startDelay = g_Display.windowed ? 0.5f : 2.0f;

  for (bool done = false; !done;) {
    DEV_CheckDevice();
    APP_PumpMessages();
    MOUSE_Update();
    KEY_Modifiers();
    TIME_Update();
    if (g_App.quit) return false;
    D3dDevice* device = DEV_Device();
    // A frame the device cannot begin still ends the key frame, so keys do not pile up.
    if (!device || D3D_Failed(device->BeginScene())) {
      KEY_EndFrame();
      continue;
    }
    DEV_SetViewport(-1, -1);
    DEV_Clear(true, 0, 0, 0);
    RND_SetDefaults();
    if (s_splash.beforeHook) s_splash.beforeHook();
    if (g_Time.gameClock > s_splash.startDelay) {
      // The pictures run in order: the pre-splash while its timer lasts, then the logo until five
      // seconds, then the post-splash, then the loop ends. A picture that failed to load is passed
      // over.
      if (s_splash.preSplash && s_splash.preTimer > 0.0f) {
        DrawPicture("TEX_PRESPLASH", &s_splash.preTimer);
      } else if (s_splash.logoClock < 5.0f) {
        SPLASH_DrawLogo();
        if (g_Mouse.leftPressed) {
          g_Mouse.leftPressed = 0;
          // A click skips straight to the logo's end.
          s_splash.logoClock = 5.0f;
        }
      } else if (s_splash.postSplash && s_splash.postTimer > 0.0f) {
        DrawPicture("TEX_POSTSPLASH", &s_splash.postTimer);
      } else {
        done = true;
      }
    }
    if (s_splash.afterHook) s_splash.afterHook();
    device->EndScene();
    DEV_Present();
    // Keys typed here belong to the splash, not to the first screen.
    KEY_EndFrame();
  }
  return true;
}

void LOADING_Init() {
  LoadKept("TEX_LOADINGBACK");
  LoadKept("TEX_LOADINGBAR");
  LoadKept("TEX_LOGO01");
}

void LOADING_Draw(f32 progress) {
  D3dDevice* device = DEV_Device();
  if (!device || D3D_Failed(device->BeginScene())) return;
  APP_PumpMessages();
  MOUSE_Update();
  KEY_Modifiers();
  TIME_Update();
  DEV_SetViewport(-1, -1);
  DEV_Clear(true, 0, 0, 0);
  RND_SetDefaults();
  progress = Clamp(progress, 0.0f, 1.0f);

  DrawQuad("TEX_LOADINGBACK", 0, kBackDepth, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f);
  const i32 bar = TEX_Find("TEX_LOADINGBAR");
  QUAD_SetRect(0.38f, 0.55f, 0.62f, 0.71f);
  // The bar texture's upper half is drawn first as the whole bar.
  QUAD_SetUV(0.0f, 0.0f, 1.0f, 0.5f);
  QUAD_SetDepth(kFrontDepth);
  QUAD_SetColour(0.5f, 0.5f, 0.5f, 1.0f);
  RND_SetBlend(-1);
  RND_SetTexture(bar, 0);
  QUAD_Draw();
  QUAD_SetRect(0.38f, 0.55f, 0.38f + 0.24f * progress, 0.71f);
  // The fill narrows its texture range with progress so it is cut, not squeezed: at 0.5 it spans x
  // 0.38 to 0.50 with U 0 to 0.5.
  QUAD_SetUV(0.0f, 0.5f, progress, 1.0f);
  QUAD_Draw();
  // Depth, colour and blend carry over from the bar quads.
  QUAD_SetRect(0.15f, 0.24f, 0.85f, 0.7f);
  QUAD_SetUV(0.0f, 0.0f, 1.0f, 0.5f);
  RND_SetTexture(TEX_Find("TEX_LOGO01"), 0);
  QUAD_Draw();

  device->EndScene();
  DEV_Present();
  KEY_EndFrame();
}

void SPLASH_ForgetInput() {
  // A button still held counts as held, not as a new press; keys start afresh.
  g_Mouse.leftPrevious = g_Mouse.leftDown;
  g_Mouse.middlePrevious = g_Mouse.middleDown;
  g_Mouse.rightPrevious = g_Mouse.rightDown;
  g_Mouse.leftPressed = g_Mouse.middlePressed = g_Mouse.rightPressed = 0;
  // Presses no frame has seen yet go too; a release still due comes through.
  const u8 down[3] = {g_Mouse.leftDown, g_Mouse.middleDown, g_Mouse.rightDown};
  for (int b = 0; b < 3; b++) {
    g_Mouse.latch[b].presses = 0;
    // A button down now reports a release still to come unless its latch already shows it held.
    g_Mouse.latch[b].released = down[b] && !g_Mouse.latch[b].held;
  }
  g_Mouse.doubleClick = 0;
  g_Mouse.doubleClickTimer = 0.0f;
  // Clears the keys, so no key typed before this point reaches the next screen.
  KEY_EndFrame();
}

f32 SPLASH_LogoClock() { return s_splash.logoClock; }
