// The line input statement: the prompt, the typed line, its fields and the
// answers to a line that does not fit the targets.
#include <cstdint>

#include "console/console.h"
#include "console/line_editor.h"
#include "console/line_text.h"

namespace {

constexpr std::string_view RedoMessage = "Redo from start";

FieldValue ParseStringField(std::string_view line, int position) {
  FieldValue field;
  field.Good = true;
  int i = SkipBlanks(line, position);
  int length = static_cast<int>(line.size());
  if (CharAt(line, i) == '"') {
    int first = i + 1;
    int last = first;
    while (last < length && CharAt(line, last) != '"') ++last;
    field.Text = String(line.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first)));
    field.End = SkipBlanks(line, last < length ? last + 1 : last);
    return field;
  }
  int end = i;
  while (end < length && CharAt(line, end) != ',') ++end;
  int last = end;
  while (last > i && CharAt(line, last - 1) == ' ') --last;
  field.Text = String(line.substr(static_cast<std::size_t>(i), static_cast<std::size_t>(last - i)));
  field.End = end;
  return field;
}

// "%" and "&" ask for an integer of 16 or 32 bits; false when the number is not one.
bool SuffixAllows(int suffix, const ScannedNumber& number) {
  if (suffix == '%') {
    if (number.Radix) return number.FitsIn16Bits;
    return number.IsIntegerText && number.LongValue >= INT16_MIN && number.LongValue <= INT16_MAX;
  }
  if (suffix == '&') return number.IsIntegerText || (number.Radix && !number.TooLarge && number.Pattern <= INT32_MAX);
  return true;
}

bool IsTypeSuffix(int c) { return c == '!' || c == '#' || c == '%' || c == '&'; }

void Assign(const InputTarget& target, const FieldValue& field) {
  switch (target.Type) {
    case FieldString: *target.Text = field.Text; break;
    case FieldSingle: *target.SingleValue = field.SingleValue; break;
    case FieldDouble: *target.DoubleValue = field.DoubleValue; break;
    case FieldLong: *target.LongValue = field.LongValue; break;
  }
}

// Step 5 of the statement over the whole line: each field, then a comma before
// the next one or the end of the line after the last.  Assigns the targets
// only when `assign` (the caller has checked the line first); false on a
// syntax failure.
bool ParseFields(std::string_view line, std::initializer_list<InputTarget> targets, bool assign) {
  int position = 0;
  int remaining = static_cast<int>(targets.size());
  for (const InputTarget& target : targets) {
    FieldValue field;
    if (assign) {
      field = ParseInputField(line, position, target.Type);
    } else {
      HeldInputClaim claim;  // the conversion's errors come back to the statement
      field = ParseInputField(line, position, target.Type);
    }
    if (!field.Good) return false;
    position = SkipBlanks(line, field.End);
    --remaining;
    int next = CharAt(line, position);
    if (remaining > 0 ? next != ',' : next != -1) return false;
    ++position;
    if (assign) Assign(target, field);
  }
  return true;
}

}  // namespace

[[gnu::noinline]] FieldValue ParseInputField(std::string_view line, int position, FieldType type) {
  if (type == FieldString) return ParseStringField(line, position);
  const void* here = __builtin_return_address(0);
  ScannedNumber number = ScanNumber(line, position);
  FieldValue field;
  field.Good = true;
  field.End = number.End;
  int suffix = CharAt(line, number.End);
  if (IsTypeSuffix(suffix)) {
    if (!SuffixAllows(suffix, number)) RaiseRunTimeError(TypeMismatch, here);
    ++field.End;
  }
  if (number.TooLarge) RaiseRunTimeError(OverflowError, here);
  switch (type) {
    case FieldSingle: field.SingleValue = StoreRounded<Single>(number.Value); break;
    case FieldDouble: field.DoubleValue = number.Value; break;
    case FieldLong:
      field.LongValue = number.IsIntegerText || number.Radix ? number.LongValue : RealToLong(number.Value);
      break;
    case FieldString: break;
  }
  return field;
}

[[gnu::noinline]] void InputStatement(std::string_view prompt, std::initializer_list<InputTarget> targets) {
  const void* calledFrom = __builtin_return_address(0);
  for (;;) {
    WriteText(prompt);
    WriteChar('?');
    WriteChar(' ');
    String line = ReadInputLine(calledFrom);
    NewLine();
    bool good = false;
    ErrorNumber error = 0;
    try {
      good = ParseFields(line.View(), targets, false);
    } catch (const ClaimedRunTimeError& claimed) {
      error = claimed.Number;
    }
    if (good) {
      ParseFields(line.View(), targets, true);
      return;
    }
    if (error != 0) {
      NewLine();
      WriteText(MessageText(error));
    }
    NewLine();
    WriteText(RedoMessage);
    NewLine();
  }
}
