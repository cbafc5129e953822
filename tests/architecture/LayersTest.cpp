// The layers of ARCHITECTURE.md hold: no folder includes from, or links to, a folder above
// it or beside it. The drawing is read from the file itself, so the map and the tree cannot
// drift apart.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
// GCC 12 with the sanitizers takes std::regex's inner std::function for uninitialized.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace korali {
namespace {

namespace fs = std::filesystem;

// Folder -> height: the bottom line of the drawing is 0.
using Layers = std::map<std::string, int>;

// The lines of the ```layers block, top first.
Layers readLayers(const std::string& architecture) {
  std::istringstream in(architecture);
  std::vector<std::vector<std::string>> lines;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("```")) {
      if (inside) break;
      inside = line == "```layers";
      continue;
    }
    if (!inside) continue;
    std::istringstream words(line);
    lines.emplace_back();
    for (std::string folder; words >> folder;) lines.back().push_back(folder);
  }
  Layers layers;
  for (std::size_t i = 0; i < lines.size(); ++i)
    for (const std::string& folder : lines[i]) layers[folder] = static_cast<int>(lines.size() - 1 - i);
  return layers;
}

// Why `user` may not use `used`, or "" when it may.
std::string reachingUp(const Layers& layers, const std::string& user, const std::string& used) {
  if (used == user) return "";
  const auto found = layers.find(used);
  if (found == layers.end()) return used + "/ is not in the layers";
  const int below = layers.at(user) - found->second;
  if (below > 0) return "";
  return used + "/ is " + (below == 0 ? "beside " : "above ") + user + "/";
}

// Calls visit(folder, file) for every file below the listed folders that exist.
template <typename Visit>
void forEachFile(const fs::path& root, const Layers& layers, Visit visit) {
  for (const auto& [folder, height] : layers) {
    if (!fs::is_directory(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder))
      if (entry.is_regular_file()) visit(folder, entry.path());
  }
}

bool isSource(const fs::path& file) {
  const std::string ext = file.extension().string();
  return ext == ".cpp" || ext == ".h" || ext == ".c" || ext == ".hpp";
}

// "file: #include "x/y.h": reason" for every include of a listed folder's sources that names
// a folder of the tree outside its own and not below it.
std::vector<std::string> upwardIncludes(const fs::path& root, const Layers& layers) {
  static const std::regex include(R"(^\s*#\s*include\s*"(([^"/]+)/[^"]*)\")");
  std::vector<std::string> found;
  forEachFile(root, layers, [&](const std::string& folder, const fs::path& file) {
    if (!isSource(file)) return;
    std::istringstream in(testing::readFileAt(file));
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      if (!std::regex_search(line, m, include) || !fs::is_directory(root / m[2].str())) continue;
      const std::string why = reachingUp(layers, folder, m[2].str());
      if (!why.empty()) found.push_back(fs::relative(file, root).generic_string() + ": #include \"" + m[1].str() + "\": " + why);
    }
  });
  return found;
}

// The commands of a CMakeLists.txt as lists of words, comments left out.
std::vector<std::vector<std::string>> cmakeCommands(const std::string& text) {
  static const std::regex comment("#[^\n]*");
  static const std::regex command(R"(([A-Za-z_]+)\s*\(([^()]*)\))");
  const std::string code = std::regex_replace(text, comment, "");
  std::vector<std::vector<std::string>> commands;
  for (auto it = std::sregex_iterator(code.begin(), code.end(), command); it != std::sregex_iterator(); ++it) {
    std::istringstream words((*it)[1].str() + " " + (*it)[2].str());
    commands.emplace_back();
    for (std::string word; words >> word;) commands.back().push_back(word);
  }
  return commands;
}

// The libraries a command links: the words after LIBS of the project's helpers
// (korali_library, korali_program, ...), the words after the target of target_link_libraries.
std::vector<std::string> linkedBy(const std::vector<std::string>& words) {
  static const std::regex keyword("[A-Z_]+");  // SOURCES, LIBS, NO_WINDOW
  std::vector<std::string> linked;
  const bool plain = words[0] == "target_link_libraries";
  bool libs = plain;
  for (std::size_t i = 2; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (plain && (w == "PUBLIC" || w == "PRIVATE" || w == "INTERFACE")) continue;
    if (!plain && std::regex_match(w, keyword)) {
      libs = w == "LIBS";
      continue;
    }
    if (libs) linked.push_back(w);
  }
  return plain || words[0].starts_with("korali_") ? linked : std::vector<std::string>{};
}

struct Link {
  std::string file, user, target;
};

// "file: links target: reason" for every library that a listed folder's CMake files link and
// another folder of the tree defines, outside its own and not below it.
std::vector<std::string> upwardLinks(const fs::path& root, const Layers& layers) {
  std::map<std::string, std::string> definedIn;  // target -> folder
  std::vector<Link> links;
  forEachFile(root, layers, [&](const std::string& folder, const fs::path& path) {
    if (path.filename() != "CMakeLists.txt" && path.extension() != ".cmake") return;
    const std::string file = fs::relative(path, root).generic_string();
    for (const auto& words : cmakeCommands(testing::readFileAt(path))) {
      if (words.size() < 2) continue;
      if (words[0] == "korali_library" || words[0] == "add_library") definedIn[words[1]] = folder;
      for (const std::string& target : linkedBy(words)) links.push_back({file, folder, target});
    }
  });
  std::vector<std::string> found;
  for (const Link& link : links) {
    const auto owner = definedIn.find(link.target);
    if (owner == definedIn.end()) continue;  // a system library
    const std::string why = reachingUp(layers, link.user, owner->second);
    if (!why.empty()) found.push_back(link.file + ": links " + link.target + ": " + why);
  }
  return found;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(Layers, NoFolderIncludesOrLinksAFolderAboveOrBesideIt) {
  const fs::path root = std::getenv("KORALI_SOURCE_DIR");
  const Layers layers = readLayers(testing::readFileAt(root / "ARCHITECTURE.md"));
  ASSERT_GT(layers.size(), 10u) << "ARCHITECTURE.md has no ```layers drawing";
  for (const auto& [folder, height] : layers) EXPECT_TRUE(fs::is_directory(root / folder)) << folder;
  EXPECT_EQ(joined(upwardIncludes(root, layers)), "");
  EXPECT_EQ(joined(upwardLinks(root, layers)), "");
}

TEST(Layers, TheCheckNamesTheFileAndWhatReachesUp) {
  const std::string drawing = "# Map\n```layers\ntop\nleft right\nbottom\n```\n";
  const struct {
    const char* file;
    const char* text;
    const char* found;  // what the check reports
  } cases[] = {
      {"top/a.cpp", "#include \"bottom/b.h\"\n#include \"left/c.h\"\n#include <right/d.h>\n", ""},
      {"left/a.cpp", "#include \"left/b.h\"\n// #include \"top/t.h\"\n", ""},
      {"bottom/deep/a.h", "  #  include \"top/t.h\"\n",
       "bottom/deep/a.h: #include \"top/t.h\": top/ is above bottom/\n"},
      {"left/a.cpp", "#include \"right/r.h\"\n", "left/a.cpp: #include \"right/r.h\": right/ is beside left/\n"},
      {"top/a.cpp", "#include \"other/o.h\"\n", "top/a.cpp: #include \"other/o.h\": other/ is not in the layers\n"},
      {"bottom/CMakeLists.txt", "korali_library(b SOURCES b.cpp LIBS l)\n",
       "bottom/CMakeLists.txt: links l: left/ is above bottom/\n"},
      {"right/CMakeLists.txt", "target_link_libraries(r PRIVATE l) # b\n",
       "right/CMakeLists.txt: links l: left/ is beside right/\n"},
      {"top/CMakeLists.txt", "korali_program(t NO_WINDOW SOURCES l.cpp LIBS b pthread)\n", ""},
  };
  for (const auto& c : cases) {
    testing::TempFolder tree{"layers"};
    tree.write("left/CMakeLists.txt", "add_library(l STATIC l.cpp)\n");
    tree.write("bottom/CMakeLists.txt", "korali_library(b SOURCES b.cpp)\n");
    for (const char* header : {"top/t.h", "right/r.h", "other/o.h"}) tree.write(header, "");
    tree.write(c.file, c.text);
    const Layers layers = readLayers(drawing);
    EXPECT_EQ(joined(upwardIncludes(tree.path(), layers)) + joined(upwardLinks(tree.path(), layers)), c.found)
        << c.file << "\n" << c.text;
  }
}

}  // namespace
}  // namespace korali
