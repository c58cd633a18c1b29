#pragma once
// Message boxes in the shape of the old API: MessageBox(owner, text, flags) returns the id of
// the button that closed the box (IDOK, IDYES, ...). The beep that goes before a box is a
// separate call, MessageBeep (beep.h), as in the old programs.
//
// Texts are code page 1252 bytes; "\r\n", "\r" and "\n" are line breaks. The caption is the
// program title (program_title.h) unless a call passes its own. The box is a real, modal
// QMessageBox with the icon and buttons the flags name, labelled in the current UiLanguage, and
// the button MB_DEFBUTTONn names (else the first) as default.
//
// Who answers, in this order:
//   1. an installed ui::Recorder (recorder.h): the box is logged and answered from its script;
//   2. the unattended fallback (headless.h): caption and text go to stderr, the default button
//      is taken, nothing is shown;
//   3. the user.

#include <string>
#include <string_view>
#include <vector>

#include "platform/msgbox/message_box_flags.h"

class QWidget;

namespace platform::ui {

// Shows the box with the program title as caption. owner may be null (a box without owner).
int MessageBox(QWidget* owner, std::string_view text, unsigned flags);
// The same with a caption of its own (1252 bytes), for programs whose title is not fixed.
int MessageBox(QWidget* owner, std::string_view text, std::string_view caption, unsigned flags);

// What a box of these flags offers, in the order of the old API (Yes, No, Cancel; OK, Cancel;
// ...), and the id its default button returns.
std::vector<int> MessageBoxButtons(unsigned flags);
int MessageBoxDefault(unsigned flags);

// The label of a standard button in the current UiLanguage, with its mnemonic ("&Yes", "&Ja").
std::string StandardButtonLabel(int id);

}  // namespace platform::ui
