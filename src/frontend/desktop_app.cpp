#include "frontend/desktop_app.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/autoplay_bot.h"
#include "app/desktop_audio.h"
#include "app/game_session.h"
#include "engine/log.h"
#include "engine/ui/input_field.h"
#include "frontend/screenshot.h"
#include "render/gl.h"
#include "render/renderer.h"
#include "render/resolution_governor.h"
#include "ui/debug_tools.h"

namespace {

constexpr int kWindowWidth = 540;
constexpr int kWindowHeight = 960;
// A long stall (a dragged window, a debugger) must not arrive as one huge step.
constexpr float kMaxFrameTime = 0.1f;

// What the window's callbacks need; GLFW hands it back through the user pointer.
struct WindowState {
  eng::Input* input = nullptr;
  DesktopAudio* audio = nullptr;
  GLFWwindow* window = nullptr;
  bool fingerDown = false;
  int framebufferWidth = 0;
  int framebufferHeight = 0;
  bool debugToggleRequested = false;
  std::string typed;  // characters typed since the last frame
  int erased = 0;     // backspaces since the last frame
};

WindowState& StateOf(GLFWwindow* window) {
  return *static_cast<WindowState*>(glfwGetWindowUserPointer(window));
}

// Window coordinates (top-left origin, screen units) to framebuffer pixels with the origin
// at the bottom-left, as the game's input wants.
eng::Vec2 ToScreen(GLFWwindow* window, double x, double y) {
  int ww = 0, wh = 0, fw = 0, fh = 0;
  glfwGetWindowSize(window, &ww, &wh);
  glfwGetFramebufferSize(window, &fw, &fh);
  const float sx = ww > 0 ? static_cast<float>(fw) / static_cast<float>(ww) : 1.f;
  const float sy = wh > 0 ? static_cast<float>(fh) / static_cast<float>(wh) : 1.f;
  return eng::Vec2{static_cast<float>(x) * sx, static_cast<float>(fh) - static_cast<float>(y) * sy};
}

eng::Vec2 CursorScreen(GLFWwindow* window) {
  double x = 0, y = 0;
  glfwGetCursorPos(window, &x, &y);
  return ToScreen(window, x, y);
}

void OnCursor(GLFWwindow* window, double x, double y) {
  WindowState& s = StateOf(window);
  const eng::Vec2 p = ToScreen(window, x, y);
  s.input->MouseMove(p);
  if (s.fingerDown) s.input->TouchMove(0, p);
}

void OnButton(GLFWwindow* window, int button, int action, int) {
  WindowState& s = StateOf(window);
  const eng::Vec2 p = CursorScreen(window);
  s.input->MouseMove(p);
  if (button == GLFW_MOUSE_BUTTON_LEFT) {
    // The primary button is a finger on the glass.
    if (action == GLFW_PRESS && !s.fingerDown) {
      s.fingerDown = true;
      s.input->TouchDown(0, p);
    } else if (action == GLFW_RELEASE && s.fingerDown) {
      s.fingerDown = false;
      s.input->TouchUp(0, p);
    }
  } else if (button == GLFW_MOUSE_BUTTON_RIGHT || button == GLFW_MOUSE_BUTTON_MIDDLE) {
    const int index = button == GLFW_MOUSE_BUTTON_RIGHT ? 1 : 2;
    if (action == GLFW_PRESS) s.input->MouseButtonDown(index);
    if (action == GLFW_RELEASE) s.input->MouseButtonUp(index);
  }
}

void OnKey(GLFWwindow* window, int key, int, int action, int) {
  if (action != GLFW_PRESS) return;
  if (key == GLFW_KEY_ESCAPE) glfwSetWindowShouldClose(window, GLFW_TRUE);
  if (key == GLFW_KEY_F1 || key == GLFW_KEY_GRAVE_ACCENT)
    StateOf(window).debugToggleRequested = true;
}

void OnChar(GLFWwindow* window, unsigned int codepoint) {
  // The only text field is the tester's level box: printable ASCII is all it needs.
  if (codepoint >= 32 && codepoint < 127)
    StateOf(window).typed.push_back(static_cast<char>(codepoint));
}

void OnFramebufferSize(GLFWwindow* window, int width, int height) {
  WindowState& s = StateOf(window);
  s.framebufferWidth = width;
  s.framebufferHeight = height;
  if (width > 0 && height > 0) s.input->SetScreenSize(width, height);
}

void OnFocus(GLFWwindow* window, int focused) {
  // A finger cannot stay on the glass while the window is gone.
  WindowState& s = StateOf(window);
  if (!focused && s.fingerDown) {
    s.fingerDown = false;
    s.input->TouchCancel(0);
  }
}

// An iconified window is out of sight and out of hearing; the game itself goes on.
void OnIconify(GLFWwindow* window, int iconified) {
  if (DesktopAudio* audio = StateOf(window).audio) audio->SetPaused(iconified == GLFW_TRUE);
}

// The tester's key: shows or hides the debug tools (QA console, log window, frame rate).
void ToggleDebugTools() {
  if (DebugTools* tools = DebugTools::Instance()) tools->Toggle();
}

// Keys go to the text field of the tools while they are shown (the QA console's level box);
// the grave key that toggles the tools is not text.
void DeliverTyping(eng::World& world, WindowState& state) {
  DebugTools* tools = DebugTools::Instance();
  const bool anything = !state.typed.empty() || state.erased > 0;
  eng::ui::InputField* field =
      anything && tools && tools->shown() ? world.FindFirst<eng::ui::InputField>() : nullptr;
  if (field) {
    for (; state.erased > 0 && !field->text.empty(); --state.erased) field->text.pop_back();
    for (char c : state.typed) {
      if (c != '`') field->text.push_back(c);
    }
  }
  state.typed.clear();
  state.erased = 0;
}

double Percentile(std::vector<double> values, double q) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const size_t i =
      std::min(values.size() - 1, static_cast<size_t>(q * static_cast<double>(values.size())));
  return values[i];
}

}  // namespace

int RunDesktop(GameSession& session, const AppOptions& options, std::FILE* out) {
  glfwSetErrorCallback([](int, const char*) {});
  if (!glfwInit()) {
    std::fprintf(stderr,
                 "No display to open the game's window on: try 'make demo' (headless autoplay) "
                 "or 'make web' (the browser build).\n");
    return kNoDisplayExitCode;
  }
  glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
  glfwWindowHint(GLFW_DEPTH_BITS, 24);
  GLFWwindow* window =
      glfwCreateWindow(kWindowWidth, kWindowHeight, "bubbleride", nullptr, nullptr);
  if (!window) {
    glfwTerminate();
    std::fprintf(stderr,
                 "Cannot open an OpenGL ES 3.0 window here: try 'make demo' (headless autoplay) "
                 "or 'make web' (the browser build).\n");
    return kNoDisplayExitCode;
  }
  glfwMakeContextCurrent(window);
  // The loop paces itself to the game's target rate; the swap must not wait on top of it.
  glfwSwapInterval(0);

  eng::World& world = session.world();
  WindowState state;
  state.input = &world.input();
  state.window = window;
  glfwSetWindowUserPointer(window, &state);
  glfwSetCursorPosCallback(window, OnCursor);
  glfwSetMouseButtonCallback(window, OnButton);
  glfwSetKeyCallback(window, OnKey);
  glfwSetCharCallback(window, OnChar);
  glfwSetFramebufferSizeCallback(window, OnFramebufferSize);
  glfwSetWindowFocusCallback(window, OnFocus);
  glfwSetWindowIconifyCallback(window, OnIconify);
  glfwGetFramebufferSize(window, &state.framebufferWidth, &state.framebufferHeight);
  world.input().SetScreenSize(state.framebufferWidth, state.framebufferHeight);

  // The bot plays through the same input the mouse feeds (its own finger id).
  if (options.autoplay) AutoplayBot::Attach(world, AutoplayBot::Settings{});

  // Without a device the game runs silent (one log line); the mixer mixes all the same.
  DesktopAudio audio;
  audio.Open(world.audio());
  state.audio = &audio;

  render::Renderer renderer;
  std::string error;
  // Every shader is waited for here, so one that does not build stops the start.
  if (!renderer.Init(error) || !renderer.Finish(error)) {
    eng::log::Error("The renderer cannot start: " + error);
    glfwDestroyWindow(window);
    glfwTerminate();
    return 1;
  }

  // A run of a fixed number of frames (screenshots, measurements) steps exactly 1/60 s per
  // frame so that it shows the same moment on every machine, at full resolution.
  const bool fixedRun = options.frames > 0;
  // The 3D view's scale follows the frame times as in the browser; it may come down to the
  // window's own size in screen units (a high-density screen), so on most screens it stays 1.
  render::ResolutionGovernor resolution;
  const auto updateLimits = [&] {
    int ww = 0, wh = 0;
    glfwGetWindowSize(window, &ww, &wh);
    resolution.SetLimits(state.framebufferWidth > 0 && ww > 0
                             ? static_cast<float>(ww) / static_cast<float>(state.framebufferWidth)
                             : 1.f);
  };
  updateLimits();
  if (fixedRun) resolution.Fix(1.f);
  int limitsWidth = state.framebufferWidth;
  using Clock = std::chrono::steady_clock;
  std::vector<double> workMs;
  workMs.reserve(fixedRun ? static_cast<size_t>(options.frames) : 4096);
  auto last = Clock::now();
  auto deadline = last;
  int frame = 0;
  int exitCode = 0;
  while (!glfwWindowShouldClose(window)) {
    glfwPollEvents();
    const auto now = Clock::now();
    const auto previous = last;
    float dt = std::chrono::duration<float>(now - last).count();
    last = now;
    if (fixedRun) dt = 1.f / 60.f;
    dt = std::min(dt, kMaxFrameTime);

    if (state.debugToggleRequested) {
      state.debugToggleRequested = false;
      ToggleDebugTools();
    }
    DeliverTyping(world, state);
    const auto workStart = Clock::now();
    world.Frame(dt);
    if (state.framebufferWidth != limitsWidth) {
      limitsWidth = state.framebufferWidth;
      updateLimits();
    }
    renderer.Render(world, state.framebufferWidth, state.framebufferHeight, resolution.scale());
    resolution.Frame(std::chrono::duration<double>(now.time_since_epoch()).count(),
                     std::chrono::duration<double>(now - previous).count(),
                     world.targetFrameRate());
    ++frame;
    audio.Pump();  // the frame's sound leaves now, before the swap and the wait
    const bool lastFrame = fixedRun && frame >= options.frames;
    if (lastFrame && !options.screenshot.empty()) {
      glFinish();
      if (!WriteScreenshot(options.screenshot, state.framebufferWidth, state.framebufferHeight,
                           error)) {
        eng::log::Error(error);
        exitCode = 1;
      } else {
        std::fprintf(out, "screenshot: %s (%d x %d, frame %d)\n",
                     options.screenshot.string().c_str(), state.framebufferWidth,
                     state.framebufferHeight, frame);
      }
    }
    glfwSwapBuffers(window);
    workMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - workStart).count());
    if (lastFrame) break;

    // Sleep to the next frame of the target rate; a late frame starts the next at once.
    const int fps = world.targetFrameRate() > 0 ? world.targetFrameRate() : 60;
    deadline +=
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
    const auto after = Clock::now();
    if (deadline > after) {
      std::this_thread::sleep_until(deadline);
    } else {
      deadline = after;
    }
  }

  if (!workMs.empty()) {
    std::fprintf(out,
                 "frames: %d, frame work (simulation + draw + swap): median %.2f ms, p99 %.2f ms\n",
                 frame, Percentile(workMs, 0.5), Percentile(workMs, 0.99));
  }
  session.Quit();
  renderer.Release();
  glfwDestroyWindow(window);
  glfwTerminate();
  return exitCode;
}
