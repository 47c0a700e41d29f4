// The event test of selection walks: the Event Editor's filter when that
// window is in front, else the filter the front window installs. No window
// is in front in this build, so the test accepts every event.
#pragma once

using FrontEventTest = bool (*)();
FrontEventTest FrontWindowEventTest();
