#pragma once
// The device interface classes the map follows, and their registration on its window.
#include "devices/model/device_list.h"
#include "os/handle.h"
#include "os/setupapi.h"

// GUID_DEVINTERFACE_USB_HOST_CONTROLLER, _USB_HUB, _USB_DEVICE, the HID class, and
// GUID_DEVINTERFACE_CDROM (the disk class is os::kGuidDevInterfaceDisk).
inline constexpr os::Guid kGuidDevInterfaceUsbHostController = {
    0x3ABF6F2D, 0x71C4, 0x462A, {0x8A, 0x92, 0x1E, 0x68, 0x61, 0xE6, 0xAF, 0x27}};
inline constexpr os::Guid kGuidDevInterfaceUsbHub = {
    0xF18A0E88, 0xC30C, 0x11D0, {0x88, 0x15, 0x00, 0xA0, 0xC9, 0x06, 0xBE, 0xD8}};
inline constexpr os::Guid kGuidDevInterfaceUsbDevice = {
    0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};
inline constexpr os::Guid kGuidDevInterfaceHid = {
    0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
inline constexpr os::Guid kGuidDevInterfaceCdRom = {
    0x53F56308, 0xB6BF, 0x11D0, {0x94, 0xF2, 0x00, 0xA0, 0xC9, 0x1E, 0xFB, 0x8B}};

// Registers the window for arrivals and removals of the class's interfaces and gives the
// registration to the list, which unregisters it when it goes. A failure is passed
// over: the map then learns of such changes only from DBT_DEVNODES_CHANGED.
void RegisterInterfaceNotification(os::Handle window, const os::Guid& interfaceClass, clDeviceList* list);
