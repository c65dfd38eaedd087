#include "lib/dispatcher.h"

#include <exception>
#include <memory>

#include "lib/shell_state.h"

namespace vendrix::shell {
namespace {

// Bodies answer their failures as values; an exception escaping one (a JSON
// conversion a body forgot to guard) still becomes an answer, never a crash
// of the window.
Answer run_body(const Command& command, App& app, const Request& request) {
  try {
    return command.body(app, request);
  } catch (const std::exception& e) {
    return Answer::error("Command " + command.name + " failed: " + e.what());
  }
}

}  // namespace

std::string command_not_allowed(std::string_view name) {
  std::string text = "Command ";
  text += name;
  text += " not allowed";
  return text;
}

void Dispatcher::dispatch(App& app, Request request, std::string_view window_label, Reply reply) const {
  if (is_plugin_command(request.name) && !permissions_.allows(request.name, window_label)) {
    reply(Answer::error(command_not_allowed(request.name)));
    return;
  }
  const Command* command = commands_.find(request.name);
  if (command == nullptr) {
    reply(Answer::error(command_not_found(request.name)));
    return;
  }
  if (command->thread == CommandThread::UI) {
    reply(run_body(*command, app, request));
    return;
  }
  // The task owns its request; nothing keeps or awaits it here.
  pool_.submit([command, &app, request = std::move(request), reply = std::move(reply)]() mutable {
    auto answer = std::make_shared<Answer>(run_body(*command, app, request));
    app.post_to_ui([reply = std::move(reply), answer] { reply(std::move(*answer)); });
  });
}

}  // namespace vendrix::shell
