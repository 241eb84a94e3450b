// The game in the browser: a WebGL2 canvas driven by the page's animation frames, the
// page's touches, motion sensor, vibration and storage as the platform (web_services.h),
// and the phone's page life (hidden tabs, lost GPU contexts) handled so play goes on.
//
// The page (web/index.html) sizes the canvas, fetches the packed assets before main runs,
// and calls the exported br_* functions below on resize, motion and page-life events.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/game_session.h"
#include "app/main_scene.h"
#include "app/web_audio.h"
#include "app/web_services.h"
#include "core/save_load_system.h"
#include "engine/analytics.h"
#include "engine/log.h"
#include "engine/world.h"
#include "render/gl.h"
#include "render/renderer.h"
#include "render/resolution_governor.h"
#include "ui/debug_tools.h"

#ifdef BR_WEB_TEST
#include <cstdio>
#include <limits>
#include <vector>

#include "battle/battle_stage.h"
#include "battle/enemy_pop_it.h"
#include "battle/pimple.h"
#include "content/mesh_gen.h"
#include "core/save_data.h"
#include "engine/camera.h"
#include "engine/mesh.h"
#include "engine/ui/rect_transform.h"
#include "ui/menu_ui.h"
#endif

namespace {

// A tab that comes back, or a long stall, must not arrive as one huge step.
constexpr float kMaxFrameTime = 0.1f;

struct WebApp {
  WebPreferenceStore prefs;
  ConsoleAnalytics analytics;
  eng::LocalSocial social;
  eng::LogWindow logWindow;
  eng::AssetDatabase assets{"assets"};
  WebHaptics haptics;
  ConsoleLogSink logSink;
  std::unique_ptr<eng::World> world;
  MainScene main;
  render::Renderer renderer;
  render::ResolutionGovernor resolution;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
  bool antialias = false;  // a multisampled canvas: the view is never drawn scaled

  int width = 1;  // canvas pixels
  int height = 1;
  bool hidden = false;
  bool paused = false;  // the page asks: a phone held sideways
  bool contextLost = false;
  bool gyroStarted = false;
  bool firstFrameShown = false;
  bool uncapped = false;  // test builds: no 60 fps cap, to measure the raw rate
  double lastFrameMs = -1.0;
  double nextFrameMs = 0.0;
  int mouseFinger = -1;  // the desktop browser's mouse acts as one finger while held
};

WebApp* app = nullptr;

// The page sizes the canvas's backing store at its CSS size times the device pixel ratio
// times this scale (web/index.html).
EM_JS(void, br_page_canvas_scale, (float scale), {
  Module['canvasScale'] = scale;
  if (Module['relayout']) Module['relayout']();
});

// In the browser the governor's scale sizes the canvas itself: the page's compositor then
// stretches fewer pixels, and the view and the HUD share one pass (a full-screen pass at a
// device pixel ratio of 3 costs about 3 ms in software GL, and a scaled view inside a
// full-size canvas needs three of them). It may come down to the page's CSS pixel size,
// never below; a multisampled canvas is only made where that size is the canvas's own, and
// then never scaled.
void UpdateResolutionLimits() {
  const double ratio = emscripten_get_device_pixel_ratio();
  app->resolution.SetLimits(app->antialias || ratio <= 1.0 ? 1.f : static_cast<float>(1.0 / ratio));
}

// Page CSS pixels from the canvas's top-left to canvas pixels with the origin at the
// bottom-left.
eng::Vec2 ToScreen(float x, float y) {
  double cssWidth = 0, cssHeight = 0;
  emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight);
  const float sx = cssWidth > 0 ? static_cast<float>(app->width / cssWidth) : 1.f;
  const float sy = cssHeight > 0 ? static_cast<float>(app->height / cssHeight) : 1.f;
  return eng::Vec2{x * sx, static_cast<float>(app->height) - y * sy};
}

EM_JS(void, br_page_fail, (const char* message), {
  if (Module['onFail']) Module['onFail'](UTF8ToString(message));
});
// A mark on the page's timeline (performance.mark), where start-up time goes.
EM_JS(void, br_page_mark, (const char* name), { performance.mark(UTF8ToString(name)); });

// The extensions the renderer may use: WebGL enables none unasked.
void EnableExtensions() {
  emscripten_webgl_enable_extension(app->context, "KHR_parallel_shader_compile");
}

EM_BOOL OnContextLost(int, const void*, void*) {
  eng::log::Warning("The WebGL context was lost; the game waits for it to come back");
  app->renderer.ContextLost();
  app->contextLost = true;
  web_audio::SetContextLost(true);
  return EM_TRUE;  // asks the browser to restore it
}

EM_BOOL OnContextRestored(int, const void*, void*) {
  emscripten_webgl_make_context_current(app->context);
  EnableExtensions();
  std::string error;
  if (!app->renderer.Init(error)) {
    eng::log::Error("The renderer cannot start again: " + error);
    return EM_TRUE;
  }
  eng::log::Info("The WebGL context is back; every GPU resource was made again");
  app->contextLost = false;
  web_audio::SetContextLost(false);
  app->lastFrameMs = -1.0;
  app->resolution.Restart(emscripten_get_now() / 1000.0);
  return EM_TRUE;
}

// Persists now: a save waiting in the save system's window first, then the store.
void SaveEverything() {
  if (SaveLoadSystem* sls = SaveLoadSystem::Instance(); sls && sls->needSave) sls->SaveData();
  app->prefs.Flush();
}

EM_JS(void, br_page_first_frame, (), {
  if (Module['onFirstFrame']) Module['onFirstFrame']();
});

EM_JS(void, br_page_start_gyro, (), {
  if (Module['startGyro']) Module['startGyro']();
});

void Tick() {
  if (app->hidden) return;
  const double now = emscripten_get_now();
  // Screens of 90 and 120 Hz call back more often than the game's rate: a frame is due
  // once the next slot of the target rate is less than a quarter period away, so the
  // average holds the target on any refresh rate.
  const int fps = app->world->targetFrameRate();
  if (fps > 0 && !app->uncapped) {
    const double period = 1000.0 / fps;
    if (app->lastFrameMs >= 0.0 && now < app->nextFrameMs - period * 0.25) return;
    app->nextFrameMs = std::max(app->nextFrameMs + period, now - period * 0.25);
    if (app->nextFrameMs > now + period) app->nextFrameMs = now + period;
  }
  const double interval = app->lastFrameMs < 0.0 ? 0.0 : (now - app->lastFrameMs) / 1000.0;
  float dt = app->lastFrameMs < 0.0 ? 1.f / 60.f : static_cast<float>(interval);
  app->lastFrameMs = now;
  dt = std::clamp(dt, 0.f, kMaxFrameTime);
  // Without a context nothing can be drawn, and a battle must not go on unseen.
  if (app->contextLost) return;

  eng::World& world = *app->world;
  // Paused, the game stands still but stays drawn under the page's message.
  if (app->paused && app->firstFrameShown) {
    app->renderer.Render(world, app->width, app->height);
    return;
  }
  world.Frame(dt);
  if (world.input().gyroEnabled() && !app->gyroStarted) {
    app->gyroStarted = true;
    br_page_start_gyro();
  }
  app->renderer.Render(world, app->width, app->height);
  if (!app->renderer.error().empty()) {
    eng::log::Error("The renderer cannot go on: " + app->renderer.error());
    br_page_fail("This browser cannot show the game: its WebGL 2 is missing a feature.");
    emscripten_cancel_main_loop();
    return;
  }
  if (app->firstFrameShown && app->resolution.Frame(now / 1000.0, interval, fps))
    br_page_canvas_scale(app->resolution.scale());
  if (!app->firstFrameShown) {
    app->firstFrameShown = true;
    br_page_mark("first frame");
    br_page_first_frame();
    // The sound output after the first frame: making the page's audio context takes tens
    // of milliseconds in a browser that has just started, and nothing is heard before the
    // first touch anyway. The mixer is set to its rate before a sound can play.
    web_audio::Open(world.audio());
  }
}

#ifdef BR_WEB_TEST
// A point low on a toy's face, where a road drawn over the toy shows first: on its middle
// line, a quarter of a unit above the outline's bottom, in the body's own space (the face is
// at z = 0.25).
bool LowFacePoint(const eng::Mesh* body, eng::Vec3& out) {
  using content::gen::Silhouette;
  if (!body) return false;
  const std::pair<const char*, Silhouette> kinds[] = {
      {"generated/popit_square", Silhouette::Square},
      {"generated/popit_circle", Silhouette::Circle},
      {"generated/popit_heart", Silhouette::Heart},
      {"generated/popit_star", Silhouette::Star}};
  for (const auto& [path, kind] : kinds) {
    if (body->path() != path) continue;
    const std::vector<eng::Vec2> outline = content::gen::Outline(kind);
    for (float y = 0.f; y < 2.5f; y += 0.02f) {
      bool inside = false;  // crossings of a ray to the right
      for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
        const eng::Vec2 a = outline[i], b = outline[j];
        if ((a.y > y) != (b.y > y) && 0.f < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
          inside = !inside;
      }
      if (inside) {
        out = eng::Vec3(0.f, y + 0.25f, 0.25f);
        return true;
      }
    }
  }
  return false;
}

// Test builds: every toy on screen as "toys":[{"at":[[x,y],...],"rgb":[[r,g,b],...]}],
// nearest first: `at` holds its lowest bubble still up and a point low on its face (the parts
// a wrongly drawn road covers first), `rgb` the 0..255 colours of its body's and that
// bubble's materials.
template <class Point>
void AppendToys(eng::World& world, Point& point, std::string& out) {
  out.append(",\"toys\":[");
  const eng::Camera* camera = eng::Camera::main();
  struct Toy {
    eng::Vec3 at;
    const eng::Material* body;
    const eng::Material* bubble;
    eng::Vec3 face{-1.f};
  };
  std::vector<Toy> toys;
  std::vector<EnemyPopIt*> enemies;
  for (const auto& scene : world.scenes()) {
    for (const eng::SceneObject* root : scene->roots()) root->GetComponentsInChildren(enemies);
  }
  for (const EnemyPopIt* enemy : enemies) {
    if (!camera || !enemy->isActiveAndEnabled()) continue;
    const auto* renderer = enemy->sceneObject().GetComponent<eng::MeshRenderer>();
    Toy toy{eng::Vec3(0.f, 1e9f, 0.f), renderer ? renderer->material() : nullptr, nullptr};
    for (const eng::Ref<Pimple>& ref : enemy->Pimples()) {
      const Pimple* p = ref.get();
      if (!p || !p->IsActive() || !p->isActiveAndEnabled()) continue;
      const eng::Vec3 at = camera->WorldToScreenPoint(p->transform().position());
      if (at.z <= 0.f || at.y >= toy.at.y) continue;
      const auto* skin = p->sceneObject().GetComponent<eng::SkinnedMeshRenderer>();
      toy = Toy{at, toy.body, skin ? skin->material() : nullptr};
    }
    const auto onScreen = [](eng::Vec3 p) {
      return p.z > 0.f && p.x >= 0.f && p.y >= 0.f && p.x <= app->width && p.y <= app->height;
    };
    if (toy.at.y > 1e8f || !onScreen(toy.at)) continue;
    const auto* filter = enemy->sceneObject().GetComponent<eng::MeshFilter>();
    eng::Vec3 local;
    if (filter && LowFacePoint(filter->sharedMesh(), local)) {
      const eng::Vec3 onFace =
          eng::Vec3(enemy->transform().LocalToWorldMatrix() * eng::Vec4(local, 1.f));
      const eng::Vec3 face = camera->WorldToScreenPoint(onFace);
      if (onScreen(face)) toy.face = face;
    }
    toys.push_back(toy);
  }
  std::sort(toys.begin(), toys.end(), [](const Toy& a, const Toy& b) { return a.at.z < b.at.z; });
  char buffer[64];
  for (size_t i = 0; i < toys.size(); ++i) {
    out.append(i ? ",{\"at\":[" : "{\"at\":[");
    point(toys[i].at.x, toys[i].at.y);
    if (toys[i].face.z > 0.f) {
      out.append(",");
      point(toys[i].face.x, toys[i].face.y);
    }
    out.append("],\"rgb\":[");
    bool first = true;
    for (const eng::Material* m : {toys[i].body, toys[i].bubble}) {
      if (!m) continue;
      std::snprintf(buffer, sizeof buffer, "%s[%d,%d,%d]", first ? "" : ",",
                    static_cast<int>(m->color.r * 255.f), static_cast<int>(m->color.g * 255.f),
                    static_cast<int>(m->color.b * 255.f));
      out.append(buffer);
      first = false;
    }
    out.append("]}");
  }
  out.append("]");
}
#endif

}  // namespace

extern "C" {

// The canvas's backing size in pixels and the page's safe-area insets in canvas pixels.
EMSCRIPTEN_KEEPALIVE void br_resize(int width, int height, float left, float top, float right,
                                    float bottom) {
  if (!app || width <= 0 || height <= 0) return;
  app->width = width;
  app->height = height;
  app->world->input().SetScreenSize(width, height);
  app->world->input().SetSafeArea(left, top, right, bottom);
  UpdateResolutionLimits();
}

// A finger from the page's passive touch listeners: phase 0 down, 1 moved, 2 up, 3
// cancelled; x and y in CSS pixels from the canvas's top-left.
EMSCRIPTEN_KEEPALIVE void br_touch(int phase, int id, float x, float y) {
  if (!app) return;
  eng::Input& input = app->world->input();
  const eng::Vec2 p = ToScreen(x, y);
  switch (phase) {
    case 0:
      input.TouchDown(id, p);
      break;
    case 1:
      input.TouchMove(id, p);
      break;
    case 2:
      input.TouchUp(id, p);
      break;
    default:
      input.TouchCancel(id);
      break;
  }
}

// The mouse mirrors the desktop window: the primary button (0) is finger 0, the others are
// the mouse's own buttons (the page numbers the right button 2). Phase 0 pressed, 1 moved,
// 2 released.
EMSCRIPTEN_KEEPALIVE void br_mouse(int phase, int button, float x, float y) {
  if (!app) return;
  eng::Input& input = app->world->input();
  const eng::Vec2 p = ToScreen(x, y);
  input.MouseMove(p);
  if (phase == 1) {
    if (app->mouseFinger >= 0) input.TouchMove(app->mouseFinger, p);
    return;
  }
  if (button == 0) {
    if (phase == 0 && app->mouseFinger < 0) {
      app->mouseFinger = 0;
      input.TouchDown(0, p);
    } else if (phase == 2 && app->mouseFinger >= 0) {
      app->mouseFinger = -1;
      input.TouchUp(0, p);
    }
  } else if (button == 1 || button == 2) {
    const int index = button == 2 ? 1 : 2;
    if (phase == 0) input.MouseButtonDown(index);
    if (phase == 2) input.MouseButtonUp(index);
  }
}

// The unbiased rotation rate in radians per second about the screen's x, y and z axes.
EMSCRIPTEN_KEEPALIVE void br_gyro(float x, float y, float z) {
  if (app) app->world->input().SetGyroRate(eng::Vec3{x, y, z});
}

// The page was hidden (1) or shown again (0); pagehide counts as hidden.
EMSCRIPTEN_KEEPALIVE void br_visibility(int hidden) {
  if (!app) return;
  if (hidden) {
    // Fingers cannot stay on a page that is gone.
    eng::Input& input = app->world->input();
    for (int i = 0; i < input.touchCount(); ++i) input.TouchCancel(input.GetTouch(i).fingerId);
    SaveEverything();
  }
  app->hidden = hidden != 0;
  web_audio::SetHidden(app->hidden);
  app->lastFrameMs = -1.0;  // the time away is not played
  app->resolution.Restart(emscripten_get_now() / 1000.0);
}

// The page pauses the game (1: a phone held sideways) or lets it go on (0). Fingers are
// lifted, and the time paused is not played.
EMSCRIPTEN_KEEPALIVE void br_pause(int paused) {
  if (!app || app->paused == (paused != 0)) return;
  if (paused) {
    eng::Input& input = app->world->input();
    for (int i = 0; i < input.touchCount(); ++i) input.TouchCancel(input.GetTouch(i).fingerId);
  }
  app->paused = paused != 0;
  web_audio::SetPaused(app->paused);
  app->lastFrameMs = -1.0;
  app->resolution.Restart(emscripten_get_now() / 1000.0);
}

#ifdef BR_WEB_TEST
// Test builds only: the state the browser test plays by, as JSON. Screen positions are page
// CSS pixels from the canvas's top-left, as a finger would touch them.
EMSCRIPTEN_KEEPALIVE const char* br_test_state() {
  static std::string out;
  out.clear();
  double cssWidth = 0, cssHeight = 0;
  emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight);
  const double toCssX = cssWidth / app->width;
  const double toCssY = cssHeight / app->height;
  char buffer[96];
  auto point = [&](float x, float y) {
    std::snprintf(buffer, sizeof buffer, "[%.1f,%.1f]", x * toCssX, (app->height - y) * toCssY);
    out.append(buffer);
  };
  eng::World& world = *app->world;
  out.append("{\"frame\":").append(std::to_string(world.frameCount()));
  out.append(",\"contextLost\":").append(app->contextLost ? "true" : "false");
  out.append(",\"hidden\":").append(app->hidden ? "true" : "false");
  out.append(",\"paused\":").append(app->paused ? "true" : "false");
  {
    char scale[200];
    std::snprintf(scale, sizeof scale,
                  ",\"scale\":%.4f,\"minScale\":%.4f,\"scaleChanges\":%d,\"lastScaleChange\":%.2f,"
                  "\"sceneSize\":[%d,%d],\"antialias\":%s,\"draws\":%d,\"triangles\":%d",
                  app->resolution.scale(), app->resolution.minScale(), app->resolution.changes(),
                  app->resolution.lastChange(), app->renderer.sceneWidth(),
                  app->renderer.sceneHeight(), app->antialias ? "true" : "false",
                  app->renderer.stats().drawCalls, app->renderer.stats().triangles);
    out.append(scale);
  }
  if (SaveLoadSystem* sls = SaveLoadSystem::Instance(); sls && sls->Data()) {
    out.append(",\"level\":").append(std::to_string(sls->Data()->Game.Level.Value()));
    out.append(",\"coins\":").append(std::to_string(sls->Data()->Game.Coins.Value()));
  }
  out.append(",\"scenes\":[");
  for (size_t i = 0; i < world.scenes().size(); ++i) {
    out.append(i ? ",\"" : "\"").append(world.scenes()[i]->name()).append("\"");
  }
  const DebugTools* tools = DebugTools::Instance();
  out.append("],\"tools\":").append(tools && tools->shown() ? "true" : "false");
  out.append(",\"pimples\":[");
  if (const eng::Camera* camera = eng::Camera::main()) {
    std::vector<Pimple*> pimples;
    for (const auto& scene : world.scenes()) {
      for (const eng::SceneObject* root : scene->roots()) root->GetComponentsInChildren(pimples);
    }
    // Nearest first: the enemy closest to the player is the one attacking.
    std::vector<eng::Vec3> seen;
    for (const Pimple* p : pimples) {
      if (!p->IsActive() || !p->isActiveAndEnabled()) continue;
      const eng::Vec3 at = camera->WorldToScreenPoint(p->transform().position());
      if (at.z <= 0.f || at.x < 0.f || at.y < 0.f || at.x > app->width || at.y > app->height)
        continue;
      seen.push_back(at);
    }
    std::sort(seen.begin(), seen.end(),
              [](const eng::Vec3& a, const eng::Vec3& b) { return a.z < b.z; });
    for (size_t i = 0; i < seen.size(); ++i) {
      if (i) out.append(",");
      point(seen[i].x, seen[i].y);
    }
  }
  out.append("]");
  AppendToys(world, point, out);
  if (MenuUI* menu = MenuUI::Instance(); menu && menu->winUI) {
    const WinUI& win = *menu->winUI;
    out.append(",\"win\":").append(win.sceneObject().activeInHierarchy() ? "true" : "false");
    const bool lost = menu->loseUI && menu->loseUI->sceneObject().activeInHierarchy();
    out.append(",\"lose\":").append(lost ? "true" : "false");
    if (win.button && win.button->IsInteractable()) {
      if (const auto* rect = win.button->sceneObject().GetComponent<eng::ui::RectTransform>()) {
        const eng::Vec2 c = rect->ScreenRect(world.input().screenSize()).center();
        out.append(",\"next\":");
        point(c.x, c.y);
        const eng::SceneObject* hit = world.eventSystem().Raycast(c);
        out.append(",\"nextHit\":\"").append(hit ? hit->name() : "").append("\"");
      }
    }
  }
  out.append("}");
  return out.c_str();
}

EMSCRIPTEN_KEEPALIVE void br_test_uncapped(int uncapped) {
  if (app) app->uncapped = uncapped != 0;
}

// The battles of the loaded levels go on however many attacks land: untouched, level 10's
// first battle is lost within seconds, and a frame-rate measurement would time the lose panel
// instead of the battle.
EMSCRIPTEN_KEEPALIVE void br_test_endless() {
  if (!app) return;
  std::vector<BattleStage*> stages;
  for (const auto& scene : app->world->scenes()) {
    for (const eng::SceneObject* root : scene->roots()) root->GetComponentsInChildren(stages);
  }
  for (BattleStage* stage : stages) stage->_attacksToLoose = std::numeric_limits<int>::max();
}

// The sound output's figures (web_audio.h, Figure).
EMSCRIPTEN_KEEPALIVE double br_test_audio(int what) {
  return web_audio::Figure(what);
}
#endif

}  // extern "C"

// The packed assets the page fetched before main: their size, and a copy into `out`.
EM_JS(int, br_pack_size, (),
      { return Module['packedAssets'] ? Module['packedAssets'].length : -1; });
EM_JS(void, br_pack_take, (char* out), {
  HEAPU8.set(Module['packedAssets'], out);
  Module['packedAssets'] = null;
});
// Whether the page was opened with ?qa: only then does a three-finger tap open the
// tester's tools, which a multi-finger game would otherwise open by accident.
EM_JS(int, br_page_wants_qa, (),
      { return new URLSearchParams(location.search).has('qa') ? 1 : 0; });
// The page's fixed scale of the view (its "scale" query), or 0 to let frame times choose.
EM_JS(float, br_page_fixed_scale, (), { return Module['sceneScale'] || 0; });
EM_JS(void, br_page_ready, (), {
  if (Module['onReady']) Module['onReady']();
});

int main() {
  const double mainStart = emscripten_get_now();
  br_page_mark("main");
  app = new WebApp();
  eng::log::RemoveSink(eng::log::DefaultSink());
  eng::log::AddSink(&app->logSink);

  const int packSize = br_pack_size();
  std::string pack;
  std::string error;
  if (packSize >= 0) {
    pack.resize(static_cast<size_t>(packSize));
    br_pack_take(pack.data());
  }
  if (packSize < 0 || !MountPackedAssets(pack, app->assets, error)) {
    eng::log::Error("The game's assets did not arrive: " + error);
    br_page_fail("The game's files did not load. Reload the page to try again.");
    return 0;
  }
  pack = std::string();

  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  attrs.majorVersion = 2;
  attrs.minorVersion = 0;
  attrs.alpha = EM_FALSE;
  attrs.depth = EM_TRUE;
  attrs.stencil = EM_FALSE;
  // Multisampling only where the canvas has no more pixels than the page's layout: at a
  // device pixel ratio above 1 there are pixels enough, and the view must be free to scale.
  // (The page makes the context first, by the same rule.)
  {
    int w = 0, h = 0;
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_canvas_element_size("#canvas", &w, &h);
    emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight);
    app->antialias = w > 0 && cssWidth > 0 && w <= cssWidth * 1.01;
  }
  attrs.antialias = app->antialias ? EM_TRUE : EM_FALSE;
  attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_LOW_POWER;
  app->context = emscripten_webgl_create_context("#canvas", &attrs);
  if (app->context <= 0) {
    br_page_fail("This browser cannot show the game: it needs WebGL 2.");
    return 0;
  }
  emscripten_webgl_make_context_current(app->context);
  EnableExtensions();
  // The page may have made the context already (web/index.html), with its own choice.
  EmscriptenWebGLContextAttributes made;
  if (emscripten_webgl_get_context_attributes(app->context, &made) == EMSCRIPTEN_RESULT_SUCCESS)
    app->antialias = made.antialias;
  const double contextReady = emscripten_get_now();
  br_page_mark("context");

  RegisterEverything();
  app->world = std::make_unique<eng::World>(eng::Services{
      &app->prefs, &app->analytics, &app->social, &app->logWindow, &app->assets, &app->haptics});
  int w = 0, h = 0;
  emscripten_get_canvas_element_size("#canvas", &w, &h);
  app->width = std::max(w, 1);
  app->height = std::max(h, 1);
  app->world->input().SetScreenSize(app->width, app->height);
  UpdateResolutionLimits();
  app->resolution.Fix(br_page_fixed_scale());
  br_page_canvas_scale(app->resolution.scale());

  // The shaders compile while the main scene loads; the first frame waits for those it
  // draws with.
  if (!app->renderer.Init(error)) {
    eng::log::Error("The renderer cannot start: " + error);
    br_page_fail("This browser cannot show the game: its WebGL 2 is missing a feature.");
    return 0;
  }
  // The first frame goes out without the sprites drawn in code; they follow within a few
  // milliseconds of each frame, under the game's own cover.
  app->renderer.DeferSprites(6.0);
  const double loadStart = emscripten_get_now();
  br_page_mark("shaders started");
  app->main = LoadMainScene(*app->world);
  br_page_mark("main scene");
  // Where the start-up time goes, in ms since navigation.
  const auto ms = [](double t) { return std::to_string(static_cast<int>(t)); };
  eng::log::Info("Started: main at " + ms(mainStart) + " ms, WebGL context at " + ms(contextReady) +
                 ", shaders started at " + ms(loadStart) + ", main scene at " +
                 ms(emscripten_get_now()));
  if (!app->main.game || !app->main.saveSystem) {
    br_page_fail("The game did not start; the console says why.");
    return 0;
  }
  if (DebugTools* tools = DebugTools::Instance(); tools && !br_page_wants_qa()) {
    tools->threeFingerTap = false;
  }

  emscripten_set_webglcontextlost_callback("#canvas", nullptr, EM_TRUE, OnContextLost);
  emscripten_set_webglcontextrestored_callback("#canvas", nullptr, EM_TRUE, OnContextRestored);

  br_page_ready();
  emscripten_set_main_loop(Tick, 0, EM_FALSE);
  // The first frame now rather than at the next animation frame.
  Tick();
  return 0;
}
