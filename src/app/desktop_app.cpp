/*
 * Ignores its arguments, prints one hint to stderr, returns kNoDisplayExitCode.
 */
#include "app/desktop_app.h"

#include "app/game_session.h"

int RunDesktop(GameSession&, const AppOptions&, std::FILE*) {
  std::fprintf(stderr, "No window yet; run with --headless\n");
  return kNoDisplayExitCode;
}
