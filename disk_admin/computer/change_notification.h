// The change notification: disks and volumes that changed set the program-wide changes-pending
// flag and ask for a notification; while notifications are suspended, one deferred notification
// is sent when the last suspension ends.
#pragma once

#include <cstdint>

// Calls the disks-changed callback at once when nothing suspends notifications; otherwise one
// notification is deferred.
void da_notify_changed();
// on adds a suspension, off ends one and sends the deferred notification after the last. Nothing
// happens while notifications are disabled.
void da_suspend_notifications(bool on);
// With notifications enabled, the opposite of da_suspend_notifications; while disabled, on
// enables them (no suspension) and off keeps them off, and the deferred notification is sent
// once nothing suspends them.
void da_enable_notifications(bool on);
// Turns notifications off (the state at start).
void da_disable_notifications();
// The suspend counter: -1 while disabled, else the number of suspensions.
[[nodiscard]] int32_t da_notification_depth();

// The program-wide changes-pending flag, set by every change mark.
void da_set_changes_pending();
// Answers the flag and clears it.
[[nodiscard]] bool da_take_changes_pending();
