#pragma once
// What a car of the line-up looks like: its number, body style and paint. Every
// one of the 61 indices gets a combination of its own, so the cars can be told
// apart on screen and in `print`.
#include <string_view>

#include "platform/objects.h"
#include "platform/ui.h"

namespace rd {

/// Bumper to bumper, metres, of a body style (4.2 for one it does not know):
/// the length drawn and the length that meets walls and other cars.
float bodyLength(std::string_view bodyStyle);

class CarModel : public Component {
    RD_COMPONENT(CarModel)
public:
    /// 1..61, the same numbering as the selection store.
    int index = 1;
    std::string_view bodyStyle;
    Color color;

    /// Index k's body style and paint.
    void setIndex(int k);
    void describe(Fields& f) const override;
};

}  // namespace rd
