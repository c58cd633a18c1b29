// The wire format on its own: every message type round trips, and every kind of bad input is
// refused, in one piece or fed a byte at a time.

#include "platform/dde/dde_frame.h"

#include <gtest/gtest.h>

namespace {

namespace wire = platform::dde::wire;
using wire::Decoder;
using wire::Message;
using wire::Type;

// Builds the expected prefix by hand, low byte first whatever the host's byte order, so the checks
// don't lean on the encoder under test: Le32(300) is 2C 01 00 00.
std::string Le32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// Besides covering the types, the values probe edges: the highest txid, data with NUL and 0xFF
// bytes (hence the explicit string lengths), data one byte too long for a 16-bit length, and empty
// data.
std::vector<Message> AllKinds() {
  return {wire::MakeConnect("GRAIL", "GRAIL"),
          wire::MakeConnectAck(),
          wire::MakeConnectRefused(),
          wire::MakeRequest(7, "subject all id==12", "Grail"),
          wire::MakePoke(0xFFFFFFFF, "subject", "Grail", std::string("\0\x01\xFF", 3)),
          wire::MakeExecute(2, std::string("[delete(message,5)]\0", 20)),
          wire::MakeData(3, "CF_TEXT", std::string(65536, 'x')),
          wire::MakeData(4, "CF_TEXT", ""),
          wire::MakeAck(5),
          wire::MakeNack(6),
          wire::MakeAdviseData("adv", "Grail", "news"),
          wire::MakeTerminate()};
}

bool Same(const Message& a, const Message& b) {
  return a.type == b.type && a.version == b.version && a.txid == b.txid && a.service == b.service &&
         a.topic == b.topic && a.item == b.item && a.format == b.format && a.data == b.data;
}

TEST(DdeFrame, EveryMessageRoundTripsWholeAndByteByByte) {
  std::string stream;
  for (const Message& m : AllKinds()) stream += wire::Encode(m);
  for (bool bytewise : {false, true}) {
    Decoder d;
    std::vector<Message> got;
    // Reused for every message, so a field left over from the previous one would show up in Same.
    Message m;
    std::string error;
    auto drain = [&] {
      while (d.Next(&m, &error) == Decoder::Status::kMessage) got.push_back(m);
    };
    if (bytewise) {
      // Draining after each byte asks the decoder about every possible partial frame; none may
      // give a message early or an error.
      for (char c : stream) {
        d.Feed(&c, 1);
        drain();
      }
    } else {
      d.Feed(stream);
      drain();
    }
    ASSERT_EQ(got.size(), AllKinds().size()) << error;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(Same(got[i], AllKinds()[i])) << i;
    EXPECT_EQ(d.Pending(), 0u);
  }
}

TEST(DdeFrame, LayoutIsLittleEndianLengthTypeBody) {
  // The length counts the type byte and the body but not itself: 1 + 4 = 5, so the frame is 05 00
  // 00 00 21 04 03 02 01.
  EXPECT_EQ(wire::Encode(wire::MakeAck(0x01020304)), Le32(5) + "\x21" + Le32(0x01020304));
  // 10 = 1 type byte, 2 bytes 01 00, then 2 + 2 for "AB" and 2 + 1 for "C". The literal is split
  // because A, B and C are hex digits and would be swallowed by the \x00 before them.
  EXPECT_EQ(wire::Encode(wire::MakeConnect("AB", "C")),
            Le32(10) + std::string("\x01\x01\x00\x02\x00"
                                   "AB\x01\x00"
                                   "C",
                                   10));
}

TEST(DdeFrame, EncodeRefusesWhatCannotBeFramed) {
  EXPECT_EQ(wire::Encode(wire::MakeRequest(1, std::string(256, 'i'), "CF_TEXT")), "");
  // 7 is the length of "CF_TEXT". The limit itself must still encode; one byte more gives the
  // empty string.
  std::size_t max = wire::MaxDataSize(Type::kData, 0, 7);
  EXPECT_NE(wire::Encode(wire::MakeData(1, "CF_TEXT", std::string(max, 'd'))), "");
  EXPECT_EQ(wire::Encode(wire::MakeData(1, "CF_TEXT", std::string(max + 1, 'd'))), "");
}

struct BadCase {
  const char* name;
  std::string bytes;
};

void PrintTo(const BadCase& c, std::ostream* os) {
  *os << c.name;
}

class DdeBadFrame : public ::testing::TestWithParam<BadCase> {};

TEST_P(DdeBadFrame, IsAnErrorAndStaysOne) {
  Decoder d;
  d.Feed(GetParam().bytes);
  Message m;
  std::string error;
  EXPECT_EQ(d.Next(&m, &error), Decoder::Status::kError);
  EXPECT_FALSE(error.empty());
  // Even a good frame must not revive the decoder: once a frame is bad, there is no telling where
  // the next one starts.
  d.Feed(wire::Encode(wire::MakeAck(1)));
  EXPECT_EQ(d.Next(&m, &error), Decoder::Status::kError);
}

// Lengths agree with the bytes supplied unless the length is itself the fault. In name_past_end
// the name claims 9 bytes and 1 follows; in left_over a byte remains after the txid. The text case
// reads "GET " as the length 0x20544547.
INSTANTIATE_TEST_SUITE_P(
    Cases, DdeBadFrame,
    ::testing::Values(
        // Refused from the length alone: nothing of the body is needed or kept.
        BadCase{"oversize", Le32(wire::kMaxFrameLength + 1)}, BadCase{"huge", Le32(0xFFFFFFFF)},
        BadCase{"zero_length", Le32(0)}, BadCase{"unknown_type", Le32(1) + "\x55"},
        BadCase{"short_txid", Le32(3) + std::string("\x21\x01\x00", 3)},
        BadCase{"name_past_end", Le32(8) + std::string("\x10\x01\x00\x00\x00\x09\x00x", 8)},
        BadCase{"name_too_long", Le32(7 + 300) + std::string("\x10\x01\x00\x00\x00\x2C\x01", 7) +
                                     std::string(300, 'n')},
        BadCase{"left_over", Le32(6) + std::string("\x21\x01\x00\x00\x00\x00", 6)},
        BadCase{"text", "GET / HTTP/1.1\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DdeFrame, IncompleteFrameIsPendingNotAnError) {
  std::string frame = wire::Encode(wire::MakeRequest(1, "item", "CF_TEXT"));
  Decoder d;
  d.Feed(frame.substr(0, frame.size() - 1));
  Message m;
  std::string error;
  EXPECT_EQ(d.Next(&m, &error), Decoder::Status::kNeedMore);
  // Pending counts the length prefix too, and asking for a message must not consume any of the
  // partial frame.
  EXPECT_EQ(d.Pending(), frame.size() - 1);
}

}  // namespace
