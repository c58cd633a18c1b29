// The exit statuses of fmkeep started without a display, as cron starts it: one row per
// outcome of the start-up, each against a real grail serve (or none) in a home of its own.
#include <gtest/gtest.h>

#include <functional>

#include "platform/dde/dde_tls.h"
#include "platform/home/platform_home.h"
#include "platform/profile/profile.h"
#include "tests/fmkeep/e2e/e2e_fixture.h"

namespace e2etest {
namespace {

constexpr char kPassword[] = "Sesam42";

// Settings that match the base, the first conference selected for packing: nothing changed.
Setting FirstSelected(const Conference& c, std::size_t index) {
  return {c.id, c.description, true, 365, index == 0};
}

struct Outcome {
  const char* name;
  // Makes the base, the settings and the server as the row needs them.
  std::function<void(E2eTest&)> prepare;
  std::vector<std::string> args;
  int status;
  // Texts on standard error, in this order.
  std::vector<std::string> says;
  // Files in C:\ZEL afterwards.
  std::vector<std::string> files = {};
};

// gtest prints the row by its name.
void PrintTo(const Outcome& row, std::ostream* out) {
  *out << row.name;
}

class StartUpStatus : public E2eTest, public ::testing::WithParamInterface<Outcome> {
 public:
  void Base() { MakeDemoBase(3, 12, 3, "2019-01-01", "2021-06-30"); }
  void Settled() {
    Base();
    WriteSettings(SettingsFor(Dump(), &FirstSelected));
    WriteMarkers({"Re:", "AW:"});
  }
  void Set(const char* section, const char* key, const std::string& value) {
    ASSERT_TRUE(platform::WritePrivateProfileString(section, key, value.c_str(),
                                                    platform::PlatformSettingsFile().string()));
  }
  // The share requires TLS, with the certificate of grail tls-init: its fingerprint.
  std::string Secure() {
    const zeltest::GrailRun run = zeltest::RunGrail({"tls-init"});
    EXPECT_EQ(run.status, 0) << run.err;
    Set("NetDDE", "TLS", "required");
    const std::size_t at = run.out.find("fingerprint: ");
    return at == std::string::npos ? std::string()
                                   : run.out.substr(at + 13, run.out.find('\n', at) - at - 13);
  }
  // The share requires TLS, with a certificate for 127.0.0.1 that a CA made here signed,
  // which the client trusts by its CA file.
  void SecureByCa() {
    const std::filesystem::path dir = home_.path() / "ca";
    platform::dde::CertificateRequest ca;
    ca.common_name = "Test CA";
    ca.ca = true;
    std::string error;
    ASSERT_TRUE(platform::dde::MakeCertificate(ca, dir / "ca.pem", dir / "ca.key", &error))
        << error;
    platform::dde::CertificateRequest leaf;
    leaf.common_name = "bbs";
    leaf.ip_addresses = {"127.0.0.1"};
    leaf.issuer_certificate = dir / "ca.pem";
    leaf.issuer_key = dir / "ca.key";
    ASSERT_TRUE(platform::dde::MakeCertificate(leaf, dir / "bbs.pem", dir / "bbs.key", &error))
        << error;
    Set("NetDDE", "TLS", "required");
    Set("NetDDE", "Certificate", (dir / "bbs.pem").string());
    Set("NetDDE", "Key", (dir / "bbs.key").string());
    Set("NetDDE", "CAFile", (dir / "ca.pem").string());
  }
  void SetPassword() {
    ASSERT_TRUE(zeltest::WriteFile(home_.path() / "pw.txt", std::string(kPassword) + "\n"));
    Grail({"passwd", "--file", (home_.path() / "pw.txt").string()});
  }
};

const Outcome kOutcomes[] = {
    {"RunDone",
     [](E2eTest& t) {
       static_cast<StartUpStatus&>(t).Settled();
       t.Serve();
     },
     {"EXECUTE"},
     0,
     {"renamed"}},
    {"RunDoneOverTheNetwork",
     [](E2eTest& t) {
       static_cast<StartUpStatus&>(t).Settled();
       t.Serve(/*network=*/true);
     },
     {"/execute", "server:localhost"},
     0,
     {"renamed"}},
    {"RunDoneOverTlsWithAPin",
     [](E2eTest& t) {
       auto& s = static_cast<StartUpStatus&>(t);
       s.Settled();
       s.SetPassword();
       s.Set("NetDDE.Trust", "127.0.0.1", s.Secure());
       t.Serve(/*network=*/true);
     },
     {"EXECUTE", "SERVER:127.0.0.1", std::string("password:") + kPassword},
     0,
     {"renamed"}},
    {"RunDoneOverTlsWithACaFile",
     [](E2eTest& t) {
       auto& s = static_cast<StartUpStatus&>(t);
       s.Settled();
       s.SecureByCa();
       t.Serve(/*network=*/true);
     },
     {"EXECUTE", "SERVER:127.0.0.1"},
     0,
     {"renamed"}},
    {"UnknownServerIsRefusedUnattended",
     [](E2eTest& t) {
       auto& s = static_cast<StartUpStatus&>(t);
       s.Settled();
       s.Secure();
       t.Serve(/*network=*/true);
     },
     {"EXECUTE", "SERVER:127.0.0.1"},
     1,
     {"The connection to Grail was refused:", "is not known here", "[NetDDE.Trust]",
      "127.0.0.1=sha256:"}},
    {"ChangedCertificateIsRefusedLoudly",
     [](E2eTest& t) {
       auto& s = static_cast<StartUpStatus&>(t);
       s.Settled();
       s.Secure();
       s.Set("NetDDE.Trust", "127.0.0.1", "sha256:" + std::string(64, 'B'));
       t.Serve(/*network=*/true);
     },
     {"EXECUTE", "SERVER:127.0.0.1"},
     1,
     {"The connection to Grail was refused:", "HAS CHANGED", "sha256:BB:BB"}},
    {"RunDoneWithPassword",
     [](E2eTest& t) {
       auto& s = static_cast<StartUpStatus&>(t);
       s.Settled();
       s.SetPassword();
       t.Serve();
     },
     {"EXECUTE", std::string("password:") + kPassword},
     0,
     {"renamed"}},
    {"PasswordAfterQtsOwnOptions",
     [](E2eTest& t) {
       auto& s = static_cast<StartUpStatus&>(t);
       s.Settled();
       s.SetPassword();
       t.Serve();
     },
     // Qt takes "-style windows" out; the three arguments after it are the program's.
     {"-style", "windows", "EXECUTE", std::string("password:") + kPassword},
     0,
     {"renamed"}},
    {"NoExecuteNeedsAUser",
     [](E2eTest& t) {
       static_cast<StartUpStatus&>(t).Settled();
       t.Serve();
     },
     {},
     2,
     {"No display and no EXECUTE"}},
    {"FirstStartNeedsAUser",
     [](E2eTest& t) {
       static_cast<StartUpStatus&>(t).Base();
       t.Serve();
     },
     {"EXECUTE"},
     2,
     {"New Conferences have been added !", "The conferences changed and need checking"},
     {"FMKEEP.CFG"}},
    {"ChangedConferencesNeedAUser",
     [](E2eTest& t) {
       auto& s = static_cast<StartUpStatus&>(t);
       s.Base();
       std::vector<Setting> settings = t.SettingsFor(t.Dump(), &FirstSelected);
       settings[1].description += " (old)";
       t.WriteSettings(settings);
       t.Serve();
     },
     {"EXECUTE"},
     2,
     {"The Conferences have been modified !", "The conferences changed and need checking"}},
    {"GrailNotRunning", [](E2eTest&) {}, {"EXECUTE"}, 1, {"Grail must be running!"}},
    {"GrailNotRunningOverTheNetwork",
     [](E2eTest& t) {
       // Nobody listens on the network port this home is given.
       ASSERT_TRUE(
           zeltest::WriteFile(t.home_.path() / "platform.ini",
                              "[NetDDE]\nPort=" + std::to_string(zeltest::FreeTcpPort()) + "\n"));
     },
     {"EXECUTE", "SERVER:localhost"},
     1,
     {"Grail must be running!"}},
    {"GrailRefusesTheWrongPassword",
     [](E2eTest& t) {
       auto& s = static_cast<StartUpStatus&>(t);
       s.Settled();
       s.SetPassword();
       t.Serve();
     },
     {"EXECUTE", "password:sesam42"},
     1,
     {"No Grail-Data received.", "Please specify the Grail-Password!"}},
    {"GrailRefusesWithoutPassword",
     [](E2eTest& t) {
       auto& s = static_cast<StartUpStatus&>(t);
       s.Settled();
       s.SetPassword();
       t.Serve();
     },
     {"EXECUTE"},
     1,
     {"Please specify the Grail-Password!"}},
    {"DamagedSettingsFile",
     [](E2eTest& t) {
       static_cast<StartUpStatus&>(t).Base();
       ASSERT_TRUE(zeltest::WriteFile(t.Zel() / "FMKEEP.CFG", std::string("\x3A\x01\x01", 3)));
       t.Serve();
     },
     {"EXECUTE"},
     1,
     {"FMKEEP.CFG was damaged"},
     {"FMKEEP.BAK"}},
    {"BbsDirectoryUnreachable",
     [](E2eTest& t) {
       auto& s = static_cast<StartUpStatus&>(t);
       s.Settled();
       // No drive Q: in this home, and the remapping dialog keeps the map (Cancel).
       t.Grail({"set", "screendir", "Q:\\BBS\\;Q:\\BBS\\FILES"});
       t.Serve();
     },
     {"EXECUTE"},
     1,
     {"Can't access BBS-Directories.", "Please check Drive-Remapping!",
      "Can't access BBS-Directories.", "Please check your BBS/Network configuration!"}},
    {"BbsDirectoryUnreachableWithoutExecute",
     [](E2eTest& t) {
       auto& s = static_cast<StartUpStatus&>(t);
       s.Settled();
       t.Grail({"set", "screendir", "Q:\\BBS"});
       t.Serve();
     },
     {},
     1,
     {"Please check your BBS/Network configuration!"}},
    {"CommandLineServerNameTooLong",
     [](E2eTest&) {},
     {"EXECUTE", "SERVER:" + std::string(94, 'h')},
     1,
     {"The server name on the command line is too long."}},
};

TEST_P(StartUpStatus, ExitStatusAndReason) {
  const Outcome& row = GetParam();
  ASSERT_NO_FATAL_FAILURE(row.prepare(*this));
  const FmkeepRun run = Fmkeep(row.args);
  ASSERT_TRUE(run.ended) << "still running after two minutes:\n" << run.err;
  const std::string said = Messages(run.err);
  EXPECT_EQ(run.status, row.status) << said;
  std::size_t at = 0;
  for (const std::string& text : row.says) {
    const std::size_t found = said.find(text, at);
    ASSERT_NE(found, std::string::npos) << "\"" << text << "\" missing or out of order in:\n"
                                        << said;
    at = found + text.size();
  }
  // The program names itself, so a cron mail says who wrote it.
  EXPECT_NE(said.find("ZEL Forumkeeper: "), std::string::npos) << said;
  for (const std::string& file : row.files)
    EXPECT_TRUE(std::filesystem::exists(Zel() / file)) << file;
  // Ending without the close check writes no window position (the failed directory check
  // ends through the close path, which does).
  if (std::string(row.name).rfind("Bbs", 0) != 0) {
    const std::string ini = zeltest::ReadFile(Zel() / "FMKEEP.INI");
    EXPECT_EQ(ini.find("WinX"), std::string::npos) << ini;
  }
}

INSTANTIATE_TEST_SUITE_P(Headless, StartUpStatus, ::testing::ValuesIn(kOutcomes),
                         [](const ::testing::TestParamInfo<Outcome>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace e2etest
