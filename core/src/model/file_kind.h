#pragma once

// The kind of file a plan was opened from, as far as the core reads it. The
// page decides a file's kind from its name and first bytes; the analyses need
// only whether it opened on this machine and whether it is a Primavera
// format, so only those two marks cross to the core.

namespace vx {

struct FileKind {
    bool local = true;  // opened on this machine, without the cloud conversion
    bool primavera = false;  // a Primavera format
    bool operator==(FileKind const&) const = default;
};

}  // namespace vx
