// User interface: its link to the engine: the two shared records, the command sender, the
// engine thread and the count of the commands that move the received slice.
#pragma once

#include <cstdint>

#include "engine/engine.hpp"
#include "engine/engine_command.hpp"
#include "engine/engine_params.hpp"
#include "engine/engine_state.hpp"

namespace koral {

struct EngineLink {
  SharedEngineState engine_state;
  SharedEngineParams engine_params;
  // Until a channel is opened its receiver is gone, so that sends fail and are dropped.
  CommandSender commands = make_channel<EngineCommand>().first;
  EngineThread engine_thread;
  // Start and SetCenter commands sent; the engine counts the ones it has taken, and until the
  // counts agree the published slice is the one being left.
  std::uint64_t starts_sent = 0;
  std::uint64_t last_start_sent = 0;  // the value of starts_sent when the last Start went out
  // A rule of this frame changed what the engine reads; the frame pushes once, at its end.
  bool params_changed = false;

  EngineLink() = default;
  EngineLink(const EngineLink&) = delete;
  EngineLink& operator=(const EngineLink&) = delete;
  // Closes the command channel, then waits for the engine thread to finish.
  ~EngineLink();

  // Rewrites every field of the shared parameters under one hold of their lock.
  void push(EngineParams params);
  // A Start, counted.
  void start(StartParams params);
  // A SetCenter, counted as a start: the slice moves.
  void set_center(double centre_hz);
  // A command that moves nothing; one the engine is gone for is dropped.
  void send(EngineCommand command);
  // Whether the engine has taken every Start and SetCenter sent.
  bool caught_up(std::uint64_t starts_taken) const { return starts_taken >= starts_sent; }
};

// Fresh shared records holding the values given, and a fresh channel; its receiving end is
// returned, for the engine thread or for a test that reads what was sent.
CommandReceiver open_link(EngineLink& link, EngineState state, EngineParams params);

}  // namespace koral
