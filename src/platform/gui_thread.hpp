// Thin platform layer: what the system needs of the thread that runs the window before it
// shows a file dialog or lists the sound cards.
#pragma once

namespace koral {

// Held by the GUI thread for as long as it runs the window. On Windows it makes the thread a
// single-threaded COM apartment, which the common file dialogs and the audio device lists
// need; elsewhere it does nothing.
class GuiThreadApartment {
 public:
  GuiThreadApartment();
  ~GuiThreadApartment();
  GuiThreadApartment(const GuiThreadApartment&) = delete;
  GuiThreadApartment& operator=(const GuiThreadApartment&) = delete;

  // False when the thread was already in another kind of apartment.
  bool ready() const { return ready_; }

 private:
  bool ready_ = true;
};

}  // namespace koral
