#include "platform/gui_thread.hpp"

#ifdef _WIN32
#include <windows.h>
// after the system's base header, which the others need first
#include <objbase.h>
#endif

namespace koral {

#ifdef _WIN32

GuiThreadApartment::GuiThreadApartment()
    : ready_(
          SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}

GuiThreadApartment::~GuiThreadApartment() {
  if (ready_) CoUninitialize();
}

#else

GuiThreadApartment::GuiThreadApartment() = default;
GuiThreadApartment::~GuiThreadApartment() = default;

#endif

}  // namespace koral
