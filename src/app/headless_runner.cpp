#include "app/headless_runner.h"

#include "app/game_session.h"
#include "core/save_document.h"
#include "core/save_load_system.h"
#include "game/game_c.h"

int RunHeadless(GameSession& session, const AppOptions& options, std::FILE* out) {
  eng::World& world = session.world();
  GameC* game = session.main().game;
  game->OnLevelStart.Subscribe([out](int level) {
    std::fprintf(out, "  level start: saved index %d, shown as level %d\n", level, level + 1);
  });
  game->OnLevelEnd.Subscribe(
      [out](bool win) { std::fprintf(out, "  level end: %s\n", win ? "win" : "loss"); });

  const int frames = options.frames > 0 ? options.frames : 120;
  const float dt = 1.f / 60.f;
  for (int frame = 0; frame < frames; ++frame) world.Frame(dt);
  session.Quit();

  std::fprintf(out, "analytics events:\n");
  for (const eng::ProgressionRecord& e : session.analytics().Events()) {
    std::fprintf(out, "  %s", eng::ToString(e.status));
    for (const std::string& p : e.progression) std::fprintf(out, " %s", p.c_str());
    std::fprintf(out, "\n");
  }
  std::fprintf(out, "saved document: %s\n", SaveDocument::Write(SLS::Data()).c_str());
  std::fprintf(out, "frames: %llu\n", static_cast<unsigned long long>(world.frameCount()));
  return 0;
}
