/*
 * Turns Surface pixels into unpremultiplied RGBA arrays and compares them channel by channel
 * within a tolerance. The results come back as gtest assertion results that print both values. The
 * whole-surface comparison stops at the first pixel out of tolerance and saves both images to the
 * test output folder for inspection. testDataPath joins a relative name onto the test data root.
 */
#include "support/pixel_compare.h"

#include <QDir>

#include <cstdlib>
#include <sstream>

namespace tc::test {

std::array<int, 4> rgbaAt(const Surface& s, int x, int y)
{
    uint8_t px[4];
    // Stored pixels are premultiplied, so colour is recovered before comparing. This makes a
    // half-transparent black read as (0, 0, 0, 128).
    unpremultiply(s.pixel(x, y), px);
    return {px[0], px[1], px[2], px[3]};
}

::testing::AssertionResult rgbaNear(const std::array<int, 4>& actual, const std::array<int, 4>& expected, int tolerance)
{
    for (int i = 0; i < 4; ++i) {
        // Any one channel outside the tolerance fails. With tolerance 1, an actual 127 against an
        // expected 128 passes, but 126 fails.
        if (std::abs(actual[i] - expected[i]) > tolerance) {
            std::ostringstream os;
            os << "got (" << actual[0] << ", " << actual[1] << ", " << actual[2] << ", " << actual[3] << "), expected ("
               << expected[0] << ", " << expected[1] << ", " << expected[2] << ", " << expected[3] << ") within "
               << tolerance;
            return ::testing::AssertionFailure() << os.str();
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult surfacesMatch(const Surface& actual, const Surface& expected, int tolerance,
                                         const std::string& name)
{
    // Surfaces of different sizes fail before any pixel is read.
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure() << "size " << actual.width() << "x" << actual.height() << " vs "
                                             << expected.width() << "x" << expected.height();
    }
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const auto a = rgbaAt(actual, x, y), e = rgbaAt(expected, x, y);
            if (auto r = rgbaNear(a, e, tolerance); !r) {
                // Creates the output folder if needed. Files are named from `name`, so comparisons
                // sharing a name overwrite each other's images.
                QDir().mkpath(TC_TEST_OUTPUT_DIR);
                const QString base = QString(TC_TEST_OUTPUT_DIR) + '/' + QString::fromStdString(name);
                actual.image().save(base + "-actual.png");
                expected.image().save(base + "-expected.png");
                return ::testing::AssertionFailure() << "first difference at (" << x << ", " << y << "): " << r.message()
                                                     << "; images written to " << base.toStdString() << "-*.png";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

std::string testDataPath(const std::string& relative)
{
    // Joins the relative path onto the data root the build defines.
    return std::string(TC_TEST_DATA_DIR) + "/" + relative;
}

} // namespace tc::test
