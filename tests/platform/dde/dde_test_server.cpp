// A DDE server for the tests: answers a few made-up items so that a client test can drive
// every kind of answer. Prints "ready <tcp port>" once it listens.
//
//   dde_test_server [--service S] [--topic T]... [--share SHARE] [--refuse-topic T]
//
// Requests: "echo:<text>" answers <text>; "sleep:<ms>:<text>" answers <text> after blocking
// <ms>; "size:<n>" answers n bytes; "conv" answers service|topic|network|share; "last" the
// last poke or execute taken; "advise:<text>" answers "ok" and then sends <text> as a data
// notice on item "adv"; "format" answers the format name; "count" the number of live
// conversations; "asked" the number of requests taken so far, this one included; "refuse" is
// refused; "die" kills the server (SIGKILL) before it answers.
// Pokes: item "refuse" is refused, others are kept for "last".
// Executes: "[refuse]" is refused; "[drop]" ends this conversation after the answer; "[quit]"
// ends every conversation and the program; "[later:<ms>]" is accepted after <ms> (the
// conversation awaits the answer meanwhile, as one awaiting a password check does); others are
// kept for "last".

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/dde/dde_server.h"

using platform::dde::ConversationInfo;
using platform::dde::DdeServer;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::string service = "TESTSRV";
  std::vector<std::string> topics;
  std::string share;
  std::string refuse_topic;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string opt = argv[i];
    if (opt == "--service") service = argv[i + 1];
    if (opt == "--topic") topics.push_back(argv[i + 1]);
    if (opt == "--share") share = argv[i + 1];
    if (opt == "--refuse-topic") refuse_topic = argv[i + 1];
  }
  if (topics.empty()) topics.push_back("TOPIC");

  std::string last;
  unsigned long asked = 0;
  DdeServer* server = nullptr;
  platform::dde::ServerHandlers h;
  h.connect = [&](const ConversationInfo& c) {
    return refuse_topic.empty() || !platform::dde::SameName(c.topic, refuse_topic);
  };
  h.request = [&](const ConversationInfo& c, const std::string& item,
                  const std::string& format) -> std::optional<std::string> {
    auto starts = [&](const char* p) { return item.rfind(p, 0) == 0; };
    ++asked;
    if (item == "asked") return std::to_string(asked);
    if (starts("echo:")) return item.substr(5);
    if (starts("sleep:")) {
      std::size_t colon = item.find(':', 6);
      ::usleep(static_cast<useconds_t>(std::stoul(item.substr(6, colon - 6)) * 1000));
      return item.substr(colon + 1);
    }
    if (starts("size:")) {
      std::size_t n = std::stoul(item.substr(5));
      std::string s(n, '\0');
      for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
      return s;
    }
    if (item == "conv")
      return c.service + "|" + c.topic + "|" + (c.network ? "1" : "0") + "|" + c.share;
    if (item == "last") return last;
    if (starts("advise:")) {
      std::string text = item.substr(7);
      platform::dde::ConvId id = c.id;
      QTimer::singleShot(0, [&, id, text, format] {
        // A client gone meanwhile gets nothing, which is what it would see anyway.
        (void)server->SendAdviseData(id, "adv", format, text);
      });
      return std::string("ok");
    }
    if (item == "format") return format;
    if (item == "count") return std::to_string(server->Conversations().size());
    if (item == "die") ::kill(::getpid(), SIGKILL);
    return std::nullopt;
  };
  h.poke = [&](const ConversationInfo&, const std::string& item, const std::string& format,
               const std::string& data) {
    if (item == "refuse") return false;
    last = "poke|" + item + "|" + format + "|" + data;
    return true;
  };
  std::function<bool(const ConversationInfo&, const std::string&)> execute =
      [&](const ConversationInfo& c, const std::string& command) {
        if (command == "[refuse]") return false;
        if (command == "[drop]") {
          platform::dde::ConvId id = c.id;
          QTimer::singleShot(0, [&, id] { server->Disconnect(id); });
          return true;
        }
        if (command == "[quit]") {
          QTimer::singleShot(0, [&] {
            server->DisconnectAll();
            QCoreApplication::quit();
          });
          return true;
        }
        last = "exec|" + command;
        return true;
      };
  h.execute_async = [&](const ConversationInfo& c, const std::string& command,
                        platform::dde::ServerHandlers::ExecuteReply reply) {
    if (command.rfind("[later:", 0) == 0) {
      const int ms = std::stoi(command.substr(7));
      QTimer::singleShot(ms, [reply] { reply(true); });
      return;
    }
    reply(execute(c, command));
  };

  // As grail serves: a lone client's next request is waited for on its socket.
  platform::dde::ServerLimits limits;
  limits.wait_on_lone_client = true;
  DdeServer dde(h, limits);
  server = &dde;
  if (!dde.RegisterService(service, topics)) {
    std::fprintf(stderr, "register: %s\n", dde.LastError().c_str());
    return 2;
  }
  if (!share.empty() && !dde.PublishShare(share, service, topics.front())) {
    std::fprintf(stderr, "share: %s\n", dde.LastError().c_str());
    return 2;
  }
  if (!platform::dde::QuitOnTerminationSignals()) return 2;
  std::printf("ready %u\n", dde.ListeningPort());
  std::fflush(stdout);
  return app.exec();
}
