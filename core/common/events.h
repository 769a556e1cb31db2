#pragma once
// Event types shared by the card operations. A front end sets the handlers it wants; an unset handler
// is skipped. Every value is passed by reference: a handler may change the progress range and
// position, and setting `isbreak` asks the operation to stop where it checks for that.

#include <functional>

namespace tq {

using TNotifyEvent = std::function<void()>;
using TprocessBarEvent = std::function<void(int& Max, int& Min, int& process, bool& isbreak)>;

template <class Event, class... Args>
void Fire(const Event& event, Args&&... args) {
  if (event) event(std::forward<Args>(args)...);
}

}  // namespace tq
