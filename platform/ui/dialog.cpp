#include "platform/ui/dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include "platform/codepage/codepage.h"
#include "platform/ui/custom_control.h"
#include "platform/ui/edit.h"
#include "platform/ui/frame_window.h"
#include "platform/ui/icon_control.h"
#include "platform/ui/input_blocker.h"
#include "platform/ui/owner_draw_list.h"
#include "platform/ui/resources.h"
#include "platform/ui/spin_scroll.h"

namespace platform::ui {

namespace {

ResId IconResourceOf(const QString& text) {
  bool ok = false;
  const int n = text.toInt(&ok);
  return ok ? ResId(n) : ResId(text);
}

bool TakesTabByDefault(ControlKind kind) {
  switch (kind) {
    case ControlKind::kPushButton:
    case ControlKind::kCheckBox:
    case ControlKind::kRadioButton:
    case ControlKind::kEdit:
    case ControlKind::kListBox:
    case ControlKind::kComboBox:
      return true;
    default:
      return false;
  }
}

}  // namespace

TDialog::TDialog(QWidget* parent, const ResId& name, const ResourceModule* module)
    : QDialog(parent), TResponseTable(this), name_(name), module_(module) {}

TDialog::~TDialog() {
  blocker_.reset();
}

// ---- building ----

bool TDialog::Build() {
  if (built_) return true;
  const ResourceModule& m = module_ ? *module_ : AppResources();
  template_ = m.FindDialog(name_);
  if (!template_) return false;
  const QFont font = DialogFont(template_->font_points, template_->font_face);
  setFont(font);
  units_ = DialogBaseUnits(font);
  setAutoFillBackground(true);
  const QSize client(DluToPixelsX(template_->rect.width(), units_),
                     DluToPixelsY(template_->rect.height(), units_));
  setFixedSize(client);
  setWindowTitle(template_->caption);
  setSizeGripEnabled(false);

  QButtonGroup* group = nullptr;
  QWidget* previous_focusable = nullptr;
  for (const ControlTemplate& c : template_->controls) {
    if (c.flags & cf::kGroup) group = nullptr;
    auto f = factories_.find(c.id);
    QWidget* w = (c.id != kNoId && f != factories_.end()) ? f->second(this, c) : MakeControl(c);
    if (!w) continue;
    if (w->parentWidget() != this) w->setParent(this);
    SetControlId(w, c.id);
    QRect r = DluToPixels(c.rect, units_);
    if (c.kind == ControlKind::kComboBox) {
      // The template gives the dropped-down height; the closed box is as high as Qt needs.
      auto* combo = static_cast<QComboBox*>(w);
      const int closed = combo->sizeHint().height();
      const int row = combo->fontMetrics().height() + 2;
      combo->setMaxVisibleItems(std::max(1, (r.height() - closed) / row));
      r.setHeight(closed);
    } else if (c.kind == ControlKind::kIcon) {
      r.setSize(TIconControl::StandardSize());
    }
    if (auto* list = qobject_cast<TListBox*>(w))
      list->PlaceIn(r);  // whole rows unless NOINTEGRALHEIGHT
    else
      w->setGeometry(r);
    if (c.flags & cf::kDisabled) w->setEnabled(false);
    if (c.flags & cf::kHidden) w->setVisible(false);

    if (auto* radio = qobject_cast<QRadioButton*>(w)) {
      if (!group) {
        group = new QButtonGroup(this);
        group->setExclusive(c.flags & cf::kAuto);
      }
      radio->setAutoExclusive(false);
      group->addButton(radio);
    }

    const bool tab =
        (c.flags & cf::kTabStop) || (TakesTabByDefault(c.kind) && !(c.flags & cf::kNoTabStop));
    if (tab) {
      w->setFocusPolicy(c.kind == ControlKind::kScrollBar || c.kind == ControlKind::kCustom
                            ? Qt::StrongFocus
                            : std::max(w->focusPolicy(), Qt::StrongFocus));
      if (previous_focusable) setTabOrder(previous_focusable, w);
      previous_focusable = w;
    } else if (TakesTabByDefault(c.kind)) {
      w->setFocusPolicy(Qt::ClickFocus);
    } else {
      w->setFocusPolicy(Qt::NoFocus);
    }
    if (c.id != kNoId) {
      controls_[c.id] = w;
      order_.push_back(c.id);
    }
    Connect(w, c);
  }
  built_ = true;
  return true;
}

QWidget* TDialog::MakeControl(const ControlTemplate& c) {
  switch (c.kind) {
    case ControlKind::kStatic: {
      auto* label = new TStaticText(this, c.flags);
      label->setAlignment((c.flags & cf::kCenter)  ? Qt::AlignHCenter | Qt::AlignTop
                          : (c.flags & cf::kRight) ? Qt::AlignRight | Qt::AlignTop
                                                   : Qt::AlignLeft | Qt::AlignTop);
      label->SetText(c.text);
      return label;
    }
    case ControlKind::kGroupBox: {
      auto* box = new QGroupBox(c.text, this);
      box->setFocusPolicy(Qt::NoFocus);
      return box;
    }
    case ControlKind::kPushButton: {
      auto* button = new QPushButton(c.text, this);
      button->setAutoDefault(true);
      button->setDefault(c.flags & cf::kDefault);
      return button;
    }
    case ControlKind::kRadioButton:
      return new TRadioButton(c.text, this);
    case ControlKind::kCheckBox:
      return new TCheckBox(c.text, this);
    case ControlKind::kEdit: {
      if (c.flags & cf::kMultiLine) {
        auto* edit = new QPlainTextEdit(this);
        edit->setPlainText(QString(c.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        edit->setReadOnly(c.flags & cf::kReadOnly);
        edit->setTabChangesFocus(true);
        edit->setVerticalScrollBarPolicy((c.flags & cf::kVScroll) ? Qt::ScrollBarAlwaysOn
                                                                  : Qt::ScrollBarAlwaysOff);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        return edit;
      }
      auto* edit = new TEdit(c.text, this);
      edit->setReadOnly(c.flags & cf::kReadOnly);
      edit->SetDigitsOnly(c.flags & cf::kNumber);
      if (c.flags & cf::kCenter) edit->setAlignment(Qt::AlignHCenter);
      if (c.flags & cf::kRight) edit->setAlignment(Qt::AlignRight);
      return edit;
    }
    case ControlKind::kListBox: {
      auto* list = new TListBox(this, c.flags);
      list->setVerticalScrollBarPolicy((c.flags & cf::kVScroll) ? Qt::ScrollBarAsNeeded
                                                                : Qt::ScrollBarAlwaysOff);
      return list;
    }
    case ControlKind::kComboBox:
      return new TComboBox(this, c.flags);
    case ControlKind::kScrollBar:
      return new TScrollBar((c.flags & cf::kVert) ? Qt::Vertical : Qt::Horizontal, this);
    case ControlKind::kIcon: {
      auto* icon = new TIconControl(this, module_);
      icon->SetIcon(IconResourceOf(c.text));
      return icon;
    }
    case ControlKind::kFrame: {
      auto* frame = new QFrame(this);
      if (c.flags & (cf::kBlack | cf::kGray)) {
        frame->setFrameStyle(QFrame::Box | QFrame::Plain);
        QPalette p = frame->palette();
        p.setColor(QPalette::WindowText,
                   (c.flags & cf::kBlack) ? Qt::black : QColor(128, 128, 128));
        frame->setPalette(p);
      } else if (c.flags & cf::kEtched) {
        frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
      } else {
        frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      }
      frame->setLineWidth(1);
      return frame;
    }
    case ControlKind::kCustom: {
      auto* custom = new TCustomControl(this);
      custom->SetText(c.text);
      return custom;
    }
  }
  return nullptr;
}

void TDialog::Connect(QWidget* w, const ControlTemplate& c) {
  const int id = c.id;
  if (id == kNoId) return;
  w->installEventFilter(this);  // focus notifications
  if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    const bool manual = !(c.flags & cf::kAuto) &&
                        (c.kind == ControlKind::kCheckBox || c.kind == ControlKind::kRadioButton);
    connect(button, &QAbstractButton::clicked, this, [this, button, id, manual] {
      // A plain (not automatic) check box or radio button is checked by the program only.
      if (manual) {
        QSignalBlocker block(button);
        button->setChecked(!button->isChecked());
      }
      DispatchCommand(id);
    });
  } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    connect(edit, &QLineEdit::textChanged, this,
            [this, id] { DispatchNotify(id, TNotify::kChange); });
  } else if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
    connect(text, &QPlainTextEdit::textChanged, this,
            [this, id] { DispatchNotify(id, TNotify::kChange); });
  }
}

bool TDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
    const int id = ControlId(watched);
    if (id != kNoId && controls_.count(id))
      DispatchNotify(id,
                     event->type() == QEvent::FocusIn ? TNotify::kSetFocus : TNotify::kKillFocus);
  }
  return QDialog::eventFilter(watched, event);
}

void TDialog::BindControl(int id, TControlFactory factory) {
  factories_[id] = std::move(factory);
}

// ---- life ----

void TDialog::PlaceTopLevel() {
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
  const std::uint32_t style = template_->style;
  if (style & ds::kCaption)
    flags |= Qt::WindowTitleHint;
  else
    flags |= Qt::FramelessWindowHint;
  if (style & ds::kSysMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (style & ds::kMinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
  setWindowFlags(flags);
  // Template positions count from the owner's client area, or from the screen without one.
  QPoint origin;
  if (QWidget* owner = parentWidget()) {
    origin = owner->mapToGlobal(QPoint(0, 0));
  } else if (QScreen* s = QGuiApplication::primaryScreen()) {
    origin = s->geometry().topLeft();
  }
  move(origin + QPoint(DluToPixelsX(template_->rect.x(), units_),
                       DluToPixelsY(template_->rect.y(), units_)));
}

int TDialog::Execute() {
  if (!Build()) return -1;
  child_ = false;
  PlaceTopLevel();
  retval_ = IDCANCEL;
  ended_ = false;
  focus_set_ = false;
  running_modal_ = true;
  created_ = true;
  SetupWindow();
  if (!ended_) {
    if (!focus_set_) FocusFirstTabStop();
    setWindowModality(parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    exec();
  }
  FinishRun();
  return retval_;
}

bool TDialog::Create() {
  if (!Build()) return false;
  child_ = false;
  PlaceTopLevel();
  retval_ = IDCANCEL;
  ended_ = false;
  focus_set_ = false;
  created_ = true;
  SetupWindow();
  if (!ended_) {
    if (!focus_set_) FocusFirstTabStop();
    show();
  }
  return true;
}

bool TDialog::CreateAsChild(QWidget* frame) {
  if (!Build()) return false;
  child_ = true;
  if (parentWidget() != frame || isWindow()) setParent(frame, Qt::Widget);
  retval_ = IDCANCEL;
  ended_ = false;
  created_ = true;
  SetupWindow();
  show();
  return true;
}

void TDialog::FocusFirstTabStop() {
  for (int id : order_) {
    QWidget* w = Control(id);
    if (w && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && !w->isHidden()) {
      w->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

void TDialog::FinishRun() {
  running_modal_ = false;
  created_ = false;
  KillAllTimers();
  blocker_.reset();
  hide();
}

void TDialog::EndDialog(int retval) {
  retval_ = retval;
  if (child_) {
    if (TFrameWindow* frame = Frame()) frame->CloseWindow();
    return;
  }
  ended_ = true;
  if (running_modal_) {
    if (isVisible()) done(retval);
    return;
  }
  Destroy(retval);
}

void TDialog::Destroy(int retval) {
  retval_ = retval;
  ended_ = true;
  if (running_modal_) {
    EndDialog(retval);
    return;
  }
  created_ = false;
  KillAllTimers();
  blocker_.reset();
  hide();
}

bool TDialog::CloseWindow(int retval) {
  if (child_) {
    retval_ = retval;
    TFrameWindow* frame = Frame();
    return frame && frame->CloseWindow();
  }
  if (!CanClose()) return false;
  EndDialog(retval);
  return true;
}

void TDialog::CmOk() {
  if (CanClose()) EndDialog(IDOK);
}

void TDialog::CmCancel() {
  EndDialog(IDCANCEL);
}

bool TDialog::DispatchCommand(int id) {
  if (TResponseTable::DispatchCommand(id)) return true;
  if (id == IDOK) {
    CmOk();
    return true;
  }
  if (id == IDCANCEL) {
    CmCancel();
    return true;
  }
  return false;
}

void TDialog::keyPressEvent(QKeyEvent* event) {
  if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
    QWidget::keyPressEvent(event);
    return;
  }
  switch (event->key()) {
    case Qt::Key_Escape:
      event->accept();
      DispatchCommand(IDCANCEL);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      event->accept();
      int id = DefaultButtonId();
      if (auto* focused = qobject_cast<QPushButton*>(focusWidget());
          focused && ControlId(focused) != kNoId)
        id = ControlId(focused);
      QWidget* target = Control(id);
      if (target && !target->isEnabled()) return;
      DispatchCommand(id);
      return;
    }
    default:
      QWidget::keyPressEvent(event);
  }
}

void TDialog::closeEvent(QCloseEvent* event) {
  // The window manager's close box: the command IDCANCEL decides.
  event->ignore();
  if (!child_ && isVisible()) DispatchCommand(IDCANCEL);
}

// ---- controls ----

QWidget* TDialog::Control(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second.data();
}

TListBox* TDialog::GetListBox(int id) const {
  return ControlAs<TListBox>(id);
}
TComboBox* TDialog::GetComboBox(int id) const {
  return ControlAs<TComboBox>(id);
}
TScrollBar* TDialog::GetScrollBar(int id) const {
  return ControlAs<TScrollBar>(id);
}
TIconControl* TDialog::GetIconControl(int id) const {
  return ControlAs<TIconControl>(id);
}
TCustomControl* TDialog::GetCustomControl(int id) const {
  return ControlAs<TCustomControl>(id);
}
QAbstractButton* TDialog::GetButton(int id) const {
  return ControlAs<QAbstractButton>(id);
}
QLineEdit* TDialog::GetEdit(int id) const {
  return ControlAs<QLineEdit>(id);
}
QPlainTextEdit* TDialog::GetMultiLineEdit(int id) const {
  return ControlAs<QPlainTextEdit>(id);
}

std::vector<int> TDialog::ControlIds() const {
  return order_;
}

bool TDialog::SetItemText(int id, const QString& text) {
  QWidget* w = Control(id);
  if (auto* s = qobject_cast<TStaticText*>(w))
    s->SetText(text);
  else if (auto* b = qobject_cast<QAbstractButton*>(w))
    b->setText(text);
  else if (auto* g = qobject_cast<QGroupBox*>(w))
    g->setTitle(text);
  else if (auto* e = qobject_cast<QLineEdit*>(w)) {
    e->setText(text);
    // As the old edit control did: text the program sets shows from its start, never with its
    // first characters scrolled out of a narrow field.
    e->setCursorPosition(0);
  } else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
    m->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  else if (auto* c = qobject_cast<TComboBox*>(w); c && c->isEditable())
    c->SetText(text);
  else if (auto* u = qobject_cast<TCustomControl*>(w))
    u->SetText(text);
  else
    return false;
  return true;
}

QString TDialog::GetItemText(int id) const {
  QWidget* w = Control(id);
  if (auto* s = qobject_cast<TStaticText*>(w)) return s->Text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* m = qobject_cast<QPlainTextEdit*>(w)) return m->toPlainText();
  if (auto* c = qobject_cast<TComboBox*>(w)) return c->GetText();
  if (auto* u = qobject_cast<TCustomControl*>(w)) return u->Text();
  return {};
}

bool TDialog::SetItemTextAnsi(int id, std::string_view ansi) {
  return SetItemText(id, QString::fromStdString(platform::Cp1252ToUtf8(ansi)));
}

std::string TDialog::GetItemTextAnsi(int id) const {
  return platform::Utf8ToCp1252(GetItemText(id).toStdString());
}

bool TDialog::CheckButton(int id, bool checked) {
  auto* b = GetButton(id);
  if (!b) return false;
  b->setCheckable(true);
  QButtonGroup* group = b->group();
  // An exclusive group refuses to uncheck its checked button; the old API did not.
  const bool exclusive = group && group->exclusive();
  if (exclusive && !checked) group->setExclusive(false);
  b->setChecked(checked);
  if (exclusive && !checked) group->setExclusive(true);
  return true;
}

bool TDialog::IsButtonChecked(int id) const {
  const auto* b = GetButton(id);
  return b && b->isChecked();
}

void TDialog::CheckRadioButton(int first, int last, int check) {
  for (int id = first; id <= last; ++id)
    if (id != check && GetButton(id)) CheckButton(id, false);
  CheckButton(check, true);
}

bool TDialog::EnableControl(int id, bool enable) {
  QWidget* w = Control(id);
  if (!w) return false;
  w->setEnabled(enable);
  return true;
}

bool TDialog::IsControlEnabled(int id) const {
  const QWidget* w = Control(id);
  return w && w->isEnabled();
}

bool TDialog::ShowControl(int id, bool show) {
  QWidget* w = Control(id);
  if (!w) return false;
  w->setVisible(show);
  return true;
}

bool TDialog::FocusControl(int id) {
  QWidget* w = Control(id);
  if (!w) return false;
  w->setFocus(Qt::OtherFocusReason);
  focus_set_ = true;
  return true;
}

bool TDialog::LimitText(int id, int max) {
  QWidget* w = Control(id);
  // The limit is the user's: what the program sets is never cut (edit.h).
  auto* e = qobject_cast<TEdit*>(w);
  if (auto* c = qobject_cast<TComboBox*>(w)) e = qobject_cast<TEdit*>(c->lineEdit());
  if (!e) return false;
  e->SetTextLimit(max);
  return true;
}

int TDialog::AddString(int id, const QString& text, TItemData data) {
  if (auto* l = GetListBox(id)) return l->AddString(text, data);
  if (auto* c = GetComboBox(id)) return c->AddString(text, data);
  return -1;
}

bool TDialog::ClearList(int id) {
  if (auto* l = GetListBox(id))
    l->ClearList();
  else if (auto* c = GetComboBox(id))
    c->ClearList();
  else
    return false;
  return true;
}

int TDialog::GetSelIndex(int id) const {
  if (auto* l = GetListBox(id)) return l->GetSelIndex();
  if (auto* c = GetComboBox(id)) return c->GetSelIndex();
  return -1;
}

bool TDialog::SetSelIndex(int id, int index) {
  if (auto* l = GetListBox(id)) return l->SetSelIndex(index);
  if (auto* c = GetComboBox(id)) return c->SetSelIndex(index);
  return false;
}

TItemData TDialog::GetItemData(int id, int index) const {
  if (auto* l = GetListBox(id)) return l->GetItemData(index);
  if (auto* c = GetComboBox(id)) return c->GetItemData(index);
  return 0;
}

int TDialog::GetCount(int id) const {
  if (auto* l = GetListBox(id)) return l->GetCount();
  if (auto* c = GetComboBox(id)) return c->GetCount();
  return 0;
}

bool TDialog::SetScrollRange(int id, int min, int max) {
  auto* s = GetScrollBar(id);
  if (!s) return false;
  s->SetRange(min, max);
  return true;
}

bool TDialog::SetScrollPos(int id, int pos) {
  auto* s = GetScrollBar(id);
  if (!s) return false;
  s->SetPosition(pos);
  return true;
}

int TDialog::GetScrollPos(int id) const {
  auto* s = GetScrollBar(id);
  return s ? s->GetPosition() : 0;
}

// ---- window ----

int TDialog::DefaultButtonId() const {
  if (template_) {
    for (const ControlTemplate& c : template_->controls)
      if (c.kind == ControlKind::kPushButton && (c.flags & cf::kDefault) && c.id != kNoId) {
        const QWidget* w = Control(c.id);
        if (w && w->isEnabled()) return c.id;
      }
  }
  return IDOK;
}

TFrameWindow* TDialog::Frame() const {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* frame = qobject_cast<TFrameWindow*>(w)) return frame;
  return nullptr;
}

void TDialog::BlockInput(bool on) {
  if (on && !blocker_) blocker_ = std::make_unique<InputBlocker>(this);
  if (!on) blocker_.reset();
}

bool EnableWindow(QWidget* window, bool enable) {
  if (!window) return false;
  const bool was_disabled = !window->isEnabled();
  window->setEnabled(enable);
  return was_disabled;
}

}  // namespace platform::ui
