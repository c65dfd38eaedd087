// The state the shell shares for the whole process, and the handle through
// which commands and hooks reach it, window `main` and the page.
//
// Each piece has its own lock and no code holds two of them at once; a lock is
// held only for one read or one update.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/grants.h"      // Grants, ScopedAccesses
#include "files/paths.h"       // FileHandle
#include "files/raw_parts.h"   // RawParts
#include "files/read_ahead.h"  // ReadAheads
#include "links/deep_links.h"
#include "sign_in.h"       // SignInListeners
#include "store/recent.h"  // RecentFile
#include "window/main_window.h"

namespace vendrix::shell {

// Files handed over from outside (command line, second launch, drop) that the
// page has not taken yet, oldest first.
struct PendingOpens {
  std::mutex mutex;
  std::vector<FileHandle> files;
};

// Whether the open document has unsaved changes; read by the close hook.
struct Dirty {
  std::atomic<bool> value{false};
};

// The newest accepted project link, until the page takes it.
struct PendingLink {
  std::mutex mutex;
  std::optional<std::string> link;
};

// The sign-in listener in progress. Its own lock is held only to put, take or
// drop the listener, never across the wait for the browser.
struct AuthState {
  vendrix::auth::SignInListeners listeners{"Vendrix Schedule"};
};

// The settings file's content.
struct StoreData {
  nlohmann::json prefs = nlohmann::json::object();   // keys kept sorted by bytes
  std::vector<RecentFile> recent;                    // newest first
  nlohmann::json others = nlohmann::json::object();  // members this version does not know
};

// The settings file and its content; every change is saved while the lock is held.
struct Store {
  std::string path;  // empty: the settings live in memory for this run
  std::mutex mutex;
  StoreData data;
};

// Created in this order before the event loop runs; `store` is filled by the
// setup step before the page can send a command.
struct ShellState {
  Grants grants;
  ScopedAccesses scoped_accesses;
  PendingOpens pending_opens;
  Dirty dirty;
  PendingLink pending_link;
  AuthState auth;
  std::unique_ptr<Store> store;
  RawParts raw_parts;
  ReadAheads read_aheads;
};

// The application as commands and hooks see it. The GTK shell implements it;
// tests use a double.
class CaptchaWindows;

class App {
 public:
  virtual ~App() = default;

  virtual ShellState& state() = 0;

  // Window `main`, or null while it does not exist.
  virtual MainWindow* main_window() = 0;

  // Sends an event to window `main`'s page. Answers false when it could not
  // be sent; callers drop that, the state it announces stays for the page to take.
  virtual bool emit(std::string_view event, const nlohmann::json& payload) = 0;

  // Runs fn on the UI thread at a later turn of the event loop. Safe from any thread.
  virtual void post_to_ui(std::function<void()> fn) = 0;

  // The deep-link plug-in: the start-up link and later links of the
  // "vendrix-schedule" scheme.
  virtual DeepLinks& deep_links() = 0;

  // The person-check windows; none where the program shows no windows.
  virtual CaptchaWindows* captcha_windows() { return nullptr; }
};

}  // namespace vendrix::shell
