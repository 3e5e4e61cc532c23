#pragma once

// The small busy window a part of the device settings dialog shows while it
// waits for a gauge (writing an identity, pairing a radio transmitter).

#include <functional>
#include <string>

class QWidget;

namespace quorix {

// Points `show` and `close` at one info window over `owner`: `show` opens it
// with the text (created on first use, a child of `owner`), `close` closes
// it when it is open. Parts keep the two calls replaceable, so that tests
// put a person in their place.
void UseInfoWindow(QWidget& owner, std::function<void(const std::string&)>& show,
                   std::function<void()>& close);

}  // namespace quorix
