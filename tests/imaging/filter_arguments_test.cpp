/*
 * Checks the filter table and parseFilterArgument, which reads a "type:key=value,..." argument
 * into a FilterInfo pointer and settings. The table test ties each parameter key to paramKeyOf of
 * its label and tests each parameter's range check with its default, one step past its maximum,
 * NaN and infinity. The parsing tests cover numbers, curves, named choices, colours, switches and
 * seeds. Each refusal must carry a message that both names the fault and quotes the whole
 * argument.
 */
#include "imaging/filter_arguments.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

// The command line names parameters by their labels: the table must follow that rule.
TEST(FilterTable, KeysAreTheLabelsInLowerCaseAndDefaultsAreAccepted)
{
    for (const FilterInfo& f : filterTable()) {
        // Each filter is exactly one of a point filter or an area kernel.
        EXPECT_TRUE(f.point || f.areaKernel) << f.type;
        EXPECT_FALSE(f.point && f.areaKernel) << f.type;
        EXPECT_EQ(findFilter(f.type), &f);
        for (const ParamInfo& p : f.params) {
            EXPECT_EQ(p.key, paramKeyOf(p.label)) << f.type;
            EXPECT_TRUE(acceptsValue(p, p.def)) << f.type << " " << p.key;
            EXPECT_FALSE(acceptsValue(p, p.max + p.step)) << f.type << " " << p.key;
            EXPECT_FALSE(acceptsValue(p, std::numeric_limits<double>::quiet_NaN()));
            EXPECT_FALSE(acceptsValue(p, std::numeric_limits<double>::infinity()));
        }
    }
    // As these two show, spaces, the arrow and the slash are dropped and letters lowered.
    EXPECT_EQ(paramKeyOf("Red \u2192 Red"), "redred");
    EXPECT_EQ(paramKeyOf("Cyan/Red"), "cyanred");
}

TEST(FilterArgument, ReadsTypesParametersCurvesAndSeeds)
{
    auto blur = parseFilterArgument("blur:radius=10");
    ASSERT_TRUE(blur) << blur.error().message;
    EXPECT_EQ(blur->info->type, "blur");
    EXPECT_EQ(param(blur->settings.values, "radius"), 10);

    // A space after a comma is accepted.
    auto mixer = parseFilterArgument("channelmixer:redred=150, greenred=-20");
    ASSERT_TRUE(mixer);
    EXPECT_EQ(param(mixer->settings.values, "redred"), 150);
    EXPECT_EQ(param(mixer->settings.values, "greengreen"), 100) << "unset parameters keep their defaults";

    auto levels = parseFilterArgument("levels:inputblack=20,midtone=1.25");
    ASSERT_TRUE(levels);
    EXPECT_DOUBLE_EQ(param(levels->settings.values, "midtone"), 1.25);

    // Curve points are x/y pairs joined by semicolons; rgb fills curve 0 and b curve 3, while
    // curve 1, not given, keeps the straight line from 0/0 to 255/255.
    auto curves = parseFilterArgument("curves:rgb=0/0;128/100;255/255,b=0/20;255/235");
    ASSERT_TRUE(curves);
    EXPECT_EQ(curves->settings.curves[0], (CurvePoints{{0, 0}, {128, 100}, {255, 255}}));
    EXPECT_EQ(curves->settings.curves[3], (CurvePoints{{0, 20}, {255, 235}}));
    EXPECT_EQ(curves->settings.curves[1], (CurvePoints{{0, 0}, {255, 255}}));

    // Choice names are stored as their index, so Blues and soft-light both read as 4; a #rrggbb
    // colour is stored as one packed number.
    auto choices = parseFilterArgument("selectivecolor:target=Blues,cyan=10");
    ASSERT_TRUE(choices);
    EXPECT_EQ(param(choices->settings.values, "target"), 4);
    auto map = parseFilterArgument("gradientmap:dark=#102030,blend=soft-light,opacity=50");
    ASSERT_TRUE(map);
    EXPECT_EQ(param(map->settings.values, "dark"), 0x102030);
    EXPECT_EQ(param(map->settings.values, "blend"), 4);

    // "on" reads as 1, and the seed goes to settings.seed rather than to the values.
    auto noise = parseFilterArgument("noise:amount=10,monochrome=on,seed=77");
    ASSERT_TRUE(noise);
    EXPECT_EQ(noise->settings.seed, 77u);
    EXPECT_EQ(param(noise->settings.values, "monochrome"), 1);
    EXPECT_TRUE(parseFilterArgument("hdrtone")) << "types in any case";
    EXPECT_TRUE(parseFilterArgument("autoenhance"));
}

TEST(FilterArgument, RefusesWithAMessageNamingTheFault)
{
    struct Case {
        const char* param;
        // named is the fragment the message must contain; the message must also contain param, the
        // whole argument.
        const char* named;
    };
    // The cases cover an unknown type and key, out-of-range, fractional, NaN, infinite and
    // non-numeric values, a missing value, a value off the 0.05 step, a bad switch or choice, a
    // five-digit colour, a curve point above 255, a channel curves lacks, a seed on a filter
    // without one, and a negative seed.
    for (const Case& c : {Case{"sharpness:amount=3", "unknown filter type 'sharpness'"},
                          Case{"blur:radus=3", "unknown parameter 'radus' for blur"},
                          Case{"blur:radius=60", "radius must be a whole number from 1 to 50, not 60"},
                          Case{"blur:radius=2.5", "radius must be"},
                          Case{"blur:radius=nan", "radius"},
                          Case{"blur:radius=inf", "radius"},
                          Case{"blur:radius=ten", "radius=ten is not a number"},
                          Case{"blur:radius", "'radius' needs a value"},
                          Case{"levels:midtone=1.23", "midtone must be 0.10 to 3.00 in steps of 0.05"},
                          Case{"noise:monochrome=maybe", "monochrome takes 0 or 1"},
                          Case{"selectivecolor:target=purples", "target takes one of reds"},
                          Case{"gradientmap:mid=#12345", "mid takes a colour"},
                          Case{"curves:rgb=0/0;300/255", "rgb takes points"},
                          Case{"curves:alpha=0/0", "unknown parameter 'alpha'"},
                          Case{"blur:seed=3", "unknown parameter 'seed'"},
                          Case{"noise:seed=-1", "seed must be a whole number"}}) {
        const auto r = parseFilterArgument(c.param);
        ASSERT_FALSE(r) << c.param;
        EXPECT_NE(r.error().message.find(c.named), std::string::npos) << r.error().message;
        EXPECT_NE(r.error().message.find(c.param), std::string::npos) << r.error().message;
    }
}

} // namespace
} // namespace tc
