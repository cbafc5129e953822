// A machine where no sound device opens: the program says so once, in its own words, and
// the sound system's own error lines stay out of the user's way.
#include <gtest/gtest.h>

#include <string>

#include "tests/console/ProbeRun.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(SoundOffTest, OneNoticeAndNoLinesOfTheSoundSystem) {
  const korali::testing::TempFolder home("sound-off");
  ASSERT_TRUE(home.created());
  const korali::testing::ProbeRun probe(home);
  // ALSA with no card behind it (as in a container) prints "ALSA lib ..." lines unless told not to.
  const std::string errors = korali::testing::commandOutput(
      "env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME=" + home.path().string() +
      " KORALI_CONSOLE=headless KORALI_AUDIO=sdl SDL_AUDIODRIVER=alsa AUDIODEV=korali-no-such-device " +
      probe.command("sound") + " </dev/null 2>&1 >/dev/null");
  EXPECT_EQ(errors.find("ALSA lib"), std::string::npos) << errors;
  EXPECT_EQ(errors, "korali: Som desligado: nenhum dispositivo de som abriu");
}

}  // namespace
