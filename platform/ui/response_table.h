#pragma once
// The response table of a window: commands (menu items, buttons), control notifications,
// scroll bar actions, timers and user messages mapped by id to handlers, as window classes of
// the old class library declared them. TDialog and TFrameWindow carry one each.
//
// Handlers run on the GUI thread. A handler may register or remove handlers, start or stop
// timers and post messages; Dispatch* work on a copy of the handler so that this is safe.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace platform::ui {

// Control notifications (what the old API sent as notification codes).
enum class TNotify {
  kClicked,    // button clicked (buttons also send their id as a command)
  kSelChange,  // list or combo: the user changed the selection
  kDblClick,   // list: double click (or what a list turns into one, such as the space bar)
  kChange,     // edit or editable combo: the text changed (also when the program sets it)
  kSetFocus,   // the control got the keyboard focus
  kKillFocus,  // the control lost the keyboard focus
  kDropDown,   // combo: the list opens
};

// Scroll bar actions, with the old codes' numbers.
enum class TScrollCode {
  kLineUp = 0,  // up or left arrow
  kLineDown = 1,
  kPageUp = 2,
  kPageDown = 3,
  kThumbPosition = 4,  // thumb released at a position
  kThumbTrack = 5,     // thumb dragged
  kTop = 6,
  kBottom = 7,
  kEndScroll = 8,
};

inline constexpr unsigned WM_USER = 0x0400;  // first message number free for programs

using TMsgParam = quintptr;

class TResponseTable {
 public:
  // OWNER is the window; its timers and queued messages die with it.
  explicit TResponseTable(QObject* owner);
  virtual ~TResponseTable();
  TResponseTable(const TResponseTable&) = delete;
  TResponseTable& operator=(const TResponseTable&) = delete;

  // Registration; a second registration for the same key replaces the first.
  // A null handler removes the entry.
  void OnCommand(int id, std::function<void()> handler);
  void OnNotify(int id, TNotify code, std::function<void()> handler);
  void OnScroll(int id, std::function<void(TScrollCode code, int pos)> handler);
  void OnTimer(int timer_id, std::function<void()> handler);
  void OnMessage(unsigned msg, std::function<void(TMsgParam wparam, TMsgParam lparam)> handler);

  // Dispatch; each returns whether a handler was found (and run).
  virtual bool DispatchCommand(int id);
  bool DispatchNotify(int id, TNotify code);
  bool DispatchScroll(int id, TScrollCode code, int pos);
  bool DispatchTimer(int timer_id);
  bool DispatchMessage(unsigned msg, TMsgParam wparam = 0, TMsgParam lparam = 0);

  // Starts (or restarts with the new period) timer TIMER_ID: a real QTimer that dispatches
  // to OnTimer's handler every PERIOD_MS. False when the owner is gone or PERIOD_MS < 0.
  bool SetTimer(int timer_id, int period_ms);
  // Stops the timer; true when it was running.
  bool KillTimer(int timer_id);
  bool IsTimerRunning(int timer_id) const;
  // Stops every timer, as destroying a window did.
  void KillAllTimers();

  // Queues MSG for later delivery through the event loop (after the current handler and
  // whatever is queued before it). Dropped when the window is destroyed first.
  void PostMessage(unsigned msg, TMsgParam wparam = 0, TMsgParam lparam = 0);
  // Queues a command, as a posted command message of the old API.
  void PostCommand(int id);
  // Delivers at once; returns whether a handler ran.
  bool SendMessage(unsigned msg, TMsgParam wparam = 0, TMsgParam lparam = 0) {
    return DispatchMessage(msg, wparam, lparam);
  }

 private:
  QPointer<QObject> owner_;
  std::map<int, std::function<void()>> commands_;
  std::map<std::pair<int, TNotify>, std::function<void()>> notifies_;
  std::map<int, std::function<void(TScrollCode, int)>> scrolls_;
  std::map<int, std::function<void()>> timer_handlers_;
  std::map<unsigned, std::function<void(TMsgParam, TMsgParam)>> messages_;
  std::map<int, std::unique_ptr<QTimer>> timers_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The response table of WIDGET or of the nearest ancestor that has one; null when none.
TResponseTable* FindResponseTable(QObject* widget);

}  // namespace platform::ui
