#pragma once
// TDialog: a dialog built from a template of the program's resources, with its controls found
// by id and its commands, notifications, scroll actions, timers and messages mapped to
// handlers by its response table (response_table.h).
//
// Life of a dialog, as in the old class library:
//   construction   register handlers (OnCommand, OnNotify, ...) and control classes
//                  (BindControl); no widget exists yet;
//   Execute()      modal: builds the controls, runs SetupWindow(), shows the dialog and waits
//                  until EndDialog(id); returns that id;
//   Create()       modeless: builds, runs SetupWindow(), shows and returns at once; Destroy()
//                  ends it;
//   as a client    TFrameWindow builds the dialog inside itself (CHILD style).
// Controls are built once, at the first of these; a dialog executed again keeps them and runs
// SetupWindow() again. Destroying or ending a dialog stops its timers.
//
// Keys: Enter sends the command of the focused push button, else of the default push button
// (IDOK when the template has none); Escape sends IDCANCEL; a close request from the window
// manager sends IDCANCEL. Unhandled IDOK runs CmOk() (CanClose(), then EndDialog(IDOK)),
// unhandled IDCANCEL runs CmCancel() (EndDialog(IDCANCEL)). A dialog that must not close by
// a key registers its own handlers for 1 and 2 (or overrides CmOk/CmCancel).
//
// Buttons send their id as a command when clicked; notifications are in response_table.h.
// Text accessors take QString (UTF-8 inside Qt) or, with the Ansi suffix, code page 1252
// bytes as records and settings hold them.

#include <QDialog>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/msgbox/message_box_flags.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/res_id.h"
#include "platform/ui/response_table.h"

class QAbstractButton;
class QLineEdit;
class QPlainTextEdit;

namespace platform::ui {

class TComboBox;
class TCustomControl;
class TIconControl;
class InputBlocker;
class TListBox;
class ResourceModule;
class TScrollBar;
class TFrameWindow;

class TDialog : public QDialog, public TResponseTable {
  Q_OBJECT
 public:
  // PARENT: the owner (may be null). NAME: the template in MODULE (null: AppResources()).
  TDialog(QWidget* parent, const ResId& name, const ResourceModule* module = nullptr);
  ~TDialog() override;

  // ---- life ----
  // Modal run; returns the value given to EndDialog, IDCANCEL when the event loop was ended
  // from outside, -1 when the template is missing.
  int Execute();
  // Modeless: built, set up and shown; false when the template is missing.
  bool Create();
  // Builds the dialog as the client widget of FRAME (used by TFrameWindow).
  bool CreateAsChild(QWidget* frame);
  // Ends a modal run with RETVAL, or destroys a modeless dialog. For a frame's client it
  // closes the frame (with its close check).
  void EndDialog(int retval);
  // Hides a modeless dialog, releases input blocking and stops its timers.
  void Destroy(int retval = IDCANCEL);
  // The close path: CanClose(), then EndDialog(RETVAL). Returns whether it closed.
  bool CloseWindow(int retval = IDCANCEL);

  bool IsCreated() const { return created_; }
  bool IsModal() const { return running_modal_; }
  int ReturnValue() const { return retval_; }

  // ---- hooks ----
  // Runs once the controls exist, before the dialog is shown.
  virtual void SetupWindow() {}
  // Asked before the dialog closes through CmOk or CloseWindow (and a frame's close).
  virtual bool CanClose() { return true; }
  virtual void CmOk();
  virtual void CmCancel();
  bool DispatchCommand(int id) override;

  // A control class of the program's own for control ID: FACTORY makes the widget (as a
  // child of PARENT) when the dialog is built; the dialog gives it its id, place and state.
  // REQUIRES: called before the dialog is built.
  using TControlFactory = std::function<QWidget*(QWidget* parent, const ControlTemplate& t)>;
  void BindControl(int id, TControlFactory factory);

  // ---- controls ----
  // The control with this id, or null (also before the dialog is built).
  QWidget* Control(int id) const;
  template <class T>
  T* ControlAs(int id) const {
    return qobject_cast<T*>(Control(id));
  }
  TListBox* GetListBox(int id) const;
  TComboBox* GetComboBox(int id) const;
  TScrollBar* GetScrollBar(int id) const;
  TIconControl* GetIconControl(int id) const;
  TCustomControl* GetCustomControl(int id) const;
  QAbstractButton* GetButton(int id) const;
  QLineEdit* GetEdit(int id) const;  // single-line edits
  QPlainTextEdit* GetMultiLineEdit(int id) const;
  // Ids of all controls, in template order (without kNoId).
  std::vector<int> ControlIds() const;

  // Generic operations; each returns false when there is no such control or it has no such
  // property.
  bool SetItemText(int id, const QString& text);
  QString GetItemText(int id) const;
  bool SetItemTextAnsi(int id, std::string_view ansi);
  std::string GetItemTextAnsi(int id) const;
  bool CheckButton(int id, bool checked);
  bool IsButtonChecked(int id) const;
  // Checks CHECK and unchecks the other buttons FIRST..LAST.
  void CheckRadioButton(int first, int last, int check);
  bool EnableControl(int id, bool enable);
  bool IsControlEnabled(int id) const;
  bool ShowControl(int id, bool show);
  bool FocusControl(int id);
  // Edits and editable combos: the user may enter at most MAX characters (0: no limit);
  // text the program sets is never cut (edit.h).
  bool LimitText(int id, int max);
  // Lists and combos.
  int AddString(int id, const QString& text, TItemData data = 0);  // -1 on failure
  bool ClearList(int id);
  int GetSelIndex(int id) const;  // -1 none or no control
  bool SetSelIndex(int id, int index);
  TItemData GetItemData(int id, int index) const;
  int GetCount(int id) const;
  // Scroll bars.
  bool SetScrollRange(int id, int min, int max);
  bool SetScrollPos(int id, int pos);
  int GetScrollPos(int id) const;

  // ---- window ----
  const DialogTemplate* Template() const { return template_; }
  BaseUnits Units() const { return units_; }
  // The id Enter sends: the enabled default push button's, else IDOK.
  int DefaultButtonId() const;
  // The frame window whose client this dialog is, or null.
  TFrameWindow* Frame() const;
  // While on, the user's input to every other window of the program is swallowed (a
  // modeless dialog that must finish before anything else happens). Off on Destroy.
  void BlockInput(bool on);
  bool InputBlocked() const { return blocker_ != nullptr; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  [[nodiscard]] bool Build();
  QWidget* MakeControl(const ControlTemplate& c);
  void Connect(QWidget* w, const ControlTemplate& c);
  void PlaceTopLevel();
  void FinishRun();
  void FocusFirstTabStop();

  ResId name_;
  const ResourceModule* module_;
  const DialogTemplate* template_ = nullptr;
  BaseUnits units_;
  bool built_ = false;
  bool created_ = false;
  bool running_modal_ = false;
  bool ended_ = false;
  bool child_ = false;
  bool focus_set_ = false;
  int retval_ = IDCANCEL;
  std::map<int, TControlFactory> factories_;
  std::map<int, QPointer<QWidget>> controls_;
  std::vector<int> order_;
  std::unique_ptr<InputBlocker> blocker_;
};

// Enables or disables a window (and so all input to it). Returns whether it was disabled.
bool EnableWindow(QWidget* window, bool enable);

}  // namespace platform::ui
