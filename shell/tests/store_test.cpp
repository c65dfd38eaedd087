/*
 * Covers the settings store and its list of recent files: the exact text written to schedule.json,
 * what is accepted when reading it back, and how changes behave when the disk refuses. Most tests
 * load a store from a temporary folder, change it through the store functions and compare the file
 * or the store's answers. The encoder, the decoder and the reader of single entries are also
 * called directly, without a disk.
 */
#include "store/store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/fs_fixture.h"
#include "support/result_text.h"

namespace vendrix::shell {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

// Takes the name from after the last slash: "/w/b.xml" gives "b.xml". Without a slash, npos + 1
// wraps to 0 and the whole path is the name.
RecentFile entry(const std::string& path, const std::string& opened = "2024-05-01T10:00:00.000Z") {
  return RecentFile{path, path.substr(path.rfind('/') + 1), opened, {}, {}};
}

TEST(SettingsStore, StartsEmptyAndTheFirstChangeCreatesFolderAndFile) {
  TempDir dir;
  const std::string folder = dir / "config/com.vendrix.schedule";
  auto store = load_store_from(folder);
  EXPECT_EQ(store->path, folder + "/schedule.json");
  EXPECT_TRUE(recent_files(*store).empty());
  EXPECT_EQ(store_get(*store, "installId"), std::nullopt);
  // Loading and reading leave the disk alone; only a change creates the folder.
  EXPECT_FALSE(test::exists(folder));

  EXPECT_EQ(test::text_of(store_set(*store, "installId", "desk-1")), "");
  EXPECT_EQ(store_get(*store, "installId"), "desk-1");
  // Compared byte for byte: two spaces of indent, no newline at the end, and "recent" written even
  // when empty.
  EXPECT_EQ(read_file(folder + "/schedule.json"),
            "{\n  \"prefs\": {\n    \"installId\": \"desk-1\"\n  },\n  \"recent\": []\n}");
  EXPECT_FALSE(test::exists(folder + "/schedule.json.vendrix-tmp"));

  // A second run reads what the first wrote.
  EXPECT_EQ(store_get(*load_store_from(folder), "installId"), "desk-1");
}

TEST(SettingsStore, FileFormat) {
  StoreData data;
  data.prefs["zeta"] = "1";
  // Text beyond ASCII is written as it is, while quotes and newlines are escaped. The keys come
  // out in byte order, so this one, starting with C3, follows "zeta".
  data.prefs["\xC3\xA9t\xC3\xA9"] = "\"quoted\"\n\xE2\x9C\x93";
  data.prefs["alpha"] = nlohmann::json::array({1, 2});
  data.prefs["empty"] = nlohmann::json::object();
  RecentFile with_location = entry("/w/b.xml");
  with_location.location = "w";
  // Unlike the keys of prefs, recent files keep their given order, b before a. An absent location
  // leaves its member out instead of writing null.
  data.recent = {with_location, entry("/w/a.xml")};
  EXPECT_EQ(encode_store(data).value(),
            "{\n"
            "  \"prefs\": {\n"
            "    \"alpha\": [\n      1,\n      2\n    ],\n"
            "    \"empty\": {},\n"
            "    \"zeta\": \"1\",\n"
            "    \"\xC3\xA9t\xC3\xA9\": \"\\\"quoted\\\"\\n\xE2\x9C\x93\"\n"
            "  },\n"
            "  \"recent\": [\n"
            "    {\n"
            "      \"path\": \"/w/b.xml\",\n"
            "      \"name\": \"b.xml\",\n"
            "      \"openedAt\": \"2024-05-01T10:00:00.000Z\",\n"
            "      \"location\": \"w\"\n"
            "    },\n"
            "    {\n"
            "      \"path\": \"/w/a.xml\",\n"
            "      \"name\": \"a.xml\",\n"
            "      \"openedAt\": \"2024-05-01T10:00:00.000Z\"\n"
            "    }\n"
            "  ]\n"
            "}");
  StoreData bad;
  // The byte FF occurs nowhere in valid UTF-8. The encoder has to answer with a failure that names
  // the position.
  bad.prefs["k"] = std::string("\xFF");
  EXPECT_EQ(test::text_of(encode_store(bad)), "invalid UTF-8 byte at index 0: 0xFF");
}

TEST(SettingsStore, ReadingTheFile) {
  struct Case {
    const char* what;
    std::string text;
    bool readable;
  };
  // A sound entry placed beside a broken one below, to show that one bad entry makes the whole
  // file unreadable.
  const std::string good_entry = R"({"path":"/a.xml","name":"a.xml","openedAt":"t"})";
  const Case cases[] = {
      {"empty object", "{}", true},
      {"white space after", "{\"prefs\":{}} \n\t\r", true},
      {"unknown members", R"({"other":1,"other":2,"recent":[{"path":"/a","name":"a","openedAt":"t","x":[]}]})", true},
      {"null location and bookmark",
       R"({"recent":[{"path":"/a","name":"a","openedAt":"t","location":null,"bookmark":null}]})", true},
      {"text after the object", "{} x", false},
      {"syntax error", "{\"prefs\":", false},
      {"prefs given twice", R"({"prefs":{},"prefs":{}})", false},
      {"a recent member given twice", R"({"recent":[{"path":"/a","path":"/b","name":"a","openedAt":"t"}]})", false},
      {"prefs not an object", R"({"prefs":[]})", false},
      {"recent not an array", R"({"recent":{}})", false},
      {"entry without openedAt", R"({"prefs":{"k":"v"},"recent":[)" + good_entry + R"(,{"path":"/b","name":"b"}]})",
       false},
      {"path not text", R"({"recent":[{"path":1,"name":"a","openedAt":"t"}]})", false},
      {"null name", R"({"recent":[{"path":"/a","name":null,"openedAt":"t"}]})", false},
      {"location not text", R"({"recent":[{"path":"/a","name":"a","openedAt":"t","location":5}]})", false},
      {"not an object", "[]", false},
  };
  // Unknown members are passed over, even when given twice, but a known member given twice makes
  // the file unreadable.
  for (const Case& c : cases) EXPECT_EQ(decode_store(c.text).has_value(), c.readable) << c.what;

  auto data =
      decode_store(R"({"prefs":{"n":5,"s":"x"},"recent":[{"path":"/a","name":"a","openedAt":"t","location":null}]})");
  ASSERT_TRUE(data);
  EXPECT_EQ(data->recent.at(0).location, std::nullopt);
  // A null location is read as absent, so it is gone when the data is written again.
  EXPECT_EQ(encode_store(*data).value().find("location"), std::string::npos);
}

TEST(SettingsStore, UnreadableFileStartsEmptyAndIsRewrittenAtTheNextChange) {
  TempDir dir;
  // The entry lacks openedAt, which costs the whole file: the well-formed prefs are not rescued
  // either, and the next change overwrites them.
  write_file(dir / "schedule.json",
             R"({"prefs":{"autosaveProjectXml":"1","n":5},"recent":[{"path":"/a","name":"a"}]})");
  auto store = load_store_from(dir.path());
  EXPECT_EQ(store_get(*store, "autosaveProjectXml"), std::nullopt);
  EXPECT_EQ(test::text_of(store_set(*store, "k", "v")), "");
  EXPECT_EQ(read_file(dir / "schedule.json"), "{\n  \"prefs\": {\n    \"k\": \"v\"\n  },\n  \"recent\": []\n}");
}

TEST(SettingsStore, ValuesOfOtherTypesAnswerNullButSurvive) {
  TempDir dir;
  write_file(dir / "schedule.json", R"({"prefs":{"n":5,"s":"1"}})");
  auto store = load_store_from(dir.path());
  // store_get answers text only, so the number looks unset to the caller.
  EXPECT_EQ(store_get(*store, "n"), std::nullopt);
  EXPECT_EQ(store_get(*store, "s"), "1");
  EXPECT_EQ(test::text_of(store_set(*store, "s", "2")), "");
  // Changing another key rewrites the file, and the number has to come through that unharmed.
  EXPECT_NE(read_file(dir / "schedule.json").find("\"n\": 5"), std::string::npos);
}

TEST(RecentList, NewestFirstOnePerPathAtMostTwelve) {
  TempDir dir;
  auto store = load_store_from(dir.path());
  // One more than the list holds: the thirteenth entry pushes out p1, leaving p13 down to p2.
  for (int i = 1; i <= 13; ++i) {
    EXPECT_EQ(test::text_of(store_add_recent(*store, entry("/w/p" + std::to_string(i) + ".xml"))), "");
  }
  std::vector<RecentFile> list = recent_files(*store);
  ASSERT_EQ(list.size(), 12u);
  EXPECT_EQ(list.front().path, "/w/p13.xml");
  EXPECT_EQ(list.back().path, "/w/p2.xml");  // p1, the oldest, fell off

  // Adding a listed path again moves it to the front with its new details.
  RecentFile again = entry("/w/p5.xml", "2025-01-01T00:00:00.000Z");
  again.name = "renamed";
  again.bookmark = "token";
  EXPECT_EQ(test::text_of(store_add_recent(*store, again)), "");
  list = recent_files(*store);
  // Still twelve: p5 was moved, so nothing had to fall off.
  ASSERT_EQ(list.size(), 12u);
  EXPECT_EQ(list[0].path, "/w/p5.xml");
  EXPECT_EQ(list[0].name, "renamed");
  EXPECT_EQ(list[0].opened_at, "2025-01-01T00:00:00.000Z");
  EXPECT_EQ(list[0].bookmark, std::nullopt);  // never kept
  EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const RecentFile& f) { return f.path == "/w/p5.xml"; }), 1);

  // Paths compare byte for byte: another writing of one file is another entry.
  EXPECT_EQ(test::text_of(store_add_recent(*store, entry("/w/./p5.xml"))), "");
  // The new writing took the front and p5 slid to index 1. The list was full, so p2 fell off the
  // end.
  EXPECT_EQ(recent_files(*store)[1].path, "/w/p5.xml");

  EXPECT_EQ(test::text_of(store_remove_recent(*store, "/w/p5.xml")), "");
  list = recent_files(*store);
  // Twelve entries less the one removed; the other writing of the same path stays.
  EXPECT_EQ(list.size(), 11u);
  EXPECT_EQ(list[0].path, "/w/./p5.xml");
}

TEST(RecentList, RemovingAnUnlistedPathStillRewritesTheFile) {
  TempDir dir;
  // The unknown member serves as a marker: it is not kept on loading, so its absence afterwards
  // proves that the file was written again.
  write_file(dir / "schedule.json", R"({"prefs":{},"recent":[],"dropped":true})");
  auto store = load_store_from(dir.path());
  EXPECT_EQ(test::text_of(store_remove_recent(*store, "/nowhere.xml")), "");
  EXPECT_EQ(read_file(dir / "schedule.json"), "{\n  \"prefs\": {},\n  \"recent\": []\n}");
}

TEST(RecentList, EntriesReadFromObjectsOrArrays) {
  struct Case {
    const char* what;
    nlohmann::json value;
    // Empty means that the value must be readable.
    std::string error;
  };
  // nlohmann::json turns a braced list into an object only if each element is a pair that starts
  // with text, and otherwise into an array. The same braces therefore build both forms here.
  const Case cases[] = {
      {"object", {{"path", "/a"}, {"name", "a"}, {"openedAt", "t"}, {"location", "w"}}, ""},
      {"array of three", {"/a", "a", "t"}, ""},
      {"array of five", {"/a", "a", "t", nullptr, "b"}, ""},
      {"missing openedAt", {{"path", "/a"}, {"name", "a"}}, "missing field `openedAt`"},
      {"number path",
       {{"path", 1}, {"name", "a"}, {"openedAt", "t"}},
       "invalid type: number for `path`, expected a string"},
      {"short array", {"/a", "a"}, "invalid length 2, expected 3 to 5 members of a recent file"},
      {"text", "x", "invalid type: string, expected a recent file"},
  };
  for (const Case& c : cases) {
    const Result<RecentFile> read = recent_from_json(c.value);
    EXPECT_EQ(test::text_of(read), c.error) << c.what;
    EXPECT_EQ(read.ok(), c.error.empty()) << c.what;
    if (!read.ok()) {
      EXPECT_EQ(read.code(), FailureCode::Invalid) << c.what;
    }
  }
  const Result<RecentFile> five = recent_from_json(nlohmann::json::array({"/a", "a", "t", nullptr, "b"}));
  ASSERT_TRUE(five.ok());
  // The null in fourth place is an absent location, not a shift of the members: "b" is still the
  // bookmark.
  EXPECT_EQ(five->location, std::nullopt);
  EXPECT_EQ(five->bookmark, "b");
}

TEST(SettingsStore, FailuresKeepTheChangeInMemory) {
  TempDir dir;
  // An empty regular file where the path needs a folder, which Linux reports as error 20 whoever
  // runs the test, root included.
  write_file(dir / "file", "");
  // The settings folder would have to be made inside a file.
  auto store = load_store_from(dir / "file/com.vendrix.schedule");
  EXPECT_EQ(test::text_of(store_set(*store, "k", "v")), "settings folder: Not a directory (os error 20)");
  // The failed write does not undo the change: the value is set for this run though it never
  // reached the disk.
  EXPECT_EQ(store_get(*store, "k"), "v");

  // Without a settings folder at all the settings live in memory for the run.
  auto memory = load_store_from(std::nullopt);
  // With nowhere to write, the change counts as a success, unlike the failed write above.
  EXPECT_EQ(test::text_of(store_set(*memory, "k", "v")), "");
  EXPECT_EQ(store_get(*memory, "k"), "v");
}

TEST(SettingsStore, ReadOnlySettingsFolderAsAnotherUser) {
  TempDir dir;
  const std::string folder = dir / "settings";
  ::mkdir(folder.c_str(), 0555);
  // Root would pass over the permission bits, so the body runs in a child process that has given
  // root up. Mode 0555 stops even the folder's owner from creating files in it.
  const std::string outcome = test::run_as_check_user([&] {
    auto store = load_store_from(folder);
    // The outcome travels back as text, because an expectation that failed in the child would not
    // be counted in this process.
    return test::text_of(store_set(*store, "k", "v"));
  });
  EXPECT_EQ(outcome, "settings write: Permission denied (os error 13)");
}

}  // namespace
}  // namespace vendrix::shell
