/*
 * Keeps handlers in maps keyed by id, and a call, a timer tick or a queued event ends in a
 * Dispatch* lookup that runs the match. Timers and posted messages carry only the id or message
 * number, so the handler is looked up at delivery and may be registered or replaced after SetTimer
 * or PostMessage. The owner serves as the context object for both, while a shared flag tells
 * queued calls whether the table itself still exists.
 */
#include "platform/ui/response_table.h"

#include <QMetaObject>
#include <QWidget>

namespace platform::ui {

TResponseTable::TResponseTable(QObject* owner) : owner_(owner) {}

TResponseTable::~TResponseTable() {
  *alive_ = false;
  // Deleting the QTimers also drops their connections, whose lambdas hold a raw pointer to this
  // table.
  timers_.clear();
}

// An empty handler is erased rather than stored, so DispatchCommand can call whatever it finds
// without testing it. The other On* methods keep the same rule.
void TResponseTable::OnCommand(int id, std::function<void()> handler) {
  if (handler)
    commands_[id] = std::move(handler);
  else
    commands_.erase(id);
}

void TResponseTable::OnNotify(int id, TNotify code, std::function<void()> handler) {
  if (handler)
    notifies_[{id, code}] = std::move(handler);
  else
    notifies_.erase({id, code});
}

void TResponseTable::OnScroll(int id, std::function<void(TScrollCode, int)> handler) {
  if (handler)
    scrolls_[id] = std::move(handler);
  else
    scrolls_.erase(id);
}

void TResponseTable::OnTimer(int timer_id, std::function<void()> handler) {
  if (handler)
    timer_handlers_[timer_id] = std::move(handler);
  else
    timer_handlers_.erase(timer_id);
}

void TResponseTable::OnMessage(unsigned msg, std::function<void(TMsgParam, TMsgParam)> handler) {
  if (handler)
    messages_[msg] = std::move(handler);
  else
    messages_.erase(msg);
}

bool TResponseTable::DispatchCommand(int id) {
  auto it = commands_.find(id);
  if (it == commands_.end()) return false;
  auto handler = it->second;  // the handler may replace its own entry
  handler();
  return true;
}

// Id and code must both match: a handler for {5, kClicked} is not run for {5, kDblClick}.
bool TResponseTable::DispatchNotify(int id, TNotify code) {
  auto it = notifies_.find({id, code});
  if (it == notifies_.end()) return false;
  auto handler = it->second;
  handler();
  return true;
}

bool TResponseTable::DispatchScroll(int id, TScrollCode code, int pos) {
  auto it = scrolls_.find(id);
  if (it == scrolls_.end()) return false;
  auto handler = it->second;
  handler(code, pos);
  return true;
}

bool TResponseTable::DispatchTimer(int timer_id) {
  auto it = timer_handlers_.find(timer_id);
  if (it == timer_handlers_.end()) return false;
  auto handler = it->second;
  handler();
  return true;
}

bool TResponseTable::DispatchMessage(unsigned msg, TMsgParam wparam, TMsgParam lparam) {
  auto it = messages_.find(msg);
  if (it == messages_.end()) return false;
  auto handler = it->second;
  handler(wparam, lparam);
  return true;
}

bool TResponseTable::SetTimer(int timer_id, int period_ms) {
  if (!owner_ || period_ms < 0) return false;
  auto& timer = timers_[timer_id];
  // Connect only when the slot is new. A killed timer keeps its slot and connection, so connecting
  // again would run the handler twice per tick.
  if (!timer) {
    timer = std::make_unique<QTimer>();
    QObject::connect(timer.get(), &QTimer::timeout, owner_.data(),
                     [this, timer_id] { DispatchTimer(timer_id); });
  }
  // Restarts the count if the timer is running; a period of 0 fires whenever the event loop has no
  // other events to process.
  timer->start(period_ms);
  return true;
}

bool TResponseTable::KillTimer(int timer_id) {
  auto it = timers_.find(timer_id);
  if (it == timers_.end()) return false;
  // Read before stop(), which clears it; a second KillTimer in a row therefore returns false.
  const bool was_running = it->second->isActive();
  // A handler may kill its own timer; stop it now, delete it later.
  it->second->stop();
  return was_running;
}

bool TResponseTable::IsTimerRunning(int timer_id) const {
  // Stopped timers stay in the map, so finding an entry is not enough.
  auto it = timers_.find(timer_id);
  return it != timers_.end() && it->second->isActive();
}

void TResponseTable::KillAllTimers() {
  for (auto& [id, timer] : timers_) timer->stop();
}

void TResponseTable::PostMessage(unsigned msg, TMsgParam wparam, TMsgParam lparam) {
  if (!owner_) return;
  std::weak_ptr<bool> alive = alive_;
  QMetaObject::invokeMethod(
      owner_.data(),
      [this, alive, msg, wparam, lparam] {
        // The lock fails once the table is destroyed, and the test comes before any use of this.
        if (alive.lock()) DispatchMessage(msg, wparam, lparam);
      },
      Qt::QueuedConnection);
}

void TResponseTable::PostCommand(int id) {
  if (!owner_) return;
  std::weak_ptr<bool> alive = alive_;
  QMetaObject::invokeMethod(
      owner_.data(),
      [this, alive, id] {
        // DispatchCommand is virtual, so an override in the window class also receives posted
        // commands.
        if (alive.lock()) DispatchCommand(id);
      },
      Qt::QueuedConnection);
}

TResponseTable* FindResponseTable(QObject* object) {
  for (QObject* o = object; o; o = o->parent()) {
    // A cross-cast, since TResponseTable is not a QObject: it succeeds for objects whose class
    // derives from both.
    if (auto* table = dynamic_cast<TResponseTable*>(o)) return table;
  }
  return nullptr;
}

}  // namespace platform::ui
