// `dispatch_command`: finds a request's command and answers it. UI commands
// answer before dispatch returns; task commands run on the worker pool and
// their answers come back through the UI thread's queue, in whatever order
// they finish.
#pragma once

#include <functional>
#include <string_view>

#include "lib/command_table.h"
#include "lib/permissions.h"
#include "lib/worker_pool.h"

namespace vendrix::shell {

// Receives the answer of one request, exactly once, on the UI thread.
using Reply = std::function<void(Answer)>;

// "Command NAME not allowed": a plug-in command the permission table does not
// grant to the calling window.
std::string command_not_allowed(std::string_view name);

class Dispatcher {
 public:
  Dispatcher(const CommandTable& commands, const PermissionTable& permissions, WorkerPool& pool)
      : commands_(commands), permissions_(permissions), pool_(pool) {}

  // UI thread. window_label names the window whose page sent the request;
  // the transport has already checked that the page shows the app's own origin.
  void dispatch(App& app, Request request, std::string_view window_label, Reply reply) const;

 private:
  const CommandTable& commands_;
  const PermissionTable& permissions_;
  WorkerPool& pool_;
};

}  // namespace vendrix::shell
