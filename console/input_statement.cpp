// The line input statement: the prompt, the typed line, its fields and the
// answers to a line that does not fit the targets.
#include <cstdint>

#include "console/input_statement.h"

#include "console/console_run.h"
#include "console/line_editor.h"
#include "console/line_text.h"
#include "console/screen_output.h"
#include "numeric/code_address.h"

namespace {

constexpr PrintText RedoMessage = "Redo from start";
constexpr PrintText PromptEnd = "? ";

FieldValue ParseStringField(std::string_view line, int position) {
  FieldValue field;
  field.Good = true;
  int i = SkipBlanks(line, position);
  int length = static_cast<int>(line.size());
  if (CharAt(line, i) == '"') {
    int first = i + 1;
    int last = first;
    while (last < length && CharAt(line, last) != '"') ++last;
    field.Text = line.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first));
    field.End = SkipBlanks(line, last < length ? last + 1 : last);
    return field;
  }
  int end = i;
  while (end < length && CharAt(line, end) != ',') ++end;
  int last = end;
  while (last > i && CharAt(line, last - 1) == ' ') --last;
  field.Text = line.substr(static_cast<std::size_t>(i), static_cast<std::size_t>(last - i));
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

bool IsTypeSuffix(int code) { return code == '!' || code == '#' || code == '%' || code == '&'; }

// A line of at most 255 characters has at most 256 fields, with 255 commas
// between them: a statement with more targets rejects every line before it
// would need to hold more values than this.
constexpr int MostFields = String::Capacity + 1;

// A field's value, held from its conversion until every field of the line is
// good: the targets are assigned only then.
union HeldValue {
  HeldValue() {}          // holds nothing until its field is converted
  std::string_view Text;  // a string field's text, within the line
  Single SingleValue;
  Double DoubleValue;
  Long LongValue;
};

HeldValue Held(const FieldValue& field, FieldType type) {
  HeldValue value;
  switch (type) {
    case FieldString: value.Text = field.Text; break;
    case FieldSingle: value.SingleValue = field.SingleValue; break;
    case FieldDouble: value.DoubleValue = field.DoubleValue; break;
    case FieldLong: value.LongValue = field.LongValue; break;
  }
  return value;
}

void Assign(const InputTarget& target, const HeldValue& value) {
  switch (target.Type) {
    case FieldString: *target.Text = String(value.Text); break;
    case FieldSingle: *target.SingleValue = value.SingleValue; break;
    case FieldDouble: *target.DoubleValue = value.DoubleValue; break;
    case FieldLong: *target.LongValue = value.LongValue; break;
  }
}

// The typed line converted once, as a whole: each field converted
// while the claim is held, then a comma before the next field or the end of
// the line after the last.  The values go to `values` in the order of the
// targets; false on a syntax failure.
bool ParseFields(std::string_view line, std::initializer_list<InputTarget> targets, HeldValue* values) {
  const int count = static_cast<int>(targets.size());
  int position = 0;
  int index = 0;
  for (const InputTarget& target : targets) {
    if (index == MostFields) return false;  // no line has room for another field
    FieldValue field;
    {
      HeldInputClaim claim;  // the conversion's errors come back to the statement
      field = ParseInputField(line, position, target.Type);
    }
    if (!field.Good) return false;
    values[index++] = Held(field, target.Type);
    position = SkipBlanks(line, field.End);
    int next = CharAt(line, position);
    if (index < count ? next != ',' : next != -1) return false;
    ++position;
  }
  return true;
}

}  // namespace

[[gnu::noinline]] FieldValue ParseInputField(std::string_view line, int position, FieldType type) {
  if (type == FieldString) return ParseStringField(line, position);
  const void* here = CallerAddress();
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

[[gnu::noinline]] void InputStatement(PrintText prompt, std::initializer_list<InputTarget> targets) {
  const void* calledFrom = CallerAddress();
  for (;;) {
    WriteText(prompt);
    WriteText(PromptEnd);
    String line = ReadInputLine(calledFrom);
    NewLine();
    HeldValue values[MostFields];
    bool good = false;
    ErrorNumber error = 0;
    try {
      good = ParseFields(line.View(), targets, values);
    } catch (const ClaimedRunTimeError& claimed) {
      error = claimed.Number;
    }
    if (good) {
      int index = 0;
      for (const InputTarget& target : targets) Assign(target, values[index++]);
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
