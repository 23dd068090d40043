// An application record whose engine link has no thread: the test keeps the receiving end of
// its command channel, for the rules that move the receive frequency and the view.
#pragma once

#include <variant>
#include <vector>

#include "support/temp_dir.hpp"
#include "ui/app.hpp"
#include "ui/params.hpp"

namespace koral::test {

struct BareApp {
  TempDir dir;
  App app;
  CommandReceiver sent = open_link(app.engine, EngineState{}, EngineParams{});

  BareApp() {
    app.settings = default_settings(dir.path());
    app.settings_dialog.settings_edit = app.settings;
    app.settings_dialog.settings_opened = app.settings;
    app.data_dir = dir.path();
    app.view.view_hz_per_px = app.settings.hz_per_px;
  }

  // Every command sent so far, in order.
  std::vector<EngineCommand> commands() {
    std::vector<EngineCommand> out;
    EngineCommand c;
    while (sent.try_recv(c) == RecvStatus::item) out.push_back(std::move(c));
    return out;
  }

  // The engine's parameters after the frame's push.
  EngineParams params() {
    push_params(app);
    return app.engine.engine_params.copy();
  }
};

}  // namespace koral::test
