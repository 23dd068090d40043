#include <windows.h>
// after the system's base header, which the others need first
#include <gtest/gtest.h>
#include <objbase.h>

#include <thread>

#include "platform/gui_thread.hpp"

namespace koral {
namespace {

// The apartment the calling thread is in, as the system reports it.
APTTYPE apartment_type() {
  APTTYPE type{};
  APTTYPEQUALIFIER qualifier{};
  if (FAILED(CoGetApartmentType(&type, &qualifier))) return APTTYPE_CURRENT;
  return type;
}

TEST(GuiThreadApartment, MakesTheThreadASingleThreadedApartmentForItsLife) {
  std::thread([] {
    {
      const GuiThreadApartment apartment;
      EXPECT_TRUE(apartment.ready());
      const APTTYPE type = apartment_type();
      EXPECT_TRUE(type == APTTYPE_STA || type == APTTYPE_MAINSTA) << type;
    }
    EXPECT_EQ(apartment_type(), APTTYPE_CURRENT);  // not initialised any more
  }).join();
}

TEST(GuiThreadApartment, AThreadAlreadyInTheSharedApartmentIsNotReady) {
  std::thread([] {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    {
      const GuiThreadApartment apartment;
      EXPECT_FALSE(apartment.ready());
      EXPECT_EQ(apartment_type(), APTTYPE_MTA);
    }
    CoUninitialize();
  }).join();
}

}  // namespace
}  // namespace koral
