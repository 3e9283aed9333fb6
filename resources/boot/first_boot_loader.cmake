# cmake -DBIN=<image> -DCPP=<out.cpp> -DRESOURCE_ID=<n> -P first_boot_loader.cmake
# Checks the assembled loader against the layout the installer relies on (236 bytes, a
# short jump to offset 12, "TAVKLOAD" at 3, the restart pointer FFFF:0000 at 140 and the
# empty address packet at 144) and writes it out as a C++ blob. A failed check removes the image so that the next build assembles it again.
file(SIZE ${BIN} size)
file(READ ${BIN} hex HEX)
set(problem "")
if(NOT size EQUAL 236)
  set(problem "is ${size} bytes, not 236")
else()
  string(SUBSTRING ${hex} 0 4 jump)
  string(SUBSTRING ${hex} 6 16 signature)
  string(SUBSTRING ${hex} 280 8 restart)
  string(SUBSTRING ${hex} 288 32 packet)
  if(NOT jump STREQUAL "eb0a")
    set(problem "does not start with a short jump to offset 12")
  elseif(NOT signature STREQUAL "5441564b4c4f4144")
    set(problem "does not carry TAVKLOAD at offset 3")
  elseif(NOT restart STREQUAL "0000ffff")
    set(problem "has no restart pointer FFFF:0000 at offset 140")
  elseif(NOT packet STREQUAL "10000000000000000000000000000000")
    set(problem "has no empty address packet at offset 144")
  endif()
endif()
if(problem)
  file(REMOVE ${BIN})
  message(FATAL_ERROR "first-boot loader ${problem}")
endif()

set(bytes "")
string(LENGTH ${hex} digits)
foreach(at RANGE 0 ${digits} 24)
  string(SUBSTRING ${hex} ${at} 24 line)
  if(line)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1, " line ${line})
    string(STRIP "${line}" line)
    string(APPEND bytes "    ${line}\n")
  endif()
endforeach()
file(WRITE ${CPP}.tmp "// Generated from resources/boot/first_boot_loader.asm at build time.
#include \"resources/boot/first_boot_loader_resources.h\"

namespace {
const std::uint8_t kImage[${size}] = {
${bytes}};
const os::ResourceBlob kBlobs[] = {{\"BINRES\", ${RESOURCE_ID}, kImage, sizeof kImage}};
}  // namespace

std::span<const os::ResourceBlob> FirstBootLoaderResources() { return kBlobs; }
")
file(RENAME ${CPP}.tmp ${CPP})
