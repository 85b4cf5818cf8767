// weather.h - CWeather, the set's rain, snow and lightning, as far as the event commands reach
// it: choosing the weather and striking lightning. Main thread only.
#pragma once

#include <cstdint>

class CWeather {
public:
    // 0 none, 1 rain, 2 snow.
    // STAND-IN: the weather replaces this; until then it only records the type.
    void setType(int32_t t);
    // A lightning flash of the duration (seconds), with a bolt when withBolt is set.
    // STAND-IN: the weather replaces this; until then no flash is drawn.
    void lightningStrike(float duration, int32_t withBolt);

    int32_t type = 0;
};

extern CWeather gWeather;
