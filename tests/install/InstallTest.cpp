// The installed tree, as `make install DESTDIR=... PREFIX=/usr` writes it: the detector runs
// from there and speaks with the build and source trees hidden, every program has its manual
// page in both languages, the pages render cleanly and agree with --help, and uninstall
// takes away every file that install wrote.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/TempFolder.h"

namespace korali {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

struct ProgramRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs argv with the environment given (nothing inherited) and stdin from the file.
ProgramRun run(const std::vector<std::string>& argv, const std::vector<std::string>& env, const TempFolder& work,
               const std::string& stdinFile = "/dev/null") {
  ProgramRun result;
  const std::string out = work.file("run.out"), err = work.file("run.err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, stdinFile.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  args.push_back(nullptr);
  envp.push_back(nullptr);
  pid_t pid = -1;
  int status = 0;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0 && waitpid(pid, &status, 0) == pid &&
      WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  result.out = work.read("run.out");
  result.err = work.read("run.err");
  return result;
}

std::string quoted(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::set<std::string> fileNames(const fs::path& folder, const std::string& cutSuffix = "") {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (!cutSuffix.empty() && name.ends_with(cutSuffix)) name.resize(name.size() - cutSuffix.size());
    names.insert(name);
  }
  return names;
}

// Every path below the folder that is not a folder itself.
std::vector<std::string> filesBelow(const fs::path& folder) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (!entry.is_directory() || entry.is_symlink()) files.push_back(entry.path().string());
  return files;
}

// cmake --install of the build into DESTDIR root.
ProgramRun installInto(const std::string& root, const TempFolder& work, const std::string& prefix = "/usr") {
  return run({KORALI_CMAKE, "--install", KORALI_BUILD_DIR, "--prefix", prefix}, {"DESTDIR=" + root, "PATH=/usr/bin:/bin"},
             work);
}

// One install into a temporary DESTDIR with PREFIX /usr, shared by the cases of this program
// (CTest runs it as one test, so no two installs rewrite the build's manifest at once).
class InstalledTree : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    stage_ = new TempFolder("install");
    const ProgramRun install = installInto(root(), *stage_);
    installLog_ = new std::string(install.out + install.err);
    installed_ = install.exitCode == 0;
  }
  static void TearDownTestSuite() {
    delete stage_;
    delete installLog_;
  }
  void SetUp() override { ASSERT_TRUE(installed_) << *installLog_; }

  static std::string root() { return stage_->file("root"); }
  static fs::path usr() { return fs::path(root()) / "usr"; }
  static std::vector<std::string> programs() {
    const std::set<std::string> names = fileNames(usr() / "bin");
    return {names.begin(), names.end()};
  }
  // A clean environment for one installed program: a fresh settings folder, no window, no sound
  // device, and no variable that points into the build.
  static std::vector<std::string> userEnvironment(const TempFolder& work) {
    return {"HOME=" + work.file("home"), "XDG_CONFIG_HOME=" + work.file("config"), "PATH=/usr/bin:/bin",
            "LANG=C.UTF-8", "KORALI_CONSOLE=headless", "KORALI_AUDIO=wav:" + work.file("heard.wav")};
  }
  static std::string page(const std::string& language, const std::string& program) {
    const fs::path man = usr() / "share/man";
    return ((language == "en" ? man : man / language) / "man1" / (program + ".1")).string();
  }

  static TempFolder* stage_;
  static std::string* installLog_;
  static bool installed_;
};

TempFolder* InstalledTree::stage_ = nullptr;
std::string* InstalledTree::installLog_ = nullptr;
bool InstalledTree::installed_ = false;

constexpr char kFixture[] =
    "[interface]\n"
    "guid = {0E3AC8A2-54D9-4E8B-9C51-9A3B7F2E1C40}\n"
    "description = Adaptador sem fio\n"
    "\n"
    "[connection]\n"
    "profile = Casa\n"
    "bssid = 00:1A:2B:3C:4D:5E\n"
    "quality = 75\n"
    "\n"
    "[network]\n"
    "profile = Casa\n"
    "ssid = Casa\n"
    "quality = 81\n"
    "secure = yes\n"
    "auth = 7\n"
    "cipher = 4\n";

// Mounting over a folder needs a mount namespace of our own: as root, or in a user namespace.
std::vector<std::string> hidingCommand(const TempFolder& work) {
  for (std::vector<std::string> command : {std::vector<std::string>{"unshare", "--mount", "--propagation", "private"},
                                           std::vector<std::string>{"unshare", "--user", "--map-root-user", "--mount"}}) {
    std::vector<std::string> probe = command;
    probe.insert(probe.end(), {"mount", "-t", "tmpfs", "korali-probe", work.path().string()});
    if (run(probe, {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"}, work).exitCode == 0) return command;
  }
  return {};
}

// An installed program run with the source and build trees hidden under empty folders, from
// the root folder, in the clean environment and with nothing of the test's own.
class InstalledTreeHidden : public InstalledTree {
 protected:
  void SetUp() override {
    InstalledTree::SetUp();
    if (HasFatalFailure()) return;
    hide = hidingCommand(work);
    if (hide.empty()) GTEST_SKIP() << "no mount namespace here (unshare --mount and unshare --user both refused)";
    for (const fs::path& folder : {fs::path(root()), work.path()})
      for (const fs::path& hidden : {source, build})
        ASSERT_NE(fs::canonical(folder).string().rfind(hidden.string() + "/", 0), 0u) << folder << " is inside " << hidden;
  }
  ProgramRun runHidden(const std::vector<std::string>& argv, const std::vector<std::string>& moreEnv = {}) {
    // The build folder first: it is usually inside the source folder.
    std::string script = "set -e; mount -t tmpfs korali-hidden " + quoted(build.string()) +
                         "; mount -t tmpfs korali-hidden " + quoted(source.string()) + "; cd /; exec env -i";
    std::vector<std::string> env = userEnvironment(work);
    env.insert(env.end(), moreEnv.begin(), moreEnv.end());
    for (const std::string& variable : env) script += " " + quoted(variable);
    script += " " + quoted((usr() / "bin" / argv.front()).string());
    for (std::size_t i = 1; i < argv.size(); ++i) script += " " + quoted(argv[i]);
    std::vector<std::string> command = hide;
    command.insert(command.end(), {"sh", "-c", script});
    return run(command, {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"}, work, work.write("enter", std::string(20, '\n')));
  }

  TempFolder work{"install-run"};
  const fs::path source = fs::canonical(KORALI_SOURCE_DIR), build = fs::canonical(KORALI_BUILD_DIR);
  std::vector<std::string> hide;
};

// How many samples of a captured WAV file are not silence, and at which rate it was played.
struct Heard {
  std::uint32_t rate = 0;
  std::size_t sounding = 0;
};
Heard heardIn(const std::string& wav) {
  Heard heard;
  const std::size_t data = wav.find("data", 12);
  if (wav.size() < 44 || data == std::string::npos) return heard;
  for (int i = 3; i >= 0; --i) heard.rate = heard.rate << 8 | static_cast<unsigned char>(wav[24 + i]);
  const bool eightBit = wav[34] == 8;
  const char silence = eightBit ? '\x80' : '\0';
  heard.sounding = static_cast<std::size_t>(
      std::count_if(wav.begin() + static_cast<std::ptrdiff_t>(data + 8), wav.end(), [&](char b) { return b != silence; }));
  if (!eightBit) heard.sounding /= 2;
  return heard;
}

TEST_F(InstalledTreeHidden, DetectorFindsItsDataAndSpeaksWithoutASettingsFile) {
  const ProgramRun detector = runHidden({"korali-wifi"}, {"KORALI_WLAN=file:" + work.write("redes.txt", kFixture)});

  EXPECT_EQ(detector.exitCode, 0) << detector.out << detector.err;
  for (const char* line : {"Detector de redes WIFI - v 1.0", "Número de interfaces de rede: 1", "Interface Adaptador sem fio",
                           "Rede principal: Profile Casa", "Rede segura", "Nome: Casa", "Fim da varredura de redes"})
    EXPECT_NE(detector.out.find(line), std::string::npos) << line << " missing in:\n" << detector.out << detector.err;
  EXPECT_EQ(detector.out.find("Erro de inicialização"), std::string::npos) << detector.out;
  // The built-in voice's 11 kHz sound: well over a second of it is not silence.
  const Heard heard = heardIn(work.read("heard.wav"));
  EXPECT_EQ(heard.rate, 11025u);
  EXPECT_GT(heard.sounding, 11025u) << "the detector wrote its lines but hardly spoke";
  // The keys the run added to the settings point at the installed data, never at the build.
  const std::string settings = work.read("config/Korali/Korali.ini");
  EXPECT_EQ(settings.find(source.string()), std::string::npos) << settings;
}

TEST_F(InstalledTreeHidden, TextToSpeechFindsItsSynthesizerAndVoice) {
  // Also at the lowest pitch, whose factor of 0 must not make every line a bad one.
  for (const char* pitch : {"0", "-11"}) {
    const ProgramRun tts = runHidden({"korali-tts", "--pitch", pitch, "--wav", work.file("tts.wav"), "Rede segura"});
    EXPECT_EQ(tts.exitCode, 0) << pitch << tts.out << tts.err;
    const Heard heard = heardIn(work.read("tts.wav"));
    EXPECT_EQ(heard.rate, 16000u) << pitch;
    EXPECT_GT(heard.sounding, 8000u) << "under half a second of speech for \"Rede segura\" at pitch " << pitch;
  }
}

TEST_F(InstalledTree, DataAndManualsSitWhereTheProgramsLookForThem) {
  const std::vector<std::string> installed = programs();
  for (const char* program : {"korali-wifi", "korali-say", "korali-tts", "tactimo", "korali-settings"})
    EXPECT_NE(std::find(installed.begin(), installed.end(), program), installed.end()) << program;
  for (const char* file : {"share/korali/lumira/som/difones/DIFONES2.IND", "share/korali/lumira/som/difones/regras.rgr",
                           "share/korali/lumira/som/letras/_65.wav", "share/korali/lumira/sabiatts/portug.nrl",
                           "share/applications/korali-wifi.desktop", "share/doc/korali-wifi/guia.md",
                           "share/doc/korali-wifi/wifi-fixture.txt"})
    EXPECT_TRUE(fs::exists(usr() / file)) << file;
  // The build-time generators and the tests' own programs stay out.
  EXPECT_FALSE(fs::exists(usr() / "bin/korali-voice-builder"));
  EXPECT_FALSE(fs::exists(usr() / "bin/korali-br4-builder"));
  EXPECT_FALSE(fs::exists(usr() / "bin/console_keycodes"));
  // The synthesizer is linked where the engine looks for it and lives under lib/, not share/.
  const fs::path link = usr() / "share/korali/lumira/sabiatts/libmbrola.so";
  ASSERT_TRUE(fs::is_symlink(link));
  ASSERT_TRUE(fs::exists(link)) << "dangling: " << fs::read_symlink(link);
  EXPECT_EQ(fs::canonical(link).string().rfind(fs::canonical(usr() / "lib").string() + "/", 0), 0u);
  EXPECT_TRUE(fs::exists(usr() / "share/korali/lumira/sabiatts/br4"));
  EXPECT_TRUE(fs::exists(usr() / "lib/systemd/user/tactimo.service"));
}

// The desktop entry starts an installed program with our icon, in the menus it belongs to.
TEST_F(InstalledTree, DesktopEntryStartsTheDetectorWithItsIcon) {
  const std::string entry = testing::readFileAt(usr() / "share/applications/korali-wifi.desktop");
  const auto value = [&](const std::string& key) {
    const std::size_t at = entry.find("\n" + key + "=");
    if (at == std::string::npos) return std::string();
    const std::size_t start = at + key.size() + 2;
    return entry.substr(start, entry.find('\n', start) - start);
  };
  EXPECT_EQ(value("Type"), "Application");
  EXPECT_EQ(value("Terminal"), "false");
  EXPECT_TRUE(fs::exists(usr() / "bin" / value("Exec"))) << value("Exec");
  EXPECT_TRUE(fs::exists(usr() / "share/icons/hicolor/scalable/apps" / (value("Icon") + ".svg"))) << value("Icon");
  EXPECT_EQ(value("Categories"), "Network;Accessibility;");
  for (const char* key : {"Name[pt_BR]", "GenericName[pt_BR]", "Comment[pt_BR]"}) EXPECT_NE(value(key), "") << key;
}

TEST_F(InstalledTree, EveryProgramHasItsManualPageInBothLanguages) {
  const std::set<std::string> bin = fileNames(usr() / "bin");
  EXPECT_EQ(fileNames(usr() / "share/man/man1", ".1"), bin);
  EXPECT_EQ(fileNames(usr() / "share/man/pt_BR/man1", ".1"), bin);
}

TEST_F(InstalledTree, ManualPagesRenderWithoutWarnings) {
  TempFolder work("install-man");
  for (const std::string& program : programs()) {
    for (const char* language : {"en", "pt_BR"}) {
      const ProgramRun groff = run({"groff", "-ww", "-k", "-man", "-Tutf8", "-z", page(language, program)},
                            {"PATH=/usr/bin:/bin", "LANG=C.UTF-8"}, work);
      EXPECT_EQ(groff.exitCode, 0) << page(language, program);
      EXPECT_EQ(groff.err, "") << page(language, program);
    }
  }
}

// The options a text names: words that begin with one or two hyphens and a letter, after a
// blank or an opening bracket.
std::set<std::string> optionsIn(const std::string& text) {
  const auto isNameChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; };
  std::set<std::string> found;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '-' || (i > 0 && std::string_view(" \t\n[|(,'").find(text[i - 1]) == std::string_view::npos)) continue;
    const std::size_t letter = text.compare(i, 2, "--") == 0 ? i + 2 : i + 1;
    if (letter >= text.size() || !std::isalpha(static_cast<unsigned char>(text[letter]))) continue;
    std::size_t end = letter;
    while (end < text.size() && isNameChar(text[end])) ++end;
    found.insert(text.substr(i, end - i));
    i = end;
  }
  return found;
}

// The part of a text from the heading up to the delimiter that follows it.
std::string section(const std::string& text, const std::string& heading, const std::string& delimiter) {
  const std::size_t start = text.find(heading);
  if (start == std::string::npos) return "";
  const std::size_t end = text.find(delimiter, start + heading.size());
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// A page's OPTIONS (OPÇÕES) section, with roff's escaped hyphens made plain.
std::string optionsOfPage(const std::string& language, const std::string& page) {
  std::string text;
  for (std::size_t i = 0; i < page.size(); ++i) {
    if (page.compare(i, 2, "\\-") == 0) ++i;
    text += page[i];
  }
  return section(text, language == "en" ? ".SH OPTIONS" : ".SH OPÇÕES", "\n.SH");
}

TEST_F(InstalledTree, ManualPagesAndHelpNameTheSameOptions) {
  TempFolder work("install-help");
  for (const std::string& program : programs()) {
    const ProgramRun help = run({(usr() / "bin" / program).string(), "--help"}, userEnvironment(work), work);
    ASSERT_EQ(help.exitCode, 0) << program << " --help\n" << help.out << help.err;
    // The options part of the shared help layout, else (a program of its own layout) all of it.
    const std::string options = section(help.out, "Opções:", "\n\n");
    const std::set<std::string> fromHelp = optionsIn(options.empty() ? help.out : options);
    EXPECT_TRUE(fromHelp.contains("--version")) << program << ":\n" << help.out;
    for (const char* language : {"en", "pt_BR"}) {
      const std::string pageOptions = optionsOfPage(language, testing::readFileAt(page(language, program)));
      ASSERT_NE(pageOptions, "") << page(language, program) << " has no options section";
      EXPECT_EQ(optionsIn(pageOptions), fromHelp) << page(language, program) << " against " << program << " --help";
    }
  }
}

// Another prefix, as make install PREFIX=/opt/korali gives it, then make uninstall.
TEST_F(InstalledTree, AnotherPrefixStartsItsOwnTactimoAndUninstallRemovesEveryFile) {
  TempFolder second("install-again");
  const std::string root = second.file("root");
  ASSERT_EQ(installInto(root, second, "/opt/korali").exitCode, 0);
  const std::string unit = testing::readFileAt(root + "/opt/korali/lib/systemd/user/tactimo.service");
  EXPECT_NE(unit.find("\nExecStart=/opt/korali/bin/tactimo\n"), std::string::npos) << unit;
  EXPECT_EQ(unit.find("/usr/bin/"), std::string::npos) << "every program of the unit is this prefix's:\n" << unit;
  const std::string manifest =
      second.write("manifest.txt", testing::readFileAt(fs::path(KORALI_BUILD_DIR) / "install_manifest.txt"));
  ASSERT_GT(filesBelow(root).size(), 100u);

  const ProgramRun uninstall =
      run({KORALI_SOURCE_DIR "/tools/uninstall.sh", manifest}, {"DESTDIR=" + root, "PATH=/usr/bin:/bin"}, second);
  EXPECT_EQ(uninstall.exitCode, 0) << uninstall.err;
  EXPECT_EQ(filesBelow(root), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(root + "/opt/korali")) << "a prefix of our own goes with its folders";
  EXPECT_TRUE(fs::exists(root + "/opt")) << "folders above it stay";
}

}  // namespace
}  // namespace korali
