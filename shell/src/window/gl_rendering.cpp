/*
 * Collects the extension lists of up to sixteen EGL devices, judges from them whether GL is drawn
 * in hardware, and turns WebKit's accelerated compositing off only when the answer is software
 * alone. A failed query ends as an empty collection, which counts as unknown and leaves WebKit's
 * own choice in place. The probe runs once and its answer serves each later call.
 */
#include "window/gl_rendering.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <array>
#include <vector>

namespace vendrix::shell {
namespace {

constexpr std::string_view kSoftwareDevice = "EGL_MESA_device_software";

// Extension lists are names separated by spaces; a name only matches whole.
bool lists_extension(std::string_view list, std::string_view name) {
  // At the last name `space` is npos, so `substr` takes the whole rest and it is compared before
  // the loop ends. In "A_B A", the name "A" fails against "A_B" and matches the second word.
  while (!list.empty()) {
    const std::size_t space = list.find(' ');
    if (list.substr(0, space) == name) return true;
    if (space == std::string_view::npos) break;
    list.remove_prefix(space + 1);
  }
  return false;
}

// The extension list of every device EGL enumerates; none when the EGL in use
// cannot enumerate devices.
std::vector<std::string_view> device_extension_lists() {
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (client == nullptr || !lists_extension(client, "EGL_EXT_device_enumeration") ||
      !lists_extension(client, "EGL_EXT_device_query"))
    return {};
  auto query_devices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
  auto device_string = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
  if (query_devices == nullptr || device_string == nullptr) return {};
  std::array<EGLDeviceEXT, 16> devices{};
  EGLint count = 0;
  if (query_devices(static_cast<EGLint>(devices.size()), devices.data(), &count) != EGL_TRUE) return {};
  std::vector<std::string_view> lists;
  for (EGLint i = 0; i < count; ++i) {
    const char* extensions = device_string(devices[static_cast<std::size_t>(i)], EGL_EXTENSIONS);
    // A string_view must not be built from null, so a device that gives no string still gets an
    // entry of its own.
    lists.emplace_back(extensions != nullptr ? extensions : "");
  }
  return lists;
}

}  // namespace

GlRendering gl_rendering_of(std::span<const std::string_view> device_extensions) {
  if (device_extensions.empty()) return GlRendering::Unknown;
  for (std::string_view list : device_extensions)
    if (!lists_extension(list, kSoftwareDevice)) return GlRendering::Hardware;
  return GlRendering::SoftwareOnly;
}

GlRendering probe_gl_rendering() {
  static const GlRendering rendering = [] {
    const std::vector<std::string_view> lists = device_extension_lists();
    return gl_rendering_of(lists);
  }();
  return rendering;
}

void choose_compositing(WebKitSettings* settings) {
  if (probe_gl_rendering() == GlRendering::SoftwareOnly)
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace vendrix::shell
