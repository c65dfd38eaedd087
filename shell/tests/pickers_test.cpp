/*
 * Checks the open and save dialogs behind the picker commands, from titles and filters to the JSON
 * or error the page receives. The first tests call the spec and extension helpers directly. The
 * PickerCommands tests run a registered command on a worker while the test thread runs posted
 * work, and ScriptedDialogs plays the user. Script entries are consumed in order, so a test fills
 * choices and replies before the runs that use them. A chosen path is granted to the app under its
 * final name, a cancelled dialog answers null and a failed one an error.
 */
#include "pickers/pickers.h"

#include <gtest/gtest.h>

#include <deque>
#include <future>
#include <thread>

#include "support/fake_app.h"
#include "support/fs_fixture.h"

namespace vendrix::shell {
namespace {

using test::describe;

TEST(Pickers, OpenDialogFilters) {
  const OpenDialogSpec xml = open_dialog_spec(std::string("xml"));
  EXPECT_EQ(xml.title, "Open a schedule");
  EXPECT_EQ(xml.filter.name, "Project XML");
  EXPECT_EQ(xml.filter.extensions, std::vector<std::string>{"xml"});

  const OpenDialogSpec binary = open_dialog_spec(std::string("binary"));
  EXPECT_EQ(binary.filter.name, "Project files");
  EXPECT_EQ(binary.filter.extensions,
            (std::vector<std::string>{"mpp",     "mpt", "mpd", "mpx",           "xer",  "sdef", "gan",  "pod",
                                      "planner", "pp",  "fts", "gnt",           "bk3",  "ppx",  "cdpx", "cdpz",
                                      "pc",      "sp",  "pep", "schedule_grid", "xlsx", "csv"}));
  // Filter names are compared exactly, so "XML" falls back to the general filter just like no
  // filter at all: the 22 binary extensions plus xml make 23.
  for (const std::optional<std::string>& other : {std::optional<std::string>(), std::optional<std::string>("XML")}) {
    const OpenDialogSpec all = open_dialog_spec(other);
    EXPECT_EQ(all.filter.name, "Schedules");
    ASSERT_EQ(all.filter.extensions.size(), 23u);
    EXPECT_EQ(all.filter.extensions.back(), "xml");
  }
}

TEST(Pickers, SaveDialogByFormat) {
  struct Case {
    std::optional<std::string> format;
    const char* title;
    const char* filter;
    const char* extension;
  };
  // The format picks title, filter and extension together; an unknown one falls back to Project
  // XML. The suggested name is passed on unchanged, even where its extension differs from the
  // filter's.
  const Case cases[] = {
      {"xlsx", "Save the Excel template", "Excel workbook", "xlsx"},
      {"csv", "Export the task table", "CSV", "csv"},
      {"pdf", "Export the chart", "PDF", "pdf"},
      {"png", "Export the chart", "PNG image", "png"},
      {std::nullopt, "Save schedule as", "Project XML", "xml"},
      {"PDF", "Save schedule as", "Project XML", "xml"},  // compared exactly
  };
  for (const Case& c : cases) {
    const SaveDialogSpec spec = save_dialog_spec("Plan 1.xml", c.format);
    EXPECT_EQ(spec.title, c.title);
    EXPECT_EQ(spec.filter.name, c.filter);
    EXPECT_EQ(spec.filter.extensions, std::vector<std::string>{c.extension});
    EXPECT_EQ(spec.suggested_name, "Plan 1.xml");
  }
}

TEST(Pickers, DefaultExtension) {
  struct Case {
    const char* chosen;
    const char* final_path;
  };
  // The extension is added when the last component has none. A trailing dot counts as having one,
  // a leading dot does not, and dots in folder names are ignored: /d.v2/Plan becomes
  // /d.v2/Plan.xml.
  const Case cases[] = {
      {"/d/Plan", "/d/Plan.xml"},       {"/d/Plan.txt", "/d/Plan.txt"},   {"/d/Plan.", "/d/Plan."},
      {"/d/.hidden", "/d/.hidden.xml"}, {"/d.v2/Plan", "/d.v2/Plan.xml"},
  };
  for (const Case& c : cases) EXPECT_EQ(with_default_extension(c.chosen, "xml"), c.final_path) << c.chosen;
}

// Dialogs that answer from a script, and remember what they were shown.
class ScriptedDialogs : public FileDialogs {
 public:
  // front() on an empty deque is undefined, so the script needs one entry for each dialog that
  // will be answered.
  std::deque<DialogOutcome> choices;
  std::deque<bool> replies;
  std::vector<SaveDialogSpec> saves;
  std::vector<OpenDialogSpec> opens;
  std::vector<std::string> confirmations;
  // Makes show_open and show_save return without calling done, as if the dialog had vanished; the
  // callback is destroyed unanswered.
  bool drop_callbacks = false;

  void show_open(const OpenDialogSpec& spec, std::function<void(DialogOutcome)> done) override {
    opens.push_back(spec);
    answer(std::move(done));
  }
  void show_save(const SaveDialogSpec& spec, std::function<void(DialogOutcome)> done) override {
    saves.push_back(spec);
    answer(std::move(done));
  }
  void confirm_replace(const std::string& path, std::function<void(bool)> done) override {
    confirmations.push_back(path);
    const bool reply = replies.front();
    replies.pop_front();
    done(reply);
  }

 private:
  void answer(std::function<void(DialogOutcome)> done) {
    if (drop_callbacks) return;
    DialogOutcome outcome = choices.front();
    // Taken off before done runs, so a dialog opened from inside the callback finds the next
    // entry.
    choices.pop_front();
    done(outcome);
  }
};

// A path chosen; without one, a choice the system could not give a local
// path for, and why.
DialogOutcome chosen(std::optional<std::string> path, std::string cause = {}) {
  if (path) return DialogOutcome(std::move(path));
  // The Invalid code sets this apart from failed(): the commands answer it with a message about
  // the path, not about the dialog.
  return Failure{FailureCode::Invalid, cause, cause};
}

// A cancel is a success without a path, not a Failure, and reaches the page as null.
DialogOutcome cancelled() { return DialogOutcome(std::nullopt); }

DialogOutcome failed(std::string cause) { return Failure{FailureCode::Failed, cause, cause}; }

// Fixture that owns the dialogs, the app and the command table. The commands keep using the same
// dialogs object after SetUp, so tests can refill the scripts between runs. dialogs is declared
// before table and is therefore destroyed after it.
class PickerCommands : public ::testing::Test {
 protected:
  void SetUp() override { register_picker_commands(table, dialogs); }

  // The command waits on a worker thread; this thread plays the UI thread.
  std::string run(const std::string& name, nlohmann::json args) {
    const Command* command = table.find(name);
    EXPECT_EQ(command->thread, CommandThread::Task);
    Request request;
    request.name = name;
    request.args = std::move(args);
    // The lambda borrows request and command, which holds because run() does not return before the
    // future is ready. The loop below must keep running posted work, or a command waiting for its
    // dialog would not finish.
    auto answer = std::async(std::launch::async, [&] { return command->body(app, request); });
    while (answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) app.run_posted();
    return describe(answer.get());
  }

  test::TempDir dir;
  test::FakeApp app;
  ScriptedDialogs dialogs;
  CommandTable table;
};

TEST_F(PickerCommands, OpenDialogGrantsTheChoiceOnly) {
  test::write_file(dir / "notes.txt", "hello");
  // One outcome for each of the next four runs, in this order. notes.txt is no schedule file, yet
  // the user's choice is accepted as it is.
  dialogs.choices = {chosen(dir / "notes.txt"), cancelled(), failed("no portal"),
                     chosen(std::nullopt, "not a local file: sftp://h/p.xml")};
  EXPECT_EQ(run("pick_schedule_file", {{"filter", nullptr}}),
            "json:" + nlohmann::json({{"path", dir / "notes.txt"}, {"name", "notes.txt"}, {"sizeBytes", 5}}).dump());
  EXPECT_TRUE(app.state().grants.contains(dir / "notes.txt"));
  EXPECT_EQ(dialogs.opens.at(0).filter.name, "Schedules");

  EXPECT_EQ(run("pick_schedule_file", {{"filter", "xml"}}), "json:null");
  EXPECT_EQ(run("pick_schedule_file", {{"filter", nullptr}}), "error:The file dialog did not return: no portal");
  EXPECT_EQ(run("pick_schedule_file", {{"filter", nullptr}}),
            "error:That file has no path the app can read: not a local file: sftp://h/p.xml");
  // A null filter is valid, a missing key is not. By now choices is empty, so the arguments must
  // be refused before a dialog is shown.
  EXPECT_EQ(run("pick_schedule_file", nlohmann::json::object()),
            "error:invalid args `filter` for command `pick_schedule_file`: command pick_schedule_file missing required "
            "key filter");

  // With no answer coming, the command has to notice that its callback was released and turn that
  // into an error instead of waiting on.
  dialogs.drop_callbacks = true;
  EXPECT_EQ(run("pick_schedule_file", {{"filter", nullptr}}),
            "error:The file dialog did not return: the dialog went away without an answer");
}

TEST_F(PickerCommands, SaveDialogAddsTheExtension) {
  // None of the resulting files exist, so no confirmation is asked and the size is null. The third
  // run shows the added extension following the format: chart becomes chart.png.
  dialogs.choices = {chosen(dir / "Plan"), chosen(dir / "Plan.txt"), chosen(dir / "chart")};
  EXPECT_EQ(
      run("pick_save_file", {{"suggestedName", "Plan.xml"}, {"format", nullptr}}),
      "json:" + nlohmann::json({{"path", dir / "Plan.xml"}, {"name", "Plan.xml"}, {"sizeBytes", nullptr}}).dump());
  EXPECT_TRUE(app.state().grants.contains(dir / "Plan.xml"));
  // The grant covers the path after the extension was added, not the one the dialog returned.
  EXPECT_FALSE(app.state().grants.contains(dir / "Plan"));
  EXPECT_EQ(
      run("pick_save_file", {{"suggestedName", "Plan.xml"}, {"format", nullptr}}),
      "json:" + nlohmann::json({{"path", dir / "Plan.txt"}, {"name", "Plan.txt"}, {"sizeBytes", nullptr}}).dump());
  EXPECT_EQ(
      run("pick_save_file", {{"suggestedName", "chart.png"}, {"format", "png"}}),
      "json:" + nlohmann::json({{"path", dir / "chart.png"}, {"name", "chart.png"}, {"sizeBytes", nullptr}}).dump());
  EXPECT_EQ(dialogs.saves.at(2).title, "Export the chart");
  EXPECT_EQ(dialogs.saves.at(2).suggested_name, "chart.png");
  EXPECT_TRUE(dialogs.confirmations.empty());
}

TEST_F(PickerCommands, AnExistingFileReachedByTheAddedExtensionIsReplacedOnlyWhenTheUserAgrees) {
  test::write_file(dir / "Plan.xml", "keep me");
  // Declined: the dialog comes back proposing the full name, then is cancelled.
  dialogs.choices = {chosen(dir / "Plan"), cancelled()};
  // The dialog returned Plan, but the resulting path is Plan.xml, which exists, so the command
  // itself has to ask.
  dialogs.replies = {false};
  EXPECT_EQ(run("pick_save_file", {{"suggestedName", "Plan.xml"}, {"format", nullptr}}), "json:null");
  EXPECT_EQ(dialogs.confirmations, std::vector<std::string>{dir / "Plan.xml"});
  ASSERT_EQ(dialogs.saves.size(), 2u);
  EXPECT_EQ(dialogs.saves[1].suggested_name, "Plan.xml");
  EXPECT_EQ(dialogs.saves[1].folder, dir.path());
  EXPECT_FALSE(app.state().grants.contains(dir / "Plan.xml"));

  // Agreed: the existing file is answered with its size.
  dialogs.choices = {chosen(dir / "Plan")};
  // The size of 7 is the length of "keep me": agreeing does not change the file's content.
  dialogs.replies = {true};
  EXPECT_EQ(run("pick_save_file", {{"suggestedName", "Plan.xml"}, {"format", nullptr}}),
            "json:" + nlohmann::json({{"path", dir / "Plan.xml"}, {"name", "Plan.xml"}, {"sizeBytes", 7}}).dump());
  EXPECT_TRUE(app.state().grants.contains(dir / "Plan.xml"));
}

TEST_F(PickerCommands, SaveDialogFailures) {
  dialogs.choices = {failed("no display"), chosen(std::nullopt, "not a local file: smb://x")};
  EXPECT_EQ(run("pick_save_file", {{"suggestedName", "a"}, {"format", nullptr}}),
            "error:The save dialog did not return: no display");
  EXPECT_EQ(run("pick_save_file", {{"suggestedName", "a"}, {"format", "csv"}}),
            "error:That location has no path the app can write: not a local file: smb://x");
  EXPECT_EQ(
      run("pick_save_file", {{"suggestedName", "a"}}),
      "error:invalid args `format` for command `pick_save_file`: command pick_save_file missing required key format");
}

}  // namespace
}  // namespace vendrix::shell
