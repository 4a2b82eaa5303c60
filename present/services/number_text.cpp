// textToNumber: the number at the start of a text, in decimal or after &H, &O or &B.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "input.h"

namespace {

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// Digits after &H, &O or &B up to the first that is not one of the base; the value wraps to a
// signed 32-bit integer as it grows.
double wholeInBase(std::string_view digits, unsigned base) {
  std::uint32_t value = 0;
  for (const char c : digits) {
    const int d = digitValue(c);
    if (d >= static_cast<int>(base)) break;
    value = value * base + static_cast<std::uint32_t>(d);
  }
  return static_cast<std::int32_t>(value);
}

// Length of the decimal number at the start of s in the usual notation, 0 when there is none.
// Checked here so strtod's extras (inf, nan, hexadecimal) never count as numbers.
std::size_t decimalLength(std::string_view s) {
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < s.size() && isDigit(s[j])) {
      while (j < s.size() && isDigit(s[j])) ++j;
      i = j;
    }
  }
  return i;
}

}  // namespace

double textToNumber(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return 0.0;
  text.remove_prefix(start);
  if (text.size() >= 2 && text[0] == '&') {
    switch (text[1]) {
      case 'H':
      case 'h':
        return wholeInBase(text.substr(2), 16);
      case 'O':
      case 'o':
        return wholeInBase(text.substr(2), 8);
      case 'B':
      case 'b':
        return wholeInBase(text.substr(2), 2);
      default:
        break;
    }
  }
  const std::size_t length = decimalLength(text);
  if (length == 0) return 0.0;
  const std::string number(text.substr(0, length));
  return std::strtod(number.c_str(), nullptr);  // correctly rounded to the nearest double
}
