// The texts clients send are the ones grail's parser knows: each, byte for byte.
#include "protocol/grail/items.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace fmt = grail_format;

// Sets each text that the item and command builders produce beside the literal it must equal. The
// table at the end calls the builders while the parameters are being made, so the one test body
// only compares two finished strings.
struct ItemCase {
  const char* name;
  std::string made;
  const char* text;
};

void PrintTo(const ItemCase& c, std::ostream* os) {
  *os << c.name << ": " << c.made;
}

class ItemText : public ::testing::TestWithParam<ItemCase> {};

TEST_P(ItemText, IsTheTextOfTheLanguage) {
  EXPECT_EQ(GetParam().made, GetParam().text);
}

// Starts from a buffer that already holds text, so a builder that assigned instead of appending
// would lose `kept:` and fail.
std::string Password(std::string_view secret) {
  std::string out = "kept:";
  fmt::AppendPasswordCommand(out, secret);
  return out;
}

// Row names become gtest names, so they must be unique and free of spaces. 4294967295 is the
// largest 32-bit id and must not come out as -1; `a)]b` goes in unescaped.
INSTANTIATE_TEST_SUITE_P(
    Items, ItemText,
    ::testing::Values(
        ItemCase{"screendir", fmt::kScreenDirItem, "settings screendir"},
        ItemCase{"conferences", fmt::kConferenceListItem, "conference id,description"},
        ItemCase{"subjects", fmt::SubjectListItem(12), "subject id,title confid==12"},
        ItemCase{"messages", fmt::MessageListItem(0), "message id,sent subjectid==0"},
        ItemCase{"subject_all", fmt::SubjectAllItem(4294967295u), "subject all id==4294967295"},
        ItemCase{"message_all", fmt::MessageAllItem(7), "message all id==7"},
        ItemCase{"poke_subject", fmt::kSubjectPokeItem, "subject"},
        ItemCase{"poke_message", fmt::kMessagePokeItem, "message"},
        ItemCase{"delete_message", fmt::DeleteMessageCommand(12), "[delete(message,12)]"},
        ItemCase{"delete_subject", fmt::DeleteSubjectCommand(3), "[delete(subject,3)]"},
        ItemCase{"password", Password("a)]b"), "kept:[password(a)]b)]"},
        ItemCase{"empty_password", Password(""), "kept:[password()]"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
