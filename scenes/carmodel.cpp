/*
 * Keeps the driving figures and body style of the 61 cars in one constant table and turns a car
 * number into physics settings or into looks. Both routes go through the same clamped row lookup:
 * applyCarSpec copies a row into a vehicle's engine, gearbox and chassis, while CarModel::setIndex
 * takes the name and body style and works out a paint colour from the number itself. Neither calls
 * the other, so a car that is both driven and drawn needs both calls with the same number. Row
 * order is the numbering, so moving a row renumbers cars and changes their paint and idle speed.
 */
#include "scenes/carmodel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/vehicle.h"

namespace rd {

namespace {

// Short names for the body styles, so that a table row stays on one line and its columns line up.
constexpr BodyStyle hatch = BodyStyle::Hatch, saloon = BodyStyle::Saloon, coupe = BodyStyle::Coupe,
                    estate = BodyStyle::Estate, roadster = BodyStyle::Roadster, pickup = BodyStyle::Pickup,
                    van = BodyStyle::Van;

// The line-up, in the garage's order. Small hatches and vans are light on
// power and geared short; the coupes and roadsters carry the big engines, the
// grippy tyres and the long top gears; saloons and estates sit between.
//   name             body        N·m   rpm     kg    grip  final  CdA   6-speed
// clang-format off
constexpr std::array<CarSpec, 61> kCars = {{
    {"Hornet R",      hatch,       315, 7500, 1260, 1.00f, 3.90f, 0.72f, true },
    {"Regent",        saloon,      250, 6400, 1400, 0.95f, 3.70f, 0.66f, false},
    {"Kestrel",       coupe,       325, 7200, 1330, 1.05f, 3.70f, 0.62f, true },
    {"Voyager",       estate,      200, 6000, 1450, 0.92f, 3.90f, 0.72f, false},
    {"Sprint",        roadster,    230, 7000, 1080, 1.00f, 4.10f, 0.64f, false},
    {"Ox",            pickup,      300, 5200, 1900, 0.88f, 4.10f, 0.98f, false},
    {"Porter",        van,         235, 5400, 1650, 0.85f, 4.20f, 0.95f, false},
    {"Wren",          hatch,       160, 6400, 1060, 0.92f, 4.20f, 0.66f, false},
    {"Albion 2.0",    saloon,      290, 6500, 1420, 0.98f, 3.60f, 0.64f, true },
    {"Falcon GT",     coupe,       315, 7400, 1420, 1.12f, 3.50f, 0.62f, true },
    {"Hauler 1.6",    estate,      180, 6000, 1400, 0.90f, 4.00f, 0.72f, false},
    {"Zephyr",        roadster,    280, 7200, 1120, 1.05f, 3.90f, 0.64f, true },
    {"Bison",         pickup,      380, 5400, 2050, 0.90f, 3.90f, 1.00f, false},
    {"Courier",       van,         240, 5400, 1700, 0.86f, 4.10f, 0.92f, false},
    {"Skipper",       hatch,       180, 6600, 1080, 0.95f, 4.10f, 0.65f, false},
    {"Consul V6",     saloon,      340, 6600, 1500, 1.00f, 3.50f, 0.64f, true },
    {"Vireo",         coupe,       300, 7600, 1250, 1.05f, 3.90f, 0.62f, true },
    {"Drover",        estate,      260, 6200, 1520, 0.95f, 3.70f, 0.72f, true },
    {"Lark",          roadster,    190, 7400,  980, 0.98f, 4.30f, 0.62f, false},
    {"Mule",          pickup,      275, 5000, 1800, 0.86f, 4.20f, 0.98f, false},
    {"Shuttle",       van,         270, 5600, 1750, 0.88f, 4.00f, 0.92f, false},
    {"Bolt S",        hatch,       230, 6800, 1150, 1.00f, 4.00f, 0.64f, true },
    {"Meridian",      saloon,      310, 6400, 1480, 0.97f, 3.60f, 0.63f, true },
    {"Saber",         coupe,       315, 7600, 1460, 1.15f, 3.40f, 0.64f, true },
    {"Lodestar",      estate,      300, 6400, 1580, 0.97f, 3.60f, 0.70f, true },
    {"Spyder",        roadster,    315, 7600, 1180, 1.10f, 3.70f, 0.64f, true },
    {"Yak 4.0",       pickup,      430, 5600, 2100, 0.92f, 3.80f, 1.00f, true },
    {"Carrier",       van,         235, 5200, 1620, 0.84f, 4.30f, 0.96f, false},
    {"Tansy",         hatch,       150, 6200, 1000, 0.90f, 4.30f, 0.66f, false},
    {"Sovereign",     saloon,      365, 6800, 1650, 1.02f, 3.40f, 0.64f, true },
    {"Lancer R",      coupe,       300, 7800, 1300, 1.10f, 3.80f, 0.62f, true },
    {"Tourer V6",     estate,      350, 6600, 1620, 1.00f, 3.50f, 0.68f, true },
    {"Mistral",       roadster,    250, 7000, 1050, 1.02f, 4.00f, 0.63f, false},
    {"Buffalo",       pickup,      330, 5400, 1950, 0.88f, 4.00f, 0.98f, false},
    {"Atlas",         van,         300, 5800, 1800, 0.88f, 3.90f, 0.90f, true },
    {"Comet RS",      hatch,       280, 7200, 1200, 1.05f, 3.90f, 0.64f, true },
    {"Ardent",        saloon,      270, 6200, 1450, 0.95f, 3.70f, 0.65f, false},
    {"Stiletto",      coupe,       305, 8000, 1480, 1.18f, 3.40f, 0.66f, true },
    {"Caravel",       estate,      230, 6200, 1480, 0.93f, 3.80f, 0.72f, false},
    {"Piccolo",       roadster,    170, 7200,  940, 0.96f, 4.40f, 0.62f, false},
    {"Trekker",       pickup,      280, 5200, 1850, 0.87f, 4.10f, 0.98f, false},
    {"Drayman",       van,         240, 5400, 1680, 0.85f, 4.10f, 0.94f, false},
    {"Fennec",        hatch,       200, 6800, 1100, 0.96f, 4.10f, 0.65f, false},
    {"Vantage S",     saloon,      360, 6800, 1560, 1.02f, 3.50f, 0.63f, true },
    {"Apex",          coupe,       315, 7400, 1350, 1.08f, 3.70f, 0.62f, true },
    {"Ranger T",      estate,      330, 6400, 1600, 0.98f, 3.60f, 0.70f, true },
    {"Barchetta",     roadster,    295, 7800, 1100, 1.10f, 3.80f, 0.63f, true },
    {"Ironhide",      pickup,      480, 5800, 2150, 0.94f, 3.70f, 1.00f, true },
    {"Freightline",   van,         320, 6000, 1850, 0.90f, 3.80f, 0.90f, true },
    {"Pip 1.0",       hatch,       135, 6200, 1020, 0.90f, 4.30f, 0.66f, false},
    {"Monarch RS",    saloon,      355, 7000, 1620, 1.05f, 3.40f, 0.64f, true },
    {"Corsair",       coupe,       310, 7600, 1380, 1.10f, 3.60f, 0.63f, true },
    {"Nomad RS",      estate,      380, 6800, 1650, 1.02f, 3.40f, 0.68f, true },
    {"Gale R",        roadster,    295, 8000, 1150, 1.15f, 3.60f, 0.65f, true },
    {"Boulder",       pickup,      350, 5400, 2000, 0.90f, 3.90f, 0.99f, false},
    {"Bustle",        van,         235, 5000, 1600, 0.84f, 4.40f, 0.97f, false},
    {"Pixie Sport",   hatch,       250, 7000, 1120, 1.02f, 4.00f, 0.64f, true },
    {"Baron",         saloon,      360, 6600, 1520, 1.00f, 3.50f, 0.64f, true },
    {"Harrier GTR",   coupe,       300, 8200, 1500, 1.20f, 3.30f, 0.68f, true },
    {"Cinder",        estate,      220, 6000, 1470, 0.92f, 3.90f, 0.72f, false},
    {"Squall",        roadster,    300, 7600, 1090, 1.08f, 3.80f, 0.63f, true },
}};
// clang-format on

// Hue, saturation and value in 0..1 to an opaque colour.
Color fromHsv(float h, float s, float v) {
    // The wheel is cut into six sectors: i is the sector and f how far into it the hue lies. Car 2
    // has hue 23/61, so h * 6 is about 2.26, giving sector 2 and f about 0.26.
    const float i = std::floor(h * 6.0f);
    const float f = h * 6.0f - i;
    // p is the weakest channel, q falls and t rises across a sector. With s 0.8, v 0.75 and f
    // 0.26, p is 0.15 and t about 0.31, so sector 2 gives the green (0.15, 0.75, 0.31).
    const float p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
    // The remainder brings a hue of exactly 1 back to sector 0, where f is 0 and the result is the
    // same red as for hue 0.
    switch (static_cast<int>(i) % 6) {
        case 0:
            return {v, t, p, 1};
        case 1:
            return {q, v, p, 1};
        case 2:
            return {p, v, t, 1};
        case 3:
            return {p, q, v, 1};
        case 4:
            return {t, p, v, 1};
        default:
            return {v, p, q, 1};
    }
}

}  // namespace

// Car numbers start at 1 and rows at 0, hence the subtraction after the clamp. Numbers out of
// range get the nearest end: 0 gives the first row, 100 the last. The reference points into the
// constant table, so it stays valid for the whole run.
const CarSpec& carSpec(int k) { return kCars[static_cast<std::size_t>(std::clamp(k, 1, 61) - 1)]; }

// Overwrites the settings that differ between models and leaves the controller's other settings as
// they were. The row lookup clamps k, but the idle speed uses k as passed: cars 1, 2, 3 and 4 idle
// at 800, 850, 900 and 750 rpm, then the pattern repeats.
void applyCarSpec(VehicleController& vc, int k) {
    const CarSpec& c = carSpec(k);
    EngineSettings& e = vc.engineSettings;
    // The spread keeps two cars' idle notes apart.
    e.idleRPM = 750.0f + static_cast<float>(k % 4) * 50.0f;
    e.maxRPM = c.maxRPM;
    e.peakTorque = c.peakTorque;
    GearboxSettings& g = vc.gearbox;
    // The whole list is replaced, so applying another car also changes the number of gears. The
    // six-speed box starts lower and ends taller. Multiplied by the final drive, car 1 runs from
    // 3.3 * 3.9 = 12.87 in first to 0.78 * 3.9 = 3.04 in sixth.
    g.forwardRatios = c.sixSpeed ? std::vector<float>{3.3f, 2.1f, 1.5f, 1.15f, 0.92f, 0.78f}
                                 : std::vector<float>{3.5f, 2.1f, 1.45f, 1.1f, 0.88f};
    g.finalDrive = c.finalDrive;
    ChassisSettings& ch = vc.chassis;
    ch.mass = c.mass;
    ch.grip = c.grip;
    ch.dragArea = c.dragArea;
    // The table has no length column: cars of one body style share a length.
    ch.length = bodyLength(c.bodyStyle);
}

// Changes only what is shown, not how a car drives. Pass 1..61: the row lookup clamps, but the
// stored index and the hue use k as given. The name is a view of the table's literal, so nothing
// has to keep it alive.
void CarModel::setIndex(int k) {
    index = k;
    name = carSpec(k).name;
    style = carSpec(k).bodyStyle;
    // A step of 23/61 round the colour wheel: neighbours differ strongly and no
    // two of the 61 hues coincide (23 and 61 share no factor).
    const float hue = static_cast<float>(((k - 1) * 23) % 61) / 61.0f;
    // Odd numbers are painted brighter than even ones, so neighbours in the line-up differ in
    // brightness as well as hue. Car 1 has hue 0 and value 0.95, a bright red of (0.95, 0.19,
    // 0.19).
    const float value = (k % 2 == 0) ? 0.75f : 0.95f;
    paint = fromHsv(hue, 0.8f, value);
}

// As it always printed: which model, then its body; a model's enabled flag is never changed.
void CarModel::describe(Fields& f) const {
    // The index goes in before the body's own fields, which fixes the order they are listed in.
    f.add("index", index);
    describeBody(f);
}

}  // namespace rd
