// The circle constant, once, and each truncated form of it that the
// system's results depend on. The truncations are part of the behaviour:
// saved scenes, presets and engine files must give the same sea, the same
// colours and the same angles as before, so none of them may be "fixed" to
// the full value.
#pragma once

namespace osmira {

// Full precision.
const double kPi = 3.141592653589793;
const double kTwoPi = 6.283185307179586;

// Pi to ten decimals: the degrees of the plug-ins, panels and optics, and
// the water optics' angles; with its half and the degree factors built on
// it (180 / kPi10 and kPi10 / 180, as the panels write them).
const double kPi10 = 3.1415926535;
const double kHalfPi10 = 1.57079632675;
const double kDegreesPerRadian10 = 57.29577951471995;
const double kRadiansPerDegree10 = 0.017453292519444445;

// Two pi to nine decimals: the random phases of the spectral elements, the
// swell's peak value, the Gaussian draws, looping frequencies; with its
// reciprocal.
const double kTwoPi9 = 6.283185307;
const double kOneOverTwoPi9 = 0.15915494309644432;

// Two pi to seven decimals: the wave numbers of the wake and the
// disturbance grids, and the elements' accelerations; with its reciprocal,
// which scales the clouds' turbulence length.
const double kTwoPi7 = 6.2831853;
const double kOneOverTwoPi7 = 0.15915494327375637;

// One over four pi as the phase functions of the air and the clouds hold
// it (a little below the full 0.07957747154594767).
const double kOneOverFourPiPhase = 0.07957746910384868;

}  // namespace osmira
