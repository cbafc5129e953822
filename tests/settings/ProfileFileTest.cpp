/*
 * Drives getPrivateProfileString and writePrivateProfileString against real files in the fixture's
 * temporary folders. Most tests put exact bytes into a file on the fake drive, call the functions
 * with its Windows name, and compare the value read or the file's bytes afterwards. Comparing
 * bytes rather than values read back is what shows that a write left the rest of the file alone.
 * The last test also collects notices in a global list, which it clears before each file.
 */
#include "settings/ProfileFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "platform/system/Notices.h"
#include "platform/system/Text.h"
#include "tests/settings/TempFolders.h"

namespace korali {
namespace {

class ProfileFile : public testing::TempFolders {
 protected:
  // The result starts as junk, so a call that leaves it untouched fails the comparison, and the
  // count returned must match its length on each read. The default is a visible word, which tells
  // a missing key from one present but empty.
  std::string read(std::string_view section, std::string_view key, std::string_view def = "padrão",
                   std::size_t size = 80, std::string_view file = "c:\\Korali.ini") {
    std::string out = "lixo";
    const std::size_t n = getPrivateProfileString(section, key, def, out, size, file);
    EXPECT_EQ(n, out.size());
    return out;
  }
  std::filesystem::path ini() const { return drive / "Korali.ini"; }
};

TEST_F(ProfileFile, ReadsValuesAsCallersRelyOn) {
  // The second [video] differs from the first only in case and holds the one active Cor line.
  // Since VIDEO/COR is expected to give the default, a lookup must stop at the first section of
  // that name and not go on to its duplicate. [ BRAILLE ] must match without its inner blanks.
  writeFile(ini(),
            "; comentario=1\r\n"
            "[VIDEO]\r\n"
            "  Fonte =  Lucida Console  \r\n"
            "Vazio=\r\n"
            "Brancos=   \r\n"
            ";COR=9\r\n"
            "semigual\r\n"
            "[ BRAILLE ]\r\n"
            "Porta=80\r\n"
            "Fonte=outra\r\n"
            "[video]\r\n"
            "Cor=duplicada\r\n");
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"VIDEO", "FONTE", "Lucida Console"},  // names without case, value without blanks
      {"video", "fonte", "Lucida Console"},
      {"VIDEO", "VAZIO", ""},                // present but empty: never the default
      {"VIDEO", "BRANCOS", ""},
      {"VIDEO", "COR", "padrão"},            // commented out
      {"VIDEO", "comentario", "padrão"},     // a comment before any section is no key
      {"VIDEO", "semigual", "padrão"},
      {"VIDEO", "PORTA", "padrão"},          // belongs to another section
      {"BRAILLE", "porta", "80"},
      {"BRAILLE", "Fonte", "outra"},
      {"NADA", "FONTE", "padrão"},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.section, c.key), c.expected) << c.section << "/" << c.key;
  // A file that does not exist reads like one without the key, here named by its host path instead
  // of a drive letter.
  EXPECT_EQ(read("BRAILLE", "PORTA", "x", 80, (drive / "falta.ini").string()), "x");
}

TEST_F(ProfileFile, CutsValuesAndDefaultsToTheBuffer) {
  writeFile(ini(), "[A]\nlongo=abcdefghij\n");
  // The size includes room for a terminator: 5 leaves four characters of "abcdefghij", and 4
  // leaves three of the default. Sizes 1 and 0 leave room for none, so the text is empty and the
  // count 0.
  EXPECT_EQ(read("A", "longo", "", 5), "abcd");
  EXPECT_EQ(read("A", "falta", "0123456789", 4), "012");
  EXPECT_EQ(read("A", "longo", "", 1), "");
  EXPECT_EQ(read("A", "longo", "", 0), "");
}

// A name without a folder means the Windows folder, for reads and writes alike.
TEST_F(ProfileFile, BareNameIsTheWindowsFolderFile) {
  writeFile(windows / "Korali.ini", "[KORALI]\nLEGADO=Sim\n");
  EXPECT_EQ(read("KORALI", "LEGADO", "", 80, "Korali.ini"), "Sim");
  ASSERT_TRUE(writePrivateProfileString("KORALI", "NOVO", "1", "Korali.ini"));
  EXPECT_EQ(readFile(windows / "Korali.ini"), "[KORALI]\nLEGADO=Sim\nNOVO=1\n");
}

TEST_F(ProfileFile, WritingAKeyKeepsEveryOtherByte) {
  const std::string before =
      "; arquivo da plataforma\r\n"
      "[OUTRO]\r\n"
      "chave = valor  ; nao e comentario\r\n"
      "\r\n"
      "[TRADUTOR]\r\n"
      "Velocidade=3\r\n"
      "dirLetras = c:\\lumira\\som\\letras\r\n"
      "\r\n"
      "; sobre a proxima\r\n"
      "[FIM]\r\n"
      "x=\x01\xFF\r\n";
  writeFile(ini(), before);

  ASSERT_TRUE(writePrivateProfileString("tradutor", "DIRLETRAS", "d:\\letras", "c:\\Korali.ini"));
  std::string expected = before;
  // The 21 bytes replaced include the blank after "=", so the new value follows it directly, while
  // the key keeps its own spelling and the blank before "=".
  expected.replace(expected.find(" c:\\lumira\\som\\letras"), 21, "d:\\letras");
  EXPECT_EQ(readFile(ini()), expected);

  ASSERT_TRUE(writePrivateProfileString("TRADUTOR", "NOVA", "sim", "c:\\Korali.ini"));
  // The offset of 2 skips the line end of dirLetras, which puts the new key right after the
  // section's last key and before the blank line that separates the next section.
  expected.insert(expected.find("\r\n\r\n; sobre") + 2, "NOVA=sim\r\n");
  EXPECT_EQ(readFile(ini()), expected);

  ASSERT_TRUE(writePrivateProfileString("SERVFALA", "TIPO", "5", "c:\\Korali.ini"));
  expected += "[SERVFALA]\r\nTIPO=5\r\n";
  EXPECT_EQ(readFile(ini()), expected);
  EXPECT_EQ(read("TRADUTOR", "dirletras"), "d:\\letras");
}

TEST_F(ProfileFile, NewLinesFollowTheFileAndItsLastLine) {
  struct Case {
    std::string before, section, key, after;
  };
  // Each case writes the value "v". A new line copies the line end the file already uses, and a
  // last line without one stays so: "x=1" becomes "x=1\nk=v".
  const Case cases[] = {
      {"", "A", "k", "[A]\r\nk=v\r\n"},                     // a new file has Windows line ends
      {"[A]\nx=1", "A", "k", "[A]\nx=1\nk=v"},              // last line without a line end
      {"[A]\nx=1\n", "B", "k", "[A]\nx=1\n[B]\nk=v\n"},
      {"[A]\nx=1", "B", "k", "[A]\nx=1\n[B]\nk=v\n"},
      {"[A]\r\n[B]\r\n", "a", "k", "[A]\r\nk=v\r\n[B]\r\n"},  // a section without keys
      {"[A]\rx=1\r", "A", "x", "[A]\rx=v\r"},               // old Mac line ends
      {"[A]\nk=1\n[A]\nk=2\n", "A", "K", "[A]\nk=v\n[A]\nk=2\n"},  // the first of duplicates
  };
  for (const Case& c : cases) {
    writeFile(ini(), c.before);
    // An empty text stands for a file that does not exist yet, so the one just written is removed.
    if (c.before.empty()) std::filesystem::remove(ini());
    ASSERT_TRUE(writePrivateProfileString(c.section, c.key, "v", "c:\\Korali.ini")) << c.before;
    EXPECT_EQ(readFile(ini()), c.after) << c.before;
  }
}

TEST_F(ProfileFile, RefusesWritesThatWouldChangeTheFileShape) {
  writeFile(ini(), "[A]\r\nk=1\r\n");
  // Read back, "k=x" would be key k with a value starting at x, ";k" a comment, and "A]" a header
  // that closes early, so each is refused and the file stays as it was.
  EXPECT_FALSE(writePrivateProfileString("A", "k=x", "1", "c:\\Korali.ini"));
  EXPECT_FALSE(writePrivateProfileString("A", "", "1", "c:\\Korali.ini"));
  EXPECT_FALSE(writePrivateProfileString("A", ";k", "1", "c:\\Korali.ini"));
  EXPECT_FALSE(writePrivateProfileString("A]", "k", "1", "c:\\Korali.ini"));
  EXPECT_FALSE(writePrivateProfileString("A\r\n[B", "k", "1", "c:\\Korali.ini"));
  EXPECT_EQ(readFile(ini()), "[A]\r\nk=1\r\n");
  // A value is one line: what follows a line break would become keys or sections of its own.
  ASSERT_TRUE(writePrivateProfileString("A", "k", "2\r\n[B]\r\nk=3", "c:\\Korali.ini"));
  EXPECT_EQ(readFile(ini()), "[A]\r\nk=2\r\n");
}

TEST_F(ProfileFile, MissingFolderFailsWithoutEffect) {
  EXPECT_FALSE(writePrivateProfileString("A", "k", "1", "c:\\nada\\Korali.ini"));
  EXPECT_FALSE(std::filesystem::exists(drive / "nada"));
  // A folder bearing the file's name must fail the write and give the default on a read.
  std::filesystem::create_directories(drive / "pasta.ini");
  EXPECT_FALSE(writePrivateProfileString("A", "k", "1", "c:\\pasta.ini"));
  EXPECT_EQ(read("A", "k", "d", 80, "c:\\pasta.ini"), "d");
}

TEST_F(ProfileFile, BinaryGarbageAndHugeValues) {
  std::string garbage;
  // As 7919 is odd, each run of 256 steps yields all 256 byte values once, zero and line breaks
  // included, and the same garbage on every run.
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919 + 13) % 256);
  writeFile(ini(), garbage);
  EXPECT_EQ(read("A", "k"), "padrão");
  ASSERT_TRUE(writePrivateProfileString("A", "k", "1", "c:\\Korali.ini"));
  const std::string after = readFile(ini());
  // Only the garbage itself is compared; the new section follows it.
  EXPECT_EQ(after.substr(0, garbage.size()), garbage);
  EXPECT_EQ(read("A", "k"), "1");

  const std::string huge(100 * 1024, 'x');
  ASSERT_TRUE(writePrivateProfileString("A", "huge", huge, "c:\\Korali.ini"));
  EXPECT_EQ(read("A", "huge", "", 50000).size(), 49999u);
  EXPECT_EQ(read("A", "huge", "", 200000), huge);
}

TEST_F(ProfileFile, AUtf8ByteOrderMarkHidesNothingAndStays) {
  // If the mark counted as part of the first line, the header would not match, and the writes
  // would add a second [TRADUTOR] at the end.
  writeFile(ini(), "\xEF\xBB\xBF[TRADUTOR]\r\nk=1\r\n");
  EXPECT_EQ(read("TRADUTOR", "k"), "1");
  ASSERT_TRUE(writePrivateProfileString("TRADUTOR", "k", "2", "c:\\Korali.ini"));
  ASSERT_TRUE(writePrivateProfileString("TRADUTOR", "novo", "3", "c:\\Korali.ini"));
  EXPECT_EQ(readFile(ini()), "\xEF\xBB\xBF[TRADUTOR]\r\nk=2\r\nnovo=3\r\n");
}

// Wide text is never written into, and reads give the defaults; the user is told once which
// file (by its path on this system) and why, in a notice, which the console shows.
std::vector<std::string> noticesShown;
void showNotice(std::string_view text) { noticesShown.emplace_back(text); }

TEST_F(ProfileFile, RefusesWideTextAndSaysWhichFileAndWhy) {
  // Lengths are given because the texts contain zero bytes, at which a plain literal would end.
  // The UTF-32LE text also begins with the UTF-16LE mark FF FE, so the two zeros after it must
  // decide.
  const std::pair<std::string, std::string> wide[] = {
      {std::string("\xFF\xFE[\0A\0]\0\r\0\n\0k\0=\0\x31\0", 16), "UTF-16"},  // UTF-16LE with its mark
      {std::string("\xFE\xFF\0[\0A\0]", 8), "UTF-16"},                         // UTF-16BE with its mark
      {std::string("[\0A\0]\0\r\0\n\0k\0=\0\x31\0", 16), "UTF-16"},         // UTF-16LE without a mark
      {std::string("\0[\0A\0]\0\r\0\n", 10), "UTF-16"},                        // UTF-16BE without a mark
      {std::string("\xFF\xFE\0\0[\0\0\0A\0\0\0", 12), "UTF-32"},              // UTF-32LE with its mark
      {std::string("\0\0\0[\0\0\0A\0\0\0]", 12), "UTF-32"},                   // UTF-32BE without a mark
  };
  platform::setNoticeSink(showNotice);
  int n = 0;
  for (const auto& [bytes, encoding] : wide) {
    // A fresh name for each text lets the notice appear again; the read and two writes that follow
    // must together give just one.
    const std::string name = "wide" + std::to_string(++n) + ".ini";
    writeFile(drive / name, bytes);
    noticesShown.clear();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(read("A", "k", "padrão", 80, "c:\\" + name), "padrão");
    EXPECT_FALSE(writePrivateProfileString("A", "k", "2", "c:\\" + name));
    EXPECT_FALSE(writePrivateProfileString("A", "j", "3", "c:\\" + name));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(readFile(drive / name), bytes);
    const std::string expected = "Configuração ignorada: " + (drive / name).string() + " está em " + encoding +
                                 ", e o arquivo de configuração precisa ser texto ANSI (Windows-1252). Valem os "
                                 "valores padrão, e nada é gravado nele, até que seja salvo como ANSI.";
    EXPECT_EQ(said, "korali: " + expected + "\n");
    ASSERT_EQ(noticesShown.size(), 1u) << "once";
    // Standard error gets the notice as written here, after a prefix, while the sink gets it in
    // code page 1252 without one.
    EXPECT_EQ(noticesShown[0], platform::cp1252(expected));
  }
  platform::setNoticeSink(nullptr);
}

}  // namespace
}  // namespace korali
