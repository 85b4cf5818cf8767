// weather.cpp - the weather's least form.
#include "sets/weather.h"

CWeather gWeather;

// STAND-IN: the weather replaces these.
void CWeather::setType(int32_t t) { type = t; }
void CWeather::lightningStrike(float, int32_t) {}
