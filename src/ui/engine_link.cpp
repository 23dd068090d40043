#include "ui/engine_link.hpp"

#include <utility>

namespace koral {

EngineLink::~EngineLink() {
  // The last sender closes the channel; the engine finalises a running recording, stops the
  // source and the output, and ends.
  commands.release();
  engine_thread.join();
}

void EngineLink::push(EngineParams params) {
  // The old record, its watch list with it, is released under the lock as it is rewritten.
  engine_params.with([&](EngineParams& p) { p = std::move(params); });
}

void EngineLink::start(StartParams params) {
  last_start_sent = ++starts_sent;
  send(cmd::Start{std::move(params)});
}

void EngineLink::set_center(double centre_hz) {
  ++starts_sent;
  send(cmd::SetCenter{centre_hz});
}

void EngineLink::send(EngineCommand command) {
  (void)commands.send(std::move(command));  // the engine may be gone: ignored
}

CommandReceiver open_link(EngineLink& link, EngineState state, EngineParams params) {
  link.engine_state = SharedEngineState(std::move(state));
  link.engine_params = SharedEngineParams(std::move(params));
  auto [sender, receiver] = make_channel<EngineCommand>();
  link.commands = std::move(sender);
  return std::move(receiver);
}

}  // namespace koral
