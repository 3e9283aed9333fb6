#pragma once
// The simulated machine's window manager for tests: the message clock that drives window
// timers, the system's device-change and power broadcasts, and what the program
// registered for. Time passes only when a test says so; meanwhile the program is taken
// to sit in its message loop, so queued messages and due timers are dispatched as the
// clock moves. ResetMachine destroys every window and timer and sets the clock to 0.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "os/config_manager.h"
#include "os/handle.h"
#include "os/setupapi.h"
#include "os/window.h"

namespace os::sim {
// Milliseconds since the machine was reset.
std::uint64_t MessageClock();
// Dispatches what is queued and every timer already due, without moving the clock.
void RunPendingMessages();
// Moves the clock on by milliseconds, dispatching every timer as it falls due (each
// WM_TIMER at its own moment) and whatever the handlers queue.
void AdvanceTime(std::uint32_t milliseconds);
// With skipping on, os::Sleep returns at once and os::TickCount runs that much ahead
// instead, so a program's retry pauses and polls cost a test no time. Off by default.
void SetSleepSkipping(bool skip);

// The system sends WM_DEVICECHANGE to the windows that receive it: a device-interface
// record only to windows registered for its class (or for all classes), anything else to
// every window. The record's bytes are delivered as given, whatever its size field says.
// false when a window answered a query with a refusal.
bool BroadcastDeviceChange(os::WParam event, std::span<const std::uint8_t> record);
bool BroadcastDeviceChange(os::WParam event);  // no record (DBT_DEVNODES_CHANGED)
void BroadcastPower(os::WParam event);

// Records as the system builds them.
std::vector<std::uint8_t> DevNodeRecord(os::DevInst node);
std::vector<std::uint8_t> VolumeRecord(std::uint32_t unitMask, std::uint16_t flags);
std::vector<std::uint8_t> InterfaceRecord(const os::Guid& classGuid, const std::string& name);
std::vector<std::uint8_t> HandleRecord(std::uint32_t handle);
// The 32-byte interface filter a program registers with.
std::vector<std::uint8_t> InterfaceFilter(const os::Guid& classGuid);
os::Guid FilterGuid(std::span<const std::uint8_t> record);

struct DeviceNotification {
  os::Handle handle = 0;
  os::Handle window = 0;
  std::vector<std::uint8_t> filter;
  std::uint32_t flags = 0;
};
// The registrations not yet unregistered, in the order they were made.
std::vector<DeviceNotification> DeviceNotifications();
// Every later registration fails with this error (0: they succeed again).
void FailDeviceNotifications(std::uint32_t error);

std::size_t WindowCount();
std::size_t TimerCount();
std::size_t QueuedMessageCount();
}  // namespace os::sim
