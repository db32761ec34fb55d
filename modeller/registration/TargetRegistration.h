#pragma once
// Registration of one scan's targets onto reference targets (a survey, or
// the targets of viewpoints already placed): targets of the same name are
// paired and a rigid transform is fitted to the pairs. With one or two pairs
// auxiliary pairs are made from the up direction and the target normals;
// such a result is registered but not fully constrained.
//
// The model tree passes plain target maps, every reference target already
// in the reference frame, and reads back the engine record (status 1 =
// registered; rotation and translation map scan coordinates into the
// reference frame), the pair count (more than 2: fully constrained) and the
// second record (status 1: auxiliary pairs were used).

#include "RegistrationResult.h"

#include "core/Vector.h"
#include "scan/targets/TargetPos.h"

#include <string>
#include <vector>

// The reference target and the scan target of one pair, and the name the
// pair goes by.
struct TargetPairing {
    std::string name;
    const TargetPos* reference = nullptr;
    const TargetPos* scan = nullptr;
};

// Whether a fit's answer registers: a mean residual from 0 up to, but not
// including, the limit; -1 (no fit) never does.
bool isAcceptedTargetFit(double fitResult);

// Scan targets with the used-for-registration flag set, in map order, each
// paired with every reference target whose name field equals its own.
void registerImageByTargets(RegistrationResult& engine, RegistrationResult& second, const TargetTable& reference,
                            const TargetTable& scan, int& pairCount, const FloatVector& scanUp);

// Without scanTargets: every target of scanMap pairs with the target of the
// same name in firstReference (flags not consulted). With scanTargets: those
// are the scan's targets and scanMap is a second reference map (for
// instance the registered targets of other scans); each scan target pairs
// with its namesake in firstReference, else with the one in scanMap, and
// only targets flagged for registration on both sides pair.
// Pairs whose distances to every other pair disagree with the reference are
// inconsistently named: unless quiet, the user is asked whether to go on
// without them (any answer but Yes ends with status 0 in both records);
// quiet drops them.
void registerViewpointByTargets(RegistrationResult& engine, RegistrationResult& second, const TargetTable& scanMap,
                                const TargetTable& firstReference, const TargetTable* scanTargets, int& pairCount,
                                const FloatVector& scanUp, bool quiet);

// The names of the pairs that agree with no other pair of a different name
// (distance between the scan targets against the distance between their
// reference partners, within 0.1, or 1.0 when one of the four targets is of
// kind 126), in pair order, each once. A pair with no other pair to compare
// with is not judged. Only judged below 20 pairs.
std::vector<std::string> inconsistentTargetNames(const std::vector<TargetPairing>& pairs);
