#pragma once
// DDE server: a program registers its services and topics and answers the requests, pokes and
// executes of its clients (platform/dde/dde.h, or any client speaking the wire protocol of
// platform/dde/README.md).
//
// Threading: one thread, the thread of the QCoreApplication; handlers run on its event loop,
// from the socket's read handler, so a handler must not wait in a nested event loop for
// another socket of this process. Handlers may call any DdeServer function, including ending
// the conversation they serve. A program that answers on other threads takes the async
// handlers (request_async, execute_async) and calls their replies back on this thread (or
// writes a request's answer from its own thread with RequestReply::SendNow, or borrows the
// conversation for its requests with RequestReply::Lend).
//
// Names (service, topic, item, format) match without regard to case. Texts are code page 1252
// bytes. Formats are passed by name; the predefined text format is named "CF_TEXT".

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace platform::dde {

// Where a request's answer may be written from another thread (dde_server.cpp).
struct ReplyOutlet;
// A conversation lent to another thread (dde_lease.h).
class Lease;

// Identifies one conversation of a server; never 0 and never reused within the process.
using ConvId = std::uint32_t;

// Wire name of the predefined format CF_TEXT.
inline constexpr const char* kTextFormatName = "CF_TEXT";

// Default TCP port of network DDE; [NetDDE] Port= in the platform settings file overrides it,
// for clients and servers alike.
inline constexpr std::uint16_t kDefaultNetworkPort = 8491;

// The network-DDE port in effect (settings file of the current platform home, else default).
std::uint16_t NetworkPort();

// True when A and B are one name for DDE (ASCII and code page 1252 letters without regard to
// case).
bool SameName(const std::string& a, const std::string& b);

// The group a network peer's ADDRESS (as in ConversationInfo::address) counts in for the
// limits: an IPv4 address is its own group (an IPv4-mapped IPv6 address counts as that IPv4
// address); an IPv6 address counts by its /64, written "PREFIX::/64", since one site's network
// may take any number of the addresses in it. Anything else ("local") is returned as it is.
std::string AddressGroup(const std::string& address);

struct ConversationInfo {
  ConvId id = 0;
  std::string service;   // as registered
  std::string topic;     // as registered
  bool network = false;  // reached through a network share
  std::string share;     // the share name, for a network conversation
  std::string peer;      // peer address ("local", or host:port)
  std::string address;   // the peer without its port ("local" for this machine)
  bool tls = false;      // a network conversation inside TLS
};

// What one conversation, one peer and the server may hold. A peer is a user id for local
// conversations (only this user's are accepted), an IP address for network ones. Counts take
// every open connection, also one that has not said hello yet; held bytes are the partial
// frames read and the answers not yet sent.
struct ServerLimits {
  // Over either count a new connection is refused (CONNECT_REFUSED) and closed. The count in
  // all takes the network connections: local ones (all of one user) have the per-peer count,
  // so that a flood from the network never locks this machine's own clients out.
  int conversations = 128;
  int conversations_per_peer = 32;
  // A peer holding more than this gets no new conversation, and no conversation reads more
  // into a partial frame while its peer or the server as a whole is over its amount.
  std::size_t held_bytes = 32u << 20;
  std::size_t held_bytes_per_peer = 8u << 20;
  // A conversation is not read while its answers not yet sent exceed this, and is read again
  // when they are down to half of it.
  std::size_t unsent_bytes = 128u << 10;
  // A frame must be whole this long after its first byte came, or the conversation ends.
  int frame_timeout_ms = 20000;
  // A TLS handshake must be done this long after the connection came, or it is closed. The
  // handshake never waits on the server's thread: it runs from the socket's notifier.
  int handshake_timeout_ms = 5000;
  // While one conversation is all the server has, or the only one that asks (a few others
  // may be open, quiet for 200 ms), it waits on that socket alone for the client's next
  // request after each answer, and reads it at once instead of through a turn of the event
  // loop (a poll and a read less per request). The event loop then runs at least every 2 ms;
  // after a client's last request the thread waits a kernel clock tick or two (a few ms)
  // before it does, and so does a quiet conversation that asks again. For servers on a thread
  // that nothing else needs meanwhile.
  bool wait_on_lone_client = false;
};

struct ServerHandlers {
  // A client asks for SERVICE/TOPIC (already known to be registered). True accepts; the id is
  // then the conversation's for every later call. Missing: every registered topic is accepted.
  std::function<bool(const ConversationInfo& conv)> connect;
  // The conversation ended, by the client, a lost or misbehaving client, or the server.
  std::function<void(const ConversationInfo& conv)> disconnect;
  // Data for ITEM in FORMAT, or nullopt to refuse. Missing: every request is refused.
  std::function<std::optional<std::string>(const ConversationInfo& conv, const std::string& item,
                                           const std::string& format)>
      request;
  // Accept (true) or refuse DATA for ITEM in FORMAT. Missing: every poke is refused.
  std::function<bool(const ConversationInfo& conv, const std::string& item,
                     const std::string& format, const std::string& data)>
      poke;
  // Accept (true) or refuse COMMAND (the bytes sent, one terminating zero removed). Missing:
  // every execute is refused.
  std::function<bool(const ConversationInfo& conv, const std::string& command)> execute;
  // Like execute, but the answer may come later: the handler calls REPLY once, at once or
  // afterwards (on the server's thread). Until then the conversation's next messages wait, so
  // its answers keep their order; other conversations go on. A reply after the conversation
  // ended does nothing. When set, execute is not used.
  using ExecuteReply = std::function<void(bool accepted)>;
  std::function<void(const ConversationInfo& conv, const std::string& command, ExecuteReply reply)>
      execute_async;
  // Like request, but the answer may come later, as with execute_async: the handler calls
  // REPLY once (on the server's thread) with the data or nullopt to refuse; until then the
  // conversation's next messages wait. A program may so answer from other threads (through
  // the event loop) while the server reads on, or have the answer written from there (see
  // RequestReply::SendNow). When set, request is not used.
  class RequestReply {
   public:
    RequestReply() = default;
    template <typename F>
    requires(!std::is_same_v<std::decay_t<F>, RequestReply>) RequestReply(F f)
        : reply_(std::move(f)) {}  // NOLINT: any callable, as a std::function
    // On the server's thread.
    void operator()(std::optional<std::string> data) const;
    // From any thread: writes the answer DATA (nullopt: the refusal) to the client at once,
    // the frame the server's thread would write, when nothing else of the conversation waits
    // to go out and the socket takes some of it without waiting (what it does not take yet
    // follows from the server's thread, before anything else). True when so sent; the reply
    // is not to be called then. False: nothing was written, call the reply as usual.
    [[nodiscard]] bool SendNow(const std::optional<std::string>& data) const;
    // On the server's thread, inside request_async: lends the conversation from this request
    // on to the caller (dde_lease.h), which answers it with Lease::Answer (the reply only
    // when that returns false) and then the requests that follow, from its own thread. None
    // when the conversation cannot be lent (TLS, bytes not yet sent, or read ahead): answer
    // as usual then.
    std::shared_ptr<Lease> Lend() const;

   private:
    friend struct ReplyOutlet;
    std::function<void(std::optional<std::string>)> reply_;
    std::function<std::shared_ptr<Lease>()> lend_;
    std::shared_ptr<ReplyOutlet> outlet_;
    std::uint32_t txid_ = 0;
    std::string format_;
  };
  std::function<void(const ConversationInfo& conv, const std::string& item,
                     const std::string& format, RequestReply reply)>
      request_async;
  // What the layer did of its own accord that belongs in the program's log: a listener that
  // could not accept and waits, a connection refused over a limit, a conversation ended for a
  // frame that stayed incomplete. Each kind is told at once, then at most once a minute with
  // the count of those not told. Missing: not told.
  std::function<void(const std::string& text)> log;
};

class DdeServer {
 public:
  explicit DdeServer(ServerHandlers handlers, ServerLimits limits = {});
  // Ends every conversation with a disconnect notice and stops listening.
  ~DdeServer();
  DdeServer(const DdeServer&) = delete;
  DdeServer& operator=(const DdeServer&) = delete;

  // Listens for SERVICE on this machine (a Unix socket in the per-user runtime directory of
  // the platform home). TOPICS lists the topics served; empty serves any topic. Fails (false,
  // see LastError) when the name is empty or over 255 bytes, another live server holds the
  // service, or the socket cannot be made. Registering a service again replaces its topics.
  [[nodiscard]] bool RegisterService(const std::string& service,
                                     const std::vector<std::string>& topics);

  // Publishes the network share SHARE (the topic clients give with service "\\HOST\NDDE$")
  // for SERVICE/TOPIC of this server. The first share starts listening on ADDRESS (loopback
  // when empty; an IP address or "0.0.0.0"/"::" for all) on PORT (NetworkPort() when 0);
  // later shares use the same listener. False, see LastError, when SERVICE/TOPIC is not
  // registered here or the port cannot be bound.
  [[nodiscard]] bool PublishShare(const std::string& share, const std::string& service,
                                  const std::string& topic, const std::string& address = {},
                                  std::uint16_t port = 0);
  // The TCP port listened on for shares; 0 when none is published.
  std::uint16_t ListeningPort() const;
  // How the shares' port takes TLS ([NetDDE] TLS= of the platform settings, see dde_tls.h):
  // "required", "optional" or "off"; and the fingerprint of the certificate (empty without).
  // Set by the first PublishShare, which fails when TLS is required and the certificate or
  // its key cannot be used.
  std::string ShareTlsMode() const;
  std::string ShareFingerprint() const;

  // Sends a data notice (client sees XTYP_ADVDATA) on CONV. False when CONV is not live or
  // DATA is too big for one frame.
  [[nodiscard]] bool SendAdviseData(ConvId conv, const std::string& item, const std::string& format,
                                    const std::string& data);

  // Ends CONV with a disconnect notice to its client. False when CONV is not live.
  bool Disconnect(ConvId conv);
  // Ends every conversation with a disconnect notice and waits (briefly) until the notices
  // are written, so that it can be followed by the end of the process.
  void DisconnectAll();

  // When a conversation other than CONV last took a frame of its client (its hello, a
  // request, a change); the clock's epoch when none has.
  std::chrono::steady_clock::time_point OtherAsked(ConvId conv) const;

  // Live conversations, oldest first.
  std::vector<ConversationInfo> Conversations() const;

  // Text of the last failure of RegisterService or PublishShare.
  const std::string& LastError() const;

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// On SIGTERM, SIGINT or SIGHUP: every DdeServer of the process ends its conversations with
// disconnect notices and the application quits (QCoreApplication::quit). Install once, after
// the QCoreApplication exists. False when the signal plumbing cannot be set up.
[[nodiscard]] bool QuitOnTerminationSignals();

}  // namespace platform::dde
