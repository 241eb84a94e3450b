// Decimal text to double, rounded exactly: the nearest double, ties to the even one, as the
// C library's strtod rounds, for any number of digits and any exponent.
//
// The browser's C library reads decimals with long-double arithmetic that WebAssembly has
// only as software (several kilobytes of the page); this reader needs 32-bit integers only.
// In the browser build it also takes the place of strtod itself, so every reader of numbers
// there (the JSON library's included) rounds the same way as on the desktop.
#pragma once

namespace eng {

// Reads the number at the start of `text` after any white space: an optional sign, digits
// with an optional '.' (at least one digit on either side), an optional exponent ('e' or 'E',
// an optional sign, digits); or "inf", "infinity" or "nan", in any case. `*end` (when `end` is
// not null) is set past the number, or to `text` when there is none (the value is then 0).
// Too large for a double: an infinity of the number's sign; too small: a zero of its sign or
// the nearest subnormal. Hexadecimal forms are not read ("0x10" reads as 0, ending at 'x').
double ReadDecimal(const char* text, char** end);

}  // namespace eng
