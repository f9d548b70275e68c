// The input claim.  It is the process's, not a console run's: the numeric
// model's tests hold it without a console, and a run-time error asks for it
// also before the console has started.
#include "console/input_statement.h"

namespace {

bool ClaimHeld = false;

}  // namespace

bool InputClaimHeld() { return ClaimHeld; }

HeldInputClaim::HeldInputClaim() : WasHeld(ClaimHeld) { ClaimHeld = true; }
HeldInputClaim::~HeldInputClaim() { ClaimHeld = WasHeld; }
