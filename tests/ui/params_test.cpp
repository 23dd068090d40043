/*
 * Checks that the engine's parameters are rebuilt from the Settings: fields are set to
 * recognisable values, params_changed is raised, and b.params() is compared with them. Muting is
 * also checked directly on engine_params_from.
 */
#include "ui/params.hpp"

#include <gtest/gtest.h>

#include "bare_app.hpp"

namespace koral {
namespace {

TEST(PushParams, RewritesEveryFieldFromTheSettings) {
  test::BareApp b;
  Settings& s = b.app.settings;
  s.rx_hz = 7012345.5;
  s.filter_bw = 250.0f;
  s.pitch = 650.0f;
  s.volume = 0.8f;
  s.nb = true;
  s.anticlick = false;
  s.blind = true;
  s.cw_only = true;
  s.band_plan = 2;
  s.adaptive_decoders = false;
  s.max_decoders = 7;
  s.watch_list = "// mine\nik2xyz\n  dl1abc // friend\n";
  b.app.running = false;
  // A leftover entry that must vanish: the list is replaced, not added to.
  b.app.engine.engine_params.with([](EngineParams& p) { p.watch_calls = {"OLD"}; });
  // Raised by hand, because the test writes to the settings directly.
  b.app.engine.params_changed = true;
  const EngineParams p = b.params();
  // Comments and blanks are stripped and the calls put in capitals; a line holding just a comment
  // gives no entry.
  EXPECT_EQ(p.watch_calls, (std::vector<std::string>{"IK2XYZ", "DL1ABC"}));
  EXPECT_EQ(p.rx_hz, 7012345.5);
  EXPECT_EQ(p.filter_bw, 250.0f);
  EXPECT_EQ(p.pitch, 650.0f);
  EXPECT_EQ(p.volume, 0.8f);
  EXPECT_FALSE(p.mute);
  EXPECT_TRUE(p.nb);
  EXPECT_FALSE(p.anticlick);
  EXPECT_TRUE(p.blind);
  EXPECT_TRUE(p.cw_only);
  EXPECT_EQ(p.band_plan, 2u);
  // The set limit counts only while adaptive_decoders is off.
  EXPECT_EQ(p.max_decoders, 7u);
  EXPECT_FALSE(p.running);

  s.adaptive_decoders = true;
  b.app.engine.params_changed = true;
  EXPECT_EQ(b.params().max_decoders, 120u);  // whatever max_decoders says
}

TEST(PushParams, ScreenshotModeIsAlwaysMuted) {
  test::BareApp b;
  b.app.settings.mute = false;
  b.app.screenshot = ScreenshotState{.path = "shot.png"};
  b.app.engine.params_changed = true;
  EXPECT_TRUE(b.params().mute);
  // With mute off in the settings, the last argument alone decides.
  EXPECT_TRUE(engine_params_from(b.app.settings, true, true).mute);
  EXPECT_FALSE(engine_params_from(b.app.settings, true, false).mute);
}

}  // namespace
}  // namespace koral
