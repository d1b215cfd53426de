#pragma once

#include "core/surface.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace tc::test {

// Unpremultiplied RGBA of one pixel, for readable expectations.
std::array<int, 4> rgbaAt(const Surface& s, int x, int y);

// Every channel of a and b within `tolerance`; on failure names the first differing pixel and
// writes both images to the test output folder under `name`.
::testing::AssertionResult surfacesMatch(const Surface& actual, const Surface& expected, int tolerance = 0,
                                         const std::string& name = "compare");

::testing::AssertionResult rgbaNear(const std::array<int, 4>& actual, const std::array<int, 4>& expected, int tolerance);

std::string testDataPath(const std::string& relative);

} // namespace tc::test
