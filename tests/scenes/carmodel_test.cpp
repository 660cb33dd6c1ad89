/*
 * Steps one CarModel through indexes 1 to 61 and checks that each gets its own paint colour.
 */
#include "scenes/carmodel.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "engine/engine.h"

namespace rd {
namespace {

TEST(CarModel, EveryIndexLooksDifferent) {
    Engine e;
    auto o = e.createRoot("Car");
    auto model = o->addComponent<CarModel>();
    std::set<std::tuple<float, float, float>> colours;
    std::set<std::string> bodies;
    for (int k = 1; k <= 61; ++k) {
        model->setIndex(k);
        EXPECT_EQ(model->index, k);
        colours.insert({model->paint.r, model->paint.g, model->paint.b});
        bodies.insert(std::string(bodyStyleName(model->style)));
    }
    // The set drops duplicates, so one repeated colour would leave 60. Body styles may repeat.
    EXPECT_EQ(colours.size(), 61u);
    EXPECT_GT(bodies.size(), 1u);
}

}  // namespace
}  // namespace rd
