// A Transport window of the default size on the headless window layer,
// with its port, a scheme colour table of black entries on a deep display,
// and counters that show the values a test gives them.
#pragma once
#include <gtest/gtest.h>

#include "platform/memory.h"
#include "platform/win/manager/window_ports.h"
#include "tests/platform/win/win_fixture.h"
#include "ui/colour_tables.h"
#include "ui/colours.h"
#include "ui/window_records.h"
#include "windows/transport_counters.h"

inline TransportCounterValues& ShownCounterValues() {
  static TransportCounterValues shown;
  return shown;
}
inline void GiveShownCounterValues(TransportCounterValues* out) { *out = ShownCounterValues(); }

class TransportWindowTest : public WinTest {
 public:
  static constexpr int32_t kWidth = 485, kHeight = 71;

 protected:
  void SetUp() override {
    WinTest::SetUp();
    window_ = CreateWindowEx(0, kPlainClass, "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, 0, 0, 0, nullptr);
    record_.window = window_;
    record_.port = TbPortCreateForWindow(window_, nullptr, 0);
    ASSERT_NE(record_.port, nullptr);
    gTransportWindow = &record_;
    Drain();
    gSchemeColorTable = TbHandleNewZeroed(kSchemeColorTableBytes);
    gScreenDepth = 32;
    gOptionBits |= kOptionColorDrawing;
    ShownCounterValues() = TransportCounterValues{12, 3, 7, 0, 4, 4, 1, 2, 3, 4, 5, 1200, 0, 0};
    gTransportCounterSource.GetCounterValues = GiveShownCounterValues;
    ReleaseCounterDrawing();
  }
  void TearDown() override {
    gTransportCounterSource.GetCounterValues = ReadTransportCounterValues;
    ReleaseCounterDrawing();
    TbHandleDispose(gSchemeColorTable);
    gSchemeColorTable = 0;
    gTransportWindow = nullptr;
    TbPortCurrentSet(nullptr);
    WinTest::TearDown();
  }

  HWND window_ = 0;
  WindowRecord record_;
};
