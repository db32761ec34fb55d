#pragma once
// Sweeps: a planar face along its normal, a wire profile revolved about a
// circular path, and a chain of a wire revolved a full turn.

#include "Topology.h"
#include "outcome.h"

class sweep_options {
public:
    void set_close_to_axis(logical on) { close_to_axis_ = on; }
    logical close_to_axis() const { return close_to_axis_; }
    void set_solid(logical on) { solid_ = on; }
    logical solid() const { return solid_; }

private:
    logical close_to_axis_ = FALSE;
    logical solid_ = TRUE;
};

// The solid is built BEHIND the face: f stays as the start cap and the material
// fills from f to f - dist * n. Faces come out [f, one lateral face per coedge
// (outer loop first, then holes, in loop order), far cap]. Only dist > 0 with
// draft 0 is supported.
outcome api_sw_face_norm(FACE* face, logical solid, double dist, double draft = 0, int gap = 0);

// Revolves the wire profile about the path's circle. The profile body becomes
// the result. Supported: a full-circle profile centred at the start of a path
// arc (a bend: [TORUS, start cap, end cap]) and a single line with a full-turn
// path and close_to_axis set (a cone: [CONE, disc at the line start, disc at its end]).
outcome api_sweep_with_options(ENTITY* profile, ENTITY* path, sweep_options* opts, BODY*& result);

// Revolves the chain from first (along next until back at first) a full turn
// about the path circle's axis into an open sheet in the profile body: one face
// per coedge, loops [circle of the start vertex, circle of the end vertex].
outcome api_sw_chain_wire(COEDGE* first, WIRE* path, double draft = 0, int option = 0);
