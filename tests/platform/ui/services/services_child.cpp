// Child process for the services tests.
//
//   ui_services_child box FLAGS        a message box with a German text; prints whether it ran
//                                      in the unattended fallback and the result
//   ui_services_child instance NAME    claims the single instance NAME; prints "first",
//                                      "another" (exit 3) or "failed"; the first then prints
//                                      "raise" for every raise request until it is ended
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ui/headless.h"
#include "platform/ui/message_box.h"
#include "platform/ui/program_title.h"
#include "platform/ui/single_instance.h"

namespace ui = platform::ui;

namespace {

void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

int Box(int argc, char** argv) {
  ui::EnsureDisplayPlatform();
  QApplication app(argc, argv);
  ui::SetProgramTitle("ZEL Forumkeeper");
  std::printf("fallback=%d\n", ui::IsHeadlessFallback() ? 1 : 0);
  QTimer poll;
  if (!ui::IsHeadlessFallback()) {
    // A real box: show that it is one, then take its default button as a user would.
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        poll.stop();
        Say("real box");
        box->defaultButton()->click();
      }
    });
    poll.start(10);
  }
  unsigned flags = unsigned(std::strtoul(argv[2], nullptr, 0));
  int result = ui::MessageBox(nullptr,
                              "M\xF6"
                              "chten Sie die aktuelle Konfiguration speichern ?\r\nZweite Zeile"
                              // A name from outside could carry terminal commands.
                              " \x1b]0;title\x07\r",
                              flags);
  std::printf("result=%d\n", result);
  return 0;
}

int Instance(int argc, char** argv) {
  QApplication app(argc, argv);
  ui::SingleInstance instance(argv[2]);
  switch (instance.Acquire()) {
    case ui::SingleInstance::Claim::kAnotherRuns:
      Say("another");
      return 3;
    case ui::SingleInstance::Claim::kFailed:
      Say("failed");
      return 4;
    case ui::SingleInstance::Claim::kFirst:
      break;
  }
  QObject::connect(&instance, &ui::SingleInstance::RaiseRequested, [] { Say("raise"); });
  QTimer::singleShot(60000, &app, &QCoreApplication::quit);  // never outlive a broken test
  Say("first");
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "box") == 0) return Box(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "instance") == 0) return Instance(argc, argv);
  std::fprintf(stderr, "usage: ui_services_child box FLAGS | instance NAME\n");
  return 2;
}
