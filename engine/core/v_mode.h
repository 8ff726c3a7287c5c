// V mode: a composition starting with "v" is read as a calculator expression,
// a number to spell as a Chinese amount or in Chinese numerals, or a date, and
// the typed text itself is always offered too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/candidate.h"
#include "core/config.h"

namespace vorn::v_mode {

// Whether V mode reads a composition: it is enabled, the scheme is full
// pinyin, and the composition starts with "v" or "V" with no locked segment
// before it (after one, a leading "v" is a letter).
bool applies(const EngineConfig& config, std::string_view composition, bool after_locked_segment);

// Why an expression gave no value.
enum class ExprError : std::uint8_t {
  UnknownCharacter,  // a character that is no number, "pi" or operator
  MalformedNumber,   // a digit run with two "." or no digit
  UnexpectedToken,   // an operator or the end where an operand belongs
  MissingParen,      // "(" without its ")"
  DivisionByZero,    // "/" or "%" by a value below 1e-15 in magnitude
  TooDeep,           // nesting beyond Parser::kMaxNesting
  TrailingTokens,    // tokens left after a complete expression
  NotFinite,         // the result is infinite or NaN
};
std::string_view message(ExprError e);

enum class TokenKind : std::uint8_t { Number, Plus, Minus, Times, Divide, Remainder, Power, LParen, RParen };

struct Token {
  TokenKind kind = TokenKind::Number;
  double value = 0.0;  // for Number
  bool operator==(const Token&) const = default;
};

// True for the characters the grammar below reads: digits, "." and the
// operators "+-*/%^()" ("-" also separates a date's parts). A V-mode
// composition takes them before any key rule that gives them another use.
constexpr bool is_grammar_char(char32_t c) {
  return (c >= U'0' && c <= U'9') || c == U'.' || std::u32string_view(U"+-*/%^()").find(c) != std::u32string_view::npos;
}

// Splits an expression into tokens. Tab, line feed, form feed, carriage
// return and space are skipped; a maximal run of digits and "." is a number
// (a run too large for a double is infinity); "pi" is π.
Result<std::vector<Token>, ExprError> tokenize(std::string_view s);

// Recursive-descent evaluation over a token list, loosest first:
//   expression = term (("+" | "-") term)*
//   term       = power (("*" | "/" | "%") power)*
//   power      = unary ("^" power)?          (right-associative)
//   unary      = ("+" | "-") unary | "(" expression ")" | number
// Every sign, "(" and "^" opens one level of nesting; beyond kMaxNesting the
// step fails with TooDeep, so hostile input cannot exhaust the stack.
class Parser {
 public:
  static constexpr int kMaxNesting = 64;

  explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  Result<double, ExprError> parse_expression();
  Result<double, ExprError> parse_term();
  Result<double, ExprError> parse_power();
  Result<double, ExprError> parse_unary();

  // Index of the next unread token.
  std::size_t position() const { return pos_; }
  bool at_end() const { return pos_ >= tokens_.size(); }

 private:
  const Token* peek() const { return at_end() ? nullptr : &tokens_[pos_]; }
  bool accept(TokenKind kind);

  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
  int depth_ = 0;
};

// Tokenizes and parses `s` as a whole: every token consumed, result finite.
Result<double, ExprError> evaluate_expression(std::string_view s);

// A calculator result as shown: the integer when |v| < 1e15 and v is within
// 1e-9 of it, else six decimals with trailing zeros and "." removed. Never
// "-0".
std::string format_result(double v);

// 1..9999 in lower-case Chinese numerals (12 -> 十二, 112 -> 一百一十二,
// 1005 -> 一千零五). Any other value gives "".
std::string int_to_chinese_lower(std::uint32_t k);

// Upper-case amount of money (壹佰元整, 壹元零伍分); nullopt unless x is
// finite, at least 0 and, once rounded to cents, below 1e12.
std::optional<std::string> upper_case_amount(double x);

// Lower-case numerals of a whole number 0..99999999 (十万零十); nullopt when x
// is out of that range or not within 1e-9 of a whole number.
std::optional<std::string> lower_case_numerals(double x);

// "Y.M.D" (or "Y-M-D" when there is no ".") with 1900 <= Y <= 2200,
// 1 <= M <= 12, 1 <= D <= 31 as 2024年1月5日; nullopt otherwise.
std::optional<std::string> format_date(std::string_view s);

// The text as typed, offered to be committed unchanged ("英文直通", 9000),
// covering `consumed` bytes.
Candidate passthrough(std::string text, std::size_t consumed);

// All V-mode candidates of `composition`, in this order as far as each
// exists: expression result (10000, "计算结果"), expression form "R=result"
// (9800, "算式"), amount (9600, "大写金额"), numerals (9400, "中文数字"),
// date (9500, "日期"), passthrough of R (9000, "英文直通"), where R is the
// composition without its leading "v". Empty when the composition is shorter
// than 2 bytes or does not start with "v" or "V"; otherwise never empty.
std::vector<Candidate> evaluate_v_mode(std::string_view composition);

}  // namespace vorn::v_mode
