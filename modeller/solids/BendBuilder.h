#pragma once
// Bends: a circle of the pipe's radius swept along a circular arc.

#include "kernel/outcome.h"

class BODY;

// Arc centre C, start of the centre line S, its direction V at S, tube radius
// r and swept angle A (radians). Null after a reported kernel failure, and
// when V is zero or parallel to S - C (no arc axis).
BODY* makeBend(double cx, double cy, double cz, double sx, double sy, double sz, double vx, double vy, double vz,
               double r, double A);
outcome api_make_bend(double cx, double cy, double cz, double sx, double sy, double sz, double vx, double vy,
                      double vz, double r, double A, BODY*& body);
