// The event type of the controls and the one way they fire it.
#pragma once

#include <functional>

class QObject;

// An event handler: takes the control that sent the event.
using TNotifyEvent = std::function<void(QObject* sender)>;

// Fires an event through Application->Dispatch (directly guarded when no application exists),
// so no exception a handler throws leaves it.
void Fire(const TNotifyEvent& event, QObject* sender) noexcept;
