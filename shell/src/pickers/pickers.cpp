/*
 * Runs the open and save dialogs for the two picker commands and grants the path the user settles
 * on. A command reads its arguments on a worker thread, posts the dialog to the UI thread and
 * blocks on a future, which the dialog's callback fulfils. Once the dialog is up, only its
 * callback keeps the promise alive, so a dropped callback ends the wait with an error. Saving goes
 * through SaveFlow, which may show several dialogs before it answers.
 */
#include "pickers/pickers.h"

#include <sys/stat.h>

#include <future>
#include <memory>

#include "files/paths.h"
#include "lib/shell_state.h"

namespace vendrix::shell {
namespace {

FileFilter all_schedules(bool with_xml) {
  FileFilter filter{with_xml ? "Schedules" : "Project files", {}};
  for (std::string_view ext : kScheduleExtensions) {
    if (with_xml || ext != "xml") filter.extensions.emplace_back(ext);
  }
  return filter;
}

// The command waits on a worker thread while the dialog runs on the UI thread;
// a dialog that goes away without answering breaks the promise.
Answer wait_for(std::future<Answer>& answer, const std::string& lead) {
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return Answer::error(lead + "the dialog went away without an answer");
  }
}

constexpr const char* kOpenDidNotReturn = "The file dialog did not return: ";
constexpr const char* kSaveDidNotReturn = "The save dialog did not return: ";

// The grant is made before the answer exists, so the page cannot learn of a path it may not use
// yet.
Answer grant_and_describe(App& app, const std::string& path) {
  app.state().grants.insert(path);
  return Answer::json(to_json(file_handle_for(path)));
}

Answer open_answer(App& app, const DialogOutcome& outcome) {
  // Invalid has to be tested first, since the next check takes every failure.
  if (!outcome.ok() && outcome.code() == FailureCode::Invalid) {
    return Answer::error("That file has no path the app can read: " + outcome.failure().cause);
  }
  if (!outcome.ok()) return Answer::error(kOpenDidNotReturn + outcome.failure().cause);
  if (!outcome.value()) return Answer::null();
  // The filter only guides the user: whatever file they chose is theirs to open.
  return grant_and_describe(app, *outcome.value());
}

// One run of the save dialog, shown again when the user declines to replace
// the file its name led to once the extension was added.
class SaveFlow : public std::enable_shared_from_this<SaveFlow> {
 public:
  // app and dialogs are kept as references and used from later callbacks, so both must outlive the
  // flow.
  SaveFlow(App& app, FileDialogs& dialogs, SaveDialogSpec spec, std::shared_ptr<std::promise<Answer>> promise)
      : app_(app), dialogs_(dialogs), spec_(std::move(spec)), promise_(std::move(promise)) {}

  // The flow must already be owned by a shared_ptr. The callback's copy of self is what keeps it,
  // and the promise in it, alive while the dialog is up.
  void start() {
    dialogs_.show_save(spec_, [self = shared_from_this()](DialogOutcome outcome) { self->chosen(outcome); });
  }

 private:
  void chosen(const DialogOutcome& outcome) {
    if (!outcome.ok() && outcome.code() == FailureCode::Invalid) {
      return finish(Answer::error("That location has no path the app can write: " + outcome.failure().cause));
    }
    if (!outcome.ok()) return finish(Answer::error(kSaveDidNotReturn + outcome.failure().cause));
    if (!outcome.value()) return finish(Answer::null());
    const std::string& chosen_path = *outcome.value();
    // With the format "xlsx", "/tmp/plan" becomes "/tmp/plan.xlsx". front() needs a filter with at
    // least one extension, which save_dialog_spec provides.
    std::string final_path = with_default_extension(chosen_path, spec_.filter.extensions.front());
    // lstat looks at the name itself, so a symbolic link whose target is missing also counts as an
    // existing file.
    struct stat st {};
    // The dialog asked about the name as typed; the name with its extension
    // added may be another, existing file, which must not be replaced unasked.
    if (final_path != chosen_path && ::lstat(final_path.c_str(), &st) == 0) {
      dialogs_.confirm_replace(final_path, [self = shared_from_this(), final_path](bool replace) {
        if (replace) return self->finish(grant_and_describe(self->app_, final_path));
        // After a refusal for "/home/u/plan.xlsx" the save dialog returns in "/home/u" with
        // "plan.xlsx" filled in. If the user keeps that name, nothing is appended and the dialog's
        // own overwrite question covers it.
        const std::size_t slash = final_path.rfind('/');
        self->spec_.folder = final_path.substr(0, slash == 0 ? 1 : slash);
        self->spec_.suggested_name = final_path.substr(slash + 1);
        self->start();
      });
      return;
    }
    finish(grant_and_describe(app_, final_path));
  }

  // A promise takes one value and throws on a second, so each path through the flow must end here
  // at most once and show no dialog afterwards.
  void finish(Answer answer) { promise_->set_value(std::move(answer)); }

  App& app_;
  FileDialogs& dialogs_;
  SaveDialogSpec spec_;
  std::shared_ptr<std::promise<Answer>> promise_;
};

Answer pick_schedule_file(App& app, const Request& request, FileDialogs& dialogs) {
  ArgReader args(request);
  auto filter = args.string_or_null("filter");
  // The values read are dereferenced only past this check; a bad argument is answered without
  // showing a dialog.
  if (args.failed()) return args.error();
  auto promise = std::make_shared<std::promise<Answer>>();
  // The future is taken now because the promise is moved into the posted task below.
  std::future<Answer> answer = promise->get_future();
  app.post_to_ui([&app, &dialogs, spec = open_dialog_spec(*filter), promise = std::move(promise)]() mutable {
    dialogs.show_open(spec, [&app, promise](DialogOutcome outcome) { promise->set_value(open_answer(app, outcome)); });
    promise.reset();  // the dialog's callback holds the only promise now
  });
  // Blocks until the user is done, so it must not run on the UI thread, whose loop the dialog
  // needs.
  return wait_for(answer, kOpenDidNotReturn);
}

Answer pick_save_file(App& app, const Request& request, FileDialogs& dialogs) {
  ArgReader args(request);
  auto suggested = args.string("suggestedName");
  auto format = args.string_or_null("format");
  if (args.failed()) return args.error();
  auto promise = std::make_shared<std::promise<Answer>>();
  std::future<Answer> answer = promise->get_future();
  app.post_to_ui(
      [&app, &dialogs, spec = save_dialog_spec(*suggested, *format), promise = std::move(promise)]() mutable {
        // The local shared_ptr ends with this statement; from then on the dialog's callback owns
        // the flow.
        std::make_shared<SaveFlow>(app, dialogs, std::move(spec), std::move(promise))->start();
      });
  return wait_for(answer, kSaveDidNotReturn);
}

}  // namespace

OpenDialogSpec open_dialog_spec(const std::optional<std::string>& filter) {
  if (filter == "xml") return {"Open a schedule", {"Project XML", {"xml"}}};
  // "binary" leaves XML out; no filter, or a value not known here, offers every schedule
  // extension.
  return {"Open a schedule", all_schedules(filter != "binary")};
}

SaveDialogSpec save_dialog_spec(const std::string& suggested_name, const std::optional<std::string>& format) {
  struct Row {
    const char* format;
    const char* title;
    const char* filter;
  };
  static constexpr Row kRows[] = {
      {"xlsx", "Save the Excel template", "Excel workbook"},
      {"csv", "Export the task table", "CSV"},
      {"pdf", "Export the chart", "PDF"},
      {"png", "Export the chart", "PNG image"},
  };
  for (const Row& row : kRows) {
    // The format doubles as the one extension of the filter, and so as the one appended to a bare
    // name. No format, or one without a row, falls through to XML.
    if (format == row.format) return {row.title, {row.filter, {row.format}}, suggested_name, std::nullopt};
  }
  return {"Save schedule as", {"Project XML", {"xml"}}, suggested_name, std::nullopt};
}

std::string with_default_extension(const std::string& chosen, const std::string& extension) {
  if (path_extension(chosen)) return chosen;
  return chosen + "." + extension;
}

void register_picker_commands(CommandTable& table, FileDialogs& dialogs) {
  // Added as tasks because both commands block while a dialog is open. The handlers hold dialogs
  // by reference, so it must outlive the table.
  table.add_task("pick_schedule_file",
                 [&dialogs](App& app, const Request& request) { return pick_schedule_file(app, request, dialogs); });
  table.add_task("pick_save_file",
                 [&dialogs](App& app, const Request& request) { return pick_save_file(app, request, dialogs); });
}

}  // namespace vendrix::shell
