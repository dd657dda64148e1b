// The help viewer over help files written for each case: the pages it
// shows and their footers, the menu keys, the messages for a missing file
// and a missing topic, where the file is looked for, and the shipped
// orn.hlp itself.
#include "tools/help_viewer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/ui/ui_fixture.h"
#include "tools/help_file.h"
#include "ui/window_state.h"

namespace orn {
namespace {

namespace fs = std::filesystem;
using keys::kDown;
using keys::kEnter;
using keys::kEsc;
using keys::kPgDn;
using keys::kUp;
using test::Page;
using test::UiSession;

// Both footers are exactly 24 characters, the width pages_seen reads: 19 letters and blanks plus
// five 0xCD here, 24 letters and blanks in the other. A change of either length needs the same
// change there.
const std::string kEscFooter = "Press <Esc> to Exit\xCD\xCD\xCD\xCD\xCD";
const std::string kPgDnFooter = "Press <PgDn> to Continue";

// Numbers from 1 and ends the last line too: lines("L", 2) gives "L1\nL2\n", so a keyword such as
// "end" can be appended directly.
std::string lines(const std::string& prefix, int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += prefix + std::to_string(i) + "\n";
  return s;
}

// Holds an orn.hlp for one test case. The directory's name comes from the process id alone, so two
// of these alive at once in a process would share it, and the first to go would delete the other's
// file.
struct HelpDir {
  fs::path dir;
  explicit HelpDir(const std::string& content) {
    dir = fs::temp_directory_path() / ("orn_help_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The unnamed stream closes at the end of this statement, so the content is on disk before a
    // viewer opens it. Binary mode keeps the CR LF case as written.
    std::ofstream(dir / "orn.hlp", std::ios::binary) << content;
  }
  ~HelpDir() { fs::remove_all(dir); }
};

// One shown page: its first text line and its footer.
struct Shown {
  // The footer is kept as "esc" for a topic's last page or "pgdn" when more follows, not as the
  // text on the screen.
  std::string first, footer;
  bool operator==(const Shown&) const = default;
};

// Reduces the session's recorded screens to the help pages among them. A screen counts as a page
// when row 25 holds one of the two footers, which leaves out the menu and the plain background.
std::vector<Shown> pages_seen(const UiSession& s) {
  std::vector<Shown> out;
  for (const Page& p : s.seen) {
    std::string footer = UiSession::text(p, 25, 3, 24);
    if (footer != kEscFooter && footer != kPgDnFooter) continue;
    std::string first = UiSession::text(p, 3, 2, 20);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole string
    // goes. The empty page after a full one is thus seen as "".
    first.erase(first.find_last_not_of(' ') + 1);
    Shown shown{first, footer == kEscFooter ? "esc" : "pgdn"};
    // The same page may be recorded several times while keys are ignored, so equal neighbours
    // count once. Two successive pages with the same first line and footer would merge as well, so
    // cases need distinct first lines.
    if (out.empty() || !(out.back() == shown)) out.push_back(shown);
  }
  return out;
}

// The keys start at the menu and end with the Esc that closes the page; the loop adds the one that
// closes the menu.
struct PageCase {
  const char* name;
  std::string file;
  std::vector<KeyCode> keys;
  std::vector<Shown> pages;
};

// A page has 21 text rows, and the cases sit on that edge: 21 lines and "end" make one page, a
// 22nd line opens a second, and "endpanel" after 21 lines leaves an empty page between. Esc leaves
// a topic from its last page; on a page that asks for PgDn it does nothing, nor does PgDn on the
// last.
TEST(HelpViewer, Pages) {
  const std::string head = "Exit/Suspend Program\n";
  const PageCase cases[] = {
      {"short topic",
       "junk\n" + head + "one\ntwo\nend\nDOS Shell\nx\nend\n",
       {keys::kEnter, keys::kEsc},
       {{"one", "esc"}}},
      {"21 lines then end",
       head + lines("L", 21) + "end\n",
       {keys::kEnter, keys::kEsc},
       {{"L1", "esc"}}},
      {"21 lines then endpanel",
       head + lines("L", 21) + "endpanel\nrest\nend\n",
       {keys::kEnter, keys::kPgDn, keys::kPgDn, keys::kEsc},
       {{"L1", "pgdn"}, {"", "pgdn"}, {"rest", "esc"}}},
      {"22 lines need two pages",
       head + lines("L", 22) + "end\n",
       {keys::kEnter, keys::kPgDn, keys::kEsc},
       {{"L1", "pgdn"}, {"L22", "esc"}}},
      {"keywords in any case",
       "exit/suspend PROGRAM\na\nEndPanel\nb\nEnd\n",
       {keys::kEnter, keys::kPgDn, keys::kEsc},
       {{"a", "pgdn"}, {"b", "esc"}}},
      {"topic runs to the end of the file",
       head + "a\nb",
       {keys::kEnter, keys::kEsc},
       {{"a", "esc"}}},
      {"a tab ends the line",
       head + "abc\tdef\nend\n",
       {keys::kEnter, keys::kEsc},
       {{"abc", "esc"}}},
      {"CR LF lines",
       "Exit/Suspend Program\r\nfirst\r\nend\r\n",
       {keys::kEnter, keys::kEsc},
       {{"first", "esc"}}},
      {"other keys are ignored",
       head + lines("L", 22) + "end\n",
       {keys::kEnter, keys::kEsc, 'q', keys::kPgDn, keys::kPgDn, keys::kEsc},
       {{"L1", "pgdn"}, {"L22", "esc"}}},
      {"Up wraps to the last topic",
       "Phone Number Selection\nphone\nend\n",
       {keys::kUp, keys::kEnter, keys::kEsc},
       {{"phone", "esc"}}},
      {"Down and keypad plus",
       "DOS Shell\nshell\nend\n",
       {keys::kDown, keys::kKeypadPlus, keys::kEsc},
       {{"shell", "esc"}}},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    HelpDir d(c.file);
    UiSession s;
    s.ctx.vtdir = d.dir.string();
    s.fill_pattern();
    // The pattern drawn just before makes a cell the viewer fails to restore show up when the
    // screens are compared at the end.
    Page before = s.page();
    std::vector<KeyCode> keys = c.keys;
    keys.push_back(keys::kEsc);  // leave the menu
    s.type(keys);
    help_viewer(s.ctx, "");
    EXPECT_EQ(pages_seen(s), c.pages);
    EXPECT_EQ(s.page(), before);
    EXPECT_EQ(s.ctx.windows.open_count, 0);
  }
}

TEST(HelpViewer, MenuAndPageLayout) {
  for (bool mono : {false, true}) {
    // Thirty lines fill rows 3 to 23 with L1 to L21 and leave L22 to L30 for rows 3 to 11 of a
    // second page.
    HelpDir d("Exit/Suspend Program\n" + lines("L", 30) + "end\n");
    UiSession s(mono);
    s.ctx.vtdir = d.dir.string();
    // Down and Up bring the highlight back to the first topic before Enter opens it; PgDn turns
    // the page, and the two Esc close the page and then the menu.
    s.type({keys::kDown, keys::kUp, keys::kEnter, keys::kPgDn, keys::kEsc, keys::kEsc});
    help_viewer(s.ctx, "");
    const Page* menu = s.find_seen(3, 7, "ORN Help Menu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(UiSession::ch(*menu, 3, 5), 201);
    EXPECT_EQ(UiSession::ch(*menu, 24, 30), 188);
    EXPECT_EQ(UiSession::text(*menu, 5, 6, 24), " Exit/Suspend Program   ");
    // Eighteen topics stand one to a row from row 5, so the last is on row 5 + 17 = 22.
    EXPECT_EQ(UiSession::text(*menu, 22, 6, 24), " Phone Number Selection ");
    EXPECT_EQ(UiSession::attr(*menu, 5, 6), mono ? 0x07 : 0xA0) << "current: swapped";
    // The highlight exchanges the two halves of the attribute byte: 0x0A becomes 0xA0, and in mono
    // 0x70 becomes 0x07.
    EXPECT_EQ(UiSession::attr(*menu, 6, 6), mono ? 0x70 : 0x0A);
    const Page* page = s.find_seen(3, 2, "L1 ");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(UiSession::text(*page, 1, 3, 20), "Exit/Suspend Program");
    EXPECT_EQ(UiSession::ch(*page, 1, 1), 201);
    EXPECT_EQ(UiSession::text(*page, 23, 2, 3), "L21");
    EXPECT_EQ(UiSession::attr(*page, 3, 2), mono ? 0x07 : 0x30);
    const Page* second = s.find_seen(3, 2, "L22");
    ASSERT_NE(second, nullptr);
    // Row 12 is the first one below L30 and held L10 on the page before, so text left behind would
    // show here.
    EXPECT_EQ(UiSession::text(*second, 12, 2, 3), "   ") << "cleared between pages";
  }
}

// Runs a test in an empty current directory of its own: tests run in
// parallel, and one of them plants odd files named orn.hlp.
struct InEmptyDirectory {
  // Members are initialised in this order and before the constructor's body, so the old directory
  // is noted before the change to the new one.
  fs::path old = fs::current_path();
  fs::path dir = make();
  static fs::path make() {
    std::string tmpl = (fs::temp_directory_path() / "orn_help_cwd_XXXXXX").string();
    // mkdtemp writes the final name over the X's, so it needs a writable string; the returned path
    // is built from it before that string is destroyed.
    return ::mkdtemp(tmpl.data());
  }
  InEmptyDirectory() { fs::current_path(dir); }
  ~InEmptyDirectory() {
    // Going back comes first, so that the process is not left standing in a directory that has
    // been removed.
    fs::current_path(old);
    fs::remove_all(dir);
  }
};

TEST(HelpViewer, MissingFileAndMissingTopic) {
  // Keeps the search from falling back on an orn.hlp in the directory the tests were started from.
  InEmptyDirectory empty;
  struct Case {
    const char* name;
    std::string file;  // empty: no file at all
    std::string message;
  } cases[] = {
      {"no file", "", "On-line Help File Not Found!"},
      {"header with a trailing blank", "Exit/Suspend Program \nx\nend\n",
       "Unable to Find Help Text!"},
      {"header with leading blanks", "  Exit/Suspend Program\nx\nend\n",
       "Unable to Find Help Text!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared outside the if so that the directory lasts until the viewer returns, and is removed
    // before the next case makes one of the same name.
    std::unique_ptr<HelpDir> d;
    UiSession s;
    if (!c.file.empty()) {
      d = std::make_unique<HelpDir>(c.file);
      s.ctx.vtdir = d->dir.string();
    } else {
      s.ctx.vtdir = (fs::temp_directory_path() / "orn_help_none").string();
    }
    s.fill_pattern();
    Page before = s.page();
    // Message boxes drop keys typed before they open; answer them later.
    s.type({keys::kEnter});
    s.next_key_at += 200;
    s.type({keys::kEsc});
    s.next_key_at += 200;
    s.type({keys::kEsc});
    help_viewer(s.ctx, "");
    EXPECT_NE(s.find_seen(7, 10, c.message), nullptr);
    EXPECT_EQ(s.page(), before);
  }
}

// Something other than a regular file named orn.hlp (a planted FIFO would
// hang the viewer, a link to a device would feed it for ever) is no help
// file, and the message says what it is.
TEST(HelpViewer, AFifoOrADeviceIsNoHelpFile) {
  struct Case {
    const char* name;
    // Runs inside the case's own empty directory, so the relative name lands there. It returns
    // void because ASSERT_EQ needs that, and a failed one leaves just the function, not the test.
    void (*make)();
    const char* message;
  } cases[] = {
      {"FIFO", [] { ASSERT_EQ(::mkfifo("orn.hlp", 0600), 0); }, "orn.hlp: a FIFO, not a file"},
      {"link to /dev/zero", [] { fs::create_symlink("/dev/zero", "orn.hlp"); },
       "orn.hlp: a link, not followed"},
      {"a directory", [] { fs::create_directory("orn.hlp"); }, "orn.hlp: a directory"},
      {"nothing", [] {}, "On-line Help File Not Found!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InEmptyDirectory empty;
    c.make();
    UiSession s;
    s.type({kEnter});
    help_viewer(s.ctx, "");
    EXPECT_NE(s.find_seen(7, 10, c.message), nullptr);
  }
}

// A help file is read a page at a time, but looked through from its start
// for every topic: one bigger than its limit is refused at the open.
TEST(HelpReader, AFileOverItsLimitIsRefused) {
  InEmptyDirectory empty;
  {
    std::ofstream f("big.hlp", std::ios::binary);
    // The newlines alone reach the limit, and the topic's 15 bytes put the file over it.
    f << std::string(kMaxHelpBytes, '\n') << "Topic\nline\nend\n";
  }
  HelpReader reader;
  std::string why;
  EXPECT_FALSE(reader.open("big.hlp", &why));
  EXPECT_NE(why.find("too big for a help file"), std::string::npos) << why;
  // Cuts the file to exactly the limit, which is still accepted. The topic is lost with the cut,
  // but opening does not look for one. The same reader can be used again after a refusal.
  fs::resize_file("big.hlp", kMaxHelpBytes);
  EXPECT_TRUE(reader.open("big.hlp"));
}

TEST(HelpFilePath, VtDirThenCurrentDirectoryThenInstalledCopy) {
  InEmptyDirectory empty;
  HelpDir d("x\n");
  UiSession s;
  s.ctx.vtdir = d.dir.string();
  EXPECT_EQ(help_file_path(s.ctx, "/opt/orn"), (d.dir / "orn.hlp").string());
  // No such folder exists, so vtdir is passed over and the folder given as the argument is used.
  s.ctx.vtdir = (d.dir / "elsewhere").string();
  EXPECT_EQ(help_file_path(s.ctx, "/opt/orn"), "/opt/orn/orn.hlp");
  s.ctx.vtdir.clear();
  // With an empty folder the bare name comes back, relative to the current directory, though no
  // such file is there.
  EXPECT_EQ(help_file_path(s.ctx, ""), "orn.hlp");
  EXPECT_EQ(help_file_path(s.ctx), std::string(ORN_DATADIR) + "/orn.hlp");
}

// Where the program runs from decides which copy it finds when the
// current folder has none: its build folder holds one beside it, an
// installed PREFIX/bin/orn reads PREFIX/share/orn.
TEST(HelpFilePath, TheProgramsOwnCopyBesideItThenUnderItsPrefix) {
  struct Case {
    const char* why;
    std::vector<std::string> copies;  // under the prefix
    std::string program;              // its folder under the prefix
    std::string found;                // under the prefix; "" for the source tree's
  };
  const Case cases[] = {
      {"installed", {"share/orn/orn.hlp"}, "bin", "share/orn/orn.hlp"},
      {"a build folder", {"build/orn.hlp", "share/orn/orn.hlp"}, "build", "build/orn.hlp"},
      {"beside it first", {"bin/orn.hlp", "share/orn/orn.hlp"}, "bin", "bin/orn.hlp"},
      {"neither", {}, "bin", ""},
  };
  InEmptyDirectory here;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    fs::path prefix = here.dir / "prefix";
    // Copies from the case before would otherwise be found again: "neither" would pick up the bin
    // copy of the case above it.
    fs::remove_all(prefix);
    for (const std::string& copy : c.copies) {
      fs::create_directories((prefix / copy).parent_path());
      std::ofstream(prefix / copy) << "Topic\nline\nend\n";
    }
    UiSession s;
    // Stands in for the folder the program runs from. For "installed" that is prefix/bin, and the
    // copy is found from its parent, at prefix/share/orn.
    s.m.program_folder = (prefix / c.program).string();
    std::string want =
        c.found.empty() ? std::string(ORN_DATADIR) + "/orn.hlp" : (prefix / c.found).string();
    EXPECT_EQ(help_file_path(s.ctx), want);
  }
}

TEST(ShippedHelpFile, EveryTopicIsThereAndFitsThePage) {
  const char* headers[] = {
      "Exit/Suspend Program", "DOS Shell",
      "Kermit Uploads",       "Kermit Downloads",
      "X/Y/Zmodem Uploads",   "X/Y/Zmodem Downloads",
      "Text File Upload",     "Log File",
      "Capture Screen Image", "Terminal Setup",
      "Communications Setup", "Function Key Setup",
      "Make Config File",     "Load Config File",
      "Automatic Dialing",    "Login Scripts",
      "Modem Hangup",         "Phone Number Selection",
  };
  HelpReader reader;
  ASSERT_TRUE(reader.open(std::string(ORN_SOURCE_DIR) + "/orn.hlp"));
  for (const char* h : headers) {
    SCOPED_TRACE(h);
    ASSERT_TRUE(reader.find_topic(h));
    HelpPage page;
    int pages = 0, text_lines = 0;
    // The limit of 10 ends the loop if a last page never comes, and the check after it then fails.
    do {
      reader.read_page(page);
      ++pages;
      text_lines += page.count;
      EXPECT_GT(page.count, 0) << "an empty page: 21 lines before an endpanel";
      // Text starts in column 2, so 78 characters end in column 79 and leave the last of the 80
      // columns to the frame.
      for (int i = 0; i < page.count; ++i) EXPECT_LE(strlen(page.lines[i]), 78u) << page.lines[i];
    } while (!page.last && pages < 10);
    EXPECT_TRUE(page.last);
    EXPECT_GT(text_lines, 3);
  }
  // Read raw, because the reader already ends a line at a tab and the pages above could not show
  // one.
  std::ifstream in(std::string(ORN_SOURCE_DIR) + "/orn.hlp", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all.find('\t'), std::string::npos) << "a tab would cut a line";
}

// A page written longer than the screen is split by the viewer, so a line
// added to it pushes its end onto a page of its own.
TEST(ShippedHelpFile, NoWrittenPageRunsOverTheScreen) {
  const std::set<std::string> topics = {"Exit/Suspend Program", "DOS Shell",
                                        "Kermit Uploads",       "Kermit Downloads",
                                        "X/Y/Zmodem Uploads",   "X/Y/Zmodem Downloads",
                                        "Text File Upload",     "Log File",
                                        "Capture Screen Image", "Terminal Setup",
                                        "Communications Setup", "Function Key Setup",
                                        "Make Config File",     "Load Config File",
                                        "Automatic Dialing",    "Login Scripts",
                                        "Modem Hangup",         "Phone Number Selection"};
  std::ifstream in(std::string(ORN_SOURCE_DIR) + "/orn.hlp", std::ios::binary);
  std::string line, topic;
  int page = 0, lines = 0;
  while (std::getline(in, line)) {
    if (topic.empty()) {
      if (topics.count(line)) topic = line, page = 1, lines = 0;
      continue;
    }
    if (line == "endpanel" || line == "end") {
      // A completely full page passes here; if an endpanel follows it, the empty page that results
      // is caught by the count check in the test above.
      EXPECT_LE(lines, kHelpPageLines) << topic << ", page " << page;
      if (line == "end") topic.clear();
      ++page;
      lines = 0;
      continue;
    }
    ++lines;
  }
}

}  // namespace
}  // namespace orn
