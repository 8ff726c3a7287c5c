// V mode: calculator expressions, Chinese amounts and numerals, and dates.
#include "core/v_mode.h"

#include <array>
#include <charconv>
#include <cmath>
#include <numbers>

#include "base/number.h"
#include "base/text.h"
#include "pinyin/shuangpin.h"

namespace vorn::v_mode {

// Gates V mode on the config flag, the full pinyin schema, no locked segment before, and a leading
// v or V; a lone "v" passes here although evaluate_v_mode then yields nothing for it.
bool applies(const EngineConfig& config, std::string_view composition, bool after_locked_segment) {
  return config.enable_v_mode && config.pinyin_schema == PinyinSchema::FullPinyin &&
         !after_locked_segment && !composition.empty() && (composition[0] == 'v' || composition[0] == 'V');
}

namespace {

// Divisors whose magnitude is below this count as zero, so 1/1e-16 fails with DivisionByZero
// instead of giving 1e16.
constexpr double kDivisorEpsilon = 1e-15;
// Used by format_result and lower_case_numerals to treat a value within this distance of a whole
// number as that number.
constexpr double kIntegerTolerance = 1e-9;

// Indexed by the digit value 0 to 9.
constexpr std::array<std::string_view, 10> kUpperDigits = {"零", "壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖"};
constexpr std::array<std::string_view, 10> kLowerDigits = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};

// The vertical tab is not in this set, so it reaches the tokenizer's switch and fails as an
// unknown character.
bool is_skipped_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// std::to_chars writes digits without the locale.
void append_int(std::string& out, std::int64_t v) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  (void)ec;  // 24 bytes always hold an int64
  out.append(buf, end);
}

// One group of four digits (1..9999) of an amount with 仟, 佰, 拾; a run of
// zeros between written digits becomes one 零.
void append_amount_group(std::string& out, std::int64_t group) {
  static constexpr std::array<std::string_view, 4> kUnits = {"仟", "佰", "拾", ""};
  const std::array<std::int64_t, 4> digits = {group / 1000, group / 100 % 10, group / 10 % 10, group % 10};
  bool written = false;
  bool gap = false;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (digits[i] == 0) {
      // gap is set only after a digit has been written, so leading zeros in a group add nothing,
      // and trailing zeros add nothing because no digit follows; for 1010 the result is 壹仟零壹拾.
      gap = written;
      continue;
    }
    if (gap) out += "零";
    out += kUpperDigits[static_cast<std::size_t>(digits[i])];
    out += kUnits[i];
    written = true;
    gap = false;
  }
}

// Sets only text, comment, consumed, score and kind; syllables, spans and typo_corrected keep
// their defaults.
Candidate make_candidate(std::string text, std::string_view comment, std::int32_t score, std::size_t consumed) {
  Candidate c;
  c.text = std::move(text);
  c.comment = std::string(comment);
  c.consumed = consumed;
  c.score = score;
  c.kind = CandidateKind::VMode;
  return c;
}

}  // namespace

// The switch returns for each named error; the final return covers any value outside them.
std::string_view message(ExprError e) {
  switch (e) {
    case ExprError::UnknownCharacter: return "unknown character in expression";
    case ExprError::MalformedNumber: return "malformed number in expression";
    case ExprError::UnexpectedToken: return "operand expected";
    case ExprError::MissingParen: return "missing closing parenthesis";
    case ExprError::DivisionByZero: return "division by zero";
    case ExprError::TooDeep: return "expression nested too deeply";
    case ExprError::TrailingTokens: return "unexpected tokens after expression";
    case ExprError::NotFinite: return "result is not finite";
  }
  return "expression error";
}

// Makes one pass: spaces from is_skipped_space are dropped, digit-and-dot runs become numbers,
// "pi" becomes a number, and each operator or parenthesis is one token; any other character fails
// at once.
Result<std::vector<Token>, ExprError> tokenize(std::string_view s) {
  std::vector<Token> out;
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (is_skipped_space(c)) {
      ++i;
      continue;
    }
    if (text::is_ascii_digit(c) || c == '.') {
      const std::size_t start = i;
      int dots = 0;
      while (i < s.size() && (text::is_ascii_digit(s[i]) || s[i] == '.')) dots += s[i++] == '.';
      const std::string_view run = s.substr(start, i - start);
      // Rejects "1.2.3" for having two dots and "." for having no digit; a single dot at either
      // end, as in ".5" or "5.", is accepted.
      if (dots > 1 || run.size() == static_cast<std::size_t>(dots)) return make_err(ExprError::MalformedNumber);
      // The run is well formed here, so the only way parsing fails is a
      // value beyond the double range: that is infinity, as in IEEE
      // arithmetic, and an infinite final result is rejected later.
      const auto v = number::parse_f64(run);
      out.push_back({TokenKind::Number, v ? *v : HUGE_VAL});
      continue;
    }
    // A "p" not followed by "i" falls through to the switch below and fails as UnknownCharacter.
    if (c == 'p' && i + 1 < s.size() && s[i + 1] == 'i') {
      out.push_back({TokenKind::Number, std::numbers::pi});
      i += 2;
      continue;
    }
    TokenKind kind;
    switch (c) {
      case '+': kind = TokenKind::Plus; break;
      case '-': kind = TokenKind::Minus; break;
      case '*': kind = TokenKind::Times; break;
      case '/': kind = TokenKind::Divide; break;
      case '%': kind = TokenKind::Remainder; break;
      case '^': kind = TokenKind::Power; break;
      case '(': kind = TokenKind::LParen; break;
      case ')': kind = TokenKind::RParen; break;
      default: return make_err(ExprError::UnknownCharacter);
    }
    out.push_back({kind, 0.0});
    ++i;
  }
  return out;
}

// Consumes the next token only when it has the given kind, so a failed call leaves the position
// unchanged.
bool Parser::accept(TokenKind kind) {
  const Token* t = peek();
  if (!t || t->kind != kind) return false;
  ++pos_;
  return true;
}

// Lowest precedence with a left-to-right loop: 10-2-3 is (10-2)-3 = 5.
Result<double, ExprError> Parser::parse_expression() {
  auto lhs = parse_term();
  if (!lhs) return lhs;
  double v = *lhs;
  for (;;) {
    const bool plus = accept(TokenKind::Plus);
    // Tries "+" first and falls back to "-"; plus records which operator was taken for the fold
    // below.
    if (!plus && !accept(TokenKind::Minus)) return v;
    auto rhs = parse_term();
    if (!rhs) return rhs;
    v = plus ? v + *rhs : v - *rhs;
  }
}

// Folds *, / and % left to right: 100/10/5 is 10/5 = 2.
Result<double, ExprError> Parser::parse_term() {
  auto lhs = parse_power();
  if (!lhs) return lhs;
  double v = *lhs;
  for (;;) {
    const Token* t = peek();
    if (!t || (t->kind != TokenKind::Times && t->kind != TokenKind::Divide && t->kind != TokenKind::Remainder)) return v;
    const TokenKind op = t->kind;
    ++pos_;
    auto rhs = parse_power();
    if (!rhs) return rhs;
    if (op == TokenKind::Times) {
      v *= *rhs;
      continue;
    }
    // Only / and % check the divisor; std::fmod keeps the dividend's sign, so -7%3 is -1 and 7%-3
    // is 1.
    if (std::fabs(*rhs) < kDivisorEpsilon) return make_err(ExprError::DivisionByZero);
    v = op == TokenKind::Divide ? v / *rhs : std::fmod(v, *rhs);
  }
}

// Right-associative because the exponent recurses into parse_power, so 2^3^2 is 2^9 = 512; the
// base comes from parse_unary, so -2^2 is (-2)^2 = 4.
Result<double, ExprError> Parser::parse_power() {
  auto base = parse_unary();
  if (!base || !accept(TokenKind::Power)) return base;
  // The depth check precedes the recursive call, so a long chain of ^ stops with TooDeep instead
  // of deepening the call stack.
  if (depth_ >= kMaxNesting) return make_err(ExprError::TooDeep);
  ++depth_;
  auto exponent = parse_power();
  --depth_;
  if (!exponent) return exponent;
  return std::pow(*base, *exponent);
}

// Reads a number, or a unary sign or "(" followed by a recursive parse; each sign or parenthesis
// takes one depth level.
Result<double, ExprError> Parser::parse_unary() {
  const Token* t = peek();
  if (!t) return make_err(ExprError::UnexpectedToken);
  const TokenKind kind = t->kind;
  if (kind == TokenKind::Number) {
    ++pos_;
    return t->value;
  }
  if (kind != TokenKind::Plus && kind != TokenKind::Minus && kind != TokenKind::LParen) {
    return make_err(ExprError::UnexpectedToken);
  }
  // Checked before the token is consumed or the recursion made; a plain number needs no level.
  if (depth_ >= kMaxNesting) return make_err(ExprError::TooDeep);
  ++pos_;
  ++depth_;
  auto inner = kind == TokenKind::LParen ? parse_expression() : parse_unary();
  --depth_;
  if (!inner) return inner;
  // A "(" whose inner expression ends without ")" fails as MissingParen, as in "(1 2)".
  if (kind == TokenKind::LParen && !accept(TokenKind::RParen)) return make_err(ExprError::MissingParen);
  return kind == TokenKind::Minus ? -*inner : *inner;
}

// Tokenizes, parses, then requires every token to be consumed and the result to be finite;
// infinite intermediate values pass as long as the final value is finite.
Result<double, ExprError> evaluate_expression(std::string_view s) {
  auto tokens = tokenize(s);
  if (!tokens) return make_err(tokens.error());
  Parser parser(std::move(*tokens));
  auto v = parser.parse_expression();
  if (!v) return v;
  if (!parser.at_end()) return make_err(ExprError::TrailingTokens);
  if (!std::isfinite(*v)) return make_err(ExprError::NotFinite);
  return v;
}

// Integer path: below 1e15 and within 1e-9 of round(v), printed through int64 so -0 becomes 0.
// Otherwise fixed notation with six decimals and trailing zeros trimmed: 2/3 gives 0.666667.
std::string format_result(double v) {
  std::string out;
  const double r = std::round(v);
  if (std::fabs(v) < 1e15 && std::fabs(v - r) < kIntegerTolerance) {
    append_int(out, static_cast<std::int64_t>(r));  // a rounded -0 prints as 0
    return out;
  }
  // Enough for the largest finite double in fixed notation with six decimals.
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  // On a to_chars failure the result is an empty string.
  if (ec != std::errc()) return out;
  out.assign(buf, end);
  if (out.find('.') != std::string::npos) {
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
  }
  // A tiny negative such as -1e-7 prints as -0.000000 and trims to -0, which becomes 0 here.
  if (out == "-0") out = "0";
  return out;
}

// Accepts only 1 to 9999 and returns "" otherwise; callers build zero and larger values from it.
std::string int_to_chinese_lower(std::uint32_t k) {
  std::string out;
  if (k < 1 || k > 9999) return out;
  const std::uint32_t th = k / 1000, h = k / 100 % 10, t = k / 10 % 10, u = k % 10;
  if (th != 0) {
    out += kLowerDigits[th];
    out += "千";
  }
  if (h != 0) {
    out += kLowerDigits[h];
    out += "百";
  }
  if (t != 0) {
    // Marks a skipped hundreds between thousands and tens: 1010 gives 一千零一十.
    if (h == 0 && th != 0) out += "零";
    // 一 before 十 is dropped only when tens is the leading digit, so 12 gives 十二 but 112 gives
    // 一百一十二.
    if (t != 1 || th != 0 || h != 0) out += kLowerDigits[t];
    out += "十";
  }
  if (u != 0) {
    // A single 零 covers a zero tens after any higher digit: 101 gives 一百零一, and 1005 gives 一千零五.
    if (t == 0 && (th != 0 || h != 0)) out += "零";
    out += kLowerDigits[u];
  }
  return out;
}

std::optional<std::string> upper_case_amount(double x) {
  if (!std::isfinite(x) || x < 0) return std::nullopt;
  // The range is checked on the rounded cents: 999999999999.999 rounds to
  // 1e12 yuan, which has no place in three groups of four digits.
  const double cents = std::round(x * 100.0);
  // 1e14 cents is 1e12 yuan, which no longer fits the three groups below.
  if (cents >= 1e14) return std::nullopt;
  const auto c = static_cast<std::int64_t>(cents);
  if (c == 0) return std::string("零元整");
  const std::int64_t yuan = c / 100, jiao = c / 10 % 10, fen = c % 10;
  std::string out;
  if (yuan >= 1) {
    static constexpr std::array<std::string_view, 3> kGroupUnits = {"亿", "万", ""};
    // The 亿, 万 and unit groups, each 0 to 9999; 123456789012 yuan splits into 1234, 5678 and 9012.
    const std::array<std::int64_t, 3> groups = {yuan / 100000000, yuan / 10000 % 10000, yuan % 10000};
    bool written = false;
    bool after_zero_group = false;
    for (std::size_t i = 0; i < groups.size(); ++i) {
      if (groups[i] == 0) {
        after_zero_group = written;
        continue;
      }
      // 零 goes before a group when a higher group was written and this group lacks a thousands
      // digit or follows an all-zero group: 10001 gives 壹万零壹, and 100001000 gives 壹亿零壹仟.
      if (written && (groups[i] < 1000 || after_zero_group)) out += "零";
      append_amount_group(out, groups[i]);
      out += kGroupUnits[i];
      written = true;
      after_zero_group = false;
    }
    out += "元";
  }
  if (jiao != 0) {
    out += kUpperDigits[static_cast<std::size_t>(jiao)];
    out += "角";
    if (fen != 0) {
      out += kUpperDigits[static_cast<std::size_t>(fen)];
      out += "分";
    }
  } else if (fen != 0) {
    if (yuan != 0) out += "零";
    out += kUpperDigits[static_cast<std::size_t>(fen)];
    out += "分";
  } else {
    out += "整";
  }
  return out;
}

// Accepts only whole values from 0 to 99999999, allowing the 1e-9 tolerance, so 5.0000000001 is
// read as 5.
std::optional<std::string> lower_case_numerals(double x) {
  if (!std::isfinite(x) || x < 0 || x > 99999999.0 || std::fabs(x - std::trunc(x)) >= kIntegerTolerance) {
    return std::nullopt;
  }
  const auto n = static_cast<std::uint32_t>(std::round(x));
  if (n == 0) return std::string("零");
  if (n < 10000) return int_to_chinese_lower(n);
  std::string out = int_to_chinese_lower(n / 10000);
  out += "万";
  const std::uint32_t m = n % 10000;
  // A remainder of 1 to 999 needs 零 after 万, as in 10999; a remainder of 0 adds nothing, so 10000
  // gives 一万.
  if (m >= 1 && m <= 999) out += "零";
  out += int_to_chinese_lower(m);  // "" for 0
  return out;
}

std::optional<std::string> format_date(std::string_view s) {
  // Any "." makes "." the separator, so a mix such as 2024-1.5 splits into two parts and fails.
  const char sep = s.find('.') != std::string_view::npos ? '.' : '-';
  const auto parts = text::split(s, sep);
  if (parts.size() != 3) return std::nullopt;
  std::array<std::uint32_t, 3> v{};
  for (std::size_t i = 0; i < 3; ++i) {
    std::string_view p = parts[i];
    // Only one "+" is removed, so "++1" still fails to parse.
    if (!p.empty() && p.front() == '+') p.remove_prefix(1);
    const auto n = number::parse_unsigned<std::uint32_t>(p);
    if (!n) return std::nullopt;
    v[i] = *n;
  }
  const auto [year, month, day] = v;
  // Month length is not checked, so 2024.2.31 is accepted.
  if (year < 1900 || year > 2200 || month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  std::string out;
  // Numbers are printed back from their values, so 01 becomes 1.
  append_int(out, year);
  out += "年";
  append_int(out, month);
  out += "月";
  append_int(out, day);
  out += "日";
  return out;
}

Candidate passthrough(std::string text, std::size_t consumed) {
  return make_candidate(std::move(text), "英文直通", 9000, consumed);
}

// The candidate list order is the push order below; the scores travel with each candidate for the
// caller.
std::vector<Candidate> evaluate_v_mode(std::string_view composition) {
  std::vector<Candidate> out;
  if (composition.size() < 2 || (composition[0] != 'v' && composition[0] != 'V')) return out;
  const std::string_view rest = composition.substr(1);
  const std::size_t consumed = composition.size();

  // The expression step runs only when an operator character appears, so "pi" and "100" skip it.
  if (rest.find_first_of("+-*/%^") != std::string_view::npos) {
    if (const auto v = evaluate_expression(rest)) {
      std::string result = format_result(*v);
      std::string form = std::string(rest) + "=" + result;
      out.push_back(make_candidate(std::move(result), "计算结果", 10000, consumed));
      out.push_back(make_candidate(std::move(form), "算式", 9800, consumed));
    }
  }

  // Numbers of 1e12 or more, and negative numbers, are kept out of both spellings; values just
  // below the bound can still round past it inside upper_case_amount.
  if (const auto x = number::parse_f64(rest); x && *x >= 0 && *x < 1e12) {
    if (auto amount = upper_case_amount(*x)) out.push_back(make_candidate(std::move(*amount), "大写金额", 9600, consumed));
    if (auto numerals = lower_case_numerals(*x)) {
      out.push_back(make_candidate(std::move(*numerals), "中文数字", 9400, consumed));
    }
  }

  if (auto date = format_date(rest)) out.push_back(make_candidate(std::move(*date), "日期", 9500, consumed));

  // The passthrough is added only when no candidate already has the same text, as with v-5, whose
  // result is -5.
  bool seen = false;
  for (const auto& c : out) seen = seen || c.text == rest;
  if (!seen) out.push_back(passthrough(std::string(rest), consumed));
  return out;
}

}  // namespace vorn::v_mode
