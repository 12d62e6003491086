#include "spine_model.h"

namespace eng {

// Constraint solving plugs in here; until a kind is solved its bones keep their animated
// pose and the reader lists the kind as unsupported.
void solveSpineConstraint(SpineSkeletonPose&, const SpineConstraintData&) {}

} // namespace eng
