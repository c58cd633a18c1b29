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
enum class Notify {
  Clicked,    // button clicked (buttons also send their id as a command)
  SelChange,  // list or combo: the user changed the selection
  DblClick,   // list: double click (or what a list turns into one, such as the space bar)
  Change,     // edit or editable combo: the text changed (also when the program sets it)
  SetFocus,   // the control got the keyboard focus
  KillFocus,  // the control lost the keyboard focus
  DropDown,   // combo: the list opens
};

// Scroll bar actions, with the old codes' numbers.
enum class ScrollCode {
  LineUp = 0,  // up or left arrow
  LineDown = 1,
  PageUp = 2,
  PageDown = 3,
  ThumbPosition = 4,  // thumb released at a position
  ThumbTrack = 5,     // thumb dragged
  Top = 6,
  Bottom = 7,
  EndScroll = 8,
};

inline constexpr unsigned WM_USER = 0x0400;  // first message number free for programs

using MsgParam = quintptr;

class ResponseTable {
 public:
  // OWNER is the window; its timers and queued messages die with it.
  explicit ResponseTable(QObject* owner);
  virtual ~ResponseTable();
  ResponseTable(const ResponseTable&) = delete;
  ResponseTable& operator=(const ResponseTable&) = delete;

  // Registration; a second registration for the same key replaces the first.
  // A null handler removes the entry.
  void OnCommand(int id, std::function<void()> handler);
  void OnNotify(int id, Notify code, std::function<void()> handler);
  void OnScroll(int id, std::function<void(ScrollCode code, int pos)> handler);
  void OnTimer(int timer_id, std::function<void()> handler);
  void OnMessage(unsigned msg, std::function<void(MsgParam wparam, MsgParam lparam)> handler);

  // Dispatch; each returns whether a handler was found (and run).
  virtual bool DispatchCommand(int id);
  bool DispatchNotify(int id, Notify code);
  bool DispatchScroll(int id, ScrollCode code, int pos);
  bool DispatchTimer(int timer_id);
  bool DispatchMessage(unsigned msg, MsgParam wparam = 0, MsgParam lparam = 0);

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
  void PostMessage(unsigned msg, MsgParam wparam = 0, MsgParam lparam = 0);
  // Queues a command, as a posted command message of the old API.
  void PostCommand(int id);
  // Delivers at once; returns whether a handler ran.
  bool SendMessage(unsigned msg, MsgParam wparam = 0, MsgParam lparam = 0) {
    return DispatchMessage(msg, wparam, lparam);
  }

 private:
  QPointer<QObject> owner_;
  std::map<int, std::function<void()>> commands_;
  std::map<std::pair<int, Notify>, std::function<void()>> notifies_;
  std::map<int, std::function<void(ScrollCode, int)>> scrolls_;
  std::map<int, std::function<void()>> timer_handlers_;
  std::map<unsigned, std::function<void(MsgParam, MsgParam)>> messages_;
  std::map<int, std::unique_ptr<QTimer>> timers_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The response table of WIDGET or of the nearest ancestor that has one; null when none.
ResponseTable* FindResponseTable(QObject* widget);

}  // namespace platform::ui
