// The input statement's parts for the console's own files and their tests:
// the input claim, the conversion of one field and the number scanner it
// uses.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "numeric/run_time_error.h"

// Thrown to the input statement when a run-time error is raised while it holds
// its claim; it never escapes InputStatement.
struct ClaimedRunTimeError {
  ErrorNumber Number;
};

// The input claim: held by the input statement only while it converts the
// fields of a typed line, for as long as a HeldInputClaim lives.  The claim is
// given back on every way out of that scope, an exception included.  While
// it is held, RaiseRunTimeError throws ClaimedRunTimeError.
bool InputClaimHeld();
class HeldInputClaim {
 public:
  HeldInputClaim();
  ~HeldInputClaim();
  HeldInputClaim(const HeldInputClaim&) = delete;
  HeldInputClaim& operator=(const HeldInputClaim&) = delete;

 private:
  bool WasHeld;
};

// The value of one field, converted to its type.
struct FieldValue {
  bool Good = false;      // false: a syntax failure
  int End = 0;            // the position after the field, its blanks and suffix
  std::string_view Text;  // a string field's text, within the line
  Single SingleValue = 0;
  Double DoubleValue = 0;
  Long LongValue = 0;
};
// Conversion errors are raised with RaiseRunTimeError (claimed by the caller).
FieldValue ParseInputField(std::string_view line, int position, FieldType type);

struct ScannedNumber {
  Double Value = 0;
  bool TooLarge = false;       // too large for a Double
  bool IsIntegerText = false;  // no point, no exponent, within the Long range
  Long LongValue = 0;          // exact, when IsIntegerText
  bool Radix = false;          // a hexadecimal or octal form
  bool FitsIn16Bits = false;   // Radix forms: the digits fit 16 bits
  std::uint32_t Pattern = 0;   // Radix forms: the 32-bit pattern of the digits
  int End = 0;                 // the position after the number
};
ScannedNumber ScanNumber(std::string_view line, int position);
