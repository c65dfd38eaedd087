// Whether this machine draws GL in hardware, and the web views' compositing
// chosen from it. WebKit's accelerated compositing pays off only on a GPU: on
// a software GL (Mesa's llvmpipe, as in a virtual machine, a remote X session
// or a desktop without a GPU driver) every frame's layers are rasterised by an
// emulated GPU and copied back, which takes several times as long as painting
// the changed area directly, so a keystroke shows frames late.
#pragma once

#include <webkit2/webkit2.h>

#include <span>
#include <string_view>

namespace vendrix::shell {

enum class GlRendering { Hardware, SoftwareOnly, Unknown };

// From the extension lists of the GL devices the system offers (EGL's device
// enumeration): hardware when one of them is not Mesa's software device.
// Without a device to judge by (an EGL that cannot enumerate them) it is unknown.
GlRendering gl_rendering_of(std::span<const std::string_view> device_extensions);

// Asks EGL once per process; later calls answer from the first.
GlRendering probe_gl_rendering();

// Turns WebKit's accelerated compositing off where GL is known to be software
// only, and leaves WebKit's own choice everywhere else.
void choose_compositing(WebKitSettings* settings);

}  // namespace vendrix::shell
