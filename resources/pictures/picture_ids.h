#pragma once
// Resource numbers of the programs' pictures. tools/pictures_gen.py reads this file to
// learn which number each picture it draws carries, so a number is written only here.
//
// Bitmaps are 32-bit, bottom-up DIBs with straight (not premultiplied) alpha in the fourth
// byte; opaque pictures have alpha 255 everywhere, and the colour of a transparent pixel
// is the background the picture is drawn for, so a blit that ignores alpha still looks
// right there. Icons hold 32-bit images with their AND masks.
#include <cstdint>

namespace pic {
// Bitmaps of the main program; the uninstaller carries the title and the message icons too.
inline constexpr std::uint32_t kCheckBoxChecked = 21201;
inline constexpr std::uint32_t kCheckBoxCheckedDisabled = 21202;
inline constexpr std::uint32_t kCheckBoxUnchecked = 21203;
inline constexpr std::uint32_t kCheckBoxUncheckedDisabled = 21204;
inline constexpr std::uint32_t kCheckBoxThird = 21205;
inline constexpr std::uint32_t kCheckBoxThirdDisabled = 21206;
inline constexpr std::uint32_t kMessageInformation = 21210;
inline constexpr std::uint32_t kMessageWarning = 21211;
inline constexpr std::uint32_t kMessageError = 21212;
inline constexpr std::uint32_t kMessageQuestion = 21213;
inline constexpr std::uint32_t kProductTitle = 21300;
inline constexpr std::uint32_t kProductLogo = 21304;
inline constexpr std::uint32_t kAboutArtwork = 21400;
inline constexpr std::uint32_t kSetupButton = 21402;
inline constexpr std::uint32_t kHelpButton = 21405;
inline constexpr std::uint32_t kAboutButton = 21408;
inline constexpr std::uint32_t kMinimiseButton = 21410;
inline constexpr std::uint32_t kBanner = 21420;
inline constexpr std::uint32_t kResizeGrip = 21422;
inline constexpr std::uint32_t kTransferArrow1 = 21423;
inline constexpr std::uint32_t kTransferArrow2 = 21424;
inline constexpr std::uint32_t kTransferArrow3 = 21425;
inline constexpr std::uint32_t kTransferArrow4 = 21426;
inline constexpr std::uint32_t kMenuButtonHot = 21427;
inline constexpr std::uint32_t kMenuButtonNormal = 21428;
inline constexpr std::uint32_t kMenuButtonDisabled = 21429;
inline constexpr std::uint32_t kPortIndicator = 21430;

// Icons. Each executable's own icon comes first, so the shell shows it for the file.
inline constexpr std::uint32_t kProgramIcon = 1;
// The main program's state icons, in the order of their index: no clone possible, two dock
// disks ready, clone running.
inline constexpr std::uint32_t kStateIconIdle = 21500;
inline constexpr std::uint32_t kStateIconReady = 21501;
inline constexpr std::uint32_t kStateIconCloning = 21502;
}  // namespace pic

namespace pic::uninstall {
// The uninstaller's own bitmaps; 21304 is the logo in the main program.
inline constexpr std::uint32_t kPicture = 21302;
inline constexpr std::uint32_t kStepSeparator = 21304;
}  // namespace pic::uninstall
