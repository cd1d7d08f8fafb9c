// Angle constants shared by the view arithmetic.
#pragma once

constexpr double kPi = 3.14159265358979323846;
