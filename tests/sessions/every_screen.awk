# Writes the input of one redirected session through every screen, with
# hundreds of numbers typed in the program's number forms: every screen's
# arithmetic, the number text and the number scanning of whatever build reads
# it.  Fixed seed; all values stay clear of the fatal faults.
#   awk -f every_screen.awk > session.txt
function digits(n,   s, i) { s = ""; for (i = 0; i < n; i++) s = s int(rand() * 10); return s }
function mantissa(   n, s, point) {
  n = 1 + int(rand() * 19)
  s = (1 + int(rand() * 9)) digits(n - 1)
  point = int(rand() * (n < 3 ? n + 1 : 3))  # at most two digits before the point
  return substr(s, 1, point) "." substr(s, point + 1)
}
# A number of magnitude below about 10^(high + 2), mostly above 10^low, in a
# random form.
function number(low, high,   e, form, sign) {
  e = low + int(rand() * (high - low + 1))
  sign = rand() < 0.3 ? "-" : ""
  form = int(rand() * 6)
  if (form == 0) return sign mantissa() "E" e
  if (form == 1) return sign mantissa() "d" (e >= 0 ? "+" e : e)
  if (form == 2) return sign (e >= 0 ? digits(1 + int(rand() * 6)) : mantissa())
  if (form == 3) return sign "0." digits(1 + int(rand() * 18)) "E" e
  if (form == 4) return sign int(rand() * 10 ^ (high < 3 ? (high > -1 ? high + 2 : 1) : 5)) "#"
  return sign mantissa() "e" e
}
function magnitude(low, high,   n) { n = number(low, high); sub(/^-/, "", n); return n }
BEGIN {
  srand(20240612)
  count = 200
  printf "1\n"; for (i = 0; i < count; i++) printf "%s\ny\n", number(-40, 36); printf "212\nn\n"
  printf "2\n"; for (i = 0; i < count; i++) printf "%s\ny\n", number(-40, 36); printf "37\nn\n"
  printf "3\n360\n"; for (i = 0; i < 23; i++) printf "k"; printf "n\n"  # a key for each factor below 360
  printf "4\n%s\n%d\n%s\n", number(-20, 20), 1 + int(rand() * 4), magnitude(-20, 20)
  for (i = 0; i < count; i++) printf "kn\n%s\n%d\n%s\n", number(-150, 150), 1 + int(rand() * 4), magnitude(-150, 150)
  printf "kq\n"
  printf "5\n"
  for (i = 0; i < count; i++) printf "%s\n%s\ny\n", magnitude(-3, 1), number(-3, -1)
  for (i = 0; i < 40; i++) printf "1.000%s\n%s\ny\n", digits(3) "1", number(1, 1)  # near 1, large powers
  for (i = 0; i < 40; i++) printf "-%s\n%d\ny\n", magnitude(-3, 3), int(rand() * 61) - 30
  printf "2\n10\nn\n"
  printf "6\n"; for (i = 0; i < count; i++) printf "%s\ny\n", number(-150, 150); printf "10\nn\n"
  printf "7\n"; for (i = 0; i < count; i++) printf "%s\n%s\nyes\n", number(-150, 150), number(-150, 150); printf "3\n4\nno\n"
  printf "8\n"
  for (i = 0; i < count; i++) {  # the hypotenuse longer than the side
    e = int(rand() * 201) - 100; side = 1 + rand() * 9
    printf "%.17gE%d\n%.12gE%d\nyes\n", side * (1 + rand() * 9), e, side, e
  }
  printf "5\n3\nno\n"
  printf "0\n"
}
