#pragma once
// A borderless test window in the programs' manner, for the GUI tests under Wine: a black
// title strip with the product title bitmap, a move zone over it that drags the window as
// the programs' own does, and lines of text below. It reports to files in a folder so a
// script driving it with real X input can check what happened:
//   ready  "left top width height" of the window once it is painted;
//   moved  the same after each drag of the title strip that moved it (rewritten each time);
//   done   written by the script to close the window without a key.
// Escape closes it as a key typed into it: the result is then 0.
#include <cstdint>
#include <string>
#include <vector>

namespace os::win32 {
struct ProbeWindowLayout {
  std::u16string title;                 // window text, found by xdotool search --name
  std::uint32_t titleBitmap = 0;        // bitmap resource shown at the strip's left, 0 = none
  std::vector<std::u16string> lines;    // drawn under the strip, one per row
  int clientWidth = 480;
  int clientHeight = 240;
};

// Runs the window until Escape (0), the done file (3) or two minutes without either (2);
// 1 when it could not be made.
int RunProbeWindow(const ProbeWindowLayout& layout, const std::string& folder);
}  // namespace os::win32
