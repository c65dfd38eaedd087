#include "window/gl_rendering.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace vendrix::shell {
namespace {

struct DevicesCase {
  const char* what;
  std::vector<std::string_view> devices;
  GlRendering expected;
};

class GlRenderingOf : public ::testing::TestWithParam<DevicesCase> {};

TEST_P(GlRenderingOf, JudgesTheMachineByItsDevices) {
  EXPECT_EQ(gl_rendering_of(GetParam().devices), GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Devices, GlRenderingOf,
    ::testing::Values(
        // Xvfb, a virtual machine or a desktop without a GPU driver: Mesa offers only llvmpipe.
        DevicesCase{
            "software only", {"EGL_MESA_device_software EGL_EXT_device_drm_render_node"}, GlRendering::SoftwareOnly},
        DevicesCase{"a GPU beside the software device",
                    {"EGL_MESA_device_software", "EGL_EXT_device_drm EGL_EXT_device_drm_render_node"},
                    GlRendering::Hardware},
        DevicesCase{"a vendor's device with no extensions", {""}, GlRendering::Hardware},
        // Names match whole: a longer name that begins with the software device's is another extension.
        DevicesCase{"a name that only begins like it",
                    {"EGL_MESA_device_software_x EGL_EXT_device_drm"},
                    GlRendering::Hardware},
        DevicesCase{"the name last in a longer list",
                    {"EGL_EXT_device_drm_render_node EGL_MESA_device_software"},
                    GlRendering::SoftwareOnly},
        DevicesCase{"no device to judge by", {}, GlRendering::Unknown}));

}  // namespace
}  // namespace vendrix::shell
