#pragma once
// The line-up's car models: what each of the 61 cars is called, how it looks
// and how it is built to drive. Every index gets a combination of its own, so
// the cars can be told apart on screen, in `print` and on the road.
#include <string_view>

#include "platform/bodystyle.h"
#include "platform/drawing.h"
#include "platform/objects.h"
#include "platform/ui.h"

namespace rd {

class VehicleController;

/// One row of the line-up: a model's name, body and the figures it is built
/// with. The driving figures are the ones the garage measures from.
struct CarSpec {
    std::string_view name;
    BodyStyle bodyStyle;
    float peakTorque;  // N·m
    float maxRPM;
    float mass;  // kg
    float grip;  // tyre friction
    float finalDrive;
    float dragArea;  // drag coefficient x frontal area, m²
    bool sixSpeed;   // six forward gears, or five
};

/// Car k of the line-up, k in 1..61 (clamped).
const CarSpec& carSpec(int k);
/// Builds `vc`'s engine, gearbox and chassis as car k's model, its length
/// from the body style.
void applyCarSpec(VehicleController& vc, int k);

/// A car of the line-up: a body (its style and paint drawn, platform/drawing.h)
/// that knows which model it is.
class CarModel : public CarBody {
    RD_COMPONENT(CarModel)
public:
    /// 1..61, the same numbering as the selection store.
    int index = 1;
    std::string_view name;

    /// Index k's model, body style and paint.
    void setIndex(int k);
    void describe(Fields& f) const override;
};

}  // namespace rd
