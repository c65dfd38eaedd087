// Whether the program runs from an installed app package, which brings its
// own updates.
#pragma once

namespace vendrix::shell {

class AppPackageQuery {
 public:
  virtual ~AppPackageQuery() = default;
  virtual bool runs_from_app_package() const = 0;
};

// Linux installs are never app packages in that sense.
class LinuxAppPackageQuery final : public AppPackageQuery {
 public:
  bool runs_from_app_package() const override { return false; }
};

}  // namespace vendrix::shell
